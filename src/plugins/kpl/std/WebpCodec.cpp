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
        const int stride = int(out->RowBytes());
        const std::size_t size = out->pixels.size();
        const uint8_t* r = alpha ? WebPDecodeBGRAInto(bytes_.data, bytes_.size, out->pixels.data(), size, stride)
                                 : WebPDecodeBGRInto(bytes_.data, bytes_.size, out->pixels.data(), size, stride);
        out->samplesPerPixel = alpha ? 4 : 3;
        return r ? 0 : kErrCorrupt;
    }

private:
    Bytes bytes_;
    WebPBitstreamFeatures features_;
};

} // namespace

std::unique_ptr<Document> OpenWebp(Bytes bytes)
{
    if (bytes.size < 16 || std::memcmp(bytes.data, "RIFF", 4) != 0 || std::memcmp(bytes.data + 8, "WEBP", 4) != 0)
        return nullptr;
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(bytes.data, bytes.size, &f) != VP8_STATUS_OK || !SizeIsSane(f.width, f.height) ||
        f.has_animation)
        return nullptr;
    return std::make_unique<WebpDocument>(bytes, f);
}

} // namespace kpl
