#pragma once

#include <QString>

namespace platform {

// A window's progress on its launcher button: the desktop's launcher-entry
// signal (com.canonical.Unity.LauncherEntry, Update with "progress" and
// "progress-visible"), which docks and task managers draw over the
// program's icon.  Without a bus, or without a desktop entry to name, it
// only keeps its state.  Owned and called on one thread.
class TaskbarProgress {
public:
    // `desktopId` names the program's desktop entry ("editor" for
    // editor.desktop; the suffix may be given too).  `busAddress` picks a
    // bus other than the session bus.
    explicit TaskbarProgress(const QString& desktopId, const QString& busAddress = QString());
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Shows the bar at `percent`, held to 0..100.  Repeating the shown
    // value sends nothing, so per-frame reports cost nothing on the bus.
    void SetProgress(int percent);
    // Takes the bar off the button; a hidden bar stays hidden.
    void Hide();

    bool Visible() const { return visible_; }
    int Percent() const { return percent_; }
    // The entry's address as the signal names it ("application://x.desktop").
    QString AppUri() const { return appUri_; }
    // Whether the signals have a bus to go to.
    bool Connected() const;

private:
    void send();

    QString appUri_;
    QString connectionName_; // empty for the session bus
    int percent_ = 0;
    bool visible_ = false;
};

} // namespace platform
