#include "gfx/TransitionEffects.h"

#include "gfx/EffectSupport.h"

#include <cmath>

namespace gfx {
const char* const kTransitionEffectIds[28] = {
    "Barn", "Blinds", "Checkerboard", "CircleStretch", "Cube", "DepositUp", "Fade", "FadeThroughBlack", "FadeThroughWhite", "Flip", "Fold", "GradientWipe", "Insert", "Iris", "Pixelate", "PuzzleIn", "PuzzleOut", "RadialWipe", "RandomBars", "RandomDissolve", "Ripple", "RoundZoom", "Skew", "Spiral", "Stretch", "Strips", "Wheel", "ZigZag"};

HRESULT RegisterTransitionEffects(Factory& f)
{
    return effect_support::lastFailure({CD2DEffectBarn::Register(f),
                                        CD2DEffectBlinds::Register(f),
                                        CD2DEffectCheckerboard::Register(f),
                                        CD2DEffectCircleStretch::Register(f),
                                        CD2DEffectCube::Register(f),
                                        CD2DEffectDepositUp::Register(f),
                                        CD2DEffectFade::Register(f),
                                        CD2DEffectFadeThroughBlack::Register(f),
                                        CD2DEffectFadeThroughWhite::Register(f),
                                        CD2DEffectFlip::Register(f),
                                        CD2DEffectFold::Register(f),
                                        CD2DEffectGradientWipe::Register(f),
                                        CD2DEffectInsert::Register(f),
                                        CD2DEffectIris::Register(f),
                                        CD2DEffectPixelate::Register(f),
                                        CD2DEffectPuzzleIn::Register(f),
                                        CD2DEffectPuzzleOut::Register(f),
                                        CD2DEffectRadialWipe::Register(f),
                                        CD2DEffectRandomBars::Register(f),
                                        CD2DEffectRandomDissolve::Register(f),
                                        CD2DEffectRipple::Register(f),
                                        CD2DEffectRoundZoom::Register(f),
                                        CD2DEffectSkew::Register(f),
                                        CD2DEffectSpiral::Register(f),
                                        CD2DEffectStretch::Register(f),
                                        CD2DEffectStrips::Register(f),
                                        CD2DEffectWheel::Register(f),
                                        CD2DEffectZigZag::Register(f)});
}

namespace {

using namespace effect_support;

// The kinds that only take the outgoing image away share one form: a
// visibility v(x, y) in 0..1 that is 1 everywhere at progress 0 and 0
// everywhere at progress 1, multiplied into the premultiplied pixel: the
// per-pixel function for mapPixels.
template <typename Visibility>
auto maskBy(Visibility visible)
{
    return [visible](const F4& px, int x, int y) {
        const float v = visible(x, y);
        return v < 1 ? scaled(px, std::max(v, 0.0f)) : px;
    };
}

} // namespace
CD2DEffectBarn::CD2DEffectBarn() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectBlinds::CD2DEffectBlinds() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectCheckerboard::CD2DEffectCheckerboard() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectCircleStretch::CD2DEffectCircleStretch() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(2);
}

CD2DEffectCube::CD2DEffectCube() : CustomEffect(kClassId, kSource, 8)
{
    addClamped(4, 0, 1, 0); // Progress
    addClamped(0, 0, 1, 0); // Left
}

CD2DEffectDepositUp::CD2DEffectDepositUp() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectFade::CD2DEffectFade() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectFadeThroughBlack::CD2DEffectFadeThroughBlack() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectFadeThroughWhite::CD2DEffectFadeThroughWhite() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectFlip::CD2DEffectFlip() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectFold::CD2DEffectFold() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(2);
}

CD2DEffectGradientWipe::CD2DEffectGradientWipe() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(2);
}

CD2DEffectInsert::CD2DEffectInsert() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectIris::CD2DEffectIris() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectPixelate::CD2DEffectPixelate() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectPuzzleIn::CD2DEffectPuzzleIn() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(2);
}

