/*
 * Reads TIFF pages out of a block of memory through libtiff, either whole or one row at a time.
 * libtiff fetches the bytes through callbacks over a single cursor. Each call that names a page
 * first goes through Select, which moves libtiff to that page, loads its tags into shape_ and
 * refuses a page the data cannot fill. Direct then decides the path: ReadRow converts plain
 * scanlines, and libtiff's own RGBA conversion takes the remaining pages of a whole decode.
 * StartStream has to come before Step, and since the selected page and row buffers are shared,
 * calls on one document must not overlap.
 */
#include "plugins/kpl/std/Codecs.h"
#include "outside/PlainTrace.h"

#include <tiffio.h>

namespace kpl {
namespace {

// Directories past this count are ignored, not an error: PageCount stops here.
constexpr int kMaxPages = 4096;

// The client handle given to libtiff. libtiff comes back to these bytes on later calls, so they
// have to last as long as the document. pos stays at or below bytes.size.
struct Memory {
    Bytes bytes;
    std::uint64_t pos = 0;
};

tsize_t readProc(thandle_t h, tdata_t buf, tsize_t size)
{
    auto* m = static_cast<Memory*>(h);
    if (size <= 0 || m->pos >= m->bytes.size)
        return 0;
    // A read that crosses the end is cut short: at position 90 of 100 bytes, a request for 16
    // copies 10 and returns 10. At the end itself the result is 0.
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), m->bytes.size - m->pos);
    std::memcpy(buf, m->bytes.data + m->pos, n);
    m->pos += n;
    return tsize_t(n);
}
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<Memory*>(h);
    std::uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes.size : 0;
    // off is unsigned, so a step back arrives as a wrapped value and the sum wraps to the right
    // place: from 100, minus 20 gives 80. A step before the start wraps to a huge number and fails
    // the check below, leaving pos unchanged. Seeking exactly to the end is allowed.
    const std::uint64_t to = base + off;
    if (to > m->bytes.size)
        return toff_t(-1);
    m->pos = to;
    return to;
}
// The bytes are not owned here, so closing has nothing to free.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Memory*>(h)->bytes.size; }
// Answering 0 declines memory mapping, so libtiff fetches its data through readProc.
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

struct PageShape {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool tiled = false;
    // The layout scanlines can be read into directly, or none.
    bool Direct(PixelLayout* layout) const
    {
        // Tiles cannot be read as scanlines, separate planes would give one sample per pixel in a
        // row, and signed or floating samples would need converting.
        if (tiled || planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT)
            return false;
        // White-is-zero pages count as grey because the inversion is made later, by SetPalette for
        // Mono1 and by ReadRow for the deeper layouts.
        const bool greyish = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
        if (bps == 1 && spp == 1 && greyish) return *layout = PixelLayout::Mono1, true;
        if (bps == 8 && spp == 1 && greyish) return *layout = PixelLayout::Grey8, true;
        if (bps == 8 && spp == 1 && photometric == PHOTOMETRIC_PALETTE) return *layout = PixelLayout::Index8, true;
        if (bps == 8 && (spp == 3 || spp == 4) && photometric == PHOTOMETRIC_RGB)
            return *layout = spp == 3 ? PixelLayout::BGR24 : PixelLayout::BGRA32, true;
        if (bps == 16 && spp == 1 && greyish) return *layout = PixelLayout::Grey16, true;
        // Three 16-bit samples also take the four-channel layout; ReadRow fills in the alpha.
        if (bps == 16 && (spp == 3 || spp == 4) && photometric == PHOTOMETRIC_RGB) return *layout = PixelLayout::RGBA64, true;
        return false;
    }
};

