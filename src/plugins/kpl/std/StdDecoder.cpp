// The standard decoder plug-in: JPEG, PNG, WebP, TIFF, GIF and BMP.
#include "plugins/kpl/std/Codecs.h"
#include "outside/PlainTrace.h"

#include <tiffio.h>

namespace kpl {

// info is read as well as written: the kPageHostBlock bits already in flags are kept and the other
// flags are replaced, so the caller has to set flags before the call.
void DescribePage(int width, int height, int samples, int bitsPerSample, bool grey, PageInfoRecord* info)
{
    info->flags = (info->flags & kPageHostBlock) | (grey ? kPageGrey : 0);
    info->width = width;
    info->height = height;
    info->samplesPerPixel = samples;
    info->bitsPerSample = bitsPerSample;
    info->orientation = 1;
}

namespace {

// One open picture as the handle table keeps it. A document carries state between calls, such as a
// TIFF's selected page and stream row, so two calls on it must not overlap.
struct OpenImage {
    std::mutex mutex; // serialises the calls on one image
    std::unique_ptr<Document> document;
};

HandleTable<OpenImage>& images()
{
    static HandleTable<OpenImage> table;
    return table;
}

// Each extension list is a run of strings closed by an empty one: the written null ends the last
// extension and the literal's own terminator ends the list. A new format needs a row here and an
// opener in openFrom; the count in kInfo follows by itself.
const FileFormatEntry kFormats[] = {
    {kFormatReadable, FourCC("JPEG"), "JPEG picture", "JPG", "jpg\0jpeg\0jpe\0jfif\0", "", 0, 0, nullptr},
    {kFormatReadable, FourCC("PNG"), "Portable Network Graphics", "PNG", "png\0", "", 0, 0, nullptr},
    {kFormatReadable, FourCC("WEBP"), "WebP picture", "WEBP", "webp\0", "", 0, 0, nullptr},
    {kFormatReadable, FourCC("TIFF"), "TIFF picture", "TIF", "tif\0tiff\0", "", 0, 0, nullptr},
    {kFormatReadable, FourCC("GIF"), "GIF picture", "GIF", "gif\0", "", 0, 0, nullptr},
    {kFormatReadable, FourCC("BMP"), "Windows bitmap", "BMP", "bmp\0dib\0", "", 0, 0, nullptr},
};

const PlugInInfo kInfo = {1, 0, "Standard picture decoder", 0, std::int32_t(std::size(kFormats)), kFormats};

template <typename Fn>
std::int32_t withImage(std::uint64_t handle, Fn fn)
{
    // Find gives a shared_ptr, so the image outlives fn even if another thread closes the handle
    // meanwhile. The lock is declared after it and so is released first, before the last reference
    // can destroy the mutex.
    const std::shared_ptr<OpenImage> image = images().Find(handle);
    if (!image)
        return kErrBadHandle;
    std::lock_guard<std::mutex> lock(image->mutex);
    return fn(*image->document);
}

std::int32_t openFrom(const std::uint8_t* data, std::uint64_t size, ReadSourceBytesFn read, void* source,
                      std::uint64_t* handle)
{
    if (!handle)
        return kErrBadHandle;
    *handle = 0;
    // available starts at 0 and caps size, so a source that reports nothing ends as kErrNotMine.
    // With a size of 5000 and 1200 available, the openers see 1200 bytes.
    if (read) {
        std::uint64_t available = 0;
        read(source, size, &available, nullptr);
        size = std::min(size, available);
    }
    if (!data || size == 0)
        return kErrNotMine;
    const Bytes bytes{data, std::size_t(size)};
    std::unique_ptr<Document> doc;
    try {
        // An opener answers null for data it does not take, and the first document made wins. An
        // exception from one ends the search with kErrNoMemory instead of leaving the plug-in.
        for (auto open : {OpenJpeg, OpenPng, OpenWebp, OpenTiff, OpenGif, OpenBmp})
            if ((doc = open(bytes)))
                break;
    } catch (...) {
        outside::traceCaughtFailure("picture plug-in: opening an image");
        return kErrNoMemory;
    }
    if (!doc)
        return kErrNotMine;
    auto image = std::make_unique<OpenImage>();
    image->document = std::move(doc);
    *handle = images().Add(std::move(image));
    return 0;
}

} // namespace
} // namespace kpl

using namespace kpl;

KPL_COMMON_ENTRIES(IDP_, kInfo, images().Clear())

KPL_EXPORT std::int32_t IDP_Init(const PlugInInitBlock*)
{
    // libtiff would print to stderr otherwise.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return 0;
}

KPL_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* request, std::uint64_t* handle)
{
    if (!request)
        return kErrBadHandle;
    return openFrom(request->data, request->dataSize, request->readBytes, request->source, handle);
}

KPL_EXPORT std::int32_t IDP_CloseImage(std::uint64_t handle)
{
    // A call still inside withImage holds its own reference, so the document is destroyed only
    // when that call ends.
    return images().Remove(handle) ? 0 : kErrBadHandle;
}

KPL_EXPORT std::int32_t IDP_GetImageInfo(std::uint64_t handle, ImageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](Document& d) {
        info->formatId = d.FormatId();
        info->pageCount = std::uint32_t(d.PageCount());
        return 0;
    });
}

