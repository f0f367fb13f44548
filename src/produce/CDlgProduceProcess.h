#pragma once

#include "platform/TaskbarProgress.h"
#include "produce/CProduceTask.h"
#include "uicontrols/CCustomBaseDlg.h"

class CMoRoundProgress;
class CMoStatic;
class COptions;
class QLabel;
class QPushButton;

// The small window that stays on screen while the main window is hidden
// during a produce: the progress, the one button (Cancel, Finish or OK by
// state), the status text and the link to the result.  It owns the run's
// task and is the only one that touches its own widgets.
class CDlgProduceProcess : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CDlgProduceProcess(QWidget* parent = nullptr, COptions* options = nullptr);
    ~CDlgProduceProcess() override;

    // Copies the job in; before Start.
    void SetJob(const ProduceJob& job);
    const ProduceJob& Job() const { return job_; }
    // Shows the started state and runs the steps on the task's thread.
    // False while a run goes on.
    bool Start(CProduceTask::ProduceStep produce, CProduceTask::UploadStep upload = {});

    // What the window shows now.
    int State() const { return state_; }
    QString StatusText() const;
    QString ButtonText() const;
    bool ButtonEnabled() const;
    bool LinkVisible() const;
    QString LinkText() const;
    int Progress() const;
    QString ShareLink() const { return shareLink_; }
    CProduceTask& Task() { return task_; }
    // The run's progress on the program's launcher button.
    const platform::TaskbarProgress& Taskbar() const { return taskbar_; }

    // The handlers of the task's reports, also driven by tests.
    void OnProduceStatus(int code, const QString& message, const QString& link);
    void OnProduceProgress(int percent);
    // The button, the title bar's close button, Enter and a close request.
    void OnCancelButton();
    // The link: the produced file in its folder, or the uploaded video.
    void OnOpenResult();

signals:
    // A finished run was closed: the main window shows itself again.
    void produceClosed();

public slots:
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool useGpu() const;

    COptions* options_;
    CProduceTask task_;
    platform::TaskbarProgress taskbar_;
    ProduceJob job_;
    QString shareLink_;
    int state_ = 0;
    CMoRoundProgress* progress_ = nullptr;
    QPushButton* button_ = nullptr;
    CMoStatic* status_ = nullptr;
    QLabel* link_ = nullptr;
    QString linkText_;
    QString statusText_;
    bool failedLayout_ = false;
};
