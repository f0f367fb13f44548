#pragma once

#include "gfx/DeviceContext.h"
#include "gfx/Effect.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "gfx/ResourceTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gfx {

// An evaluated input as premultiplied float pixels, fetched 1:1 (point
// sampling) and transparent beyond its edges, or clamped after a border
// effect.
struct Plane {
    int width = 0, height = 0;
    bool clamp = false;
    std::vector<F4> px;

    F4 at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            if (!clamp || width == 0 || height == 0)
                return F4{0, 0, 0, 0};
            x = std::clamp(x, 0, width - 1);
            y = std::clamp(y, 0, height - 1);
        }
        return px[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
    F4 edge(int x, int y) const
    {
        return px[std::size_t(std::clamp(y, 0, height - 1)) * std::size_t(width) + std::size_t(std::clamp(x, 0, width - 1))];
    }
    // Bilinear at a position in pixels (pixel centres at i + 0.5).  Kept
    // inline in the per-pixel loops that call it: a call a pixel cost more
    // than the arithmetic.
    [[gnu::always_inline]] F4 bilinear(float x, float y) const
    {
        const float fx = x - 0.5f, fy = y - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float ax = fx - float(x0), ay = fy - float(y0);
        F4 a, b, c, d;
        if (x0 >= 0 && y0 >= 0 && x0 < width - 1 && y0 < height - 1) {
            // All four inside: no edge rule to ask.
            const F4* p = px.data() + std::size_t(y0) * std::size_t(width) + std::size_t(x0);
            a = p[0], b = p[1], c = p[width], d = p[width + 1];
        } else {
            a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
        }
        auto mix = [&](float p, float q, float r, float s) {
            return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + s * ax) * ay;
        };
        return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
    }
};

// Every kernel sees premultiplied colour.  A kernel that moves, mixes or
// masks pixels works on them as they are (mixing premultiplied colour is the
// correct interpolation); a kernel whose formula acts on colour values takes
// them straight with unpremultiply(), and gives them back with premultiply()
// at the alpha it decides.  All kernels follow this one rule.
inline F4 unpremultiply(const F4& p)
{
    if (p.a <= 0)
        return F4{0, 0, 0, 0};
    const float k = 1.0f / p.a;
    return {std::min(p.r * k, 1.0f), std::min(p.g * k, 1.0f), std::min(p.b * k, 1.0f), p.a};
}
inline float clamp01(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }
inline F4 premultiply(float r, float g, float b, float a)
{
    a = clamp01(a);
    return {clamp01(r) * a, clamp01(g) * a, clamp01(b) * a, a};
}
inline F4 scaled(const F4& p, float k) { return {p.r * k, p.g * k, p.b * k, p.a * k}; }
inline F4 lerp4(const F4& a, const F4& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline float luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }
inline float smoothstep(float e0, float e1, float x)
{
    if (e1 <= e0)
        return x < e0 ? 0.0f : 1.0f;
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// A fixed hash of integer positions and a seed to [0, 1): the same on every
// run and for any split of rows between threads.
inline float hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return float(h >> 8) * (1.0f / 16777216.0f);
}

// The program's own effects: a named class with a property block laid out
// as its kernel reads it (4-byte values at fixed offsets), named inputs, and
// resource textures by index.  The output covers input 0's rectangle; a
// second input is read where it overlaps it.
class CustomEffect : public Effect {
public:
    CustomEffect(std::string name, std::vector<std::string> inputNames, std::uint32_t blockSize);

    const std::string& GetName() const { return name_; }
    const std::vector<std::string>& GetInputNames() const { return inputNames_; }
    // The property block byte for byte: the kernel's constants.
    std::vector<std::uint8_t> GetConstantBuffer() const;
    void SetResourceTexture(std::uint32_t index, ResourceTexturePtr texture) { textures_[index] = std::move(texture); }
    ResourceTexturePtr GetResourceTexture(std::uint32_t index) const;

protected:
    // Setter rules: a clamp with NaN to the lower bound (optionally after
    // v * mul + add), the switch (1 or more gives 1, anything else 0), a
    // float stored unchanged, a 32-bit integer stored unchanged.  Initial
    // values are stored as given, whatever the rule.
    void addClamped(std::uint32_t offset, float lo, float hi, float initial, float mul = 1.0f, float add = 0.0f);
    // The first `count` properties as floats at offsets 0, 4, 8..., each
    // clamped to 0..1 and starting at 0: most kinds begin this way.
    void addFractions(std::uint32_t count);
    void addSwitch(std::uint32_t offset, float initial);
    void addUnchanged(std::uint32_t offset, float initial);
    void addInt32(std::uint32_t offset, std::int32_t initial);
    void addVector2At(std::uint32_t offset, float x, float y);
    float constant(std::uint32_t offset) const;
    std::int32_t constantInt(std::uint32_t offset) const;
    void setConstant(std::uint32_t offset, float v);

    static Plane toPlane(const Surface& s);
    // The output of a kernel over input 0: its size, 16-bit when it is.
    BitmapPtr outputLike(const Surface& in0);
    // Runs shade(x, y) -> premultiplied F4 for every output pixel, rows in
    // parallel, into out.
    template <typename Shade>
    static Surface shadeRows(const BitmapPtr& out, Shade&& shade)
    {
        if (!out)
            return {};
        const int w = out->width();
        parallelRows(out->height(), [&](int y) {
            thread_local std::vector<F4> row;
            row.resize(std::size_t(w));
            for (int x = 0; x < w; ++x)
                row[std::size_t(x)] = shade(x, y);
            storeRow(*out, y, 0, w, row.data());
        });
        return {out, false};
    }
    // The common case: one pixel of input 0 in, one pixel out, with its
    // position.
    template <typename Fn>
    Surface mapPixels(const Surface& in0, Fn&& fn)
    {
        const Bitmap& s = *in0.bitmap;
        BitmapPtr out = outputLike(in0);
        if (!out)
            return {};
        const int w = s.width();
        parallelRows(s.height(), [&](int y) {
            thread_local std::vector<F4> row;
            row.resize(std::size_t(w));
            loadRow(s, y, 0, w, row.data());
            for (int x = 0; x < w; ++x)
                row[std::size_t(x)] = fn(row[std::size_t(x)], x, y);
            storeRow(*out, y, 0, w, row.data());
        });
        return {out, false};
    }

private:
    std::string name_;
    std::vector<std::string> inputNames_;
    std::vector<std::uint8_t> block_;
    std::map<std::uint32_t, ResourceTexturePtr> textures_;
};

// Registers class T (with kClassId and a default constructor) on a factory;
// registering again replaces the same creator and succeeds.
template <typename T>
HRESULT RegisterCustomEffect(Factory& factory)
{
    return factory.RegisterEffect(T::kClassId, [] { return EffectPtr(std::make_shared<T>()); });
}

// Declares a custom effect class CD2DEffect<Name> with its class id, its
// registration and creation, and its kernel.
#define VELMORA_CUSTOM_EFFECT(Name)                                                                                   \
    class CD2DEffect##Name : public CustomEffect {                                                                    \
    public:                                                                                                           \
        static constexpr const char* kClassId = #Name;                                                                \
        CD2DEffect##Name();                                                                                           \
        static HRESULT Register(Factory& factory) { return RegisterCustomEffect<CD2DEffect##Name>(factory); }         \
        static EffectPtr CreateInstance() { return std::make_shared<CD2DEffect##Name>(); }                            \
                                                                                                                      \
    protected:                                                                                                        \
        Surface Render(const std::vector<Surface>& in) override;                                                      \
    };

} // namespace gfx
