/*
 * Runs the panels that pair one colour and an invert box with a set of sliders. CreateControls
 * stacks the swatch, the slider rows and the invert box, while FillExtraFields and LoadExtraFields
 * carry the colour and the invert flag to and from the filter settings. A colour still being
 * picked is written straight to the selected filters and announced to the document; a finished
 * pick or a click on the invert box goes through CommitSettings instead. lastColor_ links these
 * steps, as it holds the colour that the next settings are built from.
 */
#include "panels/ColorSettingsPanels.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CPropertyLayer.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>

namespace {
QString advanceText(const char* key, const char* english)
{
    // Both strings are decoded as Latin-1, so an English text with characters beyond that set
    // would come out garbled.
    return LoadLangString(QStringLiteral("AdvancePropertyWindow"), QString::fromLatin1(key),
                          QString::fromLatin1(english));
}
} // namespace

// The type id must be one that FindSliderPanelSpec knows, because its result is dereferenced right
// away to set up the slider base.
CColorSettingsPanel::CColorSettingsPanel(CPropertyWnd* owner, int typeId, Colors colors, QWidget* parent)
    : CSliderSettingsPanel(owner, *FindSliderPanelSpec(typeId), parent), colors_(colors)
{
    // The swatch opens with the filter's default colour; if there are no defaults, lastColor_
    // keeps its 0, which is black.
    if (FilterSettingsPtr defaults = MakeFilterSettings(typeId))
        lastColor_ = colorOf(*defaults);
}

CPropertyRemoveColorWnd::CPropertyRemoveColorWnd(CPropertyWnd* owner, QWidget* parent)
    : CColorSettingsPanel(owner, PropertyTypeId::RemoveColor, {"IDS_PROPERTY_REMOVE_COLOR_COLOR", 0}, parent)
{
}

CPropertyColorPassWnd::CPropertyColorPassWnd(CPropertyWnd* owner, QWidget* parent)
    : CColorSettingsPanel(owner, PropertyTypeId::ColorPass, {"IDS_PROPERTY_COLOR_PASS_COLOR", 3}, parent)
{
}

platform::COLORREF CColorSettingsPanel::colorOf(const CFilterSettings& s)
{
    // Clamping keeps an out-of-range channel from spilling into its neighbour's bits. Red lies in
    // the lowest byte: red 300, green 128, blue 0 gives 255 | 128 << 8 = 0x0080FF.
    auto channel = [&s](const char* key) { return platform::COLORREF(std::clamp(s.GetInt(key), 0, 255)); };
    return channel("red") | channel("green") << 8 | channel("blue") << 16;
}

int CColorSettingsPanel::FirstRowTop() const
{
    // Before scaling this is 22 + 30 + 20 = 72. The swatch row starts at 40 and is 22 high, so it
    // ends at 62 and leaves a gap of 10.
    return CDpiHelper::ScaleYStep(22) + CDpiHelper::ScaleY(30) + 2 * CDpiHelper::ScaleY(10);
}

void CColorSettingsPanel::CreateControls()
{
    // Centres a 260 wide column in the 320 wide panel, which unscaled gives a margin of 30 on both
    // sides. The swatch is set against the right margin, at 320 - 30 - 70 = 220.
    const int x0 = (CDpiHelper::ScaleX(320) - CDpiHelper::ScaleX(260)) / 2;
    // Each control is made only if it is still missing, so calling this again neither doubles the
    // controls nor resets them.
    if (!label_) {
        label_ = new CMoStatic(this);
        label_->SetMarked(true);
        label_->SetText(advanceText(colors_.labelKey, "Color:"));
        label_->SetBackColor(CColorScheme::DialogBack());
        label_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        label_->SetAlignLeft(true);
        label_->SetFont(&CSkinResources::FontTahoma14());
        label_->setGeometry(x0, CDpiHelper::ScaleY(40), CDpiHelper::ScaleXStep(55), CDpiHelper::ScaleYStep(22));
        label_->show();
    }
    if (!swatch_) {
        swatch_ = new CMoColorPickerButton(this);
        swatch_->setObjectName(QStringLiteral("ColorSwatch"));
        swatch_->SetColor(lastColor_);
        swatch_->m_bPickPreview = true;
        swatch_->setGeometry(CDpiHelper::ScaleX(320) - x0 - CDpiHelper::ScaleXStep(70), CDpiHelper::ScaleY(40),
                             CDpiHelper::ScaleXStep(70), CDpiHelper::ScaleYStep(22));
        swatch_->show();
        // A null sender is how the button marks a colour that comes from the eyedropper and not
        // from its open picker.
        connect(swatch_, &CMoColorPickerButton::colorChanging, this,
                [this](platform::COLORREF c, CMoColorPickerButton* sender) { OnColorChanging(c, sender == nullptr); });
        connect(swatch_, &CMoColorPickerButton::colorChanged, this, [this] { OnColorChanged(); });
        connect(swatch_, &CMoColorPickerButton::pickMode, this, [this](bool on) { OnColorPickMode(on); });
    }
    // The slider rows must exist before the invert box, whose position is taken from the last of
    // them.
    CSliderSettingsPanel::CreateControls();
    if (!invert_) {
        invert_ = new QCheckBox(QStringLiteral(" ") + advanceText("IDS_PROPERTY_REMOVE_COLOR_INVERT", "Invert Settings"), this);
        invert_->setObjectName(QStringLiteral("InvertBox"));
        invert_->setFont(CSkinResources::FontTahoma14());
        QPalette palette = invert_->palette();
        palette.setColor(QPalette::WindowText, themeColor(CColorScheme::DialogText()));
        invert_->setPalette(palette);
        const CPixaltoFancySlider* last = slider(spec_.rows.size() - 1);
        // QRect::bottom() is the last line inside the rectangle, hence the + 1: a slider at 72
        // with height 30 has bottom 101 and ends at 102. With no slider the box goes where the
        // first row would start.
        const int rowEnd = last ? last->geometry().bottom() + 1 + RowMetrics().rowGap : FirstRowTop();
        invert_->setGeometry(x0, rowEnd + CDpiHelper::ScaleY(5) - CDpiHelper::ScaleYStep(colors_.checkLift),
                             CDpiHelper::ScaleXStep(160), CDpiHelper::ScaleYStep(30));
        invert_->show();
        // Uses clicked because setChecked in LoadExtraFields does not emit it; with toggled,
        // merely loading settings would commit a change.
        connect(invert_, &QCheckBox::clicked, this, [this] { OnInvertClicked(); });
    }
}

