#pragma once

#include "engine/YuvColour.h"

#include <cstddef>
#include <cstdint>

namespace KerboVE {

// Converts 8-bit 4:2:0 planes to 32-bit BGRA rows of the same size (alpha
// 255), as decoded frames become pictures, by the samples' matrix and range;
// each chroma sample serves its 2 x 2 block. The arithmetic is the general
// scaler's same-size one, step for step in 16-bit fixed point, so the
// pictures equal those it made with the same matrix and range. `dst` is the first row in
// picture order and dstStride may be negative (bottom-up memory). Rows
// firstRow .. firstRow + rowCount - 1 are written, so that callers may split
// a picture between threads; nothing is written past a row's last pixel.
void convertYuv420ToBgra(const std::uint8_t* const src[3], const int srcStride[3], int width, int height,
                         YuvColour colour, std::uint8_t* dst, std::ptrdiff_t dstStride, int firstRow, int rowCount);

// One row of planes in the engine's own colour (kPlaneColour) as
// convertYuv420ToBgra gives it (u and v the row's chroma row), left in the
// caches for a caller that reads it at once.
void convertYuv420RowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width,
                            std::uint8_t* out);

// Compares the conversion of a row in the engine's own colour (as
// convertYuv420RowToBgra gives it) with the BGRA `row` in runs of sixteen
// pixels, the last run what is left: same[i] is 1 where pixels 16i .. 16i + 15 all match, else 0.
// Nothing is stored but the marks.
void compareYuv420RowWithBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width,
                              const std::uint8_t* row, std::uint8_t* same);

} // namespace KerboVE
