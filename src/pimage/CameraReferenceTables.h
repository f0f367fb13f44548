#pragma once

#include <cstdint>
#include <vector>

namespace pimage {

// Reference data for photo metadata that nothing in the program reads yet:
// the telling rows of the lens-name tables and of the tag correspondence
// tables, kept so that their form is settled when a reader comes.

struct LensName {
    std::uint64_t key;
    const wchar_t* name;
};
enum class LensMaker { Nikon, Canon, Pentax, MinoltaSony, Samsung };
const std::vector<LensName>& LensNames(LensMaker maker);

// An EXIF/TIFF tag (GPS tags as 0xB000 plus their number) and the XMP
// properties it maps to.
struct ExifToXmp {
    std::uint16_t tag;
    std::uint16_t tiffType;
    std::uint32_t flag;
    const char* primary;
    const char* secondary; // null: none
    bool array;
    bool languageAlternative;
};
const std::vector<ExifToXmp>& ExifToXmpRows();

struct IptcToXmp {
    std::uint16_t record, dataset;
    const char* property;
    bool array;
    bool languageAlternative;
};
const std::vector<IptcToXmp>& IptcToXmpRows();

// The catalogue's own XMP prefix.
constexpr const char* kCatalogueXmpPrefix = "pixalto";

} // namespace pimage
