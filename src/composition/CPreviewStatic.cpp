/*
 * Fills its whole rectangle on every paint, then draws the text, elided to the widget's width, if
 * exactly one alignment flag is set.
 */
#include "composition/CPreviewStatic.h"

#include <QPainter>

CPreviewStatic::CPreviewStatic(QWidget* parent) : QWidget(parent)
{
    // The paint covers every pixel, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPreviewStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(back_));
    if (int(centre_) + int(left_) + int(right_) != 1 || text_.isEmpty())
        return;
    if (font_)
        p.setFont(*font_);
    p.setPen(platform::colorFromColorref(textColour_));
    const Qt::Alignment horizontal = centre_ ? Qt::AlignHCenter : left_ ? Qt::AlignLeft : Qt::AlignRight;
    const QString shown = p.fontMetrics().elidedText(text_, Qt::ElideRight, width());
    p.drawText(rect(), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}
