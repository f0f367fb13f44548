#include "gfx/AdjustmentEffects.h"

#include "gfx/EffectSupport.h"

namespace gfx {

const char* const kAdjustmentEffectIds[18] = {
    "PortionMosaic", "ColorPass", "RGB", "BlackAndWhite", "Exposure", "Vibrance", "Vignette", "Reflection", "TVWall",
    "VerticalDivide", "PartialMosaic", "HueShift", "Mirror", "ColorFence", "Season", "Shake", "Pane", "RemoveColor"};

HRESULT RegisterAdjustmentEffects(Factory& f)
{
    return effect_support::lastFailure({CD2DEffectPortionMosaic::Register(f), CD2DEffectColorPass::Register(f),
                                        CD2DEffectRGB::Register(f), CD2DEffectBlackAndWhite::Register(f),
                                        CD2DEffectExposure::Register(f), CD2DEffectVibrance::Register(f),
                                        CD2DEffectVignette::Register(f), CD2DEffectReflection::Register(f),
                                        CD2DEffectTVWall::Register(f), CD2DEffectVerticalDivide::Register(f),
                                        CD2DEffectPartialMosaic::Register(f), CD2DEffectHueShift::Register(f),
                                        CD2DEffectMirror::Register(f), CD2DEffectColorFence::Register(f),
                                        CD2DEffectSeason::Register(f), CD2DEffectShake::Register(f),
                                        CD2DEffectPane::Register(f), CD2DEffectRemoveColor::Register(f)});
}

namespace {

using namespace effect_support;

// The pixel at the centre of the block of side `block` (anchored at ox, oy)
// that holds (x, y).
inline F4 blockSample(const Plane& p, int x, int y, int block, int ox, int oy)
{
    const int bx = ox + ((x - ox) / block) * block + block / 2;
    const int by = oy + ((y - oy) / block) * block + block / 2;
    return p.edge(bx, by);
}

void rgbToHsl(float r, float g, float b, float& h, float& s, float& l)
{
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) * 0.5f;
    const float d = mx - mn;
    if (d <= 1e-6f) {
        h = s = 0;
        return;
    }
    s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
}

float hueToRgb(float p, float q, float t)
{
    t -= std::floor(t);
    if (t < 1.0f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

void hslToRgb(float h, float s, float l, float& r, float& g, float& b)
{
    if (s <= 0) {
        r = g = b = l;
        return;
    }
    const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    const float p = 2 * l - q;
    r = hueToRgb(p, q, h + 1.0f / 3);
    g = hueToRgb(p, q, h);
    b = hueToRgb(p, q, h - 1.0f / 3);
}

} // namespace

// ---------------------------------------------------------------- mosaics

CD2DEffectPortionMosaic::CD2DEffectPortionMosaic() : CustomEffect(kClassId, kSource, 24)
{
    addFractions(3);
    addClamped(12, 0, 1.5f, 0);
    addClamped(16, 0, 1, 0);
    addUnchanged(20, 1.0f);
}

// Inside the rectangle Left, Top, Width, Height (fractions of the frame),
// square blocks of side Degree x Scale x 5% of the longer side take the
// pixel at their centre; outside, the picture is unchanged.  Degree 0 (or a
// block under two pixels) changes nothing.
Surface CD2DEffectPortionMosaic::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const int w = p.width, h = p.height;
    const float scale = std::isfinite(constant(20)) ? std::fabs(constant(20)) : 1.0f;
    const int block = int(constant(16) * scale * 0.05f * float(std::max(w, h)));
    const int x0 = int(std::floor(constant(0) * float(w))), y0 = int(std::floor(constant(4) * float(h)));
    const int x1 = int(std::ceil((constant(0) + constant(8)) * float(w)));
    const int y1 = int(std::ceil((constant(4) + constant(12)) * float(h)));
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        if (block < 2 || x < x0 || x >= x1 || y < y0 || y >= y1)
            return p.at(x, y);
        return blockSample(p, x, y, block, x0, y0);
    });
}

