/*
 * Decodes PNG files held in memory through libpng, into a pixel layout chosen by colour type,
 * depth and transparency. OpenPng reads the header chunk by hand, turns down sizes the file's
 * bytes could not fill, and keeps the header values, from which GetPageInfo answers without
 * decoding. Each DecodePage runs readPng over the whole file again: it sets up the conversions,
 * allocates the picture, then reads the rows. The bytes are borrowed and have to outlive the
 * document.
 */
#include "plugins/kpl/std/Codecs.h"

#include <algorithm>
#include <png.h>

namespace kpl {
namespace {

// pos stays at or below bytes.size, so the remaining length in readData cannot wrap.
struct Reader {
    Bytes bytes;
    std::size_t pos = 0;
};

void readData(png_structp png, png_bytep out, png_size_t length)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // Unlike giflib's reader, this one may not return short; png_error does not come back but
    // jumps to the setjmp in readPng.
    if (length > r->bytes.size - r->pos)
        png_error(png, "truncated");
    std::memcpy(out, r->bytes.data + r->pos, length);
    r->pos += length;
}

// After a warning libpng carries on, so the picture may still decode.
void warning(png_structp, png_const_charp) {}
// libpng requires that this never returns; the jump lands in readPng, which frees both structures
// and reports failure.
[[noreturn]] void error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct Ihdr {
    int width = 0, height = 0, depth = 0, colour = 0;
};

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Decodes the whole file; every C++ object lives in the caller.
bool readPng(Bytes bytes, Picture* out, std::vector<png_bytep>* rows, std::vector<std::uint8_t>* work)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error, warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{bytes, 0};
    // A failure in a later libpng call returns here a second time. png and info were set before
    // this point and are not changed after it, so their values still hold then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readData);
    // Makes png_read_info fail on a larger side, before any row is allocated.
    png_set_user_limits(png, std::uint32_t(kMaxPictureSide), std::uint32_t(kMaxPictureSide));
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int depth = png_get_bit_depth(png, info);
    const int colour = png_get_color_type(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    PixelLayout layout;
    if (depth == 16) {
        // PNG stores 16-bit samples high byte first; this turns them into little-endian words.
        png_set_swap(png);
        if (colour == PNG_COLOR_TYPE_GRAY && !trns) {
            layout = PixelLayout::Grey16;
        } else {
            if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb(png);
            if (trns)
                png_set_tRNS_to_alpha(png);
            // Adds opaque alpha only to rows that have none; alpha from the file or from tRNS is
            // kept.
            png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
            layout = PixelLayout::RGBA64;
        }
    } else if (colour == PNG_COLOR_TYPE_PALETTE && !trns) {
        // Spreads 1-, 2- and 4-bit indexes to one per byte, as Index8 needs.
        if (depth < 8)
            png_set_packing(png);
        layout = PixelLayout::Index8;
    } else if (colour == PNG_COLOR_TYPE_GRAY && !trns) {
        if (depth == 1) {
            // Stays packed at eight pixels a byte; the two-entry palette set below gives the bits
            // their colours.
            layout = PixelLayout::Mono1;
        } else {
            // Scales the values as well as widening them: a 4-bit 5 becomes 85.
            png_set_expand_gray_1_2_4_to_8(png);
            layout = PixelLayout::Grey8;
        }
    } else if (colour == PNG_COLOR_TYPE_RGB && !trns) {
        png_set_bgr(png);
        layout = PixelLayout::BGR24;
    } else {
        // Takes what is left at 8 bits or fewer: anything with alpha or tRNS. Palettes become
        // colours, tRNS becomes alpha, and small depths become 8 bits.
        png_set_expand(png);
        if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        layout = PixelLayout::BGRA32;
    }
    // Has to come before png_read_update_info, so that png_read_image merges the passes of an
    // interlaced file.
    png_set_interlace_handling(png);
    // From here libpng reports converted rows: 10 pixels of 16-bit RGB are 80 bytes with the added
    // alpha, not 60. The size check below depends on that.
    png_read_update_info(png, info);
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (layout == PixelLayout::Index8)
        png_get_PLTE(png, info, &palette, &paletteCount);
    paletteCount = std::clamp(paletteCount, 0, 256);
    // A converted row more than 8 bytes longer than the layout's means that the conversions and
    // the layout disagree.
    if (!out->Allocate(width, height, layout, paletteCount) || png_get_rowbytes(png, info) > out->RowBytes() + 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out->bitsPerSample = depth;
    // Counted after conversion, so a palette picture with transparency has 4.
    out->samplesPerPixel = png_get_channels(png, info);
    if (layout == PixelLayout::Index8) {
        // The table belongs to info, so it is copied before that is destroyed.
        for (int i = 0; i < paletteCount; ++i)
            out->palette.push_back(StreamPaletteEntry{palette[i].blue, palette[i].green, palette[i].red, 0});
        out->samplesPerPixel = 1;
        // Replaces the file's depth, since packing has made each index a byte.
        out->bitsPerSample = 8;
    } else if (layout == PixelLayout::Mono1) {
        out->palette = {StreamPaletteEntry{0, 0, 0, 0}, StreamPaletteEntry{255, 255, 255, 0}};
    }
    // Rows go straight into the picture when libpng's fit in its stride
    // (which has the padding libpng may write into); otherwise through
    // rows of libpng's length.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const bool direct = rowBytes <= out->Stride();
    if (!direct)
        work->assign(rowBytes * std::size_t(height), 0);
    // Interlaced passes come back to the same rows, so all addresses are needed before reading
    // starts.
    rows->resize(std::size_t(height));
    for (int y = 0; y < height; ++y)
        (*rows)[std::size_t(y)] = direct ? out->Row(y) : work->data() + rowBytes * std::size_t(y);
    png_read_image(png, rows->data());
    // The chunks after the picture data are not read, so a file that lacks only its end chunk
    // still decodes.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!direct)
        for (int y = 0; y < height; ++y)
            std::memcpy(out->Row(y), work->data() + rowBytes * std::size_t(y), std::min(rowBytes, out->RowBytes()));
    // libpng only warns of an index past the colour table, which the host
    // would read beyond.
    if (layout == PixelLayout::Index8)
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = out->Row(y);
            for (int x = 0; x < width; ++x)
                if (row[x] >= paletteCount)
                    row[x] = 0;
        }
    return true;
}

class PngDocument : public Document {
public:
    PngDocument(Bytes bytes, Ihdr ihdr) : bytes_(bytes), ihdr_(ihdr) {}
    std::uint32_t FormatId() const override { return FourCC("PNG"); }
    ColourProfileBytes ColourProfile(int page) override { return page == 0 ? PngColourProfile(bytes_) : ColourProfileBytes{}; }
    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (page != 0)
            return kErrBadPage;
        // Stays 3 for RGB and for a colour type not listed below.
        int samples = 3;
        switch (ihdr_.colour) {
        case PNG_COLOR_TYPE_GRAY: samples = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: samples = 2; break;
        case PNG_COLOR_TYPE_PALETTE: samples = 1; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: samples = 4; break;
        default: break;
        }
        const bool grey = ihdr_.colour == PNG_COLOR_TYPE_GRAY || ihdr_.colour == PNG_COLOR_TYPE_GRAY_ALPHA;
        // Palette pages report 8 bits whatever the file's depth, matching the byte indexes or
        // colours they decode to.
        DescribePage(ihdr_.width, ihdr_.height, samples, ihdr_.colour == PNG_COLOR_TYPE_PALETTE ? 8 : ihdr_.depth, grey,
                     info);
        return 0;
    }
    std::int32_t DecodePage(int page, Picture* out) override
    {
        if (page != 0)
            return kErrBadPage;
        std::vector<png_bytep> rows;
        std::vector<std::uint8_t> work;
        return readPng(bytes_, out, &rows, &work) ? 0 : kErrCorrupt;
    }

private:
    Bytes bytes_;
    Ihdr ihdr_;
};

} // namespace

