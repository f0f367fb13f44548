#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CLoadProgressDlg;
class CMoStatic;
class CMoRoundProgress;

// What a worker thread holds of a progress dialog: reports reach the dialog
// on the UI thread as queued calls carrying values, and a report waits for
// its call to be done, or for the dialog to go, whichever comes first.
class LoadProgressLink {
public:
    // Sets the status line and the bar; returns once they show it.
    void SetProgress(const QString& text, int percent);
    // Ends the dialog: the worker's last report.
    void Close();
    // Reports that wait for the UI thread to show them.
    int WaitingReports() const;

private:
    friend class CLoadProgressDlg;
    struct Call;

    mutable std::mutex mutex_; // guards dialog_, waiting_ and every call's done flag
    std::condition_variable done_;
    CLoadProgressDlg* dialog_ = nullptr; // cleared by the dialog before it goes
    int waiting_ = 0;
};

// The modal dialog a worker drives while it loads a project or installs
// content packs: a title, a status line and a percentage bar.  Only the
// worker ends it; Escape is ignored, and closing it asks the worker to stop
// (cancelRequested) while the dialog waits for the worker's end.
class CLoadProgressDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CLoadProgressDlg(QWidget* owner);
    ~CLoadProgressDlg() override;

    // The window text; may be replaced before the dialog runs.
    QString title;

    // Set once the dialog is shown and laid out.
    bool IsReady() const { return ready_.load() != 0; }
    // From any thread; from a worker it waits until the controls show it.
    void SetProgress(const QString& text, int percent);
    // From any thread: the dialog ends with IDOK.
    void CloseFromWorker();
    // The handle a worker keeps; valid after the dialog is gone.
    std::shared_ptr<LoadProgressLink> WorkerLink() const { return link_; }

    CMoStatic* statusStatic() const { return status_; }
    CMoRoundProgress* progressBar() const { return bar_; }

Q_SIGNALS:
    void cancelRequested();

protected:
    bool OnInitDialog() override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class LoadProgressLink;
    void applyProgress(const QString& text, int percent);
    void showProgress(const QString& text, int percent);
    // Sizes the status to its text's lines and moves the bar below it.
    void fitStatus();
    void finish();

    CMoStatic* status_ = nullptr;
    CMoRoundProgress* bar_ = nullptr;
    std::shared_ptr<LoadProgressLink> link_;
    std::atomic<int> ready_{0};
    bool finished_ = false;
    // A report that came before the dialog was shown.
    bool pending_ = false;
    QString pendingText_;
    int pendingPercent_ = 0;
};