KPL_EXPORT std::int32_t IDP_GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](Document& d) {
        // Compared unsigned, before the cast to int, so page 4294967295 is refused here and does
        // not reach the document as -1.
        return page >= std::uint32_t(d.PageCount()) ? kErrBadPage : d.GetPageInfo(int(page), info);
    });
}

KPL_EXPORT std::int32_t IDP_IsAutoRotated(std::uint64_t handle)
{
    // The answer shares the return value with the error codes: 1 or 0 for an open image,
    // kErrBadHandle otherwise.
    return withImage(handle, [&](Document& d) { return d.AutoRotated() ? 1 : 0; });
}

KPL_EXPORT std::int32_t IDP_PageDecode(std::uint64_t handle, const PageDecodeRequest* request, PageDecodeResult* result)
{
    if (!request || !result)
        return kErrBadHandle;
    return withImage(handle, [&](Document& d) -> std::int32_t {
        if (request->page >= std::uint32_t(d.PageCount()))
            return kErrBadPage;
        Picture picture;
        try {
            // TiffDocument and WebpDocument override DecodePage only, so for them the base class
            // settles what the wanted width and height do.
            const std::int32_t r = d.DecodePageAtLeast(int(request->page), int(request->width), int(request->height), &picture);
            if (r != 0)
                return r;
        } catch (...) {
            outside::traceCaughtFailure("picture plug-in: decoding a page");
            return kErrNoMemory;
        }
        if (!(request->flags & kRequestAllowDeep) &&
            (picture.layout == PixelLayout::Grey16 || picture.layout == PixelLayout::RGBA64)) {
            // The host asked for 8 bits per channel: take the high bytes.
            Picture reduced;
            const bool grey = picture.layout == PixelLayout::Grey16;
            if (!reduced.Allocate(picture.width, picture.height, grey ? PixelLayout::Grey8 : PixelLayout::BGRA32))
                return kErrNoMemory;
            for (int y = 0; y < picture.height; ++y) {
                const auto* s = reinterpret_cast<const std::uint16_t*>(picture.Row(y));
                std::uint8_t* o = reduced.Row(y);
                for (int x = 0; x < picture.width; ++x)
                    if (grey) {
                        o[x] = std::uint8_t(s[x] >> 8);
                    } else {
                        // RGBA64 keeps red first and BGRA32 blue first, so samples 0 and 2 change
                        // places: red 0xFF00, green 0x8000, blue 0x1234 become the bytes 12 80 FF.
                        o[4 * x] = std::uint8_t(s[4 * x + 2] >> 8);
                        o[4 * x + 1] = std::uint8_t(s[4 * x + 1] >> 8);
                        o[4 * x + 2] = std::uint8_t(s[4 * x] >> 8);
                        o[4 * x + 3] = std::uint8_t(s[4 * x + 3] >> 8);
                    }
            }
            picture = std::move(reduced);
        }
        result->packedDib = picture.Release(&result->packedDibSize);
        // A null block counts as out of memory, so 0 is returned only with a block in packedDib.
        return result->packedDib ? 0 : kErrNoMemory;
    });
}

KPL_EXPORT std::int32_t IDP_PageDecodeStart(std::uint64_t handle, const PageDecodeRequest* request,
                                            DecodeStreamInfo* stream)
{
    if (!request || !stream)
        return kErrBadHandle;
    return withImage(handle, [&](Document& d) {
        try {
            // The document checks the page itself: TiffDocument answers kErrUnsupported for one
            // that its Select refuses.
            return d.StartStream(int(request->page), stream);
        } catch (...) {
            outside::traceCaughtFailure("picture plug-in: starting a page's rows");
            return kErrNoMemory;
        }
    });
}

KPL_EXPORT std::int32_t IDP_PageDecodeStep(std::uint64_t handle, DecodeStepRecord* step)
{
    if (!step)
        return kErrBadHandle;
    return withImage(handle, [&](Document& d) {
        try {
            // The position lives in the document, so a handle has one stream at a time.
            return d.Step(step);
        } catch (...) {
            outside::traceCaughtFailure("picture plug-in: a step of a page's rows");
            return kErrNoMemory;
        }
    });
}

KPL_EXPORT std::int32_t IDP_PageDecodeStop(std::uint64_t handle)
{
    return withImage(handle, [&](Document& d) {
        d.StopStream();
        return 0;
    });
}


KPL_EXPORT std::int32_t IDP_GetPageIccProfile(std::uint64_t handle, std::uint32_t page, void** bytes, std::uint64_t* size)
{
    if (!bytes || !size)
        return kErrBadHandle;
    *bytes = nullptr;
    *size = 0;
    // Both outputs are already cleared, so a bad handle or page leaves a null pointer and a size
    // of 0.
    return withImage(handle, [&](Document& d) -> std::int32_t {
        if (page >= std::uint32_t(d.PageCount()))
            return kErrBadPage;
        try {
            return HandOverProfile(d.ColourProfile(int(page)), bytes, size);
        } catch (...) {
            outside::traceCaughtFailure("picture plug-in: reading a page's colour profile");
            return kErrNoMemory;
        }
    });
}
