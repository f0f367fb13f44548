#pragma once

#include "pimage/ImageCaches.h"

#include <cstdint>

namespace pimage {

// The HSL conversions written as selects rather than branches: every value
// a branch would pick is computed by the same operations and then chosen, so
// the numbers are the branches' while a row of pixels runs without
// mispredictions and may be vectorised.  The values not chosen may be
// infinite or NaN (a grey's zero spread); nothing traps on them.

// The triples of one row of bits-bit pixels (24 and 32: B, G, R first; 64:
// 16-bit R, G, B first), as the HSL buffer holds them.
void HslTriplesOfRow(const std::uint8_t* row, int bits, HSLTriple* out, int w);

// As RgbToHslTriple.
inline HSLTriple HslTripleOf(float r, float g, float b, float m)
{
    const float mx0 = r < g ? g : r, mx = mx0 < b ? b : mx0;
    const float mn0 = g < r ? g : r, mn = b < mn0 ? b : mn0;
    const float lightness = (mx + mn) / (2.0f * m);
    const float d = mx - mn;
    const float saturation = d / (lightness <= 0.5f ? mx + mn : 2.0f * m - mx - mn);
    const float k = (1.0f / 6.0f) / d;
    const float fromRed = g == mn ? 5.0f / 6.0f + (mx - b) * k : 1.0f / 6.0f - (mx - g) * k;
    const float fromGreen = b == mn ? 1.0f / 6.0f + (mx - r) * k : 0.5f - (mx - b) * k;
    const float fromBlue = r == mn ? 0.5f + (mx - g) * k : 5.0f / 6.0f - (mx - r) * k;
    const float hue = r == mx ? fromRed : g == mx ? fromGreen : fromBlue;
    const bool grey = mx == mn;
    return HSLTriple{grey ? -1.0f : hue, grey ? 0.0f : saturation, lightness};
}

// Red, green and blue levels 0 .. M of a hue (0 .. 1, or -1 for none),
// saturation and lightness: the six sectors of the hue, each rounded to the
// nearest level.
template <int M>
inline void HslLevelsOf(float hue, float sat, float l, int& red, int& green, int& blue)
{
    const float q = l > 0.5f ? l + sat - l * sat : l * (1.0f + sat);
    const float p = 2.0f * l - q;
    const float h = 6.0f * hue;
    const int i = int(h);
    const float t = (h - float(i)) * (q - p);
    const float down = q - t, up = p + t;
    // Sector 0 (and 6, a hue of exactly 1) rises in green; 1 falls in red;
    // 2 rises in blue; 3 falls in green; 4 rises in red; 5 falls in blue.
    // The sectors exclude each other, so the order of the picks is free;
    // plain ands and ors keep the loop free of jumps.
    const bool s1 = i == 1, s2 = i == 2, s3 = i == 3, s4 = i == 4, s5 = i == 5;
    float r = s4 ? up : q;
    r = (s2 | s3) ? p : r;
    r = s1 ? down : r;
    float g = (s4 | s5) ? p : up;
    g = s3 ? down : g;
    g = (s1 | s2) ? q : g;
    float b = s5 ? down : p;
    b = (s3 | s4) ? q : b;
    b = s2 ? up : b;
    const bool grey = (sat == 0.0f) | (hue == -1.0f);
    r = grey ? l : r;
    g = grey ? l : g;
    b = grey ? l : b;
    const auto level = [](float v) {
        const int n = int(v * float(M) + 0.5f);
        const int low = n < 0 ? 0 : n;
        return M < low ? M : low;
    };
    red = level(r), green = level(g), blue = level(b);
}

} // namespace pimage
