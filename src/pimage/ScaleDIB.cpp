#include "pimage/ScaleDIB.h"
#include "platform/Trace.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CResample.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/SubPixelInterpolation.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pimage {

namespace {

constexpr int kGpuCubicMethod = 9;

// The box reduction shared by the three reducers.  sample(x, y, out) puts
// the C channel values of source pixel (x, y) into out; single(k, j, X, V,
// out) gives the single-sample case.
template <int C, typename Sample, typename Single>
int boxReduce(const CDIB& src, const CDIB& dst, bool oneBit, Sample&& sample, Single&& single)
{
    const int sw = src.GetWidth(), sh = src.GetHeight();
    const int dw = dst.GetWidth(), dh = dst.GetHeight();
    if (dw <= 0 || dh <= 0 || dw > sw || dh > sh)
        return 0;
    std::vector<int> countsX, countsY, startX;
    try {
        countsX = DealBoxCounts(sw, dw);
        countsY = DealBoxCounts(sh, dh);
        startX.resize(std::size_t(dw));
    } catch (...) {
        platform::traceException(QStringLiteral("ScaleDIB: box tables for %1 -> %2 columns").arg(sw).arg(dw));
        return 0;
    }
    for (int k = 0, x = 0; k < dw; x += countsX[std::size_t(k)], ++k)
        startX[std::size_t(k)] = x;
    const double yScale = double(sh) / dh;
    gfx::parallelRows(dh, [&](int j) {
        std::uint8_t* out = dst.GetRow(j);
        const int v = int(j * yScale);
        for (int k = 0; k < dw; ++k) {
            const int x0 = startX[std::size_t(k)];
            const int n = std::min(countsX[std::size_t(k)], countsY[std::size_t(j)]);
            int side = 0, shift = 0;
            if (n >= 8 && v < sh - 7)
                side = 8, shift = 6;
            else if (n >= 4 && v < sh - 3)
                side = 4, shift = 4;
            else if ((n >= 2 || oneBit) && v < sh - 1)
                side = 2, shift = 2;
            std::uint8_t* px = out + std::size_t(k) * C;
            if (!side) {
                single(k, j, x0, v, px);
                continue;
            }
            int sum[C] = {};
            std::uint8_t s[C];
            for (int dy = 0; dy < side; ++dy)
                for (int dx = 0; dx < side; ++dx) {
                    sample(x0 + dx, v + dy, s);
                    for (int c = 0; c < C; ++c)
                        sum[c] += s[c];
                }
            for (int c = 0; c < C; ++c)
                px[c] = std::uint8_t(sum[c] >> shift);
        }
    });
    return 1;
}

void scaleDIBPutEntry(const RGBQUAD& e, std::uint8_t* out)
{
    out[0] = e.rgbBlue;
    out[1] = e.rgbGreen;
    out[2] = e.rgbRed;
}

bool reducible(const CDIBRef& source, const CDIBRef& target, int targetBits)
{
    return !source.IsEmpty() && !target.IsEmpty() && source->GetHeader() && target->GetBitCount() == targetBits;
}

} // namespace

std::vector<int> DealBoxCounts(int source, int target)
{
    std::vector<int> counts(std::size_t(target) + 1, 0);
    int acc = 0, k = 0;
    while (k < target) {
        acc += target;
        if (acc > source) {
            ++k;
            counts[std::size_t(k)] = 0;
            acc -= source;
        }
        ++counts[std::size_t(k)];
    }
    return counts;
}

int BoxReduceDIBTo24(const CDIBRef& sourceIn, const CDIBRef& target)
{
    if (!reducible(sourceIn, target, 24))
        return 0;
    CDIBRef source = sourceIn;
    // A 16-bit grey image is not 5-5-5 colour: reduce its 8-bit form.
    if (source->GetPixelFormat() == PF_GREY16)
        source = ConvertDIBPixelFormat(source, PF_GREY8);
    source = MakeContiguousDIB(source);
    if (source.IsEmpty() || !source->GetBits())
        return 0;
    const CDIB& src = *source;
    const int bpp = src.GetBitCount();
    const RGBQUAD* table = src.GetColorTable();
    const int rowBytes = src.GetStride();
    auto row = [&](int y) { return src.GetRow(y); };
    switch (bpp) {
    case 1: {
        auto sample = [&](int x, int y, std::uint8_t* out) {
            const int byte = std::min(x / 8, rowBytes - 1);
            scaleDIBPutEntry(table[(row(y)[byte] & (0x80 >> (x % 8))) ? 1 : 0], out);
        };
        return boxReduce<3>(src, *target, true, sample, [&](int, int, int x, int y, std::uint8_t* out) {
            sample(x, y, out);
        });
    }
    case 4: {
        auto sample = [&](int x, int y, std::uint8_t* out) {
            const std::uint8_t b = row(y)[x / 2];
            scaleDIBPutEntry(table[x % 2 ? b & 0x0F : b >> 4], out);
        };
        return boxReduce<3>(src, *target, false, sample, [&](int, int, int x, int y, std::uint8_t* out) {
            sample(x, y, out);
        });
    }
    case 8: {
        auto sample = [&](int x, int y, std::uint8_t* out) { scaleDIBPutEntry(table[row(y)[x]], out); };
        return boxReduce<3>(src, *target, false, sample, [&](int, int, int x, int y, std::uint8_t* out) {
            sample(x, y, out);
        });
    }
    case 15:
    case 16: {
        auto sample = [&](int x, int y, std::uint8_t* out) {
            std::uint16_t w;
            std::memcpy(&w, row(y) + 2 * x, 2);
            out[0] = std::uint8_t((w & 0x1F) << 3);
            out[1] = std::uint8_t(((w >> 5) & 0x1F) << 3);
            out[2] = std::uint8_t(((w >> 10) & 0x1F) << 3);
        };
        return boxReduce<3>(src, *target, false, sample, [&](int, int, int x, int y, std::uint8_t* out) {
            sample(x, y, out);
        });
    }
    case 24: {
        const double xScale = double(src.GetWidth()) / target->GetWidth();
        const double yScale = double(src.GetHeight()) / target->GetHeight();
        std::vector<double> xs;
        try {
            xs.resize(std::size_t(target->GetWidth()));
        } catch (...) {
            platform::traceException(QStringLiteral("ScaleDIB: column table of %1").arg(target->GetWidth()));
            return 0;
        }
        // x_k by repeated additions, as the columns are dealt.
        for (std::size_t k = 1; k < xs.size(); ++k)
            xs[k] = xs[k - 1] + xScale;
        auto sample = [&](int x, int y, std::uint8_t* out) { std::memcpy(out, row(y) + 3 * x, 3); };
        return boxReduce<3>(src, *target, false, sample, [&](int k, int j, int, int, std::uint8_t* out) {
            InterpolateQuarterPelRGB24(src.GetBits(), src.GetStride(), out, src.GetWidth(), src.GetHeight(),
                                       xs[std::size_t(k)], j * yScale);
        });
    }
    default: return 0;
    }
}

