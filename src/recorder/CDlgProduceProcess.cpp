/*
 * Shows the progress of a save and, if it fails, the reason in the same window. The owner feeds
 * SetProgress and ends the dialog with Close, or calls ShowFailed to keep it open with the error.
 * Cancel does not close a running save: it sends a message to the parent and waits. After a
 * failure the same button closes the dialog. failureShown_ selects the layout and finished_
 * selects what the button does.
 */
#include "recorder/CDlgProduceProcess.h"

#include "recorder/RecorderControls.h"
#include "recorder/RecorderTexts.h"

#include "core/CDpiHelper.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/OwnerDraw.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

namespace recorder {

namespace {

// Centred and wrapped, like the flags that failureTextHeight and FailureFits measure with. Change
// them together, or the measured height no longer matches the drawn text.
constexpr unsigned kFailureFormat = uicontrols::dt::CENTER | uicontrols::dt::WORDBREAK | uicontrols::dt::NOPREFIX;

} // namespace

CDlgProduceProcess::CDlgProduceProcess(QWidget* parent, QString languageFile)
    : CCustomBaseDlg(parent, std::move(languageFile))
{
    // Has to come before initialisation, which is when the base would make the button. Unlike the
    // caption dialogs, this constructor leaves initialisation to the first show or to ShowFailed.
    SetShowCloseButton(false);
    textFont_ = QFont(QStringLiteral("Tahoma"));
    textFont_.setPixelSize(CDpiHelper::ScaleXStep(15));
    progress_ = new CMoRoundProgress(this);
    progress_->setRange(0, 100);
    cancel_ = new CThemedButton(QString(), this);
    // Keeps QDialog from treating Cancel as the button that Enter presses.
    cancel_->setAutoDefault(false);
    failed_ = new CMoStatic(this);
    failed_->hide();
    connect(cancel_, &CThemedButton::clicked, this, [this] { onCancel(); });
}

void CDlgProduceProcess::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(Text("About", "IDS_ABOUT_PRODUCT_NAME", "Pixalto Velmora Video Recorder"));
    failed_->SetMarked(false);
    // A recording is saved, not produced: its own words.
    failed_->SetText(Text("ProduceDlg", "IDS_SAVE_FAILED", "Saving Failed!"));
    failed_->SetTextFormat(kFailureFormat);
    // The same value as dialogcolour::kClient, so the label blends into the dialog.
    failed_->SetBackColor(0x2B251E);
    failed_->SetTextColors(0xB5B0AA, 0xFFFFFF);
    failed_->SetFont(&textFont_);
    failed_->SetAlignCenter(true);
    failed_->hide();
    cancel_->setText(Text("ProduceDlg", "IDS_PRODUCE_CANCEL", "Cancel"));
    progress_->setValue(0);
    resize(CDpiHelper::ScaleX(430), CDpiHelper::ScaleY(135));
    CentreOverOwner();
}

void CDlgProduceProcess::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    const int pw = CDpiHelper::ScaleX(395);
    const int x = (w - pw) / 2;
    progress_->setGeometry(x, CDpiHelper::ScaleY(65), pw, CDpiHelper::ScaleY(25));
    const int bw = CDpiHelper::ScaleX(76);
    // While saving, the bar takes 65 to 90 in 96-DPI units and the button starts at 65 + 19 + 10 =
    // 94, within the initial height of 135.
    if (failureShown_.isEmpty()) {
        failed_->setGeometry(x, CDpiHelper::ScaleY(30), pw, CDpiHelper::ScaleY(35));
        cancel_->setGeometry((w - bw) / 2, CDpiHelper::ScaleY(65) + CDpiHelper::ScaleY(19) + CDpiHelper::ScaleY(10),
                             bw, CDpiHelper::ScaleY(22));
        return;
    }
    // The failure's lines take the progress bar's place and push the
    // button down.
    const int textHeight = failureTextHeight(pw);
    failed_->setGeometry(x, CDpiHelper::ScaleY(38), pw, textHeight);
    // Measured from the bottom edge, so the button moves down when ShowFailed makes the dialog
    // taller.
    cancel_->setGeometry((w - bw) / 2, h - CDpiHelper::ScaleY(15) - CDpiHelper::ScaleY(22), bw,
                         CDpiHelper::ScaleY(22));
}

// Measures failureShown_, which must be set first. The rectangle is tall enough not to limit the
// text, the font's descent is added as slack, and the result is never below the scaled 35 of the
// normal label.
int CDlgProduceProcess::failureTextHeight(int width) const
{
    const QFontMetrics fm(textFont_);
    return std::max(CDpiHelper::ScaleY(35),
                    fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignHCenter, failureShown_)
                            .height()
                        + fm.descent());
}

// Tests the geometry as laid out: the text fits its label, the label ends above the button and the
// button ends inside the dialog.
bool CDlgProduceProcess::FailureFits() const
{
    const QRect place = failed_->geometry();
    const QRect needs = QFontMetrics(textFont_).boundingRect(QRect(0, 0, place.width(), 1 << 20),
                                                            Qt::TextWordWrap | Qt::AlignHCenter, failureShown_);
    return needs.height() <= place.height() && needs.width() <= place.width()
           && place.bottom() < cancel_->geometry().top() && cancel_->geometry().bottom() < height();
}

void CDlgProduceProcess::SetProgress(int percent)
{
    // Values outside the range are cut to its ends: 150 shows as 100 and -5 as 0.
    progress_->setValue(std::clamp(percent, 0, 100));
}

void CDlgProduceProcess::ShowFailed(const QString& details)
{
    // Must run first. If initialisation came later, OnInitDialog would put back the short text,
    // the Cancel caption and the initial size, and hide the label.
    EnsureInitialised();
    failureShown_ = Text("ProduceDlg", "IDS_SAVE_FAILED", "Saving Failed!");
    if (!details.isEmpty())
        failureShown_ += QStringLiteral("\n") + BreakablePaths(details);
    failed_->SetText(failureShown_);
    progress_->hide();
    const int pw = CDpiHelper::ScaleX(395);
    // The sum mirrors OnSize: top 38, text, gap 10, button 22, margin 15. A text of 35 needs 120
    // and fits the initial 135; one of 80 needs 165, so the dialog grows. It is not made smaller
    // here.
    const int needed = CDpiHelper::ScaleY(38) + failureTextHeight(pw) + CDpiHelper::ScaleY(10) + CDpiHelper::ScaleY(22)
                       + CDpiHelper::ScaleY(15);
    if (needed > height())
        resize(width(), needed);
    // Called directly because an unchanged size brings no resize event, yet the failure layout
    // still has to replace the progress layout.
    OnSize(width(), height());
    failed_->show();
    cancel_->setText(Text("ProduceDlg", "IDS_PRODUCE_FINISH", "Finish"));
    finished_ = true;
}

void CDlgProduceProcess::Close(bool success)
{
    done(success ? dialogresult::IDOK : dialogresult::IDCANCEL);
}

void CDlgProduceProcess::onCancel()
{
    if (finished_) {
        finished_ = false;
        done(dialogresult::IDCANCEL);
        return;
    }
    // The dialog stays open after this; the owner decides when to call Close. Without a parent the
    // press has no effect.
    if (parent())
        platform::sendMessage(parent(), kSaveCancelMessage, 0, 0);
}

void CDlgProduceProcess::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button: the save is only ever ended by its owner.
    if (event->key() == Qt::Key_Escape) {
        onCancel();
        return;
    }
    // Enter is dropped, so a stray press neither cancels the save nor dismisses the failure text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CCustomBaseDlg::keyPressEvent(event);
}

} // namespace recorder
