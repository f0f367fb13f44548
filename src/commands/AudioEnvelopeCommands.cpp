/*
 * Undoable edits of an audio envelope: dragging a point or a line, adding and removing points, and
 * applying fades. The two drag commands run after the points have already changed, so their
 * Execute only checks and announces, while the others make the change themselves. Undo and Redo
 * write stored values or hand the same point objects back to the audio property. Each command
 * keeps its element and looks the audio property up again on every run, doing nothing when the
 * document is gone. An Execute that returns false has changed nothing.
 */
#include "commands/AudioEnvelopeCommands.h"

#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"

#include <algorithm>

namespace {

// The element's audio property when it still holds the point; an undo of
// a point that a later edit removed does nothing to it.
CAudioProperty* holderOf(const ElementPtr& element, const ControlPointPtr& point)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    CAudioProperty* audio = c ? c->GetAudioProperty().get() : nullptr;
    if (!audio || !point)
        return nullptr;
    // The search compares pointers, not times or volumes, so another point with equal values is
    // not mistaken for this one. Null elements and null points both end in null, which spares
    // callers those tests.
    const auto& points = audio->GetControlPoints();
    return std::find(points.begin(), points.end(), point) != points.end() ? audio : nullptr;
}

// Brings the curve and the waveform in line after points changed. The scale is read after the
// rebuild, so the waveform gets the value that holds then.
void refit(CAudioProperty& audio)
{
    audio.PointsChanged();
    audio.RebuildEnvelope();
    audio.ApplyEnvelopeToWaveform(audio.GetEnvelopeScale());
}

} // namespace

CCommandAudioUpdateControlPoint::CCommandAudioUpdateControlPoint(DocumentPtr document, ElementPtr element,
                                                                 ControlPointPtr point, double oldTime, double newTime,
                                                                 std::int32_t oldPercent, std::int32_t newPercent)
    : CDocumentCommand(std::move(document)), element_(std::move(element)), point_(std::move(point)),
      oldTime_(oldTime), newTime_(newTime), oldPercent_(oldPercent), newPercent_(newPercent)
{
}

// One changed value is enough: time 2.0 to 3.5 with volume 80 throughout counts as an edit, while
// 2.0 to 2.0 with 80 to 80 returns false before anything is announced.
bool CCommandAudioUpdateControlPoint::Execute()
{
    DocumentPtr doc = Document();
    // A point let go where it was taken is no edit.
    if (!doc || !holderOf(element_, point_) || (oldTime_ == newTime_ && oldPercent_ == newPercent_))
        return false;
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
    return true;
}

void CCommandAudioUpdateControlPoint::Undo()
{
    apply(oldTime_, oldPercent_);
}

void CCommandAudioUpdateControlPoint::Redo()
{
    apply(newTime_, newPercent_);
}

// Shared by Undo and Redo. When the point has left the envelope its values stay untouched, but the
// notification and the modified mark still go out.
void CCommandAudioUpdateControlPoint::apply(double time, std::int32_t percent)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    if (CAudioProperty* audio = holderOf(element_, point_)) {
        point_->timestamp = time;
        point_->percent = percent;
        refit(*audio);
    }
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
}

CCommandAudioUpdateControlLine::CCommandAudioUpdateControlLine(DocumentPtr document, ElementPtr element,
                                                               ControlPointPtr left, ControlPointPtr right,
                                                               std::int32_t leftBefore, std::int32_t rightBefore,
                                                               std::int32_t leftAfter, std::int32_t rightAfter)
    : CDocumentCommand(std::move(document)), element_(std::move(element)), left_(std::move(left)),
      right_(std::move(right)), leftBefore_(leftBefore), rightBefore_(rightBefore), leftAfter_(leftAfter),
      rightAfter_(rightAfter)
{
}

// Without a right point its two volumes are ignored: left 100 to 100 is then no edit, whatever the
// right values say. Only the left point has to be in the envelope still.
bool CCommandAudioUpdateControlLine::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !holderOf(element_, left_) || (leftBefore_ == leftAfter_ && (!right_ || rightBefore_ == rightAfter_)))
        return false;
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
    return true;
}

void CCommandAudioUpdateControlLine::Undo()
{
    apply(leftBefore_, rightBefore_);
}

void CCommandAudioUpdateControlLine::Redo()
{
    apply(leftAfter_, rightAfter_);
}

void CCommandAudioUpdateControlLine::apply(std::int32_t left, std::int32_t right)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    if (CAudioProperty* audio = holderOf(element_, left_)) {
        left_->percent = left;
        refit(*audio);
    }
    // Looked up separately from the left point, so either one is restored even if the other was
    // removed. A line without a right point needs no test here, since holderOf answers null for a
    // null point.
    if (CAudioProperty* audio = holderOf(element_, right_)) {
        right_->percent = right;
        refit(*audio);
    }
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
}

