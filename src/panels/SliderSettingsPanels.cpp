#include "panels/SliderSettingsPanels.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"

#include <QPushButton>
#include <cmath>

namespace {
constexpr const char* kWin = "PropertyWindow";
constexpr const char* kAdv = "AdvancePropertyWindow";

int roundHalfAway(double v)
{
    return int(std::lround(v));
}
} // namespace

const std::vector<SliderPanelSpec>& SliderPanelSpecs()
{
    static const std::vector<SliderPanelSpec> specs = {
        {4, 363, 166,
         {{kWin, "IDS_PROPERTY_RED", "Red", 1, 100, 30, "red"},
          {kWin, "IDS_PROPERTY_GREEN", "Green", 1, 100, 59, "green"},
          {kWin, "IDS_PROPERTY_BLUE", "Blue", 1, 100, 11, "blue"},
          {kWin, "IDS_PROPERTY_BRIGHTNESS", "Brightness", -100, 100, 0, "brightness"}}},
        {5, 364, 108,
         {{kWin, "IDS_PROPERTY_BRIGHTNESS", "Brightness", -100, 100, 0, "brightness"},
          {kWin, "IDS_PROPERTY_CONTRAST", "Contrast", -100, 100, 0, "contrast"}}},
        {6, 365, 137,
         {{kWin, "IDS_PROPERTY_RED", "Red", -100, 100, 0, "red"},
          {kWin, "IDS_PROPERTY_GREEN", "Green", -100, 100, 0, "green"},
          {kWin, "IDS_PROPERTY_BLUE", "Blue", -100, 100, 0, "blue"}},
         DefaultTest::Exact,
         {4, 5, 6}},
        {9, 368, 142,
         {{kWin, "IDS_PROPERTY_STRENGTH", "Strength", 1, 100, 20, "radius"},
          {kWin, "IDS_PROPERTY_ANGLE", "Angle", 0, 360, 0, "angle"}}},
        {11, 370, 108,
         {{kWin, "IDS_PROPERTY_BRIGHTEN", "Brighten", 0, 100, 0, "brightening", 100},
          {kWin, "IDS_PROPERTY_DARKEN", "Darken", 0, 100, 0, "darkening", 100, 7778}},
         DefaultTest::NearlyEqual},
        {12, 371, 166,
         {{kWin, "IDS_PROPERTY_STRENGTH", "Strength", 1, 100, 70, "strength"},
          {kWin, "IDS_PROPERTY_RADIUS", "Radius", 1, 20, 3, "radius"},
          {kWin, "IDS_PROPERTY_DETAIL", "Detail", 1, 100, 50, "detail"},
          {kWin, "IDS_PROPERTY_THRESHOLD", "Threshold", 1, 100, 1, "threshold"}}},
        {13, 372, 166,
         {{kWin, "IDS_PROPERTY_VIBRANCE", "Vibrance", -100, 100, 0, "vibrance"},
          {kWin, "IDS_PROPERTY_SATURATION", "Saturation", -100, 100, 0, "saturation"},
          {kWin, "IDS_PROPERTY_HUE", "Hue", -100, 100, 0, "hue"},
          {kWin, "IDS_PROPERTY_LIGHTNESS", "Lightness", -100, 100, 0, "lightness"}}},
        {14, 373, 137,
         {{kWin, "IDS_PROPERTY_STRENGTH", "Strength", 1, 100, 50, "strength"},
          {kWin, "IDS_PROPERTY_DISTANCE", "Distance", 1, 100, 50, "distance"},
          {kWin, "IDS_PROPERTY_SHAPE", "Shape", 1, 100, 50, "shape"}}},
        {15, 374, 108,
         {{kWin, "IDS_PROPERTY_TEMPERATURE", "Temperature", -100, 100, 0, "temperatureoffset", 100},
          {kWin, "IDS_PROPERTY_TINT", "Tint", -100, 100, 0, "tintoffset", 100, 7778}},
         DefaultTest::Exact,
         {3, 2}},
        {16, 390, 79, {{kWin, "IDS_PROPERTY_HEIGHT", "Height", 1, 99, 50, "height", 100}}, DefaultTest::AsShown},
        {19, 34061, 137,
         {{kWin, "IDS_PROPERTY_PARTIAL_MOSAIC_WIDTH", "Width", 0, 50, 25, "width"},
          {kWin, "IDS_PROPERTY_PARTIAL_MOSAIC_HEIGHT", "Height", 0, 50, 25, "height"},
          {kWin, "IDS_PROPERTY_PARTIAL_MOSAIC_DEGREE", "Degree", 1, 100, 50, "degree"}}},
        {20, 34062, 137,
         {{kWin, "IDS_PROPERTY_EMBOSS_ELEVATION", "Elevation", 0, 90, 15, "elevation"},
          {kWin, "IDS_PROPERTY_EMBOSS_AZIMUTH", "Azimuth", 0, 360, 0, "azimuth"},
          {kWin, "IDS_PROPERTY_EMBOSS_WEIGHT", "Weight", 1, 15, 15, "weight"}}},
        {21, 34063, 79, {{kWin, "IDS_PROPERTY_HUE_SHIFT_HUE", "Hue", 0, 100, 95, "hue"}}, DefaultTest::Exact, {8}},
        {22, 34064, 108,
         {{kWin, "IDS_PROPERTY_MORPHOLOGY_WIDTH", "Width", 1, 100, 14, "width"},
          {kWin, "IDS_PROPERTY_MORPHOLOGY_HEIGHT", "Height", 1, 100, 1, "height"}}},
        {24, 34066, 79, {{kWin, "IDS_PROPERTY_COLOR_FENCE_DEGREE", "Degree", 1, 100, 50, "degree"}}},
        {28, 33904, 190,
         {{kAdv, "IDS_PORTION_MOSAIC_DEGREE", "Degree", 1, 100, 20, "degree"},
          {kAdv, "IDS_PORTION_MOSAIC_LEFT", "Left", 0, 100, 45, "left", 100},
          {kAdv, "IDS_PORTION_MOSAIC_TOP", "Top", 0, 100, 45, "top", 100},
          {kAdv, "IDS_PORTION_MOSAIC_WIDTH", "Width", 1, 100, 20, "width", 100},
          {kAdv, "IDS_PORTION_MOSAIC_HEIGHT", "Height", 1, 100, 20, "height", 100}}},
        {29, 34073, 79, {{kWin, "IDS_PROPERTY_SHAKE_DEGREE", "Degree", 1, 5, 2, "degree"}}},
        {30, 34074, 79, {{kWin, "IDS_PROPERTY_PANE_WIDTH", "Width", 1, 100, 50, "width"}}},
        {27, 34052, 167,
         {{kAdv, "IDS_PROPERTY_REMOVE_TOLERANCE", "Tolerance", 0, 100, 10, "tolerance", 1, 34055},
          {kAdv, "IDS_PROPERTY_REMOVE_SOFTNESS", "Softness", 0, 100, 5, "softness", 1, 34072}}},
        {32, 34248, 133, {{kAdv, "IDS_PROPERTY_COLOR_PASS_SIMILARITY", "Similarity", 0, 100, 8, "similarity", 1, 34251}}},
        {31, 417, 212,
         {{kWin, "IDS_PROPERTY_STRENGTH", "Strength", 1, 100, 20, "radius"},
          {kWin, "IDS_PROPERTY_ANGLE", "Angle", 0, 360, 0, "angle"}}},
    };
    return specs;
}

