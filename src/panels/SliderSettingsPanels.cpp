/*
 * Builds and runs filter panels made of sliders, driven by one table of specs. A spec comes from a
 * filter kind's parameter rows, and a panel keeps a reference to its spec and one slider holder
 * per row at the same index. Dragging builds a fresh settings object and applies it live, while
 * letting go commits it and refreshes the default state. Loading goes the other way, from settings
 * to slider positions, with notification switched off. The two blur panels add a pair of buttons
 * through the virtual hooks for extra fields, first row and blur type, so CreateControls must have
 * run before their settings can load.
 */
#include "panels/SliderSettingsPanels.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"

#include <QPushButton>
#include <cmath>

namespace {
// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The argument must be finite and fit
// an int, which is why LoadSettings tests the float first.
int roundHalfAway(double v)
{
    return int(std::lround(v));
}

// Both blur kinds share the blur's parameters.
constexpr const filterkinds::Param& kBlurType = filterkinds::kBlur.ParamOf("blurtype");
// FillExtraFields and LoadExtraFields use the key of kBlurType on both blur panels. If the two
// kinds ever had separate parameter tables, the build would stop here.
static_assert(filterkinds::kBlurBackground.params.data() == filterkinds::kBlur.params.data());
} // namespace

namespace {

namespace FK = filterkinds;

// The sliders of a kind's panel, in their rows' order: the kind's
// parameters that the panel shows.
std::vector<const SliderFieldRow*> slidersOf(const FK::Kind& kind)
{
    // The result holds pointers into the kind's own parameter table, so the kind has to outlive
    // every spec built from it.
    std::vector<const SliderFieldRow*> rows;
    for (const FK::Param& p : kind.params) {
        if (!p.OnPanel())
            continue;
        // Parameters may come in any order. One with panelRow 2 coming first grows the list to
        // three, with rows 0 and 1 null until their parameters turn up. The row numbers must leave
        // no gap, because CreateControls dereferences each entry.
        if (rows.size() <= size_t(p.panelRow))
            rows.resize(size_t(p.panelRow) + 1);
        rows[size_t(p.panelRow)] = &p;
    }
    return rows;
}

// A trackStyles list may be shorter than the rows; CreateControls leaves the rows past its end
// with the renderer's own gradient.
SliderPanelSpec sliderPanel(const FK::Kind& kind, int height, DefaultTest test = DefaultTest::Exact,
                            std::vector<int> trackStyles = {})
{
    // typeId is the modelKind, the number the panels look their spec up by. It is a different
    // field from the layerKind that the layer settings are created by.
    return {.typeId = kind.modelKind,
            .windowId = kind.panelControlId,
            .height = height,
            .rows = slidersOf(kind),
            .defaultTest = test,
            .trackStyles = std::move(trackStyles)};
}

} // namespace

// The table is built on the first call and stays for the life of the program. Panels and
// FindSliderPanelSpec hand out references and pointers into it, so it must not be changed or
// rebuilt afterwards.
const std::vector<SliderPanelSpec>& SliderPanelSpecs()
{
    // Heights are for 96 DPI and grow by 29 for a further slider row: hue shift with one track
    // style has 79, white balance with two has 108 and RGB with three has 137. Adding a parameter
    // to a kind's panel therefore means raising its height here too.
    static const std::vector<SliderPanelSpec> specs = {
        sliderPanel(FK::kBlackWhite, 166),
        sliderPanel(FK::kExposure, 108),
        sliderPanel(FK::kRGB, 137, DefaultTest::Exact, {4, 5, 6}),
        sliderPanel(FK::kBlur, 142),
        sliderPanel(FK::kTonvari, 108, DefaultTest::NearlyEqual),
        sliderPanel(FK::kSharpen, 166),
        sliderPanel(FK::kVibrance, 166),
        sliderPanel(FK::kVignette, 137),
        sliderPanel(FK::kWhiteBalance, 108, DefaultTest::Exact, {3, 2}),
        sliderPanel(FK::kReflection, 79, DefaultTest::AsShown),
        sliderPanel(FK::kPartialMosaic, 137),
        sliderPanel(FK::kEmboss, 137),
        sliderPanel(FK::kHueShift, 79, DefaultTest::Exact, {8}),
        sliderPanel(FK::kMorphology, 108),
        sliderPanel(FK::kColorFence, 79),
        sliderPanel(FK::kPortionMosaic, 190),
        sliderPanel(FK::kShake, 79),
        sliderPanel(FK::kPane, 79),
        sliderPanel(FK::kRemoveColor, 167),
        sliderPanel(FK::kColorPass, 133),
        sliderPanel(FK::kBlurBackground, 212),
    };
    return specs;
}

// Gives null for a type without a slider panel. The panel constructors dereference the result at
// once, so their kinds must have an entry in the table.
const SliderPanelSpec* FindSliderPanelSpec(int typeId)
{
    for (const SliderPanelSpec& s : SliderPanelSpecs())
        if (s.typeId == typeId)
            return &s;
    return nullptr;
}

