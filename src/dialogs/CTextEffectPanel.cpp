#include "dialogs/CTextEffectPanel.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// One value a panel edits, as a whole number on the screen.
struct EffectField {
    const char* key;
    const char* label;
    int minimum;
    int maximum;
    std::function<int(const CTextStyleData&)> get;
    std::function<void(CTextStyleData&, int)> set;
};

#define VELMORA_INT_FIELD(key, label, lo, hi, member)                                                         \
    EffectField{key, label, lo, hi, [](const CTextStyleData& s) { return int(s.member); },                     \
                [](CTextStyleData& s, int v) { s.member = v; }}
// Angles in whole degrees; the bevel's weight in hundredths.
#define VELMORA_FLOAT_FIELD(key, label, lo, hi, member, unit)                                                 \
    EffectField{key, label, lo, hi, [](const CTextStyleData& s) { return int(std::lround(s.member * unit)); }, \
                [](CTextStyleData& s, int v) { s.member = float(v) / unit; }}

const std::vector<EffectField>& fieldsOf(int tab)
{
    static const std::vector<EffectField> tables[TextEffectTab::Count] = {
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_ALIGNMENT", "Alignment", 0, 2, alignment),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_POSITION", "Position", 0, 2, position)},
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_THICKNESS", "Thickness", 0, 100, innerGlow.thickness),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_BLUR_VALUE", "Blur", 0, 100, innerGlow.blur),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_OPACITY", "Opacity", 0, 100, innerGlow.opacity)},
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_BLUR_VALUE", "Blur", 0, 100, innerShadow.blur),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_DISTANCE", "Distance", 0, 100, innerShadow.distance),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_OPACITY", "Opacity", 0, 100, innerShadow.opacity),
         VELMORA_FLOAT_FIELD("IDS_TEXT_EFFECT_ANGLE", "Angle", 0, 360, innerShadow.angle, 1.0f)},
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_ELEVATION", "Elevation", 0, 100, bevel.elevation),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_RADIUS", "Radius", 0, 100, bevel.radius),
         VELMORA_FLOAT_FIELD("IDS_TEXT_EFFECT_ANGLE", "Angle", 0, 360, bevel.angle, 1.0f),
         VELMORA_FLOAT_FIELD("IDS_TEXT_EFFECT_WEIGHT", "Weight", 0, 100, bevel.weight, 100.0f)},
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_THICKNESS", "Thickness", 0, 100, outline.thickness),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_BLUR_VALUE", "Blur", 0, 100, outline.blur),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_OPACITY", "Opacity", 0, 100, outline.opacity)},
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_STRENGTH", "Strength", 0, 100, blur.strength)},
        {VELMORA_INT_FIELD("IDS_TEXT_EFFECT_BLUR_VALUE", "Blur", 0, 100, shadow.blur),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_DISTANCE", "Distance", 0, 100, shadow.distance),
         VELMORA_INT_FIELD("IDS_TEXT_EFFECT_OPACITY", "Opacity", 0, 100, shadow.opacity),
         VELMORA_FLOAT_FIELD("IDS_TEXT_EFFECT_ANGLE", "Angle", 0, 360, shadow.angle, 1.0f)},
    };
    static const std::vector<EffectField> none;
    return tab >= 0 && tab < TextEffectTab::Count ? tables[tab] : none;
}

#undef VELMORA_INT_FIELD
#undef VELMORA_FLOAT_FIELD

CTextStyleData* styleOf(const std::shared_ptr<CTText>& text)
{
    CPropertyController* c = text ? text->GetController() : nullptr;
    return c && c->GetTextProperty() ? c->GetTextProperty()->GetStyle().get() : nullptr;
}

template <class Style>
auto& switchOf(Style& style, int tab)
{
    switch (tab) {
    case TextEffectTab::InnerGlow:
        return style.innerGlow.enabled;
    case TextEffectTab::InnerShadow:
        return style.innerShadow.enabled;
    case TextEffectTab::Bevel:
        return style.bevel.enabled;
    case TextEffectTab::Outline:
        return style.outline.enabled;
    case TextEffectTab::Blur:
        return style.blur.enabled;
    case TextEffectTab::Shadow:
        return style.shadow.enabled;
    default:
        return style.generalEnabled;
    }
}

} // namespace

std::int32_t& TextEffectSwitch(CTextStyleData& style, int tab)
{
    return switchOf(style, tab);
}

