/*
 * Implements bitmaps with the bottom row stored first, the memory for their rows and the counted
 * handle that shares them. A constructor builds a header or takes one over, then gets its rows
 * from AllocateDIBBits, a parent image, a packed block or an outside holder; freeMemory gives back
 * only rows the image owns. Handles are dropped without a lock while more than two exist, and
 * under the factory lock after that, so a registry lookup cannot meet an image that is being
 * destroyed. Geometry is recomputed from the header on each call, and GetRow hides whether the
 * rows lie in one block or in strips.
 */
#include "pimage/CDIB.h"

#include "pimage/CDIBFactory.h"

#include "gfx/BlockCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace pimage {

// Rows are rounded up to whole 32-bit words, then to 16 bytes if asked: 5 pixels at 24 bits are 15
// bytes and take 16, while 3 pixels at 32 bits take 12, or 16 when aligned.
std::int64_t DIBStride(std::int64_t width, int bitsPerPixel, bool align16)
{
    if (width < 0 || width > kMaxDIBSide || bitsPerPixel <= 0 || bitsPerPixel > 64)
        return -1;
    std::int64_t stride = ((width * bitsPerPixel + 31) / 32) * 4;
    if (align16)
        stride = (stride + 15) & ~std::int64_t(15);
    return stride;
}

namespace {
std::atomic<std::int64_t> gBlockLimit{0};
}

void SetDIBBlockLimitForTests(std::int64_t bytes)
{
    gBlockLimit.store(bytes);
}

namespace {

// Large blocks go back to the render layer's block cache when freed, for the
// next picture of the same size (a filter run on picture after picture then
// writes into pages already mapped); their sizes are kept here, as the
// freeing call does not pass them.
constexpr std::size_t kCachedFrom = std::size_t(1) << 20;

// An address found in the map marks a block that goes to the cache when freed; one that is missing
// goes to free.
struct BlockSizes {
    std::mutex lock;
    std::unordered_map<void*, std::size_t> sizes; // guarded by lock
};

// Never destroyed: pictures released during the program's exit still find it.
BlockSizes& blockSizes()
{
    static BlockSizes* sizes = new BlockSizes;
    return *sizes;
}

} // namespace

void* AllocateDIBBits(std::int64_t bytes)
{
    if (bytes < 0 || bytes > kMaxDIBBytes)
        return nullptr;
    if (gBlockLimit.load() > 0 && bytes > gBlockLimit.load())
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes become 128. The
    // rounded size is also the one the cache is asked for and later given back.
    const std::size_t rounded = std::size_t((bytes + 63) & ~std::int64_t(63));
    // Small blocks take no lock: every block is freed through FreeDIBBits,
    // which drops a large block's size before its address can come back.
    if (rounded < kCachedFrom)
        return std::aligned_alloc(64, rounded ? rounded : 64);
    // A cached block keeps its old contents, so callers must write every row they later read.
    void* block = gfx::TakeCachedBlock(rounded);
    if (!block)
        block = std::aligned_alloc(64, rounded);
    if (block) {
        BlockSizes& b = blockSizes();
        std::lock_guard<std::mutex> lock(b.lock);
        b.sizes[block] = rounded;
    }
    return block;
}

void FreeDIBBits(void* bits)
{
    if (!bits)
        return;
    // Stays 0 for a small block. The entry is erased before the block is handed on, since another
    // thread may get the same address at once and record its own size for it.
    std::size_t size = 0;
    {
        BlockSizes& b = blockSizes();
        std::lock_guard<std::mutex> lock(b.lock);
        const auto it = b.sizes.find(bits);
        if (it != b.sizes.end()) {
            size = it->second;
            b.sizes.erase(it);
        }
    }
    if (size)
        gfx::GiveCachedBlock(bits, size);
    else
        std::free(bits);
}

// ---------------------------------------------------------------- handle

namespace {

// Runs under the factory lock when there is a factory.
template <typename Fn>
void underFactoryLock(Fn&& fn)
{
    // The lock is recursive because work done under it can drop further handles on the same
    // thread, which comes back here.
    if (CDIBFactoryHandle factory = GetDIBFactoryHandle()) {
        std::lock_guard<std::recursive_mutex> lock(factory->Lock());
        fn(factory.get());
    } else {
        fn(nullptr);
    }
}

} // namespace

