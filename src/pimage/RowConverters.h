#pragma once

#include "pimage/CDIB.h"

#include <cstdint>

namespace pimage {

// Row expanders and packers shared by the format converters and the filters.
// ConvertRow1BitTo24, ConvertRow1BitTo8 and ExpandRow4BitTo8 run from the
// last pixel to the first, so source and target may be the same buffer;
// the others need separate buffers.
void ConvertRow555To24(const std::uint8_t* src, std::uint8_t* dst, int count);
void ConvertRow1BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table);
void ConvertRow4BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table);
void ConvertRow8BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table);
void ConvertRow32To24(const std::uint8_t* src, std::uint8_t* dst, int count);
void ConvertRow1BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count, std::uint8_t zero, std::uint8_t one);
void ExpandRow4BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count);
void PackRow8To1Bit(const std::uint8_t* src, std::uint8_t* dst, int count);
void PackRow8To4Bit(const std::uint8_t* src, std::uint8_t* dst, int count);

} // namespace pimage
