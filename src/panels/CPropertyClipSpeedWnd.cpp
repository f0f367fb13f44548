/*
 * Shows a clip's speed as four number fields and turns what is typed into a speed change.
 * LoadValues fills the fields from the selected property and StoreValues remembers their text, so
 * that HasChanged can later tell an edit from an untouched field. Enter, or the loss of focus,
 * runs HasChanged and then CommitEdit, which has TestClipSpeedFit work out a speed and say whether
 * the clip still fits before the next element. If it does not, the user is asked before a command
 * runs. The way back is OnDocumentNotify, which reloads the fields when the shown property
 * changes.
 */
#include "panels/CPropertyClipSpeedWnd.h"

#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/CProject.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CClipSpeedProperty.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "model/NotificationCodes.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <cmath>

namespace {
// The slowest speed that the field, the tip and the fit test work with; at 0.01 a source of 2 s
// plays for 200 s.
constexpr double kMinSpeed = 0.01;

// Leaves *value alone when the text is no whole number, so a caller's default survives; TestFit
// relies on this for its zeros.
bool readInt(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}
} // namespace

// The length of a range is source / speed. A range that gets shorter cannot reach the next
// element, so its speed only passes the limit and the result is 1; one that stays equal or grows
// is put to the fits callback. An unknown kind leaves *speed as it was.
int TestClipSpeedFit(const ClipSpeedFitInput& in, double* speed)
{
    const double fps = in.fps > 0 ? in.fps : 30.0;
    const double src = in.source;
    // The tolerance keeps a length that differs only by rounding from counting as shorter.
    const auto shorter = [&](double d) { return in.current > d && std::fabs(in.current - d) >= 1e-6; };
    // Both callbacks may be empty: the speed is then unlimited and every length fits.
    const auto limit = [&](double s) { return in.limit ? in.limit(s) : s; };
    const auto fits = [&](double d) { return in.fits ? in.fits(d) : true; };
    // A speed below the least the clip takes plays longer than it fits.
    const auto slowest = [&](double s, double d) {
        // The length has to follow the raised speed: a source of 1 s asked to last 200 s gives
        // 0.005, which becomes 0.01, and the fit is then tested with 100 s.
        if (s < kMinSpeed) {
            *speed = kMinSpeed;
            d = src / kMinSpeed;
        } else {
            *speed = s;
        }
        return fits(d) ? 1 : 2;
    };
    switch (in.kind) {
    case ClipSpeedFitInput::Length: {
        // With 5 s and 15 frames at 30 fps this is 5.5 s, so a source of 11 s gets speed 2.
        double d = in.frames / fps + in.minutes * 60.0 + in.seconds;
        // The 0.01 absorbs rounding, so that a length of exactly one frame is not cut to none.
        // Three zeros become 1/30 s at 30 fps, which also keeps the division below from dividing
        // by zero.
        if (int(d * fps + 0.01) < 1)
            d = 1 / fps; // never less than one frame
        if (shorter(d)) {
            *speed = limit(src / d);
            return 1;
        }
        return slowest(src / d, d);
    }
    case ClipSpeedFitInput::Speed: {
        const double v = in.typedSpeed;
        double s = 0;
        // The right side counts the whole frames of the source. A source of 10 s at 30 fps has
        // 300, so a typed 400 becomes speed 300.
        if (v >= int(src * fps + 0.01)) {
            s = src * fps; // exactly one frame
        } else {
            // Moves the speed to the nearest one that gives whole frames. Typing 7 for 10 s at 30
            // fps asks for 42.86 frames; 43 is nearer than 42, so the speed becomes 300 / 43,
            // about 6.977. On a tie the longer length wins.
            const double d0 = src / v;
            const double h = int(d0 * fps + 0.01) / fps;
            const double u = h + 1 / fps;
            const double d = u - d0 > d0 - h ? h : u;
            s = src / d;
        }
        const double d = src / s;
        if (shorter(d)) {
            *speed = limit(s);
            return 1;
        }
        return slowest(s, d);
    }
    case ClipSpeedFitInput::Close:
    case ClipSpeedFitInput::Reset:
        // At speed 1 the range is as long as its source, so only a slowed clip gets shorter here.
        // A clip at speed 2 grows, say from 5 s to 10 s, and may run into the next element.
        if (shorter(src)) {
            *speed = limit(1);
            return 1;
        }
        *speed = 1;
        return fits(src) ? 1 : 2;
    default: return 0;
    }
}