CD2DEffectPartialMosaic::CD2DEffectPartialMosaic() : CustomEffect(kClassId, kSource, 12)
{
    addClamped(0, 0, 0.5f, 0);
    addClamped(4, 0, 0.5f, 0);
    addClamped(8, 0, 1, 0);
}

// A centred rectangle of half-width Width and half-height Height (fractions
// of the frame) is a mosaic of blocks of side Degree x 5% of the longer side,
// aligned on the frame's centre.
Surface CD2DEffectPartialMosaic::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const int w = p.width, h = p.height;
    const int block = int(constant(8) * 0.05f * float(std::max(w, h)));
    const float hw = constant(0), hh = constant(4);
    const int cx = w / 2, cy = h / 2;
    const int ox = cx - ((cx + block - 1) / std::max(block, 1)) * std::max(block, 1);
    const int oy = cy - ((cy + block - 1) / std::max(block, 1)) * std::max(block, 1);
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        if (block < 2 || std::fabs(nu(x, w) - 0.5f) >= hw || std::fabs(nu(y, h) - 0.5f) >= hh)
            return p.at(x, y);
        return blockSample(p, x, y, block, ox, oy);
    });
}

// ---------------------------------------------------------------- colour

CD2DEffectColorPass::CD2DEffectColorPass() : CustomEffect(kClassId, kSource, 20)
{
    addFractions(4);
    addSwitch(16, 0);
}

// Colours within Similarity of the key (Red, Green, Blue; distance in RGB
// over sqrt 3) keep their colour and the rest turn to their grey, with a
// soft band of 0.1 between; Invert greys the key colours instead.
Surface CD2DEffectColorPass::Render(const std::vector<Surface>& in)
{
    const float kr = constant(0), kg = constant(4), kb = constant(8), sim = constant(12);
    const bool invert = constant(16) >= 1.0f;
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        const float d = std::sqrt((c.r - kr) * (c.r - kr) + (c.g - kg) * (c.g - kg) + (c.b - kb) * (c.b - kb)) * 0.57735f;
        float t = smoothstep(sim, sim + 0.1f, d);
        if (invert)
            t = 1 - t;
        const float y = luma(c.r, c.g, c.b);
        return premultiply(c.r + (y - c.r) * t, c.g + (y - c.g) * t, c.b + (y - c.b) * t, px.a);
    });
}

CD2DEffectRGB::CD2DEffectRGB() : CustomEffect(kClassId, kSource, 12)
{
    addClamped(0, -1, 1, 0);
    addClamped(4, -1, 1, 0);
    addClamped(8, -1, 1, 0);
}

// Adds Red, Green and Blue to the straight channels, clamped to 0..1.
Surface CD2DEffectRGB::Render(const std::vector<Surface>& in)
{
    const float dr = constant(0), dg = constant(4), db = constant(8);
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        return premultiply(c.r + dr, c.g + dg, c.b + db, px.a);
    });
}

CD2DEffectBlackAndWhite::CD2DEffectBlackAndWhite() : CustomEffect(kClassId, kSource, 20)
{
    addClamped(0, 0, 1, 0.3f);
    addClamped(4, 0, 1, 0.59f);
    addClamped(8, 0, 1, 0.11f);
    addClamped(12, -1, 1, 0);
    addClamped(16, -1, 1, -1.0f);
}

// Grey = Red x r + Green x g + Blue x b + Brightness, clamped; the result is
// mixed over the picture by |Opacity| (the initial -1 is the full grey).
Surface CD2DEffectBlackAndWhite::Render(const std::vector<Surface>& in)
{
    const float wr = constant(0), wg = constant(4), wb = constant(8), bright = constant(12);
    const float amount = std::fabs(constant(16));
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        const float y = clamp01(c.r * wr + c.g * wg + c.b * wb + bright);
        return premultiply(c.r + (y - c.r) * amount, c.g + (y - c.g) * amount, c.b + (y - c.b) * amount, px.a);
    });
}

CD2DEffectExposure::CD2DEffectExposure() : CustomEffect(kClassId, kSource, 8)
{
    addClamped(0, -2, 2, 0);
    addClamped(4, -1, 1, 0);
}

