#include "plugins/kpl/std/Codecs.h"

#include <webp/decode.h>

namespace kpl {
namespace {

class WebpDocument : public Document {
public:
    WebpDocument(Bytes bytes, WebPBitstreamFeatures f) : bytes_(bytes), features_(f) {}
    std::uint32_t FormatId() const override { return FourCC("WEBP"); }
    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (page != 0)
            return kErrBadPage;
        DescribePage(features_.width, features_.height, features_.has_alpha ? 4 : 3, 8, false, info);
        return 0;
    }
    std::int32_t DecodePage(int page, Picture* out) override
    {
        if (page != 0)
            return kErrBadPage;
        const bool alpha = features_.has_alpha != 0;
        if (!out->Allocate(features_.width, features_.height, alpha ? PixelLayout::BGRA32 : PixelLayout::BGR24))
            return kErrNoMemory;
        // libwebp writes top-down; the rows are turned over after.
        const int stride = int(out->Stride());
        const std::size_t size = out->BitsSize();
        const uint8_t* r = alpha ? WebPDecodeBGRAInto(bytes_.data, bytes_.size, out->Bits(), size, stride)
                                 : WebPDecodeBGRInto(bytes_.data, bytes_.size, out->Bits(), size, stride);
        out->samplesPerPixel = alpha ? 4 : 3;
        if (!r)
            return kErrCorrupt;
        out->FlipRows();
        return 0;
    }

private:
    Bytes bytes_;
    WebPBitstreamFeatures features_;
};

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The picture's coded data is all in the file: its chunk is whole and, for a
// lossy picture, so is the first partition, which codes every macroblock's
// modes.  Entropy coding lets a small file make a large flat picture, so
// this is what bounds the canvas: a header alone, or one cut short, makes
// none.
bool codedDataPresent(Bytes bytes)
{
    std::uint64_t at = 12;
    while (at + 8 <= bytes.size) {
        const std::uint8_t* chunk = bytes.data + at;
        const std::uint64_t size = le32(chunk + 4);
        if (size > bytes.size - at - 8)
            return false;
        if (std::memcmp(chunk, "VP8L", 4) == 0)
            return size >= 5;
        if (std::memcmp(chunk, "VP8 ", 4) == 0) {
            if (size < 10)
                return false;
            const std::uint32_t tag = std::uint32_t(chunk[8]) | (std::uint32_t(chunk[9]) << 8) | (std::uint32_t(chunk[10]) << 16);
            const std::uint64_t firstPartition = tag >> 5;
            return firstPartition > 0 && 10 + firstPartition <= size;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

} // namespace

std::unique_ptr<Document> OpenWebp(Bytes bytes)
{
    if (bytes.size < 16 || std::memcmp(bytes.data, "RIFF", 4) != 0 || std::memcmp(bytes.data + 8, "WEBP", 4) != 0)
        return nullptr;
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes.data, bytes.size, &f) != VP8_STATUS_OK || !SizeIsSane(f.width, f.height) ||
        f.has_animation || !codedDataPresent(bytes))
        return nullptr;
    return std::make_unique<WebpDocument>(bytes, f);
}

} // namespace kpl
