#pragma once

#include "engine/YuvColour.h"

#include <cstddef>
#include <cstdint>

namespace KerboVE {

// Converts 32-bit BGRA rows (alpha ignored: composed frames are opaque) to
// 8-bit 4:2:0 planes in BT.709 limited range (kPlaneColour), the encoders'
// usual intake.  Each chroma sample is the mean of its 2 x 2 block; at an
// odd right or bottom edge the block holds the pixels there are.  `src` is the first row
// in picture order and srcStride may be negative (bottom-up memory).  Rows
// are taken in pairs: pairs firstPair .. firstPair + pairCount - 1, so that
// callers may split a picture between threads.  Luma is within one step of
// the general scaler's; chroma is too on smooth pictures (the scaler's
// vertical filter spans four rows, so sharp edges differ), at a quarter of
// its cost.
void convertBgraToYuv420(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height,
                         std::uint8_t* const dst[3], const int dstStride[3], int firstPair, int pairCount);

// As convertBgraToYuv420, for a picture made from 8-bit 4:2:0 planes of its
// size in the engine's own colour by convertYuv420ToBgra and drawn on since:
// each 2 x 2 block that still shows exactly what its samples convert to takes those
// samples as they are.  A trip through 8-bit BGRA moves about half the
// samples of a decoded frame by a step or more (and clipped colours by
// more), noise the encoder would spend its time and bits on; what was not
// drawn on reaches it as it was decoded, which shows the same pixels.  Rows
// outside firstChanged .. firstChanged + changedRows - 1 are known to be
// undrawn: their samples are taken without looking at the picture.
void convertBgraToYuv420Keeping(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height,
                                const std::uint8_t* const planes[3], const int planeStride[3],
                                std::uint8_t* const dst[3], const int dstStride[3], int firstChanged = 0,
                                int changedRows = 1 << 30);

// 8-bit 4:2:0 planes in limited range, coded with matrix `from`, recoded
// with matrix `to` without leaving 4:2:0: the chroma planes mix only
// chroma, sample by sample, and each luma sample takes its share of the
// chroma as a decoder places it (left-sited, between the rows), so the
// colours read back are the source's but for rounding.  dst may be src.
void convertYuv420Matrix(const std::uint8_t* const src[3], const int srcStride[3], int width, int height,
                         YuvMatrix from, YuvMatrix to, std::uint8_t* const dst[3], const int dstStride[3]);

// The row pairs of a picture `height` rows high.
inline int yuv420RowPairs(int height)
{
    return (height + 1) / 2;
}

} // namespace KerboVE