void CColorSettingsPanel::FillExtraFields(CFilterSettings& s) const
{
    // A colour under trial wins over the stored one, but only while OnColorChanging has choosing_
    // set.
    const platform::COLORREF c = choosing_ ? *choosing_ : lastColor_;
    s.SetInt("red", int(c & 0xFF));
    s.SetInt("green", int((c >> 8) & 0xFF));
    s.SetInt("blue", int((c >> 16) & 0xFF));
    // Until the box has been created, invert is written as 0.
    s.SetInt("invert", invert_ && invert_->isChecked() ? 1 : 0);
}

void CColorSettingsPanel::LoadExtraFields(const CFilterSettings& s)
{
    // Kept even when there is no swatch yet, since CreateControls gives lastColor_ to the new one.
    lastColor_ = colorOf(s);
    if (swatch_) {
        swatch_->SetColor(lastColor_);
        swatch_->repaint();
    }
    if (invert_)
        invert_->setChecked(s.GetInt("invert") != 0);
}

void CColorSettingsPanel::OnColorChanging(platform::COLORREF colour, bool fromEyedropper)
{
    if (colour == lastColor_)
        return;
    // choosing_ is set just for this one MakeSettings call and cleared at once, so settings built
    // later go by lastColor_ again.
    choosing_ = colour;
    FilterSettingsPtr s = MakeSettings();
    choosing_.reset();
    if (!selection_.empty()) {
        // An eyedropper colour does not touch the selected filters here; it only reaches
        // lastColor_ and the default state.
        if (!fromEyedropper) {
            for (const PropertyPtr& p : selection_)
                if (auto* f = dynamic_cast<CFilterProperty*>(p.get()))
                    f->SetAdjustmentSettings(s, 0);
            if (const DocumentPtr doc = document()) {
                const auto* first = dynamic_cast<const CLayerProperty*>(selection_.front().get());
                // The notification names the layer type of the first selected item, or the panel's
                // own type id if that item has no layer.
                const LayerPtr row = first ? first->GetLayer() : nullptr;
                NotifyFilterSettingChanged(*doc, row ? row->GetLayerType() : GetTypeId(), this);
            }
        }
        lastColor_ = colour;
    }
    UpdateDefaultState(s);
}

void CColorSettingsPanel::OnColorChanged()
{
    // The signal's colour is not needed: with a selection, OnColorChanging has already put it in
    // lastColor_, from which the settings are built.
    FilterSettingsPtr s = MakeSettings();
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

void CColorSettingsPanel::OnInvertClicked()
{
    // Qt flips the box before it emits clicked, so FillExtraFields reads the new state here.
    FilterSettingsPtr s = MakeSettings();
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

void CColorSettingsPanel::OnColorPickMode(bool on)
{
    // Without an owning pane, or with no handler set in its services, the change of mode is
    // silently dropped.
    const PropertyPaneServices* s = owner() ? &owner()->services() : nullptr;
    if (s && s->setColorPickMode)
        s->setColorPickMode(on ? 1 : 0);
}
