#pragma once

#include "core/FilterKinds.h"
#include "panels/CPropertyAdjustmentLayerSettings.h"

#include <memory>
#include <vector>

class CMoStatic;
class QPushButton;

// One slider of a filter panel is the parameter row it fills: the row's
// label, range, place and first position, and the settings field (with
// divisor 100 the field holds value / 100).
using SliderFieldRow = filterkinds::Param;

// How a panel decides that its values are the kind's defaults.
enum class DefaultTest {
    Exact,       // every field equals the kind's default
    NearlyEqual, // floats within 1e-6
    AsShown,     // fractions compared as the slider shows them (× 100, rounded)
};

struct SliderPanelSpec {
    int typeId;
    int windowId;
    int height; // 96-DPI pixels, title strip included
    std::vector<const SliderFieldRow*> rows; // by the rows' places on the panel
    DefaultTest defaultTest = DefaultTest::Exact;
    std::vector<int> trackStyles = {}; // per row, 0 keeps the renderer's own
};

// The tables of the slider panels, one entry per filter type.
const std::vector<SliderPanelSpec>& SliderPanelSpecs();
const SliderPanelSpec* FindSliderPanelSpec(int typeId);

// A filter panel made of sliders alone: every value a slider shows is one
// field of the kind's settings.
class CSliderSettingsPanel : public CPropertyAdjustmentLayerSettings {
    Q_OBJECT
public:
    CSliderSettingsPanel(CPropertyWnd* owner, const SliderPanelSpec& spec, QWidget* parent);
    ~CSliderSettingsPanel() override;

    void UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    void LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    int GetContentHeight() const override;
    void CreateControls() override;

    void OnSliderTracking();
    void OnSliderReleased();

    const SliderPanelSpec& spec() const { return spec_; }
    CPixaltoFancySlider* slider(size_t row) const { return row < sliders_.size() ? sliders_[row].get() : nullptr; }
    // A new settings object of the kind filled from the sliders.
    FilterSettingsPtr MakeSettings() const;
    // The exposure panel's label of its first slider.
    QString ExposureLabel() const;

protected:
    // Where the first slider row starts (below extra controls, if any).
    virtual int FirstRowTop() const;
    virtual void FillExtraFields(CFilterSettings&) const {}
    virtual void LoadExtraFields(const CFilterSettings&) {}
    virtual bool UpdatesDefaultWhileDragging() const { return true; }
    bool HasControls() const;
    void Commit();

    const SliderPanelSpec& spec_;
    std::vector<std::shared_ptr<CPixaltoFancySlider>> sliders_;

private:
    void refreshExposureLabel();
};

// The blur panel: Strength and Angle under a choice of Gaussian or
// directional blur; the angle shows only for the directional kind.
class CPropertyAdjustmentLayerBlurSettingsWnd : public CSliderSettingsPanel {
    Q_OBJECT
public:
    enum : int { GaussianButtonId = 7779, DirectionalButtonId = 7780 };
    CPropertyAdjustmentLayerBlurSettingsWnd(CPropertyWnd* owner, QWidget* parent);
    void CreateControls() override;
    void OnGaussianBlur();
    void OnDirectionalBlur();
    QPushButton* gaussianButton() const { return gaussian_; }
    QPushButton* directionalButton() const { return directional_; }
    int blurType() const { return blurType_; }

protected:
    CPropertyAdjustmentLayerBlurSettingsWnd(CPropertyWnd* owner, int typeId, QWidget* parent);
    int FirstRowTop() const override;
    void FillExtraFields(CFilterSettings& s) const override;
    void LoadExtraFields(const CFilterSettings& s) override;
    bool UpdatesDefaultWhileDragging() const override { return false; }
    virtual void ApplyBlurType();

private:
    void choose(QPushButton* clicked, QPushButton* other);
    QPushButton* gaussian_ = nullptr;
    QPushButton* directional_ = nullptr;
    int blurType_ = 0;
};

// The blurred background around a smaller video: the blur panel's
// controls over a note saying what the effect does.
class CPropertyAdjustmentLayerBlurrSettingsWnd : public CPropertyAdjustmentLayerBlurSettingsWnd {
    Q_OBJECT
public:
    CPropertyAdjustmentLayerBlurrSettingsWnd(CPropertyWnd* owner, QWidget* parent);
    void CreateControls() override;
    CMoStatic* note() const { return note_; }

protected:
    void ApplyBlurType() override;

private:
    CMoStatic* note_ = nullptr;
};

// The panels by their classes' names: each is the slider panel of its kind.
#define VELMORA_SLIDER_PANEL(Name, Kind)                                                                              \
    class Name : public CSliderSettingsPanel {                                                                        \
    public:                                                                                                           \
        Name(CPropertyWnd* owner, QWidget* parent)                                                                    \
            : CSliderSettingsPanel(owner, *FindSliderPanelSpec(filterkinds::Kind.modelKind), parent)                  \
        {                                                                                                             \
        }                                                                                                             \
    };
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd, kBlackWhite)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerBrightnessSettingsWnd, kExposure)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerRGBSettingsWnd, kRGB)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerLCESettingsWnd, kTonvari)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerSharpenSettingsWnd, kSharpen)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerVibranceSettingsWnd, kVibrance)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerVignetteSettingsWnd, kVignette)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerWhiteBalanceSettingsWnd, kWhiteBalance)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerReflectionSettingsWnd, kReflection)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerPartialMosaicSettingsWnd, kPartialMosaic)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerEmbossSettingsWnd, kEmboss)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerHueShiftSettingsWnd, kHueShift)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerMorphologySettingsWnd, kMorphology)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerColorFenceSettingsWnd, kColorFence)
VELMORA_SLIDER_PANEL(CPropertyPortionMosaicWnd, kPortionMosaic)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerShakeSettingsWnd, kShake)
VELMORA_SLIDER_PANEL(CPropertyAdjustmentLayerPaneSettingsWnd, kPane)
#undef VELMORA_SLIDER_PANEL