// One index ties labels_, edits_, OnEditChange and eventFilter together, so the order of the table
// below must stay as it is.
CPropertyClipSpeedWnd::CPropertyClipSpeedWnd(CPropertyWnd* owner, QWidget* parent)
    : CPropertySubWnd(owner, PropertyTypeId::ClipSpeed, parent)
{
    hasCloseButton_ = true;
    hasResetButton_ = true;
    const struct {
        const char* key;
        const char* english;
    } rows[4] = {{"IDS_PROPERTY_CLIP_SPEED", "Speed:"},
                 {"IDS_PROPERTY_CLIP_SPEED_STATIC_MINUTES", "Minutes:"},
                 {"IDS_PROPERTY_CLIP_SPEED_STATIC_SECONDS", "Seconds:"},
                 {"IDS_PROPERTY_CLIP_SPEED_STATIC_FRAMES", "Frames:"}};
    for (size_t i = 0; i < 4; ++i) {
        auto* label = new CMoStatic(this);
        label->SetText(LoadLangString(QStringLiteral("PropertyClipSpeed"), QString::fromLatin1(rows[i].key),
                                      QString::fromLatin1(rows[i].english)));
        label->SetBackColor(CColorScheme::DialogBack());
        label->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        label->SetFont(&CSkinResources::FontTahoma14());
        labels_[i] = label;
        auto* e = new CMoNumberEdit(this);
        e->setObjectName(QStringLiteral("ClipSpeedEdit%1").arg(i));
        e->setAlignment(Qt::AlignRight);
        if (i == 0) {
            e->SetMode(CMoNumberEdit::Decimals);
            e->SetRange(kMinSpeed, 0, true, false);
            e->SetDecimalDigits(2);
        } else {
            e->SetMode(CMoNumberEdit::WholeNumbers);
            e->SetIntRange(0, 0, true, false);
        }
        // Commits start in eventFilter. The textEdited signal only drives the tip.
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this, i] { OnEditChange(int(i)); });
        edits_[i] = e;
    }
}

QString ClipSpeedInputProblem(int row, const QString& text)
{
    if (row == 0) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        // An empty text, "1.2.3" and "0.005" are all refused; the last one parses but lies below
        // kMinSpeed.
        if (text.isEmpty() || text.count(u'.') > 1 || !ok || v < kMinSpeed)
            return LoadLangString(QStringLiteral("PropertyClipSpeed"), QStringLiteral("IDS_PROPERTY_CLIP_SPEED_TOOLTIP_EX"),
                                  QStringLiteral("Please enter a number greater than or equal to 0.01."));
        return {};
    }
    if (text.isEmpty())
        return LoadLangString(QStringLiteral("PropertyClipSpeed"), QStringLiteral("IDS_PROPERTY_CLIP_SPEED_TOOLTIP"),
                              QStringLiteral("Please enter a number greater than or equal to 0."));
    return {};
}

void CPropertyClipSpeedWnd::OnEditChange(int row)
{
    // The tip only tells; what is committed is the commit's to decide.
    CMoNumberEdit* e = edits_[size_t(row)];
    const QString problem = ClipSpeedInputProblem(row, e->GetPlainText());
    // The offset follows the width of the message, because its length depends on the language.
    const int offset = QFontMetrics(CSkinResources::FontTahoma14()).horizontalAdvance(problem) + CDpiHelper::ScaleX(2 + 8);
    ShowInputTip(e, problem, offset, !problem.isEmpty());
}

CPropertyClipSpeedWnd::~CPropertyClipSpeedWnd() = default;

void CPropertyClipSpeedWnd::resizeEvent(QResizeEvent* event)
{
    CPropertySubWnd::resizeEvent(event);
    // Centres a block 260 units wide; the fields end at its right edge and the rows start at 38,
    // 64, 90 and 116 units.
    const int x = (width() - CDpiHelper::ScaleX(260)) / 2;
    const int editX = width() - CDpiHelper::ScaleX(52) - x;
    for (size_t i = 0; i < 4; ++i) {
        const int y = CDpiHelper::ScaleY(38 + 26 * int(i));
        labels_[i]->setGeometry(x, y, CDpiHelper::ScaleX(110), CDpiHelper::ScaleY(18));
        edits_[i]->setGeometry(editX, y, CDpiHelper::ScaleX(52), CDpiHelper::ScaleY(22));
    }
}