// Starts a new count at one, so a raw image may be wrapped only once: a second wrapping would
// count separately and delete the image twice.
CDIBRef::CDIBRef(CDIB* dib)
{
    if (dib)
        block_ = new ControlBlock{dib, 1};
}

CDIBRef::CDIBRef(const CDIBRef& other) : block_(other.block_)
{
    // No lock: whoever copies holds a handle, so the picture stays, and the
    // registry's own handle is copied only by the factory, under its lock.
    // A picture's handles are copied at every hand-over (a thumbnail into
    // its item, the frame cache, a paint), from several workers at once.
    if (block_)
        block_->count.fetch_add(1, std::memory_order_relaxed);
}

CDIBRef::CDIBRef(CDIBRef&& other) noexcept : block_(other.block_)
{
    other.block_ = nullptr;
}

CDIBRef& CDIBRef::operator=(const CDIBRef& other)
{
    if (this != &other && block_ != other.block_) {
        // The new image is counted before the old one is let go. Otherwise, assigning from a
        // handle that lives inside the old image, such as a view's parent, could lose both.
        // Clearing the copy's pointer then hands its count to this handle.
        CDIBRef copy(other);
        release();
        block_ = copy.block_;
        copy.block_ = nullptr;
    }
    return *this;
}

CDIBRef& CDIBRef::operator=(CDIBRef&& other) noexcept
{
    if (this != &other) {
        release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

CDIBRef::~CDIBRef()
{
    release();
}

void CDIBRef::Reset(CDIB* dib)
{
    release();
    if (dib)
        block_ = new ControlBlock{dib, 1};
}

CDIB* CDIBRef::Get() const
{
    return block_ ? block_->dib : nullptr;
}

// A snapshot that other threads may change at once; a handle held by the registry is counted too.
int CDIBRef::UseCount() const
{
    return block_ ? block_->count.load() : 0;
}

// With the registry and three other handles the count is 4: two drops go 4 to 3 and 3 to 2 without
// the lock. The next one finds 2, takes the lock and unregisters the image, and the registry's own
// handle then comes through here, finds 1 and deletes it. A failed exchange reloads the count, so
// the test for more than two is made again each time.
void CDIBRef::release()
{
    if (!block_)
        return;
    ControlBlock* block = block_;
    // Cleared first, so this handle is already empty if destroying the image leads back to it.
    block_ = nullptr;
    // While two handles stay besides this one (the registry's and another),
    // dropping it decides nothing: no lock. The last ones are dropped under
    // the factory's lock, which the registry's lookups hold.
    for (int count = block->count.load(std::memory_order_relaxed); count > 2;)
        if (block->count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed))
            return;
    underFactoryLock([&](CDIBFactory* factory) {
        const int was = block->count.fetch_sub(1);
        if (was == 2 && factory) {
            // Only the registry's handle is left: unregistering drops it,
            // which destroys the image through the branch below.
            CDIB* dib = block->dib;
            factory->Unregister(dib->GetAddress(), dib->GetImageSize(), dib);
        } else if (was == 1) {
            // The image's parent handle goes with it, so deleting the last view can delete the
            // parent too, inside this same lock.
            delete block->dib;
            delete block;
        }
    });
}

// ---------------------------------------------------------------- image

int ColorCountFromHeader(const BITMAPINFOHEADER* h)
{
    if (!h)
        return 0;
    // A stated count wins over the depth, so a 24-bit header can report colours as well. Zero
    // means a full table for indexed depths, such as 16 entries at 4 bits.
    if (h->biClrUsed)
        return int(std::min<std::uint32_t>(h->biClrUsed, 256));
    if (h->biBitCount >= 1 && h->biBitCount <= 8)
        return 1 << h->biBitCount;
    return 0;
}

// The order of the entries does not matter: an inverted ramp is grey as well. An empty table also
// counts as grey.
static bool tableIsGrey(const BITMAPINFOHEADER* h)
{
    const int count = ColorCountFromHeader(h);
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(h) + 40);
    for (int i = 0; i < count; ++i)
        if (table[i].rgbRed != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbBlue)
            return false;
    return true;
}

