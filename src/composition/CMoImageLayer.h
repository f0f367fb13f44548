#pragma once

#include "composition/CMoLayer.h"
#include "engine/KerboVEMediaSample.h"
#include "pimage/CDIBAndCachedVersions.h"

class CPropertyController;

// The layer of a still-image element, and the base of the video kinds.
// It keeps no geometry: every placement comes from the element's image
// property at the asked time and the size of the frame being composed.
class CMoImageLayer : public CMoLayer {
public:
    CMoImageLayer();
    ~CMoImageLayer() override;

    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    gfx::BitmapPtr RenderMask(const LayerDrawContext& context) override;

    std::shared_ptr<CImageProperty> GetImagePropertyAt(double time) const override;
    int GetBlendMode() const override;
    float GetOpacityAt(double time) const override;
    gfx::Matrix4x4F GetBackdropMatrix(QSize size, double time) const override;
    LayerTransformState GetTransformState(QSize size, double time, float factor) const override;
    std::shared_ptr<CTransitionProperty> GetInTransition() const override;
    std::shared_ptr<CTransitionProperty> GetOutTransition() const override;
    std::vector<std::shared_ptr<CPropertyLayer>> GetPropertyLayers() const override;

    void SetName(const QString&) override {}
    QString GetName() const override { return QStringLiteral("ImageLayer"); }
    int IsStillImageLayer() const override { return 1; }

    void SetScale(float x, float y, QSize size) override;
    void GetScale(float* x, float* y) const override;
    void SetOffset(QPoint offset, QSize canvas) override;
    void SetOffsetEx(QPoint offset, QSize canvas) override;

    void SetDIB(pimage::CDIBRef image, int pending, int version) override;
    pimage::CDIBRef GetDIB(int version) const override;
    QRect GetDIBRect(int version) const override;
    int IsReady() const override;
    void SetMaskDIB(pimage::CDIBRef mask, int version) override;
    pimage::CDIBRef GetMaskDIB() const override;
    // The picture together with which frame of which file it is, as the
    // decoder knew it (a video's frame); SetDIB forgets the frame.
    void SetFramePicture(pimage::CDIBRef image, KerboVE::SourceFrame source);
    // The size of the picture the layer shows, for its placement while it
    // holds none (off screen, or waiting for its frame).
    void SetPictureSize(QSize size);
    // The size the layer is placed by: the media's (at the preview's
    // proxy), also while it holds a picture decoded smaller.
    QSize PlacementSize() const;
    // Bytes of pixels the layer holds (its picture and mask).
    std::size_t HeldPictureBytes() const;
    pimage::CDIBRef GetFramePicture(KerboVE::SourceFrame* source) const;

    // Placements for the canvas tools: without the x and y turns and the
    // perspective, and in full.
    gfx::Matrix4x4F GetFlatTransform(QSize frame, double time) const override;
    gfx::Matrix4x4F GetTransform(QSize frame, double time) const override;
    // The full placement scaled so that the picture covers the frame's
    // diagonal at any turn: where a backdrop filter draws.
    gfx::Matrix4x4F GetCoverTransform(QSize frame, double time) const;

protected:
    CPropertyController* controller() const;
    // The image property the base placement lives in, or null.
    std::shared_ptr<CImageProperty> targetImageProperty() const;
    QSize pictureSize() const;
    // The property's placement of a picture of that size: every matrix
    // maps the held picture's own pixels.
    gfx::Matrix4x4F placed(const CImageProperty& p, QSize picture, QSize frame) const;
    gfx::BitmapPtr upload(const LayerDrawContext& context, int pooled);
    // The mask: the cached bitmap, else an upload, kept unless pooled.
    gfx::BitmapPtr uploadMask(const LayerDrawContext& context, int pooled);

private:
    mutable std::mutex pictureLock_; // guards picture_, source_ and pending_
    mutable std::mutex maskHolderLock_; // guards mask_
    std::shared_ptr<pimage::CDIBAndCachedVersions> picture_;
    std::shared_ptr<pimage::CDIBAndCachedVersions> mask_;
    int pending_ = 0;
    QSize size_{0, 0}; // the placement's picture size while picture_ is empty
    KerboVE::SourceFrame source_; // what picture_ is, when known
};

// The internal fit of an image property: its offset on a canvas of that
// size, and its scales read out (null: nothing is done).
void SetInternalOffset(CImageProperty* p, QPoint offset, QSize canvas);
void GetInternalScale(const CImageProperty* p, float* x, float* y);

// The element's filter rows, in their order.
std::vector<std::shared_ptr<CPropertyLayer>> FilterRowsOf(const CPropertyController* controller);

struct ImageTransform;
// The part of a w x h picture that the crop fractions leave, over the
// bottom-up picture the compositor draws from.
gfx::RectF VisibleCropRect(float w, float h, const ImageTransform& t);

// Matrices of the model (row by row) in the render layer's record.
gfx::Matrix4x4F ToMatrix4x4F(const std::array<float, 16>& m);
gfx::Matrix4x4F MultiplyMatrix4x4F(const gfx::Matrix4x4F& a, const gfx::Matrix4x4F& b);
