/*
 * Makes pixel buffers, either allocated here or borrowed from a caller, and copies pixels into
 * them or shows them to Qt. Create and Wrap both validate the size and pass through make; they
 * then differ in ownership, which the destructor reads from holder_. An owned block goes back to
 * the block cache and its bytes to the shared budget, while borrowed memory is left to its holder.
 * The copy methods clip to the bitmap and drop the knownOpaque_ mark before they write.
 */
#include "gfx/Bitmap.h"

#include "gfx/BlockCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gfx {

namespace {
// At 16 bytes a pixel this side gives a stride of 1 MiB, which still fits the int stride, and 64
// GiB in all, which needs the 64-bit byte count.
constexpr std::int64_t kMaxSide = 1 << 16;
} // namespace

BitmapPtr Bitmap::make(SizeU size, DxgiFormat format, AlphaMode alpha, std::uint8_t* data, int stride)
{
    BitmapPtr b(new Bitmap);
    b->size_ = size;
    b->format_ = format;
    b->alpha_ = alpha;
    b->stride_ = stride;
    b->data_ = data;
    return b;
}

// Returns null for a bad format or size, an exhausted budget or a failed allocation. Without data
// the pixels are not cleared here.
BitmapPtr Bitmap::Create(SizeU size, DxgiFormat format, AlphaMode alpha, std::uint32_t options, const void* data,
                         std::uint32_t pitch, std::shared_ptr<std::atomic<std::int64_t>> budget)
{
    const int bpp = BytesPerPixel(format);
    if (!bpp || size.width == 0 || size.height == 0 || size.width > kMaxSide || size.height > kMaxSide)
        return nullptr;
    // Rows on 64-byte boundaries keep every row's first pixel cache-aligned.
    const std::int64_t stride = (std::int64_t(size.width) * bpp + 63) & ~std::int64_t(63);
    // A multiple of 64, as aligned_alloc expects. For example, 100 pixels of 4 bytes take 400
    // bytes, rounded up to a stride of 448.
    const std::int64_t bytes = stride * size.height;
    if (budget) {
        // The budget models a device's memory: it goes negative on exhaustion.
        if (budget->fetch_sub(bytes) - bytes < 0) {
            // Undo the charge, since no bitmap will exist to return it: a budget of 1000 asked for
            // 1024 falls to -24 and goes back to 1000.
            budget->fetch_add(bytes);
            return nullptr;
        }
    }
    void* mem = TakeCachedBlock(std::size_t(bytes));
    if (!mem)
        mem = std::aligned_alloc(64, std::size_t(bytes));
    if (!mem) {
        if (budget)
            budget->fetch_add(bytes);
        return nullptr;
    }
    BitmapPtr b = make(size, format, alpha, static_cast<std::uint8_t*>(mem), int(stride));
    b->options_ = options;
    b->budget_ = std::move(budget);
    if (data)
        b->CopyFromMemory(nullptr, data, pitch ? pitch : std::uint32_t(size.width * bpp));
    return b;
}

// The holder is required because its presence is what marks the memory as borrowed; it also keeps
// that memory alive as long as the bitmap.
BitmapPtr Bitmap::Wrap(SizeU size, DxgiFormat format, AlphaMode alpha, std::uint8_t* data, int pitch,
                       std::shared_ptr<const void> holder)
{
    const int bpp = BytesPerPixel(format);
    if (!bpp || !data || !holder || size.width == 0 || size.height == 0 || size.width > kMaxSide
        || size.height > kMaxSide || std::int64_t(pitch) < std::int64_t(size.width) * bpp)
        return nullptr;
    BitmapPtr b = make(size, format, alpha, data, pitch);
    b->holder_ = std::move(holder);
    return b;
}

Bitmap::~Bitmap()
{
    if (holder_)
        return;
    GiveCachedBlock(data_, std::size_t(byteSize()));
    if (budget_)
        budget_->fetch_add(byteSize());
}

// The data starts at the rectangle's top left pixel, not the bitmap's, so clipping trims just the
// right and bottom. An empty result is a success.
HRESULT Bitmap::CopyFromMemory(const RectU* rect, const void* data, std::uint32_t pitch)
{
    if (!data)
        return E_INVALIDARG;
    knownOpaque_ = false;
    RectU r = rect ? *rect : RectU{0, 0, size_.width, size_.height};
    r.right = std::min(r.right, size_.width);
    r.bottom = std::min(r.bottom, size_.height);
    if (r.left >= r.right || r.top >= r.bottom)
        return S_OK;
    const int bpp = BytesPerPixel(format_);
    const auto* src = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(row(int(y)) + r.left * bpp, src + std::size_t(y - r.top) * pitch, std::size_t(r.right - r.left) * bpp);
    return S_OK;
}

HRESULT Bitmap::CopyFromBitmap(const PointF* destination, const Bitmap& source, const RectU* sourceRect)
{
    if (source.format_ != format_)
        return E_INVALIDARG;
    knownOpaque_ = false;
    RectU r = sourceRect ? *sourceRect : RectU{0, 0, source.size_.width, source.size_.height};
    const std::uint32_t dx = destination ? std::uint32_t(destination->x) : 0;
    const std::uint32_t dy = destination ? std::uint32_t(destination->y) : 0;
    // Clip to the source and to the room left in the target: 50 columns from 10 to 60, placed at
    // 80 in a width of 100, end at 30, so 20 are copied. With no room the rectangle is empty.
    r.right = std::min({r.right, source.size_.width, r.left + (size_.width > dx ? size_.width - dx : 0)});
    r.bottom = std::min({r.bottom, source.size_.height, r.top + (size_.height > dy ? size_.height - dy : 0)});
    if (r.left >= r.right || r.top >= r.bottom)
        return S_OK;
    const int bpp = BytesPerPixel(format_);
    for (std::uint32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(row(int(dy + y - r.top)) + dx * bpp, source.row(int(y)) + r.left * bpp,
                    std::size_t(r.right - r.left) * bpp);
    return S_OK;
}

// The image shares this bitmap's pixels without a copy, so the bitmap must outlive it. Formats
// without a case give a null image.
QImage Bitmap::image()
{
    QImage::Format f = QImage::Format_Invalid;
    switch (format_) {
    case DxgiFormat::B8G8R8A8_UNorm:
        f = alpha_ == AlphaMode::Ignore ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        break;
    case DxgiFormat::R16G16B16A16_UNorm: f = QImage::Format_RGBA64_Premultiplied; break;
    case DxgiFormat::A8_UNorm: f = QImage::Format_Alpha8; break;
    case DxgiFormat::R32G32B32A32_Float: f = QImage::Format_RGBA32FPx4; break;
    case DxgiFormat::R8G8B8A8_UNorm: f = QImage::Format_RGBA8888_Premultiplied; break;
    default: return QImage();
    }
    return QImage(data_, width(), height(), stride_, f);
}

} // namespace gfx
