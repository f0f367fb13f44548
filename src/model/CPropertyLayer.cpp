#include "model/CPropertyLayer.h"

#include "model/CClipSpeedProperty.h"
#include "model/CFreezeFrameProperty.h"
#include "model/CPropertyController.h"
#include "model/CTElement.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <cmath>
#include <json/value.h>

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
    std::stable_sort(properties_.begin(), properties_.end(),
                     [](const LayerPropertyPtr& a, const LayerPropertyPtr& b) { return CompareBeginTime(*a, *b); });
}

void CPropertyLayer::AddProperty(const LayerPropertyPtr& property)
{
    if (!property)
        return;
    properties_.push_back(property);
    property->SetLayer(shared_from_this());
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
    if (owner && property->GetPropertyType() == PropertyTypeId::ClipSpeed && !property->isDropPreview) {
        // Taking the speed away gives the element back its unsped length.
        const double speed = owner->GetClipSpeed();
        CTElement* element = owner->GetOwnerElement();
        if (element && !TimesEqual(speed, 1.0))
            element->ApplySpeedChange(speed, 1.0, true);
    }
    properties_.erase(std::find(properties_.begin(), properties_.end(), property));
    RebuildFreeRanges();
    return true;
}

void CPropertyLayer::CopyPropertiesFrom(const std::vector<LayerPropertyPtr>& properties)
{
    CPropertyController* owner = GetOwner();
    for (const LayerPropertyPtr& source : properties) {
        if (!source)
            continue;
        const int type = source->GetPropertyType();
        const PropertyPtr made = type == PropertyTypeId::ClipSpeed
            ? CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1)
            : CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(type));
        auto copy = std::dynamic_pointer_cast<CLayerProperty>(made);
        if (!copy)
            continue;
        copy->CopyFrom(*source);
        AddProperty(copy);
    }
}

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
    const std::pair<double, double>* found = freeRanges_.size() == 1 ? &freeRanges_.front() : nullptr;
    for (size_t i = 0; !found && i < freeRanges_.size(); ++i)
        if (!IsStrictlyBefore(t, freeRanges_[i].first) && !IsStrictlyAfter(t, freeRanges_[i].second))
            found = &freeRanges_[i];
    if (!found) {
        // Outside every range: the nearer neighbour, the earlier one on a tie,
        // and none that lies an element length away or more.
        const double reach = ownerEnd_ - ownerBegin_;
        const std::pair<double, double>* before = nullptr;
        const std::pair<double, double>* after = nullptr;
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
        if (after && (!before || (t - before->second) - (after->first - t) >= kModelTimeEpsilon))
            found = after;
    }
    if (found) {
        *begin = found->first;
        *end = found->second;
    }
}

void CPropertyLayer::RebuildFreeRanges()
{
    freeRanges_.clear();
    double cursor = ownerBegin_;
    for (const LayerPropertyPtr& p : properties_) {
        if (p->isDropPreview)
            continue;
        if (IsStrictlyAfter(p->GetBeginTime(), cursor))
            freeRanges_.emplace_back(cursor, std::min(p->GetBeginTime(), ownerEnd_));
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
    object["layertype"] = layerType_;
    object["propertycount"] = int(properties_.size());
    Json::Value list(Json::arrayValue);
    for (const LayerPropertyPtr& p : properties_) {
        Json::Value entry(Json::objectValue);
        p->WriteJson(entry);
        list.append(entry);
    }
    object["layerproperties"] = list;
}

void CPropertyLayer::readEntries(const Json::Value& object, int version)
{
    const Json::Value& list = object["layerproperties"];
    if (!list.isArray())
        return;
    CPropertyController* owner = GetOwner();
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        PropertyPtr made;
        if (layerType_ == PropertyTypeId::ClipSpeed && version != 3)
            made = CPropertyController::CreateProperty(owner, PropertyTypeId::ClipSpeed, -1);
        else
            made = CPropertyController::CreateProperty(owner, PropertyTypeId::FilterSelector, FilterIndexOf(layerType_));
        auto property = std::dynamic_pointer_cast<CLayerProperty>(made);
        if (!property)
            continue;
        property->SetLayer(shared_from_this());
        if (version == 5)
            property->ReadJson(entry);
        else if (version == 4)
            property->ReadJsonV4(entry);
        else
            property->ReadJsonV3(entry);
        AddProperty(property);
    }
}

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

