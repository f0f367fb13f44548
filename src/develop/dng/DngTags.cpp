/*
 * Walks the TIFF directories of a DNG held in memory and gathers a few facts about it in
 * DngExtraTags. The entry point checks the header and starts a recursive walker at the first
 * directory; the walker reads the entries, judges the picture they describe, and only then
 * descends into the sub-directories. A structural fault sets a flag that ends the whole walk and
 * makes the result false, though the output may be partly filled by then. One finding, whether the
 * raw samples can be read as they lie, is settled only after the walk, because a tag in another
 * directory can cancel it.
 */
#include "develop/dng/DngTags.h"

#include "develop/dng/TiffBytes.h"

#include <cstring>
#include <vector>

namespace develop {

namespace {

// Opcode lists are big-endian whatever the byte order of the file, so these readers do not go
// through TiffBytes. The caller must have checked that the bytes exist.
std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

double beDouble(const std::uint8_t* p)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | p[i];
    double v;
    // Copying the bits is the defined way to view an integer as a double; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Counts directories over the whole walk, which also ends a chain of directories that point back
// at each other. It limits the sub-directories taken from one entry as well.
constexpr int kMaxIfds = 64;
constexpr int kMaxEntries = 4096;

// The fields of a directory that say where its picture's bytes are.
struct PictureFields {
    // These initial values stand for absent tags. A tag that is present but unreadable stores 0
    // instead, which for the width or height makes the layout checks fail.
    std::uint32_t subfileType = 0;
    std::uint32_t width = 0, height = 0, bits = 0, samples = 1, compression = 1, photometric = 0;
    std::uint32_t tileWidth = 0, tileLength = 0, sampleFormat = 1;
    // A directory entry starts at least two bytes after its directory, so position 0 is free to
    // mean none.
    std::size_t offsets = 0, counts = 0; // entry positions of the strip or tile arrays, 0 none
    bool changesSamples = false; // a linearization table or masked areas
};

// The values of a short or long array entry, by index; false past its end.
bool arrayValue(const TiffBytes& tiff, std::size_t entry, std::uint32_t index, std::uint32_t* value)
{
    // An entry is 12 bytes: tag, type at +2, count at +4, and at +8 either the values or their
    // offset. Types other than short (3) and long (4) are refused.
    const std::uint16_t type = tiff.U16(entry + 2);
    const std::uint32_t n = tiff.U32(entry + 4);
    const std::size_t unit = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (unit == 0 || index >= n)
        return false;
    // Values that fit in four bytes lie in the entry itself: two shorts sit at +8, three shorts
    // need an offset. The 64-bit sums keep a large offset or index from wrapping past the bounds
    // check.
    const std::uint64_t at = std::uint64_t(n) * unit <= 4 ? entry + 8 : tiff.U32(entry + 8);
    if (!tiff.Has(at + std::uint64_t(index) * unit, unit))
        return false;
    *value = unit == 2 ? tiff.U16(std::size_t(at) + 2 * index) : tiff.U32(std::size_t(at) + 4 * index);
    return true;
}

// Whether a raw picture's strips or tiles lie inside the file and, when
// stored uncompressed, hold every row its declared size needs: a picture
// cut short would be read on past its data, every row shifted.
bool rawDataFits(const TiffBytes& tiff, const PictureFields& f)
{
    if (!f.offsets || !f.counts || f.width == 0 || f.height == 0)
        return false;
    // The number of strips or tiles is the count field of the array entry. Both arrays must agree,
    // and the cap bounds the loop when a file declares a huge count.
    const std::uint32_t pieces = tiff.U32(f.offsets + 4);
    if (pieces == 0 || pieces != tiff.U32(f.counts + 4) || pieces > (1u << 20))
        return false;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < pieces; ++i) {
        std::uint32_t at = 0, bytes = 0;
        if (!arrayValue(tiff, f.offsets, i, &at) || !arrayValue(tiff, f.counts, i, &bytes) || !tiff.Has(at, bytes))
            return false;
        total += bytes;
    }
    if (f.compression != 1)
        return true; // a compressed picture's size shows only when it is decoded
    const std::uint64_t bitsPerPixel = std::uint64_t(f.bits) * f.samples;
    std::uint64_t needed;
    if (f.tileWidth && f.tileLength) {
        // Rounded up, since tiles at the edge are stored at full size: a width of 4000 with tiles
        // of 256 needs 16 across. For the same reason the full tileLength is counted below.
        const std::uint64_t across = (f.width + std::uint64_t(f.tileWidth) - 1) / f.tileWidth;
        const std::uint64_t down = (f.height + std::uint64_t(f.tileLength) - 1) / f.tileLength;
        needed = across * down * ((f.tileWidth * bitsPerPixel + 7) / 8) * f.tileLength;
    } else {
        // Each row is padded to whole bytes: 4001 samples of 14 bits are 56014 bits, so 7002
        // bytes.
        needed = ((f.width * bitsPerPixel + 7) / 8) * f.height;
    }
    // Surplus bytes are accepted; only a shortfall counts.
    return total >= needed;
}

constexpr std::uint16_t kTagLinearizationTable = 50712;
constexpr std::uint16_t kTagMaskedAreas = 50830;

// Where a raw picture of 16-bit samples, one a site and stored uncompressed
// in strips that follow each other, starts; false for any other layout.
bool plainRawStart(const TiffBytes& tiff, const PictureFields& f, std::uint64_t* start)
{
    if (f.compression != 1 || f.bits != 16 || f.samples != 1 || f.sampleFormat != 1 || f.tileWidth || f.tileLength ||
        f.changesSamples || !f.offsets || !f.counts || f.width == 0 || f.height == 0)
        return false;
    const std::uint32_t pieces = tiff.U32(f.offsets + 4);
    if (pieces == 0 || pieces != tiff.U32(f.counts + 4) || pieces > (1u << 20))
        return false;
    std::uint32_t first = 0;
    if (!arrayValue(tiff, f.offsets, 0, &first))
        return false;
    // Each piece must begin exactly where the one before ended: a strip at 1000 with 500 bytes
    // requires the next at 1500. A gap or a changed order means the rows cannot be read as one
    // run.
    std::uint64_t next = first;
    for (std::uint32_t i = 0; i < pieces; ++i) {
        std::uint32_t at = 0, bytes = 0;
        if (!arrayValue(tiff, f.offsets, i, &at) || !arrayValue(tiff, f.counts, i, &bytes) || at != next)
            return false;
        next += bytes;
    }
    // Two bytes a sample: 6000 by 4000 needs 48,000,000 bytes, both in the declared pieces and in
    // the file.
    const std::uint64_t needed = std::uint64_t(f.width) * f.height * 2;
    if (next - first < needed || !tiff.Has(first, needed))
        return false;
    *start = first;
    return true;
}

// State shared by the recursive calls of one walk. It borrows the bytes and the output, so both
// must outlive it.
struct Walker {
    const TiffBytes& tiff;
    int colorPlanes;
    DngExtraTags* out;
    int visited = 0;
    bool broken = false;
    bool sampleTables = false; // a linearization table or masked areas anywhere

