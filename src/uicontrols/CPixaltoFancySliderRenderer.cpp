/*
 * Converts between slider values and pixels, tracks a drag and paints the result. A press or move
 * becomes an x position, ValueAtX turns that into a value, SetPos clamps and stores it, and
 * postPos reports it; SetPos called from code repaints but reports nothing. Margins, range, step
 * and scale feed both ThumbX and ValueAtX, so the two formulas must be changed together. The
 * accent colours derive from m_crBack, which each paint samples again before it draws.
 */
#include "uicontrols/CPixaltoFancySliderRenderer.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using platform::colorFromColorref;

namespace {

QColor rgbaF(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

// A stand-in for the render layer's pattern tiles: kind 1 a diagonal
// hatch, kind 2 a checkerboard, in the accent colour.
QBrush patternBrush(int kind, const QColor& accent)
{
    // The tile is two cells wide and high so that it repeats without a seam: the hatch line runs
    // from corner to corner, and the two filled cells sit diagonally opposite.
    const int s = std::max(2, CDpiHelper::ScaleX(4));
    QImage tile(2 * s, 2 * s, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    if (kind == 1) {
        p.setPen(QPen(accent, std::max(1, s / 2)));
        p.drawLine(0, 2 * s, 2 * s, 0);
    } else {
        p.fillRect(0, 0, s, s, accent);
        p.fillRect(s, s, s, s, accent);
    }
    p.end();
    return QBrush(tile);
}

} // namespace

CPixaltoFancySliderRenderer::CPixaltoFancySliderRenderer(QWidget* parent, int controlId)
    : QWidget(parent), controlId_(controlId)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt no longer erases the background, so paintEvent has to fill it itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    SetGradientStyle(0);
}

void CPixaltoFancySliderRenderer::SetRange(int minimum, int maximum, bool redraw)
{
    // The stored position is not clamped again here; a value now outside the range stays until the
    // next SetPos.
    m_nMin = minimum;
    m_nMax = maximum;
    if (redraw)
        update();
}

void CPixaltoFancySliderRenderer::SetPos(float value)
{
    // std::clamp is undefined when the lower bound exceeds the upper, hence the inner max: a range
    // of 10 to 5 pins the value to 10. Fractions are kept.
    m_fPos = std::clamp(value, float(m_nMin), float(std::max(m_nMin, m_nMax)));
    update();
}

int CPixaltoFancySliderRenderer::SetPageSize(int page)
{
    const int old = m_nPage;
    m_nPage = page;
    return old;
}

void CPixaltoFancySliderRenderer::SetMargins(int left, int top, int right, int bottom)
{
    m_nLeftMargin = left;
    m_nTopMargin = top;
    m_nRightMargin = right;
    m_nBottomMargin = bottom;
}

void CPixaltoFancySliderRenderer::SetStepAndScale(int step, bool logScale)
{
    m_nStep = step;
    m_bLogScale = logScale;
}

void CPixaltoFancySliderRenderer::SetLayoutKind(int kind)
{
    m_nLayoutKind = kind;
    // Replaces any right margin given to SetMargins with the field's width, so SetFieldRect has to
    // run first.
    m_nRightMargin = m_rcField.width();
}

void CPixaltoFancySliderRenderer::SetPresetIndex(int index)
{
    m_nPresetIndex = index;
    SetGradientStyle(m_nGradientStyle);
}

void CPixaltoFancySliderRenderer::SetBackColor(std::optional<COLORREF> colour)
{
    explicitBack_ = colour;
    SampleBackgroundColor();
    update();
}

// An explicit colour wins over the parent's palette; with neither, the result is black. The stops
// are rebuilt just when the colour changed, because the accent in them is computed from it.
void CPixaltoFancySliderRenderer::SampleBackgroundColor()
{
    COLORREF sampled = 0;
    if (explicitBack_)
        sampled = *explicitBack_;
    else if (parentWidget() != nullptr)
        sampled = platform::colorrefFromColor(parentWidget()->palette().color(parentWidget()->backgroundRole()));
    if (sampled != m_crBack) {
        m_crBack = sampled;
        SetGradientStyle(m_nGradientStyle);
    }
}

// Shifts the three channels by one amount, away from the nearer end of the brightness scale. With
// factor 0.3, grey 50 gains int(205 * 0.3) = 61 and becomes 111, while grey 200 loses 60 and
// becomes 140. Without towardsContrast the background comes back unshifted, but still with the
// alpha of the enabled state.
QColor CPixaltoFancySliderRenderer::AdjustColor(bool towardsContrast, double factor) const
{
    const int r = int(m_crBack & 0xFF), g = int((m_crBack >> 8) & 0xFF), b = int((m_crBack >> 16) & 0xFF);
    const int a = (r + g + b) / 3, contrast = 255 - a;
    double shift = 0.0;
    if (towardsContrast)
        shift = a > contrast ? -a * factor : (255 - a) * factor;
    const int s = int(shift);
    QColor c(std::clamp(r + s, 0, 255), std::clamp(g + s, 0, 255), std::clamp(b + s, 0, 255));
    c.setAlphaF(m_bEnabled ? 1.0f : 0.6f);
    return c;
}

void CPixaltoFancySliderRenderer::SetGradientStyle(int style)
{
    // The background is refreshed before the accent is computed, since AdjustColor reads m_crBack.
    if (!explicitBack_ && parentWidget() != nullptr) {
        const COLORREF sampled =
            platform::colorrefFromColor(parentWidget()->palette().color(parentWidget()->backgroundRole()));
        m_crBack = sampled;
    } else if (explicitBack_) {
        m_crBack = *explicitBack_;
    }
    m_nGradientStyle = style;
    const QColor accent = AdjustColor(true, 0.3);
    std::vector<QColor> stops;
    switch (style) {
    case 0: stops = {accent, accent}; break;
    // Style 1 keeps the stops already in place, so switching to it from style 8 leaves the seven
    // colours.
    case 1: stops = m_stops; break;
    case 2: stops = {rgbaF(0, 1, 0), rgbaF(0.5, 0.5, 0.5), rgbaF(0.5, 0.5, 0.5), rgbaF(1, 0, 1)}; break;
    case 3: stops = {rgbaF(0, 0, 1), rgbaF(0.5, 0.5, 0.5), rgbaF(0.5, 0.5, 0.5), rgbaF(1, 1, 0)}; break;
    case 4: stops = {rgbaF(0.9, 0, 0), rgbaF(0.9, 0, 0)}; break;
    case 5: stops = {rgbaF(0, 0.7, 0), rgbaF(0, 0.7, 0)}; break;
    case 6: stops = {rgbaF(0, 0, 1), rgbaF(0, 0, 1)}; break;
    case 7: stops = {rgbaF(0, 0, 0), rgbaF(1, 1, 1)}; break;
    case 8:
        stops = {rgbaF(1, 0, 0), rgbaF(1, 1, 0), rgbaF(0, 1, 0), rgbaF(0, 1, 1),
                 rgbaF(0, 0, 1), rgbaF(1, 0, 1), rgbaF(1, 0, 0)};
        break;
    case 9: stops = {rgbaF(0, 0, 1), rgbaF(1, 0, 0)}; break;
    case 10:
    case 13:
    case 14: {
        QColor opaque = accent, clear = accent;
        opaque.setAlphaF(1.0f);
        clear.setAlphaF(0.0f);
        stops = {accent, opaque, clear};
        break;
    }
    case 11: stops = {rgbaF(0, 0.7, 0), rgbaF(0.1, 0.2, 1), rgbaF(1, 0, 0)}; break;
    case 12: stops = {rgbaF(0, 0.7, 0), rgbaF(0, 0.2, 1)}; break;
    default: break;
    }
    // An unknown style produces no stops, and the previous ones stay in use although the new
    // number is stored.
    if (!stops.empty())
        m_stops = std::move(stops);
}

void CPixaltoFancySliderRenderer::Enable(bool enable)
{
    m_bEnabled = enable;
    // Disabling in mid-drag ends the drag without posting a value; the later button release is
    // then ignored.
    if (!enable && m_bDragging) {
        m_bDragging = false;
        m_bPressed = false;
    }
    // The accent stops carry the alpha of the enabled state, so they are rebuilt when it changes.
    SetGradientStyle(m_nGradientStyle);
    update();
}

float CPixaltoFancySliderRenderer::thumbRadius() const
{
    return CDpiHelper::GetDpiY() >= 120 ? CDpiHelper::ScaleXF(4.5f) : CDpiHelper::ScaleXF(5.0f);
}

// Gives the x of the thumb's centre. On the linear scale, with width 210, no margins, gap 5,
// radius 5 and range 0 to 100, the travel is 195 pixels, so value 50 lands on int(97.5 + 5 + 1) =
// 103.
int CPixaltoFancySliderRenderer::ThumbX(float v) const
{
    const double r = thumbRadius();
    const int g = CDpiHelper::ScaleX(5), L = m_nLeftMargin, R = m_nRightMargin, W = width();
    const double range = double(m_nMax - m_nMin);
    const double u2 = W - R - L - g - 2 * r;
    // An empty range puts the thumb at the start instead of dividing by zero.
    const double t = range != 0.0 ? (v - m_nMin) / range : 0.0;
    if (!m_bLogScale)
        return int(t * u2 + L + r + 1);
    return int(u2) - int((std::log((23.97 * t + 0.2) / 7) / -0.2 - 1.8 + 8) * u2 / 23.97 + 0.5);
}

// Turns an x position back into a whole value; an empty range or no usable width gives the
// minimum. The result may lie outside the range, and OnMouseMove relies on SetPos to clamp it.
int CPixaltoFancySliderRenderer::ValueAtX(int x) const
{
    const double r = thumbRadius();
    const int g = CDpiHelper::ScaleX(5), L = m_nLeftMargin, R = m_nRightMargin, W = width();
    const double range = double(m_nMax - m_nMin);
    const double U = W - L - R;
    int v = m_nMin;
    if (range != 0.0 && U > 0) {
        if (!m_bLogScale) {
            const double perValue = (U - g - 2 * r) / range;
            if (perValue != 0.0)
                v = m_nMin + int((x - L - r) / perValue + 0.5);
        } else {
            // Low values get most of the track. For 0 to 100 the left end gives 0, the middle
            // int(8.32) = 8 and the right end 100. The curve overshoots slightly at the right: a
            // range of 0 to 10000 yields 10008 there before SetPos clamps it.
            v = m_nMin + int((7 * std::exp(-0.2 * ((L + U - x) * 24 / U - 8 + 1.8)) - 0.2) * range / 23.97);
        }
    }
    // Steps count from zero, not from the minimum: with step 5, 17 becomes 15.
    if (m_nStep > 1)
        v -= v % m_nStep;
    return v;
}

QRectF CPixaltoFancySliderRenderer::TrackRect() const
{
    double top;
    // Mode 1 centres the track whatever the label, in whole pixels: height 26 with a 5 pixel track
    // gives top 10. In other modes a label pushes the track below its text.
    if (m_nLayoutMode == 1)
        top = (height() - int(CDpiHelper::ScaleYF(5))) / 2;
    else if (!m_strLabel.isEmpty())
        top = CDpiHelper::GetDpiY() > 120 ? CDpiHelper::ScaleYF(17.5f) : CDpiHelper::ScaleYF(18);
    else
        top = CDpiHelper::ScaleYF(2);
    const double left = m_nLeftMargin;
    const double right = width() - m_nLeftMargin - m_nRightMargin - CDpiHelper::ScaleX(5);
    return QRectF(QPointF(left, top), QPointF(right, top + int(CDpiHelper::ScaleYF(5))));
}

void CPixaltoFancySliderRenderer::postPos()
{
    // The value is captured now, so notifications queued during one drag each carry their own
    // value even after m_fPos has moved on.
    const int value = int(m_fPos);
    uicontrols::postNotification(this, [this, value] { emit rendererPos(controlId_, value); });
}

void CPixaltoFancySliderRenderer::OnLButtonDown(QPoint at)
{
    if (!m_bEnabled)
        return;
    m_bPressed = true;
    // Taking the focus during editing would pull it away from the open numeric field.
    if (!m_bEditing)
        setFocus(Qt::MouseFocusReason);
    m_bDragging = true;
    m_nDragOffset = 0;
    // Runs the move logic at once, so the thumb jumps to the press point; m_bDragging must already
    // be set or the call returns early.
    OnMouseMove(at);
    update();
}

void CPixaltoFancySliderRenderer::OnMouseMove(QPoint at)
{
    if (!m_bEnabled || !m_bDragging)
        return;
    const int x = std::clamp(at.x() - m_nDragOffset, m_nLeftMargin, std::max(m_nLeftMargin, width() - m_nRightMargin));
    // Rounding makes the pixel-to-value trip inexact, so a pointer already on the thumb's pixel
    // changes nothing. In the 195 pixel travel above with range 0 to 1000, value 503 sits at 104,
    // and ValueAtX(104) would turn it into 508.
    if (x != ThumbX(m_fPos)) {
        const float before = m_fPos;
        SetPos(float(ValueAtX(x)));
        if (m_fPos != before)
            postPos();
    }
}

void CPixaltoFancySliderRenderer::OnLButtonUp(QPoint)
{
    if (!m_bEnabled || !m_bDragging)
        return;
    // The flags are cleared before the final post, which goes out even when the value did not
    // change, so the receiver also learns that the drag is over.
    m_bDragging = false;
    m_bPressed = false;
    update();
    postPos();
}

void CPixaltoFancySliderRenderer::keyPressEvent(QKeyEvent* e)
{
    if (!m_bEnabled) {
        QWidget::keyPressEvent(e);
        return;
    }
    float v = m_fPos;
    switch (e->key()) {
    case Qt::Key_PageUp: v += float(m_nPage); break;
    case Qt::Key_PageDown: v -= float(m_nPage); break;
    case Qt::Key_End: v = float(m_nMax); break;
    case Qt::Key_Home: v = float(m_nMin); break;
    case Qt::Key_Up:
    case Qt::Key_Right: v += 1.0f; break;
    case Qt::Key_Left:
    case Qt::Key_Down: v -= 1.0f; break;
    default: QWidget::keyPressEvent(e); return;
    }
    // SetPos limits the step: with page 20 and maximum 100, PageUp from 95 gives 100. The value is
    // posted even if it was already at the limit.
    SetPos(v);
    postPos();
    e->accept();
}

void CPixaltoFancySliderRenderer::paintEvent(QPaintEvent*)
{
    SampleBackgroundColor();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int W = width(), H = height();
    const QColor back = colorFromColorref(m_crBack);
    const QColor text = (m_bHover || m_bPressed) ? AdjustColor(true, 1.0) : AdjustColor(true, 0.75);
    const int thumbX = ThumbX(m_fPos);
    const double alphaScale = m_bEnabled ? 1.0 : 0.6;

    // The glow around the thumb: back + 20 per byte (wrapping), out to back.
    QColor glowInner(qRgb((qRed(back.rgb()) + 20) & 0xFF, (qGreen(back.rgb()) + 20) & 0xFF, (qBlue(back.rgb()) + 20) & 0xFF));
    glowInner.setAlphaF(float(alphaScale));
    QColor glowOuter = back;
    glowOuter.setAlphaF(float(alphaScale));
    const double rx = CDpiHelper::ScaleXF(20), ry = CDpiHelper::ScaleYF(10);
    QRadialGradient glow(QPointF(0, 0), rx, QPointF(CDpiHelper::ScaleXF(10), CDpiHelper::ScaleYF(5)));
    glow.setColorAt(0, glowInner);
    glow.setColorAt(1, glowOuter);
    QBrush glowBrush(glow);
    QTransform glowPlace;
    // Scaling applies to the brush before the translation, so the circle is flattened into an
    // ellipse around its own centre and then moved to the thumb.
    glowPlace.translate(thumbX, H / 2.0);
    glowPlace.scale(1.0, ry / rx);
    glowBrush.setTransform(glowPlace);

    if (m_bEditing && !m_bShowValue) {
        p.fillRect(QRect(0, 0, m_rcField.left(), H), back);
        // QRect::bottom() is the last row inside the field, hence the + 1: a field of rows 0 to 19
        // in height 26 leaves 6 rows to fill.
        p.fillRect(QRect(m_rcField.left(), m_rcField.bottom() + 1, W - m_rcField.left(), H - m_rcField.bottom() - 1), back);
    } else {
        const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
        p.fillRect(rect(), back);
        if (shift && (m_bHover || m_bPressed || m_bDragging))
            p.fillRect(rect(), glowBrush);
        if (!m_bShowValue && (m_bHover || m_bPressed))
            p.fillRect(m_rcField, AdjustColor(true, 0.1));
    }

    const QRectF track = TrackRect();
    p.setPen(Qt::NoPen);
    if (!m_stops.empty() || m_nPresetIndex == 0) {
        QBrush brush;
        if (m_nGradientStyle == 10 || m_nGradientStyle == 13 || m_nGradientStyle == 14) {
            brush = patternBrush(m_nGradientStyle == 10 ? 1 : 2, AdjustColor(true, 0.3));
        } else {
            const bool vertical = m_nGradientStyle == 11 || m_nGradientStyle == 12;
            QLinearGradient g = vertical ? QLinearGradient(track.center().x(), track.top(), track.center().x(), track.bottom())
                                         : QLinearGradient(m_nLeftMargin, 0, W - m_nRightMargin, H);
            const int n = int(m_stops.size());
            for (int i = 0; i < n; ++i) {
                QColor c = m_stops[size_t(i)];
                c.setAlphaF(float(c.alphaF() * alphaScale));
                // Stops are spread evenly, four of them at 0, 1/3, 2/3 and 1; a single stop goes
                // to 0 to avoid dividing by zero.
                g.setColorAt(n > 1 ? double(i) / (n - 1) : 0.0, c);
            }
            brush = QBrush(g);
        }
        p.setBrush(brush);
        p.drawRoundedRect(track, CDpiHelper::ScaleX(4), track.height() / 2);
    } else {
        const QColor bar = AdjustColor(true, 0.3);
        p.setPen(QPen(bar, 1));
        p.setBrush(bar);
        const double bottom = H - int(CDpiHelper::ScaleYF(2));
        p.drawRoundedRect(QRectF(QPointF(m_nLeftMargin, track.top()), QPointF(thumbX, bottom)), CDpiHelper::ScaleX(4), 2);
        p.drawRoundedRect(QRectF(QPointF(thumbX, track.top()), QPointF(W - m_nRightMargin, bottom)), CDpiHelper::ScaleX(4), 2);
    }

    const double tr = thumbRadius();
    QColor thumbFill = m_bDragging ? colorFromColorref(0x50C850)
                       : (m_bHover || m_bPressed) ? colorFromColorref(0xFAFAFA) : colorFromColorref(0xC8C8C8);
    thumbFill.setAlphaF(float(alphaScale));
    p.setBrush(thumbFill);
    p.setPen(QPen(colorFromColorref(0x323232), 1));
    p.drawEllipse(QPointF(thumbX, track.center().y()), tr, CDpiHelper::GetDpiY() >= 120 ? CDpiHelper::ScaleYF(4.5f) : CDpiHelper::ScaleYF(5));

    QString label = m_strLabel;
    if (m_bShowValue) {
        // A divisor of 0 is treated as 1. Otherwise position 150 with divisor 100 reads 1.50.
        if (m_nDivisor == 1 || m_nDivisor == 0)
            label = QStringLiteral("%1 = %2").arg(m_strLabel).arg(int(m_fPos));
        else
            label = QStringLiteral("%1 = %2").arg(m_strLabel).arg(double(m_fPos) / m_nDivisor, 0, 'f', 2);
    }
    static const float fontSize = CDpiHelper::ScaleXF(11);
    QFont font(CSkinResources::TahomaFace());
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    p.setFont(font);
    p.setPen(text);
    const QFontMetricsF fm(font);
    const double labelTop = m_nLayoutMode == 0 ? 0.0 : H - fontSize - CDpiHelper::ScaleYF(4);
    // Drawing at a point places the baseline, so the ascent is added to make labelTop the top
    // edge.
    p.drawText(QPointF(0, labelTop + fm.ascent()), label);

    if (!m_bShowValue && !m_bEditing && !m_rcField.isEmpty()) {
        // Beside the track, but never above the top: a slider without a
        // label has its track so high that the value would lose its top.
        const int beside = int(track.center().y() - m_rcField.height() / 2.0 - CDpiHelper::ScaleYF(1.75f));
        // With the track centre at 4.5, a field height of 20 and an offset of 1.75, beside is -7
        // and becomes 0. The inner max keeps the bounds valid when the field is taller than the
        // slider.
        const int top = std::clamp(beside, 0, std::max(0, H - m_rcField.height()));
        const QRect box(m_rcField.left(), top, m_rcField.width() - int(CDpiHelper::ScaleXF(1)), m_rcField.height());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, m_strValue);
    }
}
