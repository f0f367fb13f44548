/*
 * Evaluates a graph of image effects on the CPU. Asking an effect for its output pulls on its
 * inputs first, depth first, and then hands the resulting surfaces to that effect's own render
 * step. Most render steps load rows of pixels into premultiplied floats, run a kernel on several
 * rows in parallel and store the rows into an output bitmap; a few pairs of 8-bit inputs take an
 * integer path instead. Parameters reach an effect through numbered properties, whose numbers
 * follow from the order of registration in its constructor. A surface also carries a flag saying
 * that its edge pixels continue beyond it: the border effect sets it, the blurs obey it, and
 * two-input effects drop it.
 */
#include "gfx/Effect.h"

#include "gfx/GaussianRows.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "gfx/ScaleRows.h"

#include <cmath>
#include <immintrin.h>
#include <vector>

namespace gfx {

// The number of inputs is fixed here for the life of the effect. All of them start unconnected,
// and Evaluate gives an empty surface until each one is set.
Effect::Effect(int inputCount) : inputs_(std::size_t(inputCount)) {}
Effect::~Effect() = default;

void Effect::SetInput(int index, BitmapPtr bitmap, bool)
{
    // An index out of range is ignored without an error, so a wrong index shows up only later, as
    // an input that is still missing.
    if (index < 0 || index >= GetInputCount())
        return;
    // The whole slot is replaced, so setting a bitmap drops an effect connected earlier and the
    // reverse. A slot never holds both, which is why Evaluate can test one and then the other.
    inputs_[std::size_t(index)] = Input{std::move(bitmap), nullptr};
}

void Effect::SetInputEffect(int index, std::shared_ptr<Effect> effect, bool)
{
    // An effect cannot be its own input, because Evaluate would call itself without end.
    if (index < 0 || index >= GetInputCount() || effect.get() == this)
        return;
    inputs_[std::size_t(index)] = Input{nullptr, std::move(effect)};
}

BitmapPtr Effect::GetInputBitmap(int index) const
{
    // Null also comes back for an input fed by an effect: no evaluation is started just to answer
    // this.
    return index >= 0 && index < GetInputCount() ? inputs_[std::size_t(index)].bitmap : nullptr;
}

HRESULT Effect::SetValue(std::uint32_t index, const void* data, std::uint32_t size)
{
    if (index >= properties_.size() || !data)
        return E_INVALIDARG;
    const Property& p = properties_[index];
    // A property with a sized setter accepts a shorter write, as long as it is a whole number of
    // 4-byte values and no longer than the full property. All other properties need the exact
    // size.
    if (p.setSized && size > 0 && size % 4 == 0 && size <= p.size)
        return p.setSized(data, size);
    if (size != p.size)
        return E_INVALIDARG;
    return p.set(data);
}

HRESULT Effect::GetValue(std::uint32_t index, void* data, std::uint32_t size, std::uint32_t* actual) const
{
    if (index >= properties_.size())
        return E_INVALIDARG;
    const Property& p = properties_[index];
    // The size is reported before the buffer is looked at, so a caller can pass null data to learn
    // how large a buffer it needs. A buffer that is too small also gets the size along with the
    // error.
    if (actual)
        *actual = p.size;
    if (data && size) {
        if (size < p.size)
            return E_INSUFFICIENT_BUFFER;
        p.get(data);
    }
    return S_OK;
}

void Effect::addFloat(float* slot, float lo, float hi)
{
    // The setter and getter keep a raw pointer to a field of this effect, so a copied property
    // list would go on reading and writing the original's fields. The bytes go through memcpy
    // because the caller's pointer need not be aligned for a float.
    properties_.push_back(Property{4,
                                   [=](const void* d) {
                                       float v;
                                       // Values out of range are pulled to the nearest bound and
                                       // still report success, and NaN becomes the lower bound.
                                       // With the range 0 to 1, writing 1.5 stores 1, and 1 is
                                       // what GetValue then returns.
                                       std::memcpy(&v, d, 4);
                                       *slot = std::isnan(v) || v < lo ? lo : (v > hi ? hi : v);
                                       return S_OK;
                                   },
                                   [=](void* d) { std::memcpy(d, slot, 4); }});
}

void Effect::addUInt(std::uint32_t* slot, std::uint32_t lo, std::uint32_t hi)
{
    // As with floats, a value out of range is clamped rather than refused, so a mode past the last
    // one becomes the last one. The range must have lo <= hi, which std::clamp requires.
    properties_.push_back(Property{4,
                                   [=](const void* d) {
                                       std::uint32_t v;
                                       std::memcpy(&v, d, 4);
                                       *slot = std::clamp(v, lo, hi);
                                       return S_OK;
                                   },
                                   [=](void* d) { std::memcpy(d, slot, 4); }});
}

void Effect::addVector2(float* slot)
{
    // Both floats are stored unchecked, NaN included. An effect that cannot work with some values
    // has to test them in Render, as ScaleEffect does with its scale.
    properties_.push_back(Property{8,
                                   [=](const void* d) {
                                       std::memcpy(slot, d, 8);
                                       return S_OK;
                                   },
                                   [=](void* d) { std::memcpy(d, slot, 8); }});
}

BitmapPtr Effect::newSurface(SizeU size, DxgiFormat format)
{
    // The result can be null, and each Render that calls this checks for that and returns an empty
    // surface.
    return Bitmap::Create(size, format, AlphaMode::Premultiplied, BITMAP_OPTIONS_TARGET);
}

BitmapPtr Effect::takeOutput(SizeU size, DxgiFormat format)
{
    // The supplied target serves one render only: it is taken out of the member even when it does
    // not fit, and a later render without a new target gets a fresh surface. A target that fits is
    // returned with its old contents, so the kernel using it must write every pixel, as twoInputs
    // does.
    BitmapPtr target = std::move(outputTarget_);
    outputTarget_.reset();
    if (target && target->GetPixelSize() == size && target->GetFormat() == format
        && target->GetAlphaMode() == AlphaMode::Premultiplied)
        return target;
    return newSurface(size, format);
}

Surface Effect::Evaluate()
{
    // Nothing is cached between calls: an effect that feeds two inputs is evaluated once for each
    // of them.
    std::vector<Surface> in;
    for (const Input& i : inputs_) {
        if (i.bitmap)
            in.push_back(Surface{i.bitmap, false});
        else if (i.effect)
            in.push_back(i.effect->Evaluate());
        else
            return Surface{};
        // One missing or failed input makes this effect's output empty, and that passes on up the
        // graph. Render can therefore dereference every input bitmap without testing it.
        if (!in.back().bitmap)
            return Surface{};
    }
    return Render(in);
}

// ---------------------------------------------------------------- blends

namespace {

// The weights add up to 1, so adding the same amount to all three channels moves the luminance by
// exactly that amount. setLum depends on this.
inline float lum(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// Brings a colour back into 0..1 by pulling its channels towards their luminance, all by the same
// factor, so the luminance stays and the offending channel lands on 0 or 1. With a luminance
// within 0..1 the divisors cannot be zero, since n is below 0 or x above 1 where they are used.
inline void clipColor(float& r, float& g, float& b)
{
    const float l = lum(r, g, b);
    const float n = std::min({r, g, b}), x = std::max({r, g, b});
    if (n < 0) {
        r = l + (r - l) * l / (l - n);
        g = l + (g - l) * l / (l - n);
        b = l + (b - l) * l / (l - n);
    }
    if (x > 1) {
        r = l + (r - l) * (1 - l) / (x - l);
        g = l + (g - l) * (1 - l) / (x - l);
        b = l + (b - l) * (1 - l) / (x - l);
    }
}

inline void setLum(float& r, float& g, float& b, float l)
{
    // The shift may push channels out of range, so clipColor has to follow it; it does so without
    // changing the luminance just set.
    const float d = l - lum(r, g, b);
    r += d;
    g += d;
    b += d;
    clipColor(r, g, b);
}

inline float sat(float r, float g, float b) { return std::max({r, g, b}) - std::min({r, g, b}); }

inline void setSat(float& r, float& g, float& b, float s)
{
    float* c[3] = {&r, &g, &b};
    // Sorting pointers rather than values lets the new minimum, middle and maximum be written
    // straight back to the channels they came from.
    std::sort(c, c + 3, [](float* a, float* b2) { return *a < *b2; });
    // Stretches the colour so that its minimum is 0 and its maximum is s, with the middle channel
    // kept in proportion. For (0.2, 0.6, 1.0) and s = 0.4 the middle becomes 0.4 * 0.4 / 0.8 =
    // 0.2, giving (0, 0.2, 0.4). The middle must be computed first, while the old extremes are
    // still there. A grey has no range to stretch and becomes black; setLum then restores its
    // brightness.
    if (*c[2] > *c[0]) {
        *c[1] = (*c[1] - *c[0]) * s / (*c[2] - *c[0]);
        *c[2] = s;
    } else {
        *c[1] = *c[2] = 0;
    }
    *c[0] = 0;
}

// The backdrop is tested before the source, so black stays black even under a full white source,
// and the second test keeps the divisor above zero.
inline float colorDodge(float cb, float cs) { return cb <= 0 ? 0 : (cs >= 1 ? 1 : std::min(1.0f, cb / (1 - cs))); }
// The mirror image of colorDodge: a white backdrop stays white even under a black source, and a
// source of 0 never reaches the division.
inline float colorBurn(float cb, float cs) { return cb >= 1 ? 1 : (cs <= 0 ? 0 : 1 - std::min(1.0f, (1 - cb) / cs)); }

// Separable blend functions B(cb, cs) on straight colour (W3C compositing).
inline float separable(std::uint32_t mode, float cb, float cs)
{
    switch (mode) {
    case BLEND_MODE_MULTIPLY: return cb * cs;
    case BLEND_MODE_SCREEN: return cb + cs - cb * cs;
    case BLEND_MODE_DARKEN: return std::min(cb, cs);
    case BLEND_MODE_LIGHTEN: return std::max(cb, cs);
    case BLEND_MODE_COLOR_BURN: return colorBurn(cb, cs);
    case BLEND_MODE_LINEAR_BURN: return std::max(cb + cs - 1, 0.0f);
    case BLEND_MODE_COLOR_DODGE: return colorDodge(cb, cs);
    case BLEND_MODE_LINEAR_DODGE: return std::min(cb + cs, 1.0f);
    // Hard light with the two roles exchanged: here the backdrop chooses between multiplying and
    // screening.
    case BLEND_MODE_OVERLAY: return cb <= 0.5f ? 2 * cb * cs : 1 - 2 * (1 - cb) * (1 - cs);
    case BLEND_MODE_SOFT_LIGHT: {
        if (cs <= 0.5f)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        // The two curves meet at cb = 0.25, where the polynomial gives (-2 + 4) * 0.25 = 0.5, the
        // same as the square root, so there is no visible step. A source of 0.5 leaves the
        // backdrop unchanged on both sides of the split.
        const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    }
    case BLEND_MODE_HARD_LIGHT: return cs <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
    // Each half of the source range is stretched to the full range, burning below 0.5 and dodging
    // above. At the middle, colorBurn(cb, 1) and colorDodge(cb, 0) both give cb, so the halves
    // join.
    case BLEND_MODE_VIVID_LIGHT: return cs <= 0.5f ? colorBurn(cb, 2 * cs) : colorDodge(cb, 2 * cs - 1);
    // Burning with 2cs and dodging with 2cs - 1 both come to cb + 2cs - 1, so one expression
    // serves both halves and the clamp takes care of both ends.
    case BLEND_MODE_LINEAR_LIGHT: return std::clamp(cb + 2 * cs - 1, 0.0f, 1.0f);
    case BLEND_MODE_PIN_LIGHT: return cs <= 0.5f ? std::min(cb, 2 * cs) : std::max(cb, 2 * cs - 1);
    case BLEND_MODE_HARD_MIX: return cb + cs >= 1 ? 1.0f : 0.0f;
    case BLEND_MODE_DIFFERENCE: return std::fabs(cb - cs);
    case BLEND_MODE_EXCLUSION: return cb + cs - 2 * cb * cs;
    case BLEND_MODE_SUBTRACT: return std::max(cb - cs, 0.0f);
    // Division by zero is settled by hand: a lit backdrop gives 1, and black over black stays 0.
    case BLEND_MODE_DIVISION: return cs <= 0 ? (cb > 0 ? 1.0f : 0.0f) : std::min(cb / cs, 1.0f);
    default: return cs;
    }
}

// Noise for Dissolve: a fixed hash of the pixel position, the same on every run.
inline float dissolveNoise(int x, int y)
{
    // Unsigned arithmetic wraps by definition, so negative or large positions hash just as
    // reproducibly as small ones.
    std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // Only 24 bits are kept, which a float holds exactly, so the result stays strictly below 1. An
    // opaque source therefore passes the noise test at each pixel, and never leaves holes.
    return float(h & 0xFFFFFF) * (1.0f / 16777216.0f);
}

// One blend with its mode fixed at compile time, so that row loops carry no
// per-pixel dispatch.
template <std::uint32_t mode>
inline F4 blendPixelFor(const F4& d, const F4& s, int x, int y)
{
    // A transparent source leaves the backdrop as it is. This test must come before any use of 1 /
    // s.a below, just as the later test of d.a guards 1 / d.a.
    if (s.a <= 0)
        return d;
    if (mode == BLEND_MODE_DISSOLVE) {
        // The source shows where the noise falls below its alpha, fully opaque.
        if (dissolveNoise(x, y) < s.a) {
            const float k = 1.0f / s.a;
            return {s.r * k, s.g * k, s.b * k, 1.0f};
        }
        return d;
    }
    const float ao = s.a + d.a - s.a * d.a;
    if (d.a <= 0)
        return s;
    // The blend functions work on straight colour, so the alpha is divided out first. Colours may
    // slightly exceed their alpha after rounding, or by more when they come from an arithmetic
    // composite, hence the limit of 1.
    const float ks = 1.0f / s.a, kd = 1.0f / d.a;
    const float cs[3] = {std::min(s.r * ks, 1.0f), std::min(s.g * ks, 1.0f), std::min(s.b * ks, 1.0f)};
    const float cb[3] = {std::min(d.r * kd, 1.0f), std::min(d.g * kd, 1.0f), std::min(d.b * kd, 1.0f)};
    float b[3];
    switch (mode) {
    case BLEND_MODE_DARKER_COLOR:
    case BLEND_MODE_LIGHTER_COLOR: {
        const bool sourceDarker = lum(cs[0], cs[1], cs[2]) < lum(cb[0], cb[1], cb[2]);
        // Picks one colour whole rather than channel by channel. At equal luminance sourceDarker
        // is false, so the darker mode keeps the backdrop and the lighter mode takes the source.
        const bool takeSource = (mode == BLEND_MODE_DARKER_COLOR) == sourceDarker;
        for (int c = 0; c < 3; ++c)
            b[c] = takeSource ? cs[c] : cb[c];
        break;
    }
    case BLEND_MODE_HUE:
        b[0] = cs[0]; b[1] = cs[1]; b[2] = cs[2];
        // The saturation has to be set before the luminance: setSat moves the lowest channel to 0
        // and so changes the brightness, which setLum then puts right.
        setSat(b[0], b[1], b[2], sat(cb[0], cb[1], cb[2]));
        setLum(b[0], b[1], b[2], lum(cb[0], cb[1], cb[2]));
        break;
    case BLEND_MODE_SATURATION:
        b[0] = cb[0]; b[1] = cb[1]; b[2] = cb[2];
        setSat(b[0], b[1], b[2], sat(cs[0], cs[1], cs[2]));
        setLum(b[0], b[1], b[2], lum(cb[0], cb[1], cb[2]));
        break;
    case BLEND_MODE_COLOR:
        b[0] = cs[0]; b[1] = cs[1]; b[2] = cs[2];
        setLum(b[0], b[1], b[2], lum(cb[0], cb[1], cb[2]));
        break;
    case BLEND_MODE_LUMINOSITY:
        b[0] = cb[0]; b[1] = cb[1]; b[2] = cb[2];
        setLum(b[0], b[1], b[2], lum(cs[0], cs[1], cs[2]));
        break;
    default:
        for (int c = 0; c < 3; ++c)
            b[c] = separable(mode, cb[c], cs[c]);
    }
    // The pixel is split into the part only the source covers, the part only the backdrop covers,
    // and the overlap, where the blended colour counts. Multiply with s.r = 0.5 at alpha 0.5 over
    // an opaque 0.5 has cs = 1 and cb = 0.5, so b = 0.5 and the result is 0 + 0.5 * 0.5 + 0.5 *
    // 0.5 = 0.5, with alpha 1.
    const float sa_da = s.a * d.a;
    return {(1 - d.a) * s.r + (1 - s.a) * d.r + sa_da * b[0], (1 - d.a) * s.g + (1 - s.a) * d.g + sa_da * b[1],
            (1 - d.a) * s.b + (1 - s.a) * d.b + sa_da * b[2], ao};
}

// Calls fn with the mode as a compile-time constant (std::integral_constant).
template <typename Fn>
decltype(auto) withBlendMode(std::uint32_t mode, Fn&& fn)
{
    // The function is instantiated once per case, and all instances must return the same type
    // because the return type is deduced from all of them together. A new blend mode needs its own
    // case here, or it falls through to the default.
    switch (mode) {
#define VELMORA_BLEND_CASE(m) case m: return fn(std::integral_constant<std::uint32_t, m>{});
        VELMORA_BLEND_CASE(0) VELMORA_BLEND_CASE(1) VELMORA_BLEND_CASE(2) VELMORA_BLEND_CASE(3)
        VELMORA_BLEND_CASE(4) VELMORA_BLEND_CASE(5) VELMORA_BLEND_CASE(6) VELMORA_BLEND_CASE(7)
        VELMORA_BLEND_CASE(8) VELMORA_BLEND_CASE(9) VELMORA_BLEND_CASE(10) VELMORA_BLEND_CASE(11)
        VELMORA_BLEND_CASE(12) VELMORA_BLEND_CASE(13) VELMORA_BLEND_CASE(14) VELMORA_BLEND_CASE(15)
        VELMORA_BLEND_CASE(16) VELMORA_BLEND_CASE(17) VELMORA_BLEND_CASE(18) VELMORA_BLEND_CASE(19)
        VELMORA_BLEND_CASE(20) VELMORA_BLEND_CASE(21) VELMORA_BLEND_CASE(22) VELMORA_BLEND_CASE(23)
        VELMORA_BLEND_CASE(24) VELMORA_BLEND_CASE(25)
#undef VELMORA_BLEND_CASE
    default: return fn(std::integral_constant<std::uint32_t, 26>{}); // unknown: the source as it is
    }
}

// Screen and multiply on premultiplied 8-bit pixels have closed forms that
// need no division: screen is s + d - s·d, multiply s(1 - Da) + d(1 - Sa) + s·d,
// the same expression for colour and alpha.
void screenRow8(const std::uint8_t* d, const std::uint8_t* s, std::uint8_t* out, int n)
{
    // The added part is at most 255 - s, so the sum fits a byte without clamping. For d = 100 and
    // s = 200 it is 200 + 100 * 55 / 255, about 222.
    for (int i = 0; i < 4 * n; ++i)
        out[i] = std::uint8_t(s[i] + mulDiv255(d[i], 255u - s[i]));
}

void multiplyRow8(const std::uint8_t* d, const std::uint8_t* s, std::uint8_t* out, int n)
{
    // The expression (t + (t >> 8)) >> 8, with 128 added beforehand, divides by 255 with rounding:
    // opaque 128 over opaque 128 gives 16512, then 16576 >> 8 = 64. For the alpha channel the same
    // sum comes to 255(sa + da) - sa * da, the usual union of the two alphas. The limit of 255
    // matters only when a colour exceeds its alpha.
    for (int i = 0; i < 4 * n; i += 4) {
        const std::uint32_t da = d[i + 3], sa = s[i + 3];
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t t = s[i + c] * (255u - da) + d[i + c] * (255u - sa) + s[i + c] * d[i + c] + 128u;
            out[i + c] = std::uint8_t(std::min(255u, (t + (t >> 8)) >> 8));
        }
    }
}

} // namespace

F4 BlendPixel(std::uint32_t mode, const F4& d, const F4& s, int x, int y)
{
    // The mode is dispatched for each call here, which suits single pixels; whole images go
    // through BlendEffect, which dispatches once. The position matters only to Dissolve.
    return withBlendMode(mode, [&](auto m) { return blendPixelFor<decltype(m)::value>(d, s, x, y); });
}

namespace {

DxgiFormat workingFormat(const Surface& a, const Surface& b)
{
    // One 16-bit input is enough to make the result 16-bit, so its precision is not lost. Any
    // other combination, float inputs included, is stored in 8 bits.
    const bool wide = a.bitmap->GetFormat() == DxgiFormat::R16G16B16A16_UNorm
        || b.bitmap->GetFormat() == DxgiFormat::R16G16B16A16_UNorm;
    return wide ? DxgiFormat::R16G16B16A16_UNorm : DxgiFormat::B8G8R8A8_UNorm;
}


// Two-input kernels: the output has input 0's size; input 1 is read where it
// overlaps and counts as transparent elsewhere.
// row8, when given, does the same on premultiplied BGRA 8-bit rows in
// integers.  out has input 0's size in the working format.
using Row8 = void (*)(const std::uint8_t* d, const std::uint8_t* s, std::uint8_t* out, int n);
template <typename PixelFn>
Surface twoInputs(const std::vector<Surface>& in, const BitmapPtr& out, Row8 row8, PixelFn&& fn)
{
    const Bitmap& d = *in[0].bitmap;
    const Bitmap& s = *in[1].bitmap;
    if (!out)
        return {};
    const int w = d.width(), h = d.height();
    const int sw = std::min(w, s.width());
    // The integer path needs the output and both inputs in the same 8-bit layout; a single bitmap
    // in another format sends the whole image through floats.
    const bool fast8 = row8 && isPremultipliedBgra8(*out) && isPremultipliedBgra8(d) && isPremultipliedBgra8(s);
    parallelRows(h, [&](int y) {
        if (fast8) {
            std::uint8_t* o = out->row(y);
            if (y < s.height()) {
                row8(d.row(y), s.row(y), o, sw);
                // Where input 1 has ended, input 0 is copied unchanged. A row8 function may thus
                // be given only for kernels that leave the backdrop alone under a transparent
                // source, as source-over, screen and multiply do. Source-in would have to clear
                // these pixels, so it passes none.
                std::memcpy(o + 4 * sw, d.row(y) + 4 * sw, std::size_t(4 * (w - sw)));
            } else {
                std::memcpy(o, d.row(y), std::size_t(4 * w));
            }
            return;
        }
        thread_local std::vector<F4> bd, bs;
        bd.resize(std::size_t(w));
        // The buffers survive from row to row on each thread. Input 1's buffer is cleared every
        // time, or pixels right of its edge, or whole rows below it, would show an earlier row.
        bs.assign(std::size_t(w), F4{0, 0, 0, 0});
        loadRow(d, y, 0, w, bd.data());
        if (y < s.height())
            loadRow(s, y, 0, sw, bs.data());
        for (int x = 0; x < w; ++x)
            bd[std::size_t(x)] = fn(bd[std::size_t(x)], bs[std::size_t(x)], x, y);
        storeRow(*out, y, 0, w, bd.data());
    });
    return {out, false};
}

class CompositeEffect : public Effect {
public:
    // The mode is property 0, limited to the range from source-over to source-atop.
    CompositeEffect() : Effect(2) { addUInt(&mode_, COMPOSITE_MODE_SOURCE_OVER, COMPOSITE_MODE_SOURCE_ATOP); }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        const BitmapPtr out = takeOutput(in[0].bitmap->GetPixelSize(), workingFormat(in[0], in[1]));
        if (mode_ == COMPOSITE_MODE_SOURCE_IN)
            return twoInputs(in, out, nullptr, [](const F4& d, const F4& s, int, int) {
                // Input 1 is kept only where input 0 has coverage, and input 0's own colour
                // disappears.
                return F4{s.r * d.a, s.g * d.a, s.b * d.a, s.a * d.a};
            });
        if (mode_ == COMPOSITE_MODE_SOURCE_ATOP)
            return twoInputs(in, out, nullptr, [](const F4& d, const F4& s, int, int) {
                const float k = 1 - s.a;
                // The alpha is simply that of input 0, because s.a * d.a + d.a * (1 - s.a) reduces
                // to d.a: the source paints on the backdrop without extending its shape.
                return F4{s.r * d.a + d.r * k, s.g * d.a + d.g * k, s.b * d.a + d.b * k, d.a};
            });
        // The modes between are not used by any caller; they draw as source-over.
        return twoInputs(in, out, sourceOverRow8, [](const F4& d, const F4& s, int, int) {
            const float k = 1 - s.a;
            return F4{s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
        });
    }

private:
    std::uint32_t mode_ = 0;
};

// C1 in0 in1 + C2 in0 + C3 in1 + C4 on every premultiplied channel, alpha
// included.  The output is kept in floats, unclamped unless asked: graphs
// carry signed detail through it (a band around 0.5 whose colour may pass
// its alpha).
class ArithmeticCompositeEffect : public Effect {
public:
    ArithmeticCompositeEffect() : Effect(2)
    {
        // The four coefficients travel together as property 0 in one 16-byte block, and the clamp
        // switch is property 1.
        addProperty(Property{16,
                             [this](const void* d) {
                                 std::memcpy(c_, d, 16);
                                 return S_OK;
                             },
                             [this](void* d) { std::memcpy(d, c_, 16); }});
        addUInt(&clamp_, 0, 1);
    }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        const BitmapPtr out = takeOutput(in[0].bitmap->GetPixelSize(), DxgiFormat::R32G32B32A32_Float);
        const float c1 = c_[0], c2 = c_[1], c3 = c_[2], c4 = c_[3];
        const bool clamp = clamp_ != 0;
        return twoInputs(in, out, nullptr, [=](const F4& a, const F4& b, int, int) {
            auto one = [&](float p, float q) {
                // Where input 1 is missing q is 0, so c2 * p + c4 remains and the constant still
                // applies. With coefficients (0, 1, -1, 0.5) the result is the difference around a
                // middle grey: 0.6 and 0.7 give 0.4, and 0.6 with nothing gives 1.1 unless
                // clamped.
                const float v = c1 * p * q + c2 * p + c3 * q + c4;
                return clamp ? std::clamp(v, 0.0f, 1.0f) : v;
            };
            return F4{one(a.r, b.r), one(a.g, b.g), one(a.b, b.b), one(a.a, b.a)};
        });
    }

private:
    float c_[4] = {1, 0, 0, 0};
    std::uint32_t clamp_ = 0;
};

class BlendEffect : public Effect {
public:
    BlendEffect() : Effect(2) { addUInt(&mode_, 0, BLEND_MODE_DIVISION); }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        const BitmapPtr out = takeOutput(in[0].bitmap->GetPixelSize(), workingFormat(in[0], in[1]));
        // Only these two modes have an integer row; the rest run in floats even on 8-bit inputs.
        const Row8 row8 = mode_ == BLEND_MODE_SCREEN ? screenRow8 : mode_ == BLEND_MODE_MULTIPLY ? multiplyRow8 : nullptr;
        // Choosing the mode outside twoInputs means one dispatch per render, with a separate row
        // loop compiled for each mode.
        return withBlendMode(mode_, [&](auto m) {
            return twoInputs(in, out, row8, [](const F4& d, const F4& s, int x, int y) {
                return blendPixelFor<decltype(m)::value>(d, s, x, y);
            });
        });
    }

private:
    std::uint32_t mode_ = BLEND_MODE_MULTIPLY;
};

