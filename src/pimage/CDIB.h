#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pimage {

// The packed-DIB header as it lies in memory and in clipboard data.
struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// Our own biCompression codes (GDI accepts none of them).
constexpr std::uint32_t kCompressionGrey16 = 1000;
constexpr std::uint32_t kCompressionSixteenBpc = 1001;
constexpr std::uint32_t kCompressionAligned32 = 1002;

// PixelFormat codes: bits 32 colour, 64 grey, 128 palette, 256 alpha; low bits
// the bits per channel or index.
enum PixelFormat : int {
    PF_NONE = 0,
    PF_RGB555 = 37,
    PF_BGR24 = 40,
    PF_RGBA64 = 48,
    PF_GREY1 = 65,
    PF_GREY4 = 68,
    PF_GREY8 = 72,
    PF_GREY16 = 80,
    PF_PAL1 = 129,
    PF_PAL4 = 132,
    PF_PAL8 = 136,
    PF_BGRA32 = 296,
};

// Upper bounds for images made from untrusted sizes: each side and the whole
// block; anything larger gives an empty handle instead of a short block.
constexpr std::int64_t kMaxDIBSide = 1 << 17;
constexpr std::int64_t kMaxDIBBytes = std::int64_t(1) << 34;

// Row stride in bytes for a width and depth, in 64 bits; -1 when out of range.
std::int64_t DIBStride(std::int64_t width, int bitsPerPixel, bool align16);

// Memory for rows that an image takes over: 16-byte aligned, not cleared (a large
// block may be a released picture's), freed with FreeDIBBits; null on failure or a size out of range.
void* AllocateDIBBits(std::int64_t bytes);
void FreeDIBBits(void* bits);
// Fault injection for tests: blocks larger than this fail (0 = no limit).
void SetDIBBlockLimitForTests(std::int64_t bytes);

// Progress: (context, rows done, rows total); zero asks the operation to stop.
using ProgressCallback = int (*)(void* context, int done, int total);

class CDIB;
class CDIBFactory;

// Shared handle of an image; empty is how every image operation fails.
class CDIBRef {
public:
    CDIBRef() = default;
    explicit CDIBRef(CDIB* dib);
    CDIBRef(const CDIBRef& other);
    CDIBRef(CDIBRef&& other) noexcept;
    CDIBRef& operator=(const CDIBRef& other);
    CDIBRef& operator=(CDIBRef&& other) noexcept;
    ~CDIBRef();

    void Reset(CDIB* dib = nullptr);
    bool IsEmpty() const { return block_ == nullptr; }
    CDIB* Get() const;
    CDIB* operator->() const { return Get(); }
    CDIB& operator*() const { return *Get(); }
    explicit operator bool() const { return block_ != nullptr; }

    bool operator==(const CDIBRef& other) const { return block_ == other.block_; }
    bool operator!=(const CDIBRef& other) const { return block_ != other.block_; }
    bool operator==(const CDIB* dib) const { return Get() == dib; }
    bool operator!=(const CDIB* dib) const { return Get() != dib; }

    // For tests and the live-image report.
    int UseCount() const;

private:
    struct ControlBlock {
        CDIB* dib;
        std::atomic<int> count;
    };
    void release();
    ControlBlock* block_ = nullptr;
};

struct CDIBStrip {
    int rows;
    int stride;
    std::int64_t size;
    std::uint8_t* bits;
};

