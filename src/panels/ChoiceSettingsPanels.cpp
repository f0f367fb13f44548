/*
 * Runs the filter panels whose setting is picked from a list or with a pair of direction buttons;
 * the mirror adds a slider. A user's choice builds a fresh settings object, passes it to
 * CommitSettings and then refreshes the default state. LoadSettings works the other way, from
 * settings to controls, and must not set off a commit. CreateControls can run more than once and
 * makes only the controls that are still missing.
 */
#include "panels/ChoiceSettingsPanels.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "pimage/CPhotoEffectResourceSource.h"
#include "uicontrols/CSkinResources.h"

#include <QRadioButton>

namespace {

// The list of a kind whose one parameter is chosen from a list, as the
// parameter describes it.
CListChoicePanel::Spec listOf(const filterkinds::Kind& kind, int labelWidth, int boxLeft)
{
    // Only the first parameter is used, so the kind must have at least one.
    const filterkinds::Param& p = kind.params.front();
    return {.typeId = kind.modelKind,
            .labelKey = p.labelKey,
            .labelDefault = p.labelText,
            .labelWidth = labelWidth,
            .boxLeft = boxLeft,
            .entries = std::vector<int>(p.choices.begin(), p.choices.end()),
            .storesPosition = p.storesPosition,
            .defaultNumber = int(p.defaultValue),
            .field = p.key};
}

// The numbers are the label's width and the box's left edge in unscaled units; CreateControls
// scales them.
const CListChoicePanel::Spec kTVWall = listOf(filterkinds::kTVWall, 135, 180);
const CListChoicePanel::Spec kVerticalDivide = listOf(filterkinds::kVerticalDivide, 100, 160);

// No label key means no label, so the box starts at 30, where a label would. The items come from
// the resource table and entries stays empty, so storesPosition has to be true: OnNumberSelChange
// would otherwise look up the chosen index in an empty list.
const CListChoicePanel::Spec kPhotoEffect{.typeId = filterkinds::kPhotoEffect.modelKind,
                                          .labelKey = nullptr,
                                          .labelDefault = nullptr,
                                          .labelWidth = 0,
                                          .boxLeft = 30,
                                          .entries = {},
                                          .storesPosition = true,
                                          .defaultNumber = 0,
                                          .field = filterkinds::kPhotoEffect.params.front().key,
                                          .photoLooks = true};

namespace FK = filterkinds;
constexpr const FK::Param& kMirrorAxis = FK::kMirror.ParamOf("axis");
constexpr const FK::Param& kMirrorHorizontal = FK::kMirror.ParamOf("horizontal");
constexpr const FK::Param& kSeasonVertical = FK::kSeason.ParamOf("vertical");

QString windowText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("PropertyWindow"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

// Lists

CListChoicePanel::CListChoicePanel(CPropertyWnd* owner, const Spec& spec, QWidget* parent)
    : CPropertyAdjustmentLayerSettings(owner, spec.typeId, parent), spec_(spec)
{
}

CPropertyAdjustmentLayerTVWallSettingsWnd::CPropertyAdjustmentLayerTVWallSettingsWnd(CPropertyWnd* owner,
                                                                                     QWidget* parent)
    : CListChoicePanel(owner, kTVWall, parent)
{
}

CPropertyAdjustmentLayerPhotoEffectSettingsWnd::CPropertyAdjustmentLayerPhotoEffectSettingsWnd(CPropertyWnd* owner,
                                                                                               QWidget* parent)
    : CListChoicePanel(owner, kPhotoEffect, parent)
{
}

CPropertyAdjustmentLayerVerticalDivideSettingsWnd::CPropertyAdjustmentLayerVerticalDivideSettingsWnd(
    CPropertyWnd* owner, QWidget* parent)
    : CListChoicePanel(owner, kVerticalDivide, parent)
{
}

int CListChoicePanel::GetContentHeight() const
{
    const Metrics m = RowMetrics();
    return m.frame + m.choiceRow;
}

void CListChoicePanel::CreateControls()
{
    if (!label_ && spec_.labelKey) {
        label_ = new CMoStatic(this);
        label_->SetMarked(true);
        label_->SetText(windowText(spec_.labelKey, spec_.labelDefault));
        label_->SetBackColor(CColorScheme::DialogBack());
        label_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        label_->SetAlignLeft(true);
        label_->SetFont(&CSkinResources::FontArial14());
        label_->show();
    }
    // The label is placed again on every call, while the box below gets its geometry only when it
    // is made.
    if (label_)
        label_->setGeometry(CDpiHelper::ScaleX(30), CDpiHelper::ScaleY(40), CDpiHelper::ScaleX(spec_.labelWidth),
                            CDpiHelper::ScaleY(24));
    if (box_)
        return;
    box_ = std::make_shared<CMoComboBox>(this);
    box_->setObjectName(QStringLiteral("NumberBox"));
    box_->SetEditReadOnly();
    box_->SetArrowImage(CSkinResources::ComboBoxArrow());
    box_->SetItemHeight(CDpiHelper::ScaleY(20));
    // The right edge stays at 290 wherever the box begins: a left edge of 180 gives a width of
    // 110, one of 30 gives 260.
    box_->setGeometry(CDpiHelper::ScaleX(spec_.boxLeft), CDpiHelper::ScaleY(40),
                      CDpiHelper::ScaleX(290 - spec_.boxLeft), CDpiHelper::ScaleY(20));
    if (spec_.photoLooks) {
        const pimage::CPhotoEffectResourceSource table;
        // An entry with a null key ends the table. Items are added in table order, so an item's
        // index is the position that gets stored.
        for (int i = 0; table.GetEntry(i).key; ++i)
            box_->addItem(pimage::CPhotoEffectResourceSource::LookName(table.GetEntry(i).name));
        box_->setCurrentIndex(0);
    } else {
        for (int n : spec_.entries)
            box_->addItem(QString::number(n));
        // The third entry is only a starting state; LoadSettings selects the one that matches the
        // filter.
        box_->setCurrentIndex(2);
    }
    box_->show();
    // activated is sent for a user's choice but not for setCurrentIndex, so LoadSettings can move
    // the selection without a commit.
    connect(box_.get(), &QComboBox::activated, this, [this] { OnNumberSelChange(); });
}

// The field's declared type decides which setter is used, and a negative number becomes 0 for an
// unsigned field. If the settings lack the field they are returned as made, and the result is null
// when none could be made.
FilterSettingsPtr CListChoicePanel::settingsFor(int number) const
{
    FilterSettingsPtr s = MakeFilterSettings(GetTypeId());
    const int index = s ? s->IndexOf(spec_.field) : -1;
    if (index >= 0 && s->Definitions()[size_t(index)].type == FilterParamType::UInt)
        s->SetUInt(spec_.field, std::uint32_t(std::max(number, 0)));
    else if (index >= 0)
        s->SetInt(spec_.field, number);
    return s;
}

int CListChoicePanel::fieldOf(const CFilterSettings& s) const
{
    const int index = s.IndexOf(spec_.field);
    if (index < 0)
        return 0;
    // The cap keeps a large unsigned value from turning negative as an int: 4000000000 is read as
    // 1073741824. A missing field reads as 0.
    if (s.Definitions()[size_t(index)].type == FilterParamType::UInt)
        return int(std::min<std::uint32_t>(s.GetUInt(spec_.field), 1u << 30));
    return s.GetInt(spec_.field);
}

void CListChoicePanel::OnNumberSelChange()
{
    if (!box_)
        return;
    const int index = box_->currentIndex();
    // A combo box without a current item reports -1, which must not reach the lookup in entries.
    if (index < 0 || index >= box_->count())
        return;
    // With entries 4, 9 and 16, choosing the last one stores 2 if the position is kept and 16 if
    // the number is.
    FilterSettingsPtr s = settingsFor(spec_.storesPosition ? index : spec_.entries[size_t(index)]);
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

// Settings of another type are ignored and the controls stay as they are. A stored position
// outside the list, or a number that is not among the entries, selects the first item.
void CListChoicePanel::LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId());
    if (!s || !box_)
        return;
    const int number = fieldOf(*s);
    int index = 0;
    if (spec_.storesPosition) {
        index = number >= 0 && number < box_->count() ? number : 0;
    } else {
        for (size_t i = 0; i < spec_.entries.size(); ++i)
            if (spec_.entries[i] == number)
                index = int(i);
    }
    box_->setCurrentIndex(index);
    box_->repaint();
    UpdateDefaultState(settings);
}

// Settings of another type leave the flag as it was, but the reset button is refreshed in either
// case.
void CListChoicePanel::UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    if (const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId()))
        defaultFlag_ = fieldOf(*s) == spec_.defaultNumber;
    UpdateResetButton();
}

