#pragma once

#include <cstdint>

namespace pimage {

// Nearest-neighbour row scalers: target pixel j of D takes source pixel
// ceil((j + 1) * S / D) - 1 of S, the last source pixel of its span.
// Lengths are in pixels and at least 1; rows must hold them.
void ScaleRowNearest1Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
void ScaleRowNearest4Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
void ScaleRowNearest8Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
void ScaleRowNearest16Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
void ScaleRowNearest24Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
void ScaleRowNearest32Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
void ScaleRowNearest64Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength);
// By depth (1, 4, 8, 16, 24 or 32 bits per pixel): 1, or 0 with nothing
// written for any other depth.
int ScaleRowNearest(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength,
                    int bitsPerPixel);

} // namespace pimage