int PixelFormatFromHeader(const BITMAPINFOHEADER* h)
{
    if (!h)
        return PF_NONE;
    // Tested before the depth, as a 16-bit grey image would otherwise come out as PF_RGB555.
    if (h->biCompression == kCompressionGrey16)
        return PF_GREY16;
    switch (h->biBitCount) {
    case 1:
    case 4:
    case 8:
        // The base and the depth add up to the enum's codes: 64 + 8 is PF_GREY8, 128 + 8 is
        // PF_PAL8.
        return (tableIsGrey(h) ? 64 : 128) + h->biBitCount;
    case 16:
        return PF_RGB555;
    case 24:
        return PF_BGR24;
    case 32:
        return PF_BGRA32;
    case 64:
        return PF_RGBA64;
    default:
        return PF_NONE;
    }
}

void CDIB::buildHeader(int width, int height, int bitsPerPixel, int& colors, const RGBQUAD* table,
                       bool grey16, bool aligned32)
{
    // Throws before any member is touched. The later size arithmetic relies on these limits.
    if (width < 0 || height < 0 || width > kMaxDIBSide || height > kMaxDIBSide || bitsPerPixel <= 0
        || bitsPerPixel > 64 || colors < 0 || colors > 256)
        throw DIBAllocationError();
    // Changes the caller's count as well: without a table, an indexed image gets all the entries
    // its depth can address.
    if (bitsPerPixel <= 8 && !table)
        colors = 1 << bitsPerPixel;
    // Zeroed, so fields not set below stay 0. The header pointer leads into this vector, which
    // must not be resized afterwards.
    headerStore_.assign(40 + 4 * std::size_t(colors), 0);
    header_ = reinterpret_cast<BITMAPINFOHEADER*>(headerStore_.data());
    header_->biSize = 40;
    header_->biWidth = width;
    header_->biHeight = height;
    header_->biPlanes = 1;
    header_->biBitCount = std::uint16_t(bitsPerPixel);
    header_->biClrUsed = header_->biClrImportant = std::uint32_t(colors);
    if (grey16)
        header_->biCompression = kCompressionGrey16;
    if (bitsPerPixel == 48 || bitsPerPixel == 64)
        header_->biCompression = kCompressionSixteenBpc;
    if (aligned32 && bitsPerPixel == 32)
        header_->biCompression = kCompressionAligned32;
    auto* entries = reinterpret_cast<RGBQUAD*>(headerStore_.data() + 40);
    if (table) {
        std::memcpy(entries, table, 4 * std::size_t(colors));
    } else if (colors > 1) {
        for (int n = 0; n < colors; ++n) {
            // An even grey ramp, rounded to nearest: with 16 colours entry 1 is (255 + 7) / 15 =
            // 17 and entry 15 is 255. The test for more than one colour keeps the divisor above
            // zero.
            const auto v = std::uint8_t((n * 255 + (colors - 1) / 2) / (colors - 1));
            entries[n] = RGBQUAD{v, v, v, 0};
        }
    }
}

CDIB::CDIB(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table, void* bits,
           bool grey16, bool stripsAllowed, int userFlags)
{
    try {
        buildHeader(width, height, bitsPerPixel, colors, table, grey16, true);
    } catch (...) {
        // The destructor does not run for an image whose constructor throws, so the block has to
        // be freed here.
        FreeDIBBits(bits); // taken over even when the image cannot be made
        throw;
    }
    userFlags_ = userFlags;
    // The size of a given block cannot be checked here: it must hold GetStride() bytes for each
    // row, including the 16-byte rounding at 32 bits.
    if (bits) {
        bits_ = static_cast<std::uint8_t*>(bits);
        if (bitsPerPixel == 32)
            padded_ = (4 * std::int64_t(width)) % 16 != 0;
        return;
    }
    const std::int64_t stride = DIBStride(width, bitsPerPixel, bitsPerPixel == 32);
    if (bitsPerPixel == 32)
        padded_ = stride != 4 * std::int64_t(width);
    // Cannot overflow: the largest sides at 64 bits give 2^37 bytes, which AllocateDIBBits refuses
    // as above its limit.
    const std::int64_t bytes = stride * height;
    bits_ = static_cast<std::uint8_t*>(AllocateDIBBits(bytes));
    if (!bits_) {
        padded_ = 0;
        // Only deep images may fall back to strips. Their bits_ stays null, so code that takes
        // GetBits() gets nothing and has to go through GetRow.
        if (stripsAllowed && bitsPerPixel >= 48)
            allocateStrips(); // throws when the strips fail too
        else
            throw DIBAllocationError();
    }
}

