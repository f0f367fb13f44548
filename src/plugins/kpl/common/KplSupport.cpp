/*
 * Builds decoded pages inside one block of memory that becomes a packed DIB without a further
 * copy, and reads such blocks back into pictures. Allocate fixes size, layout and colour table
 * length, from which the offset of each row is worked out; decoders then fill the rows, and
 * Release writes the header and colour table last and gives the block away. Orient and
 * PictureFromPackedDib produce new pixels through the same Allocate and Row calls. The remaining
 * helpers find an EXIF orientation, fill a version record and copy out a colour profile.
 */
#include "plugins/kpl/common/KplSupport.h"

#include "outside/ExifOrientation.h"

#include <dlfcn.h>

#include <cstdlib>

namespace kpl {

namespace {

#pragma pack(push, 1)
// Copied to and from the start of a block with memcpy as one run of 40 bytes, so the fields must
// keep this order and have no padding between them.
struct DibHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(DibHeader) == 40);

constexpr std::uint32_t kGrey16Marker = 1000;
constexpr std::uint32_t kSixteenBpcMarker = 1001;

// Rounds a row up to whole 32-bit words. A row of 5 pixels at 24 bits is 120 bits: (120 + 31) / 32
// gives 4 words, so 16 bytes for 15 bytes of pixels.
std::size_t dibStride(int width, int bits)
{
    return ((std::size_t(width) * std::size_t(bits) + 31) / 32) * 4;
}

std::uint16_t read16(const std::uint8_t* p, bool intel)
{
    return intel ? std::uint16_t(p[0] | (p[1] << 8)) : std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t read32(const std::uint8_t* p, bool intel)
{
    // The top byte is widened before its shift, because a byte of 128 or more moved up by 24 would
    // not fit the signed int it is promoted to.
    return intel ? std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24))
                 : std::uint32_t((std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

} // namespace

int BitsPerPixel(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Mono1:
        return 1;
    case PixelLayout::Index8:
    case PixelLayout::Grey8:
        return 8;
    case PixelLayout::Grey16:
        return 16;
    case PixelLayout::BGR24:
        return 24;
    case PixelLayout::BGRA32:
        return 32;
    case PixelLayout::RGBA64:
        return 64;
    }
    return 0;
}

namespace {
// Our biCompression codes the host knows: 16-bit grey, 16 bits per channel,
// and 32-bit rows padded to 16 bytes.
constexpr std::uint32_t kAligned32Marker = 1002;

// Only Index8 listens to colors, and takes 256 for a count outside 1 to 256. The result sets where
// the rows begin, so it must match the table that Release writes.
int tableEntriesFor(PixelLayout l, int colors)
{
    switch (l) {
    case PixelLayout::Mono1: return 2;
    case PixelLayout::Grey8: return 256;
    case PixelLayout::Index8: return colors > 0 && colors <= 256 ? colors : 256;
    default: return 0;
    }
}
} // namespace

namespace {

// The picture decoder helper (a process that runs a decoder for the editor)
// offers blocks of shared memory, so that a large page reaches the editor
// without a copy; the editor itself offers none.
using PageBlockAllocateFn = void* (*)(std::size_t bytes); // null when there is no memory
using PageBlockFreeFn = int (*)(void* block);             // 1 when the block was one of them
struct PageBlocks {
    PageBlockAllocateFn allocate;   // zeroed
    PageBlockAllocateFn overwrite;  // as it is: the block of an earlier page may come back
    PageBlockFreeFn free;
};
// The three functions are looked up by name once, on the first call, and kept. Each pointer is
// null when the process exports no such symbol, so callers test them before use.
const PageBlocks& pageBlocks()
{
    static const PageBlocks blocks{
        reinterpret_cast<PageBlockAllocateFn>(::dlsym(RTLD_DEFAULT, "VelmoraAllocatePageBlock")),
        reinterpret_cast<PageBlockAllocateFn>(::dlsym(RTLD_DEFAULT, "VelmoraAllocatePageBlockToOverwrite")),
        reinterpret_cast<PageBlockFreeFn>(::dlsym(RTLD_DEFAULT, "VelmoraFreePageBlock"))};
    return blocks;
}
// Blocks below this size, 1 MiB, come from calloc even when shared memory is on offer.
constexpr std::size_t kSharedPageBytes = std::size_t(1) << 20;

} // namespace

void Picture::FreeBlock::operator()(std::uint8_t* p) const
{
    const PageBlocks& blocks = pageBlocks();
    // The helper is asked first, since the pointer alone does not tell where a block came from;
    // whatever it does not recognise goes back to the C heap.
    if (!(blocks.free && blocks.free(p)))
        std::free(p);
}

std::size_t Picture::Stride() const
{
    const std::size_t stride = dibStride(width, BitsPerPixel(layout));
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 5 BGRA32 pixels take
    // 20 bytes, and their row takes 32.
    return layout == PixelLayout::BGRA32 ? (stride + 15) & ~std::size_t(15) : stride;
}

Picture::Picture(const Picture& other)
{
    *this = other;
}

Picture& Picture::operator=(const Picture& other)
{
    // Without this test, self-assignment would free the pixels before they were copied.
    if (this == &other)
        return *this;
    block_.reset();
    blockSize_ = 0;
    width = other.width;
    height = other.height;
    layout = other.layout;
    palette = other.palette;
    samplesPerPixel = other.samplesPerPixel;
    bitsPerSample = other.bitsPerSample;
    // rows() computes its offset from this count, so it has to travel with the block.
    tableEntries_ = other.tableEntries_;
    if (other.block_) {
        block_.reset(static_cast<std::uint8_t*>(std::malloc(other.blockSize_)));
        if (block_) {
            std::memcpy(block_.get(), other.block_.get(), other.blockSize_);
            blockSize_ = other.blockSize_;
        } else {
            // An assignment cannot return false, so a failed copy shows itself as a picture of 0
            // by 0 with no block.
            width = height = 0;
        }
    }
    return *this;
}

bool Picture::Allocate(int w, int h, PixelLayout l, int colors)
{
    return allocate(w, h, l, colors, true);
}

bool Picture::AllocateToOverwrite(int w, int h, PixelLayout l, int colors)
{
    return allocate(w, h, l, colors, false);
}

bool Picture::allocate(int w, int h, PixelLayout l, int colors, bool zeroed)
{
    block_.reset();
    blockSize_ = 0;
    if (!SizeIsSane(w, h))
        return false;
    width = w;
    height = h;
    layout = l;
    tableEntries_ = tableEntriesFor(l, colors);
    // Stride() reads width and layout, so both are set before this sum. An Index8 page of 100 by
    // 50 with 16 colours needs 40 + 64 + 100 * 50 = 5104 bytes.
    const std::size_t bytes = 40 + 4 * std::size_t(tableEntries_) + Stride() * std::size_t(h);
    const PageBlocks& blocks = pageBlocks();
    const PageBlockAllocateFn shared = zeroed || !blocks.overwrite ? blocks.allocate : blocks.overwrite;
    // Shared memory is used only if it can also be given back: without blocks.free, FreeBlock
    // would pass a shared block to std::free. When the helper has no memory, calloc is tried
    // instead.
    void* block = bytes >= kSharedPageBytes && shared && blocks.free ? shared(bytes) : nullptr;
    block_.reset(static_cast<std::uint8_t*>(block ? block : std::calloc(1, bytes)));
    if (!block_) {
        width = height = 0;
        return false;
    }
    blockSize_ = bytes;
    return true;
}

void Picture::FlipRows()
{
    const std::size_t stride = Stride();
    std::vector<std::uint8_t> row(stride);
    std::uint8_t* bits = rows();
    // Swaps whole rows, padding included, from both ends inwards; with an odd height the middle
    // row stays where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), bits + stride * std::size_t(top), stride);
        std::memcpy(bits + stride * std::size_t(top), bits + stride * std::size_t(bottom), stride);
        std::memcpy(bits + stride * std::size_t(bottom), row.data(), stride);
    }
}

