/*
 * Two widgets edit a colour as hue, saturation and value: a field for saturation and value at one
 * hue, and a vertical bar for the hue. Mouse and arrow keys both end in TrackPoint, which clamps
 * the point, derives the new components, repaints and then calls colorChanged. SetColor works the
 * other way, from colour to marker position, and makes no callback, so one widget can be set from
 * the other's callback without a loop.
 */
#include "uicontrols/CColorWnd.h"

#include "core/CDpiHelper.h"
#include "platform/RowBlocks.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using platform::colorFromColorref;

namespace {
int ColorH(int n) { return CDpiHelper::ScaleXStep(n); }
int ColorV(int n) { return CDpiHelper::ScaleYStep(n); }
} // namespace

// The stride is in bytes, hence the division by 4: with stride 400, row 3 starts 300 pixels in. It
// is widened to 64 bits before multiplying so that large images do not overflow. Each call writes
// just its own row, so the rows need no lock.
void FillSaturationValueField(std::uint32_t* first, int stride, int width, int height, double hue, int threads)
{
    if (!first || width <= 0 || height <= 0)
        return;
    // One colour conversion per pixel and no table: the field repaints on
    // every drag, so the rows go to every core.
    platform::runRowBlocks(height, threads, [&](int i) {
        std::uint32_t* row = first + std::int64_t(stride) * i / 4;
        // The top row has value 1 and the last row stops just short of 0: at height 200, row 199
        // gives 0.005. Saturation likewise ends just below 1.
        const double v = 1.0 - double(i) / double(height);
        for (int j = 0; j < width; ++j) {
            // 0x00BBGGRR to the bytes blue, green, red, 255 in memory.
            const platform::COLORREF c = HsvToRgb({hue, double(j) / double(width), v});
            // For example, 0x002D73E5 becomes 0xFFE5732D: red and blue trade places and green
            // stays.
            row[j] = 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
        }
    });
}

CColorWnd::CColorWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

QRect CColorWnd::fieldRect() const
{
    // One margin serves all four sides, and SetColor and TrackPoint add or subtract the same
    // amount. A widget smaller than two margins yields an empty field, not a negative size.
    const int m = ColorV(10);
    return {m, m, std::max(0, width() - 2 * m), std::max(0, height() - 2 * m)};
}

void CColorWnd::SetColor(const HsvColor& colour)
{
    hsv_ = colour;
    const QRect f = fieldRect();
    // In a 200 by 200 field with margin 10, saturation 0.5 and value 0.25 put the ring at 110,
    // 160.
    ring_ = QPoint(int(f.width() * colour.saturation) + ColorV(10), int((1.0 - colour.value) * f.height()) + ColorV(10));
    repaint();
}

QImage CColorWnd::RenderField() const
{
    const QRect f = fieldRect();
    QImage img(f.size(), QImage::Format_RGB32);
    // An empty field gives a null image, which has no pixels to fill.
    if (img.isNull())
        return img;
    FillSaturationValueField(reinterpret_cast<std::uint32_t*>(img.bits()), int(img.bytesPerLine()), img.width(),
                             img.height(), hsv_.hue);
    return img;
}

void CColorWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(CColorScheme::ColorPickerBack()));
    // The black rectangle reaches ColorH(1) beyond the field, and that rim is what remains visible
    // as its frame.
    const int frame = ColorV(10) - ColorH(1);
    p.fillRect(rect().adjusted(frame, frame, -frame, -frame), Qt::black);
    if (!fieldRect().isEmpty())
        p.drawImage(fieldRect().topLeft(), RenderField());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorFromColorref(CColorScheme::ColorWellFrame()), ColorH(2)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(ring_.x() - ColorH(6), ring_.y() - ColorH(6), ColorH(6) + ColorH(6), ColorH(6) + ColorH(6)));
}

void CColorWnd::TrackPoint(QPoint point)
{
    const int m = ColorV(10);
    const QRect f = fieldRect();
    // The upper limit is the full width, not width minus 1, so that saturation 1 and value 0 can
    // be reached exactly. Drags and key steps beyond the field stop at its edge.
    const int x = std::clamp(point.x() - m, 0, f.width());
    const int y = std::clamp(point.y() - m, 0, f.height());
    const double s = f.width() > 0 ? double(x) / f.width() : 0.0;
    const double v = f.height() > 0 ? 1.0 - double(y) / f.height() : 1.0;
    hsv_.saturation = s;
    hsv_.value = v;
    ring_ = QPoint(x + m, y + m);
    repaint();
    if (callbacks_.colorChanged)
        callbacks_.colorChanged(this, {hsv_.hue, s, v});
}

