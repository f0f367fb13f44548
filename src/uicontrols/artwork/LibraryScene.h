#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// The two landscapes the library's thumbnails and preview clips are drawn
// from: a warm dusk (first) and a cool sea (second).  Shared by the skin's
// painter and the clip maker so a clip ends on its thumbnail's pictures.
inline QImage LibraryScene(QSize size, bool second)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    if (second) {
        sky.setColorAt(0, QColor(0x12, 0x5E, 0x6E));
        sky.setColorAt(1, QColor(0x7F, 0xD1, 0xC8));
    } else {
        sky.setColorAt(0, QColor(0xF0, 0x8A, 0x3C));
        sky.setColorAt(1, QColor(0xF7, 0xD2, 0x7A));
    }
    p.fillRect(QRectF(0, 0, w, h), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(second ? QColor(0xE8, 0xF4, 0xF0) : QColor(0xFF, 0xF1, 0xC4));
    p.drawEllipse(QPointF(w * (second ? 0.25 : 0.72), h * 0.3), h * 0.14, h * 0.14);
    QPainterPath far;
    far.moveTo(0, h * 0.72);
    far.lineTo(w * 0.3, h * 0.42);
    far.lineTo(w * 0.55, h * 0.66);
    far.lineTo(w * 0.78, h * 0.46);
    far.lineTo(w, h * 0.7);
    far.lineTo(w, h);
    far.lineTo(0, h);
    far.closeSubpath();
    p.setBrush(second ? QColor(0x1D, 0x4B, 0x55) : QColor(0x8A, 0x43, 0x2C));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(0, h * 0.86);
    near.cubicTo(w * 0.3, h * 0.7, w * 0.6, h * 0.95, w, h * 0.8);
    near.lineTo(w, h);
    near.lineTo(0, h);
    near.closeSubpath();
    p.setBrush(second ? QColor(0x0E, 0x2A, 0x30) : QColor(0x4E, 0x22, 0x18));
    p.drawPath(near);
    return img;
}