// Exposure in stops (colour x 2^Exposure), then contrast about mid grey:
// (c - 0.5) x (1 + Contrast) + 0.5, clamped.
Surface CD2DEffectExposure::Render(const std::vector<Surface>& in)
{
    const float gain = std::exp2(constant(0)), k = 1 + constant(4);
    auto f = [&](float v) { return (v * gain - 0.5f) * k + 0.5f; };
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        return premultiply(f(c.r), f(c.g), f(c.b), px.a);
    });
}

CD2DEffectVibrance::CD2DEffectVibrance() : CustomEffect(kClassId, kSource, 16)
{
    addClamped(0, -1, 1, 0);
    addClamped(4, -1, 1, 0);
    addClamped(8, -1, 1, 0);
    addClamped(12, -1, 1, 0);
}

// In HSL: the hue turns by Hue x 180 degrees, saturation is scaled by
// 1 + Saturation, lightness moves toward white (Lightness > 0) or black by
// |Lightness|.  Vibrance then pushes colours away from their grey by
// Vibrance x (1 - saturation), so dull colours move most.
Surface CD2DEffectVibrance::Render(const std::vector<Surface>& in)
{
    const float dh = constant(0) * 0.5f, ks = 1 + constant(4), dl = constant(8), vib = constant(12);
    // With hue, saturation and lightness unchanged the HSL round trip gives
    // the colour back; most uses set only the vibrance.
    const bool hslUnchanged = dh == 0 && ks == 1 && dl == 0;
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        float h, s, l, r = c.r, g = c.g, b = c.b;
        if (!hslUnchanged) {
            rgbToHsl(c.r, c.g, c.b, h, s, l);
            h += dh;
            s = clamp01(s * ks);
            l = dl >= 0 ? l + (1 - l) * dl : l * (1 + dl);
            hslToRgb(h, s, l, r, g, b);
        }
        const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const float amount = vib * (1 - (mx - mn));
        const float y = luma(r, g, b);
        return premultiply(r + (r - y) * amount, g + (g - y) * amount, b + (b - y) * amount, px.a);
    });
}

CD2DEffectVignette::CD2DEffectVignette() : CustomEffect(kClassId, kSource, 12)
{
    addClamped(0, -1, 1, 0);
    addClamped(4, -1, 1, 0, 0.7f);
    addClamped(8, 0, 2, 0, 1.0f, 0.5f);
}

// d is the distance from the centre, 1 at the corners.  The vignette starts
// at radius 0.5 + 0.5 x Distance and reaches full weight at the corners,
// shaped by t^Shape; Strength > 0 darkens by Strength x t, Strength < 0
// lightens toward white.
Surface CD2DEffectVignette::Render(const std::vector<Surface>& in)
{
    const float strength = constant(0), r0 = 0.5f + 0.5f * constant(4), shape = std::max(constant(8), 0.05f);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], [&](const F4& px, int x, int y) {
        const float dx = (nu(x, w) - 0.5f) * 2, dy = (nu(y, h) - 0.5f) * 2;
        const float d = std::sqrt(dx * dx + dy * dy) * 0.70710678f;
        const float t = std::pow(clamp01((d - r0) / std::max(1.0f - r0, 1e-3f)), shape);
        if (t <= 0 || strength == 0)
            return px;
        const F4 c = unpremultiply(px);
        if (strength > 0) {
            const float k = 1 - strength * t;
            return premultiply(c.r * k, c.g * k, c.b * k, px.a);
        }
        const float k = -strength * t;
        return premultiply(c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, px.a);
    });
}

CD2DEffectHueShift::CD2DEffectHueShift() : CustomEffect(kClassId, kSource, 4)
{
    addClamped(0, 0, 100, 0);
}

