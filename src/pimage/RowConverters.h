#pragma once

#include "pimage/CDIB.h"

#include <cstdint>

namespace pimage {

// Row expanders and packers shared by the format converters and the filters.
void ConvertRow555To24(const std::uint8_t* src, std::uint8_t* dst, int count);
void ConvertRow1BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table);
void ConvertRow4BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table);
void ConvertRow8BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table);
void ConvertRow32To24(const std::uint8_t* src, std::uint8_t* dst, int count);
void ConvertRow1BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count, std::uint8_t zero, std::uint8_t one);
void ExpandRow4BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count);
void PackRow8To1(const std::uint8_t* src, std::uint8_t* dst, int count);
void PackRow8To4(const std::uint8_t* src, std::uint8_t* dst, int count);

// Colour reduction by histogram and median cut, mapping with optional
// Floyd-Steinberg error diffusion.  Input rows are 24-bit B, G, R.
class CTwoPassQuantizer {
public:
    bool Init(int colors, bool dither, int width, const RGBQUAD* table);
    void CountRow(const std::uint8_t* row24);
    void FinishHistogram();
    void SetPalette(const RGBQUAD* table, int count);
    void MapRow(const std::uint8_t* row24, std::uint8_t* out, int width);
    int GetPalette(RGBQUAD* out) const;
    void Free();

private:
    int nearest(int r, int g, int b);
    int colors_ = 0;
    bool dither_ = false;
    int width_ = 0;
    std::vector<std::uint32_t> histogram_; // 5-5-5 bins
    std::vector<RGBQUAD> palette_;
    std::vector<std::int16_t> inverse_;    // 5-5-5 bin -> palette index, -1 unknown
    std::vector<int> errors_;              // two rows of (width + 2) x 3 errors
    bool forward_ = true;
};

// Colour reduction without a histogram: a fixed colour cube for up to 256
// colours, or direct 5-5-5 words for larger counts.  Dither mode 0 maps
// plainly; the other modes diffuse the error along the row and downwards.
class COnePassQuantizer {
public:
    bool Init(int colors, int ditherMode, int width, int sourceBits, const RGBQUAD* table);
    void MapRow(const std::uint8_t* src, std::uint8_t* out, int row, int reserved0, int reserved1);
    int GetPalette(RGBQUAD* out) const;
    void Free();
    bool DirectOutput() const { return direct_; }

private:
    int levels_ = 0;
    bool direct_ = false;
    int dither_ = 0;
    int width_ = 0;
    int sourceBits_ = 24;
    std::vector<RGBQUAD> sourceTable_;
    std::vector<RGBQUAD> palette_;
    std::vector<int> errors_;
    std::vector<std::uint8_t> row24_;
};

} // namespace pimage
