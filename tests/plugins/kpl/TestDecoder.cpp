// A decoder plug-in for the host's tests.  Its format "KTST": the magic,
// a mode byte, 16-bit width and height, then rows of BGR bytes.  Mode 'T'
// throws from the page decode, mode 'A' aborts the process there, 'S'
// faults (SIGSEGV) there and 'H' never returns from it; mode 'O' throws from
// the open and 'X' faults there; mode 'Q' makes a two-page picture of the
// format "QVMR"; mode 'W' decodes after a pause of 1.5 s; mode 'L'
// decodes after it told the host's log 40 numbered warnings.  'H' and 'W'
// first make the file $VELMORA_TEST_DECODING names, so that a test knows
// the decode is under way.
#include "plugins/PlugInAbi.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#define KPL_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef TEST_VERSION_MAJOR
#define TEST_VERSION_MAJOR 1
#endif
#ifndef TEST_ERROR_ACTION
#define TEST_ERROR_ACTION 1
#endif

namespace {

struct Image {
    int width, height;
    char mode;
    const std::uint8_t* pixels;
};

std::mutex gMutex; // guards gImages, gNext, gLastPath, gInits
std::map<std::uint64_t, Image> gImages;
std::uint64_t gNext = 1;
std::string gLastPath;
int gInits = 0;
std::atomic<PlugInLogHook> gLog{nullptr};

const FileFormatEntry kFormats[] = {
    {1, FourCC("KTST"), "Test picture", "KTST", "ktst\0", "", 0, 0, "text"},
    {1, FourCC("KTS2"), "Second test picture", "KTS2", "kts2\0", "", 0, 0, nullptr},
};
const PlugInInfo kInfo = {7, 8, "Test decoder", 0, 2, kFormats};
const std::uint8_t kMetadata[48] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

std::int32_t open(const std::uint8_t* data, std::uint64_t size, std::uint64_t* handle)
{
    if (!data || size < 9 || std::memcmp(data, "KTST", 4) != 0)
        return -3;
    Image image;
    image.mode = char(data[4]);
    if (image.mode == 'O')
        throw std::runtime_error("broken header");
    if (image.mode == 'X')
        std::raise(SIGSEGV);
    image.width = data[5] | (data[6] << 8);
    image.height = data[7] | (data[8] << 8);
    image.pixels = data + 9;
    if (image.width == 0 || image.height == 0 || std::uint64_t(image.width) * image.height * 3 + 9 > size)
        return -5;
    std::lock_guard<std::mutex> lock(gMutex);
    *handle = gNext++;
    gImages[*handle] = image;
    return 0;
}

bool find(std::uint64_t handle, Image* out)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const auto it = gImages.find(handle);
    if (it == gImages.end())
        return false;
    *out = it->second;
    return true;
}

} // namespace

#ifndef TEST_NO_VERSION
KPL_EXPORT std::int32_t KPL_GetVersionInfo(PlugInVersionInfo* info)
{
    std::memset(info, 0, sizeof *info);
    info->major = TEST_VERSION_MAJOR;
    std::strcpy(info->company, "Test Company");
    return 0;
}
#endif

KPL_EXPORT void KPL_SetLogHook(PlugInLogHook hook)
{
    gLog.store(hook);
}

KPL_EXPORT std::int32_t IDP_Init(const PlugInInitBlock* block)
{
    std::lock_guard<std::mutex> lock(gMutex);
    ++gInits;
    return block ? 0 : -1;
}

KPL_EXPORT std::int32_t IDP_Free()
{
    return 0;
}

KPL_EXPORT std::int32_t IDP_GetPlugInInfo(const void** info)
{
    *info = &kInfo;
    return 0;
}

KPL_EXPORT std::int32_t IDP_GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const void** items)
{
    *count = formatId == FourCC("KTST") ? 3 : 0;
    *items = kMetadata;
    return 0;
}

#ifdef TEST_NARROW_OPEN
KPL_EXPORT std::int32_t IDP_OpenImage(const ImageOpenRecordA* request, std::uint64_t* handle)
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLastPath = request->name ? request->name : "";
    }
    return open(request->data, request->dataSize, handle);
}
#else
KPL_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* request, std::uint64_t* handle)
{
    return open(request->data, request->dataSize, handle);
}
#endif

KPL_EXPORT const char* TEST_LastOpenPath()
{
    static std::string copy;
    std::lock_guard<std::mutex> lock(gMutex);
    copy = gLastPath;
    return copy.c_str();
}

KPL_EXPORT int TEST_InitCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gInits;
}

KPL_EXPORT std::int32_t IDP_CloseImage(std::uint64_t handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gImages.erase(handle) ? 0 : -2;
}

KPL_EXPORT std::int32_t IDP_GetImageInfo(std::uint64_t handle, ImageInfoRecord* info)
{
    Image image;
    if (!find(handle, &image))
        return -2;
    // Mode 'Q' stands for a picture of the product family's own format with
    // a second, 16-bit-per-channel page.
    info->formatId = image.mode == 'Q' ? FourCC("QVMR") : FourCC("KTST");
    info->pageCount = image.mode == 'Q' ? 2 : 1;
    return 0;
}

KPL_EXPORT std::int32_t IDP_GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info)
{
    Image image;
    if (!find(handle, &image) || page > (image.mode == 'Q' ? 1u : 0u))
        return -2;
    info->width = image.width;
    info->height = image.height;
    info->samplesPerPixel = page == 1 ? 4 : 3;
    info->bitsPerSample = page == 1 ? 16 : 8;
    return 0;
}

#ifndef TEST_NO_PAGEDECODE
KPL_EXPORT std::int32_t IDP_PageDecode(std::uint64_t handle, const PageDecodeRequest*, PageDecodeResult* result)
{
    Image image;
    if (!find(handle, &image))
        return -2;
    if (image.mode == 'T')
        throw std::runtime_error("broken picture");
    if (image.mode == 'A')
        std::abort();
    if (image.mode == 'S')
        std::raise(SIGSEGV);
    if (image.mode == 'H' || image.mode == 'W')
        if (const char* mark = std::getenv("VELMORA_TEST_DECODING"))
            if (std::FILE* f = std::fopen(mark, "w"))
                std::fclose(f);
    while (image.mode == 'H')
        ::pause();
    if (image.mode == 'W')
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (const PlugInLogHook log = gLog.load(); log && image.mode == 'L')
        for (int i = 1; i <= 40; ++i)
            log(kPlugInLogWarning, ("test decoder: warning " + std::to_string(i)).c_str());
    const std::size_t stride = (std::size_t(image.width) * 3 + 3) & ~std::size_t(3);
    const std::size_t size = 40 + stride * std::size_t(image.height);
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, size));
    std::int32_t header[10] = {40, image.width, image.height, 1 | (24 << 16), 0, 0, 0, 0, 0, 0};
    std::memcpy(block, header, 40);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(block + 40 + stride * std::size_t(image.height - 1 - y), image.pixels + std::size_t(y) * image.width * 3,
                    std::size_t(image.width) * 3);
    result->packedDib = block;
    result->packedDibSize = size;
    return 0;
}
#endif

KPL_EXPORT std::int32_t IDP_ErrorHandler(const std::int32_t*)
{
    return TEST_ERROR_ACTION;
}