CD2DEffectPuzzleOut::CD2DEffectPuzzleOut() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectRadialWipe::CD2DEffectRadialWipe() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectRandomBars::CD2DEffectRandomBars() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectRandomDissolve::CD2DEffectRandomDissolve() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectRipple::CD2DEffectRipple() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectRoundZoom::CD2DEffectRoundZoom() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectSkew::CD2DEffectSkew() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectSpiral::CD2DEffectSpiral() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectStretch::CD2DEffectStretch() : CustomEffect(kClassId, kSource, 8)
{
    addFractions(2);
}

CD2DEffectStrips::CD2DEffectStrips() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectWheel::CD2DEffectWheel() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

CD2DEffectZigZag::CD2DEffectZigZag() : CustomEffect(kClassId, kSource, 4)
{
    addFractions(1);
}

// ---------------------------------------------------------------- wipes of the outgoing image

// Barn doors: a vertical gap opens from the centre line; a pixel goes once
// its distance from the centre is within p / 2 of the width.
Surface CD2DEffectBarn::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width();
    return mapPixels(in[0], maskBy([&](int x, int) { return std::fabs(nu(x, w) - 0.5f) >= p * 0.5f ? 1.0f : 0.0f; }));
}

// Insert: a rectangle grows from the top-left corner to p of each side.
Surface CD2DEffectInsert::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) { return nu(x, w) < p && nu(y, h) < p ? 0.0f : 1.0f; }));
}

// Deposit up: the outgoing image slides up by p of the height.
Surface CD2DEffectDepositUp::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const int shift = int(std::ceil(constant(0) * float(s.height)));
    return shadeRows(outputLike(in[0]), [&](int x, int y) { return s.at(x, y + shift); });
}

// Blinds: ten horizontal slats, each closing from its top edge by p.
Surface CD2DEffectBlinds::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int, int y) {
        const float f = nu(y, h) * 10;
        return f - std::floor(f) < p ? 0.0f : 1.0f;
    }));
}

// Checkerboard: 8 squares across, odd rows offset by half a square; each
// square is wiped left to right as p runs (the offset rows' halves wipe with
// their neighbours).
Surface CD2DEffectCheckerboard::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width();
    const float cell = float(w) / 8;
    return mapPixels(in[0], maskBy([&](int x, int y) {
        const int row = int((float(y) + 0.5f) / cell);
        float f = (float(x) + 0.5f) / cell + (row % 2 ? 0.5f : 0.0f);
        f -= std::floor(f);
        return f < p ? 0.0f : 1.0f;
    }));
}

// Skew: a diagonal edge sweeps from the top-left corner to the bottom-right;
// a pixel goes once (u + v) / 2 < p.
Surface CD2DEffectSkew::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) { return (nu(x, w) + nu(y, h)) * 0.5f < p ? 0.0f : 1.0f; }));
}

// Round zoom: the image shrinks toward the centre inside a circle whose
// radius falls from the half diagonal to 0; outside it, transparent.
Surface CD2DEffectRoundZoom::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const float k = 1 - constant(0);
    const float cx = float(s.width) * 0.5f, cy = float(s.height) * 0.5f;
    const float r = k * std::sqrt(cx * cx + cy * cy);
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        if (k <= 0 || dx * dx + dy * dy >= r * r)
            return F4{0, 0, 0, 0};
        if (k >= 1)
            return s.at(x, y);
        return s.bilinear(cx + dx / k, cy + dy / k);
    });
}

// Zig-zag: a wipe from the left with a saw-tooth edge of 8 teeth down the
// height, 10% of the width deep.
Surface CD2DEffectZigZag::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) {
        const float t = nu(y, h) * 8;
        const float tri = std::fabs(2 * (t - std::floor(t)) - 1);
        return nu(x, w) < p * 1.1f - 0.1f * tri ? 0.0f : 1.0f;
    }));
}

// Iris: a circle opens from the centre to the half diagonal.
Surface CD2DEffectIris::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const float cx = float(in[0].bitmap->width()) * 0.5f, cy = float(in[0].bitmap->height()) * 0.5f;
    const float r2 = p * p * (cx * cx + cy * cy);
    return mapPixels(in[0], maskBy([&](int x, int y) {
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        return dx * dx + dy * dy < r2 ? 0.0f : 1.0f;
    }));
}

namespace {
// Angle about the centre as a fraction of a turn, 0 at twelve o'clock,
// growing clockwise.
inline float turnFraction(int x, int y, int w, int h)
{
    const float dx = float(x) + 0.5f - float(w) * 0.5f, dy = float(y) + 0.5f - float(h) * 0.5f;
    float a = std::atan2(dx, -dy) / (2 * kPi);
    return a < 0 ? a + 1 : a;
}
} // namespace