const SliderPanelSpec* FindSliderPanelSpec(int typeId)
{
    for (const SliderPanelSpec& s : SliderPanelSpecs())
        if (s.typeId == typeId)
            return &s;
    return nullptr;
}

CSliderSettingsPanel::CSliderSettingsPanel(CPropertyWnd* owner, const SliderPanelSpec& spec, QWidget* parent)
    : CPropertyAdjustmentLayerSettings(owner, spec.typeId, parent), spec_(spec)
{
    sliders_.resize(spec.rows.size());
}

CSliderSettingsPanel::~CSliderSettingsPanel()
{
    // The sliders are children of this window: the holders let go of them
    // before the window deletes its children.
    for (auto& s : sliders_)
        if (s)
            s->setParent(nullptr);
    sliders_.clear();
}

int CSliderSettingsPanel::GetContentHeight() const
{
    return CDpiHelper::ScaleY(spec_.height);
}

int CSliderSettingsPanel::FirstRowTop() const
{
    const Metrics m = RowMetrics();
    return m.titleHeight + m.topGap;
}

bool CSliderSettingsPanel::HasControls() const
{
    for (const auto& s : sliders_)
        if (!s)
            return false;
    return !sliders_.empty();
}

void CSliderSettingsPanel::CreateControls()
{
    int y = FirstRowTop();
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
        const SliderFieldRow& r = spec_.rows[i];
        const QString label = LoadLangString(QString::fromLatin1(r.section), QString::fromLatin1(r.labelKey),
                                             QString::fromLatin1(r.englishLabel));
        const int next = CreateSlider(sliders_[i], r.controlId, label, r.minimum, r.maximum, r.sliderDefault, y);
        if (next)
            y = next;
        CPixaltoFancySlider* s = sliders_[i].get();
        if (i < spec_.trackStyles.size() && spec_.trackStyles[i])
            s->renderer()->SetGradientStyle(spec_.trackStyles[i]);
        s->SetValueInt(r.sliderDefault, false);
        connect(s, &CPixaltoFancySlider::changed, this, [this] { OnSliderTracking(); });
        connect(s, &CPixaltoFancySlider::released, this, [this] { OnSliderReleased(); });
    }
    refreshExposureLabel();
}

