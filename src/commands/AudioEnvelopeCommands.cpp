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
    const auto& points = audio->GetControlPoints();
    return std::find(points.begin(), points.end(), point) != points.end() ? audio : nullptr;
}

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
    if (CAudioProperty* audio = holderOf(element_, right_)) {
        right_->percent = right;
        refit(*audio);
    }
    NotifyAudioChanged(*doc, element_.get());
    MarkProjectModified();
}
