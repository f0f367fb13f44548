#pragma once

#include <cstdint>

namespace develop {

// A row of the raw tone passes at settings where every step but the
// matrices reads one channel alone: per pixel the channel tables, the
// camera matrix rounded to working levels, one table per channel from that
// level on, and for both passes the output matrix and encoding.  The
// products, sums and roundings are those of the pixel-by-pixel road in its
// order, so the bytes are its.
struct RawToneRow {
    static constexpr int kLevels = 65536;
    const std::uint16_t* channel[3] = {}; // kLevels entries each
    float toWorking[3][3] = {};
    const std::uint16_t* working[3] = {}; // kLevels entries each
    // Without the output matrix the working tables give the output.
    bool outputMatrix = false;
    float toOutput[3][3] = {};
    const std::uint16_t* outputEncode = nullptr; // kLevels entries
    // A pixel with a channel value above clip keeps the colour of its
    // clipped values, which the caller works out; mayClip is false when no
    // channel table holds such a value.
    bool mayClip = false;
    int clip = 65535;
};

// Fills n pixels of out (red, green, blue, 0) from the n camera pixels of
// in (four values each, the fourth unread).  The pixels left to the
// caller's clipped-colour road are listed in clipped (room for n); returns
// their count.  vector: with AVX2 where the processor has it.
int RunRawToneRow(const RawToneRow& row, const std::uint16_t* in, std::uint16_t* out, int n, int* clipped,
                  bool vector = true);

} // namespace develop
