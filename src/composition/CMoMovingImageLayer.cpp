#include "composition/CMoMovingImageLayer.h"

gfx::BitmapPtr CMoMovingImageLayer::Render(const LayerDrawContext& context, float)
{
    // A picture someone stored stands; a decoded frame is uploaded anew
    // into the pool on every call and never kept.
    if (gfx::BitmapPtr cached = GetImage())
        return cached;
    return upload(context, 1);
}
