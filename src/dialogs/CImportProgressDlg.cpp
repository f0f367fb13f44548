/*
 * Shows an import's progress in a box that the user can ask to cancel but cannot close. Cancel,
 * Escape and the close button end up in done, which emits canceled and leaves the box standing
 * until the owner calls Finish. SetProgress may be called repeatedly; each call updates the text
 * and the bar and then runs fit, which lays out the controls and sizes the window to the status
 * text.
 */
#include "dialogs/CImportProgressDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

namespace importbox {
// The layout in 96-DPI pixels: the status under the title strip, the bar
// under the status, Cancel under the bar at the right.
constexpr int kWidth = 400;
constexpr int kMargin = 20;
constexpr int kStatusTop = 50;
constexpr int kStatusHeight = 20;
constexpr int kGap = 12;
constexpr int kBarHeight = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kFoot = 16;
// A status of several lines (a long translation) grows up to this many.
constexpr int kMostStatusLines = 4;
} // namespace importbox


CImportProgressDlg::CImportProgressDlg(QWidget* owner) : CCustomBaseDlg(owner)
{
    setWindowModality(Qt::NonModal);
    status_ = new CMoStatic(this);
    bar_ = new CMoRoundProgress(this);
    // SetProgress hands over whole percentages, so the bar runs to 100 whatever the number of
    // files.
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    cancel_ = MakeOptionButton(
        this, LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_CANCEL"), QStringLiteral("Cancel")));
    // Keeps Enter from pressing Cancel as the dialog's automatic default button.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &CImportProgressDlg::reject);
    // A first size for one line of status; fit corrects it once the text and font are known.
    resize(CDpiHelper::ScaleX(importbox::kWidth), CDpiHelper::ScaleY(importbox::kStatusTop + importbox::kStatusHeight + importbox::kGap + importbox::kBarHeight + importbox::kGap
                                                           + importbox::kButtonHeight + importbox::kFoot));
}

bool CImportProgressDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    status_->SetBackColor(CColorScheme::DialogBack());
    status_->SetTextColors(CColorScheme::DialogText(), CColorScheme::DialogText());
    status_->SetFont(&CSkinResources::FontArial15());
    // After SetFont, because the height of the status depends on its font.
    fit();
    return true;
}

void CImportProgressDlg::SetProgress(const QString& text, int done, int total)
{
    status_->SetText(text);
    // The product is taken in 64 bits, since 30,000,000 files times 100 would overflow an int. 7
    // of 9 gives 77, a count beyond the total stops at 100, and a total of zero or less shows 0.
    bar_->setValue(total > 0 ? std::clamp(int(qint64(done) * 100 / total), 0, 100) : 0);
    fit();
}

void CImportProgressDlg::Finish()
{
    // Must be set before close, which leads to done; otherwise done would emit canceled and keep
    // the box open.
    finished_ = true;
    close();
}

void CImportProgressDlg::done(int result)
{
    // The owner ends the import, then the box with Finish.
    if (!finished_) {
        // The base class is not called here, so the box stays up, and a further attempt to close
        // it emits the signal again.
        Q_EMIT canceled();
        return;
    }
    CCustomBaseDlg::done(result);
}

void CImportProgressDlg::fit()
{
    const int width = CDpiHelper::ScaleX(importbox::kWidth - 2 * importbox::kMargin);
    const int line = CDpiHelper::ScaleY(importbox::kStatusHeight);
    // At least one line, so the bar does not jump up for an empty text, and at most four. At 96
    // DPI, with a button 24 high, a status of 20 makes the window 150 high and one of 60 makes it
    // 190.
    const int height = std::clamp(status_->TextHeightFor(width), line, line * importbox::kMostStatusLines);
    const int buttonWidth =
        std::max(CDpiHelper::ScaleX(importbox::kButtonWidth),
                 QFontMetrics(cancel_->font()).horizontalAdvance(cancel_->text()) + CDpiHelper::ScaleX(24));
    const int buttonHeight = std::max(CDpiHelper::ScaleY(importbox::kButtonHeight), cancel_->sizeHint().height());
    const int total = CDpiHelper::ScaleY(importbox::kStatusTop) + height + CDpiHelper::ScaleY(importbox::kGap + importbox::kBarHeight + importbox::kGap)
                    + buttonHeight + CDpiHelper::ScaleY(importbox::kFoot);
    resize(CDpiHelper::ScaleX(importbox::kWidth), total);
    status_->setGeometry(CDpiHelper::ScaleX(importbox::kMargin), CDpiHelper::ScaleY(importbox::kStatusTop), width, height);
    // QRect's bottom is the last row inside the rectangle, hence the + 1 to reach the first row
    // below it.
    const int barTop = status_->geometry().bottom() + 1 + CDpiHelper::ScaleY(importbox::kGap);
    bar_->setGeometry(CDpiHelper::ScaleX(importbox::kMargin), barTop, width, CDpiHelper::ScaleY(importbox::kBarHeight));
    // Anchored at the right margin, so a wide translation makes the button grow to the left.
    cancel_->setGeometry(CDpiHelper::ScaleX(importbox::kWidth - importbox::kMargin) - buttonWidth,
                         bar_->geometry().bottom() + 1 + CDpiHelper::ScaleY(importbox::kGap), buttonWidth, buttonHeight);
}
