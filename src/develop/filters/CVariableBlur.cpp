#include "develop/filters/CVariableBlur.h"
#include "develop/filters/WholeQuotient.h"

#include "develop/settings/CDevelopParams.h"

#include "pimage/BlendModes.h"
#include "pimage/CAdjustmentMaskSets.h"
#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

// Samples of one image by depth: 8-bit grey, 16-bit grey, 24-bit B G R,
// 64-bit R G B A; `colours` channels are blurred, a fourth is alpha.
struct Layout {
    explicit Layout(const CDIBRef& d)
        : wide(d->GetBitCount() == 16 || d->GetBitCount() == 64),
          channels(d->GetBitCount() == 64 ? 4 : d->GetBitCount() == 24 ? 3 : 1),
          colours(std::min(channels, 3)), max(wide ? 65535 : 255)
    {
    }
    std::uint32_t Get(const std::uint8_t* row, int x, int c) const
    {
        return wide ? reinterpret_cast<const std::uint16_t*>(row)[channels * x + c] : row[channels * x + c];
    }
    void Set(std::uint8_t* row, int x, int c, std::uint32_t v) const
    {
        if (wide)
            reinterpret_cast<std::uint16_t*>(row)[channels * x + c] = std::uint16_t(std::min<std::uint32_t>(v, 65535));
        else
            row[channels * x + c] = std::uint8_t(std::min<std::uint32_t>(v, 255));
    }
    bool wide;
    int channels, colours;
    std::uint32_t max;
};

// One line of pixels (a row, or a column read across the rows) with its
// running sums per colour channel; the samples are read before anything of
// the line is written.
struct LineSums {
    void Load(const Layout& L, int n, const std::function<const std::uint8_t*(int)>& rowOf,
              const std::function<int(int)>& columnOf)
    {
        length = n;
        for (int c = 0; c < L.colours; ++c) {
            sums[c].resize(std::size_t(n) + 1);
            sums[c][0] = 0;
        }
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < L.colours; ++c)
                sums[c][std::size_t(i) + 1] = sums[c][std::size_t(i)] + L.Get(rowOf(i), columnOf(i), c);
    }
    std::uint32_t Box(int c, int i, int K) const
    {
        const int lo = std::max(i - K, 0), hi = std::min(i + K + 1, length);
        return std::uint32_t((sums[c][std::size_t(hi)] - sums[c][std::size_t(lo)]) / std::uint64_t(hi - lo));
    }
    // The box of whole radius K blended towards the box of K - 1 by t: an
    // effective radius of K - t.
    std::uint32_t Blended(int c, int i, int K, float t) const
    {
        const float a1 = float(Box(c, i, K)), a2 = float(Box(c, i, K - 1));
        return std::uint32_t(std::max(0.0f, (a2 - a1) * t + a1));
    }
    int length = 0;
    std::vector<std::uint64_t> sums[3];
};

bool tooLargeForSums(const CDIBRef& d)
{
    return (d->GetBitCount() == 16 || d->GetBitCount() == 64) && (d->GetWidth() > 65535 || d->GetHeight() > 65535);
}

// The end of the run of mask values equal to m[i], at most n; eight
// values at a time while they all match.
int runEnd(const std::uint8_t* m, int i, int n)
{
    const std::uint64_t eight = 0x0101010101010101ull * m[i];
    int end = i + 1;
    for (std::uint64_t word; end + 8 <= n && (std::memcpy(&word, m + end, 8), word == eight);)
        end += 8;
    while (end < n && m[end] == m[i])
        ++end;
    return end;
}

// Running sums of `colours` of the C channels of n pixels: out[k * colours
// + c] is the sum of channel c over pixels 0 .. k - 1.
template <typename T>
void variableBlurPrefixSums(const T* __restrict in, int n, int C, int colours, std::uint32_t* __restrict out)
{
    std::uint32_t s[3] = {0, 0, 0};
    for (int c = 0; c < colours; ++c)
        out[c] = 0;
    out += colours;
    for (int x = 0; x < n; ++x, in += C, out += colours)
        for (int c = 0; c < colours; ++c)
            out[c] = s[c] += in[c];
}

