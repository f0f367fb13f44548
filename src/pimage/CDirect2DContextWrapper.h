#pragma once

#include "gfx/DeviceContext.h"
#include "pimage/CDIB.h"

#include <memory>
#include <mutex>
#include <set>
#include <map>

namespace pimage {

struct CDirect2DReusableBitmap {
    gfx::BitmapPtr bitmap;
    int inUse = 0;
};

// One device context with its factory and a pool of reusable bitmaps, and the
// moves of images between the image core and the render layer.
class CDirect2DContextWrapper {
public:
    CDirect2DContextWrapper(std::shared_ptr<gfx::Factory> factory, std::shared_ptr<gfx::DeviceContext> context);
    ~CDirect2DContextWrapper();

    std::shared_ptr<gfx::DeviceContext> GetDeviceContext() const { return context_; }
    std::shared_ptr<gfx::Factory> GetFactory() const { return factory_; }
    void BeginDraw();
    gfx::HRESULT EndDraw();

    gfx::BitmapPtr GetBlankD2DBitmap(gfx::SizeU size, gfx::DxgiFormat format, std::uint32_t options, int reuse);
    gfx::BitmapPtr GetD2DBitmapFromDIB(const CDIBRef& dib, int reuse, int greyReduction, int premultiply);
    CDIBRef GetDIBFromD2DBitmap(const gfx::BitmapPtr& bitmap, int unpremultiply);
    void ReturnReusableBitmap(gfx::BitmapPtr& bitmap);
    void RecycleReturnedBitmaps();

    // Free pooled bitmaps beyond this many per size are released at each
    // recycle, so a long run does not keep every size it ever used.
    void SetFreeLimitPerSize(int limit) { freeLimit_ = limit; }
    int PoolSize();

private:
    struct SizeLess {
        bool operator()(const gfx::SizeU& a, const gfx::SizeU& b) const
        {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        }
    };
    using Entry = std::shared_ptr<CDirect2DReusableBitmap>;

    std::mutex mutex_; // guards pool_ and returned_
    std::shared_ptr<gfx::Factory> factory_;
    std::shared_ptr<gfx::DeviceContext> context_;
    // A multimap inserts at the end of its key's range, so entries of one
    // size are searched in the order they were made.
    std::multimap<gfx::SizeU, Entry, SizeLess> pool_;
    std::set<Entry> returned_;
    int freeLimit_ = 8;
};

using CDirect2DContextWrapperPtr = std::shared_ptr<CDirect2DContextWrapper>;

// The off-screen context every owner makes for itself (one per compositor,
// one per filter run).
CDirect2DContextWrapperPtr CreateDirect2DDeviceContext();

// Registers the built-in effects under their names on a factory.
void RegisterBuiltInEffects(gfx::Factory& factory);

} // namespace pimage
