#include "pimage/CDirect2DManager.h"

#include "pimage/Direct2DUtilities.h"

#include <mutex>

namespace pimage {

CDirect2DContextWrapperPtr CDirect2DManager::CreateDirect2DDeviceContext(int warp) const
{
    auto factory = std::make_shared<gfx::Factory>();
    RegisterBuiltInEffects(*factory);
    return CreateDirect2DDeviceContextFromFactory(std::move(factory), warp);
}

CDirect2DContextWrapperPtr CDirect2DManager::CreateDirect2DDeviceContextFromFactory(
    std::shared_ptr<gfx::Factory> factory, int) const
{
    if (!factory)
        return nullptr;
    auto context = std::make_shared<gfx::DeviceContext>(factory);
    return std::make_shared<CDirect2DContextWrapper>(std::move(factory), std::move(context));
}

CDirect2DContextWrapperPtr CDirect2DManager::CreateDirect2DDeviceContextForWindow(QSize clientSize,
                                                                                  gfx::BitmapPtr* target) const
{
    CDirect2DContextWrapperPtr wrapper = CreateDirect2DDeviceContext(0);
    if (!wrapper || !CreateSwapChainBitmap(wrapper, clientSize, target))
        return nullptr;
    return wrapper;
}

CDirect2DManagerHandle::CDirect2DManagerHandle(const CDirect2DManagerHandle& other) : block_(other.block_)
{
    if (block_)
        block_->count.fetch_add(1);
}

CDirect2DManagerHandle& CDirect2DManagerHandle::operator=(const CDirect2DManagerHandle& other)
{
    if (this != &other) {
        if (other.block_)
            other.block_->count.fetch_add(1);
        Release();
        block_ = other.block_;
    }
    return *this;
}

void CDirect2DManagerHandle::Release()
{
    Block* b = block_;
    block_ = nullptr;
    if (b && b->count.fetch_sub(1) <= 1)
        delete b;
}

namespace {
std::mutex gManagerMutex; // guards the global handle
CDirect2DManagerHandle& globalHandle()
{
    static CDirect2DManagerHandle handle;
    return handle;
}
} // namespace

bool CreateDirect2DManager()
{
    std::lock_guard<std::mutex> lock(gManagerMutex);
    CDirect2DManagerHandle& g = globalHandle();
    if (!g.block_)
        g.block_ = new CDirect2DManagerHandle::Block;
    return true;
}

bool DestroyDirect2DManager()
{
    std::lock_guard<std::mutex> lock(gManagerMutex);
    globalHandle().Release();
    return true;
}

CDirect2DManagerHandle GetDirect2DManagerHandle()
{
    std::lock_guard<std::mutex> lock(gManagerMutex);
    return globalHandle();
}

bool CreateSwapChainBitmap(const CDirect2DContextWrapperPtr& wrapper, QSize clientSize, gfx::BitmapPtr* target)
{
    if (!wrapper || !target || !wrapper->GetDeviceContext())
        return false;
    target->reset();
    if (clientSize.width() <= 0 || clientSize.height() <= 0) {
        ReportD2DError(gfx::E_INVALIDARG, __FILE__, __LINE__, "CreateSwapChainBitmap");
        return false;
    }
    *target = gfx::Bitmap::Create(gfx::SizeU{std::uint32_t(clientSize.width()), std::uint32_t(clientSize.height())},
                                  gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Ignore,
                                  gfx::BITMAP_OPTIONS_TARGET | gfx::BITMAP_OPTIONS_CANNOT_DRAW);
    if (!*target) {
        ReportD2DError(gfx::E_OUTOFMEMORY, __FILE__, __LINE__, "CreateSwapChainBitmap");
        return false;
    }
    wrapper->GetDeviceContext()->SetTarget(*target);
    return true;
}

bool CreateOffscreenDeviceContext(CDirect2DContextWrapperPtr* wrapper, std::shared_ptr<gfx::DeviceContext>* context,
                                  int needsSixteenBit)
{
    CDirect2DManagerHandle manager = GetDirect2DManagerHandle();
    if (!manager || !wrapper || !context)
        return false;
    *wrapper = manager->CreateDirect2DDeviceContext(0);
    *context = *wrapper ? (*wrapper)->GetDeviceContext() : nullptr;
    if (!*wrapper || !*context)
        return false;
    if (needsSixteenBit && !(*context)->IsBufferPrecisionSupported(gfx::BufferPrecision::UNorm16)) {
        *wrapper = manager->CreateDirect2DDeviceContext(1);
        *context = *wrapper ? (*wrapper)->GetDeviceContext() : nullptr;
        return *context != nullptr;
    }
    return true;
}

int ChooseDiscreteAdapter(int)
{
    return -1;
}

} // namespace pimage