// The next line of running sums: one line of samples added to the last.
template <typename T>
void addLine(const std::uint32_t* __restrict before, const T* __restrict in, int n, int C, int colours,
             std::uint32_t* __restrict after)
{
    if (C == colours) {
        for (int i = 0; i < n * C; ++i)
            after[i] = before[i] + in[i];
        return;
    }
    for (int j = 0; j < n; ++j)
        for (int c = 0; c < colours; ++c)
            after[j * colours + c] = before[j * colours + c] + in[std::size_t(j) * C + c];
}

// Blended values of a run into its pixels: the colours clipped at `top`, a
// fourth channel (alpha) opaque.
template <typename T>
void storeRun(T* __restrict o, int count, int C, int colours, std::uint32_t top, const std::uint32_t* __restrict v)
{
    if (C == colours) {
        for (int i = 0; i < count * C; ++i)
            o[i] = T(std::min(v[i], top));
        return;
    }
    for (int i = 0; i < count; ++i, o += C, v += colours) {
        for (int c = 0; c < colours; ++c)
            o[c] = T(std::min(v[c], top));
        o[3] = T(65535);
    }
}

// A run of window positions that all lie inside the picture with one
// radius: element f blends the box mean of (hi1 - lo1) / n1 towards that of
// (hi2 - lo2) / n2 by t, as the per-pixel road does.  The sums stay below
// 2^31 (the caller checks), so they travel as signed integers and each
// mean is their whole quotient through the count's reciprocal.
__attribute__((target_clones("avx2", "default"))) void blendedBoxRun(
    const std::uint32_t* hi1, const std::uint32_t* lo1, const std::uint32_t* hi2, const std::uint32_t* lo2, int n,
    double inverse1, double inverse2, float t, std::uint32_t* out)
{
    for (int f = 0; f < n; ++f) {
        const float a1 = float(WholeQuotient(std::int32_t(hi1[f] - lo1[f]), inverse1));
        const float a2 = float(WholeQuotient(std::int32_t(hi2[f] - lo2[f]), inverse2));
        out[f] = std::uint32_t(int(std::max(0.0f, (a2 - a1) * t + a1)));
    }
}

} // namespace

CVariableBlur::CVariableBlur()
{
    SetClassDefaults(*pimage::FindFilterClass("CVariableBlur"));
}

bool CVariableBlur::lineDone(const CVariableBlurParams& p, bool reporter)
{
    const int done = ++progressDone_;
    if (reporter && p.progressCallback && progressTotal_ > 0) {
        const double at = (double(done) / progressTotal_ * (p.progressEnd - p.progressStart) + p.progressStart) * 100;
        if (!p.progressCallback(p.progressContext, std::uint32_t(std::clamp(at, 0.0, 100.0)), 100))
            go_ = false;
    }
    return go_.load(std::memory_order_relaxed);
}

