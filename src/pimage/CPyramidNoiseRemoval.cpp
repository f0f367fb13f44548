/*
 * Removes noise scale by scale: a plane is split into a pyramid, and from the coarsest level to
 * the finest its detail is reduced, added back and smoothed. Run adapts copies of the level
 * settings to the strengths and the image scale. Images with one channel go straight to
 * PyramidDenoisePlane; colour ones go through PyramidDenoiseRGB, which splits them into luma and
 * two chroma planes, treats each with the same plane function and joins them again. An empty
 * reference means failure or a stop, while the source itself comes back when there is nothing to
 * do.
 */
#include "pimage/CPyramidNoiseRemoval.h"

#include "pimage/CDIBFactory.h"
#include "pimage/CImagePyramid.h"
#include "pimage/PyramidDenoisePasses.h"
#include "pimage/RowBlocks.h"
#include "pimage/YCbCrConverters.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace pimage {

namespace {

bool levelEqual(const CPyramidLevelSettings& a, const CPyramidLevelSettings& b)
{
    return a.amount == b.amount && a.detailThreshold == b.detailThreshold && a.medianWeight == b.medianWeight
           && a.rangeScale == b.rangeScale && a.radius == b.radius && a.iterations == b.iterations;
}

bool active(const CPyramidLevelSettings& s)
{
    // Range smoothing needs both its scale and an amount, so an amount alone does not make a level
    // active.
    return s.detailThreshold > 0 || s.medianWeight > 0 || (s.rangeScale > 0 && s.amount > 0);
}

CDIBRef like(const CDIBRef& image)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory || image.IsEmpty())
        return CDIBRef();
    return factory->GetDIB(image->GetWidth(), image->GetHeight(), image->GetBitCount(), image->GetColorCount(),
                           image->GetColorTable(), nullptr, image->GetBitCount() == 16);
}

} // namespace

CPyramidNoiseRemovalParams::CPyramidNoiseRemovalParams()
{
    SetDefaultPyramidLevels(lumaLevels, chromaLevels);
}

bool CPyramidNoiseRemovalParams::IsEqual(const CFilterParams* other) const
{
    // Null or other parameters count as unequal. The inPlace flag and the progress fields are not
    // compared.
    const auto* o = dynamic_cast<const CPyramidNoiseRemovalParams*>(other);
    if (!o || imageScale != o->imageScale || lumaNoiseFactor != o->lumaNoiseFactor
        || chromaNoiseFactor != o->chromaNoiseFactor || lumaAmountFactor != o->lumaAmountFactor)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!levelEqual(lumaLevels[i], o->lumaLevels[i]) || !levelEqual(chromaLevels[i], o->chromaLevels[i]))
            return false;
    return true;
}

CFilterParams* CPyramidNoiseRemovalParams::Clone() const
{
    return CloneFilterParams(*this);
}

