/*
 * Recolours a picture in three ways: as a blend between two colours chosen by brightness, through
 * a numbered look picture, or by giving it the tint of one colour at its own brightness. The first
 * runs on the CPU, row by row over worker threads, and writes to the caller's destination or a new
 * image. The other two hand RunD2DEffectOnDIB a callback that registers, creates and sets up an
 * effect on the device context. Each Run starts with BeginRun, gives an empty reference when that
 * yields no parameters, and clears currentInput once its work is done.
 */
#include "develop/filters/StyleFilters.h"

#include "pimage/CDIBFactory.h"
#include "pimage/CPhotoEffectResourceSource.h"
#include "pimage/FilterClassTable.h"
#include "pimage/RowBlocks.h"
#include "pimage/RunD2DEffectOnDIB.h"

#include "gfx/DeviceContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

struct Rgb {
    int r, g, b;
};

// Red sits in the lowest byte, so 0x0000FF gives r = 255 and g = b = 0.
Rgb fromColorref(pimage::COLORREF c)
{
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
}

// A given destination must match the source in size and bit depth. A mismatch gives an empty
// reference and does not fall back to a new image.
CDIBRef outputFor(const CDIBRef& source, const CFilterParams& p)
{
    if (!p.destination.IsEmpty())
        return p.destination->GetSize() == source->GetSize() && p.destination->GetBitCount() == source->GetBitCount()
                   ? p.destination
                   : CDIBRef();
    return pimage::GetDIBFactoryHandle()->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                                 source->GetColorCount(), source->GetColorTable());
}

// The rows of a pixel kernel over 24-bit (B G R), 32-bit (B G R A) or
// 64-bit (R G B A) pictures: fn(r, g, b, max) rewrites one pixel's colour,
// alpha is copied.  Progress from the first worker; a stop leaves the rows
// not yet begun unwritten.
template <typename Fn>
bool mapColours(const CDIBRef& source, const CDIBRef& output, const CFilterParams& p, Fn&& fn)
{
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 32 && bits != 64)
        return false;
    const int w = source->GetWidth(), h = source->GetHeight();
    std::atomic<int> done{0};
    // Shared by the workers as a bare stop flag; it guards no other data, so relaxed loads are
    // enough.
    std::atomic<bool> go{true};
    pimage::ForEachRowBlock(0, h, [&](int y, int worker) {
        if (!go.load(std::memory_order_relaxed))
            return false;
        const std::uint8_t* in = source->GetRow(y);
        std::uint8_t* out = output->GetRow(y);
        for (int x = 0; x < w; ++x) {
            if (bits == 64) {
                // The cast comes before the offset, so 4 * x counts 16-bit samples, not bytes.
                const auto* s = reinterpret_cast<const std::uint16_t*>(in) + 4 * x;
                auto* d = reinterpret_cast<std::uint16_t*>(out) + 4 * x;
                int r = s[0], g = s[1], b = s[2];
                fn(r, g, b, 65535);
                // The results are narrowed without a clamp, so fn must keep each channel within
                // 0..max. All three colours were read into locals first, which lets source and
                // output be the same image.
                d[0] = std::uint16_t(r), d[1] = std::uint16_t(g), d[2] = std::uint16_t(b), d[3] = s[3];
            } else {
                const int n = bits / 8;
                const std::uint8_t* s = in + n * x;
                std::uint8_t* d = out + n * x;
                int r = s[2], g = s[1], b = s[0];
                fn(r, g, b, 255);
                d[0] = std::uint8_t(b), d[1] = std::uint8_t(g), d[2] = std::uint8_t(r);
                // A 24-bit pixel has no fourth byte; writing one would hit the next pixel's blue
                // or run past the last pixel.
                if (n == 4)
                    d[3] = s[3];
            }
        }
        // Counts rows finished by all workers, so the reports of worker 0 cover the others' rows
        // too. The last report may fall short of h when another worker finishes last.
        const int finished = ++done;
        if (worker == 0 && p.progressCallback
            && !p.progressCallback(p.progressContext, std::uint32_t(finished), std::uint32_t(h))) {
            // The other workers see this at their next row; rows already under way are completed.
            go = false;
            return false;
        }
        return true;
    });
    return go.load();
}

} // namespace