// Only the first selected property counts. Null stands for an empty selection as well as for a
// property of another type, so callers need one test.
std::shared_ptr<CClipSpeedProperty> CPropertyClipSpeedWnd::shown() const
{
    return selection_.empty() ? nullptr : std::dynamic_pointer_cast<CClipSpeedProperty>(selection_.front());
}

bool CPropertyClipSpeedWnd::SetSelection(const PropertyList& list)
{
    if (!CPropertySubWnd::SetSelection(list))
        return false;
    SetTitle(list.front()->GetDisplayName());
    // Loading comes first because StoreValues reads the fields back; in the other order HasChanged
    // would compare with the previous clip's values.
    LoadValues();
    StoreValues();
    return true;
}

void CPropertyClipSpeedWnd::LoadValues()
{
    const auto p = shown();
    if (!p)
        return;
    // The small addition keeps 4.99999999 s from showing as 4 s and 29 frames. A length of 65.5 s
    // at 30 fps shows as 1, 5 and 15.
    const double length = p->GetEndTime() - p->GetBeginTime() + 1e-7;
    const double fps = GetProjectFrameRate();
    double whole = 0;
    const double fraction = std::modf(length, &whole);
    edits_[1]->SetText(QString::number(int(length) / 60));
    edits_[2]->SetText(QString::number(int(length) % 60));
    edits_[3]->SetText(QString::number(int(fraction * fps + 0.01)));
    // A speed of 6.9767 shows as 6.98. HasChanged compares texts, so this rounding alone is not
    // taken for an edit.
    edits_[0]->SetText(QString::number(p->GetSpeed(), 'f', 2));
    UpdateResetButton();
    repaint();
}

void CPropertyClipSpeedWnd::StoreValues()
{
    int v = 0;
    minutes_ = readInt(edits_[1]->text(), &v) ? v : 0;
    seconds_ = readInt(edits_[2]->text(), &v) ? v : 0;
    frames_ = readInt(edits_[3]->text(), &v) ? v : 0;
    speedText_ = edits_[0]->text();
}

// More than a test: it also repairs fields. A length field that cannot be read gets its last value
// back and ends the check with false, before the speed is looked at.
bool CPropertyClipSpeedWnd::HasChanged()
{
    int* last[3] = {&minutes_, &seconds_, &frames_};
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        if (!readInt(edits_[size_t(i + 1)]->text(), &v)) {
            edits_[size_t(i + 1)]->SetText(QString::number(*last[i]));
            return false;
        }
        if (v != *last[i])
            return true;
    }
    // The copy keeps what was typed. A cleared speed field is restored but still counts as
    // changed, and CommitEdit then works from the restored text. Text that is no number reads as 0
    // and is restored too.
    const QString text = edits_[0]->text();
    if (text.isEmpty() || text.toDouble() == 0)
        edits_[0]->SetText(speedText_);
    return text != speedText_;
}

int CPropertyClipSpeedWnd::TestFit(int kind, double* speed) const
{
    const auto p = shown();
    if (!p)
        return 0;
    ClipSpeedFitInput in;
    in.kind = kind;
    readInt(edits_[1]->text(), &in.minutes);
    readInt(edits_[2]->text(), &in.seconds);
    readInt(edits_[3]->text(), &in.frames);
    in.typedSpeed = edits_[0]->text().toDouble();
    in.current = p->GetEndTime() - p->GetBeginTime();
    in.source = p->GetSourceDuration();
    in.fps = GetProjectFrameRate();
    CPropertyController* c = p->GetOwner();
    // The input lives only for this call, so the callback can hold a bare controller pointer.
    // Without a transition controller no limit applies.
    if (CTransitionPropertyController* t = c ? c->GetTransitionController() : nullptr)
        in.limit = [t](double s) { return t->LimitClipSpeed(s); };
    in.fits = [p](double d) { return p->FitsBeforeNextElement(d); };
    return TestClipSpeedFit(in, speed);
}