// spec_ is a reference, so the spec must outlive the panel; entries of SliderPanelSpecs do. The
// holders are sized here but stay empty until CreateControls, and until then HasControls is false.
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

// Scaled at the time of the call, so the answer follows the current DPI rather than the one at
// creation.
int CSliderSettingsPanel::GetContentHeight() const
{
    return CDpiHelper::ScaleY(spec_.height);
}

int CSliderSettingsPanel::FirstRowTop() const
{
    const Metrics m = RowMetrics();
    return m.titleHeight + m.topGap;
}

// True once each row has its slider. A panel without rows also counts as having none, so it
// neither applies nor commits settings.
bool CSliderSettingsPanel::HasControls() const
{
    for (const auto& s : sliders_)
        if (!s)
            return false;
    return !sliders_.empty();
}

// Each slider is placed at the y the previous one returned, starting from the virtual FirstRowTop
// so that a derived panel can keep room above for its own controls.
void CSliderSettingsPanel::CreateControls()
{
    int y = FirstRowTop();
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
        const int next = CreateSlider(sliders_[i], *spec_.rows[i], y);
        // A return of 0 gives no new position, so the next row starts from the same y.
        if (next)
            y = next;
        CPixaltoFancySlider* s = sliders_[i].get();
        if (i < spec_.trackStyles.size() && spec_.trackStyles[i])
            s->renderer()->SetGradientStyle(spec_.trackStyles[i]);
        // A change while dragging goes to the live path, and the release goes to the commit path.
        connect(s, &CPixaltoFancySlider::changed, this, [this] { OnSliderTracking(); });
        connect(s, &CPixaltoFancySlider::released, this, [this] { OnSliderReleased(); });
    }
    refreshExposureLabel();
}

// Builds a new object on each call, so a caller can pass it on without touching earlier settings.
// Rows whose key the settings lack, or whose slider is not made yet, are skipped and leave the
// field as MakeFilterSettings gave it.
FilterSettingsPtr CSliderSettingsPanel::MakeSettings() const
{
    FilterSettingsPtr s = MakeFilterSettings(GetTypeId());
    if (!s)
        return s;
    for (size_t i = 0; i < spec_.rows.size() && i < sliders_.size(); ++i) {
        const SliderFieldRow& r = *spec_.rows[i];
        if (s->IndexOf(r.key) < 0 || !sliders_[i])
            continue;
        const int v = sliders_[i]->GetValueInt();
        switch (r.type) {
        // The slider works in whole steps: with divisor 100, position 37 becomes 0.37.
        case FilterParamType::Real: s->SetReal(r.key, float(v) / float(r.divisor)); break;
        // A negative position becomes 0, since the cast to unsigned would turn -1 into 4294967295.
        case FilterParamType::UInt: s->SetUInt(r.key, std::uint32_t(std::max(v, 0))); break;
        default: s->SetInt(r.key, v); break;
        }
    }
    // Runs after the rows, so a derived panel's extra fields win over a slider with the same key.
    FillExtraFields(*s);
    return s;
}

void CSliderSettingsPanel::OnSliderTracking()
{
    // Sliders are connected one by one while the panel is being made, so an early signal could
    // arrive before the later rows exist and would give settings with fields left out.
    if (!HasControls())
        return;
    FilterSettingsPtr s = MakeSettings();
    ApplyLiveSettings(s);
    refreshExposureLabel();
    // The blur panels answer false here, so their default state waits for Commit.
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

// Settings of another type, or a panel whose sliders are not made yet, leave everything as it is.
// The extra fields load first, so the blur type and the angle's visibility are settled before the
// positions are set.
void CSliderSettingsPanel::LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId());
    if (!s || !HasControls())
        return;
    LoadExtraFields(*s);
    for (size_t i = 0; i < spec_.rows.size(); ++i) {
        const SliderFieldRow& r = *spec_.rows[i];
        if (s->IndexOf(r.key) < 0)
            continue;
        int v = 0;
        switch (r.type) {
        case FilterParamType::Real: {
            const float f = s->GetReal(r.key);
            // Rounding undoes the division in MakeSettings. A stored 0.29 times 100 comes to just
            // under 29 and would be cut to 28 without it. NaN and infinity have no rounded value
            // and become 0.
            v = std::isfinite(f) ? roundHalfAway(double(f) * r.divisor) : 0;
            break;
        }
        // The cap of 1073741824 keeps the cast to int from giving a negative position.
        case FilterParamType::UInt: v = int(std::min<std::uint32_t>(s->GetUInt(r.key), 1u << 30)); break;
        default: v = s->GetInt(r.key); break;
        }
        CPixaltoFancySlider* slider = sliders_[i].get();
        // With notification on, setting the position would come back as an edit, and half-loaded
        // sliders would be applied to the layer.
        slider->m_bNotify = false;
        slider->SetValueInt(v, false);
        slider->m_bNotify = true;
    }
    refreshExposureLabel();
    UpdateDefaultState(settings);
}

