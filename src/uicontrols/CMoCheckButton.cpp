/*
 * Paints a check button from a strip and up to three optional colour pairs, and posts clicked when
 * a left press is released inside it. Handlers update flags and request a repaint, and paintEvent
 * picks colours and frame from them. Clicking sets the check but never toggles it, so the owner
 * clears it through SetCheck, which emits nothing.
 */
#include "uicontrols/CMoCheckButton.h"

#include "uicontrols/OwnerDraw.h"

#include <QMouseEvent>
#include <QPainter>

using platform::colorFromColorref;

CMoCheckButton::CMoCheckButton(QWidget* parent, int controlId) : QWidget(parent), controlId_(controlId)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void CMoCheckButton::SetSkin(const SkinStrip& picture, COLORREF colour, const QString& text)
{
    picture_ = picture;
    normal_ = colour;
    text_ = text;
}

// Setting a pair also switches it on; a state whose pair was never set keeps the colours of the
// next lower one.
void CMoCheckButton::SetHoverColors(COLORREF fill, COLORREF border)
{
    hoverPair_ = {true, fill, border};
}

void CMoCheckButton::SetPressedColors(COLORREF fill, COLORREF border)
{
    pressedPair_ = {true, fill, border};
}

void CMoCheckButton::SetCheckedColors(COLORREF fill, COLORREF border)
{
    checkedPair_ = {true, fill, border};
}

void CMoCheckButton::SetCheck(bool checked)
{
    checked_ = checked;
    update();
}

void CMoCheckButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, colorFromColorref(normal_));
    // Checked wins over pressed and pressed over hover, so a checked button with its pair set
    // shows no hover or press change.
    Pair pair{true, normal_, normal_};
    if (hoverPair_.on && hover_)
        pair = hoverPair_;
    if (pressedPair_.on && pressed_)
        pair = pressedPair_;
    if (checkedPair_.on && checked_)
        pair = checkedPair_;
    p.fillRect(r, colorFromColorref(pair.fill));
    p.setPen(QPen(colorFromColorref(pair.border), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));

    // Frames are 0 normal, 1 checked, 2 disabled. A shorter strip falls back to frame 0: with two
    // frames, a disabled button asks for 2 and gets 0, even when checked.
    int index = !isEnabled() ? 2 : (checked_ ? 1 : 0);
    if (index >= picture_.frameCount)
        index = 0;
    picture_.drawFrame(p, uicontrols::centredOrigin(size(), picture_.frameSize()), index);
}

void CMoCheckButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
}

void CMoCheckButton::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

void CMoCheckButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

// A fast second click arrives as a double click and must count as a press for its release to be
// reported.
void CMoCheckButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CMoCheckButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) {
        // The check is set before the signal is posted, so a handler already sees it. With
        // check-on-click off, the owner decides. Clicking a checked button still posts clicked.
        if (checkOnClick_)
            checked_ = true;
        const int id = controlId_;
        uicontrols::postNotification(this, [this, id] { emit clicked(id); });
    }
    update();
}