// The colour turns about the grey axis by Hue whole turns (1 is a full turn,
// so only the fraction counts); grey stays grey and luma is nearly kept.
Surface CD2DEffectHueShift::Render(const std::vector<Surface>& in)
{
    const float a = constant(0) * 2 * kPi;
    const float cs = std::cos(a), sn = std::sin(a);
    // Rotation about (1, 1, 1) / sqrt 3 (Rodrigues).
    const float k = (1 - cs) / 3, s3 = sn * 0.57735027f;
    const float m[9] = {cs + k, k - s3, k + s3, k + s3, cs + k, k - s3, k - s3, k + s3, cs + k};
    return mapPixels(in[0], [&](const F4& px, int, int) {
        // Linear in colour, so it runs on premultiplied pixels as they are.
        const float r = m[0] * px.r + m[1] * px.g + m[2] * px.b;
        const float g = m[3] * px.r + m[4] * px.g + m[5] * px.b;
        const float b = m[6] * px.r + m[7] * px.g + m[8] * px.b;
        return F4{std::clamp(r, 0.0f, px.a), std::clamp(g, 0.0f, px.a), std::clamp(b, 0.0f, px.a), px.a};
    });
}

CD2DEffectColorFence::CD2DEffectColorFence() : CustomEffect(kClassId, kSource, 4)
{
    addClamped(0, 1, 100, 0);
}

// Posterises each straight channel to n = 2 + degree / 4 levels (degree
// below 1 counts as 1), the colour bands a fence of flat colours.
Surface CD2DEffectColorFence::Render(const std::vector<Surface>& in)
{
    const float n = std::floor(2 + std::max(constant(0), 1.0f) / 4) - 1;
    auto q = [n](float v) { return std::floor(v * n + 0.5f) / n; };
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        return premultiply(q(c.r), q(c.g), q(c.b), px.a);
    });
}

CD2DEffectSeason::CD2DEffectSeason() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

// Four bands tinted spring green, summer gold, autumn orange and winter
// blue: side by side left to right, or top to bottom when Vertical is 0.5 or
// more.  Each band's colour is mixed 35% with the picture's colour times the
// tint (luma kept near by the tint's brightness).
Surface CD2DEffectSeason::Render(const std::vector<Surface>& in)
{
    static const float tints[4][3] = {{0.75f, 1.15f, 0.7f}, {1.2f, 1.1f, 0.7f}, {1.25f, 0.85f, 0.55f}, {0.75f, 0.9f, 1.3f}};
    const bool vertical = constant(0) >= 0.5f;
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], [&](const F4& px, int x, int y) {
        const int band = std::min(3, vertical ? y * 4 / h : x * 4 / w);
        const float* t = tints[band];
        const F4 c = unpremultiply(px);
        return premultiply(c.r + (c.r * t[0] - c.r) * 0.35f, c.g + (c.g * t[1] - c.g) * 0.35f,
                           c.b + (c.b * t[2] - c.b) * 0.35f, px.a);
    });
}

CD2DEffectRemoveColor::CD2DEffectRemoveColor() : CustomEffect(kClassId, kSource, 24)
{
    addFractions(5);
    addSwitch(20, 0);
}

// Keys out the colour (Red, Green, Blue): with d its distance in RGB over
// sqrt 3, alpha is multiplied by smoothstep(Tolerance, Tolerance + Softness,
// d), so colours within Tolerance vanish and a soft edge follows; Invert
// keeps only the keyed colours.
Surface CD2DEffectRemoveColor::Render(const std::vector<Surface>& in)
{
    const float kr = constant(0), kg = constant(4), kb = constant(8), tol = constant(12), soft = constant(16);
    const bool invert = constant(20) >= 1.0f;
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        const float d = std::sqrt((c.r - kr) * (c.r - kr) + (c.g - kg) * (c.g - kg) + (c.b - kb) * (c.b - kb)) * 0.57735f;
        float m = soft > 0 ? smoothstep(tol, tol + soft, d) : (d < tol ? 0.0f : 1.0f);
        if (invert)
            m = 1 - m;
        return scaled(px, m);
    });
}

// ---------------------------------------------------------------- geometry

CD2DEffectReflection::CD2DEffectReflection() : CustomEffect(kClassId, kSource, 4)
{
    addClamped(0, 0.01f, 0.99f, 0.5f);
}

