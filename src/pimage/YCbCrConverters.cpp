/*
 * Converts rows of interleaved RGB pixels to separate Y, Cb and Cr rows and back in 2^14 fixed
 * point, for 8-bit and 16-bit samples, and gives two typed medians of five. Each ConvertRow picks
 * a loop by step; the inlined templates hold the arithmetic. The 8-bit pixels lie B, G, R and the
 * 16-bit ones R, G, B, so channel indices do not carry over from one to the other. The rows must
 * not overlap, since the loops declare them __restrict.
 */
#include "pimage/YCbCrConverters.h"

#include <algorithm>

namespace pimage {

namespace {

// The converters on pixels of Step bytes, in plain 32-bit arithmetic so that
// the loops vectorise; the AVX clones take eight pixels at a time where the
// processor has it.
template <int Step>
[[gnu::always_inline]] inline void toYCbCr(const std::uint8_t* __restrict s, std::uint8_t* __restrict y,
                                           std::uint8_t* __restrict cb, std::uint8_t* __restrict cr, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::int32_t B = s[Step * i], G = s[Step * i + 1], R = s[Step * i + 2];
        // The weights add up to 16384, so grey keeps its value: 100, 100, 100 gives (1638400 +
        // 8192) >> 14 = 100. White gives 255, so no clamp is needed.
        y[i] = std::uint8_t((4899 * R + 9617 * G + 1868 * B + 8192) >> 14);
        // These weights add up to 0, so grey gives the neutral 128. The constant is 128 * 16384 +
        // 8191, one short of a full rounding half: pure blue sums to 2088960 + 2105343 = 4194303,
        // which shifts to 255, where one more would give 256 and wrap to 0 in the byte. The
        // smallest sum, 16383, shifts to 0.
        cb[i] = std::uint8_t((8192 * B - 2765 * R - 5427 * G + 2105343) >> 14);
        cr[i] = std::uint8_t((8192 * R - 6860 * G - 1332 * B + 2105343) >> 14);
    }
}

// A round trip is close but not exact: pure red 255 becomes Y 76, Cb 85, Cr 255 and comes back as
// R 254, G 0, B 0.
template <int Step>
[[gnu::always_inline]] inline void fromYCbCr(const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb,
                                             const std::uint8_t* __restrict cr, std::uint8_t* __restrict d,
                                             int count)
{
    for (int i = 0; i < count; ++i) {
        const std::int32_t Y = y[i], Cb = cb[i], Cr = cr[i];
        // The constants fold in the 128 offset and the rounding half: 22970 * 128 - 8192 =
        // 2931968. Neutral Cb and Cr thus add 0. The clamp is needed in this direction: Y 255 with
        // Cr 255 gives 255 + 178 = 433.
        d[Step * i + 2] = std::uint8_t(std::clamp(Y + ((22970 * Cr - 2931968) >> 14), 0, 255));
        d[Step * i + 1] = std::uint8_t(std::clamp(Y + ((2227456 - 11700 * Cr - 5638 * Cb) >> 14), 0, 255));
        d[Step * i] = std::uint8_t(std::clamp(Y + ((29032 * Cb - 3707904) >> 14), 0, 255));
    }
}

// The loops must be inlined here to be compiled for each clone's instruction set; a separate
// function would be built once, for the default target.
__attribute__((target_clones("avx2", "default"))) void toYCbCr3(const std::uint8_t* s, std::uint8_t* y,
                                                                std::uint8_t* cb, std::uint8_t* cr, int count)
{
    toYCbCr<3>(s, y, cb, cr, count);
}

__attribute__((target_clones("avx2", "default"))) void toYCbCr4(const std::uint8_t* s, std::uint8_t* y,
                                                                std::uint8_t* cb, std::uint8_t* cr, int count)
{
    toYCbCr<4>(s, y, cb, cr, count);
}

__attribute__((target_clones("avx2", "default"))) void fromYCbCr3(const std::uint8_t* y, const std::uint8_t* cb,
                                                                  const std::uint8_t* cr, std::uint8_t* d, int count)
{
    fromYCbCr<3>(y, cb, cr, d, count);
}

__attribute__((target_clones("avx2", "default"))) void fromYCbCr4(const std::uint8_t* y, const std::uint8_t* cb,
                                                                  const std::uint8_t* cr, std::uint8_t* d, int count)
{
    fromYCbCr<4>(y, cb, cr, d, count);
}

// The 16-bit converters, one pixel (R, G, B words) at a time; the row
// loops below inline them so that they vectorise as the 8-bit ones do.
[[gnu::always_inline]] inline void toYCbCr16Pixel(const std::uint16_t* s, std::uint16_t* y, std::uint16_t* cb,
                                                  std::uint16_t* cr)
{
    // 32 bits are enough: the largest Y sum is 16384 * 65535 + 8192 = 1073733632, and the largest
    // Cb or Cr sum is 2^30 - 1, which shifts to 65535.
    const std::int32_t R = s[0], G = s[1], B = s[2];
    *y = std::uint16_t((4899 * R + 9617 * G + 1868 * B + 8192) >> 14);
    *cb = std::uint16_t((8192 * B - 5427 * G - 2765 * R + 32768 * 16384 + 8191) >> 14);
    *cr = std::uint16_t((8192 * R - 6860 * G - 1332 * B + 32768 * 16384 + 8191) >> 14);
}

// ClearFourth must be false for three-word pixels: d[3] would be the next pixel's red, or a word
// past the end of the row.
template <bool ClearFourth>
[[gnu::always_inline]] inline void fromYCbCr16Pixel(std::int32_t Y, std::int32_t cb, std::int32_t cr,
                                                    std::uint16_t* d)
{
    // With the neutral 32768 taken off, the largest product, 29032 * 32768 = 951320576, fits in 32
    // bits. A Cr of 32868 adds (2297000 + 8192) >> 14 = 140 to red.
    const std::int32_t Cb = cb - 32768, Cr = cr - 32768;
    d[0] = std::uint16_t(std::clamp(Y + ((22970 * Cr + 8192) >> 14), 0, 65535));
    d[1] = std::uint16_t(std::clamp(Y + ((-5638 * Cb - 11700 * Cr + 8192) >> 14), 0, 65535));
    d[2] = std::uint16_t(std::clamp(Y + ((29032 * Cb + 8192) >> 14), 0, 65535));
    if constexpr (ClearFourth)
        d[3] = 0;
}

template <int Step>
[[gnu::always_inline]] inline void toYCbCr16(const std::uint16_t* __restrict s, std::uint16_t* __restrict y,
                                             std::uint16_t* __restrict cb, std::uint16_t* __restrict cr, int count)
{
    for (int i = 0; i < count; ++i)
        toYCbCr16Pixel(s + Step * i, y + i, cb + i, cr + i);
}

template <int Step, bool ClearFourth = Step >= 4>
[[gnu::always_inline]] inline void fromYCbCr16(const std::uint16_t* __restrict y, const std::uint16_t* __restrict cb,
                                               const std::uint16_t* __restrict cr, std::uint16_t* __restrict d,
                                               int count)
{
    for (int i = 0; i < count; ++i)
        fromYCbCr16Pixel<ClearFourth>(y[i], cb[i], cr[i], d + Step * i);
}

__attribute__((target_clones("avx2", "default"))) void toYCbCr16x3(const std::uint16_t* s, std::uint16_t* y,
                                                                   std::uint16_t* cb, std::uint16_t* cr, int count)
{
    toYCbCr16<3>(s, y, cb, cr, count);
}

__attribute__((target_clones("avx2", "default"))) void toYCbCr16x4(const std::uint16_t* s, std::uint16_t* y,
                                                                   std::uint16_t* cb, std::uint16_t* cr, int count)
{
    toYCbCr16<4>(s, y, cb, cr, count);
}

__attribute__((target_clones("avx2", "default"))) void fromYCbCr16x3(const std::uint16_t* y, const std::uint16_t* cb,
                                                                     const std::uint16_t* cr, std::uint16_t* d,
                                                                     int count)
{
    fromYCbCr16<3>(y, cb, cr, d, count);
}

__attribute__((target_clones("avx2", "default"))) void fromYCbCr16x4(const std::uint16_t* y, const std::uint16_t* cb,
                                                                     const std::uint16_t* cr, std::uint16_t* d,
                                                                     int count)
{
    fromYCbCr16<4>(y, cb, cr, d, count);
}

// The explicit false keeps d[3] from being written, so the destination must already hold its
// alpha.
__attribute__((target_clones("avx2", "default"))) void fromYCbCr16x4KeepingAlpha(const std::uint16_t* y,
                                                                                 const std::uint16_t* cb,
                                                                                 const std::uint16_t* cr,
                                                                                 std::uint16_t* d, int count)
{
    fromYCbCr16<4, false>(y, cb, cr, d, count);
}

} // namespace