    // Called for each entry, before the directory decides whether it cares about the tag. Strip
    // and tile arrays are remembered by entry position, as their values are needed one by one
    // later.
    void pictureField(std::size_t e, std::uint16_t tag, PictureFields* f) const
    {
        std::uint32_t v = 0;
        const bool has = arrayValue(tiff, e, 0, &v);
        switch (tag) {
        case 254: f->subfileType = has ? v : 0; break;
        case 256: f->width = has ? v : 0; break;
        case 257: f->height = has ? v : 0; break;
        case 258: f->bits = has ? v : 0; break;
        case 259: f->compression = has ? v : 0; break;
        case 262: f->photometric = has ? v : 0; break;
        case 277: f->samples = has ? v : 0; break;
        case 322: f->tileWidth = has ? v : 0; break;
        case 323: f->tileLength = has ? v : 0; break;
        case 273: case 324: f->offsets = e; break;
        case 279: case 325: f->counts = e; break;
        case 339: f->sampleFormat = has ? v : 0; break;
        case kTagLinearizationTable: case kTagMaskedAreas: f->changesSamples = true; break;
        default: break;
        }
    }

    void ifd(std::uint32_t offset, int depth, bool isSub)
    {
        // Too many or too deeply nested directories are passed over without setting broken, so
        // such a file can still succeed. A directory that runs past the end of the file does set
        // it.
        if (broken || depth > 4 || ++visited > kMaxIfds)
            return;
        if (!tiff.Has(offset, 2)) {
            broken = true;
            return;
        }
        const int count = tiff.U16(offset);
        if (count > kMaxEntries || !tiff.Has(offset + 2, std::uint64_t(count) * 12)) {
            broken = true;
            return;
        }
        // Collected here and visited after the loop, so that this directory's own warp is stored
        // before one from a sub-directory can replace it.
        std::vector<std::uint32_t> subs;
        PictureFields picture;
        for (int i = 0; i < count && !broken; ++i) {
            const std::size_t e = offset + 2 + std::size_t(i) * 12;
            const std::uint16_t tag = tiff.U16(e);
            const std::uint16_t type = tiff.U16(e + 2);
            const std::uint32_t n = tiff.U32(e + 4);
            pictureField(e, tag, &picture);
            const std::size_t unit = TiffTypeSize(type);
            if (unit == 0)
                continue;
            const std::uint64_t bytes = std::uint64_t(n) * unit;
            const std::uint64_t at = bytes <= 4 ? e + 8 : tiff.U32(e + 8);
            // Skipped before the bounds check below, so a bad offset in a tag not used here does
            // not condemn the file.
            if (tag != 330 && tag != kTagOpcodeList3 && tag != kTagReductionMatrix1 && tag != kTagReductionMatrix2)
                continue;
            if (!tiff.Has(at, bytes)) {
                broken = true;
                return;
            }
            // Sub-directory offsets may be typed as plain longs (4) or as IFD offsets (13); both
            // are four bytes wide.
            if (tag == 330 && (type == 4 || type == 13)) {
                for (std::uint32_t k = 0; k < n && k < std::uint32_t(kMaxIfds); ++k)
                    subs.push_back(tiff.U32(std::size_t(at) + 4 * k));
            } else if (tag == kTagOpcodeList3) {
                // The first directory is read before its sub-directories, so a later warp may
                // replace an earlier one only from a sub-directory. Among several of those, the
                // last one read wins.
                if (!out->HasWarp || isSub) {
                    // Parsed into a local, so a malformed list, or one without a warp, leaves the
                    // stored warp as it was.
                    DngWarpRectilinear w;
                    if (!ReadOpcodeList(tiff.At(std::size_t(at)), std::size_t(bytes), &w)) {
                        broken = true;
                        return;
                    }
                    if (w.Planes > 0) {
                        out->Warp = w;
                        out->HasWarp = true;
                    }
                }
            } else if (type == 10 && colorPlanes > 0 && colorPlanes <= 4 && n == std::uint32_t(3 * colorPlanes)) {
                const int k = tag == kTagReductionMatrix1 ? 0 : 1;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < colorPlanes; ++c) {
                        // Three rows of colorPlanes signed rationals, eight bytes each, row by
                        // row. With four planes, row 1 column 2 is element 6, at 48 bytes.
                        const std::size_t p = std::size_t(at) + 8 * std::size_t(r * colorPlanes + c);
                        const auto num = std::int32_t(tiff.U32(p));
                        const auto den = std::int32_t(tiff.U32(p + 4));
                        // A zero denominator gives 0 rather than a division by zero.
                        out->Reduction[k][r][c] = den ? double(num) / den : 0.0;
                    }
                out->ReductionRows[k] = 3;
            }
        }
        // The sensor's picture (CFA or linear raw, the full-size one).
        const bool raw = picture.photometric == 32803 || picture.photometric == 34892;
        if (!broken && raw && picture.subfileType == 0 && !rawDataFits(tiff, picture))
            out->RawDataShort = true;
        sampleTables = sampleTables || picture.changesSamples;
        std::uint64_t start = 0;
        // The first matching filter-array picture is kept. Linear raw is left out here, although
        // it is checked for missing data above.
        if (!broken && picture.photometric == 32803 && picture.subfileType == 0 && !out->PlainRaw &&
            plainRawStart(tiff, picture, &start)) {
            out->PlainRaw = true;
            out->PlainRawOffset = start;
            out->PlainRawWidth = picture.width;
            out->PlainRawHeight = picture.height;
            out->PlainRawLittleEndian = tiff.LittleEndian();
        }
        for (std::uint32_t s : subs)
            ifd(s, depth + 1, true);
    }
};

} // namespace