void CPropertyLayer::refreshOwnerRange()
{
    if (CPropertyController* owner = GetOwner())
        if (CTElement* element = owner->GetOwnerElement())
            SetOwnerRange(element->GetBeginTime(), element->GetEndTime());
}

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
    for (const LayerPropertyPtr& p : list)
        if (p->GetDockFlags() == (CLayerProperty::DockBegin | CLayerProperty::DockEnd))
            return;
    const double origin = list.front()->GetBeginTime();
    const double length = ownerEnd_ - ownerBegin_;
    std::vector<LayerPropertyPtr> used;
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
    const int flags = p->GetDockFlags();
    const bool fills = flags == (CLayerProperty::DockBegin | CLayerProperty::DockEnd) || notAfter(E - B, L);
    std::vector<LayerPropertyPtr> kept;
    if (fills) {
        p->SetTimes(B, E);
    } else if (flags == CLayerProperty::DockBegin) {
        double end = B + L;
        if (IsStrictlyBefore(end, t))
            end = std::min(t + 1.0, E);
        p->SetTimes(B, end);
    } else if (flags == CLayerProperty::DockEnd) {
        double begin = E - L;
        if (IsStrictlyBefore(t, begin))
            begin = std::max(t - 1.0, B);
        p->SetTimes(begin, E);
    } else {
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
    AddProperty(p);
    for (const LayerPropertyPtr& q : kept)
        AddProperty(q);
}

void CPropertyLayer::mergeGroup(std::vector<LayerPropertyPtr> used, double t)
{
    const double B = ownerBegin_, E = ownerEnd_;
    const double length = E - B;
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
        const double leftEnd = IsStrictlyBefore(B, t) && IsStrictlyBefore(t, E) && IsStrictlyBefore(t + 1.0 + gap, E)
            ? t + 1.0
            : B + lengthOf(left);
        left->SetTimes(B, leftEnd);
        right->SetTimes(leftEnd + gap, E);
    } else if (right) {
        const double shift = E - right->GetEndTime();
        for (auto it = used.rbegin(); it != used.rend(); ++it) {
            const LayerPropertyPtr& p = *it;
            const double b = p->GetBeginTime() + shift;
            p->SetTimes(std::max(b, B), b + lengthOf(p));
        }
    } else {
        double start = B;
        if (IsStrictlyAfter(length, span) && IsStrictlyBefore(B, t))
            start = IsStrictlyBefore(t, E) && !IsStrictlyBefore(E - t, span) ? t : E - span;
        placeFrom(start);
    }
    for (const LayerPropertyPtr& p : used)
        AddProperty(p);
}

// The row's properties while a freeze-frame edit works on them: the
// originals, and the copies the edit made, which it may change in place.
struct CPropertyLayer::FreezeEdit {
    CPropertyController* owner = nullptr;
    std::vector<LayerPropertyPtr> list;
    std::vector<LayerPropertyPtr> made;

    bool isCopy(const LayerPropertyPtr& p) const { return std::find(made.begin(), made.end(), p) != made.end(); }
    LayerPropertyPtr copyOf(const LayerPropertyPtr& p)
    {
        LayerPropertyPtr copy = copyOfProperty(owner, *p);
        if (copy)
            made.push_back(copy);
        return copy;
    }
    LayerPropertyPtr writable(size_t i)
    {
        if (isCopy(list[i]))
            return list[i];
        if (LayerPropertyPtr copy = copyOf(list[i]))
            list[i] = copy;
        return list[i];
    }
    static bool follows(const LayerPropertyPtr& p)
    {
        return p->GetPropertyType() != PropertyTypeId::ClipSpeed && !p->isDropPreview;
    }
    // Time after `at` moves by d; a property across `at` is split around
    // the new range, or stretched over it.
    void insertRange(double at, double d, bool split)
    {
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            const LayerPropertyPtr p = list[i];
            if (!follows(p))
                continue;
            const double b = p->GetBeginTime(), e = p->GetEndTime();
            if (!IsStrictlyAfter(e, at))
                continue;
            if (!IsStrictlyBefore(b, at)) {
                writable(i)->SetTimes(b + d, e + d);
                continue;
            }
            LayerPropertyPtr w = writable(i);
            if (!split) {
                w->SetTimes(b, e + d);
                continue;
            }
            w->SetTimes(b, at);
            if (LayerPropertyPtr second = copyOf(p)) {
                second->SetTimes(at + d, e + d);
                list.push_back(second);
            }
        }
    }
    // The range [x0, x1] goes: what lies in it is dropped, what crosses it
    // shortened, what follows it moved back.
    void removeRange(double x0, double x1)
    {
        const double d = x1 - x0;
        auto map = [&](double t) {
            if (!IsStrictlyAfter(t, x0))
                return t;
            if (!IsStrictlyBefore(t, x1))
                return t - d;
            return x0;
        };
        for (size_t i = 0; i < list.size();) {
            const LayerPropertyPtr p = list[i];
            const double b = p->GetBeginTime(), e = p->GetEndTime();
            const double nb = map(b), ne = map(e);
            if (!follows(p) || (TimesEqual(nb, b) && TimesEqual(ne, e))) {
                ++i;
                continue;
            }
            if (!IsStrictlyAfter(ne, nb)) {
                made.erase(std::remove(made.begin(), made.end(), p), made.end());
                list.erase(list.begin() + long(i));
                continue;
            }
            writable(i)->SetTimes(nb, ne);
            ++i;
        }
    }
    static bool sameSettings(const CLayerProperty& a, const CLayerProperty& b)
    {
        if (a.GetPropertyType() != b.GetPropertyType())
            return false;
        Json::Value ja(Json::objectValue), jb(Json::objectValue);
        a.WriteJson(ja);
        b.WriteJson(jb);
        for (const char* key : {"begintimestamp", "endtimestamp", "leftdock", "rightdock"}) {
            ja.removeMember(key);
            jb.removeMember(key);
        }
        return ja == jb;
    }
    // Two pieces meeting at t with equal settings become one again.
    void joinAt(double t)
    {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!follows(list[i]) || !TimesEqual(list[i]->GetEndTime(), t))
                continue;
            for (size_t j = 0; j < list.size(); ++j) {
                if (j == i || !follows(list[j]) || !TimesEqual(list[j]->GetBeginTime(), t)
                    || !sameSettings(*list[i], *list[j]))
                    continue;
                const double end = list[j]->GetEndTime();
                made.erase(std::remove(made.begin(), made.end(), list[j]), made.end());
                list.erase(list.begin() + long(j));
                if (j < i)
                    --i;
                LayerPropertyPtr w = writable(i);
                w->SetTimes(w->GetBeginTime(), end);
                return;
            }
        }
    }
};

