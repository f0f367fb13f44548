#pragma once

#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>

// A colour of four floats in 0..1, as the render layer takes it.
struct ColorF {
    float r;
    float g;
    float b;
    float a;
};

// A 0x00BBGGRR colour with an opacity in percent.
ColorF D2DColorFromCOLORREF(std::uint32_t colour, int alphaPercent);
// The same rectangle in floats (right and bottom exclusive, as in QRect's
// width and height).
QRectF D2DRectFromRect(const QRect& rect);

// Traces a failed drawing call; callers go on with their own failure path.
void ReportD2DError(std::int32_t result, const char* sourceFile, int line, const char* function);
