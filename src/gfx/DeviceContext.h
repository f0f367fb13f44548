#pragma once

#include "gfx/Bitmap.h"
#include "gfx/Effect.h"

#include <QPainterPath>
#include <QRect>
#include <QTransform>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace gfx {

// Makes effects by class id; the program's own effects register here before
// they are created.  An id without a registration cannot be created.
class Factory {
public:
    using Creator = std::function<EffectPtr()>;
    HRESULT RegisterEffect(const std::string& classId, Creator creator);
    bool IsRegistered(const std::string& classId) const;
    HRESULT CreateEffect(const std::string& classId, EffectPtr* effect) const;

private:
    mutable std::mutex mutex_; // guards creators_
    std::map<std::string, Creator> creators_;
};

// A brush: a solid colour, or an image tiled over a source rectangle.
struct Brush {
    ColorF color{0, 0, 0, 1};
    BitmapPtr image;          // null: solid colour
    RectF sourceRect;         // the tile, in image pixels
    ExtendMode extendX = ExtendMode::Wrap;
    ExtendMode extendY = ExtendMode::Wrap;
    float opacity = 1.0f;
};

// The CPU device context: a target bitmap, a 3x2 transform and the drawing
// operations the compositor uses.  One thread draws at a time.
class DeviceContext {
public:
    explicit DeviceContext(std::shared_ptr<Factory> factory);

    void BeginDraw();
    HRESULT EndDraw();
    void Flush() {}

    void SetTarget(BitmapPtr target) { target_ = std::move(target); }
    BitmapPtr GetTarget() const { return target_; }
    void SetTransform(const Matrix3x2F& m) { transform_ = m; }
    Matrix3x2F GetTransform() const { return transform_; }
    void SetAntialiasMode(AntialiasMode mode) { antialias_ = mode; }
    AntialiasMode GetAntialiasMode() const { return antialias_; }

    void Clear(const ColorF& color = ColorF{0, 0, 0, 0});
    // Draws an image (a bitmap or an effect's output) source-over at an offset.
    void DrawImage(const Surface& image, PointF offset = {}, const RectF* imageRect = nullptr,
                   Interpolation interpolation = Interpolation::Linear);
    void DrawImage(const EffectPtr& effect, PointF offset = {}, const RectF* imageRect = nullptr,
                   Interpolation interpolation = Interpolation::Linear);
    // Draws the source rectangle into the destination rectangle with opacity,
    // bilinear filtering and an optional perspective transform.
    void DrawBitmap(const BitmapPtr& bitmap, const RectF* destination, float opacity, Interpolation interpolation,
                    const RectF* source, const Matrix4x4F* perspective);
    // The pixels of a target of the given size that DrawBitmap with these
    // rectangles and this context's transform may write (none when it
    // would draw nothing): a caller that keeps track of what changed.
    QRect DrawBitmapBounds(SizeU bitmap, const RectF* destination, const RectF* source,
                           const Matrix4x4F* perspective, SizeU target) const;
    void FillRectangle(const RectF& rect, const Brush& brush);
    void FillOpacityMask(const BitmapPtr& mask, const Brush& brush, const RectF* destination, const RectF* source);
    void FillGeometry(const QPainterPath& path, const Brush& brush);

    HRESULT CreateBitmap(SizeU size, const void* data, std::uint32_t pitch, DxgiFormat format, AlphaMode alpha,
                         std::uint32_t options, BitmapPtr* out);
    HRESULT CreateEffect(const std::string& classId, EffectPtr* out);

    bool IsBufferPrecisionSupported(BufferPrecision precision) const;
    // Makes the context behave like a device without 16-bit buffers.
    void SetSixteenBitPrecisionForTests(bool supported) { sixteenBit_ = supported; }
    // Caps the memory of bitmaps this context makes (0: no cap); past it
    // CreateBitmap fails with E_OUTOFMEMORY like an exhausted device.
    void SetMemoryBudget(std::int64_t bytes);

    std::shared_ptr<Factory> GetFactory() const { return factory_; }

private:
    template <typename ColorAt>
    void paint(int x0, int y0, int x1, int y1, ColorAt&& colorAt);
    // DrawBitmap between premultiplied BGRA 8-bit bitmaps, in integers, over
    // the target box [x0, x1) x [y0, y1).
    bool fillOpacityMask8(const Bitmap* mask, const Brush& brush, const RectF& src, const RectF& dst, int x0, int y0,
                          int x1, int y1);
    void drawBitmap8(const Bitmap& bitmap, const RectF& source, const QTransform& total, const QTransform& inverse,
                     float opacity, int x0, int y0, int x1, int y1);
    // The target's pixels a drawing of src into dst may reach (empty when
    // nothing is drawn), with the whole transform it draws by.
    QRect drawnBounds(const RectF& src, const RectF& dst, const Matrix4x4F* perspective, SizeU target,
                      QTransform* total) const;

    std::shared_ptr<Factory> factory_;
    BitmapPtr target_;
    Matrix3x2F transform_;
    AntialiasMode antialias_ = AntialiasMode::PerPrimitive;
    bool drawing_ = false;
    bool sixteenBit_ = true;
    std::shared_ptr<std::atomic<std::int64_t>> budget_;
};

} // namespace gfx
