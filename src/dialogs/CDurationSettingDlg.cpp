/*
 * Edits one duration in seconds between a minimum and an upper bound that the ripple switch
 * selects. The caller sets title, ripple and rippleHidden before running the dialog, since
 * OnInitDialog reads them to fill the controls and choose the size. OnRippleSwitch keeps
 * currentMaximum_ and the field's range in step, and OnOK clamps the entry against that same bound
 * before it picks the result code. Enter is handled in two places, the event filter for the field
 * and keyPressEvent for the rest, and both can end in OnOK.
 */
#include "dialogs/CDurationSettingDlg.h"

#include <algorithm>

#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CMoDurationEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

namespace {
// Tolerance in seconds for the comparisons of durations, so that rounding in the floating-point
// values does not count as a change or as leaving the range.
constexpr double kEpsilon = 1e-6;

QString durationSettingLang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}
} // namespace

CDurationSettingDlg::CDurationSettingDlg(bool force, double value, double minimum, double maximum, QWidget* owner)
    : CCustomBaseDlg(owner), initial_(value), value_(value), minimum_(minimum), currentMaximum_(maximum),
      maximumWithoutRipple_(maximum), force_(force)
{
    label_ = MakeOptionLabel(this, durationSettingLang("DurationSettingDlg", "IDS_DURATION_SETTING_DURATION_SECOND", "Duration:"));
    edit_ = new CMoDurationEdit(this);
    // Lets eventFilter see the field's key presses before the field does.
    edit_->installEventFilter(this);
    spin_ = new CMoSpinButton(this);
    rippleCheck_ = MakeOptionCheck(this, durationSettingLang("DurationSettingDlg", "IDS_DURATION_SETTING_DURATION_RIPPLE_EDIT", "Ripple edit"));
    ok_ = MakeOptionButton(this, durationSettingLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeOptionButton(this, durationSettingLang("Common", "IDS_APP_CANCEL", "Cancel"));
    connect(ok_, &QPushButton::clicked, this, &CDurationSettingDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CDurationSettingDlg::reject);
    connect(rippleCheck_, &QCheckBox::clicked, this, &CDurationSettingDlg::OnRippleSwitch);
    connect(spin_, &CMoSpinButton::deltaPos, this, &CDurationSettingDlg::StepSpin);
}

bool CDurationSettingDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(title);
    const double current = CFrameRateTable::Instance().GetCurrent().fps;
    // Without a positive project rate the time code falls back to 30 frames a second.
    fps_ = current > 0 ? current : 30.0;
    edit_->SetFrameRate(fps_);
    rippleCheck_->setChecked(ripple);
    // Called by hand because setChecked does not emit clicked. It sets the field's range, so it
    // comes before the value is put in.
    OnRippleSwitch();
    rippleCheck_->setVisible(!rippleHidden);
    cancel_->setVisible(!rippleHidden);
    edit_->SetValue(value_);
    edit_->UpdateText();
    // Wide enough for the whole time beside the label, however long the
    // label's translation: the field never hides the time's first digits.
    const int labelWidth = QFontMetrics(label_->font()).horizontalAdvance(label_->GetText());
    // The extra digit leaves room for the time to grow by one character.
    const int timeWidth = edit_->fontMetrics().horizontalAdvance(edit_->text() + QLatin1Char('0'));
    // The same 26, 18 and 46 place the field in OnSize, so change them in both. At 100% scale, a
    // label of 60 and a time of 80 need 26 + 60 + 18 + 80 + 12 + 46 = 242, which beats the least
    // width of 210; OnSize then gives the field 92, the time plus the 12.
    const int needed = CDpiHelper::ScaleX(26) + labelWidth + CDpiHelper::ScaleX(18) + timeWidth
                       + CDpiHelper::ScaleX(12) + CDpiHelper::ScaleX(46);
    resize(std::max(CDpiHelper::ScaleX(210), needed), CDpiHelper::ScaleY(rippleHidden ? 116 : 145));
    edit_->setFocus();
    edit_->selectAll();
    return true;
}

void CDurationSettingDlg::ApplyRange()
{
    edit_->SetRange(minimum_, currentMaximum_);
}

