#pragma once

#include <cstdint>

namespace pimage {

// Bilinear samplers over raw rows (24-bit B, G, R; 32-bit B, G, R, A; 64-bit
// R, G, B, A words).  x is the column, y the stored row.  They allocate
// nothing and may run on any number of threads at once.

// One position; columns and rows beyond the image repeat the last one.  The
// result keeps the integer part.
void InterpolateBilinearRGB24(const std::uint8_t* block, int stride, std::uint8_t* dst, int width, int height,
                              double x, double y);

// Each colour channel at its own position (alpha at green's), positions in
// the order red, blue, green; rows is a table of the image's stored rows.
// Results are rounded to the nearest, ties to even.
void InterpolateBilinearPerChannelBGRA32(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height,
                                         double redX, double redY, double blueX, double blueY, double greenX,
                                         double greenY);
void InterpolateBilinearPerChannelRGBA64(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height,
                                         double redX, double redY, double blueX, double blueY, double greenX,
                                         double greenY);
void InterpolateBilinearPerChannelRGB24(const std::uint8_t* const* rows, std::uint8_t* dst, int width, int height,
                                        double redX, double redY, double blueX, double blueY, double greenX,
                                        double greenY);

// The cubic weight of the bicubic samplers (Keys, a = -1), in float.
float CubicWeight(float t);

// 1 when the processor reports feature index 0..12 (MMX, SSE, SSE2, SSE3,
// SSSE3, SSE4.1, SSE4.2, SSE4a, AVX, XOP, FMA3, FMA4, 64-bit long mode); 0
// otherwise, and always 0 off x86-64.
int IsCPUFeatureSupported(int feature);

} // namespace pimage
