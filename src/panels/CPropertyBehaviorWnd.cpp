/*
 * Edits the in, during and out parts of a behaviour on three tabbed pages. CPropertyBehaviorWnd
 * takes the behaviour from the selection or a notification and passes its parts to the pages,
 * which keep copies to compare with and to take old values from. Style and movement picks run a
 * command at once, while sliders and typed loop times are first written live to the selected
 * elements and recorded when the edit ends. Programmatic updates of the controls are kept apart
 * from user edits, otherwise showing a value would edit the document.
 */
#include "panels/CPropertyBehaviorWnd.h"

#include "commands/BehaviorCommands.h"
#include "commands/CommandRunHelpers.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/BehaviorLiveEdits.h"
#include "model/CBehaviorPresetManager.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CModeSwitchBar.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CSubMenuButton.h"

#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {
const QString kPropertyBehaviorSection = QStringLiteral("PropertyBehavior");
// Both the number edit's range and clampLoopTime use these limits, so typed text, spin steps and
// stored values agree.
constexpr float kMinLoopTime = 0.1f, kMaxLoopTime = 5.0f;

QString behaviorText(const QString& key, const QString& english)
{
    return LoadLangString(kPropertyBehaviorSection, key, english);
}

struct Curve {
    const char* name;
    const char* english;
};
// The position in this table is part of the numbering: curve i has easing firstEasing + 3 * i and
// command firstCommand + i. CUBIC, at 2, is easing 8 for in, 9 for out and 10 for both, and its
// "Ease In" command is 34094 + 2 = 34096. Reordering the curves would change what existing easing
// ids show.
constexpr Curve kCurves[9] = {{"SINE", "Sine"},   {"QUAD", "Quad"},   {"CUBIC", "Cubic"},
                              {"QUART", "Quart"}, {"QUINT", "Quint"}, {"EXPO", "Expo"},
                              {"CIRC", "Circ"},   {"BACK", "Back"},   {"ELASTIC", "Elastic"}};
struct Family {
    const char* name;    // in the entry keys
    const char* english; // of the popup and the entry names
    const char* popupKey;
    int firstCommand;
    int firstEasing; // easing ids run in, out, both for each curve
};
// Each family takes nine commands in a row: 34085 to 34093, 34094 to 34102 and 34103 to 34111. A
// tenth curve would run into the next family's first command.
constexpr Family kFamilies[3] = {
    {"BOTH", "Ease Both", "IDS_PROPERTY_BEHAVIOR_MOVEMENT_EASE_BOTH", 34085, 4},
    {"IN", "Ease In", "IDS_PROPERTY_BEHAVIOR_MOVEMENT_EASE_IN", 34094, 2},
    {"OUT", "Ease Out", "IDS_PROPERTY_BEHAVIOR_MOVEMENT_EASE_OUT", 34103, 3},
};

float clampLoopTime(float t)
{
    return std::clamp(t, kMinLoopTime, kMaxLoopTime);
}
QString loopTimeText(float t)
{
    // Two decimals, as in the number edit, so that the text written here can be compared with the
    // text stored there.
    return QString::number(double(t), 'f', 2);
}

void setSliderQuietly(CPixaltoFancySlider* s, int value)
{
    // With notification off, a value set by code does not come back through the changed handler as
    // a drag.
    s->m_bNotify = false;
    s->SetValueInt(value, false);
    s->m_bNotify = true;
}

CPixaltoFancySlider* makeSlider(QWidget* parent, int minimum, int maximum, int defaultValue)
{
    auto* s = new CPixaltoFancySlider(parent);
    s->SetLabelRange(QString(), float(minimum), float(maximum), float(defaultValue), false);
    s->Initialize(0);
    s->SetLayoutMode(1);
    s->renderer()->SetBackColor(CColorScheme::LibraryGridBack());
    s->m_bReleaseNotify = true;
    s->SetRangeMessageHandler([parent](CAMSEdit*, const QString& message) {
        CCustomMsgBox box(parent);
        box.caption = QStringLiteral("Velmora");
        box.text = message;
        box.DoModal();
    });
    // The pages connect their handlers after this returns, so the start value reaches no handler.
    s->SetValueInt(defaultValue, false);
    return s;
}
} // namespace

