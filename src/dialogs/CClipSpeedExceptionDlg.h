#pragma once

#include "uicontrols/CCustomBaseDlg.h"

class CMoStatic;
class QPushButton;
class QRadioButton;

// Asks what to do when a clip-speed change leaves no room on the track:
// push the elements on the right back (1) or move the element to a new
// track (0).
class CClipSpeedExceptionDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CClipSpeedExceptionDlg(QWidget* owner = nullptr);

    int choice() const { return choice_; }

    QRadioButton* pushBackRadio() const { return pushBack_; }
    QRadioButton* newTrackRadio() const { return newTrack_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    void OnRadio(bool pushBack);

    int choice_ = 1;
    CMoStatic* text_ = nullptr;
    QRadioButton* pushBack_ = nullptr;
    QRadioButton* newTrack_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Runs the dialog; on OK the choice reaches *choice, otherwise *choice is
// left as it was.  Returns the dialog's result.
int AskClipSpeedException(QWidget* owner, int* choice);
