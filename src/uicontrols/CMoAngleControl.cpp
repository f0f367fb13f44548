/*
 * Implements two mouse-driven pickers that share a pattern: a press records the starting value,
 * TrackPoint turns the pointer position into a new value and repaints, and the release reports a
 * change only if the value differs from the start. The dial works in radians and adds the shortest
 * turn to its running angle, while the light disc works in degrees and sets angle and distance
 * directly from the pointer. Notifications are posted, so handlers read the control's state at
 * delivery.
 */
#include "uicontrols/CMoAngleControl.h"

#include "core/CDpiHelper.h"
#include "uicontrols/OwnerDraw.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using platform::colorFromColorref;

CMoAngleControl::CMoAngleControl(QWidget* parent)
    : QWidget(parent), m_nRadius(CDpiHelper::ScaleX(10)), m_nHeadWidth(CDpiHelper::ScaleX(6)),
      m_nHeadLength(CDpiHelper::ScaleY(5))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    RecalcNeedle();
}

void CMoAngleControl::SetColors(COLORREF back, COLORREF dial, COLORREF needle)
{
    m_crBack = back;
    m_crDial = dial;
    m_crNeedle = needle;
}

// Takes degrees and stores radians. The current angle is not adjusted until the next SetAngle that
// changes it.
void CMoAngleControl::SetLimits(float minDegrees, float maxDegrees)
{
    m_fMinAngle = minDegrees * kPi / 180;
    m_fMaxAngle = maxDegrees * kPi / 180;
    m_bLimited = true;
}

void CMoAngleControl::SetAngleDegrees(float degrees)
{
    SetAngle(degrees * kPi / 180);
}

float CMoAngleControl::GetAngleDegrees() const
{
    return m_fAngle * 180 / kPi;
}

void CMoAngleControl::SetAngle(float x)
{
    if (x == m_fAngle)
        return;
    m_fAngle = x;
    if (m_bLimited) {
        // Wrapping treats the maximum as the minimum and corrects by one span only: with limits 0
        // to 360, 370 becomes 10 and -10 becomes 350. Without wrap the angle stops at the limits.
        if (m_bWrap) {
            if (m_fAngle >= m_fMaxAngle)
                m_fAngle = x - m_fMaxAngle + m_fMinAngle;
            if (m_fAngle < m_fMinAngle)
                m_fAngle = m_fMaxAngle - (m_fMinAngle - m_fAngle);
        } else {
            m_fAngle = std::clamp(m_fAngle, m_fMinAngle, m_fMaxAngle);
        }
    }
    RecalcNeedle();
    repaint();
}

// Drops whole turns but keeps the sign, so the result lies between minus and plus one turn: 450
// degrees gives 90, -450 gives -90. Clockwise mode mirrors it into the counter-clockwise angle
// used for drawing.
float CMoAngleControl::reduced() const
{
    float t = m_fAngle - 2 * std::trunc(m_fAngle / kTurn) * kPi;
    if (m_bClockwise)
        t = -t;
    return t;
}

// Computes the tip and the two base corners of the arrowhead from the angle, centre and radius;
// must run after any of these change. Sines are subtracted because screen y grows downward.
void CMoAngleControl::RecalcNeedle()
{
    const float theta = reduced();
    const int cx = m_ptCenter.x(), cy = m_ptCenter.y(), r = m_nRadius;
    m_ptTip = QPoint(cx + int(std::trunc(std::cos(theta) * r)), cy - int(std::trunc(std::sin(theta) * r)));
    // The corners lie at distance e from the centre, alpha to either side of the needle. With
    // radius 10 and a head 6 wide and 5 long, h is 3, s is 5 and e is about 5.83, placing them 5
    // along the needle and 3 off it, before truncation.
    const int h = m_nHeadWidth / 2;
    const float s = float(r - m_nHeadLength);
    const float alpha = std::atan2(float(h), s);
    const float e = std::sqrt(s * s + float(h * h));
    m_ptHeadLeft = QPoint(cx + int(std::trunc(std::cos(theta - alpha) * e)), cy - int(std::trunc(std::sin(theta - alpha) * e)));
    m_ptHeadRight = QPoint(cx + int(std::trunc(std::cos(theta + alpha) * e)), cy - int(std::trunc(std::sin(theta + alpha) * e)));
}

void CMoAngleControl::resizeEvent(QResizeEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    m_ptCenter = QPoint(width() / 2, height() / 2);
    // Half of each side caps the radius so the dial stays inside the widget. The cap starts from
    // the current radius, so enlarging the widget does not enlarge the dial.
    m_nRadius = std::min({m_nRadius, m_ptCenter.x(), m_ptCenter.y()});
    RecalcNeedle();
}

void CMoAngleControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(m_crBack));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorFromColorref(m_crDial));
    p.drawEllipse(QPointF(m_ptCenter), m_nRadius, m_nRadius);
    p.setPen(QPen(colorFromColorref(m_crNeedle), 1));
    p.drawLine(m_ptCenter, m_ptTip);
    p.setPen(Qt::NoPen);
    p.setBrush(colorFromColorref(m_crNeedle));
    p.drawPolygon(QPolygon({m_ptTip, m_ptHeadLeft, m_ptHeadRight}));
}

