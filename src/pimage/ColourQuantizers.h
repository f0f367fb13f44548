#pragma once

#include "pimage/CDIB.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pimage {

// Fixed colour cube (or 5-5-5 words above 256 colours) with no dither,
// 8x8 ordered dither or Floyd-Steinberg.  Pixels are B, G, R in storage
// order; component 0 is blue.
//
// Modes: 0 plain (24-bit in; cube index, or a 5-5-5 word above 256 colours),
// 1 ordered dither and 2 Floyd-Steinberg (1/4/8-bit indices with a source
// palette, or 24-bit or 5-5-5 rows; cube index out), 3 ordered dither to
// 5-5-5 words and 4 ordered dither to B, G, R bytes at 5 bits (24-bit in).
class COnePassQuantizer {
public:
    // Returns this, or null for a request that has no defined mapping: fewer
    // than 8 colours (the cube would have fewer than two levels), modes 1
    // and 2 above 256 colours, a source depth the mode cannot read, or an
    // index source without a palette.  paletteCount bounds what is copied.
    COnePassQuantizer* Init(int colours, int mode, int width, int sourceBits, const RGBQUAD* sourcePalette,
                            int paletteCount);
    void MapRow(const std::uint8_t* in, std::uint8_t* out, int row);
    int GetPalette(RGBQUAD* out) const;
    void Free();

    int ColourCount() const { return actualColours_; }

private:
    using RowOperation = void (COnePassQuantizer::*)(const std::uint8_t*, std::uint8_t*, int);

    void buildColourCube();
    void buildOrderedDither();
    void mapPlain(const std::uint8_t* in, std::uint8_t* out, int row);
    void mapTruncated555(const std::uint8_t* in, std::uint8_t* out, int row);
    template <int Bits> void mapOrdered(const std::uint8_t* in, std::uint8_t* out, int row);
    template <int Bits> void mapDiffused(const std::uint8_t* in, std::uint8_t* out, int row);
    void mapOrdered555(const std::uint8_t* in, std::uint8_t* out, int row);
    void mapOrdered24(const std::uint8_t* in, std::uint8_t* out, int row);
    template <int Bits> void readPixel(const std::uint8_t* in, int x, int bgr[3]) const;
    int clamp(int v) const { return clampTable_[std::size_t(v + 256)]; }

    RowOperation rowOperation_ = nullptr;
    std::uint8_t sourcePalette_[3][256] = {}; // red, green, blue planes
    std::uint8_t colourMap_[3][256] = {};     // blue, green, red planes
    int mode_ = 0;
    int width_ = 0;
    int wantedColours_ = 0;
    int actualColours_ = 0;
    int components_ = 3;
    int levels_[3] = {0, 0, 0}; // blue, green, red
    int sourceBits_ = 24;
    // Each table is addressed from its 256th byte, so -255 .. 510 are valid.
    std::uint8_t colourIndexStore_[3][766] = {};
    const std::uint8_t* colourIndex_[3] = {nullptr, nullptr, nullptr};
    const std::uint8_t* colourPlane_[3] = {nullptr, nullptr, nullptr};
    std::vector<std::uint8_t> orderedDither_; // 64 cells x 3 components x 256 values
    std::vector<std::int16_t> errors_;        // 3 x (width + 2), one guard column at each end
    std::uint8_t clampTable_[896] = {};       // -256 .. 639
};

// Adaptive palette by median cut over a 5-6-5 histogram, then mapping with
// optional Floyd-Steinberg.  Once the palette is known the histogram cells
// cache the nearest palette entry (0 unknown, else index + 1).  The object
// is about 130 KB: allocate it on the heap.
class CTwoPassQuantizer {
public:
    // Returns this, or null for a width below 1 or a count outside 1 .. 256.
    CTwoPassQuantizer* Init(int colours, int dither, int width);
    void CountRow(const std::uint8_t* row24);
    void FinishHistogram();
    // Loads as many entries as the count given to Init.
    void SetPalette(const RGBQUAD* palette);
    int GetPalette(RGBQUAD* out) const;
    void MapRow(const std::uint8_t* row24, std::uint8_t* out, int count);
    void Free();

    int ColourCount() const { return colours_; }

private:
    using RowOperation = void (CTwoPassQuantizer::*)(const std::uint8_t*, std::uint8_t*, int);

    static std::size_t cell(int b, int g, int r) { return std::size_t((b << 11) | (g << 5) | r); }
    void fillBlock(int b, int g, int r);
    int lookUp(int b, int g, int r);
    void mapPlain(const std::uint8_t* in, std::uint8_t* out, int count);
    void mapDiffused(const std::uint8_t* in, std::uint8_t* out, int count);

    RowOperation rowOperation_ = nullptr;
    std::uint8_t colourMap_[3][256] = {}; // blue, green, red planes
    int colours_ = 0;
    int width_ = 0;
    int dither_ = 0;
    bool paletteReady_ = false;
    std::array<std::uint16_t, 32 * 64 * 32> histogram_{}; // (blue >> 3, green >> 2, red >> 3)
    std::vector<std::int16_t> errors_;                    // 3 x (width + 2)
    int oddRow_ = 0;
    int errorLimit_[511] = {}; // -255 .. 255
    std::uint8_t clampTable_[896] = {};
};

} // namespace pimage
