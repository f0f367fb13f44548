/*
 * Keeps a row of timed properties in begin order inside the owner element's range, together with
 * the gaps still free between them. Loading, copying, pasting and freeze-frame edits all bring
 * properties in through AddProperty, which sorts, docks and recomputes the gaps in that order. The
 * four freeze-frame edits differ only in a placement callback; applyFreezeEdit runs it over the
 * row and swaps changed properties for copies, leaving both sets in the caller's lists. The
 * owner's range is a stored copy, so it has to be renewed before gaps or placements are worked out
 * from it.
 */
#include "model/properties/CPropertyLayer.h"
#include "model/ProjectFileKeys.h"

#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

// The element's times are read once here and do not follow it later; SetOwnerRange or
// refreshOwnerRange renews them. The free ranges stay empty until the first rebuild, so
// FreeRangeAt reports 0 and 0 on a fresh row.
CPropertyLayer::CPropertyLayer(CPropertyController* owner, int layerType)
    : link_(owner ? owner->GetLink() : nullptr), layerType_(layerType)
{
    if (owner && owner->GetOwnerElement()) {
        ownerBegin_ = owner->GetOwnerElement()->GetBeginTime();
        ownerEnd_ = owner->GetOwnerElement()->GetEndTime();
    }
}

void CPropertyLayer::SortProperties()
{
    // Stable, so properties that compare equal keep the order in which they were added.
    std::stable_sort(properties_.begin(), properties_.end(),
                     [](const LayerPropertyPtr& a, const LayerPropertyPtr& b) { return CompareBeginTime(*a, *b); });
}

// The row must already be held by a shared_ptr, because shared_from_this needs one; it cannot be
// called from the constructor. Null is ignored. Only the new property gets its dock flags updated,
// not those already in the row.
void CPropertyLayer::AddProperty(const LayerPropertyPtr& property)
{
    if (!property)
        return;
    properties_.push_back(property);
    property->SetLayer(shared_from_this());
    // Sorting comes before docking: GetNeighbour takes neighbours from list order, and the new
    // property was just pushed to the end.
    SortProperties();
    property->UpdateDockFlags();
    RebuildFreeRanges();
}

bool CPropertyLayer::RemoveProperty(const LayerPropertyPtr& property)
{
    if (!property)
        return false;
    auto it = std::find_if(properties_.begin(), properties_.end(), [&](const LayerPropertyPtr& p) {
        return p == property && p->GetId() == property->GetId();
    });
    if (it == properties_.end())
        return false;
    CPropertyController* owner = GetOwner();
    // A drop preview leaves without touching the element's length, and a speed of 1 has nothing to
    // undo.
    if (owner && property->GetPropertyType() == PropertyTypeId::ClipSpeed && !property->isDropPreview) {
        // Taking the speed away gives the element back its unsped length.
        const double speed = owner->GetClipSpeed();
        CTElement* element = owner->GetOwnerElement();
        if (element && !TimesEqual(speed, 1.0))
            element->ApplySpeedChange(speed, 1.0, true);
    }
    // The position is searched again instead of reusing the iterator above, because the speed
    // change runs in between and an iterator would not survive a change to the list.
    properties_.erase(std::find(properties_.begin(), properties_.end(), property));
    RebuildFreeRanges();
    return true;
}

// Adds to what the row already holds, without clearing it first. The copies belong to this row's
// controller, not to that of the sources.
void CPropertyLayer::CopyPropertiesFrom(const std::vector<LayerPropertyPtr>& properties)
{
    CPropertyController* owner = GetOwner();
    for (const LayerPropertyPtr& source : properties) {
        if (!source)
            continue;
        const int type = source->GetPropertyType();
        // Clip speed is created directly; the other types go through the filter selector, which
        // wants a filter index and not the type number.
        const PropertyPtr made = type == PropertyTypeId::ClipSpeed
            ? CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1)
            : CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(type));
        auto copy = std::dynamic_pointer_cast<CLayerProperty>(made);
        if (!copy)
            continue;
        // The values go in before AddProperty, which needs the begin time to sort by.
        copy->CopyFrom(*source);
        AddProperty(copy);
    }
}