// Single-input kernel over whole rows in the input's own format.
template <typename RowFn>
Surface mapRows(const Surface& in, RowFn&& fn)
{
    const Bitmap& s = *in.bitmap;
    // Alpha-only and 16-bit inputs keep their format; everything else, float surfaces included,
    // comes out as 8-bit BGRA.
    const DxgiFormat f = s.GetFormat() == DxgiFormat::A8_UNorm || s.GetFormat() == DxgiFormat::R16G16B16A16_UNorm
        ? s.GetFormat()
        : DxgiFormat::B8G8R8A8_UNorm;
    BitmapPtr out = Bitmap::Create(s.GetPixelSize(), f, AlphaMode::Premultiplied, BITMAP_OPTIONS_TARGET);
    if (!out)
        return {};
    const int w = s.width();
    parallelRows(s.height(), [&](int y) {
        thread_local std::vector<F4> buf;
        buf.resize(std::size_t(w));
        loadRow(s, y, 0, w, buf.data());
        // The function changes the loaded row in place, so one that does nothing turns this into a
        // plain copy, which the blurs use for a deviation of zero.
        fn(buf.data(), w);
        storeRow(*out, y, 0, w, buf.data());
    });
    return {out, in.clampEdges};
}

class PremultiplyEffect : public Effect {
public:
    PremultiplyEffect() : Effect(1) {}

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        // Expects straight colours: 0.8 at alpha 0.5 becomes 0.4. Running it on pixels that are
        // already premultiplied would darken every translucent one a second time.
        return mapRows(in[0], [](F4* p, int n) {
            for (int i = 0; i < n; ++i) {
                p[i].r *= p[i].a;
                p[i].g *= p[i].a;
                p[i].b *= p[i].a;
            }
        });
    }
};

