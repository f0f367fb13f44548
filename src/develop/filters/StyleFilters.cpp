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

Rgb fromColorref(pimage::COLORREF c)
{
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
}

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
    std::atomic<bool> go{true};
    pimage::ForEachRowBlock(0, h, [&](int y, int worker) {
        if (!go.load(std::memory_order_relaxed))
            return false;
        const std::uint8_t* in = source->GetRow(y);
        std::uint8_t* out = output->GetRow(y);
        for (int x = 0; x < w; ++x) {
            if (bits == 64) {
                const auto* s = reinterpret_cast<const std::uint16_t*>(in) + 4 * x;
                auto* d = reinterpret_cast<std::uint16_t*>(out) + 4 * x;
                int r = s[0], g = s[1], b = s[2];
                fn(r, g, b, 65535);
                d[0] = std::uint16_t(r), d[1] = std::uint16_t(g), d[2] = std::uint16_t(b), d[3] = s[3];
            } else {
                const int n = bits / 8;
                const std::uint8_t* s = in + n * x;
                std::uint8_t* d = out + n * x;
                int r = s[2], g = s[1], b = s[0];
                fn(r, g, b, 255);
                d[0] = std::uint8_t(b), d[1] = std::uint8_t(g), d[2] = std::uint8_t(r);
                if (n == 4)
                    d[3] = s[3];
            }
        }
        const int finished = ++done;
        if (worker == 0 && p.progressCallback
            && !p.progressCallback(p.progressContext, std::uint32_t(finished), std::uint32_t(h))) {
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
            const double x = max == 255 ? g * 0.002313725490196078 + r * 0.001176470588235294
                                              + b * 0.00043137254901960784
                                        : r * 4.577706569008927e-6 + g * 9.002822919050888e-6
                                              + b * 1.6784924086366063e-6;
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

// The colour blend: the colour's hue and saturation at the pixel's own
// luminance (Rec. 601 weights), the colour shifted by the luminance
// difference and clipped toward the luminance where it leaves the range.
CDIBRef CAddColor::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CAddSolidColorParams>(source, params);
    if (!p)
        return CDIBRef();
    CDIBRef output = outputFor(source, *p);
    const Rgb c = fromColorref(p->color);
    const double cr = c.r / 255.0, cg = c.g / 255.0, cb = c.b / 255.0;
    const double colourLum = 0.3 * cr + 0.59 * cg + 0.11 * cb;
    const bool ok = !output.IsEmpty() && mapColours(source, output, *p, [&](int& r, int& g, int& b, int max) {
        const double lum = (0.3 * r + 0.59 * g + 0.11 * b) / max;
        const double d = lum - colourLum;
        double v[3] = {cr + d, cg + d, cb + d};
        const double lo = std::min({v[0], v[1], v[2]}), hi = std::max({v[0], v[1], v[2]});
        for (double& x : v) {
            if (lo < 0 && lum - lo > 0)
                x = lum + (x - lum) * lum / (lum - lo);
            if (hi > 1 && hi - lum > 0)
                x = lum + (x - lum) * (1 - lum) / (hi - lum);
        }
        r = std::clamp(int(std::lround(v[0] * max)), 0, max);
        g = std::clamp(int(std::lround(v[1] * max)), 0, max);
        b = std::clamp(int(std::lround(v[2] * max)), 0, max);
    });
    currentInput = CDIBRef();
    return ok ? output : CDIBRef();
}

} // namespace develop
