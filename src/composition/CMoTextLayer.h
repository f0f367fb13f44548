#pragma once

#include "composition/CMoLayer.h"
#include "model/properties/CTextStyleData.h"

#include <optional>

class CTextProperty;
class CPropertyController;

// The effects of a text drawn over the placed text, kept for the next
// frame: the same glyphs again, anywhere on the canvas by whole pixels,
// take the effects drawn before, moved along.  Effects do not depend on
// where the text stands while their reach stays inside the canvas, so
// the result is the one a fresh drawing gives.  Used under the layer
// stack's lock.
class CTextEffectsCache {
public:
    // As DrawTextEffects; the same bitmap again for the same placed text.
    gfx::BitmapPtr Draw(const CTextStyleData& style, const gfx::BitmapPtr& placed, float scale, bool bottomUp);
    void Clear();
    // Test probe: how often the effects were run.
    int Runs() const { return runs_; }

private:
    struct Kept;
    std::shared_ptr<Kept> kept_;
    int runs_ = 0;
};

// The layer of a text element: its styled text drawn into the text's frame
// box (DrawTextLayerPicture), top-down, placed by the text's transform with
// the frame's scale already in the picture.  Laid out on the thread that
// renders, so produce and preview draw text off the UI thread.  A text
// without animations keeps its picture until its look changes.
class CMoTextLayer : public CMoLayer {
public:
    int IsTextLayer() const override { return 1; }
    QString GetName() const override { return QStringLiteral("TextLayer"); }
    void SetName(const QString&) override {}
    int IsReady() const override { return 1; }

    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    std::shared_ptr<CImageProperty> GetImagePropertyAt(double time) const override;
    int GetBlendMode() const override;
    float GetOpacityAt(double time) const override;
    // The text's placement in a frame of the size: in project pixels for
    // the project's size; on a larger canvas, reduced by the factor and
    // centred on the canvas as the project is.
    LayerTransformState GetTransformState(QSize size, double time, float factor) const override;
    // The stored text, not a moment of it: no behaviours, never cached.
    LayerTransformState GetSnapshotDrawParams(QSize frame) const override;
    gfx::BitmapPtr RenderSnapshotImage(const LayerDrawContext& context) override;
    // The transform of the text in effect for the tools, without the fit
    // the compositor gives the box.
    gfx::Matrix4x4F GetFlatTransform(QSize frame, double time) const override;
    gfx::Matrix4x4F GetTransform(QSize frame, double time) const override;
    // A text takes transitions at its ends as the picture kinds do.
    std::shared_ptr<CTransitionProperty> GetInTransition() const override;
    std::shared_ptr<CTransitionProperty> GetOutTransition() const override;
    // A text's filters draw as a picture's do.
    std::vector<std::shared_ptr<CPropertyLayer>> GetPropertyLayers() const override;
    // The frame box of the stored text (the tools' picture rectangle).
    QRect GetDIBRect(int version) const override;
    // A text's scale lives in its frame: the internal scale stays 1.
    void SetScale(float x, float y, QSize size) override;
    void GetScale(float* x, float* y) const override;
    void SetOffset(QPoint offset, QSize canvas) override;
    // Centres the stored frame box on a canvas of that size and takes the
    // style's own offsets; the given offset is not used.
    void SetOffsetEx(QPoint offset, QSize canvas) override;
    // The placed text (a frame-size picture) enlarged about the frame's
    // centre until the text's box covers the frame's diagonal: where the
    // filters that draw beneath the text draw.
    gfx::Matrix4x4F GetBackdropMatrix(QSize size, double time) const override;

    int HasTextEffects() const override;
    // Test probe: how often the effects were run.
    int EffectRuns() const { return effects_.Runs(); }
    // The switched-on effects of the stored style around the placed text.
    gfx::BitmapPtr LayoutText(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& placed,
                              QSize canvas, float factor) override;

private:
    CPropertyController* controller() const;
    std::shared_ptr<CTextProperty> textPropertyAt(double time) const;
    std::shared_ptr<CTextProperty> storedTextProperty() const;
    CImageProperty* storedTransform() const;
    // The frame box in design pixels, before the transform's scale (the
    // text's own box for a frame never measured).
    QSize designBox(const CTextProperty& property) const;
    bool animated() const;
    // The box centred in the project and placed by the rest of the
    // transform, reduced by factor onto a canvas of size; with the
    // behaviours at that time when one is given.
    LayerTransformState placeBox(const CImageProperty& source, QSize box, QSize project, QSize size, float factor,
                                 const double* behavioursAt) const;

    // Set and read under the layer stack's lock.
    QSize picture_;
    QSize project_;
    QSize snapshot_; // the last snapshot's box
    // What the cached picture shows: its style and the transform's scales.
    struct Look {
        CTextStyleData style;
        float xScale = 1, yScale = 1;
    };
    std::optional<Look> cachedLook_;
    CTextEffectsCache effects_;
};


// The text effects of a style as one chain over the text (a premultiplied
// bitmap; the rows run bottom-up when bottomUp is set), with pixel values
// scaled by scale; null when no effect is on.  Run in the fixed order inner
// glow, inner shadow, bevel, outline, blur, shadow, each over the previous
// result.
gfx::EffectPtr BuildTextEffects(const CTextStyleData& style, const gfx::BitmapPtr& text, float scale, bool bottomUp);
// The same chain drawn: run over the part of the text's picture the
// glyphs and the effects' reach cover, the result of the text's size.
// Null when no effect is on or nothing is drawn.
gfx::BitmapPtr DrawTextEffects(const CTextStyleData& style, const gfx::BitmapPtr& text, float scale, bool bottomUp);
// The offset of a shadow of that distance and angle (degrees, clockwise on
// a y-down canvas), each part rounded half up and cut toward zero.
QPoint TextShadowOffset(int distance, float angle, float scale);
// The bevel light's azimuth for its angle.
float BevelAzimuth(float angle);
// The blend of the inner glow's and inner shadow's modes other than Normal.
std::uint32_t TextEffectBlendMode(int blendMode);
