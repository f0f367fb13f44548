#pragma once

// What the DNG tags hold beyond what the raw library gives us: the
// reduction matrices, the rectilinear warp of the third opcode list, and
// whether the raw picture's data is all there.
// Self-contained (no Qt, no library), so our raw decoder plug-in builds the
// same code into itself.

#include "develop/dng/RawRecords.h"

#include <cstddef>
#include <cstdint>

namespace develop {

// Tags and opcodes read here.
constexpr std::uint16_t kTagReductionMatrix1 = 50725;
constexpr std::uint16_t kTagReductionMatrix2 = 50726;
constexpr std::uint16_t kTagOpcodeList3 = 51022;
constexpr std::uint32_t kOpcodeWarpRectilinear = 1;

// Reads an opcode list (big-endian, as stored in the tag) and keeps its
// first WarpRectilinear.  False when the list is malformed: a count or a
// parameter size past the end, or a warp with 0 or more than four planes or
// a size that does not match them.  Other opcodes are skipped.
bool ReadOpcodeList(const std::uint8_t* data, std::size_t size, DngWarpRectilinear* warp);

// The extra tags of a DNG file held in memory.  Walks IFD0 and its
// sub-IFDs (bounded in number and depth); a tag in a sub-IFD of the raw
// data wins over one in IFD0.
struct DngExtraTags {
    bool HasWarp = false;
    DngWarpRectilinear Warp;
    int ReductionRows[2] = {0, 0}; // matrices present: their row count (3), 0 none
    double Reduction[2][3][4] = {};
    // The raw picture's strips or tiles lie past the end of the file, or
    // (stored uncompressed) hold fewer bytes than its declared size needs.
    bool RawDataShort = false;
    // The raw picture is one run of 16-bit samples, one a site, row after
    // row from PlainRawOffset, with no table or masked area that changes
    // what they mean: a reader may take them as they lie.
    bool PlainRaw = false;
    std::uint64_t PlainRawOffset = 0;
    std::uint32_t PlainRawWidth = 0, PlainRawHeight = 0;
    bool PlainRawLittleEndian = true;
};
// False when the TIFF structure is broken or the opcode list malformed;
// a file without these tags gives true with nothing set.
bool ReadDngExtraTags(const std::uint8_t* data, std::size_t size, int colorPlanes, DngExtraTags* out);

} // namespace develop