class ScaleEffect : public Effect {
public:
    ScaleEffect() : Effect(1)
    {
        // The order of these calls sets the property indices, from 0 for the scale to 4 for the
        // sharpness, so inserting one in the middle would renumber the ones after it.
        addVector2(scale_);
        addVector2(center_);
        addUInt(&interpolation_, 0, 5);
        addUInt(&border_, 0, 1);
        addFloat(&sharpness_, 0, 1);
    }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        const Bitmap& s = *in[0].bitmap;
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // scales; addVector2 lets all of them through.
        if (!(scale_[0] > 0) || !(scale_[1] > 0))
            return {};
        // Sizes round to the nearest pixel with halves going up, so 101 pixels at 0.5 give 51, and
        // a tiny scale still leaves one pixel.
        const int ow = std::max(1, int(std::lround(s.width() * double(scale_[0]))));
        const int oh = std::max(1, int(std::lround(s.height() * double(scale_[1]))));
        const DxgiFormat f = s.GetFormat() == DxgiFormat::A8_UNorm || s.GetFormat() == DxgiFormat::R16G16B16A16_UNorm
            ? s.GetFormat()
            : DxgiFormat::B8G8R8A8_UNorm;
        BitmapPtr out = newSurface(SizeU{std::uint32_t(ow), std::uint32_t(oh)}, f);
        if (!out)
            return {};
        // Scaling runs in two passes through this object: every source row is handed to rowStep,
        // then columnRow produces each output row. The second pass has no other source of pixels,
        // so it may start only once the first has covered all the source rows.
        const ScaleRows scale(s.width(), s.height(), ow, oh, scale_[0], scale_[1], interpolation_, 0);
        parallelRows(s.height(), [&](int y) {
            thread_local std::vector<F4> row;
            row.resize(std::size_t(s.width()));
            loadRow(s, y, 0, s.width(), row.data());
            scale.rowStep(y, row.data());
        });
        parallelRows(oh, [&](int y) {
            thread_local std::vector<F4> row;
            row.resize(std::size_t(ow));
            scale.columnRow(y, row.data());
            storeRow(*out, y, 0, ow, row.data());
        });
        return {out, in[0].clampEdges};
    }

