#include "pimage/RightAngleTransforms.h"

#include "gfx/Parallel.h"
#include "pimage/CDIB.h"

#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace pimage {

namespace {

bool acceptedDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

int normalisedAngle(int angle)
{
    return (angle + 360) % 360;
}

// Progress in whole percentages of [start, end] after k of `rows` rows.
struct RowProgress {
    FilterProgressCallback callback;
    void* context;
    double start, end;
    int rows;

    int percent(int k) const { return int(std::round((double(k) / rows * (end - start) + start) * 100.0)); }
    // After row k: false when the callback asks to stop.
    bool after(int k) const
    {
        if (!callback)
            return true;
        const int next = percent(k + 1);
        return next <= percent(k) || callback(context, std::uint32_t(std::max(0, next)), 100) != 0;
    }
};

// Pixel x of a row, for depths below a byte: the index; the bit or nibble
// position counts from the most significant end.
inline int subByteIndex(const std::uint8_t* row, int x, int bits)
{
    return bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
}

inline void orSubByteIndex(std::uint8_t* row, int x, int bits, int index)
{
    if (bits == 1)
        row[x >> 3] |= std::uint8_t(index << (7 - (x & 7)));
    else
        row[x >> 1] |= std::uint8_t((x & 1) ? index : index << 4);
}

// Copies source pixel sx of `in` to destination pixel dx of `out`.
inline void copyPixel(const std::uint8_t* in, int sx, std::uint8_t* out, int dx, int bits)
{
    if (bits < 8)
        orSubByteIndex(out, dx, bits, subByteIndex(in, sx, bits));
    else
        std::memcpy(out + std::size_t(dx) * (bits / 8), in + std::size_t(sx) * (bits / 8), std::size_t(bits / 8));
}

void clearSubByteRows(CDIB& image)
{
    if (image.GetBitCount() >= 8)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memset(image.GetRow(y), 0, std::size_t(image.GetStride()));
}

std::size_t rowBytes(const CDIB& image)
{
    return (std::size_t(image.GetWidth()) * std::size_t(image.GetBitCount()) + 7) / 8;
}

void reverseRow(const std::uint8_t* in, std::uint8_t* out, int width, int bits)
{
    for (int x = 0; x < width; ++x)
        copyPixel(in, width - 1 - x, out, x, bits);
}

} // namespace

bool CopyDIBFlipped(const CDIB& source, CDIB& destination, bool mirror, bool flip, FilterProgressCallback callback,
                    void* context, double start, double end)
{
    const int bits = source.GetBitCount();
    const int W = source.GetWidth(), H = source.GetHeight();
    if (!acceptedDepth(bits) || destination.GetBitCount() != bits || destination.GetSize() != source.GetSize()
        || W <= 0 || H <= 0)
        return false;
    clearSubByteRows(destination);
    const RowProgress progress{callback, context, start, end, H};
    for (int j = 0; j < H; ++j) {
        const std::uint8_t* in = source.GetRow(flip ? H - 1 - j : j);
        std::uint8_t* out = destination.GetRow(j);
        if (mirror)
            reverseRow(in, out, W, bits);
        else
            std::memcpy(out, in, rowBytes(source));
        if (!progress.after(j))
            return false;
    }
    return true;
}

bool RotateDIBInto(const CDIB& source, CDIB& destination, int angle, FilterProgressCallback callback, void* context,
                   double start, double end)
{
    const int bits = source.GetBitCount();
    const int W = source.GetWidth(), H = source.GetHeight();
    if (W <= 0 || H <= 0 || !acceptedDepth(bits) || destination.GetBitCount() != bits)
        return false;
    angle = normalisedAngle(angle);
    const bool quarter = angle == 90 || angle == 270;
    if ((angle != 0 && angle != 180 && !quarter)
        || destination.GetSize() != (quarter ? QSize(H, W) : QSize(W, H)))
        return false;
    clearSubByteRows(destination);
    if (angle == 0) {
        for (int r = 0; r < H; ++r)
            std::memcpy(destination.GetRow(r), source.GetRow(r), rowBytes(source));
        return true;
    }
    const RowProgress progress{callback, context, start, end, H};
    if (angle == 180) {
        for (int r = 0; r < H; ++r) {
            reverseRow(source.GetRow(r), destination.GetRow(H - 1 - r), W, bits);
            if (!progress.after(r))
                return false;
        }
        return true;
    }
    // Below a byte several source rows write into the bytes of one
    // destination column: those depths are turned on one thread.
    const bool parallel = bits >= 8 && std::int64_t(W) * H > (1 << 16);
    std::atomic<int> goOn{1};
    gfx::followUsableProcessors();
#pragma omp parallel if (parallel)
    {
        const int threads = omp_get_num_threads(), id = omp_get_thread_num();
        const int first = int(std::int64_t(id) * H / threads), last = int(std::int64_t(id + 1) * H / threads);
        const RowProgress own{callback, context, start, end, last - first};
        for (int r = first; r < last && goOn.load(std::memory_order_relaxed); ++r) {
            const std::uint8_t* in = source.GetRow(r);
            for (int x = 0; x < W; ++x) {
                if (angle == 90)
                    copyPixel(in, x, destination.GetRow(W - 1 - x), r, bits);
                else
                    copyPixel(in, x, destination.GetRow(x), H - 1 - r, bits);
            }
            if (id == 0 && !own.after(r - first))
                goOn.store(0, std::memory_order_relaxed);
        }
    }
    return goOn.load() != 0;
}

QSize GetRotatedSize90(QSize size, int angle)
{
    const int a = normalisedAngle(angle);
    return a == 90 || a == 270 ? size.transposed() : size;
}

void RotatePoints90(QSize size, int angle, QPoint* points, int count)
{
    const int a = normalisedAngle(angle);
    const int w = size.width(), h = size.height();
    for (int i = 0; points && i < count; ++i) {
        const QPoint p = points[i];
        switch (a) {
        case 90: points[i] = QPoint(h - 1 - p.y(), p.x()); break;
        case 180: points[i] = QPoint(w - 1 - p.x(), h - 1 - p.y()); break;
        case 270: points[i] = QPoint(p.y(), w - 1 - p.x()); break;
        default: break;
        }
    }
}

double ApplyLogGainCurve(double v, double g)
{
    double t = std::pow(500.0, v * v * v) - 1.0;
    t = t * (1.0 / 499.0);
    t = t * (g * g * g);
    t = t * 499.0 + 1.0;
    t = std::log(t) * 0.1609111924940025;
    return std::cbrt(t);
}

} // namespace pimage