// Direction buttons

CDirectionChoicePanel::CDirectionChoicePanel(CPropertyWnd* owner, int typeId, int horizontalId, int verticalId,
                                             QWidget* parent)
    : CPropertyAdjustmentLayerSettings(owner, typeId, parent), horizontalId_(horizontalId), verticalId_(verticalId)
{
}

CDirectionChoicePanel::~CDirectionChoicePanel() = default;

void CDirectionChoicePanel::CreateControls()
{
    auto make = [this](int id, const char* key, const char* english, int x, int w) {
        auto* b = new QRadioButton(this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        // Qt does not let a checked auto-exclusive button be unchecked, neither by a click nor by
        // setChecked. The click handlers and press need both buttons to switch freely.
        b->setAutoExclusive(false);
        b->setText(windowText(key, english));
        b->setFont(CSkinResources::FontArial14());
        QPalette palette = b->palette();
        palette.setColor(QPalette::Window, themeColor(CColorScheme::DialogBack()));
        palette.setColor(QPalette::WindowText, themeColor(CColorScheme::DialogText()));
        b->setPalette(palette);
        b->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(40), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(22));
        b->show();
        return b;
    };
    if (!horizontal_) {
        horizontal_ = make(horizontalId_, "IDS_PROPERTY_SEASON_HORIZONTAL", "Horizontal", 28, 100);
        // A click toggles the button before it reports; the panel keeps the
        // pressed state itself.
        connect(horizontal_, &QRadioButton::clicked, this, [this] {
            // If Horizontal is already pressed, the click releases it and this line presses it
            // again, so OnHorizontal finds the choice made and commits nothing.
            horizontal_->setChecked(!horizontal_->isChecked());
            OnHorizontal();
        });
    }
    if (!vertical_) {
        vertical_ = make(verticalId_, "IDS_PROPERTY_SEASON_VERTICAL", "Vertical", 192, 90);
        connect(vertical_, &QRadioButton::clicked, this, [this] {
            // Undone first, so that OnVertical tests the state from before the click; otherwise
            // the button would already look chosen and the choice would be dropped.
            vertical_->setChecked(!vertical_->isChecked());
            OnVertical();
        });
    }
}

