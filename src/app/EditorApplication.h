#pragma once

#include "core/CCommandLineManager.h"
#include "platform/EndDeadline.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class CMontaroFrame;
class CMultiLanguage;
class COptions;
class CPreviewEngineHolder;
class CSplashFactory;
class DarkDialogPalette;
class QTimer;

// The steps of start-up that other parts of the shell fill (the crash
// handler, the single instance, the recovery question, the pending pack
// upgrades, the deferred start's request) and the observation points the
// tests record the order with.  An empty member is a step that does
// nothing.
struct EditorStartHooks {
    std::function<void()> installCrashHandler;
    // True when another editor took the request over: this one ends.
    std::function<bool(const CParameterInfo& request)> handOverToRunningEditor;
    // The recovery answer (0: none asked).
    std::function<int()> askRecovery;
    std::function<void()> applyPendingPackUpgrades;
    // The deferred start's command-line request, once the frame is shown.
    std::function<void(CMontaroFrame& frame, const CParameterInfo& request)> runRequest;
    // Each named step as it is reached, in order.
    std::function<void(const QString& step)> stepReached;
    // Starts the program again; QProcess::startDetached unless replaced.
    std::function<bool(const QString& program)> startDetached;
    // Off: no splash (tests, or no display to show it on).
    bool splash = true;
};

// The editor's start-up and shut-down, in their fixed order.
class EditorApplication {
public:
    explicit EditorApplication(EditorStartHooks hooks = {});
    ~EditorApplication();
    EditorApplication(const EditorApplication&) = delete;
    EditorApplication& operator=(const EditorApplication&) = delete;

    // Runs start-up up to the shown main window; false when the editor
    // does not run (another editor took the request, or it cannot start).
    bool Start(const QStringList& arguments);
    // Start-up without the window: the services and the options only.
    bool StartServices(const QStringList& arguments);
    // Closes what is left of the window, stops the services in their
    // order, saves the options and clears the unexpected-exit mark; starts
    // the program again when a restart was asked.  The exit code.
    int Shutdown();

    const CParameterInfo& request() const { return *commandLine_.request(); }
    COptions* options() const { return options_.get(); }
    CMontaroFrame* frame() const { return frame_.get(); }
    // Set by a pack upgrade's restart prompt; read at shut-down.
    void RequestRestart() { restart_ = true; }
    bool RestartRequested() const { return restart_; }
    bool HandedOver() const { return handedOver_; }
    // A recovery copy the user has not declined: shut-down leaves it named
    // and the unexpected-exit mark set, so the next start offers it again.
    void KeepRecoveryCopy(const QString& path) { keptRecoveryCopy_ = path; }
    QString KeptRecoveryCopy() const { return keptRecoveryCopy_; }
    // SIGTERM or SIGINT.  The settings are saved and the recovery copy of
    // unsaved work is written at once and kept for the next start; the open
    // boxes and dialogs are dismissed (as their Cancel would) and the window
    // closes without asking: a signal comes from a logout or a terminal,
    // where nobody is left to answer.  Whatever does not end within
    // kEndBound, or a second request, ends the editor with the copy in place.
    void OnTerminationRequest();
    // The same request while Start runs: the box the start has open (the
    // recovery question, the refusal list of the command line's import,
    // the missing-media question of its project) closes as its Cancel
    // would, and so does each one the start opens after it.  The caller
    // hands the request to OnTerminationRequest once Start has returned.
    void OnTerminationRequestWhileStarting();
    bool EndRequestedWhileStarting() const { return endWhileStarting_; }
    static constexpr std::chrono::milliseconds kEndBound{4000};

private:
    void step(const QString& name) const;
    void endWithoutAsking();
    void saveSettingsForEnd();

    EditorStartHooks hooks_;
    CCommandLineManager commandLine_;
    std::shared_ptr<CMultiLanguage> language_;
    std::unique_ptr<COptions> options_;
    std::unique_ptr<CSplashFactory> splash_;
    std::unique_ptr<DarkDialogPalette> darkDialogs_;
    std::unique_ptr<CMontaroFrame> frame_;
    QString keptRecoveryCopy_;
    platform::EndDeadline endDeadline_;
    bool restart_ = false;
    bool handedOver_ = false;
    bool started_ = false;
    bool endWhileStarting_ = false;
    // Closes the start's boxes after an end request, while Start runs.
    std::unique_ptr<QTimer> startBoxes_;
};

// Closes what is open on top: a pop-up, or a modal box or dialog as its
// Cancel would.  False when nothing was open.
bool DismissTopBox();