CDIBRef PyramidDenoisePlane(const CDIBRef& image, const CPyramidLevelSettings* S, int n, FilterProgressCallback cb,
                            void* ctx, double start, double end, bool inPlace)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (image.IsEmpty() || !factory || (image->GetBitCount() != 8 && image->GetBitCount() != 16) || n <= 0)
        return CDIBRef();
    bool any = false;
    for (int i = 0; i < n; ++i)
        any = any || active(S[i]);
    // Without an active level the caller gets the same image, not a copy, whatever inPlace says.
    if (!any)
        return image;
    CDIBRef W;
    // The finest level's median runs on the full image before the pyramid is built, which is why
    // the loop below leaves it out for j = 0. It writes to a new image, so inPlace matters only in
    // the other branch.
    if (S[0].medianWeight > 0) {
        W = like(image);
        if (W.IsEmpty() || !HybridMedianBlend5x5(*image, *W, S[0].medianWeight, cb, ctx, start, start))
            return CDIBRef();
    } else {
        W = inPlace ? image : factory->CopyDIB(image);
        if (W.IsEmpty())
            return CDIBRef();
    }
    // Building takes one n-th of the progress range and the levels share the rest. For 0 to 1 and
    // n = 4 that is 0.25, then 0.1875 for each level, which ends at 1.
    const double u = start + (end - start) / n;
    CImagePyramid pyramid;
    // One level more than there are settings, for the coarse rest on top. With five levels, j runs
    // 3, 2, 1, 0.
    if (!pyramid.Build(W, n + 1, cb, ctx, start, u))
        return CDIBRef();
    double v = u;
    CDIBRef R;
    while (pyramid.Count() >= 2) {
        const int j = pyramid.Count() - 2;
        const CPyramidLevelSettings& s = S[j];
        CDIBRef level = pyramid.Level(j);
        // Has to come before the collapse, which merges this detail with the coarser image.
        CoreDetailLevel(*level, s.detailThreshold, s.amount);
        CDIBRef G = pyramid.CollapseTop(cb, ctx, v, v);
        if (G.IsEmpty())
            return CDIBRef();
        CDIBRef F = like(G);
        if (F.IsEmpty())
            return CDIBRef();
        // E is the newest result, G the input of the next pass and F its output. After each pass G
        // and F change places, so a pass never reads the image it writes. If no pass runs, E stays
        // the collapsed level.
        CDIBRef E = G;
        // Iterations beyond a few hundred change nothing more; hold them.
        const int iterations = std::clamp(s.iterations, 0, 256);
        for (int i = 0; i < iterations; ++i) {
            // The median runs once, before the first smoothing. A level with 0 iterations gets
            // neither of the two.
            if (i == 0 && s.medianWeight > 0 && j != 0) {
                if (!HybridMedianBlend5x5(*G, *F, s.medianWeight, cb, ctx, v, v))
                    return CDIBRef();
                E = F;
                std::swap(G, F);
            }
            if (s.amount > 0 && s.rangeScale > 0) {
                if (!SmoothRangeWeighted(*G, *F, s.amount, s.rangeScale, s.radius, 1, cb, ctx, v, v))
                    return CDIBRef();
                E = F;
                std::swap(G, F);
            }
        }
        // The next finer level has to be joined to the smoothed image, so it goes back into the
        // pyramid before the next collapse.
        pyramid.SetLevel(j, E);
        R = E;
        v += (end - u) / n;
    }
    return R;
}

CDIBRef PyramidDenoiseRGB(const CDIBRef& image, const CPyramidLevelSettings* luma, const CPyramidLevelSettings* chroma,
                          int n, FilterProgressCallback cb, void* ctx, double start, double end, bool inPlace)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (image.IsEmpty() || !factory || (image->GetBitCount() != 24 && image->GetBitCount() != 64))
        return CDIBRef();
    const bool wide = image->GetBitCount() == 64;
    const int w = image->GetWidth(), h = image->GetHeight();
    // Five equal stages: the split, three planes and the join. For 0 to 1, p moves through 0.2,
    // 0.4, 0.6 and 0.8 to 1.
    const double stage = (end - start) * 0.2;
    double p = start;
    CDIBRef planes[3];
    for (CDIBRef& plane : planes) {
        plane = wide ? factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : factory->GetDIB(w, h, 8);
        if (plane.IsEmpty())
            return CDIBRef();
    }
    // Runs a row function over all rows on several threads, so rowFn may write to its own row y
    // only. Worker 0 alone calls the callback, and p moves on by a stage afterwards.
    auto convert = [&](auto&& rowFn) {
        std::atomic<int> done{0};
        const bool ok = ForEachRowShared(0, h, [&](int y, int worker) {
            rowFn(y);
            const int d = done.fetch_add(1) + 1;
            if (worker != 0 || !cb)
                return true;
            // Held at zero because converting a negative double to an unsigned number is
            // undefined.
            return cb(ctx, std::uint32_t(std::max(0.0, ((double(d) / h) * stage + p) * 100.0)), 100) != 0;
        }, SerialBelowRows(w));
        p += stage;
        return ok;
    };
    const CRGBToYCbCr to8;
    const CRGBToYCbCr16 to16;
    if (!convert([&](int y) {
            if (wide)
                to16.ConvertRow(reinterpret_cast<const std::uint16_t*>(image->GetRow(y)),
                                reinterpret_cast<std::uint16_t*>(planes[0]->GetRow(y)),
                                reinterpret_cast<std::uint16_t*>(planes[1]->GetRow(y)),
                                reinterpret_cast<std::uint16_t*>(planes[2]->GetRow(y)), w, 4);
            else
                to8.ConvertRow(image->GetRow(y), planes[0]->GetRow(y), planes[1]->GetRow(y), planes[2]->GetRow(y), w, 3);
        }))
        return CDIBRef();
    for (int c = 0; c < 3; ++c) {
        // The planes are made here, so they may be overwritten whatever the caller's inPlace says.
        // Both chroma planes share one set of settings.
        planes[c] = PyramidDenoisePlane(planes[c], c == 0 ? luma : chroma, n, cb, ctx, p, p + stage, true);
        if (planes[c].IsEmpty())
            return CDIBRef();
        p += stage;
    }
    // The source pixels are no longer needed, as the planes hold them, so with inPlace the result
    // can go over them.
    CDIBRef result = inPlace ? image : like(image);
    if (result.IsEmpty())
        return CDIBRef();
    const CYCbCrToRGB from8;
    const CYCbCrToRGB16 from16;
    if (!convert([&](int y) {
            if (wide)
                from16.ConvertRow(reinterpret_cast<const std::uint16_t*>(planes[0]->GetRow(y)),
                                  reinterpret_cast<const std::uint16_t*>(planes[1]->GetRow(y)),
                                  reinterpret_cast<const std::uint16_t*>(planes[2]->GetRow(y)),
                                  reinterpret_cast<std::uint16_t*>(result->GetRow(y)), w, 4);
            else
                from8.ConvertRow(planes[0]->GetRow(y), planes[1]->GetRow(y), planes[2]->GetRow(y), result->GetRow(y), w, 3);
        }))
        return CDIBRef();
    return result;
}