FilterSettingsPtr CSliderSettingsPanel::MakeSettings() const
{
    FilterSettingsPtr s = MakeFilterSettings(GetTypeId());
    if (!s)
        return s;
    for (size_t i = 0; i < spec_.rows.size() && i < sliders_.size(); ++i) {
        const SliderFieldRow& r = spec_.rows[i];
        const int index = s->IndexOf(r.field);
        if (index < 0 || !sliders_[i])
            continue;
        const int v = sliders_[i]->GetValueInt();
        switch (s->Definitions()[size_t(index)].type) {
        case FilterParamType::Real: s->SetReal(r.field, float(v) / float(r.divisor)); break;
        case FilterParamType::UInt: s->SetUInt(r.field, std::uint32_t(std::max(v, 0))); break;
        default: s->SetInt(r.field, v); break;
        }
    }
    FillExtraFields(*s);
    return s;
}

void CSliderSettingsPanel::OnSliderTracking()
{
    if (!HasControls())
        return;
    FilterSettingsPtr s = MakeSettings();
    ApplyLiveSettings(s);
    refreshExposureLabel();
    if (UpdatesDefaultWhileDragging())
        UpdateDefaultState(s);
}

void CSliderSettingsPanel::OnSliderReleased()
{
    if (!HasControls())
        return;
    Commit();
}

void CSliderSettingsPanel::Commit()
{
    FilterSettingsPtr s = MakeSettings();
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

void CSliderSettingsPanel::LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId());
    if (!s || !HasControls())
        return;
    LoadExtraFields(*s);
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
        const SliderFieldRow& r = spec_.rows[i];
        const int index = s->IndexOf(r.field);
        if (index < 0)
            continue;
        int v = 0;
        switch (s->Definitions()[size_t(index)].type) {
        case FilterParamType::Real: {
            const float f = s->GetReal(r.field);
            v = std::isfinite(f) ? roundHalfAway(double(f) * r.divisor) : 0;
            break;
        }
        case FilterParamType::UInt: v = int(std::min<std::uint32_t>(s->GetUInt(r.field), 1u << 30)); break;
        default: v = s->GetInt(r.field); break;
        }
        CPixaltoFancySlider* slider = sliders_[i].get();
        slider->m_bNotify = false;
        slider->SetValueInt(v, false);
        slider->m_bNotify = true;
    }
    refreshExposureLabel();
    UpdateDefaultState(settings);
}

