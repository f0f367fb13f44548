/*
 * Moves the selected timeline elements in time and across tracks while the pointer drags them.
 * BeginDrag records one cell per element, MoveStep turns each new pointer position into a
 * horizontal move, a track change or new tracks, and Drop hands the finished move to the command
 * history. The document is changed live at every step, so the cells keep both the state at the
 * press and the current target. All steps share the cells, the track offsets and the snapper's
 * docks.
 */
#include "timeline/CDragMoveData.h"

#include "commands/CCommandHistory.h"
#include "commands/ElementCommands.h"
#include "core/CDpiHelper.h"
#include "model/IViewer.h"
#include "model/elements/CTTrack.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// Times closer than this count as equal, so rounding in the additions neither reorders elements
// nor starts another search step.
constexpr double kEpsilon = 1e-6;
}

CDragMoveData::CDragMoveData(std::weak_ptr<CTDocument> document) : document_(document), snapper_(document) {}

void CDragMoveData::Reset()
{
    dragged_.clear();
    cells_.clear();
    pressPoint_ = lastPoint_ = QPoint();
    grabOffset_ = rowOffset_ = trackSpan_ = maxOffset_ = minOffset_ = 0;
    active_ = false;
}

// Gives -1 when the document is gone or the element has no parent.
int CDragMoveData::TrackIndexOf(const CTElement& element) const
{
    DocumentPtr doc = document_.lock();
    auto parent = element.GetParent();
    return doc && parent ? doc->IndexOfChild(parent.get()) : -1;
}

int CDragMoveData::LastIndex() const
{
    DocumentPtr doc = document_.lock();
    return doc ? doc->GetChildCount() - 1 : -1;
}

TrackPtr CDragMoveData::TrackAt(int index) const
{
    DocumentPtr doc = document_.lock();
    return doc && index >= 0 ? std::dynamic_pointer_cast<CTTrack>(doc->GetChild(index)) : nullptr;
}

// Falls back to the earliest cell when the pressed element is not among the dragged ones; null
// only without cells.
CDragMoveCell* CDragMoveData::PressedCell() const
{
    for (const auto& c : cells_)
        if (c->pressed)
            return c.get();
    return cells_.empty() ? nullptr : cells_.front().get();
}

// The early returns leave active_ false, which makes MoveStep do nothing. Once elements are
// collected they are flagged as trimming, and only Drop takes that flag back, so a started drag
// has to end there.
void CDragMoveData::BeginDrag(const ElementPtr& pressed, QPoint point)
{
    Reset();
    DocumentPtr doc = document_.lock();
    if (!doc || !pressed)
        return;
    snapper_.Rebuild();
    doc->CollectSelected(dragged_);
    dragged_.erase(std::remove_if(dragged_.begin(), dragged_.end(),
                                  [](const ElementPtr& e) { return !e || e->IsOfType(ElementTypeCode::Track); }),
                   dragged_.end());
    if (dragged_.empty())
        return;
    // The earliest element must come first: ComputeNewTimes keeps it from going below zero and
    // FindFreeShift measures the distance by it.
    std::stable_sort(dragged_.begin(), dragged_.end(), [](const ElementPtr& a, const ElementPtr& b) {
        return a->GetBeginTime() < b->GetBeginTime() - kEpsilon;
    });
    snapper_.BuildMoveDocks(dragged_);
    for (const ElementPtr& e : dragged_)
        e->SetTrimming(1);
    const int pressedTrack = TrackIndexOf(*pressed);
    for (const ElementPtr& e : dragged_) {
        auto cell = std::make_shared<CDragMoveCell>();
        cell->element = e;
        cell->pressed = e == pressed ? 1 : 0;
        cell->pressTrack = cell->currentTrack = TrackIndexOf(*e);
        // Offsets are rows relative to the pressed element. Pressed on track 3 with others on 2
        // and 5, they are 0, -1 and 2, so the span becomes 4.
        cell->offset = cell->pressed ? 0 : cell->pressTrack - pressedTrack;
        cell->pressBegin = cell->newBegin = e->GetBeginTime();
        maxOffset_ = std::max(maxOffset_, cell->offset);
        minOffset_ = std::min(minOffset_, cell->offset);
        cells_.push_back(cell);
    }
    trackSpan_ = maxOffset_ - minOffset_ + 1;
    pressPoint_ = lastPoint_ = point;
    // Distance from the element's left edge to the pointer; subtracting it later keeps the edge
    // from jumping to the pointer.
    grabOffset_ = point.x() - pressed->GetRect().left;
    rowOffset_ = pressed->RowsShown() ? CDpiHelper::ScaleYStep(17) * pressed->PropertyLayerCount() : 0;
    active_ = true;
}

