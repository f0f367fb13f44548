/*
 * Paints a picture button and turns mouse events into posted signals. Event handlers only change
 * the hover and pressed flags and request an update; paintEvent derives the whole look from the
 * flags, colours and strip. The logical enabled state gates presses, releases and state colours,
 * but hover signals are posted regardless of it.
 */
#include "uicontrols/CMoButton.h"

#include "uicontrols/OwnerDraw.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

using platform::colorFromColorref;

CMoButton::CMoButton(QWidget* parent, int controlId, Origin origin)
    : QWidget(parent), controlId_(controlId), enabledState_(origin == Origin::OwnWindow)
{
    // Every pixel is painted; Qt's backing store double-buffers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Stores the look without requesting a repaint.
void CMoButton::SetSkin(const SkinStrip& picture, COLORREF backColour, COLORREF hoverColour, COLORREF pressedColour,
                        COLORREF checkedColour, COLORREF borderColour, const QString& text)
{
    picture_ = picture;
    back_ = backColour;
    hoverColour_ = hoverColour;
    pressedColour_ = pressedColour;
    checkedColour_ = checkedColour;
    border_ = borderColour;
    text_ = text;
}

void CMoButton::SetEnabledState(bool enabled)
{
    enabledState_ = enabled;
    update();
}

void CMoButton::SetChecked(bool checked)
{
    checked_ = checked;
    update();
}

void CMoButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, colorFromColorref(back_));
    if (enabledState_ && (hover_ || checked_ || pressed_)) {
        // Later tests override earlier ones: pressed wins over checked, and checked over hover. A
        // checked button under the pointer therefore shows the checked colour.
        COLORREF fill = back_;
        if (hover_)
            fill = hoverColour_;
        if (checked_)
            fill = checkedColour_;
        if (pressed_)
            fill = pressedColour_;
        p.fillRect(r, colorFromColorref(fill));
        p.setPen(QPen(colorFromColorref(border_), 0));
        p.setBrush(Qt::NoBrush);
        // A thin pen draws one pixel beyond the rectangle's width and height, so it is shrunk by
        // one to keep the right and bottom edges visible.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Frame 1 is the disabled picture; a strip with a single frame uses frame 0 for both states.
    const int index = (!enabledState_ && picture_.frameCount > 1) ? 1 : 0;
    picture_.drawFrame(p, uicontrols::centredOrigin(size(), picture_.frameSize()), index);
}

void CMoButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
    QPointer<CMoButton> self(this);
    uicontrols::postNotification(this, [self] {
        if (self)
            emit self->pictureButtonHover(self);
    });
}

void CMoButton::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
    uicontrols::postNotification(this, [this] { emit pictureButtonLeave(); });
}

void CMoButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Focus is taken even while logically disabled; only the pressed state is withheld.
    setFocus(Qt::MouseFocusReason);
    if (!enabledState_)
        return;
    pressed_ = true;
    update();
}

// Qt sends the second press of a fast pair as a double click, so without this the second click
// would be lost.
void CMoButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CMoButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !enabledState_)
        return;
    if (pressed_) {
        pressed_ = false;
        // Releasing outside cancels the click. The pressed look stays while the pointer is dragged
        // out, since only the release clears it.
        if (rect().contains(event->position().toPoint())) {
            const int id = controlId_;
            uicontrols::postNotification(this, [this, id] { emit clicked(id); });
        }
    }
    update();
}