void* Picture::Release(std::uint64_t* size)
{
    if (!block_)
        return nullptr;
    DibHeader h{};
    h.biSize = 40;
    // A positive height marks the rows as bottom-up, which is the order Row() stores them in.
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(BitsPerPixel(layout));
    h.biCompression = layout == PixelLayout::Grey16   ? kGrey16Marker
                      : layout == PixelLayout::RGBA64 ? kSixteenBpcMarker
                      : layout == PixelLayout::BGRA32 ? kAligned32Marker
                                                      : 0;
    // The field has 32 bits, so a larger image is recorded as the largest value it can hold; the
    // true block size goes out through size.
    h.biSizeImage = std::uint32_t(std::min<std::size_t>(BitsSize(), 0xFFFFFFFFu));
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2835;
    h.biClrUsed = h.biClrImportant = std::uint32_t(tableEntries_);
    std::memcpy(block_.get(), &h, 40);
    auto* table = reinterpret_cast<StreamPaletteEntry*>(block_.get() + 40);
    // Grey8 gets a ramp from 0 to 255 whatever palette holds. For the other layouts with a table,
    // entries beyond the end of palette become black.
    for (int i = 0; i < tableEntries_; ++i) {
        if (layout == PixelLayout::Grey8)
            table[i] = StreamPaletteEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        else
            table[i] = std::size_t(i) < palette.size() ? palette[std::size_t(i)] : StreamPaletteEntry{0, 0, 0, 0};
    }
    *size = blockSize_;
    blockSize_ = 0;
    width = height = 0;
    // release() gives up ownership without running FreeBlock, so from here the block is the
    // caller's to free.
    return block_.release();
}