std::unique_ptr<Document> OpenPng(Bytes bytes)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 33 bytes are the signature (8) and the whole IHDR chunk (25), so the fixed offsets read
    // below are in bounds.
    if (bytes.size < 33 || std::memcmp(bytes.data, kSignature, 8) != 0 || std::memcmp(bytes.data + 12, "IHDR", 4) != 0)
        return nullptr;
    Ihdr h;
    // Without the clamp a stated 0xFFFFFFFF would turn into -1 as an int.
    h.width = int(std::min<std::uint32_t>(be32(bytes.data + 16), 0x7FFFFFFF));
    h.height = int(std::min<std::uint32_t>(be32(bytes.data + 20), 0x7FFFFFFF));
    h.depth = bytes.data[24];
    h.colour = bytes.data[25];
    if (!SizeIsSane(h.width, h.height) || (h.depth != 1 && h.depth != 2 && h.depth != 4 && h.depth != 8 && h.depth != 16))
        return nullptr;
    // The rows are deflated, which makes at most 1032 bytes of each byte:
    // a file cannot hold a canvas whose filtered rows need more.
    int channels = 1;
    switch (h.colour) {
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
    }
    // Bits rounded up to bytes, plus the filter byte that starts each row: 100 pixels of 8-bit RGB
    // need 300 + 1 = 301.
    const std::uint64_t filtered = (std::uint64_t(h.width) * std::uint64_t(channels * h.depth) + 7) / 8 + 1;
    constexpr std::uint64_t kDeflateMostRatio = 1032;
    // A 10000 by 10000 picture in 8-bit RGB needs 300010000 bytes, so a file under 290704 bytes is
    // turned down. The 4096 gives very small files some room.
    if (filtered * std::uint64_t(h.height) > kDeflateMostRatio * std::uint64_t(bytes.size) + 4096)
        return nullptr;
    return std::make_unique<PngDocument>(bytes, h);
}

} // namespace kpl
