/*
 * Gives a region effect the frame composed so far as its picture, together with a mask of the
 * region. Render maps the four corners of the cropped picture into the frame, fills the shape
 * between them and keeps the resulting mask beside the size, crop and matrix it was built from.
 * Later calls with the same inputs reuse that mask. GetPropertyLayers supplies the one mosaic row
 * that belongs to the region, or nothing when a link on the way to it is absent.
 */
#include "composition/CMoAnnotationLayer.h"

#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CImageProperty.h"
#include "pimage/LayerComposition.h"

#include <QPainterPath>
#include <cmath>

namespace {

// Serves only to compare crops: left edges of 10.2 and 10.9 both become 10, so a shift within one
// pixel does not cause a new mask.
QRect wholePixels(const gfx::RectF& r)
{
    return QRect(QPoint(int(r.left), int(r.top)), QPoint(int(r.right), int(r.bottom)));
}

} // namespace

std::vector<std::shared_ptr<CPropertyLayer>> CMoAnnotationLayer::GetPropertyLayers() const
{
    const auto owner = GetOwner();
    const CPropertyController* c = owner ? owner->GetController() : nullptr;
    const auto& a = c ? c->GetAnnotationProperty() : nullptr;
    if (!a || !a->GetMosaicLayer())
        return {};
    return {a->GetMosaicLayer()};
}

gfx::BitmapPtr CMoAnnotationLayer::Render(const LayerDrawContext& context, float)
{
    if (gfx::BitmapPtr cached = GetImage())
        return cached;
    const QSize picture = pictureSize();
    if (picture.isEmpty() || !context.wrapper)
        return nullptr;
    if (!context.target) {
        // First in the frame: nothing below to blur, its own picture shows.
        return upload(context, 1);
    }
    gfx::Matrix4x4F scale;
    // Project coordinates are scaled first and then offset: with scale 0.5 and offset 20, x = 100
    // lands at 70.
    scale._11 = scale._22 = context.scale;
    scale._41 = float(context.offset.x());
    scale._42 = float(context.offset.y());
    const gfx::Matrix4x4F m = MultiplyMatrix4x4F(GetTransform(context.projectSize, context.time), scale);
    gfx::RectF crop{0, 0, float(picture.width()), float(picture.height())};
    if (const auto p = GetImagePropertyAt(0)) {
        // Over the bottom-up picture, as the compositor crops it.
        crop = VisibleCropRect(float(picture.width()), float(picture.height()), p->transform);
    }
    const QSize size(context.target->width(), context.target->height());
    if (!GetMaskImage() || size != maskSize_ || !(m == maskMatrix_) || wholePixels(crop) != wholePixels(maskCrop_)) {
        const gfx::PointF corners[4] = {gfx::TransformPoint4x4(m, {crop.left, crop.top}),
                                        gfx::TransformPoint4x4(m, {crop.right, crop.top}),
                                        gfx::TransformPoint4x4(m, {crop.right, crop.bottom}),
                                        gfx::TransformPoint4x4(m, {crop.left, crop.bottom})};
        // A projection can send a corner to infinity, which no path can hold. The layer then draws
        // nothing, and the stored mask and its keys stay as they were.
        for (const gfx::PointF& c : corners)
            if (!std::isfinite(c.x) || !std::isfinite(c.y))
                return nullptr;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(corners[3].x, corners[3].y);
        for (const gfx::PointF& c : corners)
            path.lineTo(c.x, c.y);
        path.closeSubpath();
        pimage::LayerCompositeParams params;
        params.wrapper = context.wrapper;
        gfx::BitmapPtr mask = pimage::RenderGeometryMask(
            params, gfx::SizeF{float(size.width()), float(size.height())}, path);
        if (!mask)
            return nullptr;
        // The keys change only once a mask exists, so a failed build is tried again on the next
        // call.
        SetMaskImage(mask);
        maskSize_ = size;
        maskCrop_ = crop;
        maskMatrix_ = m;
        ++maskBuilds_;
    }
    // The frame below is the compositor's own bitmap: it is handed back
    // as it is and never marked for the pool.
    return context.target;
}