// Found by address in list order, so drop previews count as neighbours too. Null both at the end
// of the row and for a property that is not in it.
LayerPropertyPtr CPropertyLayer::GetNeighbour(const CLayerProperty* property, bool previous) const
{
    for (size_t i = 0; i < properties_.size(); ++i) {
        if (properties_[i].get() != property)
            continue;
        if (previous)
            return i > 0 ? properties_[i - 1] : nullptr;
        return i + 1 < properties_.size() ? properties_[i + 1] : nullptr;
    }
    return nullptr;
}

void CPropertyLayer::FreeRangeAt(double t, double* begin, double* end) const
{
    if (freeRanges_.empty()) {
        *begin = 0;
        *end = 0;
        return;
    }
    // A single range is the answer wherever t lies, with no limit on distance.
    const std::pair<double, double>* found = freeRanges_.size() == 1 ? &freeRanges_.front() : nullptr;
    // Both ends count as inside, within the time tolerance.
    for (size_t i = 0; !found && i < freeRanges_.size(); ++i)
        if (!IsStrictlyBefore(t, freeRanges_[i].first) && !IsStrictlyAfter(t, freeRanges_[i].second))
            found = &freeRanges_[i];
    if (!found) {
        // Outside every range: the nearer neighbour, the earlier one on a tie,
        // and none that lies an element length away or more.
        const double reach = ownerEnd_ - ownerBegin_;
        const std::pair<double, double>* before = nullptr;
        const std::pair<double, double>* after = nullptr;
        // The ranges are in ascending order, so the last one ending before t and the first one
        // beginning after it are the nearest on each side.
        for (const auto& r : freeRanges_) {
            if (r.second < t)
                before = &r;
            else if (!after && r.first > t)
                after = &r;
        }
        if (before && !(t - before->second < reach))
            before = nullptr;
        if (after && !(after->first - t < reach))
            after = nullptr;
        found = before;
        // With ranges 0 to 2 and 6 to 8 in an element of length 10, t = 4 is 2 away from both and
        // takes the earlier; t = 4.5 is 2.5 and 1.5 away and takes the later.
        if (after && (!before || (t - before->second) - (after->first - t) >= kModelTimeEpsilon))
            found = after;
    }
    if (found) {
        *begin = found->first;
        *end = found->second;
    }
}

// Sweeps the sorted row with a cursor at the furthest end seen so far, so the row must be sorted
// first. In an element 0 to 10 with properties 2 to 4 and 3 to 6, the ranges are 0 to 2 and 6 to
// 10.
void CPropertyLayer::RebuildFreeRanges()
{
    freeRanges_.clear();
    double cursor = ownerBegin_;
    for (const LayerPropertyPtr& p : properties_) {
        // The space under a drop preview still counts as free.
        if (p->isDropPreview)
            continue;
        // Past the owner's end the pair can come out reversed: with the end at 10, a cursor at 12
        // and a begin at 13 give 12 to 10, which the erase below takes out.
        if (IsStrictlyAfter(p->GetBeginTime(), cursor))
            freeRanges_.emplace_back(cursor, std::min(p->GetBeginTime(), ownerEnd_));
        // The maximum keeps a short property lying inside a longer one from pulling the cursor
        // back.
        cursor = std::max(cursor, p->GetEndTime());
    }
    if (IsStrictlyAfter(ownerEnd_, cursor))
        freeRanges_.emplace_back(cursor, ownerEnd_);
    // Ranges cut off by the owner's end are no room at all.
    freeRanges_.erase(std::remove_if(freeRanges_.begin(), freeRanges_.end(),
                                     [](const auto& r) { return !IsStrictlyAfter(r.second, r.first); }),
                      freeRanges_.end());
}

