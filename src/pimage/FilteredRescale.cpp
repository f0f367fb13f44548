#include "pimage/FilteredRescale.h"
#include "platform/Trace.h"

#include "pimage/CDIB.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pimage {

namespace {

double boxKernel(double x)
{
    return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
}

double triangleKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double hermiteKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

double bellKernel(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5)
        return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}

double bSplineKernel(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0)
        return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}

double sinc(double t)
{
    if (t == 0.0)
        return 1.0;
    t *= std::numbers::pi;
    return std::sin(t) / t;
}

double lanczos3Kernel(double x)
{
    return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

double mitchellKernel(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 7.0 / 6.0 * x * x * x - 2.0 * x * x + 8.0 / 9.0;
    if (x < 2.0)
        return -7.0 / 18.0 * x * x * x + 2.0 * x * x - 10.0 / 3.0 * x + 16.0 / 9.0;
    return 0.0;
}

struct Contribution {
    int pixel;
    int weight; // 1/65536
};
using ContributionList = std::vector<Contribution>;

const std::array<std::uint8_t, 768>& byteClampTable()
{
    static const std::array<std::uint8_t, 768> table = [] {
        std::array<std::uint8_t, 768> t{};
        for (int i = 0; i < 768; ++i)
            t[std::size_t(i)] = std::uint8_t(std::clamp(i - 256, 0, 255));
        return t;
    }();
    return table;
}

inline std::uint8_t clampByte(std::int32_t sum)
{
    // Weights of a badly conditioned list could reach past the table.
    return byteClampTable()[std::size_t(std::clamp((sum >> 16) + 256, 0, 767))];
}

// Reflects an index about the axis ends (-1 -> 1, N -> N - 1); an axis too
// short for the reach still has taps outside after one reflection, and
// those take the nearest end.
int reflectIndex(int j, int n)
{
    int r = std::abs(j);
    if (r >= n)
        r = 2 * n - r - 1;
    return std::clamp(std::abs(r), 0, n - 1);
}

// The weights of destination sample i along an axis of n source samples.
// Indices come back relative to `first` and inside [0, count).
ContributionList buildContributions(int i, int n, double scale, const ResampleKernel& kernel, int first, int count)
{
    double centre, reach;
    if (scale >= 1.0) {
        centre = (i + 0.5) / scale - 0.5;
        reach = kernel.support;
    } else {
        centre = i / scale;
        reach = kernel.support / scale;
    }
    const int lo = int(std::ceil(centre - reach));
    const int hi = int(std::floor(centre + reach));
    ContributionList list;
    list.reserve(std::size_t(std::max(1, hi - lo + 1)));
    std::vector<double> raw;
    raw.reserve(list.capacity());
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j) {
        const double w = scale >= 1.0 ? kernel.weight(centre - j) : kernel.weight((centre - j) * scale) * scale;
        const int pixel = std::clamp(reflectIndex(j, n) - first, 0, count - 1);
        list.push_back({pixel, int(w * 65536.0 + 0.5)});
        raw.push_back(w);
        sum += w;
    }
    if (list.empty() || std::fabs(sum) < 1e-9) {
        const int nearest = std::clamp(reflectIndex(int(std::lround(centre)), n) - first, 0, count - 1);
        return {{nearest, 65536}};
    }
    const double inverse = 1.0 / sum;
    std::int64_t total = 0;
    for (Contribution& c : list) {
        c.weight = int(c.weight * inverse);
        total += c.weight;
    }
    if (std::llabs(total - 65536) > 256) {
        // A strong reduction spreads the sum over so many taps that rounding
        // each one loses whole levels: carry each tap's rounding into the next
        // so that the weights still add up to one.
        double running = 0.0;
        std::int64_t given = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            running += raw[k] * inverse * 65536.0;
            const std::int64_t upTo = std::llround(running);
            list[k].weight = int(upTo - given);
            given = upTo;
        }
    }
    return list;
}

enum class Sums { Byte, Wide, Float };

