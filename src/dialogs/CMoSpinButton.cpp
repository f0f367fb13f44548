/*
 * Paints a two-part arrow control by hand and turns a left press into a signal of +1 or -1, with
 * painting and hit testing both split at height() / 2 so that the step sent matches the arrow
 * under the pointer.
 */
#include "dialogs/CMoSpinButton.h"

#include "platform/Colorref.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CMoSpinButton::CMoSpinButton(QWidget* parent) : QWidget(parent)
{
    // A press must not take the keyboard focus from the edit being stepped.
    setFocusPolicy(Qt::NoFocus);
}

int CMoSpinButton::StepAt(QPoint local) const
{
    if (!rect().contains(local))
        return 0;
    // At a height of 21 the split is 10: y = 9 gives +1 and y = 10, the row of the dividing line,
    // gives -1.
    return local.y() < height() / 2 ? 1 : -1;
}

void CMoSpinButton::paintEvent(QPaintEvent*)
{
    using platform::colorFromColorref;
    QPainter painter(this);
    const QColor back = colorFromColorref(0x3F3A33);
    const QColor border = colorFromColorref(0x695A49);
    const QColor arrow = isEnabled() ? QColor(Qt::white) : colorFromColorref(0x6B645A);
    const int half = height() / 2;
    painter.fillRect(rect(), back);
    painter.setPen(border);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawLine(0, half, width() - 1, half);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrow);
    const qreal cx = width() / 2.0;
    // Half the arrow's width, and also its full height: a 16 by 24 control has half = 12, so s = 3
    // and the arrow is 6 wide and 3 high.
    const qreal s = qMax(2.0, qMin(width(), half) / 4.0);
    QPainterPath up;
    up.moveTo(cx - s, half / 2.0 + s / 2);
    up.lineTo(cx + s, half / 2.0 + s / 2);
    up.lineTo(cx, half / 2.0 - s / 2);
    painter.drawPath(up);
    QPainterPath down;
    const qreal dy = half + (height() - half) / 2.0;
    down.moveTo(cx - s, dy - s / 2);
    down.lineTo(cx + s, dy - s / 2);
    down.lineTo(cx, dy + s / 2);
    painter.drawPath(down);
}

void CMoSpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    if (const int step = StepAt(event->position().toPoint()))
        emit deltaPos(step);
}