void CDragMoveData::ComputeNewTimes(QPoint p)
{
    DocumentPtr doc = document_.lock();
    IViewer* viewer = doc ? doc->GetViewer() : nullptr;
    CDragMoveCell* pressed = PressedCell();
    if (!viewer || !pressed)
        return;
    const double t = viewer->PixelsToTime(std::max(0, p.x() - grabOffset_), true);
    // Measured from the current begin, not the one at the press, because earlier steps have
    // already moved the elements.
    double delta = t - pressed->element->GetBeginTime();
    const double firstBegin = cells_.front()->element->GetBeginTime();
    // One delta serves all cells, so their spacing survives the stop at zero. With begins 2 and 5,
    // the second pressed and pulled to 1, delta is -4; the first would land at -2, so delta
    // becomes -2 and the begins 0 and 3.
    if (firstBegin + delta < -kEpsilon)
        delta = -firstBegin;
    for (const auto& c : cells_)
        c->newBegin = c->element->GetBeginTime() + delta;
}

// Tests the whole group with the pressed element on track t. Index 0 is never a valid target.
bool CDragMoveData::FitsTrackRange(int t) const
{
    const int last = LastIndex();
    return std::all_of(cells_.begin(), cells_.end(), [&](const auto& c) {
        const int i = t + c->offset;
        return i >= 1 && i <= last;
    });
}

bool CDragMoveData::CanUseTracks(int t) const
{
    const int last = LastIndex();
    for (const auto& c : cells_) {
        const int i = t + c->offset;
        // Rows outside the range are passed over, not refused; FitsTrackRange has to be asked
        // separately where that matters.
        if (i < 1 || i > last)
            continue;
        TrackPtr track = TrackAt(i);
        if (track && (track->IsLocked() || !track->IsEnabled()))
            return false;
    }
    return true;
}

// Tests the new times first, then the current ones. If only the new times collide and no cell
// would stay on its own track, it returns false but sets every newBegin back, so the Apply that
// follows uses the old times.
bool CDragMoveData::IsBlockedAt(int t)
{
    bool collides = false;
    for (const auto& c : cells_) {
        TrackPtr track = TrackAt(t + c->offset);
        if (t + c->offset < 1 || !track)
            continue;
        const double length = c->element->GetDuration();
        if (track->IntersectsTimeRange(c->newBegin, c->newBegin + length, true)) {
            collides = true;
            break;
        }
    }
    if (!collides)
        return false;
    for (const auto& c : cells_) {
        TrackPtr track = TrackAt(t + c->offset);
        if (t + c->offset < 1 || !track)
            continue;
        // On its own track a cell has no vertical move to fall back on, so the time collision
        // blocks the group.
        if (track == c->element->GetParent())
            return true;
        if (track->IntersectsTimeRange(c->element->GetBeginTime(), c->element->GetEndTime(), true))
            return true;
    }
    // Only the time part collides on other tracks: the move becomes vertical only.
    for (const auto& c : cells_)
        c->newBegin = c->element->GetBeginTime();
    return false;
}

// Walks from the current begin towards the wanted one, a frame at a time, and returns the last
// shift at which no cell collides. At 25 fps, going from 1.0 to 1.2 with a collision at 0.16, it
// returns 0.12. Needs at least one cell.
double CDragMoveData::FindFreeShift(int t, bool* left) const
{
    DocumentPtr doc = document_.lock();
    IViewer* viewer = doc ? doc->GetViewer() : nullptr;
    const double fps = viewer && viewer->GetFrameRate() > 0 ? viewer->GetFrameRate() : 30.0;
    const CDragMoveCell& first = *cells_.front();
    const double b = first.element->GetBeginTime(), n = first.newBegin;
    *left = b - n >= kEpsilon;
    const double distance = *left ? b - n : n - b;
    double shift = 0;
    while (distance - shift >= kEpsilon) {
        shift += 1.0 / fps;
        bool collision = false;
        for (const auto& c : cells_) {
            TrackPtr track = TrackAt(t + c->offset);
            if (t + c->offset < 1 || !track)
                continue;
            const double d = *left ? -shift : shift;
            if (track->IntersectsTimeRange(c->element->GetBeginTime() + d, c->element->GetEndTime() + d, true)) {
                collision = true;
                break;
            }
        }
        if (collision) {
            shift -= 1.0 / fps;
            break;
        }
    }
    return shift;
}

// Stays on the current tracks: the full move if free, else as far as FindFreeShift gets. Returns 0
// when not even one frame is free.
int CDragMoveData::MoveHorizontally(int flags)
{
    const int t = PressedCell()->currentTrack;
    if (!IsBlockedAt(t)) {
        Apply(false, flags, 0.0, false);
        return 1;
    }
    bool left = false;
    const double shift = FindFreeShift(t, &left);
    if (shift >= kEpsilon) {
        Apply(false, flags, shift, left);
        return 1;
    }
    return 0;
}

