/*
 * Gives a canvas layer its neutral behaviour and keeps the two cached bitmaps, picture and mask,
 * that derived layers fill after an upload and clear when their source changes. Each bitmap has
 * its own mutex, held just for the exchange or copy of the pointer. The virtual methods here draw
 * nothing, ignore placements and return defaults, so a derived layer overrides what it supports.
 */
#include "composition/CMoLayer.h"

#include "model/elements/CTElement.h"
#include "model/properties/CImageProperty.h"

CMoLayer::~CMoLayer() = default;

// The owner's id, or -1 for a layer without an element.
int CMoLayer::GetAlignId() const
{
    return owner_ ? owner_->GetId() : -1;
}

std::vector<gfx::PointF> CMoLayer::GetAlignPoints() const
{
    return points_;
}

void CMoLayer::SetAlignPoints(std::vector<gfx::PointF> points)
{
    points_ = std::move(points);
}

gfx::BitmapPtr CMoLayer::Render(const LayerDrawContext&, float)
{
    return nullptr;
}

gfx::BitmapPtr CMoLayer::RenderMask(const LayerDrawContext&)
{
    return nullptr;
}

gfx::BitmapPtr CMoLayer::GetImage() const
{
    std::lock_guard<std::mutex> lock(imageLock_);
    return image_;
}

void CMoLayer::SetImage(gfx::BitmapPtr image)
{
    // Declared before the lock and so destroyed after it: the previous bitmap's reference is let
    // go once imageLock_ is free, and a costly release does not hold up other threads.
    gfx::BitmapPtr old;
    std::lock_guard<std::mutex> lock(imageLock_);
    old = std::move(image_);
    image_ = std::move(image);
}

void CMoLayer::ClearImage()
{
    SetImage(nullptr);
}

gfx::BitmapPtr CMoLayer::GetMaskImage() const
{
    std::lock_guard<std::mutex> lock(maskLock_);
    return mask_;
}

void CMoLayer::SetMaskImage(gfx::BitmapPtr image)
{
    std::lock_guard<std::mutex> lock(maskLock_);
    mask_ = std::move(image);
}

void CMoLayer::ClearMaskImage()
{
    SetMaskImage(nullptr);
}

std::shared_ptr<CImageProperty> CMoLayer::GetImagePropertyAt(double) const
{
    return nullptr;
}

float CMoLayer::GetOpacityAt(double) const
{
    return 100.0f;
}

namespace {
gfx::Matrix4x4F zeroMatrix()
{
    gfx::Matrix4x4F zero;
    // Clearing the diagonal is enough, as the code relies on a fresh matrix being the identity.
    // The zero matrix tells a caller that the layer has no placement, which an identity could not.
    zero._11 = zero._22 = zero._33 = zero._44 = 0;
    return zero;
}
} // namespace

gfx::Matrix4x4F CMoLayer::GetBackdropMatrix(QSize, double) const
{
    return zeroMatrix();
}

gfx::Matrix4x4F CMoLayer::GetFlatTransform(QSize, double) const
{
    return zeroMatrix();
}

gfx::Matrix4x4F CMoLayer::GetTransform(QSize, double) const
{
    return zeroMatrix();
}

LayerTransformState CMoLayer::GetTransformState(QSize, double, float) const
{
    return LayerTransformState();
}

LayerTransformState CMoLayer::GetSnapshotDrawParams(QSize) const
{
    return LayerTransformState();
}

gfx::BitmapPtr CMoLayer::RenderSnapshotImage(const LayerDrawContext&)
{
    return nullptr;
}

void CMoLayer::SetScale(float, float, QSize) {}

void CMoLayer::GetScale(float*, float*) const {}

void CMoLayer::SetOffset(QPoint, QSize) {}

void CMoLayer::SetOffsetEx(QPoint, QSize) {}

void CMoLayer::SetDIB(pimage::CDIBRef, int, int) {}

pimage::CDIBRef CMoLayer::GetDIB(int) const
{
    return pimage::CDIBRef();
}

QRect CMoLayer::GetDIBRect(int) const
{
    return QRect();
}

void CMoLayer::SetMaskDIB(pimage::CDIBRef, int) {}

pimage::CDIBRef CMoLayer::GetMaskDIB() const
{
    return pimage::CDIBRef();
}

// Without effects the placed text is already the result, so the same bitmap is returned and no
// copy is made.
gfx::BitmapPtr CMoLayer::LayoutText(const pimage::CDirect2DContextWrapperPtr&, const gfx::BitmapPtr& placed, QSize,
                                    float)
{
    return placed;
}
