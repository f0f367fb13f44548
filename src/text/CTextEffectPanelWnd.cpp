#include "text/CTextEffectPanelWnd.h"

#include "core/CDpiHelper.h"
#include "model/properties/BlendModeNames.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CPixaltoFancySlider.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

QColor rgb(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The effect record of an index, copied from one style into another.
void copyEffect(int index, const CTextStyleData& from, CTextStyleData& to)
{
    switch (index) {
    case 0: to.innerGlow = from.innerGlow; break;
    case 1: to.innerShadow = from.innerShadow; break;
    case 2: to.bevel = from.bevel; break;
    case 3: to.outline = from.outline; break;
    case 4: to.blur = from.blur; break;
    default: to.shadow = from.shadow; break;
    }
}

std::int32_t& enabledOf(int index, CTextStyleData& s)
{
    switch (index) {
    case 0: return s.innerGlow.enabled;
    case 1: return s.innerShadow.enabled;
    case 2: return s.bevel.enabled;
    case 3: return s.outline.enabled;
    case 4: return s.blur.enabled;
    default: return s.shadow.enabled;
    }
}

using Row = CTextEffectPanelWnd::Row;
using Kind = CTextEffectPanelWnd::RowKind;

template <typename Effect, typename Field>
Row slider(const char* section, const char* key, const char* label, float lo, float hi, Effect CTextStyleData::*e,
           Field Effect::*f)
{
    return {Kind::Slider, section, key, label, lo, hi,
            [e, f](const CTextStyleData& s) { return float(s.*e.*f); },
            [e, f](CTextStyleData& s, float v) { s.*e.*f = Field(std::lround(v)); }};
}
template <typename Effect>
Row colour(const char* section, const char* key, Effect CTextStyleData::*e)
{
    return {Kind::Colour, section, key, "Color", 0, float(0xFFFFFF),
            [e](const CTextStyleData& s) { return float((s.*e).color); },
            [e](CTextStyleData& s, float v) { (s.*e).color = std::uint32_t(v); }};
}
template <typename Effect>
Row blendMode(Effect CTextStyleData::*e)
{
    return {Kind::BlendMode, "PropertyImage", "IDS_PROPERTY_IMAGE_BLEND_MODE", "Blend Mode", 0, 24,
            [e](const CTextStyleData& s) { return float((s.*e).blendmode); },
            [e](CTextStyleData& s, float v) { (s.*e).blendmode = int(v); }};
}
template <typename Effect>
Row angle(const char* section, const char* key, const char* label, Effect CTextStyleData::*e)
{
    return {Kind::Angle, section, key, label, 0.0f, 359.9f,
            [e](const CTextStyleData& s) { return (s.*e).angle; },
            [e](CTextStyleData& s, float v) { (s.*e).angle = v; }};
}

} // namespace

void WriteDefaultEffects(CTextStyleData& s)
{
    if (!s.innerGlow.enabled)
        s.innerGlow = {0, 30, 10, 100, 1, 0xFFFFFF};
    if (!s.innerShadow.enabled)
        s.innerShadow = {0, 35, 35, 100, 2, 45.0f, 0x000000};
    if (!s.bevel.enabled)
        s.bevel = {0, 80, 5, 0.0f, 0.8f};
    if (!s.outline.enabled)
        s.outline = {0, 15, 5, 100, 0xFFFFFF};
    if (!s.blur.enabled)
        s.blur = {0, 10};
    if (!s.shadow.enabled)
        s.shadow = {0, 15, 35, 100, 45.0f, 0x000000};
}

CTextEffectPanelWnd::CTextEffectPanelWnd(int effectIndex, unsigned hostMessage, std::vector<Row> rows, QWidget* parent)
    : QWidget(parent), effect_(effectIndex), hostMessage_(hostMessage), rows_(std::move(rows))
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        auto* label = new QLabel(LoadLangString(QString::fromLatin1(row.section), QString::fromLatin1(row.key),
                                                QString::fromLatin1(row.label))
                                     + u':',
                                 this);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, rgb(CColorScheme::DialogText()));
        label->setPalette(palette);
        labels_.push_back(label);
        const int index = int(i);
        QWidget* control = nullptr;
        switch (row.kind) {
        case RowKind::Slider: {
            auto* s = new CPixaltoFancySlider(this);
            s->SetLabelRange(QString(), row.minimum, row.maximum, row.minimum, false);
            s->Initialize(0);
            connect(s, &CPixaltoFancySlider::changed, this,
                    [this, index](CPixaltoFancySlider* from) { changed(index, float(from->GetValueInt())); });
            control = s;
            break;
        }
        case RowKind::BlendMode: {
            auto* combo = new CMoGroupComboBox(this);
            combo->SetSorted(false);
            for (const BlendModeEntry& e : BlendModeEntries())
                combo->addItem(LoadLangString(QStringLiteral("PropertyImage"), QString::fromLatin1(e.key),
                                              QString::fromLatin1(e.englishName)));
            connect(combo, &QComboBox::currentIndexChanged, this, [this, index](int mode) {
                if (mode >= 0)
                    changed(index, float(mode));
            });
            control = combo;
            break;
        }
        case RowKind::Colour: {
            auto* button = new CMoColorPickerButton(this);
            connect(button, &CMoColorPickerButton::colorChanging, this,
                    [this, index](platform::COLORREF c, CMoColorPickerButton*) { changed(index, float(c)); });
            connect(button, &CMoColorPickerButton::pickMode, this, [this](bool picking) {
                if (colorPick_)
                    colorPick_(picking ? 1 : 0);
            });
            control = button;
            break;
        }
        case RowKind::Angle: {
            auto* field = new CMoNumberEdit(this);
            field->SetMode(CMoNumberEdit::Decimals);
            field->SetDecimalDigits(1);
            field->SetRange(0.0, 359.9, true, true);
            field->setAlignment(Qt::AlignRight);
            connect(field, &QLineEdit::editingFinished, this, [this, index, field] {
                // Typed text outside the range uses its nearest end.
                const float v = std::clamp(field->text().toFloat(), 0.0f, 359.9f);
                field->setText(QString::number(double(v), 'f', 1));
                changed(index, v);
            });
            control = field;
            break;
        }
        }
        controls_.push_back(control);
    }
}

