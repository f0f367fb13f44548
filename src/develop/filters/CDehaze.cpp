/*
 * Renders a picture through the dehaze effect on a Direct2D runner that the first run creates and
 * later runs reuse. The effect stays with the runner too, so a later run normally just sets the
 * input and properties before rendering. A failed step leaves the result empty, which is traced
 * and returned.
 */
#include "develop/filters/CDehaze.h"

#include "develop/filters/DehazeEffects.h"
#include "pimage/FilterClassTable.h"
#include "platform/Trace.h"

#include <cmath>

namespace develop {

CDehaze::CDehaze()
{
    if (const auto* info = pimage::FindFilterClass("CDehaze"))
        SetClassDefaults(*info);
}

CDehaze::~CDehaze() = default;

pimage::CDIBRef CDehaze::Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params)
{
    const auto* p = BeginRun<pimage::CDehazeParams>(source, params);
    if (!p)
        return pimage::CDIBRef();
    const int width = source->GetWidth(), height = source->GetHeight();
    pimage::CDIBRef result;
    if (!runner_)
        runner_ = std::make_unique<CDirect2DFilterRunner>(source->IsSixteenBitsPerChannel());
    pimage::CDIBRef input = source;
    if (runner_->SetInputImage(input)) {
        // If registration or creation fails, no effect is set, so the next run tries again.
        if (!runner_->GetEffect()) {
            const pimage::CDirect2DContextWrapperPtr wrapper = runner_->GetContextWrapper();
            gfx::EffectPtr effect;
            if (wrapper && CD2DEffectDehaze::Register(*wrapper->GetFactory()) == gfx::S_OK
                && wrapper->GetDeviceContext()->CreateEffect(CD2DEffectDehaze::kClassId, &effect) == gfx::S_OK
                && effect) {
                ++effectCreations_;
                runner_->SetEffect(effect);
            }
        }
        if (const gfx::EffectPtr effect = runner_->GetEffect()) {
            // A negative strength adds haze; the effect's Amount itself is
            // limited to 0..1.
            const float amount = std::isnan(p->amount) ? 0.0f : p->amount;
            // Both properties are written on every run because the kept effect would otherwise
            // hold the previous run's value: -0.3 gives Amount 0 and Haze 0.3.
            effect->SetValue(CD2DEffectDehaze::kPropAmount, amount > 0 ? amount : 0.0f);
            effect->SetValue(CD2DEffectDehaze::kPropHaze, amount < 0 ? -amount : 0.0f);
            const float size[2] = {float(width), float(height)};
            // The last argument is the size in bytes, two 4-byte floats.
            effect->SetValue(CD2DEffectDehaze::kPropImageSize, size, 8);
            result = runner_->Render(p);
        }
    }
    if (result.IsEmpty())
        platform::traceWarning(QStringLiteral("CDehaze: no picture from the dehaze effect (%1 x %2)").arg(width).arg(height));
    // Reached after failed renders as well.
    ReleaseInput();
    return result;
}

} // namespace develop
