/*
 * Converts colours between packed RGB, with red in the lowest byte, and hue, saturation and value,
 * by way of the six 60-degree sectors of the colour wheel.
 */
#include "uicontrols/HsvColor.h"

#include <algorithm>

HsvColor RgbToHsv(platform::COLORREF colour)
{
    const double R = double(colour & 0xFF) / 255.0;
    const double G = double((colour >> 8) & 0xFF) / 255.0;
    const double B = double((colour >> 16) & 0xFF) / 255.0;
    const double mx = std::max(R, std::max(G, B));
    const double mn = std::min(R, std::min(G, B));
    HsvColor hsv;
    hsv.value = mx;
    hsv.saturation = mx == 0.0 ? 0.0 : 1.0 - mn / mx;
    // A grey has no hue and keeps 0; going on would divide by a zero d.
    if (mx == mn)
        return hsv;
    const double d = mx - mn;
    // The 360 keeps the hue from going negative: red 1, green 0, blue 0.5 gives -30 + 360 = 330.
    if (mx == R)
        hsv.hue = G > B ? (G - B) * 60.0 / d : (G - B) * 60.0 / d + 360.0;
    else if (mx == G)
        hsv.hue = (B - R) * 60.0 / d + 120.0;
    else
        hsv.hue = (R - G) * 60.0 / d + 240.0;
    return hsv;
}

platform::COLORREF HsvToRgb(const HsvColor& c)
{
    double h = c.hue >= 360.0 ? 0.0 : c.hue;
    h /= 60.0;
    const int i = int(h) % 6;
    const double f = h - int(h);
    const double s = c.saturation, v = c.value;
    // Hue 90 at full saturation and value gives i = 1, f = 0.5, q = 0.5 and p = 0, so the bytes
    // are 128, 255, 0.
    const double p = (1.0 - s) * v, q = (1.0 - f * s) * v, t = (1.0 - (1.0 - f) * s) * v;
    double r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: break;
    }
    auto byte = [](double x) { return int(x * 255.0 + 0.5) & 0xFF; };
    return platform::makeColorref(byte(r), byte(g), byte(b));
}
