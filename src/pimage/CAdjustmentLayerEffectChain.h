#pragma once

#include "gfx/Effect.h"

#include <memory>
#include <vector>

namespace pimage {

// One effect of an adjustment chain and the input that receives the image
// (-1: not connected).
struct CAdjustmentLayerEffect {
    virtual ~CAdjustmentLayerEffect() = default; // kinds add what their entry keeps alive
    gfx::EffectPtr effect;
    int inputIndex = -1;
    static std::shared_ptr<CAdjustmentLayerEffect> Create() { return std::make_shared<CAdjustmentLayerEffect>(); }
};

struct CAdjustmentLayerEffectChain {
    std::vector<std::shared_ptr<CAdjustmentLayerEffect>> entries;
    static std::shared_ptr<CAdjustmentLayerEffectChain> Create() { return std::make_shared<CAdjustmentLayerEffectChain>(); }
};

using EffectChainList = std::vector<std::shared_ptr<CAdjustmentLayerEffectChain>>;

// What the compositor passes when it asks settings for their effect; values
// that change per frame travel here, never as writes into shared settings.
struct AdjustmentRenderInfo {
    float Scale = 1.0f;
    int Width = 0;
    int Height = 0;
    float Progress = 0.0f;
    float PortionMosaicScale = 1.0f;
};

} // namespace pimage
