/*
 * Holds the table that tells the property pane which panel belongs to which type of property. Each
 * recipe pairs a type id and a control id with two functions, one that creates the panel and one
 * that gives its height. Filter panels share the adjustment template, which takes both ids from
 * the filter's kind, while the other panels state theirs in the table. The height function may do
 * more than measure: for filter panels it also creates the controls, so it has to run on a panel
 * made by the same recipe.
 */
#include "panels/PanelCatalogue.h"

#include "core/CDpiHelper.h"
#include "core/FilterKinds.h"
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

// The colour table panel's control id is written down in two places, its kind and its class. This
// stops the build if they drift apart.
static_assert(filterkinds::kColorLUT.panelControlId == CPropertyAdjustmentLayerColorLUTSettingsWnd::ControlId);

// A filter's panel, under the type id and window id of its kind.
template <typename Panel>
PanelRecipe adjustment(const filterkinds::Kind& kind)
{
    // Only the two ids are taken from the kind, and the functions capture nothing, so the recipe
    // does not depend on the kind afterwards.
    return {kind.modelKind, kind.panelControlId,
            [](CPropertyWnd* pane) -> CPropertySubWnd* {
                // The pane is passed twice, first as the owner whose services the panel uses and
                // then as its parent widget.
                auto* p = new Panel(pane, pane);
                return p;
            },
            [](CPropertySubWnd* panel) {
                // The cast is unchecked and holds only because the function above made this panel,
                // and Panel derives from CPropertyAdjustmentLayerSettings.
                auto* a = static_cast<CPropertyAdjustmentLayerSettings*>(panel);
                // Controls come first, as a panel's height may depend on them. This happens on
                // each measurement, so CreateControls has to put up with being repeated.
                a->CreateControls();
                return a->GetContentHeight();
            }};
}

template <typename Panel>
PanelRecipe fixedHeight(int typeId, int controlId, int height)
{
    // The height is captured unscaled and scaled only when asked for, so the table does not freeze
    // the scale in force when it was built. The transition panel, for one, gives ScaleY(65).
    return {typeId, controlId, [](CPropertyWnd* pane) -> CPropertySubWnd* { return new Panel(pane, pane); },
            [height](CPropertySubWnd*) { return CDpiHelper::ScaleY(height); }};
}

} // namespace

