/*
 * Decides from a picture's bytes whether it is camera raw. Marks at the start of the data are
 * tried first; failing those, a walker goes through the TIFF directories and gathers flags, which
 * the last line weighs. The walk follows the top chain and the directories nested in it, and
 * checks bounds through TiffBytes before it reads a directory or a value. A directory seen before,
 * or one past the limits, ends its branch, so a file whose links form a loop still comes to an
 * end.
 */
#include "plugins/CameraRawTiff.h"

#include "develop/dng/TiffBytes.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

using develop::TiffBytes;
using develop::TiffTypeSize;

namespace {

constexpr int kMaxDirectories = 32;
constexpr int kMaxEntries = 1000;

enum Tag : std::uint16_t {
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kSubIfds = 330,
    kExifIfd = 34665,
    kMakerNote = 37500,
    kDngVersion = 50706,
};

// raw settles the answer alone and stops the walk. The other two count only together, and may come
// from different directories.
struct Findings {
    bool raw = false;
    bool makerNote = false;
    bool sensorDepth = false;
};

bool rawCompression(std::uint32_t c)
{
    // Sony, Samsung, Nikon, Kodak and Pentax raw data; never an ordinary TIFF's.
    return c == 32767 || c == 32769 || c == 32770 || c == 34713 || c == 65000 || c == 65535;
}

class Walker {
public:
    explicit Walker(const TiffBytes& tiff) : tiff_(tiff) {}

    void Directory(std::uint32_t offset, bool first, int depth)
    {
        // The insert is part of the test: a link back to a directory already read stops here.
        // Nested calls share seen_, so the limit of 32 holds for the whole file.
        while (offset != 0 && !found.raw && int(seen_.size()) < kMaxDirectories && seen_.insert(offset).second) {
            if (!tiff_.Has(offset, 2))
                return;
            const int count = tiff_.U16(offset);
            // At offset 8 with 3 entries, the entries lie at 10, 22 and 34 and the next link at
            // 46. The 64-bit sum keeps an offset near the 32-bit limit from wrapping to a small
            // one.
            if (count == 0 || count > kMaxEntries || !tiff_.Has(std::uint64_t(offset) + 2, std::uint64_t(count) * 12 + 4))
                return;
            std::vector<std::uint32_t> children;
            for (int i = 0; i < count; ++i)
                entry(std::size_t(offset) + 2 + 12 * std::size_t(i), first, depth, &children);
            for (std::uint32_t child : children)
                Directory(child, false, depth + 1);
            // Only the top chain follows next links; a nested directory stands alone.
            if (depth > 0)
                return;
            offset = tiff_.U32(std::size_t(offset) + 2 + 12 * std::size_t(count));
            first = false;
        }
    }

    Findings found;

private:
    // The field's values as numbers (shorts or longs), at most limit.
    std::vector<std::uint32_t> values(std::size_t e, std::uint32_t limit) const
    {
        std::vector<std::uint32_t> out;
        const std::uint16_t type = tiff_.U16(e + 2);
        const std::size_t unit = TiffTypeSize(type);
        if (unit != 2 && unit != 4)
            return out;
        const std::uint32_t n = tiff_.U32(e + 4);
        const std::uint64_t bytes = std::uint64_t(n) * unit;
        // The stated count decides where the values lie, not the count taken: 3 shorts are 6 bytes
        // and so lie at an offset, even if only the first is wanted.
        const std::uint64_t at = bytes <= 4 ? e + 8 : tiff_.U32(e + 8);
        const std::uint32_t taken = std::min(n, limit);
        if (!tiff_.Has(at, std::uint64_t(taken) * unit))
            return out;
        for (std::uint32_t k = 0; k < taken; ++k)
            out.push_back(unit == 2 ? tiff_.U16(std::size_t(at) + 2 * k) : tiff_.U32(std::size_t(at) + 4 * k));
        return out;
    }

    void entry(std::size_t e, bool first, int depth, std::vector<std::uint32_t>* children)
    {
        const std::uint16_t tag = tiff_.U16(e);
        switch (tag) {
        case kDngVersion:
            found.raw = found.raw || first;
            break;
        case kPhotometric:
            for (std::uint32_t v : values(e, 1))
                found.raw = found.raw || v == 32803 || v == 34892; // CFA, linear raw
            break;
        case kCompression:
            for (std::uint32_t v : values(e, 1))
                found.raw = found.raw || rawCompression(v);
            break;
        case kBitsPerSample:
            for (std::uint32_t bits : values(e, 4))
                found.sensorDepth = found.sensorDepth || bits == 10 || bits == 12 || bits == 14;
            break;
        case kMakerNote:
            found.makerNote = true;
            break;
        case kSubIfds:
        case kExifIfd:
            // Depths 0 and 1 give children, so the walk goes no deeper than 2.
            if (depth < 2)
                for (std::uint32_t child : values(e, 16))
                    children->push_back(child);
            break;
        default:
            break;
        }
    }

    const TiffBytes& tiff_;
    std::set<std::uint32_t> seen_;
};

} // namespace

bool IsCameraRawTiff(const std::uint8_t* data, std::uint64_t size)
{
    // Sixteen bytes cover the fixed reads below: the magic's four, and bytes 8 and 9. "IIU" is
    // compared with its closing zero as the fourth byte.
    if (!data || size < 16)
        return false;
    // Olympus and Panasonic raws: a TIFF layout under a magic of their own.
    for (const char* magic : {"IIRO", "IIRS", "MMOR", "IIU"})
        if (std::memcmp(data, magic, 4) == 0)
            return true;
    TiffBytes tiff(data, std::size_t(std::min<std::uint64_t>(size, SIZE_MAX)));
    std::uint32_t ifd0 = 0;
    if (!tiff.Header(&ifd0))
        return false;
    if (data[8] == 'C' && data[9] == 'R')
        return true; // Canon's CR2 marker after the header
    Walker walker(tiff);
    walker.Directory(ifd0, true, 0);
    return walker.found.raw || (walker.found.makerNote && walker.found.sensorDepth);
}
