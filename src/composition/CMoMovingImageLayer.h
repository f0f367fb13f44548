#pragma once

#include "composition/CMoImageLayer.h"

// The layer of a video element: its picture changes every frame, so each
// Render uploads into a pooled bitmap that the compositor hands back.
class CMoMovingImageLayer : public CMoImageLayer {
public:
    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    QString GetName() const override { return QStringLiteral("MovingImageLayer"); }
    int IsMovingImageLayer() const override { return 1; }
    int IsStillImageLayer() const override { return 0; }
};