namespace {

// Unlike holderOf this asks for no point, because the commands below also run while their points
// are out of the envelope.
CAudioProperty* audioOf(const ElementPtr& element)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    return c ? c->GetAudioProperty().get() : nullptr;
}

} // namespace

// Adding a point

CCommandAudioAddControlPoint::CCommandAudioAddControlPoint(DocumentPtr document, ElementPtr element,
                                                           ControlPointPtr point)
    : CDocumentCommand(std::move(document)), element_(std::move(element)), point_(std::move(point))
{
}

// The point must name this element's audio property as its owner. Redo runs through here too, so
// the same must hold after Undo has taken the point out.
bool CCommandAudioAddControlPoint::Execute()
{
    DocumentPtr doc = Document();
    CAudioProperty* audio = audioOf(element_);
    if (!doc || !audio || !point_ || point_->owner != audio)
        return false;
    audio->AddControlPoints({point_});
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
    return true;
}

void CCommandAudioAddControlPoint::Undo()
{
    DocumentPtr doc = Document();
    CAudioProperty* audio = audioOf(element_);
    if (!doc || !audio)
        return;
    audio->RemoveControlPoints({point_});
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
}

// Removing points

CCommandAudioRemoveControlPoints::CCommandAudioRemoveControlPoints(DocumentPtr document, ElementPtr element,
                                                                   std::vector<ControlPointPtr> points)
    : CDocumentCommand(std::move(document)), element_(std::move(element)), points_(std::move(points))
{
}

bool CCommandAudioRemoveControlPoints::Execute()
{
    DocumentPtr doc = Document();
    CAudioProperty* audio = audioOf(element_);
    if (!doc || !audio || points_.empty())
        return false;
    audio->RemoveControlPoints(points_);
    refit(*audio);
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
    return true;
}

void CCommandAudioRemoveControlPoints::Undo()
{
    DocumentPtr doc = Document();
    CAudioProperty* audio = audioOf(element_);
    if (!doc || !audio)
        return;
    // The same objects go back, not copies: an earlier drag command finds its point by pointer and
    // can be undone again after this.
    audio->AddControlPoints(points_);
    refit(*audio);
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
}

// Fades

CCommandAudioEffectAdd::CCommandAudioEffectAdd(DocumentPtr document, ElementList elements, int kind)
    : CDocumentCommand(std::move(document)), elements_(std::move(elements)), kind_(kind)
{
}

bool CCommandAudioEffectAdd::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || executed_ || elements_.empty())
        return false;
    // Set once the checks have passed; a further call returns false, so before_ and after_ are
    // filled just once.
    executed_ = true;
    auto take = [](const CAudioProperty& audio, std::vector<Taken>& out) {
        for (const ControlPointPtr& p : audio.GetControlPoints())
            out.push_back({p, p->isDefault});
    };
    doc->Select(0);
    for (const ElementPtr& e : elements_) {
        CAudioProperty* audio = audioOf(e);
        if (!audio)
            continue;
        // Both lists run across all elements: two envelopes with 2 and 3 points leave 5 entries in
        // before_.
        take(*audio, before_);
        if (kind_ == 0)
            audio->ApplyFadeIn();
        else if (kind_ == 1)
            audio->ApplyFadeOut();
        take(*audio, after_);
        refit(*audio);
        e->Select(1);
        audio->envelopeShown = 1;
    }
    NotifyAudioChanged(*doc, nullptr);
    MarkProjectModified();
    return true;
}

void CCommandAudioEffectAdd::restore(const std::vector<Taken>& points)
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    doc->Select(0);
    std::vector<ControlPointPtr> list;
    list.reserve(points.size());
    for (const Taken& t : points) {
        // The flag lives in the shared point object, so it is written back before the points are
        // handed to the property again.
        t.point->isDefault = t.isDefault;
        list.push_back(t.point);
    }
    for (const ElementPtr& e : elements_) {
        CAudioProperty* audio = audioOf(e);
        if (!audio)
            continue;
        // Emptied first, otherwise points that belong only to the other state, such as those a
        // fade added, would stay beside the restored ones.
        audio->ClearControlPoints();
        // Only this property's own points are taken from the shared list.
        audio->AddControlPoints(list);
        refit(*audio);
        audio->envelopeShown = 1;
        e->Select(1);
    }
    NotifyAudioChanged(*doc, nullptr);
    MarkProjectModified();
}