void CPropertyLayer::WriteJson(Json::Value& object) const
{
    object[K::kLayerType] = layerType_;
    // Written alongside the list, but readEntries goes by the array alone.
    object[K::kPropertyCount] = int(properties_.size());
    Json::Value list(Json::arrayValue);
    for (const LayerPropertyPtr& p : properties_) {
        Json::Value entry(Json::objectValue);
        p->WriteJson(entry);
        list.append(std::move(entry));
    }
    object[K::kLayerProperties] = std::move(list);
}

// Entries are added to the row as it stands. The kind of property comes from the row's layer type,
// not from the entry, and the version picks the function that parses it.
void CPropertyLayer::readEntries(const Json::Value& object, int version)
{
    const Json::Value& list = object[K::kLayerProperties];
    // A missing or malformed list leaves the row unchanged.
    if (!list.isArray())
        return;
    CPropertyController* owner = GetOwner();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        PropertyPtr made;
        // In version 3 a row of this type takes the filter path like the others.
        if (layerType_ == PropertyTypeId::ClipSpeed && version != 3)
            made = CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1);
        else
            made = CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(layerType_));
        auto property = std::dynamic_pointer_cast<CLayerProperty>(made);
        if (!property)
            continue;
        // AddProperty sets the layer again; setting it here means the property already has its row
        // while its entry is read.
        property->SetLayer(shared_from_this());
        if (version == 5)
            property->ReadJson(entry);
        else if (version == 4)
            property->ReadJsonV4(entry);
        else
            property->ReadJsonV3(entry);
        AddProperty(property);
    }
    // Each property was docked against the ones read before it: once all
    // are in, every one is docked against its final neighbours, so the
    // flags do not depend on the order the file lists them in (and a saved
    // file reads back as it was written).
    for (const LayerPropertyPtr& p : properties_)
        p->UpdateDockFlags();
}

// The three readers differ only in the version number they hand to readEntries.
void CPropertyLayer::ReadJson(const Json::Value& object)
{
    readEntries(object, 5);
}

void CPropertyLayer::ReadJsonV4(const Json::Value& object)
{
    readEntries(object, 4);
}

void CPropertyLayer::ReadJsonV3(const Json::Value& object)
{
    readEntries(object, 3);
}

namespace {
// A new property of p's kind, owned by the controller, with p's values.
LayerPropertyPtr copyOfProperty(CPropertyController* owner, const CLayerProperty& p)
{
    const int type = p.GetPropertyType();
    const PropertyPtr made = type == PropertyTypeId::ClipSpeed
        ? CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1)
        : CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(type));
    // Null when the factory gives no layer property; the callers then go on without a copy.
    auto copy = std::dynamic_pointer_cast<CLayerProperty>(made);
    if (copy)
        copy->CopyFrom(p);
    return copy;
}

// a <= b within the time tolerance.
bool notAfter(double a, double b)
{
    return !IsStrictlyAfter(a, b);
}
} // namespace

// Without a controller or element the old range stays. The free ranges are not rebuilt here; the
// next AddProperty does that.
void CPropertyLayer::refreshOwnerRange()
{
    if (CPropertyController* owner = GetOwner())
        if (CTElement* element = owner->GetOwnerElement())
            SetOwnerRange(element->GetBeginTime(), element->GetEndTime());
}

