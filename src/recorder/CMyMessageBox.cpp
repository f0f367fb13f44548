/*
 * Shows a message with an icon and one or two buttons in a box that grows to suit its text. The
 * button set, the size and the text have to be in place before OnInitDialog, which labels the
 * buttons, measures the text, resizes the box and centres it. OnSize then places the controls
 * using the same TextPlace that the measuring relies on. Buttons and keys all end in done(), with
 * a result that depends on the button set.
 */
#include "recorder/CMyMessageBox.h"

#include "recorder/RecorderControls.h"
#include "recorder/RecorderTexts.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/OwnerDraw.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace recorder {

namespace {
int sx(int v) { return CDpiHelper::ScaleXStep(v); }
int sy(int v) { return CDpiHelper::ScaleYStep(v); }

// What the text label draws with: wrapped at words, "&" shown as it is.
constexpr unsigned kTextFormat = uicontrols::dt::WORDBREAK | uicontrols::dt::NOPREFIX;
// These flags are for measuring and must wrap like kTextFormat, or the box would be sized for
// different line breaks than the label draws.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The text's place in a box of this size: right of the icon, above the
// buttons.
QRect TextPlace(int w, int h)
{
    // At unscaled sizes a box of 366 by 154 gives the text 262 by 55 at (94, 47). It ends at 102,
    // which is 15 above the buttons at 117.
    return QRect(sx(64) + sx(20) + sx(10), sy(47), w - 2 * sx(10) - sx(64) - sx(20), h - 2 * sy(15) - sy(47) - sy(22));
}

// The most lines a box shows before it grows wider instead of taller.
constexpr int kLinesBeforeWidening = 6;
} // namespace

CMyMessageBox::CMyMessageBox(QWidget* parent, QString languageFile)
    : CCustomBaseDlg(parent, std::move(languageFile)), width_(sx(366)), height_(sy(154))
{
    textFont_ = QFont(QStringLiteral("Tahoma"));
    textFont_.setPixelSize(sx(15));
    textFont_.setWeight(QFont::Normal);
    textStatic_ = new CMoStatic(this);
    cancel_ = new CThemedButton(QString(), this);
    ok_ = new CThemedButton(QString(), this);
    for (CThemedButton* b : {ok_, cancel_}) {
        // An autoDefault button becomes the default when it gets the focus; switched off, ok_
        // remains the default set in OnInitDialog.
        b->setAutoDefault(false);
    }
    connect(ok_, &CThemedButton::clicked, this, [this] { done(okResult()); });
    connect(cancel_, &CThemedButton::clicked, this, [this] { done(cancelResult()); });
}

void CMyMessageBox::SetStyle(int buttonSet, int iconKind)
{
    // A value outside the range falls back to OkCancel. The icon kind is stored unchecked, and
    // paintEvent shows the error picture for anything but WarningIcon.
    buttonSet_ = (buttonSet >= OkCancel && buttonSet <= YesNo) ? buttonSet : OkCancel;
    iconKind_ = iconKind;
}

void CMyMessageBox::SetSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

int CMyMessageBox::okResult() const
{
    return buttonSet_ == YesNo ? dialogresult::IDYES : dialogresult::IDOK;
}

int CMyMessageBox::cancelResult() const
{
    return buttonSet_ == YesNo ? dialogresult::IDNO : dialogresult::IDCANCEL;
}

void CMyMessageBox::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(Text("MessageBox", "IDS_STATIC_MESSAGE_TITLE", "Pixalto Velmora Video Recorder"));
    if (buttonSet_ == YesNo) {
        ok_->setText(Text("MessageBox", "IDS_STATIC_MESSAGE_YES", "Yes"));
        cancel_->setText(Text("MessageBox", "IDS_STATIC_MESSAGE_NO", "No"));
    } else {
        ok_->setText(Text("MessageBox", "IDS_STATIC_MESSAGE_OK", "OK"));
        cancel_->setText(Text("MessageBox", "IDS_STATIC_MESSAGE_CANCEL", "Cancel"));
    }
    cancel_->setVisible(buttonSet_ != OkOnly);
    ok_->setDefault(true);
    textStatic_->SetMarked(false);
    textStatic_->SetBackColor(0x2B251E);
    textStatic_->SetTextColors(0xB5B0AA, 0x0000FF);
    textStatic_->SetFont(&textFont_);
    textStatic_->SetTextFormat(kTextFormat);
    // The text is changed before it is measured, so that fitToText and the label work on the same
    // string.
    text_ = BreakablePaths(text_);
    textStatic_->SetText(text_);
    fitToText();
    resize(width_, height_);
    // Centring needs the final size, so it follows the resize.
    CentreOverOwner();
}

