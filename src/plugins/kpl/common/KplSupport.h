#pragma once

// What our own plug-ins share: the decoded-picture model, packed DIBs for
// the host, the EXIF orientation, and a thread-safe table of open images.

#include "outside/PlainTrace.h"
#include "plugins/PlugInAbi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define KPL_EXPORT extern "C" __attribute__((visibility("default")))

// The entries every plug-in of ours has: its version, the host's log hook,
// Free (which runs the given statement) and GetPlugInInfo over a static
// record.
#define KPL_COMMON_ENTRIES(PREFIX, INFO, FREE_STATEMENT)                                                       \
    KPL_EXPORT std::int32_t KPL_GetVersionInfo(PlugInVersionInfo* info)                                        \
    {                                                                                                          \
        if (!info)                                                                                             \
            return -1;                                                                                         \
        kpl::FillVersion(info, 1, 0, 0, 1);                                                                    \
        return 0;                                                                                              \
    }                                                                                                          \
    KPL_EXPORT void KPL_SetLogHook(PlugInLogHook hook)                                                         \
    {                                                                                                          \
        outside::setPlainLogHook(hook);                                                                        \
    }                                                                                                          \
    KPL_EXPORT std::int32_t PREFIX##Free()                                                                     \
    {                                                                                                          \
        FREE_STATEMENT;                                                                                        \
        return 0;                                                                                              \
    }                                                                                                          \
    KPL_EXPORT std::int32_t PREFIX##GetPlugInInfo(const void** info)                                           \
    {                                                                                                          \
        if (!info)                                                                                             \
            return -1;                                                                                         \
        *info = &(INFO);                                                                                       \
        return 0;                                                                                              \
    }                                                                                                          \
    KPL_EXPORT std::int32_t PREFIX##ErrorHandler(const std::int32_t*)                                          \
    {                                                                                                          \
        return kErrorActionReport;                                                                             \
    }

static_assert(kPlugInLogWarning == outside::PlainLogWarning && kPlugInLogFailure == outside::PlainLogFailure);

namespace kpl {

// Layouts of a decoded page, rows top-down, tightly packed.
enum class PixelLayout {
    Mono1,   // 1 bit per pixel, most significant first, with a 2-entry palette
    Index8,  // palette indices
    Grey8,
    Grey16,  // native-endian 16-bit samples
    BGR24,
    BGRA32,  // straight (not premultiplied) alpha
    RGBA64,  // 16-bit red, green, blue, alpha
};

int BitsPerPixel(PixelLayout layout);

// A decoded page, held in the block the host takes over as it lies: a
// packed DIB (header, colour table, bottom-up rows, each row 4-byte aligned
// and 16-byte aligned at 32 bits, as the host keeps its images).  The block
// comes from calloc, so pages nothing was decoded into cost no memory.
class Picture {
public:
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::BGR24;
    std::vector<StreamPaletteEntry> palette; // Mono1 and Index8
    int samplesPerPixel = 3; // what the file holds, for the page information
    int bitsPerSample = 8;

    Picture() = default;
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    Picture(Picture&& other) noexcept = default;
    Picture& operator=(Picture&& other) noexcept = default;

    // The bytes of a row's pixels, and the distance between rows.
    std::size_t RowBytes() const { return (std::size_t(width) * std::size_t(BitsPerPixel(layout)) + 7) / 8; }
    std::size_t Stride() const;
    // y counts from the top.
    std::uint8_t* Row(int y) { return rows() + Stride() * std::size_t(height - 1 - y); }
    const std::uint8_t* Row(int y) const { return rows() + Stride() * std::size_t(height - 1 - y); }
    // Every row, bottom row first.
    std::uint8_t* Bits() { return rows(); }
    std::size_t BitsSize() const { return Stride() * std::size_t(height); }
    // Rows written top-down from Bits() (by a library that cannot be given a
    // bottom-up stride) are put the right way up.
    void FlipRows();

    // Allocates zeroed rows (and room for the colour table: colors entries
    // for Index8, 0 meaning 256); false when the size is out of bounds or
    // memory is short.
    bool Allocate(int w, int h, PixelLayout l, int colors = 0);
    // The same for a decoder that writes every byte of every row: the rows
    // come as they are (a shared block the process running the plug-in
    // hands out again holds the last page's pixels), not zeroed.
    bool AllocateToOverwrite(int w, int h, PixelLayout l, int colors = 0);
    // Hands the block over as a packed DIB for the host (which frees it, or
    // knows it as one of its shared blocks); the picture is empty after.
    void* Release(std::uint64_t* size);

private:
    // Blocks come from calloc, or from the shared memory the process
    // running the plug-in may offer (see Allocate).
    struct FreeBlock {
        void operator()(std::uint8_t* p) const;
    };
    std::uint8_t* rows() const { return block_.get() + 40 + 4 * std::size_t(tableEntries_); }
    bool allocate(int w, int h, PixelLayout l, int colors, bool zeroed);

