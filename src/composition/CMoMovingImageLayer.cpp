#include "composition/CMoMovingImageLayer.h"

gfx::BitmapPtr CMoMovingImageLayer::Render(const LayerDrawContext& context, float)
{
    // A picture someone stored stands.
    if (gfx::BitmapPtr cached = GetImage())
        return cached;
    const pimage::CDIBRef picture = GetDIB(0);
    std::lock_guard<std::mutex> lock(keptLock_);
    // A decoded frame's rows are read in place: nothing to keep.
    if (picture.IsEmpty() || picture->IsBorrowed() || !context.wrapper) {
        kept_ = KeptUpload();
        return upload(context, 1);
    }
    if (kept_.picture == picture && kept_.wrapper.lock() == context.wrapper) {
        if (kept_.bitmap)
            return kept_.bitmap;
        // The second time in a row: kept from now on, so never the pool's.
        kept_.bitmap = upload(context, 0);
        return kept_.bitmap;
    }
    kept_ = KeptUpload{picture, context.wrapper, nullptr};
    return upload(context, 1);
}
