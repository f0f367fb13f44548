#pragma once

#include "pimage/CAdjustmentLayerEffectChain.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QPainterPath>
#include <QRect>

namespace pimage {

struct LayerCompositeParams {
    CDirect2DContextWrapperPtr wrapper;
    float opacity = 1.0f;
    int blendMode = 0;
    gfx::BitmapPtr background;
    gfx::BitmapPtr layer;
    gfx::BitmapPtr mask;
    std::shared_ptr<EffectChainList> effectChains;
    gfx::Matrix4x4F layerTransform;
    int layerPremultiplied = 1;
    int backgroundPremultiplied = 1;
    int reuseIntermediate = 1;
    QRect targetRect;
    gfx::RectF destinationRect;
    int scaled = 0;
    gfx::SizeU maskSize;
    std::shared_ptr<EffectChainList> underLayerChains;
    gfx::Matrix4x4F underLayerTransform;
    // The background is the caller's own and may be drawn on: a plain
    // source-over then goes straight onto it and returns it.
    int drawInPlace = 0;
};

gfx::BitmapPtr ComposeLayerImage(const LayerCompositeParams& params);
// Whether ComposeLayerImage would write every pixel of the background from
// the layer alone (an opaque picture at full opacity, whole pixels, over
// all of it, nothing else in the way), so that what the background held
// does not matter.
bool LayerReplacesBackground(const LayerCompositeParams& params);
// LayerReplacesBackground with a layer of the background's size and format
// drawn unmoved: the composed pixels are the layer's own bytes.
bool LayerBecomesBackground(const LayerCompositeParams& params);
// The background's pixels ComposeLayerImage may change when it draws in
// place (drawInPlace), as the context's transform stands now: the layer's
// drawn box where it goes source-over straight onto the background, else
// the whole background.
QRect LayerChangesBackground(const LayerCompositeParams& params);
gfx::BitmapPtr ApplyEffectChains(const gfx::BitmapPtr& input, const LayerCompositeParams& params,
                                 const EffectChainList* chains, const gfx::EffectPtr& extra, gfx::DxgiFormat format);
gfx::BitmapPtr DrawImageThroughMask(const gfx::BitmapPtr& image, const LayerCompositeParams& params,
                                    const gfx::BitmapPtr& mask, gfx::SizeU size, float opacity,
                                    const gfx::Matrix3x2F& transform, int premultiplied, float feather);
gfx::BitmapPtr PrepareLayerMask(const gfx::BitmapPtr& mask, const LayerCompositeParams& params, int blur);
gfx::BitmapPtr RenderGeometryMask(const LayerCompositeParams& params, gfx::SizeF size, const QPainterPath& geometry);
std::uint32_t D2DBlendModeFromBlendMode(int blendMode);

} // namespace pimage