    std::unique_ptr<std::uint8_t, FreeBlock> block_;
    std::size_t blockSize_ = 0;
    int tableEntries_ = 0;
};

// Turns a picture stored with an EXIF orientation (2..8) upright.
Picture Orient(const Picture& in, int orientation);
// The orientation in an EXIF block (after "Exif\0\0"); 1 when none.
int ExifOrientation(const std::uint8_t* data, std::size_t size);

// A picture back from a packed DIB (for the encoders); false when malformed.
bool PictureFromPackedDib(const void* dib, std::uint64_t size, Picture* out);

// Bounds any size read from a file must pass.
inline bool SizeIsSane(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// A canvas this small is always allowed: a few megabytes whatever the file.
constexpr std::int64_t kSmallCanvasPixels = std::int64_t(1) << 20;

// Whether a canvas of the declared size can come out of a file: pixels at
// most what the file's data can make (mostPixels), or a small canvas.
inline bool CanvasHeldBy(std::int64_t width, std::int64_t height, std::int64_t mostPixels)
{
    return SizeIsSane(width, height) && (width * height <= kSmallCanvasPixels || width * height <= mostPixels);
}

// Whether the bytes left hold enough uncompressed rows for the declared
// height: a file cut short decodes with its missing rows black, but one
// that holds no row, or (past a few megabytes) less than a quarter of its
// rows, is refused before its canvas is made.
inline bool UncompressedRowsHeld(std::int64_t height, std::uint64_t rowBytes, std::uint64_t bytesLeft)
{
    if (rowBytes == 0 || height <= 0)
        return false;
    const std::uint64_t rows = bytesLeft / rowBytes;
    return rows > 0 && (rows * 4 >= std::uint64_t(height) || rowBytes * std::uint64_t(height) <= (4u << 20));
}

// A page's embedded colour profile as the file holds it.  statedSize is
// what the file says it holds; bytes stay empty when that is above
// kMaxColourProfileBytes (nothing is allocated for it).
struct ColourProfileBytes {
    std::vector<std::uint8_t> bytes;
    std::uint64_t statedSize = 0;
};
// The IDP_GetPageIccProfile answer of a profile: a malloc'd copy, none, or
// kErrUnsupported for one above the bound.
std::int32_t HandOverProfile(const ColourProfileBytes& profile, void** bytes, std::uint64_t* size);

void FillVersion(PlugInVersionInfo* info, std::uint16_t major, std::uint16_t minor, std::uint16_t build,
                 std::uint16_t revision);

// Open images by handle; each image serialises its own calls.
template <typename Image>
class HandleTable {
public:
    std::uint64_t Add(std::unique_ptr<Image> image)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t h = next_++;
        images_[h] = std::shared_ptr<Image>(std::move(image));
        return h;
    }
    std::shared_ptr<Image> Find(std::uint64_t handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = images_.find(handle);
        return it == images_.end() ? nullptr : it->second;
    }
    bool Remove(std::uint64_t handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return images_.erase(handle) != 0;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        images_.clear();
    }
    // Runs fn on the image under the image's own lock (its member mutex);
    // kErrBadHandle for an unknown handle.
    template <typename Fn>
    std::int32_t With(std::uint64_t handle, Fn fn);

private:
    std::mutex mutex_; // guards images_ and next_
    std::map<std::uint64_t, std::shared_ptr<Image>> images_;
    std::uint64_t next_ = 1;
};

// Result codes our decoders give beside 0.
constexpr std::int32_t kErrBadHandle = -2;
constexpr std::int32_t kErrNotMine = -3;
constexpr std::int32_t kErrCorrupt = kDecoderDataDamaged;
constexpr std::int32_t kErrNoMemory = kDecoderOutOfMemory;
constexpr std::int32_t kErrBadPage = -9;
constexpr std::int32_t kErrUnsupported = kDecoderUnsupportedFeature;
constexpr std::int32_t kErrOverLimit = kDecoderOverLimit;

template <typename Image>
template <typename Fn>
std::int32_t HandleTable<Image>::With(std::uint64_t handle, Fn fn)
{
    const std::shared_ptr<Image> image = Find(handle);
    if (!image)
        return kErrBadHandle;
    std::lock_guard<std::mutex> lock(image->mutex);
    return fn(*image);
}

} // namespace kpl
