/*
 * Places the camera picture on a nine-position grid, then copies it over the finished frame's
 * pixels. The rectangle is worked out first, because the source scales its picture to exactly that
 * size.
 */
#include "recorder/WebcamOverlay.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace recorder {

QRect WebcamOverlayRect(QSize frame, QSize camera, int position, int sizePercent)
{
    const int fw = frame.width(), fh = frame.height();
    const int cw = camera.width(), ch = camera.height();
    if (fw <= 0 || fh <= 0 || cw <= 0 || ch <= 0)
        return {};
    // A stored size past 100 would make the picture wider than the frame.
    const int size = std::clamp(sizePercent, 1, 100);
    // The products are 64-bit so they cannot overflow. A 640 x 480 camera at 25 percent of a 1920
    // x 1080 frame becomes 480 x 360.
    int w = int(std::int64_t(fw) * size / 100);
    int h = int(std::int64_t(ch) * w / cw);
    // Too tall, so height leads instead: at 100 percent the same camera wants 1920 x 1440 and
    // becomes 1440 x 1080.
    if (h > fh) {
        h = fh;
        w = int(std::int64_t(cw) * fh / ch);
    }
    w = std::min(w, fw);
    if (w <= 0 || h <= 0)
        return {};
    const int freeColumns = fw - w, freeRows = fh - h;
    // A one-pixel margin, dropped on both axes when the picture fills either one.
    const int m = std::min({freeColumns, freeRows, 1});
    const int cx = fw / 2 - w / 2, cy = fh / 2 - h / 2;
    int x = 0, y = 0;
    switch (position) {
    case 1: x = m; y = m; break;
    case 2: x = cx; y = m; break;
    case 3: x = freeColumns - m; y = m; break;
    case 4: x = m; y = cy; break;
    case 5: x = cx; y = cy; break;
    case 6: x = freeColumns - m; y = cy; break;
    case 7: x = m; y = freeRows - m; break;
    case 8: x = cx; y = freeRows - m; break;
    case 9: x = freeColumns - m; y = freeRows - m; break;
    default: break;
    }
    return QRect(x, y, w, h).intersected(QRect(0, 0, fw, fh));
}

void DrawWebcamOverlay(std::uint8_t* pixels, int width, int height, int bitsPerPixel, WebcamFrameSource* source,
                       int position, int sizePercent)
{
    if (!pixels || bitsPerPixel != 32 || !source || !source->IsOpen())
        return;
    const QRect at = WebcamOverlayRect(QSize(width, height), source->GetFrameSize(), position, sizePercent);
    if (at.isEmpty())
        return;
    // Read into a buffer of its own, so a failed read leaves the frame untouched.
    std::vector<std::uint8_t> picture(std::size_t(at.width()) * std::size_t(at.height()) * 4);
    if (!source->ReadFrame(picture.data(), at.width(), at.height()))
        return;
    // Both pictures have rows without padding, four bytes a pixel.
    const std::size_t row = std::size_t(at.width()) * 4;
    for (int r = 0; r < at.height(); ++r)
        std::memcpy(pixels + (std::size_t(at.y() + r) * std::size_t(width) + std::size_t(at.x())) * 4,
                    picture.data() + std::size_t(r) * row, row);
}

} // namespace recorder