CDIBRef CPyramidNoiseRemoval::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CPyramidNoiseRemovalParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    // One entry more than the parameters have. The fifth keeps its default values and serves as
    // the blank level when the settings are shifted.
    CPyramidLevelSettings L[5], C[5];
    std::copy_n(p->lumaLevels, 4, L);
    std::copy_n(p->chromaLevels, 4, C);
    for (int i = 0; i < 4; ++i) {
        L[i].amount *= p->lumaAmountFactor;
        L[i].medianWeight = std::min(L[i].medianWeight * p->lumaAmountFactor, 1.0);
        L[i].detailThreshold *= p->lumaNoiseFactor;
        L[i].rangeScale *= p->lumaNoiseFactor;
        C[i].detailThreshold *= p->chromaNoiseFactor;
        C[i].rangeScale *= p->chromaNoiseFactor;
        // A count of 0 stays 0 and any other is scaled and raised by one: 2 iterations at a factor
        // of 1.5 give 3 + 1 = 4. The clamp keeps the conversion to int in range.
        C[i].iterations = C[i].iterations != 0
                              ? int(std::clamp(C[i].iterations * p->chromaNoiseFactor, -1e6, 1e6)) + 1
                              : 0;
    }
    double s = p->imageScale;
    // Written as a negation so that a scale that is not a number also returns the source
    // unchanged.
    if (!(s >= 0.125))
        return source;
    // Moves the settings toward the finer end. Going upward in place works because each entry is
    // read from further on, before it is overwritten.
    auto shift = [&](int by) {
        for (auto* levels : {L, C}) {
            for (int k = 0; k < 4; ++k)
                levels[k] = k + by < 5 ? levels[k + by] : CPyramidLevelSettings{};
        }
    };
    // A reduced image no longer has the finest scales, so their settings are dropped. A scale of
    // 0.25 moves level 2 to level 0 and makes s = 2; a scale of 0.5 moves level 1 to level 0 and
    // also makes s = 2. From 0.75 up nothing moves.
    if (s < 0.375) {
        shift(2);
        s *= 8;
    } else if (s < 0.75) {
        shift(1);
        s *= 4;
    }
    for (auto* levels : {L, C})
        for (int k = 0; k < 4; ++k) {
            // Thresholds, median weight and range scale follow s; amount, radius and iterations
            // stay as they are.
            levels[k].detailThreshold *= s;
            levels[k].medianWeight = std::min(levels[k].medianWeight * s, 1.0);
            levels[k].rangeScale *= s;
        }
    currentInput = source;
    CDIBRef out;
    const int bits = source->GetBitCount();
    const bool inPlace = p->inPlace != 0;
    // A single channel is treated with the luma settings; depths other than these four return the
    // source as it is.
    if (bits == 8 || bits == 16)
        out = PyramidDenoisePlane(source, L, 4, p->progressCallback, p->progressContext, p->progressStart,
                                  p->progressEnd, inPlace);
    else if (bits == 24 || bits == 64)
        out = PyramidDenoiseRGB(source, L, C, 4, p->progressCallback, p->progressContext, p->progressStart,
                                p->progressEnd, inPlace);
    else
        out = source;
    ReleaseInput();
    return out;
}

} // namespace pimage
