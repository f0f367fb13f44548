#include "document/CDocking.h"

#include "core/CDpiHelper.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <cmath>

namespace {

std::int32_t idOf(const CAlignment& point)
{
    ElementPtr e = point.element.lock();
    return e ? e->GetId() : -1;
}

bool samePoint(const CAlignment& a, const CAlignment& b)
{
    if (a.value2 != b.value2 || a.isBegin != b.isBegin)
        return false;
    if (a.value2)
        return TimesEqual(a.time, b.time); // markers: by time
    return idOf(a) >= 0 && idOf(a) == idOf(b);
}

} // namespace

std::vector<CAlignment>* CDockingSnapper::list() const
{
    DocumentPtr doc = document_.lock();
    return doc ? &doc->GetAlignmentManager().Points() : nullptr;
}

const std::vector<CAlignment>& CDockingSnapper::Points() const
{
    static const std::vector<CAlignment> none;
    std::vector<CAlignment>* points = list();
    return points ? *points : none;
}

void CDockingSnapper::Rebuild()
{
    DocumentPtr doc = document_.lock();
    if (!doc)
        return;
    doc->RebuildAlignments();
    // What referred to the old list is found again in the new one.
    if (trimPoint_)
        trimPoint_ = relocate(*trimPoint_);
    if (rangeBegin_)
        rangeBegin_ = relocate(*rangeBegin_);
    if (rangeEnd_)
        rangeEnd_ = relocate(*rangeEnd_);
    if (!moveDocks_.empty()) {
        ElementList moved;
        for (const auto& w : moved_)
            if (ElementPtr e = w.lock())
                moved.push_back(e);
        BuildMoveDocks(moved);
    }
}

std::optional<CAlignment> CDockingSnapper::relocate(const CAlignment& point) const
{
    for (const CAlignment& p : Points())
        if (samePoint(p, point))
            return p;
    return std::nullopt;
}

int CDockingSnapper::pixels(double dt) const
{
    DocumentPtr doc = document_.lock();
    IViewer* viewer = doc ? doc->GetViewer() : nullptr;
    if (!viewer)
        return 0;
    return std::abs(viewer->TimeToPixels(std::fabs(dt), true, 1));
}

int CDockingSnapper::limit() const
{
    return CDpiHelper::ScaleXStep(12);
}

bool CDockingSnapper::skipped(const CAlignment& point, const CTElement* concerned) const
{
    if (IsMarker(point))
        return false;
    ElementPtr owner = point.element.lock();
    if (!owner)
        return true; // the element has gone since the list was built
    return owner->IsTrimming() || (concerned && owner->GetId() == concerned->GetId());
}

void CDockingSnapper::clearHighlights()
{
    if (auto* points = list())
        for (CAlignment& p : *points)
            p.value1 = 0;
}

void CDockingSnapper::highlight(const CAlignment& point)
{
    if (auto* points = list())
        for (CAlignment& p : *points)
            if (samePoint(p, point)) {
                p.value1 = 1;
                return;
            }
}

const CAlignment* CDockingSnapper::nearest(double t, const CTElement* concerned, int* best) const
{
    const CAlignment* found = nullptr;
    for (const CAlignment& p : Points()) {
        if (skipped(p, concerned))
            continue;
        const int d = pixels(p.time - t);
        if (d < *best) {
            *best = d;
            found = &p;
        }
    }
    return found;
}

void CDockingSnapper::FindAlignmentAt(const CTElement& element, bool beginEdge)
{
    trimPoint_.reset();
    trimBeginEdge_ = beginEdge;
    const CTElement& e = element;
    const double t = beginEdge ? e.GetBeginTime() : e.GetEndTime();
    const int x = beginEdge ? e.GetRect().left : e.GetRect().right;
    for (const CAlignment& p : Points()) {
        if (skipped(p, &element))
            continue;
        if (TimesEqual(p.time, t) && p.x == x) {
            trimPoint_ = p;
            return;
        }
    }
}

void CDockingSnapper::SaveTrimState(const CTElement& element)
{
    savedBegin_ = element.GetBeginTime();
    savedEnd_ = element.GetEndTime();
    savedSourceBegin_ = element.GetSourceBegin();
    savedSourceEnd_ = element.GetSourceEnd();
}

void CDockingSnapper::SnapTrimEdge(CTElement& element)
{
    clearHighlights();
    const double edge = trimBeginEdge_ ? element.GetBeginTime() : element.GetEndTime();
    if (trimPoint_) {
        if (pixels(trimPoint_->time - edge) < limit()) {
            element.SetBeginTime(savedBegin_);
            element.SetEndTime(savedEnd_);
            element.SetSourceBegin(savedSourceBegin_);
            element.SetSourceEnd(savedSourceEnd_);
            highlight(*trimPoint_);
        } else {
            trimPoint_.reset();
        }
        return;
    }
    int best = limit();
    if (const CAlignment* p = nearest(edge, &element, &best)) {
        const CAlignment point = *p;
        element.TrimTo(trimBeginEdge_ ? 1 : 0, point.time);
        trimPoint_ = point;
        highlight(point);
    }
}

