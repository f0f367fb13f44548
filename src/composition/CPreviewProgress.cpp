/*
 * Paints a seek bar in an off-screen buffer from skin pictures, with the channel inset so that the
 * thumb stays inside the widget at both ends. ChannelRect is the one source of that geometry: a
 * resize passes its width to the base class, and the paint maps the value onto it.
 */
#include "composition/CPreviewProgress.h"

#include "core/CDpiHelper.h"
#include "platform/Colorref.h"

#include <QPainter>
#include <algorithm>

QRect CPreviewProgress::ChannelRect() const
{
    const int half = thumbSize().width() / 2;
    const int h = filledPicture().height();
    // The corners are inclusive, hence the -1: a 200-pixel bar with a 16-pixel thumb has its
    // channel from 8 to 191, 184 pixels wide.
    return QRect(QPoint(half, (height() - h) / 2), QPoint(width() - half - 1, (height() - h) / 2 + h - 1));
}

void CPreviewProgress::resizeEvent(QResizeEvent* event)
{
    CMoProgress::resizeEvent(event);
    // The whole bar but half a thumb at each end is channel.
    SetChannelLength(ChannelRect().width());
    update();
}

void CPreviewProgress::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(platform::colorFromColorref(backColour()));
    {
        QPainter p(&buffer);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect c = ChannelRect();
        const QImage& played = filledPicture();
        const QImage& rest = emptyPicture();
        const int pictureWidth = played.width(), h = played.height();
        const int range = maximum() - minimum();
        const double at = range > 0 ? double(value() - minimum()) / range : 0.0;
        // b is the split in picture columns and d in screen pixels: at a quarter of the range, a
        // 100-column picture and a 200-pixel channel give 25 and 50.
        const int b = int(pictureWidth * at);
        const int d = int(c.width() * at);
        const int cap = CDpiHelper::ScaleXStep(4);
        // Columns [from, to) of a picture stretched into a target rectangle.
        auto stretch = [&](const QImage& picture, int from, int to, int x, int width) {
            if (width > 0 && to > from && !picture.isNull())
                p.drawImage(QRect(x, c.top(), width, h), picture, QRect(from, 0, to - from, h));
        };
        // A played part narrower than the cap has no room for cap and middle, so its columns are
        // squeezed in together.
        if (d < cap) {
            stretch(played, 0, b, c.left(), d);
        } else {
            stretch(played, 0, 4, c.left(), cap);
            stretch(played, 4, pictureWidth - 4, c.left() + cap, d - cap);
        }
        const int x = c.left() + d;
        const int r = c.width() - d;
        if (r < cap) {
            stretch(rest, b, pictureWidth, x, r);
        } else {
            stretch(rest, 4, pictureWidth - 4, x, r - cap);
            stretch(rest, pictureWidth - 4, pictureWidth, c.left() + c.width() - cap, cap);
        }
        const QImage& thumb = thumbPicture();
        if (!thumb.isNull())
            p.drawImage(QPoint(x - thumbSize().width() / 2, (height() - thumbSize().height()) / 2), thumb,
                        QRect(QPoint(0, 0), thumbSize()));
    }
    QPainter(this).drawImage(0, 0, buffer);
}
