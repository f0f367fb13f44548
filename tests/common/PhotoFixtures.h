#pragma once

#include "pimage/CDIB.h"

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