// One output value from the taps: fetch(pixel, channels) gives the tap's
// channels.  Identical taps give their value exactly.
template <int C, Sums S, typename Fetch>
inline void combine(const Contribution* taps, std::size_t count, const Fetch& fetch, std::int32_t out[C])
{
    std::int32_t first[C];
    fetch(taps[0].pixel, first);
    bool uniform = true;
    using Acc = std::conditional_t<S == Sums::Byte, std::int32_t, std::conditional_t<S == Sums::Wide, std::int64_t, float>>;
    Acc sum[C];
    for (int c = 0; c < C; ++c)
        sum[c] = Acc(taps[0].weight) * Acc(first[c]);
    for (std::size_t k = 1; k < count; ++k) {
        std::int32_t v[C];
        fetch(taps[k].pixel, v);
        for (int c = 0; c < C; ++c) {
            uniform = uniform && v[c] == first[c];
            sum[c] += Acc(taps[k].weight) * Acc(v[c]);
        }
    }
    if (uniform) {
        std::copy(first, first + C, out);
        return;
    }
    constexpr int colour = C == 4 ? 3 : C;
    if constexpr (S == Sums::Byte) {
        for (int c = 0; c < colour; ++c)
            out[c] = clampByte(sum[c]);
        if constexpr (C == 4)
            out[3] = std::clamp(int(std::lround(float(sum[3]) * (1.0f / 65535.0f))), 0, 255);
    } else if constexpr (S == Sums::Wide) {
        for (int c = 0; c < colour; ++c)
            out[c] = std::int32_t(std::clamp<std::int64_t>(sum[c] >> 16, 0, 65535));
        if constexpr (C == 4)
            out[3] = std::int32_t(std::clamp<std::int64_t>(std::llround(double(sum[3]) / 65535.0), 0, 65535));
    } else {
        for (int c = 0; c < C; ++c)
            out[c] = std::int32_t(std::lround(std::clamp(sum[c] / 65535.0f, 0.0f, 65535.0f)));
    }
}

// How one column value is held between the passes and in the destination.
template <int C, Sums S>
struct Layout {
    using Buffer = std::conditional_t<S == Sums::Byte, std::uint8_t,
                                      std::conditional_t<S == Sums::Wide, std::uint16_t, std::int32_t>>;
    using Pixel = std::conditional_t<S == Sums::Byte, std::uint8_t, std::uint16_t>;
};

constexpr std::int64_t kParallelWork = 1 << 16;

struct Band {
    int dstTop, dstBottom;   // destination rows written
    int srcFirst, srcEnd;    // source rows read
};

struct Progress {
    FilterProgressCallback callback;
    void* context;
    int startPercent;
    int span;
};