private:
    float scale_[2] = {1, 1};
    float center_[2] = {0, 0};
    std::uint32_t interpolation_ = 1;
    std::uint32_t border_ = 0;
    float sharpness_ = 0;
};

class GaussianBlurEffect : public Effect {
public:
    // The deviation has no upper bound of its own (blur radii times a render
    // scale pass 250); the kernel is bounded by the image instead.  Beyond the
    // input counts as transparent, or as its edge after a border effect, and
    // the output keeps the input's rectangle: that is the hard border, and on
    // surfaces of the input's size the soft border's pixels are the same.
    GaussianBlurEffect() : Effect(1)
    {
        addFloat(&sigma_, 0, 1e6f);
        addUInt(&optimization_, 0, 2);
        addUInt(&border_, 0, 1);
    }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        // A zero deviation would have no usable kernel; the input is copied instead, with its edge
        // flag kept.
        if (sigma_ <= 0)
            return mapRows(in[0], [](F4*, int) {});
        const Bitmap& s = *in[0].bitmap;
        const int w = s.width(), h = s.height();
        // A blur wider than the picture gains nothing from a larger kernel, so the deviation stops
        // at the longer side: 250 on a 100 x 50 image becomes 100.
        const float sigma = std::min(sigma_, float(std::max(w, h)));
        BitmapPtr out = newSurface(s.GetPixelSize(), GaussianRows::OutputFormat(s.GetFormat()));
        if (!out)
            return {};
        const GaussianRows blur(sigma, w, h, in[0].clampEdges, sigma >= 3.0f ? 1 : 2);
        // Rows in pairs, which the box form takes in one pass.
        parallelRows((h + 1) / 2, [&](int pair) {
            thread_local std::vector<F4> a, b;
            a.resize(std::size_t(w));
            b.resize(std::size_t(w));
            const int y = 2 * pair;
            loadRow(s, y, 0, w, a.data());
            // An odd height leaves the last pair with one row. With h = 5 there are 3 pairs, and
            // the third holds row 4 alone, which takes the single-row step.
            if (y + 1 < h) {
                loadRow(s, y + 1, 0, w, b.data());
                blur.rowStepPair(y, a.data(), b.data());
            } else {
                blur.rowStep(y, a.data());
            }
        });
        // The column pass works on what the row steps left in blur, so it has to wait until every
        // row has gone through.
        blur.columns(*out);
        return {out, in[0].clampEdges};
    }

