#pragma once

#include <cstddef>
#include <cstdint>

namespace KerboVE {

// Converts 32-bit BGRA rows (alpha ignored: composed frames are opaque) to
// 8-bit 4:2:0 planes in BT.601 limited range, the encoders' usual intake.
// Each chroma sample is the mean of its 2 x 2 block; at an odd right or
// bottom edge the block holds the pixels there are.  `src` is the first row
// in picture order and srcStride may be negative (bottom-up memory).  Rows
// are taken in pairs: pairs firstPair .. firstPair + pairCount - 1, so that
// callers may split a picture between threads.  Luma is within one step of
// the general scaler's; chroma is too on smooth pictures (the scaler's
// vertical filter spans four rows, so sharp edges differ), at a quarter of
// its cost.
void convertBgraToYuv420(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height,
                         std::uint8_t* const dst[3], const int dstStride[3], int firstPair, int pairCount);

// The row pairs of a picture `height` rows high.
inline int yuv420RowPairs(int height)
{
    return (height + 1) / 2;
}

} // namespace KerboVE