int mulDiv(int a, int b, int c)
{
    const std::int64_t p = std::int64_t(a) * b;
    return c == 0 ? -1 : int((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// The rescale for one layout; fetch(row, x, channels) reads source pixels.
template <int C, Sums S, typename SourceFetch>
bool rescale(const CDIB& src, CDIB& dst, const ResampleKernel& kernel, const Band& band, const Progress& progress,
             const SourceFetch& sourceFetch)
{
    using L = Layout<C, S>;
    const int srcW = src.GetWidth(), srcH = src.GetHeight();
    const int dstW = dst.GetWidth(), dstH = dst.GetHeight();
    const double sx = double(dstW) / srcW, sy = double(dstH) / srcH;
    const int bandRows = band.srcEnd - band.srcFirst;
    const int outRows = band.dstBottom - band.dstTop;
    // Small images are not worth waking a team for.
    const bool parallel = std::int64_t(dstW) * (srcH + dstH) > kParallelWork;
    std::atomic<int> failed{0};
    std::vector<ContributionList> rowLists;
    try {
        rowLists.resize(std::size_t(outRows));
    } catch (...) {
        platform::traceException(QStringLiteral("filtered rescale: contributions of %1 rows").arg(outRows));
        return false;
    }
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < outRows; ++y) {
        try {
            rowLists[std::size_t(y)] = buildContributions(band.dstTop + y, srcH, sy, kernel, band.srcFirst, bandRows);
        } catch (...) {
            platform::traceException(QStringLiteral("filtered rescale: the contributions of row %1").arg(band.dstTop + y));
            failed.store(1, std::memory_order_relaxed);
        }
    }
    if (failed.load())
        return false;

    std::atomic<int> done{0};
    const int workers = std::max(1, omp_get_max_threads());
#pragma omp parallel num_threads(workers) if (parallel)
    {
        std::vector<typename L::Buffer> column;
        try {
            column.resize(std::size_t(bandRows) * C);
        } catch (...) {
            platform::traceException(QStringLiteral("filtered rescale: a column of %1 rows").arg(bandRows));
            failed.store(1, std::memory_order_relaxed);
        }
        const bool reporter = omp_get_thread_num() == 0 && progress.callback;
#pragma omp for schedule(static)
        for (int x = 0; x < dstW; ++x) {
            if (failed.load(std::memory_order_relaxed))
                continue;
            try {
                {
                    const ContributionList taps = buildContributions(x, srcW, sx, kernel, 0, srcW);
                    for (int r = 0; r < bandRows; ++r) {
                        const std::uint8_t* row = src.GetRow(band.srcFirst + r);
                        std::int32_t v[C];
                        combine<C, S>(taps.data(), taps.size(),
                                      [&](int px, std::int32_t* ch) { sourceFetch(row, px, ch); }, v);
                        for (int c = 0; c < C; ++c)
                            column[std::size_t(r) * C + std::size_t(c)] = typename L::Buffer(v[c]);
                    }
                }
                auto fromColumn = [&](int r, std::int32_t* ch) {
                    for (int c = 0; c < C; ++c)
                        ch[c] = std::int32_t(column[std::size_t(r) * C + std::size_t(c)]);
                };
                for (int y = 0; y < outRows; ++y) {
                    const ContributionList& taps = rowLists[std::size_t(y)];
                    std::int32_t v[C];
                    combine<C, S>(taps.data(), taps.size(), fromColumn, v);
                    auto* out = reinterpret_cast<typename L::Pixel*>(dst.GetRow(band.dstTop + y)) + std::size_t(x) * C;
                    for (int c = 0; c < C; ++c)
                        out[c] = typename L::Pixel(v[c]);
                }
            } catch (...) {
                platform::traceException(QStringLiteral("filtered rescale: column %1").arg(x));
                failed.store(1, std::memory_order_relaxed);
                continue;
            }
            const int d = done.fetch_add(1) + 1;
            if (reporter && mulDiv(d, 100, dstW) != mulDiv(d - 1, 100, dstW)) {
                const int value = progress.startPercent + mulDiv(d, progress.span, dstW);
                if (!progress.callback(progress.context, std::uint32_t(std::max(0, value)), 100))
                    failed.store(1, std::memory_order_relaxed);
            }
        }
    }
    return failed.load() == 0;
}

} // namespace

ResampleKernel ResampleKernelFor(int method)
{
    switch (method) {
    case Box: return {boxKernel, 0.5};
    case Triangle: return {triangleKernel, 1.0};
    case Hermite: return {hermiteKernel, 1.0};
    case Bell: return {bellKernel, 1.5};
    case BSpline: return {bSplineKernel, 2.0};
    case Mitchell: return {mitchellKernel, 2.0};
    default: return {lanczos3Kernel, 3.0};
    }
}

bool FilteredRescale(int method, const CDIB& source, CDIB& destination, const CFilterParams& params,
                     FilterProgressCallback callback, void* context, double progressStart, double progressEnd,
                     bool floatFor64)
{
    const BITMAPINFOHEADER* header = source.GetHeader();
    if (!header || !destination.GetHeader())
        return false;
    const int srcBits = source.GetBitCount(), dstBits = destination.GetBitCount();
    const std::uint32_t compression = header->biCompression;
    if (!(compression == 0 || compression == kCompressionGrey16 || compression == kCompressionSixteenBpc
          || srcBits == 32))
        return false;
    const int srcW = source.GetWidth(), srcH = source.GetHeight();
    const int dstW = destination.GetWidth(), dstH = destination.GetHeight();
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return false;

    if (dstBits == 8) {
        RGBQUAD* table = destination.GetColorTable();
        for (int i = 0; table && i < std::min(256, destination.GetColorCount()); ++i)
            table[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    }

    ResampleKernel kernel = ResampleKernelFor(method);
    if (double(std::abs(destination.GetHeader()->biWidth)) < kernel.support
        || double(std::abs(destination.GetHeader()->biHeight)) < kernel.support)
        kernel = ResampleKernelFor(Box);

    const bool grey = dstBits == 8 || dstBits == 16;
    const bool useFloat = floatFor64 && srcBits == 64;
    const double sy = double(dstH) / srcH;

    Band band{0, dstH, 0, srcH};
    if (!params.destination.IsEmpty()) {
        band.dstTop = std::clamp(params.bandFirstRow, 0, dstH);
        band.dstBottom = std::clamp(params.bandEndRow, band.dstTop, dstH);
        const int reach = sy >= 1.0 ? int(kernel.support) : int(kernel.support / sy + 0.5);
        const int margin = std::min(srcH / 2, reach);
        if (params.bandFirstRow == 0)
            band.srcEnd = std::max(1, srcH / 2 + margin);
        else
            band.srcFirst = std::min(srcH - 1, srcH / 2 - margin);
    }
    if (band.dstBottom <= band.dstTop)
        return true;

    const int startPercent = int(100.0 * progressStart);
    const Progress progress{callback, context, startPercent, int(100.0 * progressEnd) - startPercent};

    const RGBQUAD* palette = source.GetColorTable();
    const int paletteSize = palette ? source.GetColorCount() : 0;
    auto entry = [palette, paletteSize](int index) {
        static const RGBQUAD none{0, 0, 0, 0};
        return index < paletteSize ? palette[index] : none;
    };
    auto index1 = [](const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
    auto index4 = [](const std::uint8_t* row, int x) { return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4; };

    if (grey) {
        if (dstBits == 8 && srcBits == 8)
            return rescale<1, Sums::Byte>(source, destination, kernel, band, progress,
                                          [](const std::uint8_t* row, int x, std::int32_t* v) { v[0] = row[x]; });
        if (dstBits == 8 && srcBits == 4)
            return rescale<1, Sums::Byte>(source, destination, kernel, band, progress,
                                          [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                              v[0] = entry(index4(row, x)).rgbGreen;
                                          });
        if (dstBits == 8 && srcBits == 1)
            return rescale<1, Sums::Byte>(source, destination, kernel, band, progress,
                                          [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                              v[0] = entry(index1(row, x)).rgbGreen;
                                          });
        if (dstBits == 16 && srcBits == 16)
            return rescale<1, Sums::Wide>(source, destination, kernel, band, progress,
                                          [](const std::uint8_t* row, int x, std::int32_t* v) {
                                              v[0] = reinterpret_cast<const std::uint16_t*>(row)[x];
                                          });
        return false;
    }
    auto fromPalette = [&](int index, std::int32_t* v) {
        const RGBQUAD q = entry(index);
        v[0] = q.rgbBlue, v[1] = q.rgbGreen, v[2] = q.rgbRed;
    };
    switch (srcBits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
        if (dstBits != 24)
            return false;
        break;
    default:
        if (dstBits != srcBits)
            return false;
    }
    switch (srcBits) {
    case 1:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                          fromPalette(index1(row, x), v);
                                      });
    case 4:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                          fromPalette(index4(row, x), v);
                                      });
    case 8:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [&](const std::uint8_t* row, int x, std::int32_t* v) {
                                          fromPalette(row[x], v);
                                      });
    case 16:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [](const std::uint8_t* row, int x, std::int32_t* v) {
                                          const int p = reinterpret_cast<const std::uint16_t*>(row)[x];
                                          v[0] = (p & 31) * 8, v[1] = (p >> 2) & 0xF8, v[2] = (p >> 7) & 0xF8;
                                      });
    case 24:
        return rescale<3, Sums::Byte>(source, destination, kernel, band, progress,
                                      [](const std::uint8_t* row, int x, std::int32_t* v) {
                                          const std::uint8_t* p = row + 3 * std::size_t(x);
                                          v[0] = p[0], v[1] = p[1], v[2] = p[2];
                                      });
    case 32:
        return rescale<4, Sums::Byte>(source, destination, kernel, band, progress,
                                      [](const std::uint8_t* row, int x, std::int32_t* v) {
                                          const std::uint8_t* p = row + 4 * std::size_t(x);
                                          v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = p[3];
                                      });
    case 64: {
        auto fetch = [](const std::uint8_t* row, int x, std::int32_t* v) {
            const std::uint16_t* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * std::size_t(x);
            v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = p[3];
        };
        return useFloat ? rescale<4, Sums::Float>(source, destination, kernel, band, progress, fetch)
                        : rescale<4, Sums::Wide>(source, destination, kernel, band, progress, fetch);
    }
    default:
        return false;
    }
}

} // namespace pimage