CDIB::CDIB(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table, bool grey16,
           const CDIBRef& parent, std::ptrdiff_t offset)
{
    buildHeader(width, height, bitsPerPixel, colors, table, grey16, false);
    // A striped parent is refused as well, since it has no single block to point into.
    if (parent.IsEmpty() || !parent->GetBits())
        throw DIBAllocationError();
    // A view must lie inside its parent's block.
    const std::int64_t need = DIBStride(width, bitsPerPixel, false) * height;
    if (offset < 0 || offset + need > parent->GetImageSize())
        throw DIBAllocationError();
    bits_ = parent->GetBits() + offset;
    // This handle keeps the parent's rows alive as long as the view, and it is what tells
    // freeMemory not to free them.
    parent_ = parent;
}

CDIB::CDIB(std::vector<std::uint8_t> header, const CDIBRef& parent)
{
    if (header.size() < 40 || parent.IsEmpty())
        throw DIBAllocationError();
    headerStore_ = std::move(header);
    header_ = reinterpret_cast<BITMAPINFOHEADER*>(headerStore_.data());
    bits_ = parent->GetBits();
    padded_ = parent->padded_;
    parent_ = parent;
    // A depth of 0 or above 64 in the given header makes the stride -1 and the size negative,
    // which is refused here. A smaller image than the parent is allowed.
    if (!bits_ || GetImageSize() < 0 || GetImageSize() > parent->GetImageSize())
        throw DIBAllocationError();
}

CDIB::CDIB(std::vector<std::uint8_t> header, void* bits)
{
    if (header.size() < 40 || !bits) {
        FreeDIBBits(bits);
        throw DIBAllocationError();
    }
    headerStore_ = std::move(header);
    // Taken only after the move, so that it points into the vector this image now owns.
    header_ = reinterpret_cast<BITMAPINFOHEADER*>(headerStore_.data());
    bits_ = static_cast<std::uint8_t*>(bits);
    if (header_->biBitCount == 32)
        padded_ = (4 * std::int64_t(GetWidth())) % 16 != 0;
}

CDIB::CDIB(void* packed, std::size_t packedSize, std::size_t rowsOffset)
{
    // Adopted before any check, so every throw below frees the block through this member.
    packed_.reset(static_cast<std::uint8_t*>(packed));
    if (!packed_ || packedSize < 40 || rowsOffset > packedSize)
        throw DIBAllocationError();
    header_ = reinterpret_cast<BITMAPINFOHEADER*>(packed_.get());
    bits_ = packed_.get() + rowsOffset;
    if (header_->biBitCount == 32)
        padded_ = (4 * std::int64_t(GetWidth())) % 16 != 0;
    // Added up in 64 bits: the rows must end inside the block, counted from where they start and
    // not from the header.
    if (GetImageSize() < 0 || std::int64_t(rowsOffset) + GetImageSize() > std::int64_t(packedSize)) {
        // The block was taken over: it goes with this failed image.
        header_ = nullptr;
        bits_ = nullptr;
        throw DIBAllocationError();
    }
}

CDIB::CDIB(int width, int height, int bitsPerPixel, std::uint8_t* bits, std::int64_t stride,
           std::shared_ptr<const void> holder)
{
    if (!bits || !holder || (bitsPerPixel != 32 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 64) ||
        width <= 0 || height <= 0)
        throw DIBAllocationError();
    // An 8-bit image gets the full grey ramp, as no table is passed.
    int colors = bitsPerPixel == 8 ? 256 : 0;
    buildHeader(width, height, bitsPerPixel, colors, nullptr, false, bitsPerPixel == 32);
    // GetRow works out the stride from the header and never looks at the caller's, so any other
    // spacing would read the wrong bytes. A 32-bit row of 3 pixels must therefore be 16 bytes
    // apart, not 12.
    if (GetStride() != stride)
        throw DIBAllocationError();
    bits_ = bits;
    // Makes freeMemory leave the rows alone; the holder releases them when the image goes.
    owns_ = 0;
    holder_ = std::move(holder);
}

