#pragma once

#include "recorder/CCustomBaseDlg.h"

class CMoRoundProgress;
class CMoStatic;

namespace recorder {

class CThemedButton;

// Asked of the dialog's parent by Cancel while a save runs.
constexpr unsigned kSaveCancelMessage = 1134;

// The progress of saving a recording.  Cancel asks the owner to stop and
// leaves the dialog open until the owner closes it; after a failure the
// dialog says why, wrapped over as many lines as it takes, and the button
// reads "Finish" and closes it.
class CDlgProduceProcess : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CDlgProduceProcess(QWidget* parent = nullptr, QString languageFile = {});

    void SetProgress(int percent);
    // "Saving Failed!" and, below it, what the owner says happened.
    void ShowFailed(const QString& details = {});
    void Close(bool success);

    CMoRoundProgress* progress() const { return progress_; }
    CThemedButton* cancelButton() const { return cancel_; }
    CMoStatic* failureText() const { return failed_; }
    bool finished() const { return finished_; }
    // Whether every line of the failure shows above the button.
    bool FailureFits() const;

public slots:
    // Closing the window is the Cancel button too.
    void reject() override { onCancel(); }

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onCancel();
    int failureTextHeight(int width) const;

    CMoRoundProgress* progress_ = nullptr;
    CThemedButton* cancel_ = nullptr;
    CMoStatic* failed_ = nullptr;
    bool finished_ = false;
    QFont textFont_;
    QString failureShown_;
};

} // namespace recorder
