/*
 * Supplies the steps that commands share: capturing times and writing them back, finding and
 * shifting elements, and detaching or reattaching them. Time snapshots of elements are keyed by id
 * and hold no pointers, so a restore works on whatever elements the document contains at that
 * moment. TakeOut and PutBack both go through the element's parent, so putting an element back
 * depends on it still knowing that parent.
 */
#include "commands/CommandSupport.h"

#include "core/CDpiHelper.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/TimeCompare.h"

#include <algorithm>

namespace CommandSupport {

void UpdateDuration(CTDocument& doc)
{
    doc.MoveTo(0);
}

// The document must already be owned by a shared pointer, otherwise shared_from_this throws. The
// casts go down to CTDocument and then drop const.
DocumentPtr SharedDocument(const CTDocument& doc)
{
    return std::const_pointer_cast<CTDocument>(std::static_pointer_cast<const CTDocument>(doc.shared_from_this()));
}

int TrackHeightAtStep(int step)
{
    // Scaling 5 before multiplying keeps every step equally high. If scaling changed nothing, step
    // 10 would give 5 * 20 + 55 = 155, and a negative step would be capped at the step 0 height of
    // 205.
    const int h = CDpiHelper::ScaleYStep(5) * (30 - step) + CDpiHelper::ScaleXStep(55);
    const int h0 = CDpiHelper::ScaleYStep(5) * 30 + CDpiHelper::ScaleXStep(55);
    return std::min(h, h0);
}

// Tracks without a match add no list, so a position in the result is not a track index.
std::vector<ElementList> CollectTrackElementsAfter(const CTDocument& doc, double t, bool inclusive,
                                                   const CTElement* leaveOut)
{
    std::vector<ElementList> out;
    for (const ElementPtr& child : doc.Children()) {
        auto track = std::dynamic_pointer_cast<CTTrack>(child);
        if (!track || track->isVirtual || track->IsLocked())
            continue;
        // Sorts a copy, which leaves the track's own order alone; the stable sort keeps elements
        // with equal begins in their existing order.
        ElementList sorted = track->Children();
        std::stable_sort(sorted.begin(), sorted.end(), [](const ElementPtr& a, const ElementPtr& b) {
            return IsStrictlyBefore(a->GetBeginTime(), b->GetBeginTime());
        });
        ElementList list;
        for (const ElementPtr& e : sorted) {
            if (leaveOut && e->GetId() == leaveOut->GetId())
                continue;
            const double b = e->GetBeginTime();
            // With begins 3, 5 and 8 and t = 5, inclusive keeps 5 and 8, and exclusive keeps just
            // 8.
            if (inclusive ? !IsStrictlyBefore(b, t) : IsStrictlyAfter(b, t))
                list.push_back(e);
        }
        if (!list.empty())
            out.push_back(std::move(list));
    }
    return out;
}

MarkerTimes TakeMarkerTimes(const CTDocument& doc)
{
    // A marker that is absent leaves its field at the initial value from MarkerTimes.
    MarkerTimes m;
    if (doc.GetLeftMarker())
        m.left = doc.GetLeftMarker()->time;
    if (doc.GetRightMarker())
        m.right = doc.GetRightMarker()->time;
    if (doc.GetPlayheadItem())
        m.playhead = doc.GetPlayheadItem()->time;
    return m;
}

void RestoreMarkerTimes(CTDocument& doc, const MarkerTimes& times)
{
    // All three must exist, or nothing is restored at all.
    if (!doc.GetLeftMarker() || !doc.GetRightMarker() || !doc.GetPlayheadItem())
        return;
    doc.GetLeftMarker()->time = times.left;
    doc.GetRightMarker()->time = times.right;
    doc.GetPlayheadItem()->time = times.playhead;
    doc.UpdateMarkerPositions();
    doc.UpdateMarkerMode();
}

ElementTimes TakeElementTimes(const CTDocument& doc)
{
    ElementTimes times;
    ElementList all;
    doc.CollectElements(all);
    for (const ElementPtr& e : all)
        times[e->GetId()] = {e->GetBeginTime(), e->GetEndTime()};
    return times;
}

void RestoreElementTimes(const CTDocument& doc, const std::set<std::int32_t>& ids, const ElementTimes& times,
                         bool ends)
{
    ElementList all;
    doc.CollectElements(all);
    for (const ElementPtr& e : all) {
        if (!ids.count(e->GetId()))
            continue;
        auto it = times.find(e->GetId());
        if (it == times.end())
            continue;
        // The end is written after the move, so the stored end is the one that stands even if
        // moving shifts it.
        e->MoveTo(it->second.first);
        if (ends)
            e->SetEndTime(it->second.second);
    }
}

// Gives -1 for an element without a parent.
int TrackIndexOf(const CTDocument& doc, const CTElement& element)
{
    auto parent = element.GetParent();
    return parent ? doc.IndexOfChild(parent.get()) : -1;
}

bool TakeOut(const ElementPtr& element)
{
    auto parent = element ? element->GetParent() : nullptr;
    return parent && parent->RemoveChild(element);
}

bool PutBack(const ElementPtr& element)
{
    // Refusing an element its parent already lists prevents a duplicate child.
    auto parent = element ? element->GetParent() : nullptr;
    if (!parent || parent->IndexOfChild(element.get()) >= 0)
        return false;
    return parent->AddChild(element);
}

int PropertyRowHeight()
{
    return CDpiHelper::ScaleYStep(17);
}

// Matches by id and returns the document's own pointer, not the one from the list.
ElementPtr ElementWithRowsAmong(const CTDocument& doc, const ElementList& elements)
{
    ElementPtr shown = doc.GetElementWithPropertyRows();
    if (!shown)
        return nullptr;
    for (const ElementPtr& e : elements)
        if (e && e->GetId() == shown->GetId())
            return shown;
    return nullptr;
}

ElementList CollectFollowers(const CTElement& element)
{
    ElementList out;
    // Starts at the next sibling, so the element itself is left out.
    for (ElementPtr next = element.GetNextSibling(); next; next = next->GetNextSibling())
        out.push_back(next);
    return out;
}

void MoveElementsBy(const ElementList& elements, double delta)
{
    // Shifts relative to the current begin: 4 with a delta of -1.5 becomes 2.5. Entries must not
    // be null, and a repeated one moves twice.
    for (const ElementPtr& e : elements)
        e->MoveTo(e->GetBeginTime() + delta);
}

ElementPtr ElementOf(const CPropertyBase* property)
{
    CTElement* e = property ? property->GetOwnerElement() : nullptr;
    // Locking the weak pointer yields null for an element no shared pointer owns, where
    // shared_from_this would throw.
    return e ? e->weak_from_this().lock() : nullptr;
}

// Skips null elements and those without a controller, so the pairs always hold an element
// AppendRows can dereference.
ElementRows CollectRows(const ElementList& elements, bool (*take)(int layerType))
{
    ElementRows out;
    for (const ElementPtr& e : elements)
        if (CPropertyController* c = e ? e->GetController() : nullptr)
            for (const LayerPtr& row : c->GetLayers())
                if (take(row->GetLayerType()))
                    out.emplace_back(e, row);
    return out;
}

void AppendRows(const ElementRows& rows)
{
    // Goes in list order, so collected rows are appended in the sequence they were found.
    for (const auto& [element, row] : rows)
        if (CPropertyController* c = element->GetController())
            c->AppendLayer(row);
}

} // namespace CommandSupport
