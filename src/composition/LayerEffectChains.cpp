/*
 * Turns the filters active on a layer at a given time into effect chains, one list for the layer's
 * image and one for the backdrop beneath it. A filter's stored settings are converted to render
 * settings, which then build the chain together with a render info holding the scale and, for the
 * moving kinds, a phase. That phase comes from the time since the filter began, counted in whole
 * frames at the frame rate from the renderer's options or else the project's. Filters that end up
 * without settings or without a chain are passed over.
 */
#include "composition/CMoLayerRenderer.h"

#include "composition/FilterRenderSettings.h"
#include "core/FilterKinds.h"
#include "document/CProject.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CFilterSettings.h"
#include "pimage/AdjustmentLayerKinds.h"

#include <cmath>

namespace {

namespace FK = filterkinds;
constexpr int kRemoveColor = FK::kRemoveColor.modelKind, kPortionMosaic = FK::kPortionMosaic.modelKind,
              kShake = FK::kShake.modelKind, kPane = FK::kPane.modelKind, kColorPass = FK::kColorPass.modelKind;
// The pane always moves at its default rate; a shake at its own.
constexpr int kPaneFrequency = int(FK::kPane.ParamOf("frequency").defaultValue);
constexpr const FK::Param& kShakeFrequency = FK::kShake.ParamOf("frequency");

// The settings may be render fields or a project's stored values, so both are tried; stored values
// without the key, and other types, give the default rate.
int shakeFrequency(const pimage::CAdjustmentLayerSettings& settings)
{
    if (const auto* fields = dynamic_cast<const pimage::CAdjustmentLayerFieldSettings*>(&settings))
        return fields->GetInt(QString::fromLatin1(kShakeFrequency.key));
    if (const auto* model = dynamic_cast<const CFilterSettings*>(&settings))
        return model->IndexOf(kShakeFrequency.key) >= 0 ? model->GetInt(kShakeFrequency.key)
                                                        : int(kShakeFrequency.defaultValue);
    return int(kShakeFrequency.defaultValue);
}

} // namespace

float ComputeCyclicFilterPhase(double elapsed, int frequency, double fps)
{
    if (frequency <= 0 || !(fps > 0) || !std::isfinite(elapsed))
        return 0.0f;
    // The period is in the unit of elapsed, and fps counts frames per that unit. With frequency 2
    // and fps 0.03 the period is 500, or 15 frames; at elapsed 700 there are 21 frames, and 21 %
    // 15 = 6 gives a phase of 0.4.
    const double period = 1000.0 / double(frequency);
    // The added 0.01 keeps a product such as 14.9999 from being cut down to 14.
    const int frames = int(elapsed * fps + 0.01);
    const int framesPerPeriod = int(period * fps + 0.01);
    // A cycle shorter than one frame has no phase to show, and would divide by 0 below: frequency
    // 50 at fps 0.03 gives 0.6 frames, cut to 0.
    if (framesPerPeriod < 1)
        return 0.0f;
    // The count wraps only past the first period, so a time exactly at its end gives 1 and not 0.
    if (elapsed > period && std::fabs(period - elapsed) >= 1e-6)
        return float(frames % framesPerPeriod) / float(framesPerPeriod);
    return float(frames) / float(framesPerPeriod);
}

double CMoLayerRenderer::frameRate() const
{
    return options_.frameRate ? options_.frameRate() : GetProjectFrameRate();
}

pimage::AdjustmentRenderInfo CMoLayerRenderer::FilterRenderInfo(const CFilterProperty& filter, float effectScale,
                                                                 float renderScale, double time) const
{
    pimage::AdjustmentRenderInfo info;
    info.Scale = effectScale;
    const int type = filter.GetPropertyType();
    if (filter.animatesOverTime && filter.settings && (type == kShake || type == kPane)) {
        // This reads the filter's settings as stored, before any conversion.
        const int frequency = type == kShake ? shakeFrequency(*filter.settings) : kPaneFrequency;
        info.Progress = ComputeCyclicFilterPhase(time - filter.GetBeginTime(), frequency, frameRate());
    }
    if (filter.takesRenderScale && type == kPortionMosaic)
        info.PortionMosaicScale = renderScale;
    return info;
}

FilterEffectChains CMoLayerRenderer::BuildFilterEffectChains(const pimage::CDirect2DContextWrapperPtr& wrapper,
                                                              const LayerManagerPtr& manager, LayerKey key,
                                                              float effectScale, float renderScale, double time) const
{
    // Both lists exist from the start, so a caller can test them for being empty even after an
    // early return.
    FilterEffectChains chains;
    if (!manager || !wrapper)
        return chains;
    const auto active = manager->GetActiveFilterProperties(key, time);
    const bool picking = manager->GetColorPickMode() != 0;
    // Walked from last to first, so the last active filter's chain leads its list; turning the
    // walk round would reverse the order of the effects.
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        const auto* filter = dynamic_cast<const CFilterProperty*>(it->get());
        if (!filter)
            continue;
        const int type = filter->GetPropertyType();
        // The eyedropper samples the picture without the colour-keyed filters.
        if (picking && (type == kColorPass || type == kRemoveColor))
            continue;
        // A project's filters hold their values by its keys; they draw
        // through the render-layer kind of their type.
        const pimage::CAdjustmentLayerSettingsPtr settings = FilterRenderSettings(filter->settings);
        if (!settings)
            continue;
        const pimage::AdjustmentRenderInfo info = FilterRenderInfo(*filter, effectScale, renderScale, time);
        auto chain = settings->GetAdjustmentEffect(wrapper, &info);
        if (!chain)
            continue;
        (filter->appliesToBackground ? chains.backdrop : chains.image)->push_back(std::move(chain));
    }
    return chains;
}