// With trackChange set, the caller must already have stored the target in the pressed cell's
// currentTrack, as the other targets are derived from it.
void CDragMoveData::Apply(bool trackChange, int flags, double shift, bool left)
{
    std::vector<double> begins;
    for (const auto& c : cells_)
        begins.push_back(c->newBegin);
    double snapDistance = 0;
    int snapSide = 1;
    const int docking = snapper_.SnapMove(dragged_, begins, flags, &snapDistance, &snapSide);
    const int base = PressedCell()->currentTrack;
    for (const auto& c : cells_) {
        CTElement& e = *c->element;
        // A shift found by the search is used as it is, without snapping, so docking cannot carry
        // the group on into its obstacle. Next comes kControl, which also bypasses the snap
        // distance.
        if (shift >= kEpsilon)
            e.MoveTo(e.GetBeginTime() + (left ? -shift : shift));
        else if (flags & kControl)
            e.MoveTo(c->newBegin);
        else if (docking)
            e.MoveTo(snapSide == 1 ? c->newBegin - snapDistance : c->newBegin + snapDistance);
        if (trackChange) {
            TrackPtr target = TrackAt(base + c->offset);
            auto parent = std::dynamic_pointer_cast<CTContainer>(e.GetParent());
            if (target && parent.get() != target.get()) {
                ElementPtr keep = c->element;
                if (parent)
                    parent->RemoveChild(keep);
                target->AddChild(keep);
            }
        }
    }
    // The docks were built for the positions before this move.
    snapper_.BuildMoveDocks(dragged_);
}

TRect CDragMoveData::DraggedUnion() const
{
    TRect u;
    for (const auto& c : cells_)
        u = u.United(c->element->GetRect().Inflated(0, CDpiHelper::ScaleYStep(2)));
    return u;
}

// Inserts tracks at index 1 and moves the group onto them, or takes them out again and moves
// horizontally. The mark lets later steps count the tracks this drag has made.
int CDragMoveData::MakeTracksAndMove(int count, int flags)
{
    DocumentPtr doc = document_.lock();
    if (!doc || count <= 0)
        return MoveHorizontally(flags);
    for (int i = 0; i < count; ++i) {
        TrackPtr track = CTDocument::CreateTrack(doc, false);
        track->dragMoveMark = 1;
        doc->InsertChild(track, 1);
    }
    // The cells' indexes shift with the tracks inserted above them.
    for (const auto& c : cells_)
        c->currentTrack += count;
    // Puts the topmost cell on index 1: with minOffset_ -2 the target is 3, and 3 - 2 = 1.
    const int target = std::abs(minOffset_) + 1;
    if (CanUseTracks(target)) {
        doc->NotifyTrackAdded();
        PressedCell()->currentTrack = target;
        Apply(true, flags, 0.0, false);
        return 1;
    }
    // The new tracks still occupy indexes 1 to count, so removing index 1 count times takes out
    // exactly those.
    for (int i = 0; i < count; ++i)
        doc->RemoveChildAt(1);
    for (const auto& c : cells_)
        c->currentTrack -= count;
    return MoveHorizontally(flags);
}

