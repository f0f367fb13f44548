#include "uicontrols/CMoRoundProgress.h"

#include "core/CDpiHelper.h"

#include <QPainter>

#include <algorithm>

using platform::colorFromColorref;

CMoRoundProgress::CMoRoundProgress(QWidget* parent) : QProgressBar(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTextVisible(false);
}

int CMoRoundProgress::FilledWidth(int W) const
{
    // Measured from the lower bound; an empty range fills nothing instead of
    // dividing by zero.
    const int lower = minimum(), upper = maximum();
    if (upper <= lower)
        return 0;
    const double share = double(std::clamp(value(), lower, upper) - lower) / double(upper - lower);
    return int(share * W);
}

void CMoRoundProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    const double rx = CDpiHelper::ScaleX(15) / 2.0, ry = CDpiHelper::ScaleY(15) / 2.0;
    p.fillRect(r, colorFromColorref(m_crBack));
    p.setPen(Qt::NoPen);
    p.setBrush(colorFromColorref(m_crTrack));
    p.drawRoundedRect(QRectF(r), rx, ry);
    const int filled = FilledWidth(r.width());
    if (filled > 0) {
        p.setBrush(colorFromColorref(m_crBar));
        p.drawRoundedRect(QRectF(0, 0, filled, r.height()), std::min(rx, filled / 2.0), ry);
    }
}
