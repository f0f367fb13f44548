#include "plugins/kpl/std/Codecs.h"

#include <gif_lib.h>

namespace kpl {
namespace {

constexpr int kMaxFrames = 4096;

struct Memory {
    Bytes bytes;
    std::size_t pos = 0;
};

int readGif(GifFileType* gif, GifByteType* out, int length)
{
    auto* m = static_cast<Memory*>(gif->UserData);
    if (length <= 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(length), m->bytes.size - m->pos);
    std::memcpy(out, m->bytes.data + m->pos, n);
    m->pos += n;
    return int(n);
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
        int error = 0;
        gif_ = DGifOpen(&memory_, readGif, &error);
        if (!gif_ || !SizeIsSane(gif_->SWidth, gif_->SHeight))
            return false;
        // A damaged tail still leaves the frames read so far.
        DGifSlurp(gif_);
        frames_ = std::min(gif_->ImageCount, kMaxFrames);
        return frames_ > 0 && gif_->SavedImages;
    }
    std::uint32_t FormatId() const override { return FourCC("GIF"); }
    int PageCount() const override { return frames_; }
    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (page < 0 || page >= frames_)
            return kErrBadPage;
        DescribePage(gif_->SWidth, gif_->SHeight, 1, 8, false, info);
        return 0;
    }
    std::int32_t DecodePage(int page, Picture* out) override
    {
        if (page < 0 || page >= frames_)
            return kErrBadPage;
        if (!out->Allocate(gif_->SWidth, gif_->SHeight, PixelLayout::BGRA32))
            return kErrNoMemory;
        std::vector<std::uint8_t> saved;
        for (int i = 0; i <= page; ++i) {
            const SavedImage& frame = gif_->SavedImages[i];
            GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            DGifSavedExtensionToGCB(gif_, i, &gcb);
            if (i < page && gcb.DisposalMode == DISPOSE_PREVIOUS)
                saved = out->pixels;
            Draw(frame, gcb, out);
            if (i == page)
                break;
            if (gcb.DisposalMode == DISPOSE_BACKGROUND)
                Clear(frame, out);
            else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !saved.empty())
                out->pixels = saved;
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
        return d.Width > 0 && d.Height > 0 && *x0 < *x1 && *y0 < *y1;
    }
    void Draw(const SavedImage& frame, const GraphicsControlBlock& gcb, Picture* out)
    {
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif_->SColorMap;
        int x0, y0, x1, y1;
        if (!map || !frame.RasterBits || !clip(frame.ImageDesc, *out, &x0, &y0, &x1, &y1))
            return;
        const int w = frame.ImageDesc.Width;
        for (int y = y0; y < y1; ++y) {
            const GifByteType* src = frame.RasterBits + std::size_t(y - frame.ImageDesc.Top) * std::size_t(w);
            std::uint8_t* d = out->Row(y) + std::size_t(x0) * 4;
            for (int x = x0; x < x1; ++x, d += 4) {
                const int index = src[x - frame.ImageDesc.Left];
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
    if (bytes.size < 13 || std::memcmp(bytes.data, "GIF8", 4) != 0)
        return nullptr;
    auto doc = std::make_unique<GifDocument>(bytes);
    if (!doc->Open())
        return nullptr;
    return doc;
}

} // namespace kpl
