#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QString>

class CMoDurationEdit;
class CMoSpinButton;
class CMoStatic;
class QCheckBox;
class QPushButton;

// Asks for a duration, typed as a time code at the project frame rate, with
// an optional "Ripple edit" switch that lifts the upper bound to six hours.
// OK with an unchanged value ends with IDCANCEL unless forced.
class CDurationSettingDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    static constexpr double kRippleMaximum = 21600.0;

    CDurationSettingDlg(bool force, double value, double minimum, double maximum, QWidget* owner = nullptr);

    QString title;
    bool rippleHidden = false;
    // The switch's state, also while hidden: a caller that hides it and
    // wants the caller's maximum clears it too.
    bool ripple = true;

    double value() const { return value_; }
    double currentMaximum() const { return currentMaximum_; }

    CMoDurationEdit* edit() const { return edit_; }
    CMoSpinButton* spin() const { return spin_; }
    QCheckBox* rippleCheck() const { return rippleCheck_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void OnOK();
    void OnRippleSwitch();
    void StepSpin(int delta);

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyRange();

    double initial_;
    double value_;
    double minimum_;
    double currentMaximum_;
    double maximumWithoutRipple_;
    bool force_;
    double fps_ = 30.0;

    CMoStatic* label_ = nullptr;
    CMoDurationEdit* edit_ = nullptr;
    CMoSpinButton* spin_ = nullptr;
    QCheckBox* rippleCheck_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
