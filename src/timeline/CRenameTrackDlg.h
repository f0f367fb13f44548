#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QString>

class CMoNumberEdit;
class QPushButton;

// Edits a track's name.  The caller sets name, runs the dialog and, on
// IDOK, writes name into the track as it stands (any text, also empty).
class CRenameTrackDlg : public CCustomBaseDlg {
public:
    static constexpr int kEditId = 10040;

    explicit CRenameTrackDlg(QWidget* parent = nullptr);

    QString name;

    CMoNumberEdit* NameEdit() const { return edit_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnOK();
    bool HandleEnter();

    CMoNumberEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