void CSliderSettingsPanel::UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId());
    if (s) {
        bool isDefault = true;
        const auto& defs = s->Definitions();
        for (size_t i = 0; i < defs.size() && isDefault; ++i) {
            const FilterParamDef& d = defs[i];
            const FilterParamValue& v = s->ValueAt(int(i));
            switch (d.type) {
            case FilterParamType::Real: {
                const double f = v.f;
                if (spec_.defaultTest == DefaultTest::NearlyEqual)
                    isDefault = std::fabs(f - d.defaultValue) <= 1e-6;
                else if (spec_.defaultTest == DefaultTest::AsShown)
                    isDefault = roundHalfAway(f * 100) == roundHalfAway(d.defaultValue * 100);
                else
                    isDefault = v.f == float(d.defaultValue);
                break;
            }
            case FilterParamType::UInt: isDefault = v.u == std::uint32_t(d.defaultValue); break;
            case FilterParamType::String: break;
            default: isDefault = v.i == std::int32_t(d.defaultValue); break;
            }
        }
        defaultFlag_ = isDefault;
    }
    UpdateResetButton();
}

QString CSliderSettingsPanel::ExposureLabel() const
{
    const int v = sliders_.empty() || !sliders_[0] ? 0 : sliders_[0]->GetValueInt();
    const double ev = v * 2 / 100.0;
    const QString number = (ev >= 0 ? QStringLiteral("+") : QString()) + QString::number(ev, 'f', 2);
    return QStringLiteral("%1 = %2 eV")
        .arg(LoadLangString(QStringLiteral("PropertyWindow"), QStringLiteral("IDS_PROPERTY_EXPOSURE"),
                            QStringLiteral("Exposure")),
             number);
}

void CSliderSettingsPanel::refreshExposureLabel()
{
    if (GetTypeId() != 5 || sliders_.empty() || !sliders_[0])
        return;
    sliders_[0]->renderer()->SetLabel(ExposureLabel());
}

// Blur

CPropertyAdjustmentLayerBlurSettingsWnd::CPropertyAdjustmentLayerBlurSettingsWnd(CPropertyWnd* owner,
                                                                                 QWidget* parent)
    : CPropertyAdjustmentLayerBlurSettingsWnd(owner, 9, parent)
{
}

CPropertyAdjustmentLayerBlurSettingsWnd::CPropertyAdjustmentLayerBlurSettingsWnd(CPropertyWnd* owner, int typeId,
                                                                                 QWidget* parent)
    : CSliderSettingsPanel(owner, *FindSliderPanelSpec(typeId), parent)
{
}

CPropertyAdjustmentLayerBlurrSettingsWnd::CPropertyAdjustmentLayerBlurrSettingsWnd(CPropertyWnd* owner,
                                                                                   QWidget* parent)
    : CPropertyAdjustmentLayerBlurSettingsWnd(owner, 31, parent)
{
}

void CPropertyAdjustmentLayerBlurrSettingsWnd::CreateControls()
{
    if (!note_) {
        note_ = new CMoStatic(this);
        note_->setObjectName(QStringLiteral("BlurBackgroundNote"));
        note_->SetMarked(true);
        note_->SetText(LoadLangString(QStringLiteral("PropertyWindow"), QStringLiteral("IDS_PROPERTY_BLURR_TOOLTIP"),
                                      QStringLiteral("You can frame your video with a blurred background. Reduce the "
                                                     "size of your video to utilize the effect.")));
        note_->SetBackColor(CColorScheme::DialogBack());
        note_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        note_->SetFont(&CSkinResources::FontTahoma15());
        note_->show();
    }
    CPropertyAdjustmentLayerBlurSettingsWnd::CreateControls();
}

