#pragma once

#include "composition/CMoImageLayer.h"

#include <memory>
#include <mutex>

// The layer of a video element: its picture changes every frame, so each
// Render uploads into a pooled bitmap that the compositor hands back.  A
// picture handed over again and again (a neighbour's boundary frame through
// a transition) keeps its one upload.
class CMoMovingImageLayer : public CMoImageLayer {
public:
    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    QString GetName() const override { return QStringLiteral("MovingImageLayer"); }
    int IsMovingImageLayer() const override { return 1; }
    int IsStillImageLayer() const override { return 0; }

private:
    // The last picture uploaded, and its upload once it came again.
    struct KeptUpload {
        pimage::CDIBRef picture;
        std::weak_ptr<pimage::CDirect2DContextWrapper> wrapper;
        gfx::BitmapPtr bitmap;
    };
    std::mutex keptLock_; // guards kept_
    KeptUpload kept_;
};
