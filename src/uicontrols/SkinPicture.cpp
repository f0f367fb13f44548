/*
 * Cuts equal frames, side by side or stacked, out of one picture and draws them, and premultiplies
 * images by their alpha.
 */
#include "uicontrols/SkinPicture.h"

#include <QPainter>

int SkinStrip::frameWidth() const
{
    // A count of zero means one frame of the full width. Division drops the remainder: 100 pixels
    // in 3 frames gives 33 each.
    if (framesHorizontal && frameCount > 0)
        return size.width() / frameCount;
    return size.width();
}

int SkinStrip::frameHeight() const
{
    if (!framesHorizontal && frameCount > 0)
        return size.height() / frameCount;
    return size.height();
}

QRect SkinStrip::frameRect(int index) const
{
    const int w = frameWidth();
    const int h = frameHeight();
    if (framesHorizontal)
        return {index * w, 0, w, h};
    return {0, index * h, w, h};
}

void SkinStrip::drawFrame(QPainter& painter, QPoint at, int index) const
{
    if (isNull())
        return;
    const QPainter::CompositionMode old = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(at, *bitmap, frameRect(index));
    painter.setCompositionMode(old);
}

SkinStrip SkinPicture::strip() const
{
    SkinStrip s;
    // The strip only borrows the bitmap, so it must not outlive this picture.
    s.bitmap = bitmap.isNull() ? nullptr : &bitmap;
    s.size = GetSize();
    s.frameCount = frameCount;
    s.framesHorizontal = framesHorizontal;
    return s;
}

void PremultiplyImageAlpha(QImage& image)
{
    if (image.isNull())
        return;
    // This also brings premultiplied input back to straight alpha, so that the loop does not
    // multiply it twice.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const unsigned a = unsigned(qAlpha(p));
            // Rounds down: red 200 at alpha 128 gives 100.
            row[x] = qRgba(int(unsigned(qRed(p)) * a / 255u), int(unsigned(qGreen(p)) * a / 255u),
                           int(unsigned(qBlue(p)) * a / 255u), int(a));
        }
    }
    // Only relabels the pixels; convertToFormat would multiply them again.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}
