/*
 * Computes one destination pixel from a fractional source position by quarter-pixel, bilinear or
 * bicubic sampling. The public functions are thin wrappers: they put the background into the
 * pixel's channel order, wrap row access in a callable and choose channel count and sample type,
 * and the templates do the work. Bicubic positions well inside the image take a short path; near
 * the edges a slower path replaces the outside taps and divides by the sum of weights. No state is
 * kept here between calls, but the bicubic results depend on the floating-point rounding mode in
 * force at the call.
 */
#include "pimage/SubPixelInterpolation.h"

#include "pimage/InteriorSamplers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimage {

namespace {

// index counts samples of T, not bytes. The memcpy allows rows that are not aligned for 16-bit
// access.
template <typename T>
T subPixelInterpolationLoad(const std::uint8_t* p, int index)
{
    T v;
    std::memcpy(&v, p + std::size_t(index) * sizeof(T), sizeof(T));
    return v;
}

template <typename T>
void subPixelInterpolationStore(std::uint8_t* p, int index, T v)
{
    std::memcpy(p + std::size_t(index) * sizeof(T), &v, sizeof(T));
}

// Positions that would fall before the first pixel (or past the last) are
// moved onto the image: the samplers are defined only inside it.
double clampInto(double v, int size)
{
    // Written as a negated test so that a NaN also ends up at 0.
    if (!(v >= 0.0))
        return 0.0;
    return std::min(v, double(size - 1));
}

// Both sizes must be at least 1. C is the number of bytes per pixel.
template <int C>
void quarterPel(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x, double y)
{
    x = clampInto(x, width);
    y = clampInto(y, height);
    const int ix = int(x), iy = int(y);
    // The fraction is cut down to a quarter step from 0 to 3: x = 10.6 gives ix = 10 and qx = 2,
    // sampled as 10.5.
    const int qx = int(4.0 * (x - ix)), qy = int(4.0 * (y - iy));
    // On the last column the clamped fraction is 0, so repeating the same pixel only keeps the
    // read inside the row. The last row works the same way.
    const int rx = ix < width - 1 ? ix + 1 : ix;
    const int ly = iy < height - 1 ? iy + 1 : iy;
    const std::uint8_t* top = block + std::ptrdiff_t(iy) * stride;
    const std::uint8_t* bottom = block + std::ptrdiff_t(ly) * stride;
    QuarterPelTaps<C>(top + ix * C, top + rx * C, bottom + ix * C, bottom + rx * C, qx, qy, dst);
}

// The caller has already chosen the two rows, so y serves only for the fraction between them.
template <typename T>
void bilinear(const std::uint8_t* upper, const std::uint8_t* lower, int width, std::uint8_t* dst, double x, double y,
              int iy)
{
    x = clampInto(x, width);
    const int ix = int(x);
    const int rx = ix + 1 < width ? ix + 1 : ix;
    // y is not clamped beforehand: at y = -0.3 the truncated iy is 0, and the fraction -0.3
    // becomes 0, which gives the upper row alone.
    const double fx = x - ix, fy = std::clamp(y - iy, 0.0, 1.0);
    const std::size_t pixel = 4 * sizeof(T);
    BilinearTaps<T>(upper + ix * pixel, upper + rx * pixel, lower + ix * pixel, lower + rx * pixel, fx, fy, dst);
}

// lrint follows the current rounding mode. The clamp is needed because the cubic kernel is
// negative between distances 1 and 2 (-0.125 at 1.5), so a sum can leave the channel's range.
template <typename T>
T toChannel(float v)
{
    constexpr long kMax = sizeof(T) == 1 ? 255 : 65535;
    return T(std::clamp(std::lrint(v), 0L, kMax));
}

// Source rows by row number (already valid) for the plain bicubic.
template <int C, typename T, typename RowFn>
bool bicubic(RowFn rowOf, std::uint8_t* dst, int width, int height, double x, double y, int iy, bool background,
             const T* backgroundPixel, int alphaChannel)
{
    const int ix = int(x);
    // The taps cover ix - 1 to ix + 2. For a width of 10 this admits ix from 1 to 5, so columns 0
    // to 7 are read and no tap needs an edge test.
    if (iy > 0 && ix > 0 && iy < height - 4 && ix < width - 4) {
        // Must come before any write: on false, dst is left as it was and the caller has to settle
        // the pixel. The edge path below makes no such test and always writes.
        if (alphaChannel >= 0)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    if (subPixelInterpolationLoad<T>(rowOf(iy - 1 + j), (ix - 1 + k) * C + alphaChannel) == 0)
                        return false;
        const std::uint8_t* const rows[4] = {rowOf(iy - 1), rowOf(iy), rowOf(iy + 1), rowOf(iy + 2)};
        BicubicTaps<C, T>(rows, x, y, iy, dst);
        return true;
    }
    // For x = 5.25 the distances are 1.25, 0.25, -0.75 and -1.75; the kernel ignores the sign.
    float wx[4];
    for (int k = 0; k < 4; ++k)
        wx[k] = CubicKernel(x - (ix - 1 + k));
    float sum[C] = {};
    float total = 0;
    // Without a background, a column outside the image is replaced by the base column together
    // with its weight. For width 10 and x = 8.5, column 10 takes column 8 at 0.625, so the weights
    // -0.125, 0.625, 0.625, 0.625 add up to 1.75 and need the division at the end.
    const int baseColumn = std::clamp(ix, 0, width - 1);
    const float baseWeight = CubicKernel(x - ix);
    for (int j = 0; j < 4; ++j) {
        const int r = iy - 1 + j;
        const bool rowOutside = r < 0 || r >= height;
        const int rc = std::clamp(r, 0, height - 1);
        // Rows differ from columns: an outside row is replaced by the nearest edge row, weighted
        // by that row's own distance. With a background the true distance stays.
        const float rowWeight = CubicKernel(y - ((rowOutside && !background) ? rc : r));
        const std::uint8_t* row = rowOf(rc);
        for (int k = 0; k < 4; ++k) {
            const int col = ix - 1 + k;
            const bool colOutside = col < 0 || col >= width;
            float w;
            if (background && (rowOutside || colOutside)) {
                w = rowWeight * wx[k];
                for (int c = 0; c < C; ++c)
                    sum[c] += w * float(backgroundPixel[c]);
            } else {
                const int cc = colOutside ? baseColumn : col;
                w = rowWeight * (colOutside ? baseWeight : wx[k]);
                for (int c = 0; c < C; ++c)
                    sum[c] += w * float(subPixelInterpolationLoad<T>(row, cc * C + c));
            }
            total += w;
        }
    }
    // The total is 0 when no tap has weight, for example at y = -5 without a background, where
    // every row clamps to row 0 at distance 5. The pixel then becomes 0 instead of a division by
    // zero.
    for (int c = 0; c < C; ++c)
        subPixelInterpolationStore<T>(dst, c, total == 0.0f ? T(0) : toChannel<T>(sum[c] / total));
    return true;
}

// Per-channel bicubic.  position[c] says which of the three positions
// (0 green, 1 red, 2 blue) channel c is sampled at.
template <int C, typename T, typename RowFn>
void subPixelInterpolationPerChannel(RowFn rowOf, std::uint8_t* dst, int width, int height, const double px[3], const double py[3],
                const int position[C], bool background, const T backgroundPixel[C])
{
    int ix[3], iy[3];
    float wx[3][4], wy[3][4];
    bool interior = true;
    for (int p = 0; p < 3; ++p) {
        // The base index follows the rounding mode. Rounding down, 5.7 gives base 5 and taps 4 to
        // 7, whose weights sum to 1. Rounding to nearest gives base 6, and taps 5 to 8 sum to
        // about 1.06.
        ix[p] = int(std::lrint(float(px[p])));
        iy[p] = int(std::lrint(float(py[p])));
        // One position near an edge sends all three down the slow path.
        interior = interior && iy[p] > 0 && ix[p] > 0 && iy[p] < height - 4 && ix[p] < width - 4;
        for (int k = 0; k < 4; ++k) {
            const int col = ix[p] - 1 + k;
            const bool outside = col < 0 || col >= width;
            wx[p][k] = CubicKernel(px[p] - ((outside && !background) ? ix[p] : col));
            const int row = iy[p] - 1 + k;
            const bool rowOutside = row < 0 || row >= height;
            wy[p][k] = CubicKernel(py[p] - ((rowOutside && !background) ? std::clamp(row, 0, height - 1) : row));
        }
    }
    // There is no division by a total here, so this path relies on the four weights of each axis
    // adding up to 1, which holds when the base is the position rounded down.
    if (interior) {
        for (int c = 0; c < C; ++c) {
            const int p = position[c];
            float sum = 0;
            for (int j = 0; j < 4; ++j) {
                const std::uint8_t* row = rowOf(iy[p] - 1 + j);
                float line = 0;
                for (int k = 0; k < 4; ++k)
                    line += wx[p][k] * float(subPixelInterpolationLoad<T>(row, (ix[p] - 1 + k) * C + c));
                sum += wy[p][j] * line;
            }
            subPixelInterpolationStore<T>(dst, c, toChannel<T>(sum));
        }
        return;
    }
    float sum[C] = {}, total[3] = {};
    for (int j = 0; j < 4; ++j) {
        // A tap outside for one position counts as outside for all three, so with a background the
        // channels switch to it at the same taps.
        bool anyRowOutside = false;
        for (int p = 0; p < 3; ++p) {
            const int r = iy[p] - 1 + j;
            anyRowOutside = anyRowOutside || r < 0 || r >= height;
        }
        for (int k = 0; k < 4; ++k) {
            bool anyColOutside = false;
            for (int p = 0; p < 3; ++p) {
                const int col = ix[p] - 1 + k;
                anyColOutside = anyColOutside || col < 0 || col >= width;
            }
            const bool useBackground = background && (anyRowOutside || anyColOutside);
            for (int c = 0; c < C; ++c) {
                const int p = position[c];
                const float w = wy[p][j] * wx[p][k];
                if (useBackground) {
                    sum[c] += w * float(backgroundPixel[c]);
                } else {
                    const std::uint8_t* row = rowOf(std::clamp(iy[p] - 1 + j, 0, height - 1));
                    const int col = anyColOutside ? std::clamp(ix[p], 0, width - 1) : ix[p] - 1 + k;
                    sum[c] += w * float(subPixelInterpolationLoad<T>(row, col * C + c));
                }
            }
            // Totals are kept per position, not per channel, because alpha shares the green
            // position and would otherwise be counted twice.
            for (int p = 0; p < 3; ++p)
                total[p] += wy[p][j] * wx[p][k];
        }
    }
    for (int c = 0; c < C; ++c) {
        const float t = total[position[c]];
        subPixelInterpolationStore<T>(dst, c, t == 0.0f ? T(0) : toChannel<T>(sum[c] / t));
    }
}

// 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is ignored.
void colorrefBytes(std::uint32_t c, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b)
{
    *r = std::uint8_t(c & 0xFF);
    *g = std::uint8_t((c >> 8) & 0xFF);
    *b = std::uint8_t((c >> 16) & 0xFF);
}

} // namespace

