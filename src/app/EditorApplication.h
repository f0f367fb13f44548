#pragma once

#include "core/CCommandLineManager.h"

#include <QStringList>
#include <memory>

class CMultiLanguage;
class COptions;

// The editor's start-up and shut-down, in their fixed order.
class EditorApplication {
public:
    EditorApplication();
    ~EditorApplication();
    EditorApplication(const EditorApplication&) = delete;
    EditorApplication& operator=(const EditorApplication&) = delete;

    // Runs start-up; false when the editor cannot start.
    bool Start(const QStringList& arguments);
    // Saves what must be kept; the exit code.
    int Shutdown();

    const CParameterInfo& request() const { return *commandLine_.request(); }
    COptions* options() const { return options_.get(); }

private:
    CCommandLineManager commandLine_;
    std::shared_ptr<CMultiLanguage> language_;
    std::unique_ptr<COptions> options_;
};

// Reads the screen's DPI once a GUI application object exists.
void InstallScreenDpiReader();
