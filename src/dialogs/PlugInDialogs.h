#pragma once

#include "plugins/PlugInHostWindows.h"

#include <QPointer>
#include <memory>

class CPlugInLoadProgressWnd;

// The plug-in manager's windows as the editor shows them.
class PlugInDialogs : public IPlugInHostWindows {
public:
    PlugInDialogs() = default;
    ~PlugInDialogs() override;
    PlugInDialogs(const PlugInDialogs&) = delete;
    PlugInDialogs& operator=(const PlugInDialogs&) = delete;

    bool CreateProgressWindow(QObject* owner, const QString& productName) override;
    void ShowProgress(const QString& plugInPath) override;
    void DestroyProgressWindow() override;
    bool HasProgressWindow() const override;
    PlugInErrorAnswer AskAboutFailedPlugIn(const PlugInErrorQuestion& question) override;

    CPlugInLoadProgressWnd* ProgressWindow() const;

private:
    QPointer<CPlugInLoadProgressWnd> progress_;
};

std::shared_ptr<IPlugInHostWindows> MakePlugInDialogs();