// The pasted objects themselves enter the row and get new times, so the caller must hand over
// properties made for this paste, not ones living in another row.
void CPropertyLayer::MergePasted(const std::vector<LayerPropertyPtr>& pasted,
                                 const std::shared_ptr<CPropertyLayer>& previous, double t)
{
    refreshOwnerRange();
    std::vector<LayerPropertyPtr> list;
    for (const LayerPropertyPtr& p : pasted)
        if (p)
            list.push_back(p);
    if (list.empty())
        return;
    if (list.size() == 1) {
        mergeSingle(list.front(), previous, t);
        return;
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const LayerPropertyPtr& a, const LayerPropertyPtr& b) { return CompareBeginTime(*a, *b); });
    // Among several filters, a single one docked at both ends cancels the whole paste, before any
    // times are changed.
    for (const LayerPropertyPtr& p : list)
        if (p->GetDockFlags() == (CLayerProperty::DockBegin | CLayerProperty::DockEnd))
            return;
    const double origin = list.front()->GetBeginTime();
    const double length = ownerEnd_ - ownerBegin_;
    std::vector<LayerPropertyPtr> used;
    // Filters beginning a full element length or more after the first have no place: in an element
    // 5 long, begins at offsets 0, 3 and 6 leave the first two. If only one is left, it is merged
    // as a single paste and does take in the previous row's survivors.
    for (const LayerPropertyPtr& p : list)
        if (IsStrictlyBefore(p->GetBeginTime() - origin, length))
            used.push_back(p);
    if (used.size() == 1)
        mergeSingle(used.front(), previous, t);
    else if (!used.empty())
        mergeGroup(std::move(used), t);
}

void CPropertyLayer::mergeSingle(const LayerPropertyPtr& p, const std::shared_ptr<CPropertyLayer>& previous,
                                 double t)
{
    const double B = ownerBegin_, E = ownerEnd_;
    const double L = p->GetEndTime() - p->GetBeginTime();
    // Taken before the times change; AddProperty updates the flags at the end, while the steps
    // below need the docking the filter came with.
    const int flags = p->GetDockFlags();
    // A filter at least as long as the element covers it whatever its docking, and then nothing of
    // the previous row is kept.
    const bool fills = flags == (CLayerProperty::DockBegin | CLayerProperty::DockEnd) || notAfter(E - B, L);
    std::vector<LayerPropertyPtr> kept;
    if (fills) {
        p->SetTimes(B, E);
    } else if (flags == CLayerProperty::DockBegin) {
        // Keeps its length unless it would end before t; then it is stretched to one second past
        // t. In an element 0 to 10 a length of 2 pasted at 5 gives 0 to 6.
        double end = B + L;
        if (IsStrictlyBefore(end, t))
            end = std::min(t + 1.0, E);
        p->SetTimes(B, end);
    } else if (flags == CLayerProperty::DockEnd) {
        // The mirror case: a length of 2 pasted at 5 in an element 0 to 10 gives 4 to 10.
        double begin = E - L;
        if (IsStrictlyBefore(t, begin))
            begin = std::max(t - 1.0, B);
        p->SetTimes(begin, E);
    } else {
        // Starts at t and slides back to fit: length 3 pasted at 8 in an element 0 to 10 gives 7
        // to 10. It cannot slide past the begin, since a filter as long as the element was handled
        // above.
        double begin = t;
        if (IsStrictlyBefore(begin, B))
            begin = B;
        if (IsStrictlyAfter(begin + L, E))
            begin = E - L;
        p->SetTimes(begin, begin + L);
    }
    // The previous row's filters give way to the pasted one.
    if (!fills && previous) {
        const double pb = p->GetBeginTime(), pe = p->GetEndTime();
        for (const LayerPropertyPtr& q : previous->GetProperties()) {
            if (!q || q->isDropPreview)
                continue;
            double qb = q->GetBeginTime(), qe = q->GetEndTime();
            // Survivors are trimmed on the side facing the pasted filter: with a paste of 0 to 4,
            // a filter 3 to 6 becomes 4 to 6 and one ending by 4 is left out.
            if (flags == CLayerProperty::DockBegin) {
                if (notAfter(qe, pe))
                    continue;
                if (IsStrictlyBefore(qb, pe))
                    qb = pe;
            } else if (flags == CLayerProperty::DockEnd) {
                if (notAfter(pb, qb))
                    continue;
                if (IsStrictlyBefore(pb, qe))
                    qe = pb;
            } else if (IsStrictlyBefore(qb, pb)) {
                // A filter beginning before a free paste keeps only its front part, even if it
                // reached beyond the paste: 2 to 9 around a paste of 4 to 6 becomes 2 to 4.
                if (IsStrictlyAfter(qe, pb))
                    qe = pb;
            } else if (notAfter(qe, pe)) {
                continue;
            } else if (IsStrictlyBefore(qb, pe)) {
                qb = pe;
            }
            if (LayerPropertyPtr copy = copyOfProperty(GetOwner(), *q)) {
                copy->SetTimes(qb, qe);
                kept.push_back(copy);
            }
        }
    }
    // The pasted filter goes in first, so the survivors are docked with it already in the row.
    AddProperty(p);
    for (const LayerPropertyPtr& q : kept)
        AddProperty(q);
}

