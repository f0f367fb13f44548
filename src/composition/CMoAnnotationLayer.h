#pragma once

#include "composition/CMoImageLayer.h"

// The layer of a blur or mosaic annotation: it draws the frame composed
// so far through a mask of its quadrilateral, and the compositor applies
// the annotation's effect inside it.  The mask is rebuilt only when the
// frame size, the placement or the crop changes.
class CMoAnnotationLayer : public CMoImageLayer {
public:
    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    // The region's own mosaic row, which the controller keeps apart from
    // the element's filter rows.
    std::vector<std::shared_ptr<CPropertyLayer>> GetPropertyLayers() const override;
    QString GetName() const override { return QStringLiteral("AnnotationLayer"); }
    int IsAnnotationLayer() const override { return 1; }
    int IsStillImageLayer() const override { return 0; }
    int IsReady() const override { return GetDIB(0).IsEmpty() ? 0 : 1; }

    // Test probe: how often the mask was drawn.
    int MaskBuilds() const { return maskBuilds_; }

private:
    QSize maskSize_;
    gfx::RectF maskCrop_;
    gfx::Matrix4x4F maskMatrix_;
    int maskBuilds_ = 0;
};