void CTextEffectPanelWnd::Load()
{
    if (!working_)
        return;
    loading_ = true;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const float v = rows_[i].get(*working_);
        switch (rows_[i].kind) {
        case RowKind::Slider: static_cast<CPixaltoFancySlider*>(controls_[i])->SetValueInt(int(std::lround(v)), false); break;
        case RowKind::BlendMode: static_cast<QComboBox*>(controls_[i])->setCurrentIndex(int(v)); break;
        case RowKind::Colour: static_cast<CMoColorPickerButton*>(controls_[i])->SetColor(std::uint32_t(v)); break;
        case RowKind::Angle: static_cast<CMoNumberEdit*>(controls_[i])->SetText(QString::number(double(v), 'f', 1)); break;
        }
    }
    loading_ = false;
}

void CTextEffectPanelWnd::Apply()
{
    if (!working_)
        return;
    for (const auto& target : targets_) {
        CPropertyController* c = target ? target->GetController() : nullptr;
        if (!c || !c->GetTextProperty() || !c->GetTextProperty()->GetStyle())
            continue;
        CTextStyleData& style = *c->GetTextProperty()->GetStyle();
        if (enabledOf(effect_, *working_))
            copyEffect(effect_, *working_, style);
        else
            enabledOf(effect_, style) = 0;
        c->SyncTextAnimations();
    }
}

void CTextEffectPanelWnd::SetRowValue(int row, float value)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    const Row& r = rows_[std::size_t(row)];
    changed(row, std::clamp(value, r.minimum, r.maximum));
    Load();
}

void CTextEffectPanelWnd::changed(int row, float value)
{
    if (loading_ || !working_)
        return;
    rows_[std::size_t(row)].set(*working_, value);
    enabledOf(effect_, *working_) = 1;
    Apply();
    // One notification names every target, so observers redraw once.
    std::shared_ptr<CTDocument> doc;
    ElementList changed;
    for (const auto& target : targets_) {
        if (!target)
            continue;
        if (!doc)
            doc = target->GetDocument();
        changed.push_back(target);
    }
    if (doc)
        NotifyTextEffectChanged(*doc, changed);
    if (parentWidget())
        platform::sendMessage(parentWidget(), hostMessage_, 0, 0);
}

void CTextEffectPanelWnd::resizeEvent(QResizeEvent*)
{
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    const int labelWidth = effect_ <= 1 ? X(70) : X(65);
    int y = Y(10);
    for (std::size_t i = 0; i < rows_.size(); ++i, y += Y(24) + Y(15)) {
        labels_[i]->setGeometry(X(35), y, labelWidth, Y(24));
        const int right = width() - X(35);
        if (rows_[i].kind == RowKind::Colour)
            controls_[i]->setGeometry(width() - X(35) - X(62) - X(80), y, X(80), Y(24));
        else
            controls_[i]->setGeometry(right - X(142), y, X(142), Y(24));
    }
}

void CTextEffectPanelWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), rgb(CColorScheme::PropertyPaneBack()));
    p.setPen(QPen(rgb(CColorScheme::ButtonBorder()), std::max(1, CDpiHelper::ScaleXStep(1))));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

CTextEffectInnerGlowWnd::CTextEffectInnerGlowWnd(QWidget* parent)
    : CTextEffectPanelWnd(0, WM_TEXTEFFECT_INNER_GLOW_CHANGED,
                          {blendMode(&CTextStyleData::innerGlow),
                           colour("TextEffectInnerGlow", "IDS_TEXT_EFFECT_INNER_GLOW_COLOR", &CTextStyleData::innerGlow),
                           slider("TextEffectInnerGlow", "IDS_TEXT_EFFECT_INNER_GLOW_THICKNESS", "Thickness", 0, 200,
                                  &CTextStyleData::innerGlow, &TextInnerGlow::thickness),
                           slider("TextEffectInnerGlow", "IDS_TEXT_EFFECT_INNER_GLOW_BLUR", "Blur", 0, 100,
                                  &CTextStyleData::innerGlow, &TextInnerGlow::blur),
                           slider("TextEffectInnerGlow", "IDS_TEXT_EFFECT_INNER_GLOW_OPACITY", "Opacity", 0, 100,
                                  &CTextStyleData::innerGlow, &TextInnerGlow::opacity)},
                          parent)
{
}

