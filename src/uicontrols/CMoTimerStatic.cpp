/*
 * Fills the label with its back colour and draws one centred line over it, ending in an ellipsis
 * when too long; NOPREFIX keeps an ampersand as plain text.
 */
#include "uicontrols/CMoTimerStatic.h"

#include "uicontrols/OwnerDraw.h"

#include <QPainter>

CMoTimerStatic::CMoTimerStatic(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMoTimerStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(back_));
    if (font_ != nullptr)
        p.setFont(*font_);
    p.setPen(platform::colorFromColorref(textColour_));
    using namespace uicontrols::dt;
    uicontrols::drawTextWithFormat(p, rect(), text_, CENTER | VCENTER | SINGLELINE | NOPREFIX | END_ELLIPSIS);
}