// Expects a non-empty list sorted by begin, as MergePasted prepares it. The docking of the first
// and last filters chooses the layout.
void CPropertyLayer::mergeGroup(std::vector<LayerPropertyPtr> used, double t)
{
    const double B = ownerBegin_, E = ownerEnd_;
    const double length = E - B;
    // Origin and span are fixed before any times are set, since the loops below overwrite the
    // begins they are measured from.
    const double origin = used.front()->GetBeginTime();
    const double span = used.back()->GetEndTime() - origin;
    const LayerPropertyPtr left = used.front()->GetDockFlags() == CLayerProperty::DockBegin ? used.front() : nullptr;
    const LayerPropertyPtr right = used.back()->GetDockFlags() == CLayerProperty::DockEnd ? used.back() : nullptr;
    auto lengthOf = [](const LayerPropertyPtr& p) { return p->GetEndTime() - p->GetBeginTime(); };
    auto placeFrom = [&](double start) {
        for (const LayerPropertyPtr& p : used) {
            const double b = start + (p->GetBeginTime() - origin);
            p->SetTimes(b, std::min(b + lengthOf(p), E));
        }
    };
    // Laid out from the element's begin with the original spacing. In an element 0 to 10, filters
    // 2 to 4, 5 to 6 and 9 to 13 become 0 to 2, 3 to 4 and 7 to 10, the last one cut at the end.
    if ((left && !right) || used.size() > 2) {
        for (const LayerPropertyPtr& p : used) {
            const double b = B + (p->GetBeginTime() - origin);
            const double e = b + lengthOf(p);
            if (IsStrictlyAfter(e, E))
                p->SetTimes(b, E);
            else if (p->GetDockFlags() == CLayerProperty::DockEnd)
                p->SetTimes(E - lengthOf(p), E);
            else
                p->SetTimes(b, e);
        }
    } else if (left && right) {
        const double gap = right->GetBeginTime() - left->GetEndTime();
        // The left filter reaches one second past t if the right one still has room after the gap:
        // element 0 to 10, t = 4 and gap 2 give 0 to 5 and 7 to 10. Otherwise it keeps its length,
        // and the right one still begins before the end because MergePasted dropped later begins.
        const double leftEnd = IsStrictlyBefore(B, t) && IsStrictlyBefore(t, E) && IsStrictlyBefore(t + 1.0 + gap, E)
            ? t + 1.0
            : B + lengthOf(left);
        left->SetTimes(B, leftEnd);
        right->SetTimes(leftEnd + gap, E);
    } else if (right) {
        // The pair moves as one until the right filter ends with the element; whatever would begin
        // before the element is cut there.
        const double shift = E - right->GetEndTime();
        for (auto it = used.rbegin(); it != used.rend(); ++it) {
            const LayerPropertyPtr& p = *it;
            const double b = p->GetBeginTime() + shift;
            p->SetTimes(std::max(b, B), b + lengthOf(p));
        }
    } else {
        double start = B;
        // The group starts at t if it fits before the end, else it is pushed back to end there: in
        // an element 0 to 10, a span of 4 starts at 3 for t = 3 and at 6 for t = 8.
        if (IsStrictlyAfter(length, span) && IsStrictlyBefore(B, t))
            start = IsStrictlyBefore(t, E) && !IsStrictlyBefore(E - t, span) ? t : E - span;
        placeFrom(start);
    }
    for (const LayerPropertyPtr& p : used)
        AddProperty(p);
}