class TiffDocument : public Document {
public:
    TiffDocument(Bytes bytes) : memory_{bytes, 0} {}
    ~TiffDocument() override
    {
        // Closed here, while memory_ still exists, because libtiff keeps a pointer to it.
        if (tiff_)
            TIFFClose(tiff_);
    }
    bool Open()
    {
        // libtiff keeps the address of memory_, so the document must not be copied or moved after
        // this call.
        tiff_ = TIFFClientOpen("memory", "rm", &memory_, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                               unmapProc);
        if (!tiff_)
            return false;
        pages_ = std::min<int>(TIFFNumberOfDirectories(tiff_), kMaxPages);
        // The first page has to pass Select or the whole file is refused.
        return pages_ > 0 && Select(0);
    }
    std::uint32_t FormatId() const override { return FourCC("TIFF"); }
    int PageCount() const override { return pages_; }
    ColourProfileBytes ColourProfile(int page) override
    {
        // libtiff holds the tag's bytes, bounded by the file, once the
        // directory is read.
        ColourProfileBytes out;
        std::uint32_t count = 0;
        const void* data = nullptr;
        if (Select(page) && TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &count, &data) && data) {
            // A profile over the limit reports its size with no bytes, which sets it apart from a
            // page without one, where both stay empty.
            out.statedSize = count;
            if (count <= kMaxColourProfileBytes)
                out.bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count);
        }
        return out;
    }

    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (!Select(page))
            return kErrBadPage;
        const bool grey = shape_.photometric == PHOTOMETRIC_MINISBLACK || shape_.photometric == PHOTOMETRIC_MINISWHITE;
        DescribePage(int(shape_.width), int(shape_.height), shape_.spp, shape_.bps, grey, info);
        return 0;
    }

    std::int32_t DecodePage(int page, Picture* out) override
    {
        if (!Select(page))
            return kErrBadPage;
        PixelLayout layout;
        if (shape_.Direct(&layout)) {
            if (!out->Allocate(int(shape_.width), int(shape_.height), layout, 256))
                return kErrNoMemory;
            // SetPalette goes by the picture's layout, so it comes after Allocate.
            SetPalette(out);
            for (std::uint32_t y = 0; y < shape_.height; ++y)
                if (!ReadRow(y, out->Row(int(y))))
                    return kErrCorrupt;
        } else {
            if (!out->Allocate(int(shape_.width), int(shape_.height), PixelLayout::BGRA32))
                return kErrNoMemory;
            std::vector<std::uint32_t> rgba;
            try {
                // This raster comes on top of the picture itself, at 4 bytes a pixel: a 10000 by
                // 10000 page needs another 400,000,000 bytes.
                rgba.resize(std::size_t(shape_.width) * shape_.height);
            } catch (...) {
                outside::traceCaughtFailure("picture plug-in: the colour rows of a TIFF page");
                return kErrNoMemory;
            }
            // Stops at the first strip or tile that does not decode: going on
            // would hand out its pixels as black.
            if (!TIFFReadRGBAImageOriented(tiff_, shape_.width, shape_.height, rgba.data(), ORIENTATION_TOPLEFT, 1))
                return kErrCorrupt;
            // The raster holds one 32-bit word a pixel, top row first as ORIENTATION_TOPLEFT asks.
            // With a width of 100, pixel 5 of row 2 is word 205.
            for (std::uint32_t y = 0; y < shape_.height; ++y) {
                std::uint8_t* d = out->Row(int(y));
                for (std::uint32_t x = 0; x < shape_.width; ++x, d += 4) {
                    const std::uint32_t p = rgba[std::size_t(y) * shape_.width + x];
                    d[0] = std::uint8_t(TIFFGetB(p));
                    d[1] = std::uint8_t(TIFFGetG(p));
                    d[2] = std::uint8_t(TIFFGetR(p));
                    d[3] = std::uint8_t(TIFFGetA(p));
                }
            }
        }
        // These describe the file, not the layout made: a 4-bit palette page comes out as BGRA32
        // but reports 1 sample of 4 bits.
        out->samplesPerPixel = shape_.spp;
        out->bitsPerSample = shape_.bps;
        return 0;
    }

    std::int32_t StartStream(int page, DecodeStreamInfo* stream) override
    {
        PixelLayout layout;
        if (!Select(page) || !shape_.Direct(&layout) || layout == PixelLayout::Grey16 || layout == PixelLayout::RGBA64)
            return kErrUnsupported;
        // A scratch picture with no pixels, used only to get the palette and the row size.
        Picture p;
        p.width = int(shape_.width);
        p.layout = layout;
        SetPalette(&p);
        stream->flags = kStreamTopDown;
        stream->width = int(shape_.width);
        stream->height = int(shape_.height);
        stream->bitsPerPixel = BitsPerPixel(layout);
        // SetPalette leaves a Grey8 palette empty, so the grey ramp is written here. Mono1 gives 2
        // colours, Index8 256 and the RGB layouts 0.
        stream->colorCount = layout == PixelLayout::Grey8 ? 256 : int(p.palette.size());
        if (layout == PixelLayout::Grey8)
            for (int i = 0; i < 256; ++i)
                stream->palette[i] = StreamPaletteEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        for (std::size_t i = 0; i < p.palette.size() && i < 256; ++i)
            stream->palette[i] = p.palette[i];
        row_.assign(p.RowBytes(), 0);
        // Set after the checks, so a refused start leaves an earlier stream's position alone.
        streamPage_ = page;
        streamRow_ = 0;
        return 0;
    }

    std::int32_t Step(DecodeStepRecord* step) override
    {
        // Selected again on each step, because a call about another page may have moved libtiff in
        // between.
        if (streamPage_ < 0 || !Select(streamPage_))
            return kErrBadHandle;
        if (streamRow_ >= shape_.height)
            return kErrBadPage;
        if (!ReadRow(streamRow_, row_.data()))
            return kErrCorrupt;
        step->left = 0;
        step->right = int(shape_.width);
        step->top = int(streamRow_);
        step->bottom = int(streamRow_) + 1;
        // Points into row_, so the row is good only until the next Step or StartStream.
        step->data = row_.data();
        // Advanced only after a good read. The first step of a 600-row page gives top 0, bottom 1,
        // rowsDone 1 and rowsTotal 600.
        ++streamRow_;
        step->rowsDone = int(streamRow_);
        step->rowsTotal = int(shape_.height);
        return 0;
    }

    void StopStream() override { streamPage_ = -1; }