int ExifOrientation(const std::uint8_t* data, std::size_t size)
{
    // 14 bytes are the 6-byte marker and the 8-byte TIFF header, so the byte order mark and the
    // directory offset can be read without further checks.
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const std::uint8_t* tiff = data + 6;
    const std::size_t n = size - 6;
    bool intel;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        intel = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        intel = false;
    else
        return 1;
    const std::uint32_t ifd = read32(tiff + 4, intel);
    // Offsets count from the TIFF header, not from data. Testing ifd > n first keeps n - ifd from
    // wrapping round.
    if (ifd > n || n - ifd < 2)
        return 1;
    const std::uint16_t count = read16(tiff + ifd, intel);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: with ifd at 8, entry 0 starts
        // at 10 and entry 1 at 22. An entry that runs past the end stops the search.
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (at + 12 > n)
            break;
        if (read16(tiff + at, intel) == 0x0112) {
            // A 16-bit value occupies the first two bytes of the entry's value field, at offset 8,
            // in either byte order. Values outside 1 to 8 count as upright.
            const int v = read16(tiff + at + 8, intel);
            return v >= 1 && v <= 8 ? v : 1;
        }
    }
    return 1;
}

// Moves each pixel to its new place in a fresh picture. The input comes back as an unturned copy
// for an orientation outside 2 to 8, for Mono1, whose pixels are smaller than the bytes moved
// here, and when memory is short.
Picture Orient(const Picture& in, int orientation)
{
    if (orientation < 2 || orientation > 8 || in.layout == PixelLayout::Mono1)
        return in;
    // Orientations 5 to 8 involve a quarter turn, so a 300 by 200 picture becomes 200 by 300.
    const bool swap = orientation >= 5;
    Picture out;
    out.palette = in.palette;
    out.samplesPerPixel = in.samplesPerPixel;
    out.bitsPerSample = in.bitsPerSample;
    if (!out.Allocate(swap ? in.height : in.width, swap ? in.width : in.height, in.layout, int(in.palette.size())))
        return in;
    const std::size_t bpp = std::size_t(BitsPerPixel(in.layout) / 8);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* src = in.Row(y);
        for (int x = 0; x < in.width; ++x) {
            int ox = x, oy = y;
            outside::OrientedPosition(orientation, x, y, in.width, in.height, &ox, &oy);
            std::memcpy(out.Row(oy) + std::size_t(ox) * bpp, src + std::size_t(x) * bpp, bpp);
        }
    }
    return out;
}