namespace {
// A length snapped to whole frames, the nearer count (the later on a tie);
// a shortening snaps as the same lengthening would, so that what follows a
// shortened freeze frame moves back as far as the element's end did.
double propertyLayerSnapLength(double x, double fps)
{
    if (x < 0)
        return -propertyLayerSnapLength(-x, fps);
    // The 0.01 keeps a product just below a whole frame from losing that frame. At 4 fps, 0.375 is
    // 1.5 frames: d is 0.25, the next frame 0.5 is equally near, so 0.5 is returned, and -0.375
    // gives -0.5.
    const double d = std::trunc(x * fps + 0.01) / fps;
    return d + 1 / fps - x <= x - d ? d + 1 / fps : d;
}

// Times mapped from the clip speed before an edit to the speed after.
struct SpeedMap {
    // The element's begin is the fixed point. From speed 1 to 2 with begin 2, time 6 maps to (6 -
    // 2) * 0.5 + 2 = 4. A speed of zero or less on either side turns the mapping off.
    SpeedMap(double b, double before, double after)
        : origin(b), ratio(before > 0 && after > 0 ? before / after : 1.0)
    {
    }
    double operator()(double t) const { return (t - origin) * ratio + origin; }
    double origin;
    double ratio;
};

bool propertyLayerAtLeastOneFrame(double shift, double fps)
{
    return std::trunc(std::fabs(shift) * fps + 0.01) != 0;
}

// Where x lies among the freeze frames (in time order) of a removal of
// all of them: how much frozen time went before it.
struct FrozenBefore {
    bool found = false;
    double time = 0;
};
// The frames must be sorted by begin. With stills 2 to 3 and 5 to 7, x = 6 gives 1 + 1 = 2, x = 4
// gives 1, and x = 1 finds none. The sum is snapped once as a whole, so rounding does not add up
// from frame to frame.
FrozenBefore frozenBefore(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames, double x, double fps)
{
    FrozenBefore out;
    for (size_t i = frames.size(); i-- > 0;) {
        const CFreezeFrameProperty& f = *frames[i];
        if (IsStrictlyAfter(f.GetBeginTime(), x))
            continue;
        double sum = 0;
        for (size_t k = 0; k < i; ++k)
            sum += frames[k]->GetEndTime() - frames[k]->GetBeginTime();
        const bool inside = notAfter(x, f.GetEndTime());
        out.found = true;
        out.time = propertyLayerSnapLength(sum + (inside ? x - f.GetBeginTime() : f.GetEndTime() - f.GetBeginTime()), fps);
        return out;
    }
    return out;
}
} // namespace

double CPropertyLayer::frameRate() const
{
    CPropertyController* owner = GetOwner();
    CTElement* element = owner ? owner->GetOwnerElement() : nullptr;
    return element ? element->GetFrameRate() : kFallbackFrameRate;
}

