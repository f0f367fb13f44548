#include "develop/filters/CDirect2DFilterRunner.h"

#include "gfx/DeviceContext.h"
#include "pimage/CDirect2DManager.h"
#include "platform/Trace.h"

#include <algorithm>

namespace develop {

namespace {

// The parameters' callback over their range, as positions of 100.
bool reportProgress(const pimage::CFilterParams* p, double fraction)
{
    if (!p || !p->progressCallback)
        return true;
    const double v = (p->progressStart + std::clamp(fraction, 0.0, 1.0) * (p->progressEnd - p->progressStart)) * 100.0;
    return p->progressCallback(p->progressContext, std::uint32_t(std::clamp(v, 0.0, 100.0)), 100) != 0;
}

// Clears an effect's stage callback when the render ends, however it ends.
struct StageScope {
    CRunnerStages* stages = nullptr;
    ~StageScope()
    {
        if (stages)
            stages->SetStageCallback(nullptr);
    }
};

} // namespace

CDirect2DFilterRunner::CDirect2DFilterRunner(bool sixteenBit)
{
    pimage::CDirect2DManagerHandle manager = pimage::GetDirect2DManagerHandle();
    if (!manager)
        return;
    wrapper_ = manager->CreateDirect2DDeviceContext(0);
    ++contextCreations_;
    if (wrapper_ && sixteenBit && wrapper_->GetDeviceContext()
        && !wrapper_->GetDeviceContext()->IsBufferPrecisionSupported(gfx::BufferPrecision::UNorm16)) {
        wrapper_ = manager->CreateDirect2DDeviceContext(1);
        ++contextCreations_;
    }
    if (wrapper_ && !wrapper_->GetDeviceContext())
        wrapper_.reset();
}

CDirect2DFilterRunner::~CDirect2DFilterRunner()
{
    effect_.reset();
    input_.reset();
    wrapper_.reset();
}

void CDirect2DFilterRunner::SetEffect(gfx::EffectPtr& effect)
{
    if (effect != effect_)
        effect_ = std::move(effect);
    effect.reset();
}

bool CDirect2DFilterRunner::SetInputImage(pimage::CDIBRef& image)
{
    gfx::BitmapPtr bitmap;
    if (wrapper_ && !image.IsEmpty()) {
        try {
            bitmap = wrapper_->GetD2DBitmapFromDIB(image, 0, 0, 1);
        } catch (...) {
            platform::traceException(QStringLiteral("CDirect2DFilterRunner::SetInputImage"));
            bitmap.reset();
        }
    }
    input_ = std::move(bitmap);
    if (!image.IsEmpty()) {
        width_ = image->GetWidth();
        height_ = image->GetHeight();
        sixteenBit_ = image->IsSixteenBitsPerChannel();
    }
    image.Reset();
    return input_ != nullptr;
}

pimage::CDIBRef CDirect2DFilterRunner::Render(const pimage::CFilterParams* progress)
{
    if (!input_ || !effect_ || !wrapper_ || width_ <= 0 || height_ <= 0)
        return pimage::CDIBRef();
    if (!reportProgress(progress, 0.0))
        return pimage::CDIBRef();
    pimage::CDIBRef result;
    std::shared_ptr<gfx::DeviceContext> dc = wrapper_->GetDeviceContext();
    StageScope scope;
    try {
        gfx::BitmapPtr target = wrapper_->GetBlankD2DBitmap(
            gfx::SizeU{std::uint32_t(width_), std::uint32_t(height_)},
            sixteenBit_ ? gfx::DxgiFormat::R16G16B16A16_UNorm : gfx::DxgiFormat::B8G8R8A8_UNorm,
            gfx::BITMAP_OPTIONS_TARGET, 0);
        if (!target)
            return pimage::CDIBRef();
        scope.stages = dynamic_cast<CRunnerStages*>(effect_.get());
        if (scope.stages) {
            // The stages share the range up to the read-back.
            scope.stages->SetStageCallback(
                [progress](double f) { return reportProgress(progress, 0.95 * std::clamp(f, 0.0, 1.0)); });
        }
        wrapper_->BeginDraw();
        dc->SetTarget(target);
        dc->Clear();
        effect_->SetInput(0, input_);
        // Evaluated here rather than inside the draw: a graph that yields
        // nothing (out of memory, a stop) must fail the run, not leave the
        // cleared target behind as a result.
        const gfx::Surface out = effect_->Evaluate();
        if (out.bitmap)
            dc->DrawImage(out);
        const gfx::HRESULT hr = wrapper_->EndDraw();
        dc->SetTarget(nullptr);
        // The input stays held (it is the run's), but the effect must not
        // keep a second reference to it past the run.
        effect_->SetInput(0, nullptr);
        if (!out.bitmap || !gfx::Succeeded(hr))
            return pimage::CDIBRef();
        result = wrapper_->GetDIBFromD2DBitmap(target, 1);
    } catch (...) {
        platform::traceException(QStringLiteral("CDirect2DFilterRunner::Render"));
        if (dc)
            dc->SetTarget(nullptr);
        result.Reset();
    }
    if (result.IsEmpty() || !reportProgress(progress, 1.0))
        return pimage::CDIBRef();
    return result;
}

} // namespace develop
