#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QString>

class CMoRoundProgress;
class CMoStatic;
class QPushButton;

// The box that shows how far an import's checks are while the window goes
// on: a status line, a percentage bar and Cancel, in the skin of the
// program's other dialogs.  Modeless; Cancel, its close button and Escape
// all ask for the import's end (canceled), which its owner carries out.
class CImportProgressDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CImportProgressDlg(QWidget* owner);

    // done of total files checked, and the line that says so.
    void SetProgress(const QString& text, int done, int total);
    // The owner's end of the box (the import is over): it closes and goes.
    void Finish();

    CMoStatic* statusStatic() const { return status_; }
    CMoRoundProgress* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void canceled();

protected:
    bool OnInitDialog() override;
    // Every way of closing it but Finish asks for the cancel instead.
    void done(int result) override;

private:
    // The status takes the lines its text needs; the bar, the button and
    // the window's foot move down with it.
    void fit();

    CMoStatic* status_ = nullptr;
    CMoRoundProgress* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool finished_ = false;
};