bool PictureFromPackedDib(const void* dib, std::uint64_t size, Picture* out)
{
    if (!dib || size < 40)
        return false;
    DibHeader h;
    std::memcpy(&h, dib, 40);
    // The height is widened before abs, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const std::int64_t width = h.biWidth, height = std::abs(std::int64_t(h.biHeight));
    if (h.biSize < 40 || h.biSize > size || !SizeIsSane(width, height))
        return false;
    PixelLayout layout;
    switch (h.biBitCount) {
    case 1: layout = PixelLayout::Mono1; break;
    case 8: layout = PixelLayout::Index8; break;
    case 16:
        // A 16-bit DIB ordinarily holds packed colour, so only the marker shows that the samples
        // are grey.
        if (h.biCompression != kGrey16Marker)
            return false;
        layout = PixelLayout::Grey16;
        break;
    case 24: layout = PixelLayout::BGR24; break;
    case 32: layout = PixelLayout::BGRA32; break;
    case 64: layout = PixelLayout::RGBA64; break;
    default: return false;
    }
    // A biClrUsed of 0 means a full table: 2 entries at 1 bit, 256 at 8 bits. Deeper images have
    // none.
    const std::uint64_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? std::min<std::uint32_t>(h.biClrUsed, 256) : (1u << h.biBitCount)) : 0;
    const std::size_t stride = dibStride(int(width), h.biBitCount);
    const std::uint64_t rowsAt = h.biSize + colors * 4;
    // Checked before Allocate, so a header that claims more rows than the block holds costs no
    // memory.
    if (rowsAt + std::uint64_t(stride) * std::uint64_t(height) > size)
        return false;
    if (!out->Allocate(int(width), int(height), layout, int(colors)))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(dib);
    out->palette.resize(colors);
    if (colors)
        std::memcpy(out->palette.data(), bytes + h.biSize, colors * 4);
    if (layout == PixelLayout::Index8) {
        // Only a full table in which entry i is the grey i counts as Grey8; a shorter or reversed
        // ramp stays Index8.
        bool grey = colors == 256;
        for (std::uint64_t i = 0; grey && i < colors; ++i)
            grey = out->palette[i].red == i && out->palette[i].green == i && out->palette[i].blue == i;
        // Changing layout after Allocate is possible only because both layouts have 8 bits per
        // pixel and 256 table entries here, so no row moves.
        if (grey)
            out->layout = PixelLayout::Grey8;
    }
    const bool topDown = h.biHeight < 0;
    for (int y = 0; y < height; ++y) {
        // Row(y) counts from the top, so a bottom-up source is read from its end: with height 3, y
        // = 0 takes stored row 2.
        const int from = topDown ? y : int(height) - 1 - y;
        std::memcpy(out->Row(y), bytes + rowsAt + stride * std::size_t(from), out->RowBytes());
    }
    return true;
}

void FillVersion(PlugInVersionInfo* info, std::uint16_t major, std::uint16_t minor, std::uint16_t build,
                 std::uint16_t revision)
{
    // Clearing the record first also supplies the terminating zero of company, as strncpy is kept
    // one byte short of the end.
    std::memset(info, 0, sizeof *info);
    info->major = major;
    info->minor = minor;
    info->build = build;
    info->revision = revision;
    std::strncpy(info->company, "Kerbo Systems", sizeof info->company - 1);
}

std::int32_t HandOverProfile(const ColourProfileBytes& profile, void** bytes, std::uint64_t* size)
{
    *bytes = nullptr;
    *size = profile.statedSize;
    // A profile whose bytes were left unread has a stated size that differs from what is held, and
    // is refused too. The caller still gets the stated size, with a null pointer.
    if (profile.statedSize > kMaxColourProfileBytes || profile.bytes.size() != profile.statedSize)
        return kErrUnsupported;
    // No profile counts as success: null bytes and size 0.
    if (profile.bytes.empty())
        return 0;
    *bytes = std::malloc(profile.bytes.size());
    if (!*bytes)
        return kErrNoMemory;
    std::memcpy(*bytes, profile.bytes.data(), profile.bytes.size());
    return 0;
}

} // namespace kpl
