#include "pimage/LevelFilters.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterParamsMembers.h"
#include "pimage/RowBlocks.h"
#include "pimage/RowRandom.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pimage {

VELMORA_FILTER_PARAMS(CSolarizeParams, threshold == o->threshold && invertAbove == o->invertAbove)
VELMORA_FILTER_PARAMS(CThresholdParams, threshold == o->threshold && keepColors == o->keepColors)
VELMORA_FILTER_PARAMS(CPosterizeParams, levels == o->levels)
VELMORA_FILTER_PARAMS(CAddNoiseParams, density == o->density && amount == o->amount && addTint == o->addTint
                                           && useReferenceColor == o->useReferenceColor && monochrome == o->monochrome
                                           && tintLimit == o->tintLimit && referenceColor == o->referenceColor
                                           && seed == o->seed)

namespace {

bool rowDone(const CFilterParams& p, int row, int height)
{
    return !p.progressCallback
           || p.progressCallback(p.progressContext, std::uint32_t(std::max(row, 0)), std::uint32_t(height)) != 0;
}

// The shared frame of the three per-pixel bodies on 24-bit images.
template <typename Body>
CDIBRef perPixel(CImageFilter&, const CDIBRef& source, const CFilterParams& p, CDIBRef out, Body&& body)
{
    if (out.IsEmpty() || source->GetBitCount() != 24 || out->GetBitCount() != 24)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* d = out->GetRow(y);
        for (int x = 0; x < w; ++x)
            body(s + 3 * x, d + 3 * x);
        if (!rowDone(p, y, h))
            return CDIBRef();
    }
    return out;
}

} // namespace

CDIBRef CSolarize::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CSolarizeParams>(source, params);
    if (!p)
        return CDIBRef();
    const int t = std::clamp(p->threshold, 0, 255);
    const bool above = p->invertAbove != 0;
    CDIBRef out = perPixel(*this, source, *p, MakeLike(source), [&](const std::uint8_t* s, std::uint8_t* d) {
        const int L = (s[0] + s[1] + s[2]) / 3;
        const bool invert = above ? L > t : L < t;
        for (int c = 0; c < 3; ++c)
            d[c] = invert ? std::uint8_t(255 - s[c]) : s[c];
    });
    ReleaseInput();
    return out;
}

std::array<std::uint8_t, 256> CPosterize::Table(int levels)
{
    const float x = float(std::clamp(levels, 2, 255));
    const float step = 256.0f / x, scale = 256.0f / (x - 1.0f);
    std::array<std::uint8_t, 256> table{};
    float c = 0.0f;
    for (int j = 0; j < 256; ++j) {
        if (c > step) {
            table[std::size_t(j)] = std::uint8_t(std::clamp(int((float(j) / step) * scale), 0, 255));
            c = 0.0f;
        } else {
            table[std::size_t(j)] = j == 0 ? 0 : table[std::size_t(j) - 1];
            c += 1.0f;
        }
    }
    return table;
}

CDIBRef CPosterize::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CPosterizeParams>(source, params);
    if (!p)
        return CDIBRef();
    const auto table = Table(p->levels);
    CDIBRef out = perPixel(*this, source, *p, MakeLike(source), [&](const std::uint8_t* s, std::uint8_t* d) {
        for (int c = 0; c < 3; ++c)
            d[c] = table[s[c]];
    });
    ReleaseInput();
    return out;
}

CDIBRef CThreshold::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CThresholdParams>(params);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!p || source.IsEmpty() || !factory)
        return CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 8)
        return CDIBRef();
    currentInput = source;
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBRef out = factory->GetDIB(w, h, bits);
    const int p0 = int(p->progressStart * 100.0), span = int(p->progressEnd * 100.0) - p0;
    // Rows per thread, at least one: short pictures have fewer rows than threads.
    const int R = std::max(1, h / std::max(1, omp_get_max_threads()));
    int reports = 0;
    const int t = p->threshold;
    const bool keep = p->keepColors != 0;
    if (!out.IsEmpty()) {
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            const std::uint8_t* s = source->GetRow(y);
            std::uint8_t* d = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                if (bits == 24) {
                    const int L = (s[3 * x] + s[3 * x + 1] + s[3 * x + 2]) / 3;
                    for (int c = 0; c < 3; ++c)
                        d[3 * x + c] = t >= L ? 0 : keep ? s[3 * x + c] : 255;
                } else {
                    d[x] = t >= s[x] ? 0 : keep ? s[x] : 255;
                }
            }
            if (worker != 0 || y % 10 != 0 || !p->progressCallback)
                return true;
            const int value = p0 + int(std::lround(double(reports++) * 10.0 / R * span));
            return p->progressCallback(p->progressContext, std::uint32_t(std::max(value, 0)), 100) != 0;
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

CDIBRef CAddNoise::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CAddNoiseParams>(params);
    if (!p || source.IsEmpty() || source->GetBitCount() != 24)
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    const int d = std::clamp(p->density, 1, 1000), a = std::clamp(p->amount, 1, 255);
    const int seed = std::clamp(p->seed, 1, 999);
    const unsigned tint[3] = {32767u / std::max(1u, unsigned(p->tintLimit & 0xFF)),
                              32767u / std::max(1u, unsigned((p->tintLimit >> 8) & 0xFF)),
                              32767u / std::max(1u, unsigned((p->tintLimit >> 16) & 0xFF))}; // R, G, B
    const int refR = int(p->referenceColor & 0xFF), refG = int((p->referenceColor >> 8) & 0xFF),
              refB = int((p->referenceColor >> 16) & 0xFF);
    const int D = 2 * a, half = D / 2, s = 32767 / D;
    const int w = source->GetWidth(), h = source->GetHeight();
    if (!out.IsEmpty()) {
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            // Each row has its own sequence: the picture is a fixed function
            // of the seed whatever the thread count.
            CrtRandom random(RowRandom::RowSeed(std::uint32_t(seed), y));
            const std::uint8_t* src = source->GetRow(y);
            std::uint8_t* dst = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                const int B = src[3 * x], G = src[3 * x + 1], R = src[3 * x + 2];
                const int e = p->useReferenceColor ? 3 * (std::abs(refG - G) + std::abs(refB - B) + std::abs(refR - R)) : 0;
                std::uint8_t* o = dst + 3 * x;
                if (random.Next() / 32 + e > d) {
                    o[0] = std::uint8_t(B), o[1] = std::uint8_t(G), o[2] = std::uint8_t(R);
                    continue;
                }
                if (p->monochrome) {
                    const std::uint8_t v = std::uint8_t(std::clamp(R + random.Next() / s - half, 0, 255));
                    o[0] = o[1] = o[2] = v;
                    continue;
                }
                const int nR = random.Next() / s - half, nG = random.Next() / s - half, nB = random.Next() / s - half;
                int tR = 0, tG = 0, tB = 0;
                if (p->addTint) {
                    tR = int(unsigned(random.Next()) / tint[0]);
                    tG = int(unsigned(random.Next()) / tint[1]);
                    tB = int(unsigned(random.Next()) / tint[2]);
                }
                o[0] = std::uint8_t(std::clamp(B + nB + tB, 0, 255));
                o[1] = std::uint8_t(std::clamp(G + nG + tG, 0, 255));
                o[2] = std::uint8_t(std::clamp(R + nR + tR, 0, 255));
            }
            return worker != 0 || rowDone(*p, y, h);
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

} // namespace pimage
