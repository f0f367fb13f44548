#pragma once

#include <cstdint>

// Whether the bytes of a file named like a TIFF are a camera raw photo in
// TIFF form, for the raw decoder rather than the TIFF decoder: a DNG (its
// DNGVersion tag), a Canon CR2 (its marker), a directory of sensor data
// (CFA or linear raw pictures, a raw maker's own compression), or a
// maker's note beside samples of a sensor's depth (10, 12 or 14 bits).
// Also the raw formats of other magic that keep a TIFF layout (ORF, RW2).
// Reads nothing past size; a damaged directory counts as no raw.
bool IsCameraRawTiff(const std::uint8_t* data, std::uint64_t size);