// Brings pointer and needle angles into 0 to one turn, takes the shorter arc between them and adds
// or subtracts it. This keeps counting turns: from 350 degrees to a pointer at 10, the difference
// of 340 folds to 20 and the angle becomes 370, not 10.
void CMoAngleControl::TrackPoint(QPoint at)
{
    float p = std::atan2(float(m_ptCenter.y() - at.y()), float(at.x() - m_ptCenter.x()));
    if (p < 0)
        p += kTurn;
    float d = reduced();
    if (d < 0)
        d += kTurn;
    float delta = std::fabs(d - p);
    if (delta > kPi)
        delta = kTurn - delta;
    // True when the pointer lies within the half turn counter-clockwise of the needle. The second
    // case tests the opposite half, since the first would run past a full turn.
    bool grow;
    if (d <= kPi)
        grow = d <= p && p <= d + kPi;
    else
        grow = !(d - kPi <= p && p <= d);
    // In clockwise mode the stored angle grows as the drawn angle falls, so the direction flips.
    if (m_bClockwise)
        grow = !grow;
    SetAngle(grow ? m_fAngle + delta : m_fAngle - delta);
}

void CMoAngleControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_fDragStartAngle = m_fAngle;
    uicontrols::postNotification(this, [this] { emit angleChanging(this); });
    TrackPoint(e->position().toPoint());
}

void CMoAngleControl::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    TrackPoint(e->position().toPoint());
    uicontrols::postNotification(this, [this] { emit angleChanging(this); });
}

void CMoAngleControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Without limits, a drag of one full turn ends at a different angle and so counts as a change.
    if (m_fAngle != m_fDragStartAngle)
        uicontrols::postNotification(this, [this] { emit angleChanged(this); });
}

CMoLightSourceControl::CMoLightSourceControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_stops = {Stop{0.0f, colorFromColorref(0xEDEDED)}, Stop{0.5f, colorFromColorref(0x6B2800)},
               Stop{1.0f, colorFromColorref(0x6B2800)}};
}

void CMoLightSourceControl::SetColors(COLORREF back, COLORREF second, COLORREF third)
{
    m_crBack = back;
    m_crSecond = second;
    m_crThird = third;
}

// Only stores the values; the highlight moves at the next paint.
void CMoLightSourceControl::SetLightPosition(float angle, float distance)
{
    m_fAngle = angle;
    m_fDistance = distance;
}

void CMoLightSourceControl::resizeEvent(QResizeEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    m_ptCenter = QPoint((0 + width()) / 2, (0 + height()) / 2);
    m_fRadius = std::min(width() / 2.0f, height() / 2.0f);
}

// Each axis is clamped to the radius separately, which lets corners exceed 1. With radius 50 and
// the pointer 50 right and 50 up, the distance is 1.41 and atan2 gives -45, then 315, then 45
// degrees. The angle uses the unclamped offsets, so direction stays true outside the disc.
void CMoLightSourceControl::TrackPoint(QPoint at)
{
    const float r = std::min(width(), height()) / 2.0f;
    const float dx = float(at.x() - m_ptCenter.x()), dy = float(at.y() - m_ptCenter.y());
    const float cdx = std::clamp(dx, -r, r), cdy = std::clamp(dy, -r, r);
    m_fDistance = r > 0 ? std::sqrt(cdx * cdx + cdy * cdy) / r : 0.0f;
    float a = float(std::atan2(double(dy), double(dx)) * 57.29577951308232);
    if (a < 0)
        a += 360.0f;
    if (a != 180.0f)
        a = 360.0f - a;
    m_fAngle = a;
    repaint();
}

// Caps the distance at 1 so the focus never leaves the disc, though the stored distance may be
// larger. At 90 degrees, distance 0.5 and radius 50, the focus is 25 pixels above the centre.
QPointF CMoLightSourceControl::HighlightFocus() const
{
    const double a = double(m_fAngle) * 3.141592653589793 / 180.0;
    const double m = std::min(1.0, double(m_fDistance));
    return {m_ptCenter.x() + std::cos(a) * m_fRadius * m, m_ptCenter.y() - std::sin(a) * m_fRadius * m};
}

void CMoLightSourceControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(m_crBack));
    p.setRenderHint(QPainter::Antialiasing);
    // Stops are interpolated in the stored (gamma-encoded) colour space.
    QRadialGradient g(QPointF(m_ptCenter), m_fRadius, HighlightFocus());
    // Position 0 is the colour at the focus and 1 the colour at the rim. QGradient accepts only
    // positions from 0 to 1, hence the clamp.
    for (const Stop& s : m_stops)
        g.setColorAt(std::clamp(double(s.position), 0.0, 1.0), s.colour);
    g.setSpread(QGradient::PadSpread);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(m_ptCenter), m_fRadius, m_fRadius);
}

void CMoLightSourceControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_fDragStartAngle = m_fAngle;
    m_fDragStartDistance = m_fDistance;
    TrackPoint(e->position().toPoint());
    uicontrols::postNotification(this, [this] { emit lightChanging(this); });
}

void CMoLightSourceControl::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    TrackPoint(e->position().toPoint());
    uicontrols::postNotification(this, [this] { emit lightChanging(this); });
}

void CMoLightSourceControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A light set at angle 0 and then clicked exactly to the right becomes 360, which counts as a
    // change.
    if (m_fAngle != m_fDragStartAngle || m_fDistance != m_fDragStartDistance)
        uicontrols::postNotification(this, [this] { emit lightChanged(this); });
}
