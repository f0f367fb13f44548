#include "composition/CMoMovingImageLayer.h"

gfx::BitmapPtr CMoMovingImageLayer::Render(const LayerDrawContext& context, float)
{
    return upload(context, 1);
}