void CDockingSnapper::BuildMoveDocks(const ElementList& moved)
{
    moveDocks_.clear();
    moved_.clear();
    for (const ElementPtr& e : moved)
        moved_.push_back(e);
    for (const CAlignment& p : Points()) {
        ElementPtr owner = p.element.lock();
        if (!IsMarker(p) && (!owner || owner->IsTrimming()))
            continue;
        for (const ElementPtr& e : moved) {
            if (owner && owner->GetId() == e->GetId())
                continue;
            const TRect r = e->GetRect();
            if (TimesEqual(p.time, e->GetBeginTime()) && r.left == p.x)
                AddMoveDock({p, e, e->GetId(), 1});
            if (TimesEqual(p.time, e->GetEndTime()) && r.right == p.x)
                AddMoveDock({p, e, e->GetId(), 0});
        }
    }
}

bool CDockingSnapper::AddMoveDock(const MoveDock& dock)
{
    for (const MoveDock& d : moveDocks_)
        if (TimesEqual(d.point.time, dock.point.time) && d.elementId == dock.elementId)
            return false;
    moveDocks_.push_back(dock);
    return true;
}

void CDockingSnapper::ClearMoveDocks()
{
    moveDocks_.clear();
    moved_.clear();
}

int CDockingSnapper::SnapMove(const ElementList& moved, const std::vector<double>& proposed, int flags,
                              double* distance, int* side)
{
    clearHighlights();
    *distance = 0;
    *side = 1;
    const bool mark = (flags & 8) == 0;
    if (!moveDocks_.empty()) {
        for (size_t i = 0; i < moved.size() && i < proposed.size(); ++i) {
            const ElementPtr& e = moved[i];
            for (const MoveDock& d : moveDocks_) {
                if (d.elementId != e->GetId())
                    continue;
                const double edge = d.atBegin ? proposed[i] : proposed[i] + e->GetDuration();
                if (pixels(d.point.time - edge) >= limit()) {
                    ClearMoveDocks();
                    return 1;
                }
                if (mark)
                    highlight(d.point);
            }
        }
        return 0;
    }
    int best = limit();
    std::optional<CAlignment> found;
    for (size_t i = 0; i < moved.size() && i < proposed.size(); ++i) {
        const ElementPtr& e = moved[i];
        // Point by point, its begin then its end: among equal distances the
        // point added first wins.
        for (const CAlignment& p : Points()) {
            if (skipped(p, e.get()))
                continue;
            for (const double edge : {proposed[i], proposed[i] + e->GetDuration()}) {
                const int d = pixels(p.time - edge);
                if (d < best) {
                    best = d;
                    found = p;
                    *distance = std::fabs(p.time - edge);
                    *side = IsStrictlyBefore(edge, p.time) ? 0 : 1;
                }
            }
        }
    }
    if (found && mark)
        highlight(*found);
    return 1;
}

void CDockingSnapper::SetRangePoints(double begin, double end)
{
    rangeBegin_.reset();
    rangeEnd_.reset();
    for (const CAlignment& p : Points()) {
        if (skipped(p, nullptr))
            continue;
        if (!rangeBegin_ && TimesEqual(p.time, begin))
            rangeBegin_ = p;
        if (!rangeEnd_ && TimesEqual(p.time, end))
            rangeEnd_ = p;
    }
}

void CDockingSnapper::SnapRange(double* begin, double* end, int* stuck)
{
    *stuck = 0;
    clearHighlights();
    if (rangeBegin_) {
        if (pixels(rangeBegin_->time - *begin) < limit()) {
            *stuck = 1;
            highlight(*rangeBegin_);
            return;
        }
    }
    if (!rangeBegin_ && !rangeEnd_) {
        int bestBegin = limit(), bestEnd = limit();
        const CAlignment* b = nearest(*begin, nullptr, &bestBegin);
        const CAlignment* e = nearest(*end, nullptr, &bestEnd);
        if (b && (!e || bestEnd >= bestBegin)) {
            const CAlignment point = *b;
            *begin = point.time;
            highlight(point);
        } else if (e) {
            const CAlignment point = *e;
            *end = point.time;
            highlight(point);
        }
        return;
    }
    if (rangeEnd_ && pixels(rangeEnd_->time - *end) < limit()) {
        highlight(*rangeEnd_);
        *stuck = 1;
    }
}