void CPropertyLayer::applyFreezeEdit(const FreezePlacement& place, std::vector<LayerPropertyPtr>& removed,
                                     std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd)
{
    // Set first, because each removal and addition below rebuilds the free ranges from it.
    SetOwnerRange(ownerBegin, ownerEnd);
    std::vector<LayerPropertyPtr> out, in;
    for (const LayerPropertyPtr& p : std::vector<LayerPropertyPtr>(properties_)) {
        if (p->isDropPreview)
            continue;
        const int flags = p->GetDockFlags();
        // The clip speed spans its element and follows it through the
        // controller; taking it out would undo the speed.
        if (p->GetPropertyType() == PropertyTypeId::ClipSpeed
            || flags == (CLayerProperty::DockBegin | CLayerProperty::DockEnd)) {
            // Changed in place, so these appear in neither list.
            p->SetTimes(ownerBegin, ownerEnd);
            continue;
        }
        double b = p->GetBeginTime(), e = p->GetEndTime();
        bool keep = place(flags, b, e);
        b = std::max(b, ownerBegin);
        e = std::min(e, ownerEnd);
        // What the edit leaves without length goes, as a filter wholly in a
        // removed still range does.
        keep = keep && IsStrictlyAfter(e, b);
        // An unchanged property stays the same object and is left out of the lists. A callback
        // that leaves the times alone therefore means no edit, unless the clamping shortened them.
        if (keep && TimesEqual(b, p->GetBeginTime()) && TimesEqual(e, p->GetEndTime()))
            continue;
        out.push_back(p);
        if (!keep)
            continue;
        if (LayerPropertyPtr copy = copyOfProperty(GetOwner(), *p)) {
            copy->SetTimes(b, e);
            in.push_back(copy);
        }
    }
    // All old properties leave before any copy enters, so no copy is docked against one about to
    // go.
    for (const LayerPropertyPtr& p : out)
        RemoveProperty(p);
    for (const LayerPropertyPtr& p : in)
        AddProperty(p);
    // Appended, not assigned, so entries already in the caller's lists are kept.
    removed.insert(removed.end(), out.begin(), out.end());
    added.insert(added.end(), in.begin(), in.end());
    // Needed even when nothing was swapped, since the owner's range may have changed.
    RebuildFreeRanges();
}

void CPropertyLayer::InsertFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                                       std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd,
                                       double speedBefore, double speedAfter)
{
    const double fps = frameRate();
    const double F = frame.GetBeginTime();
    const double D = propertyLayerSnapLength(frame.GetEndTime() - F, fps);
    const double B = ownerBegin, E = ownerEnd;
    const SpeedMap R(B, speedBefore, speedAfter);
    applyFreezeEdit(
        [&](int flags, double& b, double& e) {
            if (flags == CLayerProperty::DockBegin) {
                // The end moves only if the still begins at or before it: with a still of 2
                // inserted at 3 and no speed change, 0 to 4 becomes 0 to 6.
                const double shift = notAfter(F, e) ? D : 0;
                if (propertyLayerAtLeastOneFrame(shift, fps)) {
                    b = B;
                    e = R(e + shift);
                }
            } else if (flags == CLayerProperty::DockEnd) {
                b = R(b + (notAfter(F, b) ? D : 0));
                e = E;
            } else if (notAfter(F, b)) {
                // The shift is added before the mapping, so it counts in time at the old speed.
                // With the still of 2 at 3, a free filter 5 to 7 moves to 7 to 9.
                b = R(b + D);
                e = R(e + D);
            } else if (!IsStrictlyAfter(F, e)) {
                // The still range falls inside: the filter spans it too.
                b = R(b);
                e = R(e + D);
            }
            return true;
        },
        removed, added, ownerBegin, ownerEnd);
}

void CPropertyLayer::RemoveFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                                       std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd,
                                       double speedBefore, double speedAfter)
{
    const double fps = frameRate();
    const double F0 = frame.GetBeginTime(), F1 = frame.GetEndTime();
    const double B = ownerBegin, E = ownerEnd;
    const SpeedMap R(B, speedBefore, speedAfter);
    // How much of the removed range lies before t.
    auto removedBefore = [&](double t) {
        // For a still 3 to 5 this gives 0 at t = 2, 1 at t = 4 and 2 at t = 7.
        return notAfter(F1, t) ? propertyLayerSnapLength(F1 - F0, fps) : notAfter(F0, t) ? propertyLayerSnapLength(t - F0, fps) : 0.0;
    };
    applyFreezeEdit(
        [&](int flags, double& b, double& e) {
            if (flags == CLayerProperty::DockBegin) {
                const double shift = removedBefore(e);
                if (propertyLayerAtLeastOneFrame(shift, fps)) {
                    b = B;
                    e = R(e - shift);
                }
            } else if (flags == CLayerProperty::DockEnd) {
                b = R(b - removedBefore(b));
                e = E;
            } else if (notAfter(F0, b) && notAfter(b, F1)) {
                // A free filter lying wholly in the removed still goes with it.
                if (notAfter(e, F1))
                    return false;
                // One that begins inside the still moves to where the still began and keeps its
                // length: with the still 3 to 5, 4 to 7 becomes 3 to 6 before the mapping.
                const double shift = propertyLayerSnapLength(b - F0, fps);
                b = R(b - shift);
                e = R(e - shift);
            } else if (IsStrictlyAfter(b, F1)) {
                const double shift = propertyLayerSnapLength(F1 - F0, fps);
                b = R(b - shift);
                e = R(e - shift);
            } else if (notAfter(F0, e)) {
                // Begins before the still, so only its end moves back, by the part of the still it
                // covered: 1 to 4 becomes 1 to 3, and 1 to 8 becomes 1 to 6.
                e = R(e - propertyLayerSnapLength(std::min(e, F1) - F0, fps));
            }
            return true;
        },
        removed, added, ownerBegin, ownerEnd);
}