const std::vector<PanelRecipe>& PanelRecipes()
{
    // Filled once, on the first call. A new filter panel needs one adjustment line with its kind;
    // a panel with a constant height can use fixedHeight, and one that works out its own height is
    // written out like the image panel.
    static const std::vector<PanelRecipe> recipes = {
        {PropertyTypeId::Image, 362, [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyImageWnd(pane, pane); },
         [](CPropertySubWnd* panel) { return static_cast<CPropertyImageWnd*>(panel)->GetContentHeight(); }},
        {PropertyTypeId::ImageAnimation, 33944,
         [](CPropertyWnd* pane) -> CPropertySubWnd* {
             // One class serves both image and text animation, and this argument tells it which.
             // It has to match the type id at the head of the recipe, or the panel would be opened
             // for one type and act for the other.
             return new CPropertyAnimationWnd(pane, PropertyTypeId::ImageAnimation, pane);
         },
         [](CPropertySubWnd*) { return CDpiHelper::ScaleY(80); }},
        {PropertyTypeId::TextAnimation, 33947,
         [](CPropertyWnd* pane) -> CPropertySubWnd* {
             // Same class and same height as for images; only the type id and the control id
             // differ.
             return new CPropertyAnimationWnd(pane, PropertyTypeId::TextAnimation, pane);
         },
         [](CPropertySubWnd*) { return CDpiHelper::ScaleY(80); }},
        adjustment<CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd>(filterkinds::kBlackWhite),
        adjustment<CPropertyAdjustmentLayerRGBSettingsWnd>(filterkinds::kRGB),
        adjustment<CPropertyAdjustmentLayerBlurSettingsWnd>(filterkinds::kBlur),
        adjustment<CPropertyAdjustmentLayerBrightnessSettingsWnd>(filterkinds::kExposure),
        adjustment<CPropertyAdjustmentLayerPhotoEffectSettingsWnd>(filterkinds::kPhotoEffect),
        adjustment<CPropertyAdjustmentLayerLCESettingsWnd>(filterkinds::kTonvari),
        adjustment<CPropertyAdjustmentLayerSharpenSettingsWnd>(filterkinds::kSharpen),
        adjustment<CPropertyAdjustmentLayerVibranceSettingsWnd>(filterkinds::kVibrance),
        adjustment<CPropertyAdjustmentLayerVignetteSettingsWnd>(filterkinds::kVignette),
        adjustment<CPropertyAdjustmentLayerWhiteBalanceSettingsWnd>(filterkinds::kWhiteBalance),
        adjustment<CPropertyAdjustmentLayerReflectionSettingsWnd>(filterkinds::kReflection),
        fixedHeight<CPropertyTransitionWnd>(2, 34000, 65),
        adjustment<CPropertyRemoveColorWnd>(filterkinds::kRemoveColor),
        adjustment<CPropertyAdjustmentLayerTVWallSettingsWnd>(filterkinds::kTVWall),
        adjustment<CPropertyAdjustmentLayerVerticalDivideSettingsWnd>(filterkinds::kVerticalDivide),
        adjustment<CPropertyAdjustmentLayerPartialMosaicSettingsWnd>(filterkinds::kPartialMosaic),
        adjustment<CPropertyAdjustmentLayerEmbossSettingsWnd>(filterkinds::kEmboss),
        adjustment<CPropertyAdjustmentLayerHueShiftSettingsWnd>(filterkinds::kHueShift),
        adjustment<CPropertyAdjustmentLayerMorphologySettingsWnd>(filterkinds::kMorphology),
        adjustment<CPropertyAdjustmentLayerMirrorSettingsWnd>(filterkinds::kMirror),
        {PropertyTypeId::Text, CPropertyTextWnd::ControlId,
         [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyTextWnd(pane, pane); },
         [](CPropertySubWnd* panel) { return static_cast<CPropertyTextWnd*>(panel)->GetContentHeight(); }},
        {PropertyTypeId::Annotation, CPropertyAnnotationWnd::ControlId,
         [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyAnnotationWnd(pane, pane); },
         [](CPropertySubWnd* panel) { return static_cast<CPropertyAnnotationWnd*>(panel)->GetPanelContentHeight(); }},
        {PropertyTypeId::Behavior, CPropertyBehaviorWnd::ControlId,
         [](CPropertyWnd* pane) -> CPropertySubWnd* { return new CPropertyBehaviorWnd(pane, pane); },
         [](CPropertySubWnd*) { return CPropertyBehaviorWnd::PanelHeight(); }},
        adjustment<CPropertyAdjustmentLayerColorFenceSettingsWnd>(filterkinds::kColorFence),
        adjustment<CPropertyAdjustmentLayerSeasonSettingsWnd>(filterkinds::kSeason),
        adjustment<CPropertyAdjustmentLayerColorLUTSettingsWnd>(filterkinds::kColorLUT),
        adjustment<CPropertyAdjustmentLayerShakeSettingsWnd>(filterkinds::kShake),
        adjustment<CPropertyAdjustmentLayerPaneSettingsWnd>(filterkinds::kPane),
        fixedHeight<CPropertyClipSpeedWnd>(PropertyTypeId::ClipSpeed, 34051, 150),
        adjustment<CPropertyPortionMosaicWnd>(filterkinds::kPortionMosaic),
        adjustment<CPropertyAdjustmentLayerBlurrSettingsWnd>(filterkinds::kBlurBackground),
        adjustment<CPropertyColorPassWnd>(filterkinds::kColorPass),
    };
    // Every call returns the same constant vector, so references to its recipes stay valid until
    // the program ends.
    return recipes;
}
