/*
 * Draws a button from a strip of state pictures with an optional caption, and reports hover, leave
 * and clicks as posted notifications. The mouse handlers and setters change a few state flags,
 * frameIndex turns those into a picture frame, and paintEvent draws it. SetSkin stores its values
 * without repainting, and no caption appears until SetTextFont has supplied a font.
 */
#include "uicontrols/CRoundButton.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QMouseEvent>
#include <QPainter>

using platform::colorFromColorref;

CRoundButton::CRoundButton(QWidget* parent, int controlId) : QWidget(parent), controlId_(controlId)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void CRoundButton::SetSkin(bool toggleMode, const SkinStrip& picture, COLORREF backColour, const QString& text,
                           int alignment)
{
    toggleMode_ = toggleMode;
    picture_ = picture;
    back_ = backColour;
    text_ = text;
    alignment_ = alignment;
}

void CRoundButton::SetTextFont(int weight, int height)
{
    font_ = CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleX(height), false, weight);
}

void CRoundButton::SetEnabledState(bool enabled)
{
    if (enabledState_ == enabled)
        return;
    enabledState_ = enabled;
    repaint();
}

// Sets the state from code; no clicked signal follows.
void CRoundButton::SetChecked(bool checked)
{
    checked_ = checked;
    repaint();
}

void CRoundButton::SetCaptionColors(COLORREF enabled, COLORREF disabled)
{
    captionEnabled_ = enabled;
    captionDisabled_ = disabled;
    update();
}

// Disabled outranks checked or pressed, which outrank hover. A strip with too few frames falls
// back to frame 0: with two frames, hover shows 1 but pressed, wanting 3, shows 0.
int CRoundButton::frameIndex() const
{
    int index = 0;
    if (!enabledState_)
        index = 2;
    else if (checked_ || pressed_)
        index = 3;
    else if (hover_)
        index = 1;
    return index < picture_.frameCount ? index : 0;
}

void CRoundButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(back_));
    picture_.drawFrame(p, uicontrols::centredOrigin(size(), picture_.frameSize()), frameIndex());
    DrawCaption(p, picture_.frameWidth(), picture_.frameHeight());
}

void CRoundButton::DrawCaption(QPainter& painter, int frameWidth, int frameHeight)
{
    if (text_.isEmpty() || !font_)
        return;
    using namespace uicontrols::dt;
    QRect r(0, 0, frameWidth, frameHeight);
    unsigned format = VCENTER | SINGLELINE | NOPREFIX | END_ELLIPSIS;
    switch (alignment_) {
    case 0:
    case 2: format |= CENTER; break;
    case 1: format |= LEFT; break;
    case 3:
        format |= RIGHT;
        r.setRight(r.right() - CDpiHelper::ScaleX(20));
        break;
    // An unknown alignment draws no caption; returning here, before save(), leaves the painter
    // state balanced.
    default: return;
    }
    painter.save();
    painter.setFont(*font_);
    painter.setPen(colorFromColorref(enabledState_ ? captionEnabled_ : captionDisabled_));
    uicontrols::drawTextWithFormat(painter, r, text_, format);
    painter.restore();
}

void CRoundButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    repaint();
    uicontrols::postNotification(this, [this] { emit roundButtonHover(this); });
}

void CRoundButton::leaveEvent(QEvent*)
{
    hover_ = false;
    repaint();
    uicontrols::postNotification(this, [this] { emit roundButtonLeave(); });
}

void CRoundButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // A disabled button still takes the focus on a press, but changes no state.
    if (!enabledState_)
        return;
    pressed_ = true;
    // The toggle flips on the press, so a receiver of clicked already sees the new state.
    if (toggleMode_)
        checked_ = !checked_;
    update();
}

void CRoundButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double-click event in place of the second press; without this, the second of two
    // quick clicks would be lost.
    mousePressEvent(event);
}

void CRoundButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !enabledState_)
        return;
    if (pressed_) {
        pressed_ = false;
        // A release outside the button ends the press without a click.
        if (rect().contains(event->position().toPoint())) {
            const int id = controlId_;
            uicontrols::postNotification(this, [this, id] { emit clicked(id); });
        }
    }
    update();
}