// Returns 1 when a move was applied and 0 when nothing was moved. An unchanged point is ignored,
// so repeated events cost nothing.
int CDragMoveData::MoveStep(int flags, QPoint p)
{
    DocumentPtr doc = document_.lock();
    if (!active_ || cells_.empty() || !doc || p == lastPoint_)
        return 0;
    lastPoint_ = p;
    ComputeNewTimes(p);
    CDragMoveCell* pressed = PressedCell();
    const TRect D = doc->GetRect();
    TrackPtr virtualTrack = doc->GetVirtualTrack();
    const TRect V = virtualTrack ? virtualTrack->GetRect() : TRect();
    const QPoint q(std::max(0, p.x()), p.y() + rowOffset_);
    TrackPtr T = doc->TrackAtPoint(q);
    const int last = LastIndex();
    const int e = pressed->currentTrack;
    const int trackHeight =
        CDpiHelper::ScaleYStep(5) * (30 - doc->GetTrackHeightFactor()) + CDpiHelper::ScaleXStep(55);
    auto newTrackCount = [&](int rows) {
        // Rounds the distance up to whole tracks and adds room for the cells above the pressed
        // one, but never makes more than the group spans. With height 60, 70 rows, minOffset_ -1,
        // span 3 and one track already made: 2 + 1 = 3, capped to 2.
        int count = rows / trackHeight + (rows % trackHeight ? 1 : 0) + std::abs(minOffset_);
        return std::min(count, trackSpan_ - doc->CountDragMarkedTracks());
    };

    if (!T) {
        if (q.y() >= D.bottom) {
            if (DraggedUnion().bottom >= D.bottom || e + maxOffset_ >= last)
                return MoveHorizontally(flags);
            // Tries the lowest position first. With last 6, e 3 and maxOffset_ 1 the targets are
            // 5, then 4. A locked or disabled track ends the search.
            for (int n = last - (e + maxOffset_); n >= 1; --n) {
                const int target = e + n;
                if (FitsTrackRange(target) && !IsBlockedAt(target)) {
                    if (!CanUseTracks(target))
                        break;
                    pressed->currentTrack = target;
                    Apply(true, flags, 0.0, false);
                    return 1;
                }
            }
            return MoveHorizontally(flags);
        }
        if (q.y() >= V.top)
            return 0;
        const int count = newTrackCount(V.top - q.y());
        return count > 0 ? MakeTracksAndMove(count, flags) : MoveHorizontally(flags);
    }
    if (T == virtualTrack) {
        const int count = newTrackCount(V.bottom - q.y());
        return count > 0 ? MakeTracksAndMove(count, flags) : MoveHorizontally(flags);
    }
    const int d = doc->IndexOfChild(T.get());
    if (d == e || !CanUseTracks(d))
        return MoveHorizontally(flags);
    if (d > e) {
        if (DraggedUnion().bottom >= D.bottom || !FitsTrackRange(d) || IsBlockedAt(d))
            return MoveHorizontally(flags);
        pressed->currentTrack = d;
        Apply(true, flags, 0.0, false);
        // Tracks this drag made that stayed empty go again.
        int removed = 0;
        // Moving down may empty tracks made earlier in this drag. They can be recognised only
        // after Apply, and the loop stops at the first unmarked or filled one.
        const int made = doc->CountDragMarkedTracks();
        while (removed < made) {
            TrackPtr top = TrackAt(1);
            if (!top || !top->dragMoveMark || top->GetChildCount() != 0)
                break;
            doc->RemoveChildAt(1);
            ++removed;
        }
        // Each removal at the top lowers the indexes below it: d 4 with two removed leaves the
        // pressed cell on 2.
        pressed->currentTrack = d - removed;
        return 1;
    }
    // Upwards.
    if (FitsTrackRange(d)) {
        if (IsBlockedAt(d))
            return MoveHorizontally(flags);
        pressed->currentTrack = d;
        Apply(true, flags, 0.0, false);
        return 1;
    }
    if (IsBlockedAt(d))
        return 0;
    // Some cell would land above index 1, so tracks are added for the rows climbed, within what
    // the span still allows.
    const int count = std::min(e - d, trackSpan_ - doc->CountDragMarkedTracks());
    return count > 0 ? MakeTracksAndMove(count, flags) : MoveHorizontally(flags);
}

// The elements already sit at their new places, so the command receives the tracks and begins from
// the press. Without a move since then, nothing enters the history. The trimming flags and docks
// are cleared in either case, before Reset drops the list.
void CDragMoveData::Drop()
{
    DocumentPtr doc = document_.lock();
    if (doc && active_ && lastPoint_ != pressPoint_) {
        std::vector<double> begins;
        std::vector<int> tracks;
        for (const auto& c : cells_) {
            begins.push_back(c->pressBegin);
            tracks.push_back(c->pressTrack);
        }
        auto command = std::make_shared<CCommandMoveElement>(doc, dragged_, doc->CountDragMarkedTracks(), tracks, begins);
        CCommandHistory& history = CCommandHistory::GetInstance();
        history.ClearRedoList();
        if (command->Execute())
            history.Push(command);
    }
    for (const ElementPtr& e : dragged_)
        e->SetTrimming(0);
    snapper_.ClearMoveDocks();
    Reset();
}

// Keeps one drag state per document, created on first use. The reference holds until a later call
// finds the document expired and erases its slot.
CDragMoveData& DragMoveDataFor(const std::shared_ptr<CTDocument>& document)
{
    struct Slot {
        std::weak_ptr<CTDocument> document;
        std::unique_ptr<CDragMoveData> data;
    };
    static std::map<const CTDocument*, Slot> held;
    for (auto it = held.begin(); it != held.end();)
        it = it->second.document.expired() ? held.erase(it) : std::next(it);
    Slot& slot = held[document.get()];
    // The key is a bare address, which a new document may reuse; comparing the weak pointer keeps
    // it from inheriting the old state.
    if (!slot.data || slot.document.lock() != document) {
        slot.document = document;
        slot.data = std::make_unique<CDragMoveData>(document);
    }
    return *slot.data;
}
