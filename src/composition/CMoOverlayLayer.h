#pragma once

#include "composition/CMoMovingImageLayer.h"

// The layer of an overlay element: a video with an optional mask video,
// placed by a fit of its own (set when the stack is built) rather than by
// an image property.
class CMoOverlayLayer : public CMoMovingImageLayer {
public:
    gfx::BitmapPtr RenderMask(const LayerDrawContext& context) override;
    int GetBlendMode() const override;
    gfx::Matrix4x4F GetTransform(QSize frame, double time) const override;
    LayerTransformState GetTransformState(QSize size, double time, float factor) const override;
    QString GetName() const override { return QStringLiteral("OverlayLayer"); }
    int IsOverlayLayer() const override { return 1; }

    void SetScale(float x, float y, QSize size) override;
    void GetScale(float* x, float* y) const override;
    void SetOffset(QPoint offset, QSize canvas) override;
    void SetOffsetEx(QPoint offset, QSize canvas) override { SetOffset(offset, canvas); }

    QSize FitSize() const { return fitSize_; }

private:
    QSize fitSize_{0, 0};
    float fitScaleX_ = 1.0f, fitScaleY_ = 1.0f;
    QPoint fitOffset_;
};
