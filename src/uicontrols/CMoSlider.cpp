#include "uicontrols/CMoSlider.h"

#include "uicontrols/SkinPicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

using platform::colorFromColorref;

CMoSlider::CMoSlider(QWidget* parent) : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMoSlider::SetSkin(platform::COLORREF backColour, const SkinPicture* filled, const SkinPicture* empty,
                        const SkinPicture* thumb, QSize thumbSize, QSize channelSize, bool horizontal)
{
    auto image = [](const SkinPicture* p) { return p ? p->bitmap : QImage(); };
    SetSkin(backColour, image(filled), image(empty), image(thumb), thumbSize, channelSize, horizontal);
}

void CMoSlider::SetSkin(platform::COLORREF backColour, const QImage& filled, const QImage& empty,
                        const QImage& thumb, QSize thumbSize, QSize channelSize, bool horizontal)
{
    back_ = backColour;
    filled_ = filled;
    empty_ = empty;
    thumb_ = thumb;
    thumbSize_ = thumbSize;
    channelSize_ = channelSize;
    setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    layoutChannel();
    PlaceThumb();
}

void CMoSlider::layoutChannel()
{
    const int w = width(), h = height();
    const int cw = channelSize_.width(), ch = channelSize_.height();
    const int tw = thumbSize_.width(), th = thumbSize_.height();
    int x = 0, y = 0;
    if (orientation() == Qt::Horizontal) {
        x = w < cw + tw ? tw / 2 : (w - cw) / 2;
        y = (h - ch) / 2;
    } else {
        x = (w - cw) / 2;
        y = h >= ch + th ? (h - ch) / 2 : th / 2;
    }
    channelRect_ = QRect(x, y, cw, ch);
}

void CMoSlider::SetChannelLength(int length)
{
    if (orientation() == Qt::Horizontal)
        channelSize_.setWidth(std::max(0, length));
    else
        channelSize_.setHeight(std::max(0, length));
    layoutChannel();
    PlaceThumb();
}

void CMoSlider::PlaceThumb()
{
    const int lo = minimum(), hi = maximum();
    if (lo == hi)
        return;
    const bool horizontal = orientation() == Qt::Horizontal;
    const long long length = horizontal ? channelSize_.width() : channelSize_.height();
    long long offset = (long long)(value() - lo) * length / ((long long)hi - lo);
    offset = std::max(0LL, offset);
    const int tw = thumbSize_.width(), th = thumbSize_.height();
    int x = 0, y = 0;
    if (horizontal) {
        x = channelRect_.left() + int(offset) - tw / 2;
        y = (height() - th) / 2;
    } else {
        x = (width() - tw) / 2;
        y = channelRect_.top() + int(offset) - th / 2;
    }
    thumbRect_ = QRect(x, y, tw, th);
}

void CMoSlider::SetPos(int position)
{
    setValue(std::clamp(position, minimum(), maximum()));
    if (minimum() != maximum()) {
        PlaceThumb();
        repaint();
    }
}

void CMoSlider::sliderChange(SliderChange change)
{
    // Keyboard steps and range changes made through the base class.
    if (change == SliderValueChange || change == SliderRangeChange) {
        PlaceThumb();
        update();
    }
    QAbstractSlider::sliderChange(change);
}

bool CMoSlider::TrackPoint(QPoint point)
{
    const bool horizontal = orientation() == Qt::Horizontal;
    const long long start = horizontal ? channelRect_.left() : channelRect_.top();
    const long long end = horizontal ? channelRect_.left() + channelRect_.width()
                                     : channelRect_.top() + channelRect_.height();
    if (end == start)
        return false;
    const long long at = horizontal ? point.x() : point.y();
    const long long lo = minimum(), hi = maximum();
    // Clamped before the comparison, so a drag past the end reports no
    // change while the position stays at the end.
    const long long p = std::clamp(lo + (hi - lo) * (at - start) / (end - start), lo, hi);
    if (p == value())
        return false;
    setValue(int(p));
    PlaceThumb();
    repaint();
    return true;
}

void CMoSlider::resizeEvent(QResizeEvent* event)
{
    QAbstractSlider::resizeEvent(event);
    layoutChannel();
    PlaceThumb();
    repaint();
}

void CMoSlider::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(colorFromColorref(back_));
    {
        QPainter painter(&buffer);
        const long long lo = minimum(), hi = maximum();
        const bool horizontal = orientation() == Qt::Horizontal;
        const int length = horizontal ? channelSize_.width() : channelSize_.height();
        int filled = 0;
        if (hi > lo)
            filled = int(double(length) * double(value() - lo) / double(hi - lo));
        filled = std::clamp(filled, 0, length);
        const QPoint origin = channelRect_.topLeft();
        // A channel picture shorter than the channel (a skin made for
        // another length) is stretched over it, so the track always shows.
        const auto part = [&](const QImage& image, int from, int count) {
            const int along = horizontal ? image.width() : image.height();
            if (along <= 0 || length <= 0)
                return QRect();
            // Long enough: the part at its own place, as the skin means it.
            if (along >= length)
                return horizontal ? QRect(from, 0, count, channelSize_.height())
                                  : QRect(0, from, channelSize_.width(), count);
            const int a = int(double(from) * along / length), b = int(double(from + count) * along / length);
            return horizontal ? QRect(a, 0, std::max(b - a, count > 0 ? 1 : 0), image.height())
                              : QRect(0, a, image.width(), std::max(b - a, count > 0 ? 1 : 0));
        };
        if (horizontal) {
            const int ch = channelSize_.height();
            if (filled > 0)
                painter.drawImage(QRect(origin, QSize(filled, ch)), filled_, part(filled_, 0, filled));
            if (length > filled)
                painter.drawImage(QRect(origin + QPoint(filled, 0), QSize(length - filled, ch)), empty_,
                                  part(empty_, filled, length - filled));
        } else {
            const int cw = channelSize_.width();
            if (filled > 0)
                painter.drawImage(QRect(origin, QSize(cw, filled)), filled_, part(filled_, 0, filled));
            if (length > filled)
                painter.drawImage(QRect(origin + QPoint(0, filled), QSize(cw, length - filled)), empty_,
                                  part(empty_, filled, length - filled));
        }
        if (!thumbRect_.isEmpty())
            painter.drawImage(thumbRect_.topLeft(), thumb_, QRect(QPoint(0, 0), thumbSize_));
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CMoSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !dragging_)
        dragging_ = true; // the position does not jump on the press
    event->accept();
}

void CMoSlider::PostPosChanged()
{
    const int position = value();
    QMetaObject::invokeMethod(this, [this, position] { emit sliderPosChanged(position); },
                              Qt::QueuedConnection);
}

void CMoSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && TrackPoint(event->position().toPoint()))
        PostPosChanged();
    event->accept();
}

void CMoSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        TrackPoint(event->position().toPoint());
        PostPosChanged();
    }
    event->accept();
}

void CMoSlider::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void CMoProgress::SetPos(int position)
{
    CMoSlider::SetPos(position);
    PlaceThumb();
    repaint();
}

void CMoProgress::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && TrackPoint(event->position().toPoint()))
        emit progressPosChanged(value());
    event->accept();
}

void CMoProgress::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        if (TrackPoint(event->position().toPoint())) {
            emit progressPosChanged(value());
            update();
        }
    }
    event->accept();
}

void CMoVolumeSlider::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CMoVolumeSlider::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void CMoVolumeSlider::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