// Compares each field of the settings with its definition, including those without a slider, such
// as the blur type. Settings of another type leave the flag alone, but the button is refreshed
// either way.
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
                // The default is a double and the field a float, so the exact test narrows the
                // default first: a double 0.1 and a float 0.1 would not compare equal. AsShown
                // lets 0.304 pass for 0.3, as both show as 30.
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
            // Text fields do not take part in the decision.
            case FilterParamType::String: break;
            default: isDefault = v.i == std::int32_t(d.defaultValue); break;
            }
        }
        defaultFlag_ = isDefault;
    }
    UpdateResetButton();
}

// Shows twice the position over 100, the same value the exposure layer sends to its effect: 25
// reads "+0.50 eV" and -25 reads "-0.50 eV". Passing both texts in one arg call keeps a percent
// mark in the translated name from being taken for a place to fill.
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

// Does nothing for the other kinds or before the first slider exists, so the shared paths can call
// it freely.
void CSliderSettingsPanel::refreshExposureLabel()
{
    if (GetTypeId() != FK::kExposure.modelKind || sliders_.empty() || !sliders_[0])
        return;
    sliders_[0]->renderer()->SetLabel(ExposureLabel());
}

// Blur

CPropertyAdjustmentLayerBlurSettingsWnd::CPropertyAdjustmentLayerBlurSettingsWnd(CPropertyWnd* owner,
                                                                                 QWidget* parent)
    : CPropertyAdjustmentLayerBlurSettingsWnd(owner, FK::kBlur.modelKind, parent)
{
}

// Both blur panels come through here; typeId picks the spec and must be in the table.
CPropertyAdjustmentLayerBlurSettingsWnd::CPropertyAdjustmentLayerBlurSettingsWnd(CPropertyWnd* owner, int typeId,
                                                                                 QWidget* parent)
    : CSliderSettingsPanel(owner, *FindSliderPanelSpec(typeId), parent)
{
}

CPropertyAdjustmentLayerBlurrSettingsWnd::CPropertyAdjustmentLayerBlurrSettingsWnd(CPropertyWnd* owner,
                                                                                   QWidget* parent)
    : CPropertyAdjustmentLayerBlurSettingsWnd(owner, FK::kBlurBackground.modelKind, parent)
{
}

// The note is made before the base controls because the base version ends by calling
// ApplyBlurType, which places it. The check keeps a second call from making another note.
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
    // With Gaussian blur the angle row is hidden and the note moves up by one row of 29, from 142
    // to 113.
    const int top = CDpiHelper::ScaleY(blurType() == 0 ? 113 : 142);
    note_->setGeometry(strength->x(), top, strength->width() - CDpiHelper::ScaleX(20), CDpiHelper::ScaleY(75));
}

// Adds the button row and a small gap, so the sliders start below the two blur buttons.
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
            // The exclusion is done by choose, so Qt's own is kept off and both checks can be set
            // there in a fixed order.
            b->setAutoExclusive(false);
            b->setFont(CSkinResources::FontTahoma14());
            b->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(40), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(34));
            b->show();
            return b;
        };
        gaussian_ = make(GaussianButtonId, "IDS_PROPERTY_GAUSSIAN_BLUR", "Gaussian Blur", 8, 142);
        directional_ = make(DirectionalButtonId, "IDS_PROPERTY_DIRECTIONAL_BLUR", "Directional Blur", 156, 140);
        // ApplyBlurType reads the type from the checks, so one button must be checked before it
        // first runs.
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
    // The sliders must exist before ApplyBlurType, which hides or shows the angle slider.
    CSliderSettingsPanel::CreateControls();
    ApplyBlurType();
}

// Derives the type from the buttons, so the checks must be set before the call. With neither
// button checked or made, the type stays as it was.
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

// A click on the button already chosen changes nothing and commits nothing. Otherwise the other
// button has to be cleared before ApplyBlurType, which tests Gaussian first: choosing Directional
// with Gaussian still checked would leave type 0.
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

// The blur type has no slider, so MakeSettings gets it from here.
void CPropertyAdjustmentLayerBlurSettingsWnd::FillExtraFields(CFilterSettings& s) const
{
    s.SetInt(kBlurType.key, blurType_);
}

void CPropertyAdjustmentLayerBlurSettingsWnd::LoadExtraFields(const CFilterSettings& s)
{
    // A value other than 1 loads as Gaussian. Setting the checks from code sends no clicked
    // signal, so loading does not commit.
    blurType_ = s.GetInt(kBlurType.key) == 1 ? 1 : 0;
    if (gaussian_) {
        gaussian_->setChecked(blurType_ == 0);
        directional_->setChecked(blurType_ == 1);
    }
    ApplyBlurType();
}