void InterpolateQuarterPel8(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x,
                            double y)
{
    quarterPel<1>(block, stride, dst, width, height, x, y);
}

void InterpolateQuarterPelRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height,
                                double x, double y)
{
    quarterPel<3>(block, stride, dst, width, height, x, y);
}

void InterpolateBilinearBGRA32(const std::uint8_t* upper, const std::uint8_t* lower, int width, std::uint8_t* dst,
                               double x, double y, int iy)
{
    bilinear<std::uint8_t>(upper, lower, width, dst, x, y, iy);
}

// The row pointers are byte addresses, while each pixel spans 8 bytes.
void InterpolateBilinearRGBA64(const std::uint8_t* upper, const std::uint8_t* lower, int width, std::uint8_t* dst,
                               double x, double y, int iy)
{
    bilinear<std::uint16_t>(upper, lower, width, dst, x, y, iy);
}

void InterpolateBicubic8(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height, double x,
                         double y, int backgroundMode, int background)
{
    const std::uint8_t bg = std::uint8_t(background & 0xFF);
    // The row offset is computed at pointer width, so a negative stride works too. The -1 turns
    // the alpha test off, which means the result is always true and can be dropped.
    bicubic<1, std::uint8_t>([&](int r) { return block + std::ptrdiff_t(r) * stride; }, dst, width, height, x, y,
                             int(y), backgroundMode != 0, &bg, -1);
}

void InterpolateBicubicRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height,
                             double x, double y, int backgroundMode, std::uint32_t background)
{
    std::uint8_t bg[3];
    // Red goes to the last byte, to match the B, G, R layout of the samples.
    colorrefBytes(background, &bg[2], &bg[1], &bg[0]);
    bicubic<3, std::uint8_t>([&](int r) { return block + std::ptrdiff_t(r) * stride; }, dst, width, height, x, y,
                             int(y), backgroundMode != 0, bg, -1);
}

bool InterpolateBicubicBGRA32(const std::uint8_t* const rows[4], std::uint8_t* dst, int width, int height, double x,
                              double y, int iy, int backgroundMode, std::uint32_t background, int alphaTest)
{
    std::uint8_t bg[4];
    // Unlike the 24-bit sampler, this takes the background as a finished pixel, its bytes in
    // memory order with alpha included.
    std::memcpy(bg, &background, 4);
    // Rows outside the image come clamped from the caller; the tap index
    // picks the pointer.
    auto rowOf = [&](int r) { return rows[std::clamp(r - (iy - 1), 0, 3)]; };
    return bicubic<4, std::uint8_t>(rowOf, dst, width, height, x, y, iy, backgroundMode != 0, bg, alphaTest ? 3 : -1);
}

bool InterpolateBicubicRGBA64(const std::uint8_t* const rows[4], std::uint8_t* dst, int width, int height, double x,
                              double y, int iy, int backgroundMode, std::uint64_t background, int alphaTest)
{
    std::uint16_t bg[4];
    std::memcpy(bg, &background, 8);
    // With iy = 0, tap row -1 is clamped to row 0 and looked up as rows[1], which holds that same
    // row.
    auto rowOf = [&](int r) { return rows[std::clamp(r - (iy - 1), 0, 3)]; };
    return bicubic<4, std::uint16_t>(rowOf, dst, width, height, x, y, iy, backgroundMode != 0, bg,
                                     alphaTest ? 3 : -1);
}

void InterpolateBicubicPerChannelRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width,
                                       int height, double greenX, double greenY, double redX, double redY,
                                       double blueX, double blueY, int backgroundMode, std::uint32_t background)
{
    const double px[3] = {greenX, redX, blueX}, py[3] = {greenY, redY, blueY};
    const int position[3] = {2, 0, 1}; // B, G, R
    std::uint8_t bg[3];
    colorrefBytes(background, &bg[2], &bg[1], &bg[0]);
    subPixelInterpolationPerChannel<3, std::uint8_t>([&](int r) { return block + std::ptrdiff_t(r) * stride; }, dst, width, height, px,
                                py, position, backgroundMode != 0, bg);
}

// rowTable is indexed by image row number and needs an entry for each of the height rows, unlike
// the four-pointer tables of the samplers above.
void InterpolateBicubicPerChannelBGRA32(const std::uint8_t* const* rowTable, std::uint8_t* dst, int width,
                                        int height, double greenX, double greenY, double redX, double redY,
                                        double blueX, double blueY, int backgroundMode, std::uint32_t background)
{
    const double px[3] = {greenX, redX, blueX}, py[3] = {greenY, redY, blueY};
    const int position[4] = {2, 0, 1, 0}; // B, G, R, A (alpha at the green position)
    std::uint8_t bg[4];
    colorrefBytes(background, &bg[2], &bg[1], &bg[0]);
    // A COLORREF carries no alpha, so outside taps count as fully opaque.
    bg[3] = 255;
    subPixelInterpolationPerChannel<4, std::uint8_t>([&](int r) { return rowTable[r]; }, dst, width, height, px, py, position,
                                backgroundMode != 0, bg);
}

void InterpolateBicubicPerChannelRGBA64(const std::uint8_t* const* rowTable, std::uint8_t* dst, int width,
                                        int height, double greenX, double greenY, double redX, double redY,
                                        double blueX, double blueY, int backgroundMode, std::uint32_t background)
{
    const double px[3] = {greenX, redX, blueX}, py[3] = {greenY, redY, blueY};
    const int position[4] = {1, 0, 2, 0}; // R, G, B, A
    std::uint8_t r, g, b;
    colorrefBytes(background, &r, &g, &b);
    // Each byte moves to the high half of its word, so 255 becomes 65280, while alpha is set to
    // the full 65535. The order is R, G, B here, not B, G, R.
    const std::uint16_t bg[4] = {std::uint16_t(r * 256), std::uint16_t(g * 256), std::uint16_t(b * 256), 65535};
    subPixelInterpolationPerChannel<4, std::uint16_t>([&](int row) { return rowTable[row]; }, dst, width, height, px, py, position,
                                 backgroundMode != 0, bg);
}

} // namespace pimage
