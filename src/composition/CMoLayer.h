#pragma once

#include "composition/CMoImageAlignee.h"
#include "gfx/Bitmap.h"
#include "pimage/CDIB.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CTElement;
class CImageProperty;
class CTransitionProperty;
class CPropertyLayer;

// What the compositor hands a layer when it asks for its pictures.
struct LayerDrawContext {
    pimage::CDirect2DContextWrapperPtr wrapper;
    QSize projectSize;
    gfx::BitmapPtr target;
    float scale = 1.0f;
    QPoint offset;
    double time = 0;
    // Set to 1 by a layer whose returned bitmap belongs to the wrapper's
    // pool; the caller hands it back after use.
    int* pooled = nullptr;
};

// A layer's placement for one frame size and time: the matrix into the
// bottom-up frame, the opacity in percent and the part of the picture
// drawn (empty: all of it).
struct LayerTransformState {
    gfx::Matrix4x4F matrix;
    float opacity = 100.0f;
    gfx::RectF destination;
};

// Base of every canvas layer: one per element shown in a frame.  The
// cached bitmaps have locks of their own because the preview's workers
// set pictures while the UI thread or a produce run draws; everything
// else is written while the layer stack is built and read under the
// stack's lock.
class CMoLayer : public CMoImageAlignee {
public:
    CMoLayer() = default;
    CMoLayer(const CMoLayer&) = delete;
    CMoLayer& operator=(const CMoLayer&) = delete;
    ~CMoLayer() override;

    int GetAlignId() const override;
    std::vector<gfx::PointF> GetAlignPoints() const override;
    void SetAlignPoints(std::vector<gfx::PointF> points);

    // Pictures for the compositor (none in the base).
    virtual gfx::BitmapPtr Render(const LayerDrawContext& context, float factor);
    virtual gfx::BitmapPtr RenderMask(const LayerDrawContext& context);

    gfx::BitmapPtr GetImage() const;
    void SetImage(gfx::BitmapPtr image);
    void ClearImage();
    gfx::BitmapPtr GetMaskImage() const;
    void SetMaskImage(gfx::BitmapPtr image);
    void ClearMaskImage();

    virtual std::shared_ptr<CImageProperty> GetImagePropertyAt(double time) const;
    virtual int GetBlendMode() const { return 0; }
    virtual float GetOpacityAt(double time) const;
    virtual gfx::Matrix4x4F GetBackdropMatrix(QSize size, double time) const;
    // Placements for the canvas tools, in the frame's upward y axis: without
    // the x and y turns and the perspective, and in full (all-zero in the
    // base).
    virtual gfx::Matrix4x4F GetFlatTransform(QSize frame, double time) const;
    virtual gfx::Matrix4x4F GetTransform(QSize frame, double time) const;
    virtual LayerTransformState GetTransformState(QSize size, double time, float factor) const;
    // The stored look, not a moment of the timeline: the picture of a
    // style preset (none, and the default placement, in the base).
    virtual LayerTransformState GetSnapshotDrawParams(QSize frame) const;
    virtual gfx::BitmapPtr RenderSnapshotImage(const LayerDrawContext& context);
    virtual std::shared_ptr<CTransitionProperty> GetInTransition() const { return nullptr; }
    virtual std::shared_ptr<CTransitionProperty> GetOutTransition() const { return nullptr; }
    virtual std::vector<std::shared_ptr<CPropertyLayer>> GetPropertyLayers() const { return {}; }
    virtual int HasTextEffects() const { return 0; }
    // A text layer with effects draws them around its placed text: placed
    // is the text on a transparent canvas of that size (bottom-up), factor
    // the canvas's reduction from project pixels.  The result is a bitmap
    // of the canvas size, or null when nothing can be drawn; the base
    // gives the placed text back.
    virtual gfx::BitmapPtr LayoutText(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& placed,
                                      QSize canvas, float factor);

    void SetTag(int tag) { tag_ = tag; }
    int GetTag() const { return tag_; }
    // Layers that clicks on the canvas never pick have it cleared.
    void SetHitTestable(int on) { hitTestable_ = on; }
    int IsHitTestable() const { return hitTestable_; }
    void SetSelected(int selected) { selected_ = selected; }
    int IsSelected() const { return selected_; }
    virtual void SetName(const QString& name)
    {
        name_ = name;
        nameChanges_.fetch_add(1, std::memory_order_relaxed);
    }
    virtual QString GetName() const { return name_; }
    // How many names were given to layers so far: lets a layer stack keep
    // what it learnt from its layers' names until one is renamed.
    static std::uint64_t NameChanges() { return nameChanges_.load(std::memory_order_relaxed); }

    virtual int IsCaptionLayer() const { return 0; }
    virtual int IsOverlayLayer() const { return 0; }
    virtual int IsAnnotationLayer() const { return 0; }
    virtual int IsTextLayer() const { return 0; }
    virtual int IsMovingImageLayer() const { return 0; }
    virtual int IsStillImageLayer() const { return 0; }

    void SetOwner(std::shared_ptr<CTElement> owner) { owner_ = std::move(owner); }
    std::shared_ptr<CTElement> GetOwner() const { return owner_; }

    void SetTimeRange(double start, double duration)
    {
        start_ = start;
        duration_ = duration;
    }
    double GetStartTime() const { return start_; }
    double GetDuration() const { return duration_; }

    // The base placement of the picture on the canvas (nothing in the
    // base; the image kinds keep it in the element's image property).
    virtual void SetScale(float x, float y, QSize size);
    virtual void GetScale(float* x, float* y) const;
    virtual void SetOffset(QPoint offset, QSize canvas);
    virtual void SetOffsetEx(QPoint offset, QSize canvas);

    // The picture and mask of the current frame; pending marks a stand-in
    // that waits for its decoded frame.
    virtual void SetDIB(pimage::CDIBRef image, int pending, int version);
    virtual pimage::CDIBRef GetDIB(int version) const;
    virtual QRect GetDIBRect(int version) const;
    virtual int IsReady() const { return 0; }
    virtual void SetMaskDIB(pimage::CDIBRef mask, int version);
    virtual pimage::CDIBRef GetMaskDIB() const;

private:
    static inline std::atomic<std::uint64_t> nameChanges_{0};
    mutable std::mutex imageLock_; // guards image_
    mutable std::mutex maskLock_;  // guards mask_
    gfx::BitmapPtr image_;
    gfx::BitmapPtr mask_;
    int tag_ = 1;
    int selected_ = 0;
    int hitTestable_ = 1;
    double start_ = 0;
    double duration_ = 0;
    QString name_;
    std::shared_ptr<CTElement> owner_;
    std::vector<gfx::PointF> points_;
};

using MoLayerPtr = std::shared_ptr<CMoLayer>;
