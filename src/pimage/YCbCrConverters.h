#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace pimage {

// Fixed-point full-range RGB / YCbCr converters (coefficients scaled by
// 2^14), shared by the noise filters and the unsharp mask.  They hold no
// state: one object may serve several threads.
class CRGBToYCbCr {
public:
    // step: bytes per pixel (3 or 4); pixels are B, G, R.
    //   Y  = (4899 R + 9617 G + 1868 B + 8192) >> 14
    //   Cb = (8192 B - 2765 R - 5427 G + 2105343) >> 14
    //   Cr = (8192 R - 6860 G - 1332 B + 2105343) >> 14
    void ConvertRow(const std::uint8_t* source, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int count,
                    int step) const;
};

class CYCbCrToRGB {
public:
    // A fourth byte of a 4-byte step is left as it is.  Each channel is Y
    // plus an offset shifted down (rounding towards minus infinity), held
    // to 0 .. 255:
    //   R = Y + ((22970 Cr - 2931968) >> 14)
    //   G = Y + ((2227456 - 11700 Cr - 5638 Cb) >> 14)
    //   B = Y + ((29032 Cb - 3707904) >> 14)
    void ConvertRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* dest,
                    int count, int step) const;
};

class CRGBToYCbCr16 {
public:
    // step in 16-bit words; pixels are R, G, B(, A).
    void ConvertRow(const std::uint16_t* source, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr, int count,
                    int step) const;
};

class CYCbCrToRGB16 {
public:
    // Writes R, G, B and 0 into a fourth word.
    void ConvertRow(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr, std::uint16_t* dest,
                    int count, int step) const;
    // Four-word pixels whose fourth word (alpha) stays as it is.
    void ConvertRowKeepingAlpha(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                                std::uint16_t* dest, int count) const;
};

// The median of five values (c the centre sample at the call sites).
std::uint8_t Median5(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e);
std::uint16_t Median5U16(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e);

// Branch-free (min and max only), so that loops of it vectorise.
template <typename T>
T Median3(T a, T b, T c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

template <typename T>
T Median5Of(T a, T b, T c, T d, T e)
{
    const T m1 = std::max(std::min(a, b), std::min(d, e));
    const T m2 = std::min(std::max(a, b), std::max(d, e));
    return Median3(m1, m2, c);
}

// The hybrid median at distance d of the sample at column c of the middle
// row; row(k) gives the row k rows away (negative: earlier stored rows).
template <typename T, typename RowOf>
T HybridMedian(RowOf&& row, int c, int d)
{
    const int h = (d + 1) / 2;
    const T C = row(0)[c];
    const T H = Median5Of<T>(row(0)[c - d], row(0)[c - h], C, row(0)[c + h], row(0)[c + d]);
    const T V = Median5Of<T>(row(-d)[c], row(-h)[c], C, row(h)[c], row(d)[c]);
    const T G = Median5Of<T>(row(-d)[c - d], row(-h)[c - h], C, row(h)[c + h], row(d)[c + d]);
    const T A = Median5Of<T>(row(d)[c - d], row(h)[c - h], C, row(-h)[c + h], row(-d)[c + d]);
    return Median3<T>(C, Median3<T>(C, H, A), Median3<T>(C, V, G));
}

} // namespace pimage