void CRGBToYCbCr::ConvertRow(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int count,
                             int step) const
{
    // Every step other than 4 is read as 3 bytes per pixel.
    if (step == 4)
        toYCbCr4(s, y, cb, cr, count);
    else
        toYCbCr3(s, y, cb, cr, count);
}

void CYCbCrToRGB::ConvertRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                             std::uint8_t* d, int count, int step) const
{
    if (step == 4)
        fromYCbCr4(y, cb, cr, d, count);
    else
        fromYCbCr3(y, cb, cr, d, count);
}

void CRGBToYCbCr16::ConvertRow(const std::uint16_t* s, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr,
                               int count, int step) const
{
    // Steps other than 3 and 4 take the plain loop, which reads the first three words of each
    // pixel and skips the rest.
    if (step == 4)
        toYCbCr16x4(s, y, cb, cr, count);
    else if (step == 3)
        toYCbCr16x3(s, y, cb, cr, count);
    else
        for (int i = 0; i < count; ++i, s += step)
            toYCbCr16Pixel(s, y + i, cb + i, cr + i);
}

void CYCbCrToRGB16::ConvertRow(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                               std::uint16_t* d, int count, int step) const
{
    // In the last loop the step is known only at run time, so the fourth word is cleared only when
    // the step leaves room for it; words after the fourth are not written.
    if (step == 4)
        fromYCbCr16x4(y, cb, cr, d, count);
    else if (step == 3)
        fromYCbCr16x3(y, cb, cr, d, count);
    else
        for (int i = 0; i < count; ++i, d += step)
            step >= 4 ? fromYCbCr16Pixel<true>(y[i], cb[i], cr[i], d) : fromYCbCr16Pixel<false>(y[i], cb[i], cr[i], d);
}

void CYCbCrToRGB16::ConvertRowKeepingAlpha(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                                           std::uint16_t* d, int count) const
{
    fromYCbCr16x4KeepingAlpha(y, cb, cr, d, count);
}

// Taking the larger of the two pair minima and the smaller of the two pair maxima discards one
// value from each end; the median of those two and c is the median of all five. For 1, 9, 7, 4, 6
// the pairs give 4 and 6, and with c = 7 the result is 6.
std::uint8_t Median5(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e)
{
    return Median5Of<std::uint8_t>(a, b, c, d, e);
}

std::uint16_t Median5U16(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e)
{
    return Median5Of<std::uint16_t>(a, b, c, d, e);
}

} // namespace pimage