// Radial wipe: a hand from twelve o'clock sweeps clockwise once.
Surface CD2DEffectRadialWipe::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) { return turnFraction(x, y, w, h) < p ? 0.0f : 1.0f; }));
}

// Wheel: four spokes sweep clockwise, each a quarter turn.
Surface CD2DEffectWheel::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) {
        const float f = turnFraction(x, y, w, h) * 4;
        return f - std::floor(f) < p ? 0.0f : 1.0f;
    }));
}

// Strips: twelve diagonal strips (along u + v), each closing from its
// upper-left edge.
Surface CD2DEffectStrips::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) {
        const float f = (nu(x, w) + nu(y, h)) * 6;
        return f - std::floor(f) < p ? 0.0f : 1.0f;
    }));
}

namespace {
// A puzzle of 8 x 6 pieces; piece i vanishes over the tenth of the run that
// starts at 0.9 t_i, t_i a fixed hash of the piece and the seed.
inline float puzzleVisibility(int x, int y, int w, int h, float p, std::uint32_t seed)
{
    const std::uint32_t px = std::uint32_t(std::min(7, x * 8 / w)), py = std::uint32_t(std::min(5, y * 6 / h));
    const float t = hash01(px, py, seed);
    return 1 - clamp01((p - 0.9f * t) / 0.1f);
}
} // namespace

// Puzzle out: the pieces of the outgoing image vanish in a fixed random order.
Surface CD2DEffectPuzzleOut::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) { return puzzleVisibility(x, y, w, h, p, 17); }));
}

// Puzzle in: the same pieces, shown while progress runs down to 0 (the
// incoming image gets 1 - p, so its pieces arrive); Left picks the other of
// two fixed orders.
Surface CD2DEffectPuzzleIn::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const std::uint32_t seed = constant(4) >= 0.5f ? 29 : 23;
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) { return puzzleVisibility(x, y, w, h, p, seed); }));
}

// Spiral: 8 x 6 cells taken in a clockwise spiral from the top-left corner
// inward; cell k of N goes once p x N passes k.
Surface CD2DEffectSpiral::Render(const std::vector<Surface>& in)
{
    constexpr int kCols = 8, kRows = 6;
    int order[kRows][kCols];
    {
        int top = 0, bottom = kRows - 1, left = 0, right = kCols - 1, k = 0;
        while (top <= bottom && left <= right) {
            for (int c = left; c <= right; ++c)
                order[top][c] = k++;
            for (int r = top + 1; r <= bottom; ++r)
                order[r][right] = k++;
            if (top < bottom)
                for (int c = right - 1; c >= left; --c)
                    order[bottom][c] = k++;
            if (left < right)
                for (int r = bottom - 1; r > top; --r)
                    order[r][left] = k++;
            ++top, --bottom, ++left, --right;
        }
    }
    const float n = constant(0) * kCols * kRows;
    const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
    return mapPixels(in[0], maskBy([&](int x, int y) {
        return float(order[std::min(kRows - 1, y * kRows / h)][std::min(kCols - 1, x * kCols / w)]) < n ? 0.0f : 1.0f;
    }));
}

// Random dissolve: each pixel goes once p passes its fixed hash.
Surface CD2DEffectRandomDissolve::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    return mapPixels(in[0], maskBy([&](int x, int y) {
        return hash01(std::uint32_t(x), std::uint32_t(y), 101) < p ? 0.0f : 1.0f;
    }));
}

// Random bars: horizontal bars of 1/270 of the height (at least a row), each
// going once p passes its fixed hash.
Surface CD2DEffectRandomBars::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const int bar = std::max(1, in[0].bitmap->height() / 270);
    return mapPixels(in[0], maskBy([&](int, int y) {
        return hash01(0, std::uint32_t(y / bar), 202) < p ? 0.0f : 1.0f;
    }));
}

// ---------------------------------------------------------------- fades