void ApplyTextEffect(const CTextStyleData& record, int tab, CTextStyleData& style)
{
    const bool on = switchOf(record, tab) != 0;
    if (!on) {
        TextEffectSwitch(style, tab) = 0;
        return;
    }
    switch (tab) {
    case TextEffectTab::InnerGlow:
        style.innerGlow = record.innerGlow;
        break;
    case TextEffectTab::InnerShadow:
        style.innerShadow = record.innerShadow;
        break;
    case TextEffectTab::Bevel:
        style.bevel = record.bevel;
        break;
    case TextEffectTab::Outline:
        style.outline = record.outline;
        break;
    case TextEffectTab::Blur:
        style.blur = record.blur;
        break;
    case TextEffectTab::Shadow:
        style.shadow = record.shadow;
        break;
    default:
        style.generalEnabled = 1;
        style.horizontal = record.horizontal;
        style.alignment = record.alignment;
        style.position = record.position;
        break;
    }
}

void ApplyTextEffectToElements(const TextEffectTargets& targets, int tab)
{
    if (!targets.record)
        return;
    for (const std::shared_ptr<CTText>& text : targets.elements)
        if (CTextStyleData* style = styleOf(text)) {
            ApplyTextEffect(*targets.record, tab, *style);
            text->GetController()->SyncTextAnimations();
        }
}

void NotifyTextEffectsChanged(const TextEffectTargets& targets)
{
    if (DocumentPtr document = targets.document.lock())
        NotifyTextEffectChanged(*document, ElementList(targets.elements.begin(), targets.elements.end()));
}

CTextEffectPanel::CTextEffectPanel(int tab, TextEffectTargets targets, QWidget* parent, bool withEdits)
    : QWidget(parent), tab_(tab), targets_(std::move(targets))
{
    if (!withEdits)
        return;
    const std::vector<EffectField>& fields = fieldsOf(tab);
    for (size_t i = 0; i < fields.size(); ++i) {
        const EffectField& f = fields[i];
        labels_.push_back(MakeOptionLabel(this, LoadLangString(QStringLiteral("TextEffect"), QString::fromLatin1(f.key),
                                                               QString::fromLatin1(f.label))));
        auto* edit = new CMoNumberEdit(this);
        edit->SetIntRange(f.minimum, f.maximum, true, true);
        connect(edit, &QLineEdit::editingFinished, this, [this, i] { CommitEdit(int(i)); });
        edits_.push_back(edit);
    }
}

void CTextEffectPanel::LoadFromRecord()
{
    if (!targets_.record)
        return;
    const std::vector<EffectField>& fields = fieldsOf(tab_);
    for (size_t i = 0; i < edits_.size() && i < fields.size(); ++i) {
        const QSignalBlocker quiet(edits_[i]);
        edits_[i]->SetText(QString::number(fields[i].get(*targets_.record)));
    }
}

void CTextEffectPanel::ApplySwitch()
{
    ApplyTextEffectToElements(targets_, tab_);
}

void CTextEffectPanel::CommitEdit(int index)
{
    const std::vector<EffectField>& fields = fieldsOf(tab_);
    if (!targets_.record || index < 0 || index >= int(edits_.size()) || index >= int(fields.size()))
        return;
    const EffectField& f = fields[size_t(index)];
    bool ok = false;
    const int typed = edits_[size_t(index)]->text().toInt(&ok);
    const int value = ok ? std::clamp(typed, f.minimum, f.maximum) : f.get(*targets_.record);
    if (value == f.get(*targets_.record)) {
        LoadFromRecord();
        return;
    }
    f.set(*targets_.record, value);
    LoadFromRecord();
    recordChanged();
}

void CTextEffectPanel::recordChanged()
{
    if (!targets_.record)
        return;
    TextEffectSwitch(*targets_.record, tab_) = 1;
    ApplyTextEffectToElements(targets_, tab_);
    NotifyTextEffectsChanged(targets_);
    emit changed();
}

void CTextEffectPanel::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CTextEffectPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int row = CDpiHelper::ScaleYStep(30);
    for (size_t i = 0; i < edits_.size(); ++i) {
        const int y = CDpiHelper::ScaleYStep(8) + int(i) * row;
        labels_[i]->setGeometry(CDpiHelper::ScaleXStep(8), y, CDpiHelper::ScaleXStep(120), CDpiHelper::ScaleYStep(22));
        edits_[i]->setGeometry(CDpiHelper::ScaleXStep(136), y, CDpiHelper::ScaleXStep(60), CDpiHelper::ScaleYStep(22));
    }
}
