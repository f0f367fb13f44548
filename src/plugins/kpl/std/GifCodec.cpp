/*
 * Reads GIF files through giflib from bytes held in memory. OpenGif checks the signature, then
 * Open walks the block structure, cuts the data off before the first frame too large for its coded
 * bytes, and only then lets giflib decode all the frames at once. DecodePage composes a page by
 * replaying the frames from the first to the one asked for on a canvas of the screen's size. The
 * page methods need an Open that succeeded. The bytes are borrowed, not copied, and are read only
 * while Open runs.
 */
#include "plugins/kpl/std/Codecs.h"

#include <algorithm>
#include <gif_lib.h>

namespace kpl {
namespace {

// Also bounds how many frames DecodePage has to replay for the last page.
constexpr int kMaxFrames = 4096;

// The read position giflib advances through readGif; pos stays at or below bytes.size, or the
// subtraction there would wrap.
struct Memory {
    Bytes bytes;
    std::size_t pos = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int length)
{
    auto* m = static_cast<Memory*>(gif->UserData);
    if (length <= 0)
        return 0;
    // Near the end fewer bytes are given than asked: with 4 left of 10 wanted it returns 4, and
    // giflib takes the short count as a failed read.
    const std::size_t n = std::min<std::size_t>(std::size_t(length), m->bytes.size - m->pos);
    std::memcpy(out, m->bytes.data + m->pos, n);
    m->pos += n;
    return int(n);
}

// The most pixels n LZW codes make: each code after a clear adds one entry
// one pixel longer than an earlier one, and no entry is longer than 4096.
std::int64_t mostPixelsOfCodes(std::int64_t codes)
{
    constexpr std::int64_t kLongest = 4096;
    // Three codes make at most 1 + 2 + 3 = 6 pixels.
    if (codes <= kLongest)
        return codes * (codes + 1) / 2;
    // Past 4096 codes each one adds a full-length entry: 5000 codes give 8390656 + 904 * 4096 =
    // 12093440 pixels.
    return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

// What walking the blocks found before any is decoded.
struct GifLayout {
    std::size_t usable = 0; // bytes up to the first frame the file cannot hold
    // In pixels; Open uses it to bound the screen's size.
    std::int64_t largestFrame = 0;
};

// Walks the GIF's blocks: every frame's raster is checked against what its
// coded data can make before giflib allocates it.
GifLayout walkGif(Bytes bytes)
{
    GifLayout out;
    const std::uint8_t* p = bytes.data;
    const std::size_t n = bytes.size;
    // The signature takes 6 bytes and the screen descriptor 7. Reading p[10] needs these 13 bytes,
    // which OpenGif has checked for.
    std::size_t at = 13;
    // The low three bits k give a colour table of 2^(k+1) entries of 3 bytes: k = 7 means 3 << 8 =
    // 768 bytes.
    if (p[10] & 0x80)
        at += 3u << ((p[10] & 7) + 1);
    // Follows length-prefixed blocks up to the zero length that ends them, adding up the stated
    // lengths. False means the file ended before that zero; the position may then lie past n.
    auto skipSubBlocks = [&](std::size_t* pos, std::uint64_t* total) {
        while (*pos < n) {
            const std::size_t length = p[*pos];
            ++*pos;
            if (length == 0)
                return true;
            *pos += length;
            *total += length;
        }
        return false;
    };
    out.usable = n;
    while (at < n) {
        const std::uint8_t kind = p[at];
        if (kind == 0x21) {
            // Steps over the introducer and the label; the rest of an extension is sub-blocks,
            // whatever its kind.
            std::size_t pos = at + 2;
            std::uint64_t ignored = 0;
            if (!skipSubBlocks(&pos, &ignored))
                break;
            at = pos;
        } else if (kind == 0x2C) {
            // The image descriptor takes 10 bytes, and at least one more must follow it.
            if (at + 11 > n)
                break;
            const std::int64_t w = p[at + 5] | (p[at + 6] << 8), h = p[at + 7] | (p[at + 8] << 8);
            std::size_t pos = at + 10;
            if (p[at + 9] & 0x80)
                pos += 3u << ((p[at + 9] & 7) + 1);
            if (pos >= n)
                break;
            // Codes start one bit wider than this byte says and only grow, so dividing by the
            // first width gives the most codes possible. With 8 here, 90 coded bytes are 720 bits,
            // at most 80 codes of 9 bits, and so at most 3240 pixels.
            const int codeBits = std::clamp(int(p[pos]), 2, 11) + 1;
            ++pos;
            std::uint64_t coded = 0;
            const bool whole = skipSubBlocks(&pos, &coded);
            if (w * h > std::max(kSmallCanvasPixels, mostPixelsOfCodes(std::int64_t(coded * 8 / std::uint64_t(codeBits))))) {
                out.usable = at; // giflib reads no further
                return out;
            }
            // Counted before the check for a missing end, so a frame cut short still counts
            // towards the screen's bound.
            out.largestFrame = std::max(out.largestFrame, w * h);
            if (!whole)
                break;
            at = pos;
        } else {
            // The trailer or an unknown byte ends the walk, and usable stays the whole length.
            break;
        }
    }
    return out;
}

class GifDocument : public Document {
public:
    GifDocument(Bytes bytes) : memory_{bytes, 0} {}
    ~GifDocument() override
    {
        if (gif_) {
            int error = 0;
            DGifCloseFile(gif_, &error);
        }
    }
    bool Open()
    {
        const GifLayout layout = walkGif(memory_.bytes);
        // Has to come before DGifOpen, which already reads the header through readGif.
        memory_.bytes.size = layout.usable;
        int error = 0;
        // giflib keeps the address of memory_, so the document must not move while gif_ is open.
        gif_ = DGifOpen(&memory_, readGif, &error);
        // The screen may be larger than its frames, but not without bound.
        if (!gif_ || !CanvasHeldBy(gif_->SWidth, gif_->SHeight, 4 * layout.largestFrame))
            return false;
        // A damaged tail still leaves the frames read so far.  The frame
        // giflib was reading when it failed is left out: the rest of its
        // raster is unset memory.
        int count = 0;
        if (DGifSlurp(gif_) == GIF_OK)
            count = gif_->ImageCount;
        else
            count = std::max(0, gif_->ImageCount - 1);
        frames_ = std::min(count, kMaxFrames);
        return frames_ > 0 && gif_->SavedImages;
    }
    std::uint32_t FormatId() const override { return FourCC("GIF"); }
    int PageCount() const override { return frames_; }
    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (page < 0 || page >= frames_)
            return kErrBadPage;
        // Each page has the screen's size, not its frame's, because DecodePage composes on the
        // whole screen.
        DescribePage(gif_->SWidth, gif_->SHeight, 1, 8, false, info);
        return 0;
    }
    std::int32_t DecodePage(int page, Picture* out) override
    {
        if (page < 0 || page >= frames_)
            return kErrBadPage;
        // Nothing is kept between calls: page 5 draws frames 0 to 5 again. Pixels that no frame
        // covers stay as Allocate left them.
        if (!out->Allocate(gif_->SWidth, gif_->SHeight, PixelLayout::BGRA32))
            return kErrNoMemory;
        std::vector<std::uint8_t> saved;
        for (int i = 0; i <= page; ++i) {
            const SavedImage& frame = gif_->SavedImages[i];
            // These defaults hold for a frame without a graphics control block: no disposal, and a
            // transparent index that matches no pixel.
            GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            DGifSavedExtensionToGCB(gif_, i, &gcb);
            // Has to be taken before Draw changes the canvas. The page's own frame needs no copy,
            // since its disposal is not applied.
            if (i < page && gcb.DisposalMode == DISPOSE_PREVIOUS)
                saved.assign(out->Bits(), out->Bits() + out->BitsSize());
            Draw(frame, gcb, out);
            if (i == page)
                break;
            // Disposal prepares the canvas for the next frame; background here means transparent,
            // not the screen's background colour.
            if (gcb.DisposalMode == DISPOSE_BACKGROUND)
                Clear(frame, out);
            else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !saved.empty())
                std::memcpy(out->Bits(), saved.data(), saved.size());
        }
        out->samplesPerPixel = 1;
        out->bitsPerSample = 8;
        return 0;
    }

private:
    // The part of the frame inside the screen.
    static bool clip(const GifImageDesc& d, const Picture& p, int* x0, int* y0, int* x1, int* y1)
    {
        *x0 = std::max(0, d.Left);
        *y0 = std::max(0, d.Top);
        *x1 = std::min<long>(p.width, long(d.Left) + d.Width);
        *y1 = std::min<long>(p.height, long(d.Top) + d.Height);
        // False when nothing of the frame is visible. On a screen 100 wide, a frame at 90 that is
        // 20 wide keeps columns 90 to 99.
        return d.Width > 0 && d.Height > 0 && *x0 < *x1 && *y0 < *y1;
    }
    void Draw(const SavedImage& frame, const GraphicsControlBlock& gcb, Picture* out)
    {
        // A frame's own colour table wins over the screen's; with neither, nothing is drawn.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif_->SColorMap;
        int x0, y0, x1, y1;
        if (!map || !frame.RasterBits || !clip(frame.ImageDesc, *out, &x0, &y0, &x1, &y1))
            return;
        const int w = frame.ImageDesc.Width;
        for (int y = y0; y < y1; ++y) {
            // Raster rows count from the frame's top and have its full width, even where the
            // screen cuts the frame off.
            const GifByteType* src = frame.RasterBits + std::size_t(y - frame.ImageDesc.Top) * std::size_t(w);
            std::uint8_t* d = out->Row(y) + std::size_t(x0) * 4;
            for (int x = x0; x < x1; ++x, d += 4) {
                const int index = src[x - frame.ImageDesc.Left];
                // The pixel keeps what earlier frames left there; the second test also keeps the
                // lookup inside the table.
                if (index == gcb.TransparentColor || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                d[0] = c.Blue, d[1] = c.Green, d[2] = c.Red, d[3] = 255;
            }
        }
    }
    void Clear(const SavedImage& frame, Picture* out)
    {
        int x0, y0, x1, y1;
        if (!clip(frame.ImageDesc, *out, &x0, &y0, &x1, &y1))
            return;
        for (int y = y0; y < y1; ++y)
            std::memset(out->Row(y) + std::size_t(x0) * 4, 0, std::size_t(x1 - x0) * 4);
    }

    Memory memory_;
    GifFileType* gif_ = nullptr;
    int frames_ = 0;
};

} // namespace

std::unique_ptr<Document> OpenGif(Bytes bytes)
{
    // walkGif reads the screen descriptor without a length check of its own, so 13 bytes are the
    // least it can be given.
    if (bytes.size < 13 || std::memcmp(bytes.data, "GIF8", 4) != 0)
        return nullptr;
    auto doc = std::make_unique<GifDocument>(bytes);
    if (!doc->Open())
        return nullptr;
    return doc;
}

} // namespace kpl
