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

private:
    Bitmap() = default;
    SizeU size_;
    DxgiFormat format_ = DxgiFormat::Unknown;
    AlphaMode alpha_ = AlphaMode::Premultiplied;
    std::uint32_t options_ = 0;
    int stride_ = 0;
    std::uint8_t* data_ = nullptr;
    std::shared_ptr<std::atomic<std::int64_t>> budget_;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

} // namespace gfx
