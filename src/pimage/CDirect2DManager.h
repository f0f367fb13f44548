#pragma once

#include "pimage/CDirect2DContextWrapper.h"

#include <QSize>
#include <atomic>

namespace pimage {

// The maker of device contexts.  It keeps no state: on the CPU render layer
// there is no adapter or device to choose, so every context is an off-screen
// one over its own factory, and a window's context draws into a bitmap that
// the owner widget's paint event shows.
class CDirect2DManager {
public:
    // warp is accepted for its callers; every context is the same CPU one.
    CDirect2DContextWrapperPtr CreateDirect2DDeviceContext(int warp = 0) const;
    CDirect2DContextWrapperPtr CreateDirect2DDeviceContextFromFactory(std::shared_ptr<gfx::Factory> factory,
                                                                      int warp = 0) const;
    // A context whose target is a B8G8R8A8 alpha-ignore bitmap of the
    // window's client size, into *target.  Empty for an empty size.
    CDirect2DContextWrapperPtr CreateDirect2DDeviceContextForWindow(QSize clientSize, gfx::BitmapPtr* target) const;
};

// A counted reference to the process's manager; the last release deletes it.
class CDirect2DManagerHandle {
public:
    CDirect2DManagerHandle() = default;
    CDirect2DManagerHandle(const CDirect2DManagerHandle& other);
    CDirect2DManagerHandle& operator=(const CDirect2DManagerHandle& other);
    ~CDirect2DManagerHandle() { Release(); }

    void Release();
    bool IsEmpty() const { return block_ == nullptr; }
    explicit operator bool() const { return block_ != nullptr; }
    CDirect2DManager* operator->() const { return block_ ? &block_->manager : nullptr; }
    CDirect2DManager* Get() const { return block_ ? &block_->manager : nullptr; }
    int UseCount() const { return block_ ? block_->count.load() : 0; }

private:
    struct Block {
        CDirect2DManager manager;
        std::atomic<int> count{1};
    };
    friend bool CreateDirect2DManager();
    Block* block_ = nullptr;
};

// Made once by the application's start-up, released at exit; the handle is
// empty outside that span.
bool CreateDirect2DManager();
bool DestroyDirect2DManager();
CDirect2DManagerHandle GetDirect2DManagerHandle();

// The target bitmap of a window of this size for the wrapper's context, set
// as its target: made again by the owner after each resize.
bool CreateSwapChainBitmap(const CDirect2DContextWrapperPtr& wrapper, QSize clientSize, gfx::BitmapPtr* target);

// A context for one image-filter run; a 16-bit source needs 16-bit buffers.
bool CreateOffscreenDeviceContext(CDirect2DContextWrapperPtr* wrapper, std::shared_ptr<gfx::DeviceContext>* context,
                                  int needsSixteenBit);

// No adapter is chosen on the CPU: always -1, the system's default.
int ChooseDiscreteAdapter(int force);

} // namespace pimage