// Fade: the image's opacity falls to 0 as progress runs; the incoming image,
// given 1 - p, rises as the outgoing one falls.
namespace {

// A byte table of a scale as one multiplier: (v * m + 2^15) >> 16 for every
// v; 0 when no multiplier near the scale gives every entry.
std::uint32_t tableMultiplier(const std::uint8_t (&table)[256], float k)
{
    if (!(k >= 0.0f && k <= 1.0f))
        return 0;
    const long centre = std::lround(double(k) * 65536.0);
    for (long step = 0; step <= 16; ++step)
        for (const long m : {centre - step, centre + step}) {
            if (m <= 0 || m > 65536)
                continue;
            bool all = true;
            for (std::uint32_t v = 0; v < 256 && all; ++v)
                all = ((v * std::uint32_t(m) + 32768u) >> 16) == table[v];
            if (all)
                return std::uint32_t(m);
        }
    return 0;
}

// The same bytes as looking each one up, eight or more lanes at a time.
__attribute__((target_clones("avx2", "default"))) void scaleBytes(const std::uint8_t* __restrict q,
                                                                   std::uint8_t* __restrict d, int n, std::uint32_t m)
{
    for (int i = 0; i < n; ++i)
        d[i] = std::uint8_t((std::uint32_t(q[i]) * m + 32768u) >> 16);
}

// The byte table of a fade by k, through the very load, fade and store of
// the pixel loop.
void fadeTable(float k, std::uint8_t (&table)[256])
{
    for (int v = 0; v < 256; ++v)
        table[v] = to8(scaled(F4{float(v) * (1.0f / 255), 0, 0, 0}, k).r);
}

} // namespace

float CD2DEffectFade::OpacityFor(const Bitmap& input) const
{
    if (!isPremultipliedBgra8(input))
        return -1.0f;
    const float k = 1 - constant(0);
    std::uint8_t table[256];
    fadeTable(k, table);
    // opacity16 of m / 65536 is m again: drawing at it scales each byte as
    // (v * m + 2^15) >> 16, the table itself.
    const std::uint32_t m = tableMultiplier(table, k);
    return m ? float(m) / 65536.0f : -1.0f;
}

Surface CD2DEffectFade::Render(const std::vector<Surface>& in)
{
    const float k = 1 - constant(0);
    const auto fade = [k](const F4& px, int, int) { return scaled(px, k); };
    // Each 8-bit channel fades on its own: its 256 values go through the
    // very load, fade and store of the pixel loop once, and the picture
    // is looked up (a dissolve fades a whole frame every frame).
    const Bitmap* s = in[0].bitmap.get();
    if (s && s->GetFormat() == DxgiFormat::B8G8R8A8_UNorm) {
        BitmapPtr out = outputLike(in[0]);
        if (out && out->GetFormat() == DxgiFormat::B8G8R8A8_UNorm && out->width() == s->width()
            && out->height() == s->height()) {
            std::uint8_t lut[4][256];
            for (int v = 0; v < 256; ++v) {
                const float u = float(v) * (1.0f / 255);
                const F4 o = fade(F4{u, u, u, u}, 0, 0);
                lut[0][v] = to8(o.b);
                lut[1][v] = to8(o.g);
                lut[2][v] = to8(o.r);
                lut[3][v] = to8(o.a);
            }
            const bool ignore = s->GetAlphaMode() == AlphaMode::Ignore;
            const std::uint8_t opaque = to8(fade(F4{1.0f, 1.0f, 1.0f, 1.0f}, 0, 0).a);
            const int w = s->width();
            // Every channel scales alike: one table, which a multiplier may
            // give exactly.
            const std::uint32_t m = tableMultiplier(lut[0], k);
            if (m) {
                parallelRows(s->height(), [&](int y) {
                    std::uint8_t* d = out->row(y);
                    scaleBytes(s->row(y), d, 4 * w, m);
                    if (ignore)
                        for (int i = 3; i < 4 * w; i += 4)
                            d[i] = opaque;
                });
                return {out, false};
            }
            parallelRows(s->height(), [&](int y) {
                const std::uint8_t* q = s->row(y);
                std::uint8_t* d = out->row(y);
                for (int i = 0; i < 4 * w; i += 4) {
                    d[i] = lut[0][q[i]];
                    d[i + 1] = lut[1][q[i + 1]];
                    d[i + 2] = lut[2][q[i + 2]];
                    d[i + 3] = ignore ? opaque : lut[3][q[i + 3]];
                }
            });
            return {out, false};
        }
    }
    return mapPixels(in[0], fade);
}