// Sets the two buttons to opposite states. setChecked does not send clicked, so this is fit for
// loading as well as for a user's choice.
void CDirectionChoicePanel::press(bool horizontal)
{
    if (horizontal_)
        horizontal_->setChecked(horizontal);
    if (vertical_)
        vertical_->setChecked(!horizontal);
}

void CDirectionChoicePanel::SetHorizontalChoice(bool horizontal)
{
    press(horizontal);
}

// A click on the direction already chosen makes no command. Otherwise the buttons change first,
// then the new settings are committed and compared with the defaults.
void CDirectionChoicePanel::OnHorizontal()
{
    if (IsHorizontalChoice())
        return;
    SetHorizontalChoice(true);
    FilterSettingsPtr s = MakeSettings(true);
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

void CDirectionChoicePanel::OnVertical()
{
    // The mirror tracks its choice by the horizontal button alone: neither
    // pressed counts as a choice still to make.
    if (!IsHorizontalChoice() && vertical_ && vertical_->isChecked())
        return;
    SetHorizontalChoice(false);
    FilterSettingsPtr s = MakeSettings(false);
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

// Mirror

CPropertyAdjustmentLayerMirrorSettingsWnd::CPropertyAdjustmentLayerMirrorSettingsWnd(CPropertyWnd* owner,
                                                                                     QWidget* parent)
    : CDirectionChoicePanel(owner, FK::kMirror.modelKind, 33942, 33943, parent)
{
}

CPropertyAdjustmentLayerMirrorSettingsWnd::~CPropertyAdjustmentLayerMirrorSettingsWnd()
{
    // Once detached, the slider is deleted through its smart pointer alone; the QWidget destructor
    // deletes whatever children are still attached.
    if (axis_)
        axis_->setParent(nullptr);
}

int CPropertyAdjustmentLayerMirrorSettingsWnd::GetContentHeight() const
{
    const Metrics m = RowMetrics();
    return m.extraRow + m.frame + m.sliderRow;
}

void CPropertyAdjustmentLayerMirrorSettingsWnd::CreateControls()
{
    CDirectionChoicePanel::CreateControls();
    if (axis_)
        return;
    CreateSlider(axis_, kMirrorAxis, CDpiHelper::ScaleY(67));
    // Set before the signals are connected, so the starting value cannot reach the handlers.
    axis_->SetValueInt(kMirrorAxis.SliderStart(), false);
    // A drag reports through changed and is applied live; only the release commits, so the steps
    // between do not become commits of their own.
    connect(axis_.get(), &CPixaltoFancySlider::changed, this, [this] { OnSliderTracking(); });
    connect(axis_.get(), &CPixaltoFancySlider::released, this, [this] { OnSliderReleased(); });
}

bool CPropertyAdjustmentLayerMirrorSettingsWnd::IsHorizontalChoice() const
{
    return horizontal_ && horizontal_->isChecked();
}

// Builds the whole settings from the controls, since a commit carries both the axis and the
// direction. Without a slider the axis keeps the value the new settings came with. Null when no
// settings could be made.
FilterSettingsPtr CPropertyAdjustmentLayerMirrorSettingsWnd::MakeSettings(bool horizontal) const
{
    FilterSettingsPtr s = MakeFilterSettings(GetTypeId());
    if (!s)
        return s;
    if (axis_)
        s->SetInt(kMirrorAxis.key, axis_->GetValueInt());
    s->SetInt(kMirrorHorizontal.key, horizontal ? 1 : 0);
    return s;
}

void CPropertyAdjustmentLayerMirrorSettingsWnd::OnSliderTracking()
{
    if (!axis_)
        return;
    // The direction is read from the buttons, so moving the axis keeps the current choice.
    FilterSettingsPtr s = MakeSettings(IsHorizontalChoice());
    ApplyLiveSettings(s);
    UpdateDefaultState(s);
}

void CPropertyAdjustmentLayerMirrorSettingsWnd::OnSliderReleased()
{
    if (!axis_)
        return;
    FilterSettingsPtr s = MakeSettings(IsHorizontalChoice());
    CommitSettings(s, this);
    UpdateDefaultState(s);
}

void CPropertyAdjustmentLayerMirrorSettingsWnd::LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId());
    if (!s)
        return;
    if (axis_) {
        // Notification is off while the stored value goes in. Otherwise loading could look like a
        // drag and apply settings through OnSliderTracking. It has to be switched on again, or
        // later drags would go unreported.
        axis_->m_bNotify = false;
        axis_->SetValueInt(s->GetInt(kMirrorAxis.key), false);
        axis_->m_bNotify = true;
    }
    // Any value but 0 counts as horizontal.
    press(s->GetInt(kMirrorHorizontal.key) != 0);
    UpdateDefaultState(settings);
}