void CDurationSettingDlg::OnRippleSwitch()
{
    ripple = rippleCheck_->isChecked();
    // With a caller's maximum of 10, switching ripple off pulls an entry of 15 down to 10.
    // Switching it on again lifts the bound to 21600 but does not bring the 15 back.
    currentMaximum_ = ripple ? kRippleMaximum : maximumWithoutRipple_;
    ApplyRange();
    if (!ripple && edit_->GetValue() - currentMaximum_ >= kEpsilon) {
        edit_->SetValue(currentMaximum_);
        edit_->UpdateText();
    }
}

// Only the sign of delta counts: each call moves the field one step, and zero just gives it the
// focus.
void CDurationSettingDlg::StepSpin(int delta)
{
    edit_->setFocus();
    if (delta > 0)
        edit_->StepUp(1);
    else if (delta < 0)
        edit_->StepDown(1);
}

void CDurationSettingDlg::OnOK()
{
    // Text still being typed has to be committed first, or GetValue would miss it.
    edit_->CommitText();
    value_ = edit_->GetValue();
    if (minimum_ - value_ >= kEpsilon)
        value_ = minimum_;
    else if (value_ - currentMaximum_ >= kEpsilon)
        value_ = currentMaximum_;
    // Compared after the clamp. Starting from 5 with a maximum of 10, an entry of 12 becomes 10
    // and ends with IDOK; an entry of 5 ends with IDCANCEL unless force_ is set. value_ is stored
    // in either case.
    const bool changed = std::abs(value_ - initial_) >= kEpsilon;
    done(changed || force_ ? dialogresult::IDOK : dialogresult::IDCANCEL);
}

void CDurationSettingDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    if (!ok_)
        return;
    const int W = CDpiHelper::UnscaleXStep(width);
    const int C = W / 2;
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(wd), CDpiHelper::ScaleY(ht));
    };
    const int labelWidth = QFontMetrics(label_->font()).horizontalAdvance(label_->GetText());
    label_->setGeometry(CDpiHelper::ScaleX(26), CDpiHelper::ScaleY(46), labelWidth, CDpiHelper::ScaleY(24));
    // Measured from the label's real text width, so a longer translation moves the field's left
    // edge while its right edge stays against the spin button.
    const int editX = CDpiHelper::ScaleX(26) + labelWidth + CDpiHelper::ScaleX(18);
    edit_->setGeometry(editX, CDpiHelper::ScaleY(46), CDpiHelper::ScaleX(W - 46) - editX, CDpiHelper::ScaleY(24));
    place(spin_, W - 46, 46, 20, 24);
    if (!rippleHidden) {
        const int textWidth = QFontMetrics(rippleCheck_->font()).horizontalAdvance(rippleCheck_->text());
        rippleCheck_->setGeometry(CDpiHelper::ScaleX(26), CDpiHelper::ScaleY(80), textWidth + CDpiHelper::ScaleXStep(24),
                                  CDpiHelper::ScaleY(24));
        // The pair sits around the middle with 16 between them: at W = 210, C is 105, OK spans 27
        // to 97 and Cancel 113 to 183. Without the ripple row OK stands alone, centred and higher
        // up.
        place(ok_, C - 8 - 70, 114, 70, 20);
        place(cancel_, C + 8, 114, 70, 20);
    } else {
        place(ok_, C - 35, 80, 70, 20);
    }
}

bool CDurationSettingDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ok_->setFocus();
            OnOK();
            // Swallowing the key keeps it from travelling on to keyPressEvent, which would run
            // OnOK a second time.
            return true;
        }
    }
    return CCustomBaseDlg::eventFilter(watched, event);
}

// Enter acts by focus: on Cancel it rejects, on the ripple box it flips the switch and then
// accepts, and anywhere else it accepts.
void CDurationSettingDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        CCustomBaseDlg::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == cancel_) {
        reject();
    } else {
        if (focus == rippleCheck_) {
            rippleCheck_->setChecked(!rippleCheck_->isChecked());
            // setChecked emits no clicked, so the new bound has to be applied here before OnOK
            // clamps against it.
            OnRippleSwitch();
        }
        ok_->setFocus();
        OnOK();
    }
    event->accept();
}