// Rows above Height x frame height stay; below that line each row shows the
// row as far above the line, fading from 60% at the line to 0 at the bottom.
Surface CD2DEffectReflection::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const float line = constant(0) * float(p.height);
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const float fy = float(y) + 0.5f;
        if (fy < line)
            return p.at(x, y);
        const int src = int(std::floor(2 * line - fy));
        const float fade = 0.6f * (1 - (fy - line) / std::max(float(p.height) - line, 1.0f));
        return src < 0 ? F4{0, 0, 0, 0} : scaled(p.at(x, src), std::max(fade, 0.0f));
    });
}

CD2DEffectTVWall::CD2DEffectTVWall() : CustomEffect(kClassId, kSource, 4)
{
    addClamped(0, 0, 5, 0);
}

// The whole picture repeated on an n x n wall, n = Number + 1 (whole part):
// each screen is the picture reduced, nearest pixel.
Surface CD2DEffectTVWall::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const int n = int(constant(0)) + 1;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const int sx = int((std::int64_t(x) * n) % p.width), sy = int((std::int64_t(y) * n) % p.height);
        return p.at(sx, sy);
    });
}

CD2DEffectVerticalDivide::CD2DEffectVerticalDivide() : CustomEffect(kClassId, kSource, 4)
{
    addClamped(0, 0, 9, 0);
}

// The frame is cut into k = Number + 1 (whole part) columns side by side,
// each showing the middle column of the picture at its own size.
Surface CD2DEffectVerticalDivide::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const int k = int(constant(0)) + 1;
    const int cw = std::max(1, p.width / k);
    const int offset = (p.width - cw) / 2;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        return k == 1 ? p.at(x, y) : p.at(offset + x % cw, y);
    });
}

CD2DEffectMirror::CD2DEffectMirror() : CustomEffect(kClassId, kSource, 8)
{
    addClamped(0, -1, 1, 0);
    addInt32(4, 1);
}

// A mirror line at 0.5 + 0.5 x Axis of the width (Horizontal non-zero) or of
// the height: the far side shows the near side reflected (edge pixels repeat
// where the reflection runs out of picture).
Surface CD2DEffectMirror::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const bool horizontal = constantInt(4) != 0;
    const float axis = (0.5f + 0.5f * constant(0)) * float(horizontal ? p.width : p.height);
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const float c = float(horizontal ? x : y) + 0.5f;
        if (c < axis)
            return p.at(x, y);
        const int m = int(std::floor(2 * axis - c));
        return horizontal ? p.edge(m, y) : p.edge(x, m);
    });
}

CD2DEffectShake::CD2DEffectShake() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(1);
    addClamped(4, 1, 10, 5.0f);
}

// The picture moves by (Degree% of the width x sin(14 pi p), Degree% of the
// height x sin(22 pi p)) at Progress p, edges repeating: still at 0 and 1.
Surface CD2DEffectShake::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const float pr = constant(0), deg = constant(4) * 0.01f;
    const int dx = int(std::lround(deg * float(p.width) * std::sin(14 * kPi * pr)));
    const int dy = int(std::lround(deg * float(p.height) * std::sin(22 * kPi * pr)));
    return shadeRows(outputLike(in[0]), [&](int x, int y) { return p.edge(x - dx, y - dy); });
}

CD2DEffectPane::CD2DEffectPane() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(1);
    addClamped(4, 0, 1, 0.5f);
}

// Two panes split at Width of the frame slide apart, the left one out to the
// left and the right one out to the right, each by Progress of its own width;
// what they uncover is transparent.
Surface CD2DEffectPane::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    const float pr = constant(0);
    const int split = int(std::lround(constant(4) * float(p.width)));
    const int left = int(std::lround(pr * float(split))), right = int(std::lround(pr * float(p.width - split)));
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const int sl = x + left, sr = x - right;
        if (sl < split)
            return p.at(sl, y);
        if (sr >= split)
            return p.at(sr, y);
        return F4{0, 0, 0, 0};
    });
}

} // namespace gfx