void CPropertyAdjustmentLayerBlurrSettingsWnd::ApplyBlurType()
{
    CPropertyAdjustmentLayerBlurSettingsWnd::ApplyBlurType();
    CPixaltoFancySlider* strength = slider(0);
    if (!note_ || !strength)
        return;
    const int top = CDpiHelper::ScaleY(blurType() == 0 ? 113 : 142);
    note_->setGeometry(strength->x(), top, strength->width() - CDpiHelper::ScaleX(20), CDpiHelper::ScaleY(75));
}

int CPropertyAdjustmentLayerBlurSettingsWnd::FirstRowTop() const
{
    const Metrics m = RowMetrics();
    return m.titleHeight + m.topGap + m.buttonRow + m.smallGap;
}

void CPropertyAdjustmentLayerBlurSettingsWnd::CreateControls()
{
    if (!gaussian_) {
        auto make = [this](int id, const char* key, const char* english, int x, int w) {
            auto* b = new QPushButton(this);
            const QString text = LoadLangString(QStringLiteral("PropertyWindow"), QString::fromLatin1(key),
                                                QString::fromLatin1(english));
            b->setObjectName(QStringLiteral("button%1").arg(id));
            b->setText(text);
            b->setToolTip(text);
            b->setCheckable(true);
            b->setAutoExclusive(false);
            b->setFont(CSkinResources::FontTahoma14());
            b->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(40), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(34));
            b->show();
            return b;
        };
        gaussian_ = make(GaussianButtonId, "IDS_PROPERTY_GAUSSIAN_BLUR", "Gaussian Blur", 8, 142);
        directional_ = make(DirectionalButtonId, "IDS_PROPERTY_DIRECTIONAL_BLUR", "Directional Blur", 156, 140);
        gaussian_->setChecked(true);
        // A click toggles a checkable button before it reports; the panel
        // decides the checks itself, so the toggle is undone first.
        connect(gaussian_, &QPushButton::clicked, this, [this] {
            gaussian_->setChecked(!gaussian_->isChecked());
            OnGaussianBlur();
        });
        connect(directional_, &QPushButton::clicked, this, [this] {
            directional_->setChecked(!directional_->isChecked());
            OnDirectionalBlur();
        });
    }
    CSliderSettingsPanel::CreateControls();
    ApplyBlurType();
}

void CPropertyAdjustmentLayerBlurSettingsWnd::ApplyBlurType()
{
    CPixaltoFancySlider* angle = slider(1);
    if (gaussian_ && gaussian_->isChecked()) {
        blurType_ = 0;
        if (angle)
            angle->hide();
    } else if (directional_ && directional_->isChecked()) {
        blurType_ = 1;
        if (angle)
            angle->show();
    }
}

void CPropertyAdjustmentLayerBlurSettingsWnd::choose(QPushButton* clicked, QPushButton* other)
{
    if (!clicked || clicked->isChecked())
        return;
    clicked->setChecked(true);
    other->setChecked(false);
    ApplyBlurType();
    if (HasControls())
        Commit();
}

void CPropertyAdjustmentLayerBlurSettingsWnd::OnGaussianBlur()
{
    choose(gaussian_, directional_);
}

void CPropertyAdjustmentLayerBlurSettingsWnd::OnDirectionalBlur()
{
    choose(directional_, gaussian_);
}

void CPropertyAdjustmentLayerBlurSettingsWnd::FillExtraFields(CFilterSettings& s) const
{
    s.SetInt("blurtype", blurType_);
}

void CPropertyAdjustmentLayerBlurSettingsWnd::LoadExtraFields(const CFilterSettings& s)
{
    blurType_ = s.GetInt("blurtype") == 1 ? 1 : 0;
    if (gaussian_) {
        gaussian_->setChecked(blurType_ == 0);
        directional_->setChecked(blurType_ == 1);
    }
    ApplyBlurType();
}