void CPropertyLayer::finishFreezeEdit(FreezeEdit& edit, std::vector<LayerPropertyPtr>& removed,
                                      std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd)
{
    for (const LayerPropertyPtr& p : properties_)
        if (std::find(edit.list.begin(), edit.list.end(), p) == edit.list.end())
            removed.push_back(p);
    SetOwnerRange(ownerBegin, ownerEnd);
    properties_ = edit.list;
    SortProperties();
    for (const LayerPropertyPtr& p : properties_) {
        if (!edit.isCopy(p))
            continue;
        p->SetLayer(shared_from_this());
        p->UpdateDockFlags();
        added.push_back(p);
    }
    RebuildFreeRanges();
}

void CPropertyLayer::InsertFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                                       std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd)
{
    FreezeEdit edit{GetOwner(), properties_, {}};
    edit.insertRange(frame.GetBeginTime(), frame.GetEndTime() - frame.GetBeginTime(), true);
    finishFreezeEdit(edit, removed, added, ownerBegin, ownerEnd);
}

void CPropertyLayer::RemoveFreezeFrame(const CTimeStampProperty& frame, std::vector<LayerPropertyPtr>& removed,
                                       std::vector<LayerPropertyPtr>& added, double ownerBegin, double ownerEnd)
{
    FreezeEdit edit{GetOwner(), properties_, {}};
    edit.removeRange(frame.GetBeginTime(), frame.GetEndTime());
    edit.joinAt(frame.GetBeginTime());
    finishFreezeEdit(edit, removed, added, ownerBegin, ownerEnd);
}

void CPropertyLayer::RemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                                           std::vector<LayerPropertyPtr>& removed, std::vector<LayerPropertyPtr>& added,
                                           double ownerBegin, double ownerEnd)
{
    FreezeEdit edit{GetOwner(), properties_, {}};
    // The latest first, so that the earlier ranges keep their times.
    std::vector<std::shared_ptr<CFreezeFrameProperty>> sorted = frames;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->GetBeginTime() > b->GetBeginTime(); });
    for (const auto& f : sorted) {
        edit.removeRange(f->GetBeginTime(), f->GetEndTime());
        edit.joinAt(f->GetBeginTime());
    }
    finishFreezeEdit(edit, removed, added, ownerBegin, ownerEnd);
}

void CPropertyLayer::AdjustFreezeFrame(const CTimeStampProperty& frame, double oldEnd,
                                       std::vector<LayerPropertyPtr>& removed, std::vector<LayerPropertyPtr>& added,
                                       double ownerBegin, double ownerEnd)
{
    FreezeEdit edit{GetOwner(), properties_, {}};
    const double newEnd = frame.GetEndTime();
    if (IsStrictlyAfter(newEnd, oldEnd))
        edit.insertRange(oldEnd, newEnd - oldEnd, false);
    else if (IsStrictlyBefore(newEnd, oldEnd))
        edit.removeRange(newEnd, oldEnd);
    finishFreezeEdit(edit, removed, added, ownerBegin, ownerEnd);
}