// Fade through black: the colour darkens to black by progress, alpha kept.
Surface CD2DEffectFadeThroughBlack::Render(const std::vector<Surface>& in)
{
    const float k = 1 - constant(0);
    return mapPixels(in[0], [&](const F4& px, int, int) { return F4{px.r * k, px.g * k, px.b * k, px.a}; });
}

// Fade through white: the colour lightens to white by progress, alpha kept.
Surface CD2DEffectFadeThroughWhite::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    return mapPixels(in[0], [&](const F4& px, int, int) {
        return F4{px.r + (px.a - px.r) * p, px.g + (px.a - px.g) * p, px.b + (px.a - px.b) * p, px.a};
    });
}

// Pixelate: square blocks of side 1 + Width x (longer side / 16), anchored at
// the centre, take the pixel at their middle.
Surface CD2DEffectPixelate::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const int block = 1 + int(constant(0) * float(std::max(s.width, s.height)) / 16);
    const int ox = s.width / 2 - ((s.width / 2 + block - 1) / block) * block;
    const int oy = s.height / 2 - ((s.height / 2 + block - 1) / block) * block;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        if (block < 2)
            return s.at(x, y);
        const int bx = ox + ((x - ox) / block) * block + block / 2, by = oy + ((y - oy) / block) * block + block / 2;
        return s.edge(bx, by);
    });
}

// Ripple: rings from the centre displace the picture radially by up to 2% of
// the half diagonal x sin(pi p) while it fades by p, like Fade; the incoming
// image, given 1 - p, settles as it appears.
Surface CD2DEffectRipple::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const float p = constant(0);
    const float cx = float(s.width) * 0.5f, cy = float(s.height) * 0.5f, rmax = std::sqrt(cx * cx + cy * cy);
    const float amp = 0.02f * rmax * std::sin(kPi * p), k = 1 - p;
    // The radial factor by radius in eighths of a pixel, once per frame.
    constexpr float kSteps = 8;
    std::vector<float> offset(std::size_t(rmax * kSteps) + 3);
    for (std::size_t i = 0; i < offset.size(); ++i)
        offset[i] = amp * std::sin(float(i) / kSteps / rmax * 24 * kPi - p * 8 * kPi);
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        if (amp <= 0)
            return scaled(s.at(x, y), k);
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        // The offset interpolated linearly between its samples.
        const float t = std::min(r * kSteps, float(offset.size() - 2));
        const std::size_t i = std::size_t(t);
        const float off = offset[i] + (offset[i + 1] - offset[i]) * (t - float(i));
        const float f = r > 0 ? (r + off) / r : 1.0f;
        return scaled(s.bilinear(cx + dx * f, cy + dy * f), k);
    });
}

// ---------------------------------------------------------------- the image moves

// Flip: the image turns about its vertical centre line: its width is scaled
// by |cos(pi p)|, zero at 0.5, and it darkens by 40% of the turn.
Surface CD2DEffectFlip::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const float c = std::fabs(std::cos(kPi * constant(0)));
    const float cx = float(s.width) * 0.5f, shade = 0.6f + 0.4f * c;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        if (c >= 0.9999f)
            return s.at(x, y);
        const float dx = float(x) + 0.5f - cx;
        if (c <= 1e-4f || std::fabs(dx) >= cx * c)
            return F4{0, 0, 0, 0};
        const F4 px = s.bilinear(cx + dx / c, float(y) + 0.5f);
        return F4{px.r * shade, px.g * shade, px.b * shade, px.a};
    });
}

// Fold: the builder's transform does the folding; the kernel shades the
// folding side, darker as it narrows: Left 1 (progress 0 to 0.5) darkens by
// 60% x min(1, 2p), Left 0 (0.5 to 1) by 60% x min(1, 2 (1 - p)).
Surface CD2DEffectFold::Render(const std::vector<Surface>& in)
{
    const float p = constant(0);
    const float k = 1 - 0.6f * std::min(1.0f, constant(4) >= 0.5f ? 2 * p : 2 * (1 - p));
    return mapPixels(in[0], [&](const F4& px, int, int) { return F4{px.r * k, px.g * k, px.b * k, px.a}; });
}

