/*
 * Places an overlay's picture by a fit kept in the layer itself: SetScale and SetOffset store it,
 * and GetTransform turns it into a scale and a shift that depend on neither the frame size nor the
 * time. GetTransformState adds the whole picture as the destination rectangle.
 */
#include "composition/CMoOverlayLayer.h"

#include "model/elements/CTOverlay.h"

gfx::BitmapPtr CMoOverlayLayer::RenderMask(const LayerDrawContext& context)
{
    return uploadMask(context, 1);
}

int CMoOverlayLayer::GetBlendMode() const
{
    const auto overlay = std::dynamic_pointer_cast<CTOverlay>(GetOwner());
    return overlay && overlay->GetOverlayItem() ? overlay->GetOverlayItem()->blendMode : 0;
}

gfx::Matrix4x4F CMoOverlayLayer::GetTransform(QSize, double) const
{
    float sx = fitScaleX_, sy = fitScaleY_;
    const QSize picture = pictureSize();
    // The fit was made for another picture size: scaled to this one.
    if (!picture.isEmpty() && !fitSize_.isNull() && fitSize_ != picture) {
        // A fit of 0.5 made for a width of 1920 gives a picture 960 wide 0.5 * 1920 / 960 = 1.0:
        // it still covers 960 units.
        sx = sx * float(fitSize_.width()) / float(picture.width());
        sy = sy * float(fitSize_.height()) / float(picture.height());
    }
    gfx::Matrix4x4F m;
    m._11 = sx;
    m._22 = sy;
    m._41 = float(fitOffset_.x());
    m._42 = float(fitOffset_.y());
    return m;
}

LayerTransformState CMoOverlayLayer::GetTransformState(QSize size, double time, float) const
{
    LayerTransformState state;
    state.matrix = GetTransform(size, time);
    const QSize picture = pictureSize();
    if (!picture.isEmpty())
        state.destination = gfx::RectF{0, 0, float(picture.width()), float(picture.height())};
    return state;
}

void CMoOverlayLayer::SetScale(float x, float y, QSize size)
{
    fitScaleX_ = x;
    fitScaleY_ = y;
    // A size with a zero side replaces the scales but keeps the earlier size, so GetTransform
    // never rescales from a zero side.
    if (size.width() != 0 && size.height() != 0)
        fitSize_ = size;
}

void CMoOverlayLayer::GetScale(float* x, float* y) const
{
    if (x)
        *x = fitScaleX_;
    if (y)
        *y = fitScaleY_;
}

void CMoOverlayLayer::SetOffset(QPoint offset, QSize)
{
    fitOffset_ = offset;
}
