/*
 * Parses an uncompressed BMP held in memory and decodes its single page into a Picture. OpenBmp
 * checks the headers and settles the size, channel masks, colour table and pixel offset in a
 * BmpHeader, which it hands to a BmpDocument. DecodePage relies on those checks: it works from
 * that header, reads the pixel rows straight from the file's bytes and puts them in top-to-bottom
 * order. Opening answers unusable headers with a null pointer, whereas decoding answers with an
 * error code.
 */
#include "plugins/kpl/std/Codecs.h"

namespace kpl {
namespace {

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// The value of a bit field scaled to 8 bits.
std::uint8_t field(std::uint32_t v, std::uint32_t mask)
{
    // A zero mask has no set bit, so the shift loop below would never end.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const std::uint32_t m = mask >> shift;
    const std::uint32_t x = (v & mask) >> shift;
    // Fields under 8 bits are rounded to nearest, so a 5-bit 16 gives (16 * 255 + 15) / 31 = 132;
    // wider ones are cut down, so a 10-bit 512 gives 512 * 255 / 1023 = 127. The largest field
    // value gives 255 either way.
    return std::uint8_t(m >= 255 ? x * 255 / m : (x * 255 + m / 2) / m);
}

struct BmpHeader {
    // Held in 64 bits so that negating the lowest 32-bit height in OpenBmp cannot overflow.
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = 0;
    // Red, green, blue, alpha; a zero mask means the channel is absent.
    std::uint32_t masks[4] = {};
    // Counted from the start of the file to the first stored row, which is the bottom one unless
    // topDown is set.
    std::uint64_t rowsAt = 0;
    std::vector<StreamPaletteEntry> palette;
};

class BmpDocument : public Document {
public:
    BmpDocument(Bytes bytes, BmpHeader h) : bytes_(bytes), h_(std::move(h)) {}
    std::uint32_t FormatId() const override { return FourCC("BMP"); }
    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (page != 0)
            return kErrBadPage;
        const bool pal = h_.bits <= 8;
        // Must agree with the samples and bits DecodePage sets at its end.
        DescribePage(int(h_.width), int(h_.height), pal ? 1 : h_.bits == 32 ? 4 : 3, pal ? h_.bits : 8, false, info);
        return 0;
    }
    std::int32_t DecodePage(int page, Picture* out) override
    {
        if (page != 0)
            return kErrBadPage;
        // Stored rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes but a stride of
        // (72 + 31) / 32 * 4 = 12.
        const std::uint64_t stride = ((std::uint64_t(h_.width) * std::uint64_t(h_.bits) + 31) / 32) * 4;
        // A file cut short would show black where its rows are missing: it
        // is refused as damaged.  Only the last row's padding may be left
        // out, as some writers do.
        const std::uint64_t pixelBytes = (std::uint64_t(h_.width) * std::uint64_t(h_.bits) + 7) / 8;
        if (h_.rowsAt + std::uint64_t(h_.height - 1) * stride + pixelBytes > bytes_.size) {
            outside::plainLog(outside::PlainLogWarning,
                              "picture plug-in: a BMP picture is cut short: its data ends before its last rows");
            return kErrCorrupt;
        }
        const PixelLayout layout = h_.bits == 1 ? PixelLayout::Mono1
                                   : h_.bits <= 8 ? PixelLayout::Index8
                                   : h_.bits == 32 ? PixelLayout::BGRA32
                                                   : PixelLayout::BGR24;
        if (!out->Allocate(int(h_.width), int(h_.height), layout, int(h_.palette.size())))
            return kErrNoMemory;
        out->palette = h_.palette;
        // Gathered over the whole picture: a single non-zero alpha keeps every stored alpha as it
        // is.
        bool anyAlpha = false;
        for (std::int64_t y = 0; y < h_.height; ++y) {
            const std::int64_t from = h_.topDown ? y : h_.height - 1 - y;
            const std::uint64_t at = h_.rowsAt + std::uint64_t(from) * stride;
            std::uint8_t* d = out->Row(int(y));
            const std::uint8_t* s = bytes_.data + at;
            const int w = int(h_.width);
            switch (h_.bits) {
            case 1:
            case 8:
                std::memcpy(d, s, out->RowBytes());
                break;
            case 4:
                // The high half of a byte is the left pixel: 0x3A becomes indices 3 and 10, each
                // in a byte of its own.
                for (int x = 0; x < w; ++x)
                    d[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
                break;
            case 16:
                for (int x = 0; x < w; ++x, d += 3) {
                    const std::uint32_t v = le16(s + 2 * x);
                    // The masks run red to blue but the output is blue first, hence the reversed
                    // order.
                    d[0] = field(v, h_.masks[2]), d[1] = field(v, h_.masks[1]), d[2] = field(v, h_.masks[0]);
                }
                break;
            case 24:
                std::memcpy(d, s, std::size_t(w) * 3);
                break;
            case 32:
                for (int x = 0; x < w; ++x, d += 4) {
                    const std::uint32_t v = le32(s + 4 * x);
                    d[0] = field(v, h_.masks[2]), d[1] = field(v, h_.masks[1]), d[2] = field(v, h_.masks[0]);
                    d[3] = h_.masks[3] ? field(v, h_.masks[3]) : 0;
                    anyAlpha = anyAlpha || d[3] != 0;
                }
                break;
            }
        }
        // A second pass, because whether the alpha is used is known only once all rows have been
        // read.
        for (int y = 0; y < out->height; ++y) {
            std::uint8_t* d = out->Row(y);
            // An index past a short colour table would read beyond it.
            if (h_.bits == 4 || h_.bits == 8)
                for (int x = 0; x < out->width; ++x)
                    if (d[x] >= out->palette.size())
                        d[x] = 0;
            // Many writers leave the fourth byte zero: such a file is opaque.
            if (h_.bits == 32 && !anyAlpha)
                for (int x = 0; x < out->width; ++x)
                    d[4 * x + 3] = 255;
        }
        out->samplesPerPixel = h_.bits <= 8 ? 1 : h_.bits == 32 ? 4 : 3;
        // Four-bit pictures still report 4 here, although their indices were widened to bytes.
        out->bitsPerSample = h_.bits <= 8 ? h_.bits : 8;
        return 0;
    }

private:
    Bytes bytes_;
    BmpHeader h_;
};

} // namespace

std::unique_ptr<Document> OpenBmp(Bytes bytes)
{
    // 26 bytes are the 14-byte file header plus the smallest, 12-byte info header, so the reads up
    // to p + 25 stay inside.
    if (bytes.size < 26 || bytes.data[0] != 'B' || bytes.data[1] != 'M')
        return nullptr;
    const std::uint8_t* p = bytes.data;
    BmpHeader h;
    const std::uint32_t offset = le32(p + 10);
    const std::uint32_t infoSize = le32(p + 14);
    if (infoSize == 12) {
        h.width = le16(p + 18);
        h.height = le16(p + 20);
        // At least 40 bytes of info header must be present, which covers the later read of the
        // colour count at p + 46.
        h.bits = le16(p + 24);
    } else if (infoSize >= 40 && infoSize <= 256 && 14 + std::uint64_t(infoSize) <= bytes.size) {
        h.width = std::int32_t(le32(p + 18));
        h.height = std::int32_t(le32(p + 22));
        h.bits = le16(p + 28);
        h.compression = le32(p + 30);
    } else {
        return nullptr;
    }
    // A negative height marks rows stored from the top down.
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (!SizeIsSane(h.width, h.height))
        return nullptr;
    const bool bitfields = h.compression == 3 || h.compression == 6;
    if (h.compression != 0 && !bitfields)
        return nullptr; // run-length forms are not read
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return nullptr;
    // Default masks, five bits a channel at 16 bits; the bit-field forms replace them below.
    if (h.bits == 16) {
        h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
    } else if (h.bits == 32) {
        h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF, h.masks[3] = 0xFF000000;
    }
    if (bitfields) {
        // From 52 bytes on, the info header itself contains the masks, at offset 54; a shorter one
        // has them right behind it.
        const std::uint64_t at = infoSize >= 52 ? 14 + 40 : 14 + std::uint64_t(infoSize);
        if (at + 12 > bytes.size)
            return nullptr;
        for (int i = 0; i < 3; ++i)
            h.masks[i] = le32(p + at + 4 * std::uint64_t(i));
        // Without an alpha mask DecodePage writes zero alpha throughout and then makes the picture
        // opaque.
        h.masks[3] = infoSize >= 56 && at + 16 <= bytes.size ? le32(p + at + 12) : 0;
    }
    if (h.bits <= 8) {
        const std::uint64_t at = 14 + std::uint64_t(infoSize);
        // The 12-byte header goes with three-byte colour entries, the others with four, whose last
        // byte is ignored.
        const int entry = infoSize == 12 ? 3 : 4;
        std::uint32_t colors = infoSize >= 40 ? le32(p + 46) : 0;
        // Zero stands for a full table, and a count beyond what the index can address is treated
        // the same: 256 entries at 8 bits.
        if (colors == 0 || colors > (1u << h.bits))
            colors = 1u << h.bits;
        // Stops at the end of the file, so the table may come out shorter than declared;
        // DecodePage turns indices past it into 0.
        for (std::uint32_t i = 0; i < colors && at + std::uint64_t(i + 1) * entry <= bytes.size; ++i) {
            const std::uint8_t* c = p + at + std::uint64_t(i) * entry;
            h.palette.push_back(StreamPaletteEntry{c[0], c[1], c[2], 0});
        }
        if (h.palette.empty())
            return nullptr;
        // One-bit rows are copied without an index check, so both colours must exist.
        if (h.bits == 1)
            h.palette.resize(2);
    }
    h.rowsAt = offset;
    if (h.rowsAt >= bytes.size)
        return nullptr;
    const std::uint64_t stride = ((std::uint64_t(h.width) * std::uint64_t(h.bits) + 31) / 32) * 4;
    if (!UncompressedRowsHeld(h.height, stride, bytes.size - h.rowsAt))
        return nullptr;
    return std::make_unique<BmpDocument>(bytes, std::move(h));
}

} // namespace kpl