// ------------------------------------------------------------ gradient map

CGradientMap::CGradientMap()
{
    // The lookup result is dereferenced at once, so the class table must hold an entry of this
    // name.
    SetClassDefaults(*pimage::FindFilterClass("CGradientMap"));
}

CDIBRef CGradientMap::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CGradientMapParams>(source, params);
    if (!p)
        return CDIBRef();
    CDIBRef output = outputFor(source, *p);
    if (!output.IsEmpty()) {
        const Rgb dark = fromColorref(p->colorDark), light = fromColorref(p->colorLight);
        // A stop leaves a partly written picture, which is still the result.
        mapColours(source, output, *p, [&](int& r, int& g, int& b, int max) {
            // Brightness as 0.30 red, 0.59 green and 0.11 blue, with the division by 255 or 65535
            // folded into the weights, so x runs from 0 to about 1. It must be taken before r, g
            // and b are overwritten below.
            const double x = max == 255 ? g * 0.002313725490196078 + r * 0.001176470588235294
                                              + b * 0.00043137254901960784
                                        : r * 4.577706569008927e-6 + g * 9.002822919050888e-6
                                              + b * 1.6784924086366063e-6;
            // 255 * 257 = 65535 stretches an 8-bit end colour to the 16-bit range. With dark.r =
            // 0, light.r = 200 and x = 0.5, r becomes 100 in 8 bits and 25700 in 16.
            const int k = max == 255 ? 1 : 257;
            r = int(dark.r * k * (1 - x) + light.r * k * x);
            g = int(dark.g * k * (1 - x) + light.g * k * x);
            b = int(dark.b * k * (1 - x) + light.b * k * x);
        });
    }
    currentInput = CDIBRef();
    return output;
}

// ------------------------------------------------------------ photo effect

CPhotoEffect::CPhotoEffect()
{
    SetClassDefaults(*pimage::FindFilterClass("CPhotoEffect"));
}

// Gives 0 for an index outside the look table, which Run takes as no look and answers with an
// empty result.
int CPhotoEffect::LookPictureOf(int index)
{
    if (index < 0 || index >= pimage::CPhotoEffectResourceSource::kLookCount)
        return 0;
    return pimage::CPhotoEffectResourceSource().GetEntry(index).picture;
}

CDIBRef CPhotoEffect::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CPhotoEffectParams>(source, params);
    if (!p)
        return CDIBRef();
    const std::uint32_t picture = std::uint32_t(LookPictureOf(p->effect));
    const CDIBRef result = picture ? ApplyLookPicture(source, picture) : CDIBRef();
    currentInput = CDIBRef();
    return result;
}

CDIBRef CPhotoEffect::ApplyLookPicture(const CDIBRef& source, std::uint32_t picture)
{
    if (source.IsEmpty())
        return CDIBRef();
    return pimage::RunD2DEffectOnDIB(
        this, source, source->GetWidth(), source->GetHeight(),
        [picture](const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) {
            std::shared_ptr<gfx::DeviceContext> dc = wrapper ? wrapper->GetDeviceContext() : nullptr;
            gfx::EffectPtr effect;
            // The order matters: the effect class is registered with the factory before it is
            // created by its id, and the effect is checked before its value is set. Any failed
            // step ends in an empty effect.
            if (!dc || !input || !gfx::Succeeded(pimage::RegisterPhotoEffect(*dc->GetFactory()))
                || !gfx::Succeeded(dc->CreateEffect(gfx::CD2DEffectPhotoEffect::kClassId, &effect)) || !effect
                || !gfx::Succeeded(effect->SetValue(0, picture)))
                return gfx::EffectPtr();
            effect->SetInput(0, input, true);
            return effect;
        });
}

// ------------------------------------------------------------ add colour