bool ReadOpcodeList(const std::uint8_t* data, std::size_t size, DngWarpRectilinear* warp)
{
    *warp = DngWarpRectilinear{};
    if (!data || size < 4)
        return false;
    const std::uint32_t count = be32(data);
    std::size_t at = 4;
    // Every opcode has a 16-byte header, so the size limits the count before the loop starts: 100
    // bytes can hold at most 6.
    if (count > (size - 4) / 16)
        return false;
    bool found = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - at < 16)
            return false;
        const std::uint32_t id = be32(data + at);
        const std::uint32_t bytes = be32(data + at + 12);
        at += 16;
        // Compared with what remains instead of adding to the position, so a huge size cannot
        // overflow the sum.
        if (bytes > size - at)
            return false;
        if (id == kOpcodeWarpRectilinear && !found) {
            const std::uint8_t* p = data + at;
            if (bytes < 4)
                return false;
            const std::uint32_t planes = be32(p);
            // A plane has four radial and two tangential doubles, 48 bytes; the plane count takes
            // 4 and the centre 16. Three planes thus need 164 bytes. The range test comes first,
            // which keeps the product small.
            if (planes < 1 || planes > std::uint32_t(DngWarpRectilinear::kMaxPlanes) ||
                bytes != 4 + planes * 48 + 16)
                return false;
            warp->Planes = int(planes);
            for (std::uint32_t k = 0; k < planes; ++k) {
                const std::uint8_t* q = p + 4 + 48 * k;
                for (int j = 0; j < 4; ++j)
                    warp->Radial[k][j] = beDouble(q + 8 * j);
                warp->Tangential[k][0] = beDouble(q + 32);
                warp->Tangential[k][1] = beDouble(q + 40);
            }
            warp->CenterX = beDouble(p + 4 + 48 * planes);
            warp->CenterY = beDouble(p + 4 + 48 * planes + 8);
            found = true;
        }
        // Advances by the declared size for every opcode, which is how unknown ones and later
        // warps are skipped.
        at += bytes;
    }
    return true;
}

bool ReadDngExtraTags(const std::uint8_t* data, std::size_t size, int colorPlanes, DngExtraTags* out)
{
    *out = DngExtraTags{};
    TiffBytes tiff(data, size);
    std::uint32_t ifd0 = 0;
    if (!data || !tiff.Header(&ifd0))
        return false;
    Walker w{tiff, colorPlanes, out};
    w.ifd(ifd0, 0, false);
    // A linearization table or masked areas may sit in a directory visited after the picture was
    // accepted, so the verdict is withdrawn here. The offset and size fields keep their values;
    // readers must test PlainRaw first.
    if (w.sampleTables)
        out->PlainRaw = false;
    return !w.broken;
}

} // namespace develop
