#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// A strip of equal state frames as a control draws it: the picture is not
// owned (it belongs to the skin) and is drawn 1:1, never scaled.
struct SkinStrip {
    const QImage* bitmap = nullptr;
    QSize size;                     // the whole strip
    int frameCount = 1;
    bool framesHorizontal = true;   // frames side by side, else stacked

    bool isNull() const { return bitmap == nullptr || bitmap->isNull(); }
    int frameWidth() const;
    int frameHeight() const;
    QSize frameSize() const { return {frameWidth(), frameHeight()}; }
    // The source rectangle of one frame inside the strip.
    QRect frameRect(int index) const;
    // Blends one frame at its own size with its per-pixel alpha; nothing
    // without a picture.
    void drawFrame(QPainter& painter, QPoint at, int index) const;
};

// One picture of the skin.  PNG pictures are held premultiplied (alpha
// blending needs that form), JPEG pictures opaque as read.
struct SkinPicture {
    QImage bitmap;                  // null when the file could not be read
    int width = 0;
    int height = 0;
    int frameCount = 1;
    bool framesHorizontal = true;

    QSize GetSize() const { return {width, height}; }
    void SetSize(int w, int h) { width = w; height = h; }
    void Release() { bitmap = QImage(); }

    SkinStrip strip() const;
};

// Multiplies the colour channels of a 32-bit image by its alpha in place
// (truncating), and marks the image as premultiplied.  Other formats are
// converted to 32-bit with alpha first.
void PremultiplyImageAlpha(QImage& image);
