/*
 * Builds an effect's editing panel from a table of rows, where each row pairs a control with
 * accessor functions for one field of the shared working style. User input from the controls ends
 * in effectChanged(), by way of changed() or, for the light disc, lightMoved(); it switches the
 * effect on, copies it to the targets, notifies the document and messages the parent. Load() goes
 * the other way, from style to controls, with loading_ raised so that nothing it sets counts as
 * input. SetStyle() must come before either direction does anything, since without a working style
 * they return at once. Angle rows add a typing, commit and warning cycle of their own, and the
 * classes at the end supply only an effect index, a message and a row table.
 */
#include "text/CTextEffectPanelWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/LeadingNumber.h"
#include "model/properties/BlendModeNames.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoAngleControl.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// The lowest byte is red: 0x6B2800 gives red 0x00, green 0x28 and blue 0x6B, that is QColor(0, 40,
// 107).
QColor textEffectPanelRgb(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The effect record of an index, copied from one style into another.
void copyEffect(int index, const CTextStyleData& from, CTextStyleData& to)
{
    // These indices are the ones the panel constructors at the end pass in, and enabledOf() must
    // use the same numbering. The whole record is copied, its enabled flag included. Any index
    // outside 0 to 4 means the shadow.
    switch (index) {
    case 0: to.innerGlow = from.innerGlow; break;
    case 1: to.innerShadow = from.innerShadow; break;
    case 2: to.bevel = from.bevel; break;
    case 3: to.outline = from.outline; break;
    case 4: to.blur = from.blur; break;
    default: to.shadow = from.shadow; break;
    }
}

// Returns a reference so that callers can both test the flag and set it in place.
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

// The member pointers are captured by value, so a row stays valid without referring to any
// particular style. Writing rounds to the nearest whole number before the cast: 34.6 is stored as
// 35, where a bare cast to an integer would give 34.
template <typename Effect, typename Field>
Row slider(const char* section, const char* key, const char* label, float lo, float hi, Effect CTextStyleData::*e,
           Field Effect::*f)
{
    return {Kind::Slider, section, key, label, lo, hi,
            [e, f](const CTextStyleData& s) { return float(s.*e.*f); },
            [e, f](CTextStyleData& s, float v) { s.*e.*f = Field(std::lround(v)); }};
}
// Colours travel through the float interface that all rows share. A float holds every whole number
// up to 2^24 exactly, so colours up to 0xFFFFFF survive the round trip; a value using the top byte
// could lose its low bits.
template <typename Effect>
Row colour(const char* section, const char* key, Effect CTextStyleData::*e)
{
    return {Kind::Colour, section, key, "Color", 0, float(0xFFFFFF),
            [e](const CTextStyleData& s) { return float((s.*e).color); },
            [e](CTextStyleData& s, float v) { (s.*e).color = std::uint32_t(v); }};
}
// The row's value is the position in the combo box, which the constructor fills in the order of
// BlendModeEntries(). That order is therefore what the stored number means.
template <typename Effect>
Row blendMode(Effect CTextStyleData::*e)
{
    return {Kind::BlendMode, "PropertyImage", "IDS_PROPERTY_IMAGE_BLEND_MODE", "Blend Mode", 0, 24,
            [e](const CTextStyleData& s) { return float((s.*e).blendmode); },
            [e](CTextStyleData& s, float v) { (s.*e).blendmode = int(v); }};
}
// Unlike the slider rows this one stores the float as it comes, so fractions of a degree are kept.
template <typename Effect>
Row angle(const char* section, const char* key, const char* label, Effect CTextStyleData::*e)
{
    return {Kind::Angle, section, key, label, 0.0f, float(CTextEffectPanelWnd::kMaxAngle),
            [e](const CTextStyleData& s) { return (s.*e).angle; },
            [e](CTextStyleData& s, float v) { (s.*e).angle = v; }};
}
// The one kind of row that fills get2 and set2. Load() and lightMoved() call them without testing
// for an empty function, so a LightSource row must supply both.
Row lightSource()
{
    return {Kind::LightSource, "TextEffectBevel", "IDS_TEXT_EFFECT_BEVEL_LIGHT_SOURCE", "Light Source", 0.0f, 360.0f,
            [](const CTextStyleData& s) { return s.bevel.angle; },
            [](CTextStyleData& s, float v) { s.bevel.angle = v; },
            [](const CTextStyleData& s) { return s.bevel.weight; },
            [](CTextStyleData& s, float v) { s.bevel.weight = v; }};
}

// One decimal, matching the digits the field is set to: 45 becomes "45.0" and 45.26 becomes
// "45.3".
QString angleText(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// An effect that is on keeps its values; one that is off is overwritten on each call, whatever it
// held. The braces assign by position, so changing the order of fields in the effect structs would
// silently move these numbers to other fields.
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

// The angles_ size is read from the member rows_, not from the parameter, which has been moved
// from by then. This relies on rows_ being declared before angles_ in the class, because members
// are initialised in declaration order.
CTextEffectPanelWnd::CTextEffectPanelWnd(int effectIndex, unsigned hostMessage, std::vector<Row> rows, QWidget* parent)
    : QWidget(parent), effect_(effectIndex), hostMessage_(hostMessage), rows_(std::move(rows)), angles_(rows_.size())
{
    // A click on the background takes the focus, so a field being edited
    // commits.
    setFocusPolicy(Qt::ClickFocus);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        auto* label = new CMoStatic(this);
        label->SetText(LoadLangString(QString::fromLatin1(row.section), QString::fromLatin1(row.key),
                                      QString::fromLatin1(row.label))
                       + u':');
        label->SetBackColor(CColorScheme::DialogBack());
        label->SetTextColors(CColorScheme::DialogText(), CColorScheme::PropertyDimText());
        label->SetFont(&CSkinResources::FontArial15());
        labels_.push_back(label);
        // The lambdas below capture this copy by value and use it to find their row again; the
        // loop variable is gone by the time they run.
        const int index = int(i);
        QWidget* control = nullptr;
        switch (row.kind) {
        case RowKind::Slider: {
            auto* s = new CPixaltoFancySlider(this);
            s->SetLabelRange(QString(), row.minimum, row.maximum, row.minimum, false);
            s->Initialize(0);
            // The panel paints its own ground; the toolkit's window colour
            // that the track would sample is light.
            s->renderer()->SetBackColor(CColorScheme::PageBack());
            connect(s, &CPixaltoFancySlider::changed, this,
                    [this, index](CPixaltoFancySlider* from) { changed(index, float(from->GetValueInt())); });
            control = s;
            break;
        }
        case RowKind::BlendMode: {
            auto* combo = new CMoGroupComboBox(this);
            // Sorting would separate the combo's index from the stored blend mode number, as the
            // index is written to the style unchanged.
            combo->SetSorted(false);
            // Qt makes the first item added to an empty combo box current and emits
            // currentIndexChanged for it. The handler is connected after the loop, so filling the
            // list is not taken for a choice.
            for (const BlendModeEntry& e : BlendModeEntries())
                combo->addItem(LoadLangString(QStringLiteral("PropertyImage"), QString::fromLatin1(e.key),
                                              QString::fromLatin1(e.englishName)));
            connect(combo, &QComboBox::currentIndexChanged, this, [this, index](int mode) {
                // Qt reports -1 when no item is current; that is not a blend mode and must not
                // reach the style.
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
        // An angle row has several widgets. They live in angles_, and the field alone stands for
        // the row in controls_, which is why resizeEvent() has to ask for the dial separately.
        case RowKind::Angle:
            makeAngleRow(index);
            control = angles_[i].field;
            break;
        case RowKind::LightSource: {
            light_ = new CMoLightSourceControl(this);
            light_->SetColors(CColorScheme::PropertyPaneBack(), 0x6B2800, 0xEDEDED);
            light_->SetGradientStops({CMoLightSourceControl::Stop{0.0f, QColor(237, 237, 237)},
                                      CMoLightSourceControl::Stop{0.75f, QColor(0, 50, 157)},
                                      CMoLightSourceControl::Stop{1.0f, QColor(0, 40, 107)}});
            // Both signals run the same handler, so the style follows the disc during the drag and
            // is written once more at its end.
            connect(light_, &CMoLightSourceControl::lightChanging, this, [this] { lightMoved(); });
            connect(light_, &CMoLightSourceControl::lightChanged, this, [this] { lightMoved(); });
            // There is room for one light only: a panel can have a single LightSource row, as a
            // second would replace light_ and lightRow_.
            lightRow_ = index;
            control = light_;
            break;
        }
        }
        // rows_, labels_, controls_ and angles_ are parallel, so every kind has to set control to
        // keep the indices in step. Load() casts the entry back by the row's kind, so the widget
        // type made above and the cast there must agree.
        controls_.push_back(control);
    }
}

// The reference into angles_ stays good because the constructor gave the vector its full size
// beforehand. The lambdas still capture the row number and look the parts up afresh.
void CTextEffectPanelWnd::makeAngleRow(int row)
{
    AngleParts& a = angles_[std::size_t(row)];
    a.dial = new CMoAngleControl(this);
    a.dial->SetColors(CColorScheme::PropertyPaneBack(), 0xFFFFFF, 0x000000);
    a.dial->SetLimits(0, 360);
    connect(a.dial, &CMoAngleControl::angleChanging, this, [this, row] { angleFromDial(row, false); });
    connect(a.dial, &CMoAngleControl::angleChanged, this, [this, row] { angleFromDial(row, true); });

    a.field = new CMoNumberEdit(this);
    a.field->SetMode(CMoNumberEdit::Decimals);
    a.field->SetThousandsGrouping(true);
    a.field->SetDecimalDigits(1);
    a.field->SetRange(0.0, kMaxAngle, true, true);
    a.field->setAlignment(Qt::AlignRight);
    a.field->setFont(CSkinResources::FontArial14());
    // Every change of the text, also the field's own Up and Down steps;
    // the panel's own writes are told apart by the edit-events flag.
    connect(a.field, &QLineEdit::textChanged, this, [this, row] { angleTyped(row); });
    // Enter and the loss of the focus are seen before the field acts on
    // them itself, so the commit reads the text as the user left it.
    a.field->installEventFilter(this);

    for (bool up : {true, false}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        // Clicking an arrow leaves the focus in the field. If the arrow took it, each click would
        // send the field a FocusOut and run a commit through eventFilter().
        arrow->setFocusPolicy(Qt::NoFocus);
        // While the arrow is held down Qt repeats clicked, so each repeat is a full step that also
        // updates the targets.
        arrow->setAutoRepeat(true);
        connect(arrow, &QToolButton::clicked, this, [this, row, up] { angleSpun(row, up); });
        (up ? a.up : a.down) = arrow;
    }
}

// Rows without an angle have a null field and are skipped. Enter is swallowed by returning true,
// while a FocusOut goes on to the field after the commit, because the field still needs it for its
// own handling.
bool CTextEffectPanelWnd::eventFilter(QObject* watched, QEvent* event)
{
    for (std::size_t i = 0; i < angles_.size(); ++i) {
        if (!angles_[i].field || watched != angles_[i].field)
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter commits the field and goes no further: it must not
                // reach the dialog's default button.
                angleCommitted(int(i));
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && angles_[i].field->IsStored()) {
            angleCommitted(int(i));
        }
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// SetText() makes the field emit textChanged, which would come back through angleTyped() as if the
// user had typed. The flag is set to true afterwards rather than to its earlier value, so this
// cannot be used inside a longer stretch that wants the flag off.
void CTextEffectPanelWnd::writeAngleText(int row, double value)
{
    angleEvents_ = false;
    angles_[std::size_t(row)].field->SetText(angleText(value));
    angleEvents_ = true;
}

// The last committed angle is kept as the field's stored text, not as a number in the panel.
// Before anything has been stored the answer is 0.0.
double CTextEffectPanelWnd::committedAngle(int row)
{
    CMoNumberEdit* field = angles_[std::size_t(row)].field;
    return field->IsStored() ? LeadingDouble(field->GetStoredText()) : 0.0;
}

void CTextEffectPanelWnd::angleFromDial(int row, bool released)
{
    const AngleParts& a = angles_[std::size_t(row)];
    const float degrees = a.dial->GetAngleDegrees();
    writeAngleText(row, degrees);
    changed(row, degrees);
    // Once the drag is over the field takes the focus, so the next loss of focus or Enter commits
    // the angle the dial left there.
    if (released)
        a.field->setFocus(Qt::OtherFocusReason);
}

// Runs on each edit and never rewrites the text, so a half-typed number is not disturbed. Typing
// "400" applies 359.9 to the dial and the style and shows the warning, with "400" still in the
// field; angleCommitted() then replaces it with "359.9".
void CTextEffectPanelWnd::angleTyped(int row)
{
    if (!angleEvents_ || loading_)
        return;
    const QString text = angles_[std::size_t(row)].field->GetPlainText();
    bool warn = false;
    double value = 0.0;
    // An emptied field falls back to the committed angle, so deleting the text in order to type a
    // new one does not swing the effect to zero.
    if (text.isEmpty()) {
        value = committedAngle(row);
        warn = true;
    } else {
        value = LeadingDouble(text);
        // The negated comparison is true for NaN as well as for negative numbers, so both become
        // 0.0.
        if (!(value >= 0.0)) {
            value = 0.0;
            warn = true;
        } else if (value > kMaxAngle) {
            value = kMaxAngle;
            warn = true;
        }
    }
    angles_[std::size_t(row)].dial->SetAngleDegrees(float(value));
    changed(row, float(value));
    showAngleWarning(row, warn);
}

// Settles the text the user leaves behind. The order matters: the corrected text is written first
// and stored last, so the next committedAngle() returns the corrected value.
void CTextEffectPanelWnd::angleCommitted(int row)
{
    CMoNumberEdit* field = angles_[std::size_t(row)].field;
    const double committed = committedAngle(row);
    const QString text = field->GetPlainText();
    // Text that is no number gives way to the committed one.
    const bool replaced = text.isEmpty() || text.count(u'.') > 1;
    const double typed = replaced ? committed : LeadingDouble(text);
    // The comparison is between numbers, so "45" against a stored "45.0" counts as unchanged.
    // Without this test, merely passing through the field would call changed() and switch on an
    // effect that was off.
    if (replaced || typed != committed) {
        const double value = std::clamp(typed, 0.0, kMaxAngle);
        writeAngleText(row, value);
        angles_[std::size_t(row)].dial->SetAngleDegrees(float(value));
        changed(row, float(value));
    }
    field->StoreText();
    showAngleWarning(row, false);
}

void CTextEffectPanelWnd::angleSpun(int row, bool up)
{
    // Tenths are counted whole, so that 359.8 steps to 359.9 and not past
    // it by a rounding error.
    double value = std::round(LeadingDouble(angles_[std::size_t(row)].field->GetPlainText()) * 10.0 + (up ? 1.0 : -1.0)) / 10.0;
    if (value > kMaxAngle)
        value = 0.0;
    else if (value < 0.0)
        value = kMaxAngle;
    // The text is written but not stored, so the committed angle stays what it was until Enter or
    // the loss of focus.
    writeAngleText(row, value);
    angles_[std::size_t(row)].dial->SetAngleDegrees(float(value));
    changed(row, float(value));
}

// Does the work of changed() for a row with two fields: both are written before the single
// effectChanged(), so the targets never see the new angle with the old distance. It needs the same
// guards because it does not pass through changed().
void CTextEffectPanelWnd::lightMoved()
{
    if (loading_ || !working_ || lightRow_ < 0)
        return;
    const Row& row = rows_[std::size_t(lightRow_)];
    row.set(*working_, light_->GetLightAngle());
    row.set2(*working_, light_->GetLightDistance());
    effectChanged();
}

// tip_ is a QPointer and turns null when the window it points to is destroyed, after which the
// panel's own window takes over. That one is made on first need and, as a child of the panel, is
// deleted with it.
CTipWindow* CTextEffectPanelWnd::TipWindow()
{
    if (tip_)
        return tip_;
    if (!ownTip_)
        ownTip_ = new CTipWindow(this);
    return ownTip_;
}

void CTextEffectPanelWnd::showAngleWarning(int row, bool show)
{
    CTipWindow* tip = TipWindow();
    if (!show) {
        HideTooltipWindow(tip);
        return;
    }
    const QString text = FillRangeText(LoadLangString(QStringLiteral("Common"),
                                                      QStringLiteral("IDS_COMMON_EDIT_WARNING_TOOLTIP_FLOAT_FLOAT"),
                                                      QStringLiteral("Please enter a number between %.1f and %.1f")),
                                       angleText(0.0), angleText(kMaxAngle));
    // A tip that is already up only gets its text renewed and keeps its place, so it is not
    // positioned again at every keystroke.
    if (tip->isVisible()) {
        tip->SetTipText(QString(), text);
        tip->update();
        return;
    }
    CMoNumberEdit* field = angles_[std::size_t(row)].field;
    ShowTooltipBesideField(tip, field, text);
}

void CTextEffectPanelWnd::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// The pointers are tested first because TipWindow() would otherwise create a window just to hide
// it.
void CTextEffectPanelWnd::hideEvent(QHideEvent* event)
{
    // A warning left up would float over whatever takes the panel's place.
    if (tip_ || ownTip_)
        HideTooltipWindow(TipWindow());
    QWidget::hideEvent(event);
}

// Shows the stored values whether or not the effect is on. Without loading_, setting a control
// could emit its change signal, reach changed() and so switch on an effect that was only being
// displayed.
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
        // The text is rounded to a tenth for display, but the style keeps its exact angle, since
        // writing the field here does not count as typing.
        case RowKind::Angle:
            angles_[i].dial->SetAngleDegrees(v);
            writeAngleText(int(i), v);
            break;
        case RowKind::LightSource:
            light_->SetLightPosition(v, rows_[i].get2(*working_));
            light_->update();
            break;
        }
    }
    loading_ = false;
}

// Targets that are null or lack a controller, a text property or a style are passed over.
void CTextEffectPanelWnd::Apply()
{
    if (!working_)
        return;
    for (const auto& target : targets_) {
        CPropertyController* c = target ? target->GetController() : nullptr;
        if (!c || !c->GetTextProperty() || !c->GetTextProperty()->GetStyle())
            continue;
        CTextStyleData& style = *c->GetTextProperty()->GetStyle();
        // When the effect is on, the whole record is copied. When it is off, only the target's
        // flag is cleared and its other values for this effect stay as they were.
        if (enabledOf(effect_, *working_))
            copyEffect(effect_, *working_, style);
        else
            enabledOf(effect_, style) = 0;
        // This follows the style change for each target, so the call finds the new values already
        // in place.
        c->SyncTextAnimations();
    }
}

// An index outside the table is ignored. The value is clamped before it is applied, so 150 for an
// opacity row of 0 to 100 becomes 100. Load() is needed afterwards because changed() writes the
// style but leaves the controls alone. For a LightSource row this sets the angle only.
void CTextEffectPanelWnd::SetRowValue(int row, float value)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    const Row& r = rows_[std::size_t(row)];
    changed(row, std::clamp(value, r.minimum, r.maximum));
    Load();
}

// The value is not compared with the old one: setting the same number again still switches the
// effect on and notifies.
void CTextEffectPanelWnd::changed(int row, float value)
{
    if (loading_ || !working_)
        return;
    rows_[std::size_t(row)].set(*working_, value);
    effectChanged();
}

// Dereferences working_ without a test, so callers must have checked it, as changed() and
// lightMoved() do. The flag has to be set before Apply(), which would otherwise switch the effect
// off in the targets, and the notifications come last so that observers find the new values in
// place.
void CTextEffectPanelWnd::effectChanged()
{
    enabledOf(effect_, *working_) = 1;
    Apply();
    // One notification names every target, so observers redraw once.
    std::shared_ptr<CTDocument> doc;
    // Within this function the name hides the member function changed().
    ElementList changed;
    for (const auto& target : targets_) {
        if (!target)
            continue;
        // The first document found receives the notification for the whole list, so the targets
        // are expected to share one. If none has a document, the parent is still told.
        if (!doc)
            doc = target->GetDocument();
        changed.push_back(target);
    }
    if (doc)
        NotifyTextEffectChanged(*doc, changed);
    if (parentWidget())
        platform::sendMessage(parentWidget(), hostMessage_, 0, 0);
}

// Lays the rows out from unscaled measures of 24 for the height and 15 for the gap, so at scale 1
// they start at 10, 49, 88 and so on. The controls line up on the left at right - 142: a slider is
// 142 wide, a colour button sits at 62 + 80, and an angle row adds up to 40 + 20 + 50 + 10 + 22.
void CTextEffectPanelWnd::resizeEvent(QResizeEvent*)
{
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    const int labelWidth = effect_ <= 1 ? X(70) : X(65);
    const int right = width() - X(35);
    int y = Y(10);
    int previousBottom = y;
    for (std::size_t i = 0; i < rows_.size(); ++i, y += Y(24) + Y(15)) {
        switch (rows_[i].kind) {
        case RowKind::Colour:
            labels_[i]->setGeometry(X(35), y, labelWidth, Y(24));
            controls_[i]->setGeometry(right - X(62) - X(80), y, X(80), Y(24));
            break;
        case RowKind::Angle: {
            labels_[i]->setGeometry(X(35), y, labelWidth, Y(24));
            const AngleParts& a = angles_[i];
            const int spinLeft = right - X(40) - X(20);
            a.up->setGeometry(spinLeft, y, X(20), Y(24) / 2);
            // The lower arrow takes the remainder, not another half, so an odd height leaves no
            // gap: 25 splits into 12 and 13.
            a.down->setGeometry(spinLeft, y + Y(24) / 2, X(20), Y(24) - Y(24) / 2);
            a.field->setGeometry(spinLeft - X(50), y, X(50), Y(24));
            a.dial->setGeometry(spinLeft - X(50) - X(10) - X(22), y, X(22), Y(24));
            break;
        }
        // With two rows above, at scale 1, the previous bottom is 73, the label goes to 154 and
        // the disc spans 93 to 233. Neither y nor previousBottom is moved past the disc, so a row
        // placed after this one would run into it; the light source has to come last.
        case RowKind::LightSource: {
            // Below the row before it, with the disc reaching up beside it.
            const int top = previousBottom + Y(65 + 10 + 6);
            labels_[i]->setGeometry(X(35), top, X(65) + X(20), Y(24));
            controls_[i]->setGeometry(X(35) + X(65) + X(20) + X(12), top - Y(61), X(140), Y(140));
            break;
        }
        default:
            labels_[i]->setGeometry(X(35), y, labelWidth, Y(24));
            controls_[i]->setGeometry(right - X(142), y, X(142), Y(24));
            break;
        }
        // A label whose text the font draws wider than its column ("Blend
        // Mode:" in a wide face) takes the room up to its control rather
        // than wrap into a second line that the row cuts.
        CMoStatic* label = labels_[i];
        // In an angle row the dial stands left of the field, so it is the dial that limits the
        // label.
        const int controlLeft = rows_[i].kind == RowKind::Angle ? angles_[i].dial->x() : controls_[i]->x();
        const int room = controlLeft - X(4) - label->x();
        // The label is only ever widened, and never beyond the room there is. With a slider in a
        // panel 400 wide at scale 1 the control starts at 223 and the label at 35, which leaves
        // 223 - 4 - 35 = 184.
        if (label->width() < label->TextSize().width() + 2 && room > label->width())
            label->resize(std::min(room, label->TextSize().width() + 2), label->height());
        previousBottom = y + Y(24);
    }
}

void CTextEffectPanelWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), textEffectPanelRgb(CColorScheme::PageBack()));
    p.setPen(QPen(textEffectPanelRgb(CColorScheme::ButtonBorder()), std::max(1, CDpiHelper::ScaleXStep(1))));
    // Qt draws a rectangle's right and bottom edges one pixel outside its stated size, so it is
    // made smaller by one to keep the border inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The index 0 must match the inner glow's case in copyEffect() and enabledOf(). The order of the
// table is both the order on screen and the row number that SetRowValue() and RowControl() take:
// here thickness is row 2.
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

// Index 1 selects the inner shadow, and with index 0 it also gets the wider label column in
// resizeEvent(). Its angle is row 2.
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

// The light source edits the bevel's angle and weight together, so four bevel fields are covered
// by three rows. It stands last because of the way resizeEvent() places the disc.
CTextEffectBevelWnd::CTextEffectBevelWnd(QWidget* parent)
    : CTextEffectPanelWnd(2, WM_TEXTEFFECT_BEVEL_CHANGED,
                          {slider("TextEffectBevel", "IDS_TEXT_EFFECT_BEVEL_ELEVATION", "Elevation", 0, 100,
                                  &CTextStyleData::bevel, &TextBevel::elevation),
                           slider("TextEffectBevel", "IDS_TEXT_EFFECT_BEVEL_RADIUS", "Radius", 0, 100,
                                  &CTextStyleData::bevel, &TextBevel::radius),
                           lightSource()},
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

// Index 5 has no case of its own in copyEffect() and enabledOf(); it is served by their default
// branch. A further effect would need its own case in both, or it would act on the shadow.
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