class CDIB {
public:
    // Main constructor.  Bits, when given, must come from AllocateDIBBits and
    // are taken over.  Throws DIBAllocationError on failure.
    CDIB(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table, void* bits,
         bool grey16, bool stripsAllowed, int userFlags);
    // A view sharing the parent's memory from a byte offset.
    CDIB(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table, bool grey16,
         const CDIBRef& parent, std::ptrdiff_t offset);
    // Header (40 bytes + colour table, taken over) over the parent's bits.
    CDIB(std::vector<std::uint8_t> header, const CDIBRef& parent);
    // Header and bits (from AllocateDIBBits), both taken over.
    CDIB(std::vector<std::uint8_t> header, void* bits);
    // A packed DIB adopted as it lies: header, table and rows inside one
    // block from malloc, freed with the image (also when this throws).
    CDIB(void* packed, std::size_t packedSize, std::size_t rowsOffset);
    // Rows someone else owns (a decoded frame's, a page a decoder's helper
    // shared), 8-bit grey, 24, 32 or 64 bits, bottom row first, at the
    // stride this geometry gives; the holder keeps them alive while the
    // image lives.  Throws DIBAllocationError otherwise.
    CDIB(int width, int height, int bitsPerPixel, std::uint8_t* bits, std::int64_t stride,
         std::shared_ptr<const void> holder);
    ~CDIB();

    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    int GetWidth() const;
    int GetHeight() const;
    QSize GetSize() const { return QSize(GetWidth(), GetHeight()); }
    QRect GetRect() const { return QRect(0, 0, GetWidth(), GetHeight()); }
    int GetStride() const;
    std::int64_t GetImageSize() const;
    int GetBitCount() const;
    std::uint8_t* GetBits() const { return bits_; }
    const BITMAPINFOHEADER* GetHeader() const { return header_; }
    RGBQUAD* GetColorTable() const;
    int GetColorCount() const;
    int GetPixelFormat() const;
    bool HasAlpha() const;
    bool IsSixteenBitsPerChannel() const;
    bool IsGreyscale() const;
    int GetChannelCount() const;
    double GetDiagonal() const;
    bool HasSameSize(const CDIBRef& other) const;
    int GetUserFlags() const { return userFlags_; }
    void AddUserFlags(int flags) { userFlags_ |= flags; }
    void Detach() { owns_ = 0; }
    bool IsStriped() const { return !strips_.empty(); }
    bool IsPadded() const { return padded_ != 0; }
    bool IsView() const { return !parent_.IsEmpty(); }
    const std::vector<CDIBStrip>& GetStrips() const { return strips_; }
    // Every pixel's alpha is full, as whoever made the image knew (a frame
    // decoded from a format without alpha); unset means not known.  Not
    // carried into copies or derived images.
    bool IsKnownOpaque() const { return knownOpaque_; }
    // The rows are borrowed (the image was made over someone else's).
    bool IsBorrowed() const { return holder_ != nullptr; }
    // What keeps borrowed rows alive (null for rows of the image's own).
    const std::shared_ptr<const void>& GetHolder() const { return holder_; }
    void SetKnownOpaque(bool opaque) { knownOpaque_ = opaque; }
    // The address the factory registers the image under.
    const void* GetAddress() const;

    std::uint8_t* GetRow(int y) const;
    // y counts from the top; returns blue, green, red packed as 0x00RRGGBB.
    void GetPixel(int x, int y, std::uint8_t bgr[3], std::uint64_t* raw64, std::uint32_t* raw32) const;

private:
    void buildHeader(int width, int height, int bitsPerPixel, int& colors, const RGBQUAD* table,
                     bool grey16, bool aligned32);
    void allocateStrips();
    void freeMemory();

    struct FreeBlock {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, FreeBlock> packed_;
    std::vector<std::uint8_t> headerStore_;
    BITMAPINFOHEADER* header_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    CDIBRef parent_;
    int owns_ = 1;
    int userFlags_ = 0;
    std::vector<CDIBStrip> strips_;
    int padded_ = 0;
    std::shared_ptr<const void> holder_; // keeps borrowed rows alive
    bool knownOpaque_ = false;
    friend class CDIBFactory;
};

// The failure every constructor throws; the factory turns it into an empty
// handle and nothing else sees it.
struct DIBAllocationError {};

int PixelFormatFromHeader(const BITMAPINFOHEADER* header);
int ColorCountFromHeader(const BITMAPINFOHEADER* header);

} // namespace pimage