CTextEffectInnerShadowWnd::CTextEffectInnerShadowWnd(QWidget* parent)
    : CTextEffectPanelWnd(
          1, WM_TEXTEFFECT_INNER_SHADOW_CHANGED,
          {blendMode(&CTextStyleData::innerShadow),
           colour("TextEffectInnerShadow", "IDS_TEXT_EFFECT_INNER_SHADOW_COLOR", &CTextStyleData::innerShadow),
           angle("TextEffectInnerShadow", "IDS_TEXT_EFFECT_INNER_SHADOW_ROTATION", "Rotation",
                 &CTextStyleData::innerShadow),
           slider("TextEffectInnerShadow", "IDS_TEXT_EFFECT_INNER_SHADOW_BLUR", "Blur", 0, 250,
                  &CTextStyleData::innerShadow, &TextInnerShadow::blur),
           slider("TextEffectInnerShadow", "IDS_TEXT_EFFECT_INNER_SHADOW_DISTANCE", "Distance", 0, 300,
                  &CTextStyleData::innerShadow, &TextInnerShadow::distance),
           slider("TextEffectInnerShadow", "IDS_TEXT_EFFECT_INNER_SHADOW_OPACITY", "Opacity", 0, 100,
                  &CTextStyleData::innerShadow, &TextInnerShadow::opacity)},
          parent)
{
}

CTextEffectBevelWnd::CTextEffectBevelWnd(QWidget* parent)
    : CTextEffectPanelWnd(2, WM_TEXTEFFECT_BEVEL_CHANGED,
                          {slider("TextEffectBevel", "IDS_TEXT_EFFECT_BEVEL_ELEVATION", "Elevation", 0, 100,
                                  &CTextStyleData::bevel, &TextBevel::elevation),
                           slider("TextEffectBevel", "IDS_TEXT_EFFECT_BEVEL_RADIUS", "Radius", 0, 100,
                                  &CTextStyleData::bevel, &TextBevel::radius),
                           angle("TextEffectBevel", "IDS_TEXT_EFFECT_BEVEL_LIGHT_SOURCE", "Light Source",
                                 &CTextStyleData::bevel)},
                          parent)
{
}

CTextEffectOutlineWnd::CTextEffectOutlineWnd(QWidget* parent)
    : CTextEffectPanelWnd(3, WM_TEXTEFFECT_OUTLINE_CHANGED,
                          {colour("TextEffectOutline", "IDS_TEXT_EFFECT_OUTLINE_COLOR", &CTextStyleData::outline),
                           slider("TextEffectOutline", "IDS_TEXT_EFFECT_OUTLINE_THCKNESS", "Thickness", 0, 100,
                                  &CTextStyleData::outline, &TextOutline::thickness),
                           slider("TextEffectOutline", "IDS_TEXT_EFFECT_OUTLINE_BLUR", "Blur", 0, 200,
                                  &CTextStyleData::outline, &TextOutline::blur),
                           slider("TextEffectOutline", "IDS_TEXT_EFFECT_OUTLINE_OPACITY", "Opacity", 0, 100,
                                  &CTextStyleData::outline, &TextOutline::opacity)},
                          parent)
{
}

CTextEffectBlurWnd::CTextEffectBlurWnd(QWidget* parent)
    : CTextEffectPanelWnd(4, WM_TEXTEFFECT_BLUR_CHANGED,
                          {slider("PropertyTextEffectBlur", "IDS_TEXT_EFFECT_BLUR_STRENGTH", "Strength", 0, 300,
                                  &CTextStyleData::blur, &TextBlur::strength)},
                          parent)
{
}

CTextEffectShadowWnd::CTextEffectShadowWnd(QWidget* parent)
    : CTextEffectPanelWnd(5, WM_TEXTEFFECT_SHADOW_CHANGED,
                          {colour("TextEffectShadow", "IDS_TEXT_EFFECT_SHADOW_COLOR", &CTextStyleData::shadow),
                           angle("TextEffectShadow", "IDS_TEXT_EFFECT_SHADOW_ROTATION", "Rotation",
                                 &CTextStyleData::shadow),
                           slider("TextEffectShadow", "IDS_TEXT_EFFECT_SHADOW_BLUR", "Blur", 0, 150,
                                  &CTextStyleData::shadow, &TextShadow::blur),
                           slider("TextEffectShadow", "IDS_TEXT_EFFECT_SHADOW_DISTANCE", "Distance", 0, 250,
                                  &CTextStyleData::shadow, &TextShadow::distance),
                           slider("TextEffectShadow", "IDS_TEXT_EFFECT_SHADOW_OPACITY", "Opacity", 0, 100,
                                  &CTextStyleData::shadow, &TextShadow::opacity)},
                          parent)
{
}
