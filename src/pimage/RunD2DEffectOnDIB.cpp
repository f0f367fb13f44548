#include "pimage/RunD2DEffectOnDIB.h"
#include "platform/Trace.h"

#include "gfx/DeviceContext.h"
#include "pimage/CDirect2DManager.h"

namespace pimage {

CDIBRef RunD2DEffectOnDIB(CImageFilter*, CDIBRef source, int width, int height, D2DEffectFactory makeEffect)
{
    if (source.IsEmpty() || width <= 0 || height <= 0 || !makeEffect)
        return CDIBRef();
    // Outside the manager's life no context may be made; callers then run
    // their CPU code.
    CDirect2DManagerHandle manager = GetDirect2DManagerHandle();
    if (!manager)
        return CDIBRef();
    CDIBRef result;
    try {
        CDirect2DContextWrapperPtr wrapper;
        std::shared_ptr<gfx::DeviceContext> dc;
        const bool sixteen = source->GetPixelFormat() == PF_RGBA64;
        if (!CreateOffscreenDeviceContext(&wrapper, &dc, sixteen ? 1 : 0))
            return CDIBRef();
        gfx::BitmapPtr input = wrapper->GetD2DBitmapFromDIB(source, 0, 0, 1);
        gfx::BitmapPtr target = wrapper->GetBlankD2DBitmap(
            gfx::SizeU{std::uint32_t(width), std::uint32_t(height)},
            sixteen ? gfx::DxgiFormat::R16G16B16A16_UNorm : gfx::DxgiFormat::B8G8R8A8_UNorm,
            gfx::BITMAP_OPTIONS_TARGET, 0);
        if (!input || !target)
            return CDIBRef();
        wrapper->BeginDraw();
        dc->SetTarget(target);
        dc->Clear();
        gfx::EffectPtr effect = makeEffect(wrapper, input);
        if (!effect) {
            dc->SetTarget(nullptr);
            wrapper->EndDraw();
            return CDIBRef();
        }
        dc->DrawImage(effect);
        const gfx::HRESULT hr = wrapper->EndDraw();
        dc->SetTarget(nullptr);
        if (gfx::Succeeded(hr))
            result = wrapper->GetDIBFromD2DBitmap(target, 1);
    } catch (...) {
        platform::traceException(QStringLiteral("RunD2DEffectOnDIB"));
        result.Reset();
    }
    return result;
}

} // namespace pimage
