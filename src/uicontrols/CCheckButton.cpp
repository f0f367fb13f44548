/*
 * Paints a picture button with two states and turns mouse input into its checked state. The
 * setters store the look, while the mouse handlers change hover_, pressed_ and checked_ and ask
 * for a repaint. paintEvent derives background, picture frame and border from those flags and
 * leaves the text to DrawCaption, which a subclass may replace. A left press followed by its
 * release flips the state and hands clicked to the notification helper.
 */
#include "uicontrols/CCheckButton.h"

#include "core/CDpiHelper.h"
#include "uicontrols/OwnerDraw.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

using platform::colorFromColorref;

CCheckButton::CCheckButton(QWidget* parent, int controlId) : QWidget(parent), controlId_(controlId)
{
    // Qt does not clear the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void CCheckButton::SetSkin(const SkinStrip& picture, COLORREF borderColour, const QString& text, int alignment)
{
    picture_ = picture;
    border_ = borderColour;
    text_ = text;
    alignment_ = alignment;
}

void CCheckButton::SetColors(COLORREF normalBack, COLORREF disabledBack, COLORREF hoverBack, COLORREF pressedBack,
                             COLORREF pressedText)
{
    backNormal_ = normalBack;
    backDisabled_ = disabledBack;
    backHover_ = hoverBack;
    backPressed_ = pressedBack;
    backChecked_ = pressedBack;
    textPressed_ = pressedText;
}

void CCheckButton::SetEnabledFlag(bool enabled)
{
    enabledFlag_ = enabled;
    update();
}

void CCheckButton::SetChecked(bool checked)
{
    checked_ = checked;
    update();
}

void CCheckButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    const int fw = picture_.frameWidth(), fh = picture_.frameHeight();
    int tw = 0, th = 0;
    if (!text_.isEmpty() && font_) {
        const QFontMetrics m(*font_);
        tw = m.horizontalAdvance(text_);
        th = m.height();
    }
    bool place = true;
    int pictureX = 0, captionLeft = 0, captionRight = W;
    // With W 100, a picture 20 wide, a gap of 4 and a text 30 wide, case 0 puts the picture at 40
    // and the caption at 64; case 3 puts the caption at 70 and the picture at 46. An unknown
    // alignment still gets background and border.
    switch (alignment_) {
    case 0:
    case 2:
        pictureX = (W - fw) / 2;
        captionLeft = pictureX + fw + gap_;
        break;
    case 1:
        pictureX = 0;
        captionLeft = fw + gap_;
        break;
    case 3:
        captionLeft = W - tw;
        pictureX = W - tw - gap_ - fw;
        break;
    default: place = false; break;
    }

    COLORREF back;
    int index;
    // Checked wins outright. Otherwise a later test overrides an earlier one, so pressed beats
    // hover and hover beats the enabled or disabled colour; neither changes the picture frame.
    if (checked_) {
        back = backChecked_;
        index = 2;
    } else {
        back = enabledFlag_ ? backNormal_ : backDisabled_;
        index = enabledFlag_ ? 0 : 1;
        if (hover_)
            back = backHover_;
        if (pressed_)
            back = backPressed_;
    }
    p.fillRect(rect(), colorFromColorref(back));
    if (place) {
        // An index past the strip draws nothing (the source lies outside it).
        picture_.drawFrame(p, QPoint(pictureX, (H - fh) / 2), index);
        if (!text_.isEmpty())
            DrawCaption(p, QRect(captionLeft, (H - th) / 2, captionRight - captionLeft, th));
    }
    if (hover_ || pressed_ || checked_) {
        const int s = CDpiHelper::ScaleXStep(1), t = CDpiHelper::ScaleYStep(1), t2 = CDpiHelper::ScaleYStep(2);
        const QColor c = colorFromColorref(border_);
        p.fillRect(QRect(0, 0, W - s, 1), c);
        p.fillRect(QRect(W - s, 0, 1, H - t), c);
        p.fillRect(QRect(0, H - t, W, 1), c);
        p.fillRect(QRect(0, t, s, H - t2), c);
    }
}

void CCheckButton::DrawCaption(QPainter& painter, const QRect& box)
{
    if (!font_)
        return;
    COLORREF colour;
    // Same precedence as the background in paintEvent, so text and back colour change together.
    if (checked_) {
        colour = textChecked_;
    } else {
        colour = enabledFlag_ ? textNormal_ : textDisabled_;
        if (hover_)
            colour = textHover_;
        if (pressed_)
            colour = textPressed_;
    }
    using namespace uicontrols::dt;
    painter.save();
    painter.setFont(*font_);
    painter.setPen(colorFromColorref(colour));
    uicontrols::drawTextWithFormat(painter, box, text_, LEFT | VCENTER | SINGLELINE | END_ELLIPSIS);
    painter.restore();
}

void CCheckButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    repaint();
}

void CCheckButton::leaveEvent(QEvent*)
{
    hover_ = false;
    repaint();
}

void CCheckButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    pressed_ = true;
    update();
}

// Qt sends the second press of a quick pair as a double click. Without this forward pressed_ would
// stay false and the matching release would flip nothing.
void CCheckButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CCheckButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    checked_ = !checked_;
    // checked_ is already flipped here, so a listener that calls IsChecked sees the new state.
    const int id = controlId_;
    uicontrols::postNotification(this, [this, id] { emit clicked(id); });
    update();
}
