#pragma once

#include "gfx/Types.h"

#include <QImage>
#include <atomic>
#include <memory>

namespace gfx {

// A CPU surface: premultiplied BGRA 8-bit (memory-identical to
// QImage::Format_ARGB32_Premultiplied), premultiplied RGBA 16-bit
// (Format_RGBA64_Premultiplied), A8 masks or float RGBA tables.
class Bitmap {
public:
    // Null when the size is out of range or memory cannot be had.  Data, when
    // given, is copied row by row with the pitch.
    static std::shared_ptr<Bitmap> Create(SizeU size, DxgiFormat format, AlphaMode alpha, std::uint32_t options,
                                          const void* data = nullptr, std::uint32_t pitch = 0,
                                          std::shared_ptr<std::atomic<std::int64_t>> budget = nullptr);
    // A bitmap over rows someone else owns (a decoded frame), nothing
    // copied; the holder keeps that memory alive for as long as the bitmap
    // lives, on whichever thread drops it last.  Null for a size out of
    // range, no rows, or a pitch shorter than a row.
    static std::shared_ptr<Bitmap> Wrap(SizeU size, DxgiFormat format, AlphaMode alpha, std::uint8_t* data,
                                        int pitch, std::shared_ptr<const void> holder);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    SizeU GetPixelSize() const { return size_; }
    SizeF GetSize() const { return {float(size_.width), float(size_.height)}; }
    int width() const { return int(size_.width); }
    int height() const { return int(size_.height); }
    DxgiFormat GetFormat() const { return format_; }
    AlphaMode GetAlphaMode() const { return alpha_; }
    std::uint32_t GetOptions() const { return options_; }
    int stride() const { return stride_; }
    std::int64_t byteSize() const { return std::int64_t(stride_) * size_.height; }

    std::uint8_t* row(int y) { return data_ + std::ptrdiff_t(y) * stride_; }
    const std::uint8_t* row(int y) const { return data_ + std::ptrdiff_t(y) * stride_; }
    std::uint8_t* bits() { return data_; }

    // Copies rows in; the rectangle (null: the whole bitmap) is clipped.
    HRESULT CopyFromMemory(const RectU* destination, const void* data, std::uint32_t pitch);
    HRESULT CopyFromBitmap(const PointF* destination, const Bitmap& source, const RectU* sourceRect);

    // A QImage over this bitmap's memory (no copy) for QPainter; null for
    // formats Qt has no twin for.
    QImage image();

    // Set by whoever knows every pixel's alpha is full (a picture decoded
    // from a format without alpha), so that blends may copy it and nobody
    // scans it.  Copying rows in clears it.
    bool IsKnownOpaque() const { return knownOpaque_; }
    void SetKnownOpaque(bool opaque) { knownOpaque_ = opaque; }

private:
    Bitmap() = default;
    static std::shared_ptr<Bitmap> make(SizeU size, DxgiFormat format, AlphaMode alpha, std::uint8_t* data,
                                        int stride);
    SizeU size_;
    DxgiFormat format_ = DxgiFormat::Unknown;
    AlphaMode alpha_ = AlphaMode::Premultiplied;
    std::uint32_t options_ = 0;
    int stride_ = 0;
    std::uint8_t* data_ = nullptr;
    std::shared_ptr<std::atomic<std::int64_t>> budget_;
    std::shared_ptr<const void> holder_; // set for wrapped rows, which are not ours to free
    bool knownOpaque_ = false;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

} // namespace gfx
