/*
 * Keeps the begin and end time shared by time-ranged properties, with their JSON form and the
 * helpers for dragging and speed changes. Viewer, frame rate and view rectangle come from the
 * owner element, with a fallback when there is none. CopyFrom takes over the times only, not the
 * bar or drag state.
 */
#include "model/properties/CTimeStampProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

bool CompareBeginTime(const CTimeStampProperty& a, const CTimeStampProperty& b)
{
    return IsStrictlyBefore(a.GetBeginTime(), b.GetBeginTime());
}

void CTimeStampProperty::WriteJson(Json::Value& object) const
{
    object[K::kBeginTimestamp] = begin_;
    object[K::kEndTimestamp] = end_;
}

void CTimeStampProperty::ReadJson(const Json::Value& object)
{
    begin_ = object.get(K::kBeginTimestamp, 0.0).asDouble();
    end_ = object.get(K::kEndTimestamp, 0.0).asDouble();
}

void CTimeStampProperty::CopyFrom(const CPropertyBase& other)
{
    if (auto* o = dynamic_cast<const CTimeStampProperty*>(&other)) {
        begin_ = o->begin_;
        end_ = o->end_;
    }
}

double CTimeStampProperty::ShiftBy(double delta)
{
    begin_ += delta;
    end_ += delta;
    return begin_;
}

// The begin time is the anchor when asked for or when the left edge is dragged (mode 1); otherwise
// it is the end time.
void CTimeStampProperty::SetDragAnchor(bool begin)
{
    dragAnchor_ = (begin || dragMode_ == 1) ? begin_ : end_;
}

// Limits a speed so that the range keeps its minimum duration, compared in whole frames. A 2 s
// range at clip speed 2 has length 4; at 30 fps a proposed speed of 8 leaves 120 / 8 = 15 frames,
// under the 30 of a 1 s minimum, so 4 / 1 = 4 is returned.
double CTimeStampProperty::GetSpeedScale(double proposedSpeed) const
{
    CPropertyController* owner = GetOwner();
    const double speed = owner ? owner->GetClipSpeed() : 1.0;
    const double f = FrameRate();
    const double length = (end_ - begin_) * speed;
    const double minimum = GetMinimumDuration();
    // Written as negations so that NaN also returns here, before the divisions.
    if (!(proposedSpeed > 0) || !(minimum > 0))
        return proposedSpeed;
    const double frames = std::trunc(f * length + 0.01) / proposedSpeed;
    if (frames < std::trunc(f * minimum + 0.01))
        return length / minimum;
    return proposedSpeed;
}

TRect CTimeStampProperty::GetViewRect() const
{
    CTElement* element = GetOwnerElement();
    return element ? element->ToViewRect(bar_) : bar_;
}

IViewer* CTimeStampProperty::Viewer() const
{
    CTElement* element = GetOwnerElement();
    return element ? element->GetViewer() : nullptr;
}

double CTimeStampProperty::FrameRate() const
{
    CTElement* element = GetOwnerElement();
    return element ? element->GetFrameRate() : kFallbackFrameRate;
}