void CMyMessageBox::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    textStatic_->setGeometry(TextPlace(w, h));
    const int y = h - sy(15) - sy(22);
    // A lone OK button takes the place at the right edge that Cancel has otherwise: in a box 366
    // wide it starts at 289 instead of 212, unscaled.
    const int okX = buttonSet_ == OkOnly ? w - sx(10) - sx(67) : w - 2 * (sx(67) + sx(10));
    ok_->setGeometry(okX, y, sx(67), sy(22));
    cancel_->setGeometry(w - sx(10) - sx(67), y, sx(67), sy(22));
    iconRect_ = QRect(QPoint(sx(10), sy(47)), QPoint(sx(10) + sx(64), sy(47) + sy(64)) - QPoint(1, 1));
}

QSize CMyMessageBox::textNeeds(int boxWidth) const
{
    // The height of 1 << 20 leaves the measurement practically unlimited. A word that cannot be
    // broken makes the result wider than the width asked for, which fitToText checks.
    const int width = std::max(1, TextPlace(boxWidth, height_).width());
    return QFontMetrics(textFont_).boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags, text_).size();
}

void CMyMessageBox::fitToText()
{
    const QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                         : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, sx(1024), sy(768));
    // A width or height from SetSize that already exceeds the limit raises the limit, so the box
    // never shrinks and the clamp below gets a valid range.
    const int widest = std::max(width_, std::min(sx(720), area.width() - sx(40)));
    const int tallest = std::max(height_, area.height() - sy(40));
    const int lineHeight = QFontMetrics(textFont_).lineSpacing();
    // The part of the height not available to the text: 154 - 55 = 99 for the unscaled default
    // box. It does not depend on the width, so it holds throughout the loop.
    const int chrome = height_ - TextPlace(width_, height_).height();
    // A word longer than the line, or a text of many lines, widens the box
    // a step at a time; past the widest it grows taller.
    QSize needs = textNeeds(width_);
    while (width_ < widest
           && (needs.width() > TextPlace(width_, height_).width() || needs.height() > kLinesBeforeWidening * lineHeight
               || needs.height() + chrome > tallest)) {
        // Each wider line can wrap the text differently, so it is measured again after each step.
        // Unscaled, 366 grows by 40 at a time, and the last step is cut to the limit.
        width_ = std::min(widest, width_ + sx(40));
        needs = textNeeds(width_);
    }
    // With 99 for the rest, a text 120 high gives a height of 219. A text too tall for the screen
    // limit is not shortened; TextFits then returns false.
    height_ = std::clamp(needs.height() + chrome, height_, tallest);
}

QRect CMyMessageBox::textRect() const { return textStatic_->geometry(); }

bool CMyMessageBox::TextFits() const
{
    const QRect place = textStatic_->geometry();
    const QRect needs =
        QFontMetrics(textFont_).boundingRect(QRect(0, 0, place.width(), 1 << 20), kTextFlags, text_);
    const bool inside = needs.width() <= place.width() && needs.height() <= place.height();
    const int buttonsTop = ok_->geometry().top();
    return inside && place.bottom() < buttonsTop && place.right() < width();
}

// Escape ends here with IDCLOSE, which differs from both button results, so callers have a third
// outcome to handle.
void CMyMessageBox::reject() { done(dialogresult::IDCLOSE); }

void CMyMessageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p);
    const QImage& picture = iconKind_ == WarningIcon ? warning_ : error_;
    if (!picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(iconRect_, picture);
    }
}

void CMyMessageBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter gives the affirmative result directly, without going through ok_.
        done(okResult());
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        CCustomBaseDlg::keyPressEvent(event);
    }
}

} // namespace recorder