void CPropertyAdjustmentLayerMirrorSettingsWnd::UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    if (const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId()))
        defaultFlag_ = s->GetInt(kMirrorAxis.key) == int(kMirrorAxis.defaultValue)
                    && s->GetInt(kMirrorHorizontal.key) == int(kMirrorHorizontal.defaultValue);
    UpdateResetButton();
}

// Season

CPropertyAdjustmentLayerSeasonSettingsWnd::CPropertyAdjustmentLayerSeasonSettingsWnd(CPropertyWnd* owner,
                                                                                     QWidget* parent)
    : CDirectionChoicePanel(owner, FK::kSeason.modelKind, 34069, 34068, parent)
{
}

int CPropertyAdjustmentLayerSeasonSettingsWnd::GetContentHeight() const
{
    const Metrics m = RowMetrics();
    return m.extraRow + m.frame;
}

// The choice is kept in horizontalChoice_ as well as in the buttons. The two must change together,
// so the panel's code comes through here and does not call press alone.
void CPropertyAdjustmentLayerSeasonSettingsWnd::SetHorizontalChoice(bool horizontal)
{
    horizontalChoice_ = horizontal;
    press(horizontal);
}

FilterSettingsPtr CPropertyAdjustmentLayerSeasonSettingsWnd::MakeSettings(bool horizontal) const
{
    FilterSettingsPtr s = MakeFilterSettings(GetTypeId());
    // The field tells whether the direction is vertical, so horizontal is stored as 0 and vertical
    // as 1, the reverse of the mirror's field.
    if (s)
        s->SetReal(kSeasonVertical.key, horizontal ? 0.0f : 1.0f);
    return s;
}

void CPropertyAdjustmentLayerSeasonSettingsWnd::LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId());
    if (!s)
        return;
    // Everything below 1 loads as horizontal, so 0.5 does too, and 1 or more is vertical.
    SetHorizontalChoice(s->GetReal(kSeasonVertical.key) < 1.0f);
    UpdateDefaultState(settings);
}

void CPropertyAdjustmentLayerSeasonSettingsWnd::UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    if (const CFilterSettings* s = FilterSettingsOfType(settings, GetTypeId()))
        defaultFlag_ = s->GetReal(kSeasonVertical.key) < 1.0f; // the default, horizontal
    UpdateResetButton();
}