// Also 0 when the pane has no owner or no such service, which the callers treat like a refusal.
int CPropertyClipSpeedWnd::Ask(int* choice) const
{
    const PropertyPaneServices* s = owner() ? &owner()->services() : nullptr;
    return s && s->askClipSpeedQuestion ? s->askClipSpeedQuestion(choice) : 0;
}

void CPropertyClipSpeedWnd::CommitEdit(int kind)
{
    const auto p = shown();
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    if (!p || !doc)
        return;
    double speed = p->GetSpeed();
    const int r = TestFit(kind, &speed);
    // An unchanged speed runs no command and falls through to the reload at the end.
    if (r == 1 && speed != p->GetSpeed()) {
        p->ResetDragAnchor();
        RunUpdateClipSpeedPropertyCommand(doc, p, speed, 0, 1);
        return;
    }
    if (r == 2) {
        int choice = 1;
        if (Ask(&choice) == 1) {
            p->ResetDragAnchor();
            RunUpdateClipSpeedPropertyCommand(doc, p, speed, 1, choice);
            return;
        }
    }
    // Reached when nothing changed or the question was declined: the typed text gives way to the
    // values in effect.
    LoadValues();
    StoreValues();
}

bool CPropertyClipSpeedWnd::IsDefault() const
{
    const auto p = shown();
    return !p || p->GetSpeed() == 1.0;
}

void CPropertyClipSpeedWnd::OnReset()
{
    CommitEdit(ClipSpeedFitInput::Reset);
}

// Removes the speed property instead of setting it to 1. The speed that TestFit writes is not
// used; only its answer on the fit matters.
void CPropertyClipSpeedWnd::OnClose()
{
    const auto p = shown();
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    CTElement* e = p ? p->GetOwnerElement() : nullptr;
    const ElementPtr element = e ? e->weak_from_this().lock() : nullptr;
    if (!element || !doc)
        return;
    double speed = 1;
    const int r = TestFit(ClipSpeedFitInput::Close, &speed);
    if (r == 1) {
        EditOperations::RemoveClipSpeed(*doc, element, p, 0, 1);
    } else if (r == 2) {
        int choice = 1;
        if (Ask(&choice) == 1)
            EditOperations::RemoveClipSpeed(*doc, element, p, 1, choice);
    }
}

void CPropertyClipSpeedWnd::OnDocumentNotify(const CObserverNotificationData& data)
{
    if (Notification::originOf(data) == this || selection_.empty())
        return;
    // The frames field depends on the project's frame rate: half a second is 15 frames at 30 fps
    // but 12 at 25.
    if (data.code == Notification::ProjectSettingsApplied) {
        if (isVisible()) {
            LoadValues();
            StoreValues();
        }
        return;
    }
    // The clip speed or the transition that changed.
    const CTObject* changed = nullptr;
    if (data.code == Notification::ClipSpeedChanged)
        changed = Notification::read<Notification::Payload::ClipSpeedChanged>(data).property;
    else if (data.code == Notification::TransitionTypeChangedSecond)
        changed = Notification::read<Notification::Payload::TransitionTypeChangedSecond>(data).transition;
    if (changed && changed->GetId() == selection_.front()->GetId()) {
        LoadValues();
        StoreValues();
    }
}

bool CPropertyClipSpeedWnd::eventFilter(QObject* watched, QEvent* event)
{
    int row = -1;
    for (int i = 0; i < 4; ++i)
        if (watched == edits_[size_t(i)])
            row = i;
    if (row < 0)
        return CPropertySubWnd::eventFilter(watched, event);
    // Minutes, seconds and frames form one length, so an edit in one of them commits all three.
    const int kind = row == 0 ? ClipSpeedFitInput::Speed : ClipSpeedFitInput::Length;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && HasChanged()) {
            CommitEdit(kind);
            // The commit puts back the value it took, which may answer the tip.
            OnEditChange(row);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const PropertyPaneServices* s = owner() ? &owner()->services() : nullptr;
        // The question can take the focus from the field while CommitEdit still waits for the
        // answer; without this test the focus loss would start a second commit.
        const bool questionOpen = s && s->isClipSpeedQuestionOpen && s->isClipSpeedQuestionOpen();
        if (!questionOpen && HasChanged())
            CommitEdit(kind);
    }
    return CPropertySubWnd::eventFilter(watched, event);
}