CDIBRef CVariableBlur::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CVariableBlurParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    const int sourceFormat = source->GetPixelFormat();
    CDIBRef working = source;
    if (p->developParams && sourceFormat == 72)
        working = pimage::ConvertDIBPixelFormat(source, 40);
    if (sourceFormat == 80) {
        working = pimage::ConvertDIBPixelFormat(source, 48);
        if (working.IsEmpty())
            working = pimage::ConvertDIBPixelFormat(source, 40);
    }
    if (working.IsEmpty())
        return CDIBRef();
    const bool detail = p->developParams != nullptr;
    if ((p->mask.IsEmpty() && !detail) || p->passes < 1 || (!p->mask.IsEmpty() && p->mask->GetBitCount() != 8)
        || (!detail && p->mask->GetSize() != working->GetSize()) || tooLargeForSums(working))
        return CDIBRef();
    const int bits = working->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 64)
        return CDIBRef();
    if (detail && bits != 24 && bits != 64)
        return CDIBRef();
    currentInput = working;
    int width = working->GetWidth(), height = working->GetHeight();
    const pimage::CAdjustmentMaskSets* sets = pimage::AdjustmentMaskSetsOf(p->developParams);
    if (detail && sets->detailBrushActive) {
        const pimage::RECT& region = sets->detailDestinationRegion;
        if (region.right > region.left && region.bottom > region.top)
            width = region.right - region.left, height = region.bottom - region.top;
    }
    CDIBRef output = pimage::GetDIBFactoryHandle()->GetDIB(
        width, height, bits, working->GetColorCount(), working->GetColorTable(), nullptr,
        working->IsSixteenBitsPerChannel() && working->IsGreyscale());
    if (output.IsEmpty()) {
        currentInput = CDIBRef();
        return CDIBRef();
    }
    progressDone_ = 0;
    progressTotal_ = (working->GetWidth() + working->GetHeight()) * p->passes;
    go_ = true;
    bool ok = true;
    CDIBRef passSource = working;
    for (int i = 0; i < p->passes && ok; ++i) {
        ok = detail ? blurByDetailMasks(output, passSource, *p) : blurByMask(output, passSource, *p);
        passSource = output;
    }
    currentInput = CDIBRef();
    if (!ok)
        return CDIBRef();
    if (output->GetPixelFormat() != sourceFormat)
        return pimage::ConvertDIBPixelFormat(output, sourceFormat);
    return output;
}

