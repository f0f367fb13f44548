/*
 * Works out how large a preview window and its picture are and where the window goes, as plain
 * arithmetic on rectangles with no state kept. The window size comes from taking the frame and the
 * bands off the available area, fitting the media into the rest and adding both back. A remembered
 * position is kept only while a corner of the window there lies on a screen.
 */
#include "composition/PreviewDialogLayout.h"

#include "core/CDpiHelper.h"

#include <algorithm>

namespace {

struct Caps {
    int width, height, minWidth, minHeight;
};

} // namespace

QSize PreviewDialogWindowSize(QSize media, QSize available, bool video)
{
    if (media.isEmpty() || available.isEmpty())
        return {};
    const Caps caps = video ? Caps{960, 610, 350, 200} : Caps{1000, 700, 300, 150};
    const int frameX = CDpiHelper::ScaleXStep(2 + 2), frameY = CDpiHelper::ScaleYStep(2 + 2);
    const int bands = CDpiHelper::ScaleYStep(50) + CDpiHelper::ScaleYStep(34);
    const int minW = CDpiHelper::ScaleXStep(caps.minWidth), minH = CDpiHelper::ScaleYStep(caps.minHeight);
    const double r = double(media.width()) / media.height();
    const int wMax = available.width() - frameX;
    const int hMax = available.height() - frameY;
    int wCap = wMax, hCap = hMax;
    // A cap counts only where it is smaller than the area; otherwise the area less the frame is
    // the limit.
    if (CDpiHelper::ScaleXStep(caps.width) < available.width())
        wCap = CDpiHelper::ScaleXStep(caps.width) - frameX;
    if (CDpiHelper::ScaleYStep(caps.height) < available.height())
        hCap = CDpiHelper::ScaleYStep(caps.height) - frameY;
    // The media is never shown larger than it is.
    wCap = std::min(wCap, media.width());
    hCap = std::min(hCap, media.height() + bands);
    int w = 0, h = 0;
    // Wide media is sized from its width. Unscaled, a 1920x1080 video in a 1920x1040 area gets w =
    // 956 and h = 537, so the window is 960x625.
    if (media.height() < media.width()) {
        w = std::min(std::max(wCap, minW - frameX), wMax);
        h = int(w / r);
        if (available.height() < h + bands + frameY) {
            h = hMax - bands;
            w = int(h * r);
        }
        // The minimum height wins over the media's own size; the width follows the shape but stops
        // at the area, so very wide media can lose its shape here.
        if (h < minH - frameY - bands) {
            h = minH - frameY - bands;
            w = std::min(int(h * r), wMax);
        }
    } else {
        // Square and tall media is sized from its height. A 1080x1920 video in the same area
        // starts at h = 522 and w = 293, which is below the minimum, so it becomes 346x615.
        h = std::max(hCap - bands, minH - frameY - bands);
        if (h >= hMax - bands)
            h = hMax - bands;
        w = int(h * r);
        if (w > wMax) {
            w = wMax;
            h = int(wMax / r);
        }
        if (w < minW - frameX) {
            w = minW - frameX;
            h = int(w / r);
            if (h > hMax - bands)
                h = hMax - bands;
        }
    }
    return {w + frameX, h + bands + frameY};
}

QRect FitPictureWithoutEnlarging(const QRect& area, QSize picture)
{
    if (area.isEmpty() || picture.isEmpty())
        return {};
    const double r = double(picture.width()) / picture.height();
    int w = 0, h = 0;
    // An area wider than the picture's shape is bounded by height, otherwise by width.
    if (double(area.width()) / area.height() > r) {
        h = std::min(area.height(), picture.height());
        w = int(h * r);
    } else {
        w = std::min(area.width(), picture.width());
        h = int(w / r);
    }
    return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
}

bool IsWindowOnSomeScreen(const QRect& window, const QList<QRect>& screens)
{
    // The far corners use left + width, since QRect::right() is one pixel less.
    const QPoint corners[] = {window.topLeft(), QPoint(window.left(), window.top() + window.height()),
                              QPoint(window.left() + window.width(), window.top()),
                              QPoint(window.left() + window.width(), window.top() + window.height())};
    for (const QRect& s : screens)
        for (const QPoint& c : corners)
            if (s.contains(c))
                return true;
    return false;
}

QPoint PreviewDialogPosition(QSize window, bool remembered, QPoint position, const QRect& target,
                             const QList<QRect>& screens)
{
    if (remembered && IsWindowOnSomeScreen(QRect(position, window), screens))
        return position;
    return QPoint(target.left() + (target.width() - window.width()) / 2,
                  target.top() + (target.height() - window.height()) / 2);
}