void CDIB::allocateStrips()
{
    const std::int64_t stride = DIBStride(GetWidth(), GetBitCount(), true);
    // Width 0 would divide by zero below, and a row longer than a strip would give no rows per
    // strip.
    if (stride <= 0 || stride > 0x400000)
        throw DIBAllocationError();
    // As many whole rows as fit in 4 MiB. A stride of 80000 gives 52 rows, so 1000 rows need 20
    // strips, the last with 12. All but the last are equal, which GetRow relies on.
    const int rowsPerStrip = int(0x400000 / stride);
    const int height = GetHeight();
    const int count = height / rowsPerStrip + (height % rowsPerStrip ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const int rows = (i == count - 1 && height % rowsPerStrip) ? height % rowsPerStrip : rowsPerStrip;
        auto* block = static_cast<std::uint8_t*>(AllocateDIBBits(stride * rows));
        if (!block) {
            // The strips already made are freed by hand, since the constructor is about to fail
            // and no destructor will do it.
            for (auto& s : strips_)
                FreeDIBBits(s.bits);
            strips_.clear();
            throw DIBAllocationError();
        }
        strips_.push_back(CDIBStrip{rows, int(stride), stride * rows, block});
    }
}

void CDIB::freeMemory()
{
    if (!parent_.IsEmpty())
        return; // a view owns no rows
    if (packed_)
        return; // rows lie in the packed block, freed with it
    // Cleared by Detach and for borrowed rows, whose memory belongs to someone else.
    if (!owns_)
        return;
    if (bits_)
        FreeDIBBits(bits_);
    for (auto& s : strips_)
        FreeDIBBits(s.bits);
}

CDIB::~CDIB()
{
    // Must come before the parent is reset: freeMemory knows a view by its parent handle and would
    // otherwise free the parent's rows.
    freeMemory();
    strips_.clear();
    parent_.Reset();
}

int CDIB::GetWidth() const
{
    return header_ ? std::abs(header_->biWidth) : 0;
}

int CDIB::GetHeight() const
{
    // A negative height in a header taken over counts by its size only; GetPixel reads the rows as
    // bottom first either way.
    return header_ ? std::abs(header_->biHeight) : 0;
}

int CDIB::GetBitCount() const
{
    return header_ ? header_->biBitCount : 0;
}

int CDIB::GetStride() const
{
    if (!header_)
        return 0;
    // Strips are laid out with 16-byte rows at any depth, a single block only at 32 bits: 3 pixels
    // at 48 bits take 32 bytes in a strip but 20 in one block.
    if (!strips_.empty())
        return int(DIBStride(GetWidth(), GetBitCount(), true));
    return int(DIBStride(GetWidth(), GetBitCount(), GetBitCount() == 32));
}

std::int64_t CDIB::GetImageSize() const
{
    if (!header_)
        return 0;
    return std::int64_t(GetHeight()) * GetStride();
}

RGBQUAD* CDIB::GetColorTable() const
{
    if (!header_ || GetColorCount() == 0)
        return nullptr;
    // Points into the image's own header, so writing to it changes the palette, and the pointer is
    // good only while the image lives.
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(header_) + header_->biSize);
}

int CDIB::GetColorCount() const
{
    return ColorCountFromHeader(header_);
}

int CDIB::GetPixelFormat() const
{
    return PixelFormatFromHeader(header_);
}

bool CDIB::HasAlpha() const
{
    // Goes by the format alone: a 32-bit image counts as having alpha even when every pixel is
    // opaque.
    const int f = GetPixelFormat();
    return f == PF_BGRA32 || f == PF_RGBA64;
}

bool CDIB::IsSixteenBitsPerChannel() const
{
    const int f = GetPixelFormat();
    return f == PF_RGBA64 || f == PF_GREY16;
}

bool CDIB::IsGreyscale() const
{
    if (!header_)
        return false;
    if (header_->biCompression == kCompressionGrey16)
        return true;
    return GetBitCount() >= 1 && GetBitCount() <= 8 && tableIsGrey(header_);
}