// Mask-image mode: the mask value m gives the radius m / 255 of the largest
// one, shared over the passes.  Rows are summed one at a time; columns in
// groups, so that the vertical pass walks memory row by row.
template <typename T>
bool CVariableBlur::blurByMaskOf(const CDIBRef& destination, const CDIBRef& source, const CVariableBlurParams& p)
{
    const Layout L(source);
    const int C = L.channels, colours = L.colours;
    const int W = source->GetWidth(), H = source->GetHeight();
    const float step = std::max(p.maxRadius, 0.0f) * 0.7f / float(p.passes);
    float fraction[256];
    int whole[256];
    for (int m = 0; m < 256; ++m) {
        fraction[m] = float(m) * step * 0.003921569f;
        whole[m] = int(std::ceil(fraction[m]));
    }
    const CDIBRef& mask = p.mask;
    // Box means as whole numbers (the quotient of the sum by the count),
    // through reciprocals corrected to the exact quotient.
    std::vector<double> reciprocal(std::size_t(std::max(W, H)) + 2, 0.0);
    for (std::size_t k = 1; k < reciprocal.size(); ++k)
        reciprocal[k] = 1.0 / double(k);
    auto mean = [&reciprocal](std::uint32_t sum, std::uint32_t count) {
        std::uint32_t q = std::uint32_t(double(sum) * reciprocal[count]);
        if (std::uint64_t(q) * count > sum)
            --q;
        else if (std::uint64_t(q + 1) * count <= sum)
            ++q;
        return q;
    };
    auto blendedOf = [&mean](std::uint32_t sum1, int n1, std::uint32_t sum2, int n2, float t) {
        const float a1 = float(mean(sum1, std::uint32_t(n1))), a2 = float(mean(sum2, std::uint32_t(n2)));
        return std::uint32_t(std::max(0.0f, (a2 - a1) * t + a1));
    };
    // The box of radius K over sums S (stride between entries `pitch`) at
    // i, blended towards the box of K - 1 by t.
    auto blended = [&blendedOf](const std::uint32_t* S, std::size_t pitch, int n, int i, int K, float t) {
        const int lo1 = std::max(i - K, 0), hi1 = std::min(i + K + 1, n);
        const int lo2 = std::max(i - K + 1, 0), hi2 = std::min(i + K, n);
        return blendedOf(S[std::size_t(hi1) * pitch] - S[std::size_t(lo1) * pitch], hi1 - lo1,
                         S[std::size_t(hi2) * pitch] - S[std::size_t(lo2) * pitch], hi2 - lo2, t);
    };
    // The quick runs keep window sums in 31 bits.
    const bool quickRuns = std::uint64_t(L.max) * std::uint64_t(std::max(W, H) + 1) < (std::uint64_t(1) << 31);
    const bool rows = pimage::ForEachRowBlock(0, H, [&](int y, int worker) {
        if (!go_.load(std::memory_order_relaxed))
            return false;
        const std::uint8_t* m = mask->GetRow(y);
        const T* in = reinterpret_cast<const T*>(source->GetRow(y));
        T* out = reinterpret_cast<T*>(destination->GetRow(y));
        if (std::all_of(m, m + W, [](std::uint8_t v) { return v == 0; })) {
            if (in != out)
                std::memcpy(out, in, std::size_t(W) * C * sizeof(T));
        } else {
            thread_local std::vector<std::uint32_t> sums;
            thread_local std::vector<T> copy;
            std::vector<std::uint32_t> run;
            sums.resize(std::size_t(W + 1) * colours);
            copy.assign(in, in + std::size_t(W) * C);
            variableBlurPrefixSums(copy.data(), W, C, colours, sums.data());
            auto onePixel = [&](int x, int R, float t) {
                T* o = out + std::size_t(x) * C;
                for (int c = 0; c < colours; ++c)
                    o[c] = T(std::min<std::uint32_t>(blended(sums.data() + c, colours, W, x, R, t), L.max));
                if (C == 4)
                    o[3] = T(65535); // a blurred pixel is opaque
            };
            // Runs of one mask value share the radius; where their windows
            // lie inside the row they go across x together.
            for (int x = 0; x < W;) {
                const std::uint8_t v = m[x];
                const int end = runEnd(m, x, W);
                const int R = whole[v];
                if (R < 1) {
                    std::copy_n(copy.data() + std::size_t(x) * C, std::size_t(end - x) * C, out + std::size_t(x) * C);
                    x = end;
                    continue;
                }
                const float t = float(R) - fraction[v];
                const int a = quickRuns ? std::clamp(R, x, end) : end, b = std::clamp(W - R, a, end);
                for (int i = x; i < a; ++i)
                    onePixel(i, R, t);
                if (a < b) {
                    const std::uint32_t* S = sums.data();
                    run.resize(std::size_t(b - a) * colours);
                    blendedBoxRun(S + std::size_t(a + R + 1) * colours, S + std::size_t(a - R) * colours,
                                  S + std::size_t(a + R) * colours, S + std::size_t(a - R + 1) * colours,
                                  (b - a) * colours, 1.0 / (2 * R + 1), 1.0 / (2 * R - 1), t, run.data());
                    storeRun(out + std::size_t(a) * C, b - a, C, colours, L.max, run.data());
                }
                for (int i = b; i < end; ++i)
                    onePixel(i, R, t);
                x = end;
            }
        }
        return lineDone(p, worker == 0);
    });
    if (!rows || !go_)
        return false;
    // Columns go in groups, row by row, with the group's running sums in a
    // ring of the rows the largest window spans: each row's sums are taken
    // before the row is written, and the ring stays in the core's cache.
    const int widest = *std::max_element(whole, whole + 256);
    const int ringRows = int(std::min<std::int64_t>(2 * std::int64_t(widest) + 2, std::int64_t(H) + 1));
    // Wide groups read more of each row at once; narrower ones keep every
    // worker busy on a small picture.
    const int kGroup = std::clamp(W / (4 * pimage::RowTeamSize()) / 16 * 16, 32, 256);
    const int groups = (W + kGroup - 1) / kGroup;
    return pimage::ForEachRowBlock(0, groups, [&](int g, int worker) {
        if (!go_.load(std::memory_order_relaxed))
            return false;
        const int x0 = g * kGroup, n = std::min(kGroup, W - x0);
        const std::size_t pitch = std::size_t(n) * colours;
        thread_local std::vector<std::uint32_t> ring;
        ring.assign(std::size_t(ringRows) * pitch, 0);
        auto sumsAt = [&](int k) { return ring.data() + std::size_t(k % ringRows) * pitch; };
        std::vector<std::uint32_t> run;
        int taken = 1; // sums 0 .. taken - 1 are in the ring
        for (int y = 0; y < H; ++y) {
            for (const int last = std::min(y + widest + 1, H); taken <= last; ++taken) {
                const T* in = reinterpret_cast<const T*>(destination->GetRow(taken - 1)) + std::size_t(x0) * C;
                addLine(sumsAt(taken - 1), in, n, C, colours, sumsAt(taken));
            }
            const std::uint8_t* m = mask->GetRow(y) + x0;
            T* row = reinterpret_cast<T*>(destination->GetRow(y)) + std::size_t(x0) * C;
            for (int j = 0; j < n;) {
                const std::uint8_t v = m[j];
                const int end = runEnd(m, j, n);
                const int R = whole[v];
                if (R < 1) {
                    j = end;
                    continue;
                }
                const float t = float(R) - fraction[v];
                if (quickRuns && y >= R && y + R + 1 <= H) {
                    // A run of columns whose windows lie inside the picture.
                    const std::size_t at = std::size_t(j) * colours;
                    run.resize(std::size_t(end - j) * colours);
                    blendedBoxRun(sumsAt(y + R + 1) + at, sumsAt(y - R) + at, sumsAt(y + R) + at,
                                  sumsAt(y - R + 1) + at, (end - j) * colours, 1.0 / (2 * R + 1),
                                  1.0 / (2 * R - 1), t, run.data());
                    storeRun(row + std::size_t(j) * C, end - j, C, colours, L.max, run.data());
                    j = end;
                    continue;
                }
                const int lo1 = std::max(y - R, 0), hi1 = std::min(y + R + 1, H);
                const int lo2 = std::max(y - R + 1, 0), hi2 = std::min(y + R, H);
                for (; j < end; ++j) {
                    T* o = row + std::size_t(j) * C;
                    const std::size_t at = std::size_t(j) * colours;
                    for (int c = 0; c < colours; ++c)
                        o[c] = T(std::min<std::uint32_t>(
                            blendedOf(sumsAt(hi1)[at + c] - sumsAt(lo1)[at + c], hi1 - lo1,
                                      sumsAt(hi2)[at + c] - sumsAt(lo2)[at + c], hi2 - lo2, t),
                            L.max));
                    if (C == 4)
                        o[3] = T(65535);
                }
            }
        }
        for (int j = 0; j < n; ++j)
            if (!lineDone(p, worker == 0))
                return false;
        return true;
    }) && go_;
}