private:
    bool Select(int page)
    {
        if (page < 0 || page >= pages_)
            return false;
        // The page already loaded costs nothing, so callers can select before each use.
        if (page == current_)
            return true;
        if (!TIFFSetDirectory(tiff_, tdir_t(page)))
            return false;
        current_ = page;
        PageShape s;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &s.width);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &s.height);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &s.bps);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &s.spp);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &s.planar);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &s.sampleFormat);
        // Without this tag, three or more samples are taken as RGB and fewer as grey with black at
        // zero.
        if (!TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &s.photometric))
            s.photometric = s.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        s.tiled = TIFFIsTiled(tiff_) != 0;
        // Stored before the checks because DataHoldsPage reads shape_. A refused page resets
        // current_ to -1, so the next Select loads it afresh instead of accepting the shape left
        // here.
        shape_ = s;
        if (!SizeIsSane(s.width, s.height) || s.spp == 0 || s.spp > 8 || !DataHoldsPage()) {
            current_ = -1;
            return false;
        }
        return true;
    }

    // Whether the page's strips (or tiles) as they lie in the file can make
    // its rows: uncompressed ones against the bytes present, compressed ones
    // through the most each scheme can expand.  A header that names a huge
    // page over a few bytes is refused before anything is allocated.
    bool DataHoldsPage()
    {
        const std::uint32_t count = TIFFIsTiled(tiff_) ? TIFFNumberOfTiles(tiff_) : TIFFNumberOfStrips(tiff_);
        // The upper limit, 4194304, bounds the loop below.
        if (count == 0 || count > (1u << 22))
            return false;
        const std::uint64_t fileSize = memory_.bytes.size;
        std::uint64_t present = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            int error = 0;
            const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff_, i, &error);
            const std::uint64_t length = error ? 0 : TIFFGetStrileByteCountWithErr(tiff_, i, &error);
            // Only bytes inside the file count: in a 1000-byte file, a strip at 900 with a stated
            // length of 500 adds 100. A strip whose offset or length cannot be read adds nothing.
            if (!error && offset < fileSize)
                present += std::min(length, fileSize - offset);
        }
        // With separate planes a scanline covers one plane, so it is multiplied by the samples:
        // 100 pixels of three 8-bit planes make 300 bytes. The minimum of 1 keeps a zero size from
        // making any height fit.
        const std::uint64_t rowBytes = std::max<std::uint64_t>(TIFFScanlineSize64(tiff_), 1) *
                                       (shape_.planar == PLANARCONFIG_SEPARATE ? shape_.spp : 1);
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
        if (compression == COMPRESSION_NONE)
            return UncompressedRowsHeld(shape_.height, rowBytes, present);
        std::uint64_t ratio;
        switch (compression) {
        case COMPRESSION_PACKBITS: ratio = 64; break;       // two bytes repeat one 128 times
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: ratio = 1032; break;
        case COMPRESSION_LZW: ratio = 3641; break;          // a 9-bit code makes at most 4096 bytes
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG: ratio = 8192; break;
        default: ratio = 1 << 16; break;                    // fax codes a blank row in a few bits
        }
        // The 4194304 bytes of slack let small pages through whatever their ratio, and present > 0
        // keeps that slack from admitting a page with no data. For LZW with 1000 bytes present the
        // limit is 7835304: rows of 9000 bytes pass at 800 rows and fail at 900.
        return present > 0 && rowBytes * std::uint64_t(shape_.height) <= ratio * present + (4u << 20);
    }

    void SetPalette(Picture* p)
    {
        p->palette.clear();
        if (p->layout == PixelLayout::Mono1) {
            // Polarity is put into the two colours, so ReadRow can copy the bits unchanged:
            // white-is-zero gives 255 then 0.
            const std::uint8_t zero = shape_.photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
            p->palette = {StreamPaletteEntry{zero, zero, zero, 0},
                          StreamPaletteEntry{std::uint8_t(255 - zero), std::uint8_t(255 - zero), std::uint8_t(255 - zero), 0}};
        } else if (p->layout == PixelLayout::Index8) {
            std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            // Colour map entries are 16 bits wide and the high byte is kept, stored blue first. A
            // page without a map gets a grey ramp.
            if (TIFFGetField(tiff_, TIFFTAG_COLORMAP, &r, &g, &b))
                for (int i = 0; i < 256; ++i)
                    p->palette.push_back(StreamPaletteEntry{std::uint8_t(b[i] >> 8), std::uint8_t(g[i] >> 8),
                                                            std::uint8_t(r[i] >> 8), 0});
            else
                for (int i = 0; i < 256; ++i)
                    p->palette.push_back(StreamPaletteEntry{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
        }
    }

    // One row in our layout.
    bool ReadRow(std::uint32_t y, std::uint8_t* out)
    {
        const tmsize_t size = TIFFScanlineSize(tiff_);
        if (size <= 0 || size > tmsize_t(kMaxPictureSide) * 16)
            return false;
        scan_.resize(std::size_t(size));
        if (TIFFReadScanline(tiff_, scan_.data(), y, 0) < 0)
            return false;
        const std::uint8_t* s = scan_.data();
        const std::uint32_t w = shape_.width;
        const bool invert = shape_.photometric == PHOTOMETRIC_MINISWHITE;
        PixelLayout layout = PixelLayout::BGR24;
        if (!shape_.Direct(&layout))
            return false;
        switch (layout) {
        case PixelLayout::Mono1:
            // Eight pixels a byte, rounded up: a width of 10 copies 2 bytes, or fewer if the
            // scanline is shorter.
            std::memcpy(out, s, std::min<std::size_t>(std::size_t(size), (w + 7) / 8));
            break;
        case PixelLayout::Grey8:
        case PixelLayout::Index8:
            // Index8 values are palette positions, so only Grey8 is inverted.
            for (std::uint32_t x = 0; x < w; ++x)
                out[x] = invert && layout == PixelLayout::Grey8 ? std::uint8_t(255 - s[x]) : s[x];
            break;
        case PixelLayout::BGR24:
            for (std::uint32_t x = 0; x < w; ++x, s += 3, out += 3)
                out[0] = s[2], out[1] = s[1], out[2] = s[0];
            break;
        case PixelLayout::BGRA32:
            for (std::uint32_t x = 0; x < w; ++x, s += shape_.spp, out += 4)
                out[0] = s[2], out[1] = s[1], out[2] = s[0], out[3] = s[3];
            break;
        case PixelLayout::Grey16: {
            const auto* v = reinterpret_cast<const std::uint16_t*>(s);
            auto* d = reinterpret_cast<std::uint16_t*>(out);
            // libtiff has already put 16-bit samples in the machine's byte order.
            for (std::uint32_t x = 0; x < w; ++x)
                d[x] = invert ? std::uint16_t(65535 - v[x]) : v[x];
            break;
        }
        case PixelLayout::RGBA64: {
            const auto* v = reinterpret_cast<const std::uint16_t*>(s);
            auto* d = reinterpret_cast<std::uint16_t*>(out);
            // Red stays first here, unlike the 8-bit layouts; IDP_PageDecode swaps the order when
            // it reduces the page to BGRA32. Three-sample pages get the full alpha of 65535.
            for (std::uint32_t x = 0; x < w; ++x, v += shape_.spp, d += 4) {
                d[0] = v[0], d[1] = v[1], d[2] = v[2];
                d[3] = shape_.spp == 4 ? v[3] : 65535;
            }
            break;
        }
        }
        return true;
    }

    Memory memory_;
    TIFF* tiff_ = nullptr;
    int pages_ = 0;
    // The page that shape_ describes, or -1 when none is loaded.
    int current_ = -1;
    PageShape shape_;
    // scan_ holds the scanline as libtiff gives it, row_ the converted row a stream hands out.
    std::vector<std::uint8_t> scan_;
    std::vector<std::uint8_t> row_;
    // -1 means no stream is running, and Step then answers kErrBadHandle.
    int streamPage_ = -1;
    std::uint32_t streamRow_ = 0;
};

} // namespace

std::unique_ptr<Document> OpenTiff(Bytes bytes)
{
    // Eight bytes is the length of a classic TIFF header, and II or MM marks its byte order. Other
    // data is turned away before libtiff is called: a bitmap starting with BM fails on its second
    // letter.
    if (bytes.size < 8 || !((bytes.data[0] == 'I' && bytes.data[1] == 'I') || (bytes.data[0] == 'M' && bytes.data[1] == 'M')))
        return nullptr;
    auto doc = std::make_unique<TiffDocument>(bytes);
    if (!doc->Open())
        return nullptr;
    return doc;
}

} // namespace kpl