private:
    float sigma_ = 3.0f;
    std::uint32_t optimization_ = 1;
    std::uint32_t border_ = BORDER_MODE_SOFT;
};

class DirectionalBlurEffect : public Effect {
public:
    DirectionalBlurEffect() : Effect(1)
    {
        addFloat(&sigma_, 0, 1e6f);
        addFloat(&angle_, -1e9f, 1e9f);
        addUInt(&optimization_, 0, 2);
        addUInt(&border_, 0, 1);
    }

protected:
    // A Gaussian along one direction, sampled bilinearly.
    Surface Render(const std::vector<Surface>& in) override
    {
        if (sigma_ <= 0)
            return mapRows(in[0], [](F4*, int) {});
        const Bitmap& s = *in[0].bitmap;
        const int w = s.width(), h = s.height();
        int r = 0;
        // The kernel holds 2r + 1 weights, with the middle one at index r. Capping the deviation
        // at the longer side keeps the number of taps bounded too.
        const std::vector<float> k = gaussianKernel(std::min(sigma_, float(std::max(w, h))), &r);
        const float rad = angle_ * 3.14159265358979f / 180.0f;
        // The sine is negated because y grows downwards in the image, so a positive angle turns
        // anticlockwise as seen: 90 degrees points up.
        const float dx = std::cos(rad), dy = -std::sin(rad);
        const bool clamp = in[0].clampEdges;
        const DxgiFormat f = s.GetFormat() == DxgiFormat::R16G16B16A16_UNorm || s.GetFormat() == DxgiFormat::A8_UNorm
            ? s.GetFormat()
            : DxgiFormat::B8G8R8A8_UNorm;
        BitmapPtr out = newSurface(s.GetPixelSize(), f);
        if (!out)
            return Surface{};
        // Every pixel takes its samples at the same offsets along the line, so
        // the bilinear taps are one sparse kernel: whole-pixel offsets with
        // their weights, those shared by neighbouring samples added up.
        struct Tap {
            int x, y;
            float weight;
        };
        std::vector<Tap> taps;
        // Taps of zero weight are left out, so a blur along exact pixel steps gets one tap per
        // sample instead of four. Taps at the same offset are merged, which saves reading the same
        // pixel twice.
        auto addTap = [&](int x, int y, float weight) {
            if (weight == 0)
                return;
            for (Tap& t : taps)
                if (t.x == x && t.y == y) {
                    t.weight += weight;
                    return;
                }
            taps.push_back({x, y, weight});
        };
        // Each sample spreads its weight over the four pixels around it. At 45 degrees, i = 1
        // lands at (0.707, -0.707), so x0 = 0, y0 = -1, ax = 0.707 and ay = 0.293. The shares are
        // 0.207 at (0, -1), 0.5 at (1, -1), 0.086 at (0, 0) and 0.207 at (1, 0); they add up to 1,
        // so the kernel's total is unchanged.
        for (int i = -r; i <= r; ++i) {
            const float fx = dx * float(i), fy = dy * float(i);
            const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
            const float ax = fx - float(x0), ay = fy - float(y0);
            const float c = k[std::size_t(i + r)];
            addTap(x0, y0, (1 - ax) * (1 - ay) * c);
            addTap(x0 + 1, y0, ax * (1 - ay) * c);
            addTap(x0, y0 + 1, (1 - ax) * ay * c);
            addTap(x0 + 1, y0 + 1, ax * ay * c);
        }
        // Starting from 0 keeps left and top at or below zero and right and bottom at or above it,
        // so the margins derived from them are never negative.
        int left = 0, right = 0, top = 0, bottom = 0;
        for (const Tap& t : taps) {
            left = std::min(left, t.x), right = std::max(right, t.x);
            top = std::min(top, t.y), bottom = std::max(bottom, t.y);
        }
        std::vector<float> weights;
        for (const Tap& t : taps)
            weights.push_back(t.weight);
        constexpr int kSegment = 128, kBand = 16;
        // The picture framed by the kernel's reach (transparent, or its edge
        // pixels repeated when the edges are clamped) lets every pixel run
        // the kernel tap by tap over row segments: the sums and their order
        // of the pixel-by-pixel form below, which a kernel reaching far past
        // a small picture still takes near the edges.
        const int padL = -left, padR = right, padT = -top, padB = bottom;
        const std::int64_t pw = std::int64_t(w) + padL + padR, ph = std::int64_t(h) + padT + padB;
        // The frame is used only while it holds at most three times the picture's pixels. A 1000 x
        // 1000 image with a horizontal reach of 100 needs 1200 x 1000 and qualifies; a 100 x 100
        // image with a reach of 100 on all sides needs 300 x 300 and does not. The sizes are
        // 64-bit so that the products cannot overflow an int.
        const bool framedRoad = pw * ph <= 3 * std::int64_t(w) * h;
        thread_local std::vector<F4> framed;
        std::vector<F4> src;
        const F4* origin = nullptr;
        std::ptrdiff_t stride = w;
        if (framedRoad) {
            framed.resize(std::size_t(pw * ph));
            // The workers must go through this pointer. A lambda does not capture a thread_local
            // variable, so naming framed inside it would reach each worker's own vector instead of
            // the one sized here.
            F4* plane = framed.data();
            parallelRows(int(ph), [&](int py) {
                F4* row = plane + std::ptrdiff_t(py) * pw;
                const int sy = py - padT;
                // Resizing keeps old contents, so every row of the frame is written in full: rows
                // outside the picture are cleared here, and the others get both margins filled
                // below.
                if (!clamp && (sy < 0 || sy >= h)) {
                    std::fill(row, row + pw, F4{0, 0, 0, 0});
                    return;
                }
                loadRow(s, std::clamp(sy, 0, h - 1), 0, w, row + padL);
                const F4 first = clamp ? row[padL] : F4{0, 0, 0, 0}, last = clamp ? row[padL + w - 1] : F4{0, 0, 0, 0};
                std::fill(row, row + padL, first);
                std::fill(row + padL + w, row + pw, last);
            });
            stride = std::ptrdiff_t(pw);
            // Points at the picture's pixel (0, 0) inside the frame, so a tap with a negative
            // offset lands in the margin and not before the buffer.
            origin = plane + std::ptrdiff_t(padT) * stride + padL;
        } else {
            src.resize(std::size_t(w) * std::size_t(h));
            parallelRows(h, [&](int y) { loadRow(s, y, 0, w, src.data() + std::size_t(y) * std::size_t(w)); });
            origin = src.data();
        }
        // Reads from src, which is filled only when there is no frame. With a frame every pixel
        // counts as inner, so the pixel-by-pixel form that calls this never runs.
        auto at = [&](int x, int y) -> F4 {
            if (x < 0 || y < 0 || x >= w || y >= h) {
                if (!clamp)
                    return F4{0, 0, 0, 0};
                x = std::clamp(x, 0, w - 1);
                y = std::clamp(y, 0, h - 1);
            }
            return src[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        };
        std::vector<std::ptrdiff_t> offsets;
        // Each tap becomes one distance in pixels: with a stride of 1200, the tap (1, -1) is
        // -1199.
        for (const Tap& t : taps)
            offsets.push_back(std::ptrdiff_t(t.y) * stride + t.x);
        // Inside the image the kernel runs tap by tap over a row segment
        // (one source row segment each, in order); the edges go pixel by
        // pixel.  A worker takes a band of rows and runs it segment by
        // segment: the source rows a long kernel reaches for one row are
        // mostly those of the next, so a segment's window of them stays in
        // the cache through the band.
        const int innerFirst = framedRoad ? 0 : std::max(0, -top);
        // Without a frame, the inner area is where every tap stays within the picture. When the
        // kernel reaches farther than the picture allows, the lower bounds make this area empty
        // rather than inverted, and all pixels take the slower form.
        const int innerEnd = framedRoad ? h : std::max(innerFirst, h - bottom);
        const int x0 = framedRoad ? 0 : std::min(w, -left), x1 = framedRoad ? w : std::max(x0, w - right);
        parallelRows((h + kBand - 1) / kBand, [&](int band) {
            const int y0 = band * kBand, y1 = std::min(h, y0 + kBand);
            thread_local std::vector<F4> rows;
            thread_local std::vector<const float*> from;
            rows.resize(std::size_t(kBand) * std::size_t(w));
            from.resize(taps.size());
            // Limits the inner rows to this band; for a band wholly above or below them both ends
            // coincide and the fast loops do nothing.
            const int i0 = std::clamp(y0, innerFirst, innerEnd), i1 = std::clamp(y1, innerFirst, innerEnd);
            // accumulateTaps adds to what is already there, so the inner part must start from
            // zero. The edge pixels need no clearing, as each is assigned outright later.
            for (int y = i0; y < i1; ++y)
                std::fill(rows.begin() + std::ptrdiff_t(y - y0) * w + x0, rows.begin() + std::ptrdiff_t(y - y0) * w + x1,
                          F4{0, 0, 0, 0});
            for (int s0 = x0; s0 < x1; s0 += kSegment) {
                // Counted in floats, four to a pixel, because the kernel call sees the pixels as a
                // flat run of floats starting at r.
                const std::size_t n = 4 * std::size_t(std::min(kSegment, x1 - s0));
                for (int y = i0; y < i1; ++y) {
                    const F4* row = origin + std::ptrdiff_t(y) * stride + s0;
                    for (std::size_t t = 0; t < taps.size(); ++t)
                        from[t] = &(row + offsets[t])->r;
                    accumulateTaps(&rows[std::size_t(y - y0) * std::size_t(w) + std::size_t(s0)].r, from.data(),
                                   weights.data(), taps.size(), n);
                }
            }
            for (int y = y0; y < y1; ++y) {
                F4* row = rows.data() + std::size_t(y - y0) * std::size_t(w);
                const bool innerRow = y >= innerFirst && y < innerEnd;
                // A row outside the inner range gets a = b = w, so nothing in it counts as done
                // and each of its pixels is computed below.
                const int a = innerRow ? x0 : w, b = innerRow ? x1 : w;
                clampPremultipliedRow(row + a, b - a);
                for (int x = 0; x < w; ++x) {
                    // Jumps over the pixels the segments have already summed. With w = 1000 and a
                    // reach of 10 both ways, x runs from 0 to 9, skips from 10 to 990 and ends at
                    // 999.
                    if (x == a)
                        x = b;
                    if (x >= w)
                        break;
                    F4 acc{0, 0, 0, 0};
                    for (const Tap& t : taps) {
                        const F4 p = at(x + t.x, y + t.y);
                        acc.r += p.r * t.weight, acc.g += p.g * t.weight, acc.b += p.b * t.weight,
                            acc.a += p.a * t.weight;
                    }
                    row[x] = clampPremultiplied(acc);
                }
                storeRow(*out, y, 0, w, row);
            }
        });
        // The flag is passed on so that a second blur after this one also continues the edges
        // instead of fading them.
        return Surface{out, clamp};
    }

private:
    float sigma_ = 3.0f;
    float angle_ = 0;
    std::uint32_t optimization_ = 1;
    std::uint32_t border_ = BORDER_MODE_SOFT;
};

class MorphologyEffect : public Effect {
public:
    MorphologyEffect() : Effect(1)
    {
        addUInt(&mode_, 0, 1);
        addUInt(&width_, 1, 100);
        addUInt(&height_, 1, 100);
    }

protected:
    // Erode is a minimum (dilate a maximum) over a width x height window of
    // each premultiplied channel; beyond the edges nothing counts.  Each
    // line runs the van Herk / Gil-Werman form: block-wise running minima
    // from both ends, so a pixel costs the same for any window.
    template <typename Pick>
    static void windowLine(const F4* src, std::ptrdiff_t step, F4* dst, std::ptrdiff_t dstep, int n, int r, F4 neutral,
                           Pick pick, std::vector<F4>& g, std::vector<F4>& hh)
    {
        // The line is padded by r neutral values at both ends and then rounded up to whole blocks
        // of the window size k. For n = 5 and r = 1 that is k = 3, padded = 7 and len = 9.
        const int k = 2 * r + 1, padded = n + 2 * r;
        const int len = ((padded + k - 1) / k) * k;
        g.resize(std::size_t(len));
        hh.resize(std::size_t(len));
        auto at = [&](int i) { return i >= r && i < r + n ? src[std::ptrdiff_t(i - r) * step] : neutral; };
        auto both = [&](const F4& a, const F4& b) { return F4{pick(a.r, b.r), pick(a.g, b.g), pick(a.b, b.b), pick(a.a, b.a)}; };
        for (int b0 = 0; b0 < len; b0 += k) {
            // Within each block, g runs from the start up to each position and hh from each
            // position to the block's end. A window of k values spans at most two blocks, so the
            // end of one and the start of the next cover it: with k = 3, output 1 needs positions
            // 1 to 3, which are hh[1] for 1 and 2, and g[3] for 3. A window matching one block
            // counts values twice, which does not alter a minimum or maximum.
            g[std::size_t(b0)] = at(b0);
            for (int i = 1; i < k; ++i)
                g[std::size_t(b0 + i)] = both(g[std::size_t(b0 + i - 1)], at(b0 + i));
            hh[std::size_t(b0 + k - 1)] = at(b0 + k - 1);
            for (int i = k - 2; i >= 0; --i)
                hh[std::size_t(b0 + i)] = both(hh[std::size_t(b0 + i + 1)], at(b0 + i));
        }
        // Output x covers padded positions x .. x + 2r.
        for (int x = 0; x < n; ++x)
            dst[std::ptrdiff_t(x) * dstep] = both(hh[std::size_t(x)], g[std::size_t(x + 2 * r)]);
    }

