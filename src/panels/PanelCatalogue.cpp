#include "panels/PanelCatalogue.h"

#include "core/CDpiHelper.h"
#include "panels/CPropertyWnd.h"
#include "panels/CColorLUTPanel.h"
#include "panels/CPropertyAnimationWnd.h"
#include "panels/CPropertyAnnotationWnd.h"
#include "panels/CPropertyBehaviorWnd.h"
#include "panels/CPropertyClipSpeedWnd.h"
#include "panels/CPropertyImageWnd.h"
#include "panels/CPropertyTextWnd.h"
#include "panels/CPropertyTransitionWnd.h"
#include "panels/ChoiceSettingsPanels.h"
#include "panels/ColorSettingsPanels.h"
#include "panels/SliderSettingsPanels.h"

namespace {

template <typename Panel>
PanelRecipe adjustment(int typeId, int controlId)
{
    return {typeId, controlId,
            [](CPropertyWnd* pane) -> CPropertySubWnd* {
                auto* p = new Panel(pane, pane);
                return p;
            },
            [](CPropertySubWnd* panel) {
                auto* a = static_cast<CPropertyAdjustmentLayerSettings*>(panel);
                a->CreateControls();
                return a->GetContentHeight();
            }};
}

template <typename Panel>
PanelRecipe fixedHeight(int typeId, int controlId, int height)
{
    return {typeId, controlId, [](CPropertyWnd* pane) -> CPropertySubWnd* { return new Panel(pane, pane); },
            [height](CPropertySubWnd*) { return CDpiHelper::ScaleY(height); }};
}

} // namespace

const std::vector<PanelRecipe>& PanelRecipes()
{
    static const std::vector<PanelRecipe> recipes = {
        {PropertyTypeId::Image, 362, [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyImageWnd(pane, pane); },
         [](CPropertySubWnd* panel) { return static_cast<CPropertyImageWnd*>(panel)->GetContentHeight(); }},
        {PropertyTypeId::ImageAnimation, 33944,
         [](CPropertyWnd* pane) -> CPropertySubWnd* {
             return new CPropertyAnimationWnd(pane, PropertyTypeId::ImageAnimation, pane);
         },
         [](CPropertySubWnd*) { return CDpiHelper::ScaleY(80); }},
        {PropertyTypeId::TextAnimation, 33947,
         [](CPropertyWnd* pane) -> CPropertySubWnd* {
             return new CPropertyAnimationWnd(pane, PropertyTypeId::TextAnimation, pane);
         },
         [](CPropertySubWnd*) { return CDpiHelper::ScaleY(80); }},
        adjustment<CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd>(4, 363),
        adjustment<CPropertyAdjustmentLayerRGBSettingsWnd>(6, 365),
        adjustment<CPropertyAdjustmentLayerBlurSettingsWnd>(9, 368),
        adjustment<CPropertyAdjustmentLayerBrightnessSettingsWnd>(5, 364),
        adjustment<CPropertyAdjustmentLayerPhotoEffectSettingsWnd>(7, 366),
        adjustment<CPropertyAdjustmentLayerLCESettingsWnd>(11, 370),
        adjustment<CPropertyAdjustmentLayerSharpenSettingsWnd>(12, 371),
        adjustment<CPropertyAdjustmentLayerVibranceSettingsWnd>(13, 372),
        adjustment<CPropertyAdjustmentLayerVignetteSettingsWnd>(14, 373),
        adjustment<CPropertyAdjustmentLayerWhiteBalanceSettingsWnd>(15, 374),
        adjustment<CPropertyAdjustmentLayerReflectionSettingsWnd>(16, 390),
        fixedHeight<CPropertyTransitionWnd>(2, 34000, 65),
        adjustment<CPropertyRemoveColorWnd>(27, 34052),
        adjustment<CPropertyAdjustmentLayerTVWallSettingsWnd>(17, 34057),
        adjustment<CPropertyAdjustmentLayerVerticalDivideSettingsWnd>(18, 34059),
        adjustment<CPropertyAdjustmentLayerPartialMosaicSettingsWnd>(19, 34061),
        adjustment<CPropertyAdjustmentLayerEmbossSettingsWnd>(20, 34062),
        adjustment<CPropertyAdjustmentLayerHueShiftSettingsWnd>(21, 34063),
        adjustment<CPropertyAdjustmentLayerMorphologySettingsWnd>(22, 34064),
        adjustment<CPropertyAdjustmentLayerMirrorSettingsWnd>(23, 34065),
        {PropertyTypeId::Text, CPropertyTextWnd::ControlId,
         [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyTextWnd(pane, pane); },
         [](CPropertySubWnd* panel) { return static_cast<CPropertyTextWnd*>(panel)->GetContentHeight(); }},
        {PropertyTypeId::Annotation, CPropertyAnnotationWnd::ControlId,
         [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyAnnotationWnd(pane, pane); },
         [](CPropertySubWnd* panel) { return static_cast<CPropertyAnnotationWnd*>(panel)->GetPanelContentHeight(); }},
        {PropertyTypeId::Behavior, CPropertyBehaviorWnd::ControlId,
         [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyBehaviorWnd(pane, pane); },
         [](CPropertySubWnd*) { return CPropertyBehaviorWnd::PanelHeight(); }},
        adjustment<CPropertyAdjustmentLayerColorFenceSettingsWnd>(24, 34066),
        adjustment<CPropertyAdjustmentLayerSeasonSettingsWnd>(25, 34067),
        adjustment<CPropertyAdjustmentLayerColorLUTSettingsWnd>(PropertyTypeId::ColorLUT,
                                                                CPropertyAdjustmentLayerColorLUTSettingsWnd::ControlId),
        adjustment<CPropertyAdjustmentLayerShakeSettingsWnd>(29, 34073),
        adjustment<CPropertyAdjustmentLayerPaneSettingsWnd>(30, 34074),
        fixedHeight<CPropertyClipSpeedWnd>(PropertyTypeId::ClipSpeed, 34051, 150),
        adjustment<CPropertyPortionMosaicWnd>(28, 33904),
        adjustment<CPropertyAdjustmentLayerBlurrSettingsWnd>(31, 417),
        adjustment<CPropertyColorPassWnd>(32, 34248),
    };
    return recipes;
}
