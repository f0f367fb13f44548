#include "plugins/kpl/std/Codecs.h"

#include <webp/decode.h>

namespace kpl {
namespace {

class WebpDocument : public Document {
public:
    WebpDocument(Bytes bytes, WebPBitstreamFeatures f) : bytes_(bytes), features_(f) {}
    std::uint32_t FormatId() const override { return FourCC("WEBP"); }
    ColourProfileBytes ColourProfile(int page) override { return page == 0 ? WebpColourProfile(bytes_) : ColourProfileBytes{}; }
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

// The most pixels a lossy picture's first partition can code: every
// macroblock codes its modes there, with the fixed probabilities of a key
// frame, at half a bit or more each.  No bound for a lossless one (a code of
// one symbol costs no bits): 0.
std::int64_t mostLossyPixels(Bytes bytes)
{
    for (std::uint64_t at = 12; at + 8 <= bytes.size;) {
        const std::uint8_t* chunk = bytes.data + at;
        const std::uint64_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "VP8 ", 4) == 0 && size >= 10 && size <= bytes.size - at - 8) {
            const std::uint32_t tag = std::uint32_t(chunk[8]) | (std::uint32_t(chunk[9]) << 8) | (std::uint32_t(chunk[10]) << 16);
            return std::int64_t(tag >> 5) * 16 * 256;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

// libwebp's own reading of the bitstream's headers (a lossy frame's and its
// partitions, a lossless picture's transforms and codes), which it does
// before it makes the output: asked to decode into a buffer far too small,
// it fails on that buffer only when the headers read.
bool headersRead(Bytes bytes)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    std::uint8_t none[4] = {};
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = none;
    config.output.u.RGBA.stride = 4;
    config.output.u.RGBA.size = sizeof none;
    const VP8StatusCode status = WebPDecode(bytes.data, std::size_t(bytes.size), &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_INVALID_PARAM;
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
    // The canvas is made only for headers that read, and for a lossy
    // picture only as large as its modes can cover.
    const std::int64_t lossy = mostLossyPixels(bytes);
    if ((f.format == 1 && !CanvasHeldBy(f.width, f.height, lossy)) || !headersRead(bytes))
        return nullptr;
    return std::make_unique<WebpDocument>(bytes, f);
}

} // namespace kpl