int CDIB::GetChannelCount() const
{
    switch (GetPixelFormat()) {
    case PF_BGRA32:
    case PF_RGBA64:
        return 4;
    case PF_GREY1:
    case PF_GREY4:
    case PF_GREY8:
    case PF_GREY16:
    case PF_PAL1:
    case PF_PAL4:
    case PF_PAL8:
        return 1;
    // Covers the 15-bit and 24-bit colour formats, and PF_NONE as well.
    default:
        return 3;
    }
}

double CDIB::GetDiagonal() const
{
    const double w = GetWidth(), h = GetHeight();
    return std::sqrt(w * w + h * h);
}

bool CDIB::HasSameSize(const CDIBRef& other) const
{
    return !other.IsEmpty() && other->GetWidth() == GetWidth() && other->GetHeight() == GetHeight();
}

const void* CDIB::GetAddress() const
{
    // A striped image has no bits_, so its first strip stands for it.
    if (!strips_.empty())
        return strips_.front().bits;
    return bits_;
}

// Counts in stored order, so row 0 is the bottom of the picture, and gives null outside the image.
std::uint8_t* CDIB::GetRow(int y) const
{
    if (y < 0 || y >= GetHeight())
        return nullptr;
    if (!strips_.empty()) {
        const int rows = strips_.front().rows;
        // With 52 rows per strip, row 120 is row 16 of strip 2.
        const CDIBStrip& s = strips_[std::size_t(y / rows)];
        return s.bits + std::ptrdiff_t(y % rows) * s.stride;
    }
    if (!bits_)
        return nullptr;
    return bits_ + std::ptrdiff_t(y) * GetStride();
}

void CDIB::GetPixel(int x, int y, std::uint8_t bgr[3], std::uint64_t* raw64, std::uint32_t* raw32) const
{
    // Set first, so a position outside the image or an unhandled depth reads as black. The raw
    // outputs are written only at their own depth and otherwise keep the caller's value.
    bgr[0] = bgr[1] = bgr[2] = 0;
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return;
    const std::uint8_t* row = GetRow(GetHeight() - 1 - y);
    if (!row)
        return;
    const RGBQUAD* table = GetColorTable();
    auto fromTable = [&](int index) {
        // An index beyond a short table leaves the pixel black instead of reading past its end.
        if (table && index < GetColorCount()) {
            bgr[0] = table[index].rgbBlue;
            bgr[1] = table[index].rgbGreen;
            bgr[2] = table[index].rgbRed;
        }
    };
    switch (GetBitCount()) {
    case 1:
        // The highest bit is the leftmost pixel: x = 10 is bit 5 of byte 1.
        fromTable((row[x / 8] >> (7 - x % 8)) & 1);
        break;
    case 4:
        fromTable(x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
        break;
    case 8:
        fromTable(row[x]);
        break;
    case 15:
    case 16: {
        std::uint16_t w;
        std::memcpy(&w, row + 2 * x, 2);
        // Each 5-bit channel moves to the top of its byte and the low three bits stay 0, so full
        // white reads as 248, not 255.
        bgr[0] = std::uint8_t(w << 3);
        bgr[1] = std::uint8_t((w >> 2) & 0xF8);
        bgr[2] = std::uint8_t((w >> 7) & 0xF8);
        break;
    }
    case 24:
        std::memcpy(bgr, row + 3 * x, 3);
        break;
    case 32:
        std::memcpy(bgr, row + 4 * x, 3);
        if (raw32)
            std::memcpy(raw32, row + 4 * x, 4);
        break;
    case 64: {
        std::uint16_t p[4];
        std::memcpy(p, row + 8 * x, 8);
        // These pixels are stored red first, so the order is turned round, and only the high byte
        // is kept: 0x80FF becomes 0x80.
        bgr[0] = std::uint8_t(p[2] >> 8);
        bgr[1] = std::uint8_t(p[1] >> 8);
        bgr[2] = std::uint8_t(p[0] >> 8);
        if (raw64)
            std::memcpy(raw64, p, 8);
        break;
    }
    default:
        break;
    }
}

} // namespace pimage