void CColorWnd::mousePressEvent(QMouseEvent* e)
{
    const int frame = ColorV(10) - ColorH(1);
    // A drag must start within the black frame; once it has, the pointer may leave, because
    // TrackPoint clamps.
    if (e->button() != Qt::LeftButton || !rect().adjusted(frame, frame, -frame, -frame).contains(e->position().toPoint()))
        return;
    setFocus(Qt::MouseFocusReason);
    tracking_ = true;
    TrackPoint(e->position().toPoint());
}

void CColorWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (tracking_ && (e->buttons() & Qt::LeftButton))
        TrackPoint(e->position().toPoint());
}

void CColorWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (!tracking_ || e->button() != Qt::LeftButton)
        return;
    TrackPoint(e->position().toPoint());
    tracking_ = false;
}

void CColorWnd::keyPressEvent(QKeyEvent* e)
{
    // Each arrow key moves the ring one pixel, so the step in colour depends on the field's size.
    // Other keys go to the base class.
    QPoint at = ring_;
    switch (e->key()) {
    case Qt::Key_Left: at.rx() -= 1; break;
    case Qt::Key_Right: at.rx() += 1; break;
    case Qt::Key_Up: at.ry() -= 1; break;
    case Qt::Key_Down: at.ry() += 1; break;
    default: QWidget::keyPressEvent(e); return;
    }
    TrackPoint(at);
    e->accept();
}

CHueSliderWnd::CHueSliderWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

int CHueSliderWnd::barTop() const { return ColorV(8) / 2; }
int CHueSliderWnd::barBottom() const { return height() - ColorV(8) / 2; }

QRect CHueSliderWnd::barRect() const
{
    return {ColorH(9), barTop(), std::max(0, width() - 2 * ColorH(9)), std::max(0, barBottom() - barTop())};
}

void CHueSliderWnd::SetColor(const HsvColor& colour)
{
    hsv_ = colour;
    // Hue 360 is at the top and 0 at the bottom: on a bar 180 high, hue 90 lies 135 below the top.
    // The x of the marker is left alone, as painting centres the header picture.
    marker_.setY(barTop() + int((1.0 - colour.hue / 360.0) * (barBottom() - barTop())));
    repaint();
}

void CHueSliderWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(CColorScheme::ColorPickerBack()));
    const QRect bar = barRect();
    p.fillRect(bar.adjusted(-ColorH(1), -ColorH(1), ColorH(1), ColorH(1)), Qt::black);
    const int h = bar.height();
    // Hue runs from 360 in the first row down to 360 / h in the last, at full saturation and
    // value. With h 0 the loop does not run, so nothing divides by zero.
    for (int i = 0; i < h; ++i)
        p.fillRect(QRect(bar.left(), bar.top() + i, bar.width(), ColorV(1)),
                   colorFromColorref(HsvToRgb({360.0 * (h - i) / h, 1.0, 1.0})));
    // Before the skin resources are initialised, or without the picture, the bar is painted with
    // no marker.
    const SkinPicture* header = CSkinResources::IsInitialized() ? CSkinResources::ColorPickerHueSliderHeader() : nullptr;
    if (header != nullptr && !header->bitmap.isNull())
        p.drawImage(QPoint((width() - header->width) / 2, marker_.y() - header->height / 2), header->bitmap);
}

void CHueSliderWnd::TrackPoint(QPoint point)
{
    const int top = barTop(), bottom = barBottom();
    const int y = std::clamp(point.y(), top, bottom);
    marker_ = QPoint(point.x(), y);
    // Inverse of the formula in SetColor; a bar of zero length gives hue 0 instead of a division
    // by zero. Saturation and value pass through to the callback unchanged.
    hsv_.hue = bottom > top ? 360.0 * (bottom - y) / (bottom - top) : 0.0;
    repaint();
    if (callbacks_.colorChanged)
        callbacks_.colorChanged(this, {hsv_.hue, hsv_.saturation, hsv_.value});
}

void CHueSliderWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    tracking_ = true;
    TrackPoint(e->position().toPoint());
}

void CHueSliderWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (tracking_ && (e->buttons() & Qt::LeftButton))
        TrackPoint(e->position().toPoint());
}

void CHueSliderWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    TrackPoint(e->position().toPoint());
    tracking_ = false;
}

void CHueSliderWnd::keyPressEvent(QKeyEvent* e)
{
    // Up raises the hue because 360 is at the top; on a bar 180 high, one key press changes it by
    // 2 degrees.
    QPoint at = marker_;
    if (e->key() == Qt::Key_Up)
        at.ry() -= 1;
    else if (e->key() == Qt::Key_Down)
        at.ry() += 1;
    else {
        QWidget::keyPressEvent(e);
        return;
    }
    TrackPoint(at);
    e->accept();
}