bool CVariableBlur::blurByMask(const CDIBRef& destination, const CDIBRef& source, const CVariableBlurParams& p)
{
    const bool wide = source->GetBitCount() == 16 || source->GetBitCount() == 64;
    return wide ? blurByMaskOf<std::uint16_t>(destination, source, p) : blurByMaskOf<std::uint8_t>(destination, source, p);
}

// Detail-mask mode: the amount under a pixel, from the detail masks'
// sharpness and a third of the global sharpening, blurs where negative by a
// radius of a fifth of it in full-picture pixels.
bool CVariableBlur::blurByDetailMasks(const CDIBRef& destination, const CDIBRef& source,
                                      const CVariableBlurParams& p)
{
    const CDevelopParams* settings = p.developParams;
    const pimage::CAdjustmentMaskSets* sets = pimage::AdjustmentMaskSetsOf(settings);
    pimage::SIZE maskSize;
    if (!pimage::GetAdjustmentMaskSize(sets, pimage::CAdjustmentMaskSet::kDetail, &maskSize) || maskSize.cx < 1
        || maskSize.cy < 1)
        return false;
    const Layout L(source);
    const int outW = destination->GetWidth(), outH = destination->GetHeight();
    const int srcW = source->GetWidth(), srcH = source->GetHeight();
    // Where the output's pixel (0, 0) lies in the pass source (stored rows),
    // and how much of the output the source can fill: a region reaching
    // past the source's right or top edge is cut to it.
    int sx = 0, sy = 0;
    const pimage::RECT& crop = p.regionRect;
    const pimage::RECT& region = sets->detailDestinationRegion;
    const bool regionSet = sets->detailBrushActive && region.right > region.left && region.bottom > region.top;
    if (regionSet && destination->GetSize() != source->GetSize()) {
        sx = std::max(region.left - crop.left, 0);
        sy = std::max(crop.bottom - region.bottom, 0);
    }
    const int width = std::max(std::min(outW, srcW - sx), 0), height = std::max(std::min(outH, srcH - sy), 0);
    const double ratio = p.imageSize.cx > 0 ? double(maskSize.cx) / p.imageSize.cx : 1.0;
    int mx = 0, my = 0;
    const pimage::RECT& selection = sets->detailMaskRegion;
    if (selection.right > selection.left && selection.bottom > selection.top) {
        mx = std::clamp(selection.left, 0, maskSize.cx - 1);
        my = std::clamp(maskSize.cy - std::min(selection.bottom, maskSize.cy - 1) - 1, 0, maskSize.cy - 1);
    } else if (crop.right > crop.left && crop.bottom > crop.top) {
        mx = int(std::trunc(crop.left * ratio));
        my = std::max(maskSize.cy - (int(std::trunc(crop.bottom * ratio)) + 1), 0);
    }
    auto maskAt = [&](const CDIBRef& mask, int x, int y) -> int {
        const int col = std::clamp(mx + int(std::trunc(x * ratio)), 0, mask->GetWidth() - 1);
        const int row = std::clamp(my + int(std::trunc(y * ratio)), 0, mask->GetHeight() - 1);
        return mask->GetRow(row)[col];
    };

    pimage::CAdjustmentMaskList lists[3];
    pimage::CollectDetailBrushMasks(nullptr, settings, &lists[0]);
    pimage::CollectDetailGradientMasks(nullptr, settings, &lists[1]);
    pimage::CollectDetailRadialGradientMasks(nullptr, settings, &lists[2]);
    for (auto& list : lists)
        for (CDIBRef& m : list.masks)
            if (!m.IsEmpty() && m->GetBitCount() != 8)
                m.Reset();
    const float global = float(settings->m_pSharpening ? settings->m_pSharpening->Amount : 0) * 0.33333334f;
    const float scale = p.scale > 0 ? p.scale : 1.0f;
    // The blur radius at an output pixel; 0 or less: not blurred.
    auto radiusAt = [&](int x, int y) {
        float A = global;
        for (const auto& list : lists)
            for (std::size_t j = 0; j < list.masks.size() && j < list.values.size(); ++j)
                if (!list.masks[j].IsEmpty())
                    if (const int v = maskAt(list.masks[j], x, y))
                        A += float(list.values[j]) * float(v) * 0.003921569f;
        return A >= 0 ? 0.0f : -A * 0.2f / scale;
    };

    // The overlay shows where the selected mask lies, blurred by the passes after it.
    if (p.useDetailMasks && source.Get() == destination.Get()) {
        std::uint8_t bgr[3];
        std::uint16_t rgb16[4];
        const CDIBRef overlay = sets->GetDetailOverlayMask(true, true, true, bgr, rgb16);
        if (!overlay.IsEmpty() && overlay->GetBitCount() == 8)
            pimage::ForEachRowBlock(0, height, [&](int y, int) {
                std::uint8_t* row = destination->GetRow(y);
                for (int x = 0; x < width; ++x) {
                    const int opacity = int(maskAt(overlay, x, y) * 0.5882352941176471);
                    if (!opacity)
                        continue;
                    if (L.channels == 3) {
                        pimage::BlendPixel24(row + 3 * x, bgr, opacity, pimage::BlendNormal);
                    } else {
                        auto* px = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                        for (int c = 0; c < 3; ++c)
                            px[c] = std::uint16_t(px[c] + (int(rgb16[c]) - px[c]) * opacity / 255);
                    }
                }
                return true;
            });
    }

    std::vector<float> radii(std::size_t(width) * std::size_t(height));
    pimage::ForEachRowBlock(0, height, [&](int y, int) {
        for (int x = 0; x < width; ++x)
            radii[std::size_t(y) * width + x] = radiusAt(x, y);
        return true;
    });
    const bool rows = pimage::ForEachRowBlock(0, height, [&](int y, int worker) {
        if (!go_.load(std::memory_order_relaxed))
            return false;
        const std::uint8_t* in = source->GetRow(y + sy);
        std::vector<std::uint8_t> copy(in + std::size_t(sx) * L.channels * (L.wide ? 2 : 1),
                                       in + std::size_t(sx + width) * L.channels * (L.wide ? 2 : 1));
        LineSums sums;
        sums.Load(L, width, [&](int) { return copy.data(); }, [](int i) { return i; });
        std::uint8_t* out = destination->GetRow(y);
        for (int x = 0; x < width; ++x) {
            const float R = radii[std::size_t(y) * width + x];
            if (double(R) < 0.01) {
                for (int c = 0; c < L.channels; ++c)
                    L.Set(out, x, c, L.Get(copy.data(), x, c));
            } else if (R < 2 && x >= 1 && x < width - 1) {
                const float w = R * 0.5f;
                for (int c = 0; c < L.colours; ++c)
                    L.Set(out, x, c,
                          std::uint32_t(float((L.Get(copy.data(), x - 1, c) + L.Get(copy.data(), x + 1, c)) >> 1) * w
                                        + float(L.Get(copy.data(), x, c)) * (1 - w)));
                if (L.channels == 4)
                    L.Set(out, x, 3, L.Get(copy.data(), x, 3));
            } else {
                const int K = std::max(1, int(std::ceil(R)));
                for (int c = 0; c < L.colours; ++c)
                    L.Set(out, x, c, sums.Blended(c, x, K, float(K) - R));
                if (L.channels == 4)
                    L.Set(out, x, 3, 65535);
            }
        }
        return lineDone(p, worker == 0);
    });
    if (!rows || !go_)
        return false;
    return pimage::ForEachRowBlock(0, width, [&](int x, int worker) {
        if (!go_.load(std::memory_order_relaxed))
            return false;
        LineSums sums;
        sums.Load(L, height, [&](int y) { return destination->GetRow(y); }, [x](int) { return x; });
        std::vector<std::uint32_t> below(static_cast<std::size_t>(L.colours));
        std::vector<std::uint8_t> column(std::size_t(height) * L.channels * (L.wide ? 2 : 1));
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < L.channels; ++c)
                L.Set(column.data(), y, c, L.Get(destination->GetRow(y), x, c));
        for (int y = 0; y < height; ++y) {
            const float R = radii[std::size_t(y) * width + x];
            if (R <= 0)
                continue;
            std::uint8_t* out = destination->GetRow(y);
            if (R <= 1.99f && y >= 1 && y <= height - 2) {
                const float w = R * 0.5f;
                const std::uint8_t* previous = destination->GetRow(y - 1); // already done
                for (int c = 0; c < L.colours; ++c)
                    L.Set(out, x, c,
                          std::uint32_t(float((L.Get(previous, x, c) + L.Get(column.data(), y + 1, c)) >> 1) * w
                                        + float(L.Get(column.data(), y, c)) * (1 - w)));
            } else {
                const int K = int(std::nearbyint(R));
                for (int c = 0; c < L.colours; ++c)
                    L.Set(out, x, c, sums.Box(c, y, K));
                if (L.channels == 4)
                    L.Set(out, x, 3, 65535);
            }
        }
        return lineDone(p, worker == 0);
    }) && go_;
}

} // namespace develop