void CPropertyLayer::RemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                                           std::vector<LayerPropertyPtr>& removed, std::vector<LayerPropertyPtr>& added,
                                           double ownerBegin, double ownerEnd, double speedBefore, double speedAfter)
{
    const double fps = frameRate();
    std::vector<std::shared_ptr<CFreezeFrameProperty>> sorted;
    for (const auto& f : frames)
        if (f)
            sorted.push_back(f);
    // frozenBefore relies on this order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return CompareBeginTime(*a, *b); });
    const double B = ownerBegin, E = ownerEnd;
    const SpeedMap R(B, speedBefore, speedAfter);
    applyFreezeEdit(
        [&](int flags, double& b, double& e) {
            // Both are looked up from the old times, before either end is overwritten.
            const FrozenBefore atBegin = frozenBefore(sorted, b, fps), atEnd = frozenBefore(sorted, e, fps);
            if (flags == CLayerProperty::DockBegin) {
                if (atEnd.found) {
                    b = B;
                    e = R(e - atEnd.time);
                }
            } else if (flags == CLayerProperty::DockEnd) {
                b = R(b - atBegin.time);
                e = E;
            } else if (atBegin.found || atEnd.found) {
                // The ends shift separately, so a filter inside a still collapses: for a still 2
                // to 5, 3 to 4 becomes 2 to 2, and applyFreezeEdit drops it for having no length.
                b = R(b - atBegin.time);
                e = R(e - atEnd.time);
            }
            return true;
        },
        removed, added, ownerBegin, ownerEnd);
}

void CPropertyLayer::AdjustFreezeFrame(const CTimeStampProperty& frame, double oldEnd,
                                       std::vector<LayerPropertyPtr>& removed, std::vector<LayerPropertyPtr>& added,
                                       double ownerBegin, double ownerEnd, double speedBefore, double speedAfter)
{
    const double fps = frameRate();
    const double P = oldEnd;
    // Negative when the still was shortened. Filters are compared with the old end, because their
    // times still date from before the change.
    const double shift = propertyLayerSnapLength(frame.GetEndTime() - P, fps);
    const double B = ownerBegin, E = ownerEnd;
    const SpeedMap R(B, speedBefore, speedAfter);
    applyFreezeEdit(
        [&](int flags, double& b, double& e) {
            if (flags == CLayerProperty::DockBegin) {
                b = B;
                e = R(e + (notAfter(P, e) ? shift : 0));
            } else if (flags == CLayerProperty::DockEnd) {
                b = R(b + (notAfter(P, b) ? shift : 0));
                e = E;
            } else if (notAfter(P, e) && propertyLayerAtLeastOneFrame(shift, fps)) {
                // A filter that begins before the still range keeps its
                // begin; only what follows the still range moves.
                if (!IsStrictlyBefore(b, frame.GetBeginTime()))
                    b = R(b + shift);
                // With a still 3 to 5 lengthened to 7, a filter 2 to 8 becomes 2 to 10 and one
                // from 6 to 8 moves to 8 to 10.
                e = R(e + shift);
            }
            return true;
        },
        removed, added, ownerBegin, ownerEnd);
}
