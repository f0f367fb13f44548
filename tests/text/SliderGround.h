#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// What a fancy slider shows of the window under it, in a picture of that
// window: the pixels of the ground colour and the light ones (the toolkit's
// white window colour shows as light) among all of its box.
struct SliderGround {
    int ground = 0, light = 0, all = 0;
};

inline SliderGround SliderGroundIn(const QImage& picture, const QRect& slider, const QColor& ground)
{
    SliderGround g;
    const QRect box = slider & picture.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            g.ground += c == ground;
            g.light += c.lightness() > 200;
        }
    g.all = box.width() * box.height();
    return g;
}