// Stretch: Left 1 (the outgoing image) is squeezed toward the left edge into
// (1 - p) of the width; Left 0 (the incoming one) is stretched from the
// right edge over p of the width.  Uncovered parts are transparent.
Surface CD2DEffectStretch::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const float p = constant(0);
    const bool left = constant(4) >= 0.5f;
    const float w = float(s.width);
    const float span = left ? (1 - p) * w : p * w, start = left ? 0.0f : w - span;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const float fx = float(x) + 0.5f;
        if (span >= w)
            return s.at(x, y);
        if (span <= 0 || fx < start || fx >= start + span)
            return F4{0, 0, 0, 0};
        return s.bilinear((fx - start) * w / span, float(y) + 0.5f);
    });
}

// Circle stretch: Left 0 (the outgoing image) is pushed out of a circular
// hole opening from the centre to the half diagonal, the whole picture
// squeezed into the ring that is left; Left 1 (the incoming image) grows
// inside that circle, stretched from the centre.
Surface CD2DEffectCircleStretch::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const float p = constant(0);
    const bool incoming = constant(4) >= 0.5f;
    const float cx = float(s.width) * 0.5f, cy = float(s.height) * 0.5f, rmax = std::sqrt(cx * cx + cy * cy);
    const float hole = p * rmax;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        const float r = std::sqrt(dx * dx + dy * dy);
        float k;
        if (incoming) {
            if (p >= 1)
                return s.at(x, y);
            if (r >= hole)
                return F4{0, 0, 0, 0};
            k = 1 / p;
        } else {
            if (p <= 0)
                return s.at(x, y);
            if (r < hole || p >= 1)
                return F4{0, 0, 0, 0};
            k = r > 0 ? (r - hole) / (1 - p) / r : 0.0f;
        }
        return s.bilinear(cx + dx * k, cy + dy * k);
    });
}

// Cube: the image is a face of a cube turning left.  Left 1 (the outgoing
// face) narrows toward the left edge to (1 - p) of the width, its far (left)
// edge shrinking in height by up to 20%; Left 0 (the incoming face) widens
// from the right edge to p of the width with its far (right) edge shrunk.
// Faces darken by 40% as they turn away.
Surface CD2DEffectCube::Render(const std::vector<Surface>& in)
{
    const Plane s = toPlane(in[0]);
    const float p = constant(4);
    const bool outgoing = constant(0) >= 0.5f;
    const float w = float(s.width), h = float(s.height);
    const float turn = outgoing ? p : 1 - p; // 0 facing, 1 edge on
    const float span = (1 - turn) * w, start = outgoing ? 0.0f : w - span;
    const float shade = 1 - 0.4f * turn;
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        if (turn <= 0)
            return s.at(x, y);
        const float fx = float(x) + 0.5f;
        if (span <= 0 || fx < start || fx >= start + span)
            return F4{0, 0, 0, 0};
        const float t = (fx - start) / span;            // 0..1 across the face
        const float far = outgoing ? 1 - t : t;         // 1 at the far edge
        const float vs = 1 - 0.2f * turn * far;         // height at this column
        const float dy = float(y) + 0.5f - h * 0.5f;
        if (std::fabs(dy) >= h * 0.5f * vs)
            return F4{0, 0, 0, 0};
        const F4 px = s.bilinear(t * w, h * 0.5f + dy / vs);
        return F4{px.r * shade, px.g * shade, px.b * shade, px.a};
    });
}

// Gradient wipe: a soft edge 20% of the width wide sweeps left to right.
// Left 1 (the outgoing image at p) keeps what lies right of the edge; Left 0
// (the incoming image, given 1 - p) keeps what lies left of it, so the two
// add up to one picture.
Surface CD2DEffectGradientWipe::Render(const std::vector<Surface>& in)
{
    const bool outgoing = constant(4) >= 0.5f;
    const float p = outgoing ? constant(0) : 1 - constant(0);
    constexpr float soft = 0.2f;
    const float edge = p * (1 + soft) - soft;
    const int w = in[0].bitmap->width();
    return mapPixels(in[0], maskBy([&](int x, int) {
        const float t = smoothstep(edge, edge + soft, nu(x, w));
        return outgoing ? t : 1 - t;
    }));
}

} // namespace gfx
