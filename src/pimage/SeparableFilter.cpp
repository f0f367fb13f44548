/*
 * Filters or resizes an image in two one-dimensional passes. MakeFilterTaps turns a kernel into
 * one weight list per output sample, with indices already inside the axis and weights summing to
 * 1, so the pixel loops need no edge tests. ApplySeparableFilter picks sample type and channel
 * count from the pixel format, makes the target image and hands both to filterImage. That filters
 * each source row across into a 16-bit buffer, then filters the buffer down into the target, so
 * the first pass must end before the second starts.
 */
#include "pimage/SeparableFilter.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace pimage {

// inSize must be at least 1, or the clamps have no valid range. A negative outSize gives an empty
// list.
std::vector<FilterTap> MakeFilterTaps(int outSize, int inSize, bool renormalise,
                                      const std::function<RawTaps(int)>& kernel)
{
    std::vector<FilterTap> taps(std::size_t(std::max(0, outSize)));
    for (int o = 0; o < outSize; ++o) {
        // The ordered map adds up weights that land on one sample and yields the lowest and
        // highest index directly. With clamping, indices -1 and 0 both add to sample 0.
        std::map<int, float> merged;
        float total = 0;
        for (const auto& [index, weight] : kernel(o)) {
            if (renormalise && (index < 0 || index >= inSize))
                continue;
            merged[std::clamp(index, 0, inSize - 1)] += weight;
            total += weight;
        }
        FilterTap& tap = taps[std::size_t(o)];
        // Weights that cancel out come here too, as dividing by a total near zero would blow them
        // up.
        if (merged.empty() || std::fabs(total) < 1e-12f) {
            // Nothing falls on the axis: take the nearest sample.
            tap.first = std::clamp(o, 0, inSize - 1);
            tap.weights = {1.0f};
            continue;
        }
        tap.first = merged.begin()->first;
        // The list is dense: samples the kernel skipped between first and last keep weight 0. If
        // 0.5 and 0.25 remain after a drop, they become 2/3 and 1/3.
        tap.weights.assign(std::size_t(merged.rbegin()->first - tap.first + 1), 0.0f);
        for (const auto& [index, weight] : merged)
            tap.weights[std::size_t(index - tap.first)] = weight / total;
    }
    return taps;
}

namespace {

template <typename T>
bool filterImage(const CDIB& src, CDIB& dst, int channels, const std::vector<FilterTap>& columns,
                 const std::vector<FilterTap>& rows, const CFilterParams* params)
{
    // 8-bit samples are kept at 16 bits between the passes.
    constexpr float kScale = sizeof(T) == 1 ? 256.0f : 1.0f;
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    const int inH = src.GetHeight();
    const int outW = int(columns.size()), outH = int(rows.size());
    const std::size_t line = std::size_t(outW) * std::size_t(channels);
    std::vector<std::uint16_t> middle(line * std::size_t(inH));

    auto report = [&](double fraction) {
        if (!params || !params->progressCallback)
            return true;
        // A range of 0.25 to 0.75 at fraction 0.5 reports 50. A callback result of 0 asks for a
        // stop.
        const double pct = (params->progressStart + fraction * (params->progressEnd - params->progressStart)) * 100.0;
        return params->progressCallback(params->progressContext, std::uint32_t(std::clamp(pct, 0.0, 100.0)), 100)
               != 0;
    };

    // Rows can run in parallel because each writes its own line of the buffer. This pass covers
    // the first half of the progress.
    const bool go = gfx::parallelRowsWithProgress(
        inH, [&](int y, int count) { return report(0.5 * (y + 1) / count); },
        [&](int y) {
            const T* in = reinterpret_cast<const T*>(src.GetRow(y));
            std::uint16_t* out = middle.data() + line * std::size_t(y);
            for (int x = 0; x < outW; ++x) {
                const FilterTap& tap = columns[std::size_t(x)];
                for (int c = 0; c < channels; ++c) {
                    float sum = 0;
                    const T* p = in + std::size_t(tap.first) * std::size_t(channels) + std::size_t(c);
                    for (std::size_t k = 0; k < tap.weights.size(); ++k)
                        sum += tap.weights[k] * float(p[k * std::size_t(channels)]);
                    // An 8-bit 255 is stored as 65280. Negative results of kernels with negative
                    // weights are cut to 0 here, before the second pass sees them.
                    out[std::size_t(x) * std::size_t(channels) + std::size_t(c)] =
                        std::uint16_t(std::clamp(sum * kScale + 0.5f, 0.0f, 65535.0f));
                }
            }
        });
    if (!go)
        return false;
    return gfx::parallelRowsWithProgress(
        outH, [&](int y, int count) { return report(0.5 + 0.5 * (y + 1) / count); },
        [&](int y) {
            const FilterTap& tap = rows[std::size_t(y)];
            T* out = reinterpret_cast<T*>(dst.GetRow(y));
            for (std::size_t i = 0; i < line; ++i) {
                float sum = 0;
                // Neighbouring taps lie one whole buffer line apart, so i can run over channels
                // and pixels alike.
                const std::uint16_t* p = middle.data() + line * std::size_t(tap.first) + i;
                for (std::size_t k = 0; k < tap.weights.size(); ++k)
                    sum += tap.weights[k] * float(p[k * line]);
                out[i] = T(std::clamp(sum / kScale + 0.5f, 0.0f, kMax));
            }
        });
}

} // namespace

// The taps must be made for the source's own width and height, since the passes index samples
// without checking.
CDIBRef ApplySeparableFilter(const CDIBRef& source, const std::vector<FilterTap>& columns,
                             const std::vector<FilterTap>& rows, const CFilterParams* params)
{
    if (source.IsEmpty() || columns.empty() || rows.empty())
        return CDIBRef();
    const int format = source->GetPixelFormat();
    int channels = 0;
    bool wide = false;
    switch (format) {
    case PF_GREY8: channels = 1; break;
    case PF_BGR24: channels = 3; break;
    case PF_BGRA32: channels = 4; break;
    case PF_RGBA64: channels = 4; wide = true; break;
    case PF_GREY16: channels = 1; wide = true; break;
    default: return CDIBRef();
    }
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    CDIBRef out = factory->GetDIB(int(columns.size()), int(rows.size()), source->GetBitCount(),
                                  source->GetColorCount(), source->GetColorTable(), nullptr, format == PF_GREY16);
    if (out.IsEmpty())
        return out;
    const bool ok = wide ? filterImage<std::uint16_t>(*source, *out, channels, columns, rows, params)
                         : filterImage<std::uint8_t>(*source, *out, channels, columns, rows, params);
    return ok ? out : CDIBRef();
}

} // namespace pimage