CAddColor::CAddColor()
{
    SetClassDefaults(*pimage::FindFilterClass("CAddColor"));
}

CD2DEffectAddSolidColor::CD2DEffectAddSolidColor() : gfx::CustomEffect(kClassId, {"Source"}, 16)
{
    // Four floats fill the 16 constant bytes given to the base class; Render reads them back at
    // byte offsets 0, 4, 8 and 12.
    addFractions(4); // Red, Green, Blue, Alpha
}

// Moves each pixel towards the effect's colour shifted to the pixel's own brightness, so light and
// dark are kept while the tint changes.
gfx::Surface CD2DEffectAddSolidColor::Render(const std::vector<gfx::Surface>& in)
{
    if (in.empty() || !in[0].bitmap)
        return {};
    const float colour[3] = {constant(0), constant(4), constant(8)}, alpha = constant(12);
    const float colourLum = 0.3f * colour[0] + 0.59f * colour[1] + 0.11f * colour[2];
    return mapPixels(in[0], [&](const gfx::F4& px, int, int) {
        // A fully transparent pixel has no colour to recover by dividing by alpha, so it passes
        // through unchanged.
        if (px.a <= 0)
            return px;
        const gfx::F4 c = gfx::unpremultiply(px);
        const float lum = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        // The brightness weights add up to 1, so adding d to all three channels moves the colour's
        // brightness to exactly lum.
        const float d = lum - colourLum;
        float v[3] = {colour[0] + d, colour[1] + d, colour[2] + d};
        // Taken before the loop so that all channels shrink towards lum by the same ratio, which
        // keeps the brightness. Red (1, 0, 0) at lum 0.5 has d = 0.2 and becomes (1.2, 0.2, 0.2);
        // the scale 0.5 / 0.7 then gives about (1, 0.286, 0.286), still of brightness 0.5.
        const float lo = std::min({v[0], v[1], v[2]}), hi = std::max({v[0], v[1], v[2]});
        for (float& x : v) {
            if (lo < 0 && lum - lo > 0)
                x = lum + (x - lum) * lum / (lum - lo);
            if (hi > 1 && hi - lum > 0)
                x = lum + (x - lum) * (1 - lum) / (hi - lum);
        }
        // Here alpha is the strength of the tint: 0 keeps the pixel's colour, 1 replaces it. The
        // pixel's own coverage px.a is carried over unchanged.
        return gfx::premultiply(c.r + alpha * (v[0] - c.r), c.g + alpha * (v[1] - c.g), c.b + alpha * (v[2] - c.b),
                                px.a);
    });
}

CDIBRef CAddColor::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CAddSolidColorParams>(source, params);
    if (!p)
        return CDIBRef();
    const Rgb c = fromColorref(p->color);
    // / 256: the colour's bytes as the kernel's fractions, 255 short of 1.
    const float rgb[3] = {float(c.r) * 0.00390625f, float(c.g) * 0.00390625f, float(c.b) * 0.00390625f};
    const CDIBRef result = pimage::RunD2DEffectOnDIB(
        this, source, source->GetWidth(), source->GetHeight(),
        [rgb](const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) {
            std::shared_ptr<gfx::DeviceContext> dc = wrapper ? wrapper->GetDeviceContext() : nullptr;
            gfx::EffectPtr effect;
            if (!dc || !input || !gfx::Succeeded(CD2DEffectAddSolidColor::Register(*dc->GetFactory()))
                || !gfx::Succeeded(dc->CreateEffect(CD2DEffectAddSolidColor::kClassId, &effect)) || !effect)
                return gfx::EffectPtr();
            // The indices follow the order in which the effect's constructor adds its fractions: 0
            // to 2 are red, green and blue, and 3 is the strength.
            for (std::uint32_t i = 0; i < 3; ++i)
                effect->SetValue(i, rgb[i]);
            effect->SetValue(3, kAlpha);
            effect->SetInput(0, input, true);
            return effect;
        });
    currentInput = CDIBRef();
    return result;
}

} // namespace develop
