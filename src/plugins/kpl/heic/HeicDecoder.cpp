// The HEIC decoder plug-in (libheif): every top-level image is a page.
#include "plugins/kpl/common/KplSupport.h"

#include <libheif/heif.h>

using namespace kpl;

namespace {

constexpr int kMaxPages = 1024;

// The square root of the one pixel limit: libheif refuses a side of this
// or more.
constexpr std::int64_t kMaxHeifSide = [] {
    std::int64_t side = 1;
    while ((side + 1) * (side + 1) <= kMaxPicturePixels)
        ++side;
    return side;
}();

struct HeicImage {
    std::mutex mutex; // serialises the calls on one image
    heif_context* context = nullptr;
    std::vector<heif_item_id> ids;
    ~HeicImage()
    {
        if (context)
            heif_context_free(context);
    }
};

HandleTable<HeicImage>& images()
{
    static HandleTable<HeicImage> table;
    return table;
}

const FileFormatEntry kFormats[] = {
    {kFormatReadable, FourCC("HEIC"), "HEIF picture", "HEIC", "heic\0heif\0hif\0avif\0", "", 0, 0, nullptr},
};
const PlugInInfo kInfo = {1, 0, "HEIC decoder", 0, 1, kFormats};

template <typename Fn>
std::int32_t withImage(std::uint64_t handle, Fn fn)
{
    const std::shared_ptr<HeicImage> image = images().Find(handle);
    if (!image)
        return kErrBadHandle;
    std::lock_guard<std::mutex> lock(image->mutex);
    return fn(*image);
}

// A handle of a page, freed at the end of the scope.
struct PageHandle {
    heif_image_handle* handle = nullptr;
    ~PageHandle()
    {
        if (handle)
            heif_image_handle_release(handle);
    }
};

bool openPage(HeicImage& image, std::uint32_t page, PageHandle* out)
{
    if (page >= image.ids.size())
        return false;
    return heif_context_get_image_handle(image.context, image.ids[page], &out->handle).code == heif_error_Ok;
}

} // namespace

KPL_COMMON_ENTRIES(IDP_, kInfo, images().Clear())

KPL_EXPORT std::int32_t IDP_Init(const PlugInInitBlock*)
{
    return 0;
}

KPL_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* request, std::uint64_t* handle)
{
    if (!request || !handle)
        return kErrBadHandle;
    *handle = 0;
    const std::uint8_t* data = request->data;
    std::uint64_t size = request->dataSize;
    if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0)
        return kErrNotMine;
    const heif_filetype_result type = heif_check_filetype(data, int(std::min<std::uint64_t>(size, 1 << 20)));
    if (type == heif_filetype_no || type == heif_filetype_yes_unsupported)
        return kErrNotMine;
    auto image = std::make_unique<HeicImage>();
    image->context = heif_context_alloc();
    if (!image->context)
        return kErrNoMemory;
    // libheif checks every image it reads (grids, tiles, alpha) against its
    // limit before it allocates; it knows sides only, so the side is that of
    // the largest square within the one pixel limit.
    heif_context_set_maximum_image_size_limit(image->context, int(kMaxHeifSide) + 1);
    if (heif_context_read_from_memory_without_copy(image->context, data, size_t(size), nullptr).code != heif_error_Ok)
        return kErrCorrupt;
    const int count = std::min(heif_context_get_number_of_top_level_images(image->context), kMaxPages);
    if (count <= 0)
        return kErrCorrupt;
    image->ids.resize(size_t(count));
    heif_context_get_list_of_top_level_image_IDs(image->context, image->ids.data(), count);
    *handle = images().Add(std::move(image));
    return 0;
}

KPL_EXPORT std::int32_t IDP_CloseImage(std::uint64_t handle)
{
    return images().Remove(handle) ? 0 : kErrBadHandle;
}

KPL_EXPORT std::int32_t IDP_GetImageInfo(std::uint64_t handle, ImageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](HeicImage& image) {
        info->formatId = FourCC("HEIC");
        info->pageCount = std::uint32_t(image.ids.size());
        return 0;
    });
}

KPL_EXPORT std::int32_t IDP_GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](HeicImage& image) -> std::int32_t {
        PageHandle h;
        if (!openPage(image, page, &h))
            return kErrBadPage;
        info->flags &= kPageHostBlock;
        info->width = heif_image_handle_get_width(h.handle);
        info->height = heif_image_handle_get_height(h.handle);
        info->samplesPerPixel = heif_image_handle_has_alpha_channel(h.handle) ? 4 : 3;
        info->bitsPerSample = std::max(8, heif_image_handle_get_luma_bits_per_pixel(h.handle));
        info->orientation = 1;
        return SizeIsSane(info->width, info->height) ? 0 : kErrCorrupt;
    });
}

KPL_EXPORT std::int32_t IDP_PageDecode(std::uint64_t handle, const PageDecodeRequest* request, PageDecodeResult* result)
{
    if (!request || !result)
        return kErrBadHandle;
    return withImage(handle, [&](HeicImage& image) -> std::int32_t {
        PageHandle h;
        if (!openPage(image, request->page, &h))
            return kErrBadPage;
        // What a grid declares is decoded in one block: bound it before.
        if (!SizeIsSane(heif_image_handle_get_width(h.handle), heif_image_handle_get_height(h.handle)))
            return kErrCorrupt;
        const bool alpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
        heif_image* decoded = nullptr;
        if (heif_decode_image(h.handle, &decoded, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                .code != heif_error_Ok)
            return kErrCorrupt;
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(decoded, heif_channel_interleaved);
        const int hgt = heif_image_get_height(decoded, heif_channel_interleaved);
        Picture p;
        std::int32_t r = kErrCorrupt;
        if (plane && stride > 0 && p.Allocate(w, hgt, alpha ? PixelLayout::BGRA32 : PixelLayout::BGR24)) {
            const int n = alpha ? 4 : 3;
            for (int y = 0; y < hgt; ++y) {
                const std::uint8_t* s = plane + std::size_t(y) * std::size_t(stride);
                std::uint8_t* d = p.Row(y);
                for (int x = 0; x < w; ++x, s += n, d += n) {
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                    if (alpha)
                        d[3] = s[3];
                }
            }
            result->packedDib = p.Release(&result->packedDibSize);
            r = result->packedDib ? 0 : kErrNoMemory;
        }
        heif_image_release(decoded);
        return r;
    });
}