    Surface Render(const std::vector<Surface>& in) override
    {
        const Bitmap& s = *in[0].bitmap;
        const int w = s.width(), h = s.height();
        // The window is always odd, 2 * (size / 2) + 1, so that it centres on its pixel: sizes 2
        // and 3 both cover three pixels, and size 1 leaves that direction alone.
        const int rx = int(width_) / 2, ry = int(height_) / 2;
        const bool erode = mode_ == 0;
        // These lie outside the range 0..1, so padding loses every comparison with such a pixel.
        // Each window contains its own pixel, so the neutral value is not what gets stored.
        const F4 neutral = erode ? F4{2, 2, 2, 2} : F4{-1, -1, -1, -1};
        auto pick = [erode](float a, float b) { return erode ? std::min(a, b) : std::max(a, b); };
        BitmapPtr out = newSurface(s.GetPixelSize(), s.GetFormat() == DxgiFormat::R16G16B16A16_UNorm ? s.GetFormat() : DxgiFormat::B8G8R8A8_UNorm);
        if (!out)
            return {};
        // A window of one pixel along a line picks each value with itself,
        // which leaves it as it is: that pass is left out, and without the
        // column pass the rows go straight to the output.
        std::vector<F4> mid(ry > 0 ? std::size_t(w) * std::size_t(h) : 0);
        parallelRows(h, [&](int y) {
            thread_local std::vector<F4> g, hh, row, line;
            row.resize(std::size_t(w));
            loadRow(s, y, 0, w, row.data());
            // Follows where the finished row is. With a column pass the result goes to mid,
            // filtered or merely copied; without one it stays in line or row and is stored at
            // once. The row minima can be combined by columns afterwards because the minimum of a
            // rectangle is the minimum of its rows' minima, and likewise for maxima.
            F4* to = row.data();
            if (rx > 0) {
                line.resize(std::size_t(w));
                to = ry > 0 ? mid.data() + std::size_t(y) * std::size_t(w) : line.data();
                windowLine(row.data(), 1, to, 1, w, rx, neutral, pick, g, hh);
            } else if (ry > 0) {
                std::copy_n(row.data(), w, mid.data() + std::size_t(y) * std::size_t(w));
            }
            if (ry == 0)
                storeRow(*out, y, 0, w, to);
        });
        if (ry == 0)
            return {out, in[0].clampEdges};
        // Columns in stripes: a stripe is copied out of the plane once and
        // its columns run in the thread's cache rather than a cache line
        // per pixel.
        constexpr int kStripe = 16;
        parallelRows((w + kStripe - 1) / kStripe, [&](int stripe) {
            thread_local std::vector<F4> g, hh, from, to;
            // The last stripe may be narrower. Its width is also the step between the rows of the
            // copy, so column c starts at offset c and advances by sw.
            const int x0 = stripe * kStripe, sw = std::min(w, x0 + kStripe) - x0;
            from.resize(std::size_t(sw) * std::size_t(h));
            to.resize(from.size());
            for (int y = 0; y < h; ++y)
                std::copy_n(mid.data() + std::size_t(y) * std::size_t(w) + std::size_t(x0), sw,
                            from.data() + std::size_t(y) * std::size_t(sw));
            for (int c = 0; c < sw; ++c)
                windowLine(from.data() + c, sw, to.data() + c, sw, h, ry, neutral, pick, g, hh);
            for (int y = 0; y < h; ++y)
                storeRow(*out, y, x0, sw, to.data() + std::size_t(y) * std::size_t(sw));
        });
        return {out, in[0].clampEdges};
    }

private:
    std::uint32_t mode_ = 0;
    std::uint32_t width_ = 1;
    std::uint32_t height_ = 1;
};

class BorderEffect : public Effect {
public:
    BorderEffect() : Effect(1)
    {
        addUInt(&edgeX_, 0, 2);
        addUInt(&edgeY_, 0, 2);
    }

protected:
    // Only the clamp mode is used: the input then samples its edge pixels
    // beyond its rectangle.
    Surface Render(const std::vector<Surface>& in) override { return Surface{in[0].bitmap, true}; }

private:
    std::uint32_t edgeX_ = 0;
    std::uint32_t edgeY_ = 0;
};

// The 2-D affine transform: the input drawn through a 3x2 matrix onto a
// surface of its own size (what moves beyond it is cut off), sampled by
// nearest neighbour (mode 0) or bilinearly (any other mode); outside the
// input is transparent.
class AffineTransformEffect : public Effect {
public:
    AffineTransformEffect() : Effect(1)
    {
        addUInt(&interpolation_, 0, 5);
        addUInt(&border_, 0, 1);
        addProperty(Property{24,
                             [this](const void* d) {
                                 std::memcpy(&matrix_, d, 24);
                                 return S_OK;
                             },
                             [this](void* d) { std::memcpy(d, &matrix_, 24); }});
        addFloat(&sharpness_, 0, 1);
    }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        const Bitmap& s = *in[0].bitmap;
        const int w = s.width(), h = s.height();
        const Matrix3x2F& m = matrix_;
        // Near zero the matrix flattens the picture to a line or a point and has no usable
        // inverse, so the rows below stay transparent instead of dividing by it.
        const float det = m._11 * m._22 - m._12 * m._21;
        BitmapPtr out = newSurface(s.GetPixelSize(), s.GetFormat() == DxgiFormat::R16G16B16A16_UNorm
                                                         ? DxgiFormat::R16G16B16A16_UNorm
                                                         : DxgiFormat::B8G8R8A8_UNorm);
        if (!out)
            return {};
        // The whole input is loaded first because a rotation can make one output row read from any
        // of its rows.
        std::vector<F4> src(std::size_t(w) * std::size_t(h));
        parallelRows(h, [&](int y) { loadRow(s, y, 0, w, src.data() + std::size_t(y) * std::size_t(w)); });
        auto at = [&](int x, int y) {
            return x < 0 || y < 0 || x >= w || y >= h ? F4{0, 0, 0, 0} : src[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        };
        const bool nearest = interpolation_ == 0;
        parallelRows(h, [&](int y) {
            thread_local std::vector<F4> row;
            row.assign(std::size_t(w), F4{0, 0, 0, 0});
            if (std::fabs(det) > 1e-12f)
                for (int x = 0; x < w; ++x) {
                    // The inverse maps an output pixel centre into the input.
                    const float ox = float(x) + 0.5f - m._31, oy = float(y) + 0.5f - m._32;
                    // Working backwards from the output gives each pixel exactly one value, with
                    // no gaps when enlarging. For a scale of 2 without offset det is 4, and x = 5
                    // gives 5.5 * 2 / 4 = 2.75: nearest takes input pixel 2, while bilinear mixes
                    // pixels 2 and 3 with ax = 0.25.
                    const float ix = (ox * m._22 - oy * m._21) / det, iy = (oy * m._11 - ox * m._12) / det;
                    if (nearest) {
                        row[std::size_t(x)] = at(int(std::floor(ix)), int(std::floor(iy)));
                        continue;
                    }
                    // Pixel centres lie at halves, so half a pixel is taken off before splitting
                    // into index and fraction. Under the identity matrix the fractions are then 0
                    // and the picture comes through unblurred.
                    const float fx = ix - 0.5f, fy = iy - 0.5f;
                    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
                    const float ax = fx - float(x0), ay = fy - float(y0);
                    const F4 a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
                    auto mix = [&](float p, float q, float r, float t) {
                        return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + t * ax) * ay;
                    };
                    row[std::size_t(x)] = {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                                           mix(a.a, b.a, c.a, d.a)};
                }
            storeRow(*out, y, 0, w, row.data());
        });
        // The picture may now lie anywhere within the surface, so an edge flag on the input no
        // longer applies and is dropped.
        return {out, false};
    }

private:
    std::uint32_t interpolation_ = 1;
    std::uint32_t border_ = 0;
    Matrix3x2F matrix_;
    float sharpness_ = 0;
};

} // namespace

// The effect classes are local to this source, so callers get them through these functions. Each
// call makes a separate effect with default properties, and each function fits Factory::Creator as
// it stands.
EffectPtr CreateAffineTransformEffect() { return std::make_shared<AffineTransformEffect>(); }
EffectPtr CreateCompositeEffect() { return std::make_shared<CompositeEffect>(); }
EffectPtr CreateBlendEffect() { return std::make_shared<BlendEffect>(); }
EffectPtr CreateArithmeticCompositeEffect() { return std::make_shared<ArithmeticCompositeEffect>(); }
EffectPtr CreatePremultiplyEffect() { return std::make_shared<PremultiplyEffect>(); }
EffectPtr CreateScaleEffect() { return std::make_shared<ScaleEffect>(); }
EffectPtr CreateGaussianBlurEffect() { return std::make_shared<GaussianBlurEffect>(); }
EffectPtr CreateDirectionalBlurEffect() { return std::make_shared<DirectionalBlurEffect>(); }
EffectPtr CreateMorphologyEffect() { return std::make_shared<MorphologyEffect>(); }
EffectPtr CreateBorderEffect() { return std::make_shared<BorderEffect>(); }

} // namespace gfx