const std::vector<BehaviorMovementEntry>& BehaviorMovementEntries()
{
    static const std::vector<BehaviorMovementEntry> entries = [] {
        std::vector<BehaviorMovementEntry> out;
        // BuildMovementMenu relies on the order: "Bounce" first, "Linear" and "Spring" last, the
        // 27 curve entries between them. The curves use easings 2 to 28 and the others 30, 1 and
        // 32, so an easing id leads to one entry at most.
        out.push_back({34084, 30, QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT_BOUNCE"), QStringLiteral("Bounce")});
        for (const Family& f : kFamilies)
            for (int i = 0; i < 9; ++i)
                out.push_back({f.firstCommand + i, f.firstEasing + 3 * i,
                               QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT_EASE_%1_%2")
                                   .arg(QLatin1String(f.name), QLatin1String(kCurves[i].name)),
                               QStringLiteral("%1 - %2").arg(QLatin1String(f.english), QLatin1String(kCurves[i].english))});
        out.push_back({34112, 1, QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT_LINEAR"), QStringLiteral("Linear")});
        out.push_back({34113, 32, QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT_SPRING"), QStringLiteral("Spring")});
        return out;
    }();
    return entries;
}

// The shared page

CPropertyBehaviorPage::CPropertyBehaviorPage(CPropertyWnd* pane, int kind, QWidget* parent)
    : QWidget(parent), pane_(pane), kind_(kind)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole page.
    setAttribute(Qt::WA_OpaquePaintEvent);
    styleLabel_ = MakeLabel(QStringLiteral("IDS_PROPERTY_BEHAVIOR_STYLE"), QStringLiteral("Style:"));
    styles_ = new CMoComboBox(this);
    styles_->setObjectName(QStringLiteral("BehaviorStyles%1").arg(kind));
    styles_->SetEditReadOnly();
    styles_->SetArrowImage(CSkinResources::ComboBoxArrow());
    styles_->SetItemHeight(CDpiHelper::ScaleY(18));
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so reloading
    // the list or showing a part does not run a command.
    connect(styles_, &QComboBox::activated, this, [this] { OnStyleChanged(); });
    ReloadStyleList();
    movementLabel_ = MakeLabel(QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT"), QStringLiteral("Movement:"));
    // The menu must exist before the button below attaches it.
    BuildMovementMenu();
    movement_ = new CSubMenuButton(this);
    movement_->setObjectName(QStringLiteral("BehaviorMovement%1").arg(kind));
    movement_->AttachMenu(menu_.get());
    movement_->SetCommandRange(FirstMovementCommand, LastMovementCommand);
    connect(movement_, &CSubMenuButton::submenuCommand, this, [this](int id) { OnMovementPicked(id); });
}

CPropertyBehaviorPage::~CPropertyBehaviorPage() = default;

CMoStatic* CPropertyBehaviorPage::MakeLabel(const QString& key, const QString& english)
{
    auto* s = new CMoStatic(this);
    s->SetText(behaviorText(key, english));
    s->SetBackColor(CColorScheme::DialogBack());
    s->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    s->SetAlignLeft(true);
    s->SetFont(&CSkinResources::FontTahoma14());
    return s;
}

std::shared_ptr<CTDocument> CPropertyBehaviorPage::document() const
{
    return pane_ ? pane_->document() : nullptr;
}

std::vector<BehaviorPropertyPtr> CPropertyBehaviorPage::selectedBehaviors() const
{
    const auto doc = document();
    // Without a pane or a document the list is empty rather than an error.
    return doc ? BehaviorLiveEdits::SelectedBehaviors(*doc) : std::vector<BehaviorPropertyPtr>{};
}

void CPropertyBehaviorPage::ReloadStyleList()
{
    // The same position afterwards, not the same preset: the next display
    // of a part selects its own row.
    const int position = std::max(0, styles_->currentIndex());
    styles_->clear();
    styleRows_.clear();
    // Row 0 has id 0, the id that ShowStyleAndMovement looks for when there is no part. From here
    // on styleRows_ and the box must keep the same order, since a box index is used directly as an
    // index into styleRows_.
    styleRows_.push_back(
        {0, behaviorText(QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT_NONE"), QStringLiteral("(None)"))});
    for (const BehaviorDataPtr& preset : CBehaviorPresetManager::Instance().List(kind_)) {
        // A null preset is left out of both lists, so the row numbers still match.
        if (!preset)
            continue;
        const QString name = preset->captionKey.isEmpty()
                                 ? preset->defaultCaption
                                 : LoadLangString(QStringLiteral("LibraryBehavior"), preset->captionKey,
                                                  preset->defaultCaption);
        styleRows_.push_back({preset->id, name});
    }
    for (const auto& row : styleRows_)
        styles_->addItem(row.second);
    // A shorter list pulls the position back to its last row: position 5 with four rows becomes 3.
    // The "(None)" row guarantees that there is a row to select.
    styles_->setCurrentIndex(std::min(position, styles_->count() - 1));
}

std::vector<int> CPropertyBehaviorPage::styleIds() const
{
    std::vector<int> ids;
    for (const auto& row : styleRows_)
        ids.push_back(row.first);
    return ids;
}

void CPropertyBehaviorPage::BuildMovementMenu()
{
    menu_ = std::make_unique<QMenu>();
    QMenu* top = menu_->addMenu(QStringLiteral("PopMenu"));
    const std::vector<BehaviorMovementEntry>& entries = BehaviorMovementEntries();
    // The action carries the command as its data, and that number is what OnMovementPicked looks
    // up later.
    auto single = [&](QMenu* into, const BehaviorMovementEntry& e) {
        into->addAction(behaviorText(e.key, e.english))->setData(e.command);
    };
    single(top, entries.front());
    for (int f = 0; f < 3; ++f) {
        QMenu* family = top->addMenu(behaviorText(QString::fromLatin1(kFamilies[f].popupKey),
                                                  QString::fromLatin1(kFamilies[f].english)));
        // Inside a family the text is the curve's name alone, "Cubic" and not "Ease In - Cubic".
        // The command repeats the formula of BehaviorMovementEntries, so the two places must
        // change together.
        for (int i = 0; i < 9; ++i)
            family
                ->addAction(behaviorText(QStringLiteral("IDS_PROPERTY_BEHAVIOR_MOVEMENT_%1").arg(QLatin1String(kCurves[i].name)),
                                         QString::fromLatin1(kCurves[i].english)))
                ->setData(kFamilies[f].firstCommand + i);
    }
    // The last two entries are "Linear" and "Spring"; an entry appended to the table would shift
    // this pick.
    single(top, entries[entries.size() - 2]);
    single(top, entries.back());
}

void CPropertyBehaviorPage::OnStyleChanged()
{
    const int row = styles_->currentIndex();
    if (row < 0 || row >= int(styleRows_.size()))
        return;
    const int oldId = ShownPresetId();
    const int easing = ShownEasing();
    const int newId = styleRows_[size_t(row)].first;
    const auto doc = document();
    // Choosing the row already shown makes no command, so the undo list gets no empty step.
    if (newId == oldId || !doc)
        return;
    // The easing stays; (None) takes the part away.
    RunUpdateBehaviorDataCommand(doc, selectedBehaviors(), kind_, oldId, newId, easing, easing);
}

void CPropertyBehaviorPage::OnMovementPicked(int command)
{
    const auto& entries = BehaviorMovementEntries();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [command](const BehaviorMovementEntry& e) { return e.command == command; });
    const auto doc = document();
    // A movement belongs to a part, so without one, or with the easing already in use, nothing is
    // recorded. The command below gets the same preset id as old and new and changes just the
    // easing: 34096 sets easing 8.
    if (it == entries.end() || !HasShownPart() || !doc || it->easing == ShownEasing())
        return;
    RunUpdateBehaviorDataCommand(doc, selectedBehaviors(), kind_, ShownPresetId(), ShownPresetId(), ShownEasing(),
                                 it->easing);
}

void CPropertyBehaviorPage::ShowStyleAndMovement()
{
    const int id = HasShownPart() ? ShownPresetId() : 0;
    // An id that is not in the list falls back to row 0, "(None)".
    int row = 0;
    for (int i = 0; i < int(styleRows_.size()); ++i)
        if (styleRows_[size_t(i)].first == id)
            row = i;
    styles_->setCurrentIndex(row);
    styles_->repaint();
    // Stays empty when no entry has the easing, so the button does not keep the caption of an
    // earlier part.
    QString caption;
    for (const BehaviorMovementEntry& e : BehaviorMovementEntries())
        if (e.easing == ShownEasing()) {
            caption = behaviorText(e.key, e.english);
            break;
        }
    movement_->SetText(caption);
    movement_->repaint();
}

void CPropertyBehaviorPage::LayoutCommonRows()
{
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    // Controls run from 116 to 28 short of the right edge. The rows are 32 apart, 10 and 42 here,
    // and the derived pages go on from 74.
    const int right = width() - sx(28);
    styleLabel_->setGeometry(sx(28), sy(10), sx(80), sy(22));
    styles_->setGeometry(sx(116), sy(10), right - sx(116), sy(22));
    movementLabel_->setGeometry(sx(28), sy(42), sx(80), sy(22));
    movement_->setGeometry(sx(116), sy(42), right - sx(116), sy(22));
}

void CPropertyBehaviorPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::LibraryGridBack()));
}

// The in and out pages

CPropertyBehaviorInOutWnd::CPropertyBehaviorInOutWnd(CPropertyWnd* pane, int kind, QWidget* parent)
    : CPropertyBehaviorPage(pane, kind, parent)
{
    speedLabel_ = MakeLabel(QStringLiteral("IDS_PROPERTY_BEHAVIOR_SPEED"), QStringLiteral("Speed:"));
    speed_ = makeSlider(this, 0, 100, 80);
    speed_->setObjectName(QStringLiteral("BehaviorSpeed%1").arg(kind));
    connect(speed_, &CPixaltoFancySlider::changed, this, [this] { onSpeed(false); });
    connect(speed_, &CPixaltoFancySlider::released, this, [this] { onSpeed(true); });
    unitLabel_ = MakeLabel(QStringLiteral("IDS_PROPERTY_BEHAVIOR_SPEED_UNIT"), QStringLiteral("%"));
    unitLabel_->SetTextColors(0xCFC9C2, 0xFFFFFF);
    // Comes last because it touches the controls made above. There is no copy yet, so the speed
    // and movement controls start hidden.
    UpdateControls();
}

// Replaces the page's copy without touching the controls; a caller that wants the change seen runs
// UpdateControls afterwards. An existing copy is filled again rather than replaced, and null drops
// it.
void CPropertyBehaviorInOutWnd::SetBehaviorData(const BehaviorDataPtr& data)
{
    if (!data) {
        copy_.reset();
        return;
    }
    if (!copy_)
        copy_ = CBehaviorData::Create();
    copy_->CopyFrom(data.get());
}

// Returns whether the part differs from the copy, which LoadBehavior uses to choose the tab.
bool CPropertyBehaviorInOutWnd::LoadBehaviorData(const BehaviorDataPtr& data)
{
    // No part before and none now: the controls are still set again, as the style box may stand on
    // a row the user picked without effect.
    if (!data && !copy_) {
        UpdateControls();
        repaint();
        return false;
    }
    // After a live drag the copy already has the new speed, so the reload caused by the page's own
    // command finds nothing new when the part holds the same value.
    if (data && copy_ && data->id == copy_->id && data->easing == copy_->easing && data->speed == copy_->speed)
        return false;
    SetBehaviorData(data);
    UpdateControls();
    repaint();
    return true;
}

// Without a copy the speed counts as 1.0, which puts the hidden slider at 100. A speed of 0.456 is
// shown as 45.
void CPropertyBehaviorInOutWnd::UpdateControls()
{
    ShowStyleAndMovement();
    // Whole percents, cut toward zero.
    committedSpeed_ = int(std::trunc((copy_ ? copy_->speed : 1.0f) * 100.0f));
    // committedSpeed_ and the slider are set together, because onSpeed uses the first as the old
    // side of the next command.
    setSliderQuietly(speed_, committedSpeed_);
    updateVisibility();
}

void CPropertyBehaviorInOutWnd::updateVisibility()
{
    const bool shown = bool(copy_);
    // The style row is left out: it stays visible without a part, so that a preset can be chosen
    // to add one.
    for (QWidget* w : std::initializer_list<QWidget*>{movementLabel_, movement_, speedLabel_, speed_, unitLabel_})
        w->setVisible(shown);
}

void CPropertyBehaviorInOutWnd::onSpeed(bool released)
{
    const auto doc = document();
    if (!doc)
        return;
    const int v = speed_->GetValueInt();
    const float speed = std::clamp(float(v) / 100.0f, 0.0f, 1.0f);
    // A drag from 80 to 50 and back to 80 ends on this live branch: the speed is put back to 0.80
    // and no command is made. Released at 50, the other branch records 0.80 to 0.50.
    if (!released || v == committedSpeed_) {
        // Live: the part's speed on every selected element, no command.
        if (copy_)
            copy_->speed = speed;
        BehaviorLiveEdits::SetInOutBehaviorDuration(*doc, kind(), speed);
    } else {
        // From the speed before the drag, not the one the drag left.
        RunUpdateBehaviorSpeedCommand(doc, selectedBehaviors(), kind(), float(committedSpeed_) / 100.0f, speed);
    }
    // Changed on release only; during a drag it must keep the value the command will name as old.
    if (released)
        committedSpeed_ = v;
}

void CPropertyBehaviorInOutWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    LayoutCommonRows();
    speedLabel_->setGeometry(sx(28), sy(74), sx(80), sy(26));
    // What remains after both margins and the 10 for the unit label: in a page 320 wide, unscaled,
    // 320 - 116 - 28 - 10 = 166.
    const int sliderWidth = width() - sx(116) - sx(28) - sx(10);
    speed_->setGeometry(sx(116), sy(74), sliderWidth, sy(26));
    unitLabel_->setGeometry(sx(116) + sliderWidth, sy(74), sx(10), sy(26));
    updateVisibility();
}

// The during page

CPropertyBehaviorDuringWnd::CPropertyBehaviorDuringWnd(CPropertyWnd* pane, QWidget* parent)
    : CPropertyBehaviorPage(pane, 1, parent)
{
    loopTimeLabel_ = MakeLabel(QStringLiteral("IDS_PROPERTY_BEHAVIOR_LOOP_TIME"), QStringLiteral("Loop Time:"));
    loopTime_ = new CMoNumberEdit(this);
    loopTime_->setObjectName(QStringLiteral("BehaviorLoopTime"));
    loopTime_->SetMode(CMoNumberEdit::Decimals);
    loopTime_->SetRange(kMinLoopTime, kMaxLoopTime, true, true);
    loopTime_->SetDecimalDigits(2);
    loopTime_->setAlignment(Qt::AlignRight);
    // Typing previews at once; Return or loss of focus, reported by editingFinished, records the
    // edit.
    connect(loopTime_, &QLineEdit::textEdited, this, [this] { onLoopTimeTyped(); });
    connect(loopTime_, &QLineEdit::editingFinished, this, [this] { CommitLoopTime(); });
    for (int direction : {1, -1}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        // A click must not take the focus from the edit, as that would fire editingFinished and
        // commit the typed text as a separate edit before the step.
        arrow->setFocusPolicy(Qt::NoFocus);
        connect(arrow, &QToolButton::clicked, this, [this, direction] { OnLoopTimeSpin(direction); });
        (direction > 0 ? spinUp_ : spinDown_) = arrow;
    }
    loopsLabel_ = MakeLabel(QStringLiteral("IDS_PROPERTY_BEHAVIOR_LOOPS"), QStringLiteral("Loops:"));
    loopsLabel_->SetTextColors(CColorScheme::DialogText(), CColorScheme::PropertyDimText());
    loops_ = makeSlider(this, 0, 10, 1);
    loops_->setObjectName(QStringLiteral("BehaviorLoops"));
    connect(loops_, &CPixaltoFancySlider::changed, this, [this] { onLoops(false); });
    connect(loops_, &CPixaltoFancySlider::released, this, [this] { onLoops(true); });
    forever_ = new QCheckBox(QLatin1Char(' ') + behaviorText(QStringLiteral("IDS_PROPERTY_BEHAVIOR_LOOP_FOREVER"),
                                                             QStringLiteral("Loop Forever")),
                             this);
    forever_->setObjectName(QStringLiteral("BehaviorLoopForever"));
    forever_->setFont(CSkinResources::FontTahoma14());
    // The clicked signal, unlike toggled, is not sent by setChecked, so UpdateControls can set the
    // box without recording anything.
    connect(forever_, &QCheckBox::clicked, this, [this] { onLoopForever(); });
    UpdateControls();
}

int CPropertyBehaviorDuringWnd::ShownPresetId() const
{
    const BehaviorDataPtr during = copy_ ? copy_->GetDuringBehavior() : nullptr;
    return during ? during->id : 0;
}

int CPropertyBehaviorDuringWnd::ShownEasing() const
{
    const BehaviorDataPtr during = copy_ ? copy_->GetDuringBehavior() : nullptr;
    // Without a during part the easing is 1, the "Linear" entry.
    return during ? during->easing : 1;
}

void CPropertyBehaviorDuringWnd::SetBehaviorProperty(const BehaviorPropertyPtr& property)
{
    if (!property) {
        copy_.reset();
        return;
    }
    // The copy is made once with the owner of the first property it is given; later calls refill
    // the same object.
    if (!copy_)
        copy_ = std::make_shared<CBehaviorProperty>(property->GetOwner(), -1);
    copy_->CopyFrom(*property);
}

// Returns true when the during part or its loop values differ from the copy, which makes
// LoadBehavior turn to this page. Losing the property counts as a change just when there was a
// copy.
bool CPropertyBehaviorDuringWnd::LoadBehaviorProperty(const BehaviorPropertyPtr& property)
{
    if (!property) {
        if (!copy_)
            return false;
        copy_.reset();
        UpdateControls();
        repaint();
        return true;
    }
    const BehaviorDataPtr given = property->GetDuringBehavior();
    const BehaviorDataPtr mine = copy_ ? copy_->GetDuringBehavior() : nullptr;
    const bool same = given && mine && given->id == mine->id && given->easing == mine->easing
                      && property->loopCount == copy_->loopCount && property->loopTime == copy_->loopTime
                      && property->loopForever == copy_->loopForever;
    // An unchanged part still refreshes the controls, which puts back a picked style or typed text
    // that did not take effect. The result is false, so the tab stays where it is.
    if (same || (!given && !mine)) {
        UpdateControls();
        repaint();
        return false;
    }
    SetBehaviorProperty(property);
    UpdateControls();
    repaint();
    return true;
}

void CPropertyBehaviorDuringWnd::UpdateControls()
{
    ShowStyleAndMovement();
    if (!HasShownPart()) {
        showLoopControls(false);
        return;
    }
    // The flag works opposite to its name: it is false while code fills the controls and true when
    // typed text may be taken as an edit. onLoopTimeTyped returns while it is false.
    updating_ = false;
    forever_->setChecked(copy_->loopForever == 1);
    loopTime_->SetText(loopTimeText(copy_->loopTime));
    // The stored text is the baseline that CommitLoopTime compares with and reads the old loop
    // time from, so it has to follow each text set by code.
    loopTime_->StoreText();
    setSliderQuietly(loops_, copy_->loopCount);
    committedLoops_ = copy_->loopCount;
    showLoopControls(true);
    updating_ = true;
}

void CPropertyBehaviorDuringWnd::showLoopControls(bool show)
{
    for (QWidget* w : std::initializer_list<QWidget*>{movementLabel_, movement_, loopTimeLabel_, loopTime_, spinUp_,
                                                       spinDown_, loopsLabel_, loops_, forever_})
        w->setVisible(show);
    // The enabled state depends on the "Loop Forever" box, so the box must be set before this is
    // called.
    if (show)
        updateLoopsEnabled();
}

void CPropertyBehaviorDuringWnd::updateLoopsEnabled()
{
    const bool endless = forever_->isChecked();
    // The count has no meaning while the loop is endless; the slider keeps its value and is just
    // disabled.
    loopsLabel_->SetTextEnabled(!endless);
    loops_->setEnabled(!endless);
}

float CPropertyBehaviorDuringWnd::typedLoopTime() const
{
    // Text that is not a number converts to 0 and so becomes 0.1; "7" becomes 5.0.
    return clampLoopTime(loopTime_->GetPlainText().toFloat());
}

void CPropertyBehaviorDuringWnd::onLoopTimeTyped()
{
    const auto doc = document();
    if (!updating_ || !doc)
        return;
    // Runs on each keystroke without a record, so a half-typed "0." previews 0.1. The final value
    // is settled in CommitLoopTime.
    BehaviorLiveEdits::SetDuringBehaviorParameters(*doc, typedLoopTime(), loops_->GetValueInt(),
                                                   forever_->isChecked() ? 1 : 0);
}

// Takes the values from before the edit, not the new ones: the callers first write the new values
// through SetDuringBehaviorParameters. The arguments are flag, time, count here but time, count,
// flag there.
void CPropertyBehaviorDuringWnd::record(std::int32_t endless, float loopTime, std::int32_t loops)
{
    if (const auto doc = document())
        BehaviorEdits::UpdateBehaviorParameters(*doc, BehaviorLoopValues{endless, loopTime, loops});
}

void CPropertyBehaviorDuringWnd::CommitLoopTime()
{
    const auto doc = document();
    if (!copy_ || !doc || !loopTime_->IsStored())
        return;
    const QString stored = loopTime_->GetStoredText();
    // Return followed by loss of focus can report the end of an edit twice; the second time the
    // text equals the stored one and nothing more is recorded.
    if (loopTime_->text().compare(stored, Qt::CaseInsensitive) == 0)
        return;
    const float now = typedLoopTime();
    const float before = stored.toFloat();
    updating_ = false;
    // The text is tidied even when the value is the same: "1.0" over a stored "1.00" is rewritten
    // and not recorded. With "7" typed the edit shows "5.00" and the command gets 1.0 as the old
    // time.
    loopTime_->SetText(loopTimeText(now));
    loopTime_->StoreText();
    if (now != before) {
        BehaviorLiveEdits::SetDuringBehaviorParameters(*doc, now, copy_->loopCount, copy_->loopForever);
        record(copy_->loopForever, before, copy_->loopCount);
    }
    updating_ = true;
}

void CPropertyBehaviorDuringWnd::OnLoopTimeSpin(int direction)
{
    const auto doc = document();
    if (!copy_ || !doc)
        return;
    // The sum is rounded to whole hundredths in double, so float error does not grow from click to
    // click: 0.30 is held as about 0.30000001, and one step up gives 31 hundredths, exactly the
    // nearest float to 0.31.
    const float current = loopTime_->GetPlainText().toFloat();
    // Steps of 0.01 s, kept in range; a step the range takes back is none.
    const float next = clampLoopTime(float(std::round((double(current) + 0.01 * direction) * 100.0) / 100.0));
    if (next == current)
        return;
    updating_ = false;
    BehaviorLiveEdits::SetDuringBehaviorParameters(*doc, next, copy_->loopCount, copy_->loopForever);
    record(copy_->loopForever, current, copy_->loopCount);
    // The new text is stored too, so a later loss of focus does not record the step again.
    loopTime_->SetText(loopTimeText(next));
    loopTime_->StoreText();
    updating_ = true;
}

void CPropertyBehaviorDuringWnd::onLoops(bool released)
{
    const auto doc = document();
    if (!copy_ || !doc)
        return;
    const int v = std::clamp(loops_->GetValueInt(), 0, 10);
    if (!released) {
        // The preview takes the loop time and the flag from the controls as they stand. The
        // release below uses those of the copy, so its record concerns the count alone.
        BehaviorLiveEdits::SetDuringBehaviorParameters(*doc, typedLoopTime(), v, forever_->isChecked() ? 1 : 0);
        return;
    }
    // A drag that ends at its starting count makes no command; the copy is set back and a
    // notification goes out.
    if (v == committedLoops_) {
        copy_->loopCount = v;
        NotifyBehaviorUpdated(*doc, {copy_}, 0);
        return;
    }
    BehaviorLiveEdits::SetDuringBehaviorParameters(*doc, copy_->loopTime, v, copy_->loopForever);
    record(copy_->loopForever, copy_->loopTime, committedLoops_);
}

void CPropertyBehaviorDuringWnd::onLoopForever()
{
    // Done before the checks, so the slider follows the box even when there is nothing to edit.
    updateLoopsEnabled();
    const auto doc = document();
    if (!copy_ || !doc)
        return;
    BehaviorLiveEdits::SetDuringBehaviorParameters(*doc, copy_->loopTime, copy_->loopCount,
                                                   forever_->isChecked() ? 1 : 0);
    // The old flag, time and count come from the copy, which this method does not change; the box
    // already shows the new flag.
    record(copy_->loopForever, copy_->loopTime, copy_->loopCount);
}

void CPropertyBehaviorDuringWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    LayoutCommonRows();
    const int right = width() - sx(28);
    loopTimeLabel_->setGeometry(sx(28), sy(74), sx(120), sy(22));
    spinUp_->setGeometry(right - sx(20), sy(74), sx(20), sy(11));
    // The lower arrow gets the remainder, not a scaled 11, so the pair ends level with the edit:
    // if 22 scales to 33 and 11 to 17, it is 16 high.
    spinDown_->setGeometry(right - sx(20), sy(74) + sy(11), sx(20), sy(22) - sy(11));
    loopTime_->setGeometry(right - sx(20 + 40), sy(74), sx(40), sy(22));
    loopsLabel_->setGeometry(sx(28), sy(106), sx(80), sy(22));
    loops_->setGeometry(sx(116), sy(106), right - sx(116), sy(22));
    forever_->setGeometry(sx(28), sy(138), sx(150), sy(22));
}

// The panel

CPropertyBehaviorWnd::CPropertyBehaviorWnd(CPropertyWnd* owner, QWidget* parent)
    : CPropertySubWnd(owner, PropertyTypeId::Behavior, parent)
{
    hasCloseButton_ = true;
    tabs_ = new CModeSwitchBar(this);
    tabs_->setObjectName(QStringLiteral("BehaviorTabs"));
    const char* keys[3] = {"IDS_PROPERTY_BEHAVIOR_TYPE_IN", "IDS_PROPERTY_BEHAVIOR_TYPE_DURING",
                           "IDS_PROPERTY_BEHAVIOR_TYPE_OUT"};
    const char* english[3] = {"In", "During", "Out"};
    // The button ids 0, 1 and 2 are also the kinds of the in, during and out pages and the numbers
    // ShowPage takes.
    for (int id = 0; id < 3; ++id)
        tabs_->AddButton(id, behaviorText(QString::fromLatin1(keys[id]), QString::fromLatin1(english[id])),
                         [this](int page) { ShowPage(page); });
    tabs_->SetCurrentId(0);
    in_ = new CPropertyBehaviorInOutWnd(owner, 0, this);
    during_ = new CPropertyBehaviorDuringWnd(owner, this);
    out_ = new CPropertyBehaviorInOutWnd(owner, 2, this);
}

int CPropertyBehaviorWnd::PanelHeight()
{
    // Unscaled this is 240: 30 for the title, 36 for the tabs and 174 for a page, whose lowest
    // row, "Loop Forever", ends at 138 + 22 = 160.
    return CDpiHelper::ScaleY(30) + CDpiHelper::ScaleY(36) + CDpiHelper::ScaleY(26) + 6 * CDpiHelper::ScaleY(10)
           + 4 * CDpiHelper::ScaleY(22);
}

void CPropertyBehaviorWnd::resizeEvent(QResizeEvent* event)
{
    CPropertySubWnd::resizeEvent(event);
    const int top = CDpiHelper::ScaleY(30);
    const int bar = CDpiHelper::ScaleY(36);
    tabs_->setGeometry(0, top, width(), bar);
    // The pages share one rectangle, and ShowPage decides which of them is seen.
    for (QWidget* page : std::initializer_list<QWidget*>{in_, during_, out_})
        page->setGeometry(0, top + bar, width(), height() - (top + bar));
}

void CPropertyBehaviorWnd::DrawTitleBar(QPainter& painter)
{
    CPropertySubWnd::DrawTitleBar(painter);
    // The strip runs into the tab bar without a separating line.
    painter.fillRect(QRect(0, CDpiHelper::ScaleY(30) - 1, CDpiHelper::ScaleX(320), 1),
                     themeColor(CColorScheme::PropertyTitleBack()));
}

void CPropertyBehaviorWnd::ShowPage(int id)
{
    if (id < 0 || id > 2)
        return;
    in_->setVisible(id == 0);
    during_->setVisible(id == 1);
    out_->setVisible(id == 2);
}

int CPropertyBehaviorWnd::shownPage() const
{
    // isVisibleTo ignores whether the panel itself is on screen, so the answer also holds while
    // the panel is hidden; -1 means that no page is shown.
    return in_->isVisibleTo(this) ? 0 : during_->isVisibleTo(this) ? 1 : out_->isVisibleTo(this) ? 2 : -1;
}

void CPropertyBehaviorWnd::LoadBehavior(const BehaviorPropertyPtr& property)
{
    // The three loads are separate statements because each page must take its part; joined with ||
    // they would stop at the first change.
    const bool inChanged = in_->LoadBehaviorData(property ? property->GetInBehavior() : nullptr);
    const bool duringChanged = during_->LoadBehaviorProperty(property);
    const bool outChanged = out_->LoadBehaviorData(property ? property->GetOutBehavior() : nullptr);
    if (!inChanged && !duringChanged && !outChanged)
        return;
    // When several parts changed, the later one wins: in and out together open the out page. With
    // no change the return above leaves the user's tab alone.
    const int page = outChanged ? 2 : duringChanged ? 1 : 0;
    if (tabs_->CurrentId() != page) {
        tabs_->SetCurrentId(page);
        tabs_->repaint();
    }
    ShowPage(page);
}

// Replaces the pages' copies without updating controls or tab, unlike LoadBehavior.
void CPropertyBehaviorWnd::ResetPages(const BehaviorPropertyPtr& property)
{
    in_->SetBehaviorData(property ? property->GetInBehavior() : nullptr);
    during_->SetBehaviorProperty(property);
    out_->SetBehaviorData(property ? property->GetOutBehavior() : nullptr);
}

bool CPropertyBehaviorWnd::SetSelection(const PropertyList& list)
{
    if (!CPropertySubWnd::SetSelection(list))
        return false;
    // A first property that is not a behaviour gives null here, which empties the three pages.
    LoadBehavior(std::dynamic_pointer_cast<CBehaviorProperty>(list.front()));
    SetTitle(list.front()->GetDisplayName());
    repaint();
    return true;
}

void CPropertyBehaviorWnd::OnDocumentNotify(const CObserverNotificationData& data)
{
    if (selection_.empty())
        return;
    // Only a change of the behaviour shown reloads the pages: a record may
    // name elements the pane does not show.
    const auto shown = std::dynamic_pointer_cast<CBehaviorProperty>(selection_.front());
    if (!shown)
        return;
    // A clip speed change names the behaviour it retimed itself.
    if (data.code == Notification::BehaviorPropertiesChanged
        && Notification::read<Notification::Payload::BehaviorPropertiesChanged>(data).behavior == shown.get()) {
        LoadBehavior(shown);
        return;
    }
    // The code is tested before the payload is read, since read has to be given the payload type
    // that belongs to the code.
    if (data.code != Notification::BehaviorUpdated)
        return;
    for (const ElementPtr& e : Notification::read<Notification::Payload::BehaviorUpdated>(data).elements) {
        // A listed element may be null or have no behaviour controller; such entries are passed
        // over. The first match is enough, as one load brings the three pages up to date.
        CPropertyController* c = e ? e->GetController() : nullptr;
        CBehaviorPropertyController* b = c ? c->GetBehaviorController() : nullptr;
        if (b && b->GetBehavior() == shown) {
            LoadBehavior(shown);
            return;
        }
    }
}

void CPropertyBehaviorWnd::OnClose()
{
    const auto doc = owner() ? owner()->document() : nullptr;
    if (!doc)
        return;
    BehaviorEdits::RemoveBehavior(*doc);
    // With the copies dropped, a behaviour selected next counts as changed in each part it has, so
    // its page is loaded afresh.
    ResetPages(nullptr);
}

void CPropertyBehaviorWnd::ReloadStyleLists()
{
    // The pages list presets of different kinds, 0, 1 and 2, so each one rebuilds its own list.
    in_->ReloadStyleList();
    during_->ReloadStyleList();
    out_->ReloadStyleList();
}
