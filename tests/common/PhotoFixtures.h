#pragma once

#include "pimage/CDIB.h"

#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <cstdint>

// A photo-like picture: a gradient under a fine grid, its colours set by
// seed, so that no two photos of a set are alike.
inline QImage PhotoLike(QSize size, int seed = 0)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 37 + 150) % 360, 160, 90));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    for (int x = 0; x < size.width(); x += 40)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 40)
        p.drawLine(0, y, size.width(), y);
    p.end();
    return image;
}

// The JPEG with an EXIF orientation (1 to 8) in an APP1 segment after its
// start marker.
inline QByteArray JpegWithExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("II*\0\x08\0\0\0", 8);
    exif += QByteArray("\x01\0", 2);                    // one entry
    exif += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // orientation, SHORT, count 1
    exif += char(orientation);
    exif += QByteArray("\0\0\0", 3);
    exif += QByteArray("\0\0\0\0", 4); // no next directory
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The peak signal-to-noise ratio of two pictures of one size, in dB over
// their colour channels (99 when they are the same).
inline double PicturePsnr(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
{
    double sum = 0;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < a->GetWidth(); ++x) {
            std::uint8_t p[3], q[3];
            a->GetPixel(x, y, p, nullptr, nullptr);
            b->GetPixel(x, y, q, nullptr, nullptr);
            for (int c = 0; c < 3; ++c)
                sum += double(p[c] - q[c]) * double(p[c] - q[c]);
        }
    const double mse = sum / (3.0 * a->GetWidth() * a->GetHeight());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