int BoxReduceDIB64To24(const CDIBRef& source, const CDIBRef& target)
{
    if (!reducible(source, target, 24) || source->GetBitCount() != 64)
        return 0;
    const CDIB& src = *source;
    auto sample = [&](int x, int y, std::uint8_t* out) {
        const std::uint8_t* p = src.GetRow(y) + 8 * x;
        out[0] = p[5]; // high byte of blue (word 2)
        out[1] = p[3];
        out[2] = p[1];
    };
    return boxReduce<3>(src, *target, false, sample, [&](int, int, int x, int y, std::uint8_t* out) {
        sample(x, y, out);
    });
}

int BoxReduceGreyDIB8(const CDIBRef& source, const CDIBRef& target)
{
    if (!reducible(source, target, 8) || source->GetBitCount() != 8 || !source->GetColorTable())
        return 0;
    const CDIB& src = *source;
    const RGBQUAD* table = src.GetColorTable();
    auto sample = [&](int x, int y, std::uint8_t* out) { out[0] = table[src.GetRow(y)[x]].rgbRed; };
    return boxReduce<1>(src, *target, false, sample, [&](int, int, int x, int y, std::uint8_t* out) {
        sample(x, y, out);
    });
}

int ResampleDIBToTarget(const CDIBRef& source, CDIBRef& target)
{
    if (source.IsEmpty() || target.IsEmpty())
        return 0;
    CResample resample;
    CResampleParams params;
    params.width = target->GetWidth();
    params.height = target->GetHeight();
    target = resample.Apply(source, &params);
    return target.IsEmpty() ? 0 : 1;
}

int ScaleDIBToTarget(const CDIBRef& source, CDIBRef& target)
{
    if (source.IsEmpty() || target.IsEmpty())
        return 0;
    const bool growX = source->GetWidth() < target->GetWidth();
    const bool growY = source->GetHeight() < target->GetHeight();
    auto reduce = [&](const CDIBRef& from) {
        return from->GetPixelFormat() == PF_RGBA64 ? BoxReduceDIB64To24(from, target) : BoxReduceDIBTo24(from, target);
    };
    if (growX && growY)
        return ResampleDIBToTarget(source, target);
    if (!growX && !growY)
        return reduce(source);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return 0;
    CDIBRef middle = factory->GetDIB(growX ? target->GetWidth() : source->GetWidth(),
                                     growY ? target->GetHeight() : source->GetHeight(), source->GetBitCount());
    if (middle.IsEmpty() || !ResampleDIBToTarget(source, middle))
        return 0;
    return reduce(middle);
}

int ScaleDIB(const CDIBRef& source, CDIBRef& target, int width, int height, int forceColour)
{
    if (source.IsEmpty() || !source->GetHeader() || width <= 0 || height <= 0)
        return 0;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return 0;
    const int format = source->GetPixelFormat();
    if (!forceColour && format == PF_GREY8 && source->GetWidth() > width && source->GetHeight() > height) {
        target = factory->GetDIB(width, height, 8);
        return target.IsEmpty() ? 0 : BoxReduceGreyDIB8(source, target);
    }
    if (format == PF_BGRA32) {
        CResample resample;
        CResampleParams params;
        params.width = width;
        params.height = height;
        params.method = kGpuCubicMethod;
        target = resample.Apply(source, &params);
        return target.IsEmpty() ? 0 : 1;
    }
    target = factory->GetDIB(width, height, 24);
    return target.IsEmpty() ? 0 : ScaleDIBToTarget(source, target);
}

} // namespace pimage
