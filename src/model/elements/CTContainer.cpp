/*
 * Makes a tree of elements answer as one: a call on a container runs down its child list in order,
 * and child containers pass it on in turn. State setters and drawing reach the children this way,
 * while the queries for time range and name stop at the first child that says yes. The collect
 * methods walk the same tree and append to a list the caller owns, so results of several calls add
 * up. Adding or inserting a child also sets its parent link, through which siblings later find
 * each other.
 */
#include "model/elements/CTContainer.h"

#include "model/TimeCompare.h"

#include <algorithm>
#include <json/value.h>

CTContainer::CTContainer(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document)
    : CTElement(parent, document)
{
    // The collect methods test this flag before they cast a child to CTContainer, so it must be
    // set on containers and on nothing else.
    SetIsContainer(1);
}

std::shared_ptr<CTContainer> CTContainer::selfAsContainer()
{
    // The lock gives null until a shared_ptr owns this container, so a constructor cannot add
    // children with a valid parent link.
    return std::static_pointer_cast<CTContainer>(weak_from_this().lock());
}

void CTContainer::Select(int flag)
{
    // The container's own selected state is left alone, because CTElement::Select is not called
    // here.
    for (const ElementPtr& c : children_)
        c->Select(flag);
}

void CTContainer::SelectExcept(int flag, const CTElement* except)
{
    for (const ElementPtr& c : children_)
        c->SelectExcept(flag, except);
}

void CTContainer::SetEnabled(int flag)
{
    CTElement::SetEnabled(flag);
    for (const ElementPtr& c : children_)
        c->SetEnabled(flag);
}

void CTContainer::SetLocked(int flag)
{
    CTElement::SetLocked(flag);
    for (const ElementPtr& c : children_)
        c->SetLocked(flag);
}

void CTContainer::SetTrimming(int flag)
{
    CTElement::SetTrimming(flag);
    for (const ElementPtr& c : children_)
        c->SetTrimming(flag);
}

void CTContainer::SetDropTarget(int flag)
{
    CTElement::SetDropTarget(flag);
    for (const ElementPtr& c : children_)
        c->SetDropTarget(flag);
}

void CTContainer::SetDragging(int flag)
{
    // Only a zero flag gets through: a container can clear the drag state of its whole content but
    // cannot set it, not even on itself.
    if (flag)
        return;
    CTElement::SetDragging(0);
    for (const ElementPtr& c : children_)
        c->SetDragging(0);
}

void CTContainer::SetAuxFlag(int flag)
{
    if (flag)
        return;
    CTElement::SetAuxFlag(0);
    for (const ElementPtr& c : children_)
        c->SetAuxFlag(0);
}

void CTContainer::Layout(const TRect& row)
{
    for (const ElementPtr& c : children_)
        c->Layout(row);
}

void CTContainer::SnapTimesToFrames(double fps, bool fromBackup)
{
    // Only the children's times are snapped. The container's own begin and end stay as they are,
    // and BackupTimes leaves them out as well.
    for (const ElementPtr& c : children_)
        c->SnapTimesToFrames(fps, fromBackup);
}

void CTContainer::BackupTimes()
{
    for (const ElementPtr& c : children_)
        c->BackupTimes();
}

void CTContainer::SelectByRect(const TRect& rect)
{
    for (const ElementPtr& c : children_)
        c->SelectByRect(rect);
}

void CTContainer::AddAlignmentPoints(std::vector<CAlignment>& list)
{
    for (const ElementPtr& c : children_)
        c->AddAlignmentPoints(list);
}

void CTContainer::CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list, int flags)
{
    for (const ElementPtr& c : children_)
        c->CollectTransitions(list, flags);
}

void CTContainer::CollectAnimations(std::vector<std::shared_ptr<CPropertyBase>>& list, int flag)
{
    for (const ElementPtr& c : children_)
        c->CollectAnimations(list, flag);
}

void CTContainer::ShowPropertyRows(int flag)
{
    for (const ElementPtr& c : children_)
        c->ShowPropertyRows(flag);
}

void CTContainer::ClearDropPreview(int dragKind, double t, const CTElement* element)
{
    for (const ElementPtr& c : children_)
        c->ClearDropPreview(dragKind, t, element);
}

void CTContainer::AfterResize(int flag)
{
    for (const ElementPtr& c : children_)
        c->AfterResize(flag);
}

bool CTContainer::IntersectsTimeRange(double a, double b, bool skipSelected) const
{
    return std::any_of(children_.begin(), children_.end(),
                       [&](const ElementPtr& c) { return c->IntersectsTimeRange(a, b, skipSelected); });
}

bool CTContainer::HasName(const QString& name) const
{
    return std::any_of(children_.begin(), children_.end(), [&](const ElementPtr& c) { return c->HasName(name); });
}

CTElement* CTContainer::HitTest(QPoint point)
{
    // Children are asked in list order, so where two overlap the earlier one wins. A point inside
    // the container's rectangle but on no child finds the container itself.
    for (const ElementPtr& c : children_)
        if (CTElement* hit = c->HitTest(point))
            return hit;
    return GetRect().Contains(point) ? this : nullptr;
}

void CTContainer::Draw(QPainter& dc, QPoint origin)
{
    for (const ElementPtr& c : children_)
        c->Draw(dc, origin);
}

void CTContainer::DrawDropHighlight(QPainter& dc, QPoint origin)
{
    for (const ElementPtr& c : children_)
        c->DrawDropHighlight(dc, origin);
}

void CTContainer::WriteJson(Json::Value& array, bool flag) const
{
    // The base WriteJson is not called: it sets named fields, and the value here is an array.
    // Child order becomes array order.
    for (const ElementPtr& c : children_) {
        Json::Value object(Json::objectValue);
        c->WriteJson(object, flag);
        array.append(std::move(object));
    }
}

namespace {
template <typename Leaf>
void visitLeaves(const ElementList& children, Leaf&& leaf, void (CTContainer::*recurse)(ElementList&) const,
                 ElementList& list)
{
    for (const ElementPtr& c : children) {
        // The recursion goes through a pointer to a virtual member, so a container subclass that
        // overrides the method has its own version called.
        if (c->IsContainer())
            (static_cast<const CTContainer&>(*c).*recurse)(list);
        else
            leaf(c);
    }
}
} // namespace

void CTContainer::CollectWithTransitionPreview(ElementList& list) const
{
    // Leaves add nothing here and neither does the container, so a result comes only from a
    // subclass that overrides this method. The same holds for CollectWithTransitions and
    // CollectElements below.
    for (const ElementPtr& c : children_)
        if (c->IsContainer())
            static_cast<const CTContainer&>(*c).CollectWithTransitionPreview(list);
}

void CTContainer::CollectWithTransitions(ElementList& list) const
{
    for (const ElementPtr& c : children_)
        if (c->IsContainer())
            static_cast<const CTContainer&>(*c).CollectWithTransitions(list);
}

void CTContainer::CollectElements(ElementList& list) const
{
    for (const ElementPtr& c : children_)
        if (c->IsContainer())
            static_cast<const CTContainer&>(*c).CollectElements(list);
}

void CTContainer::CollectSelected(ElementList& list) const
{
    visitLeaves(children_, [&](const ElementPtr& c) { if (c->IsSelected()) list.push_back(c); },
                &CTContainer::CollectSelected, list);
}

void CTContainer::CollectSplittableSelected(ElementList& list, double t, double m) const
{
    for (const ElementPtr& c : children_) {
        if (c->IsContainer())
            static_cast<const CTContainer&>(*c).CollectSplittableSelected(list, t, m);
        else if (c->IsSelected() && c->CanSplitAt(t, m))
            list.push_back(c);
    }
}

void CTContainer::CollectAroundTime(ElementList& containing, ElementList& following, double t) const
{
    // With t = 5, an element from 2 to 8 goes to containing, one from 5 to 9 to following, and one
    // from 1 to 5 to neither, since it has ended by then.
    for (const ElementPtr& c : children_) {
        if (c->IsContainer()) {
            static_cast<const CTContainer&>(*c).CollectAroundTime(containing, following, t);
        } else if (IsStrictlyBefore(c->GetBeginTime(), t)) {
            if (IsStrictlyBefore(t, c->GetEndTime()))
                containing.push_back(c);
        } else {
            following.push_back(c);
        }
    }
}

void CTContainer::CollectByType(ElementList& list, int typeCode, bool selectedOnly) const
{
    for (const ElementPtr& c : children_) {
        if (c->IsContainer())
            static_cast<const CTContainer&>(*c).CollectByType(list, typeCode, selectedOnly);
        else if (c->IsOfType(typeCode) && (!selectedOnly || c->IsSelected()))
            list.push_back(c);
    }
}

void CTContainer::CollectByName(const QString& name, ElementList& list) const
{
    for (const ElementPtr& c : children_) {
        if (c->IsContainer())
            static_cast<const CTContainer&>(*c).CollectByName(name, list);
        else if (c->HasName(name))
            list.push_back(c);
    }
}

bool CTContainer::AddChild(const ElementPtr& child)
{
    if (!child)
        return false;
    // The former parent's list is not touched and duplicates are not looked for, so a caller
    // moving a child must also remove it from its old container.
    child->SetParent(selfAsContainer());
    children_.push_back(child);
    return true;
}

bool CTContainer::InsertChild(const ElementPtr& child, int index)
{
    if (!child || index < 0)
        return false;
    child->SetParent(selfAsContainer());
    // An index at or past the end appends: with 3 children, index 7 puts the new one at position
    // 3. A negative index was refused before the parent link changed.
    if (index < int(children_.size()))
        children_.insert(children_.begin() + index, child);
    else
        children_.push_back(child);
    return true;
}

bool CTContainer::RemoveChild(const ElementPtr& child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (!child || it == children_.end())
        return false;
    children_.erase(it); // the parent link stays, for putting it back
    return true;
}

bool CTContainer::RemoveChildAt(int index)
{
    if (index < 0 || index >= int(children_.size()))
        return false;
    children_.erase(children_.begin() + index);
    return true;
}

ElementPtr CTContainer::GetChild(int index) const
{
    if (index < 0 || index >= int(children_.size()))
        return nullptr;
    return children_[size_t(index)];
}

int CTContainer::IndexOfChild(const CTElement* element) const
{
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == element)
            return int(i);
    return -1;
}

ElementPtr CTContainer::GetNextChild(const CTElement& element) const
{
    // The match is by id, while IndexOfChild compares addresses. Null stands both for an element
    // not found here and for the last child.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->GetId() == element.GetId())
            return i + 1 < children_.size() ? children_[i + 1] : nullptr;
    return nullptr;
}

ElementPtr CTContainer::GetPreviousChild(const CTElement& element) const
{
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->GetId() == element.GetId())
            return i > 0 ? children_[i - 1] : nullptr;
    return nullptr;
}

double CTContainer::GetContentEnd(bool enabledOnly) const
{
    // An empty container ends at 0, and so does a disabled one when enabledOnly is set. That flag
    // looks at this container alone, not at the children's own flags.
    double end = 0;
    if (enabledOnly && !IsEnabled())
        return end;
    // The latest end wins, whatever the list order: children from 0 to 4 and from 1 to 3 give 4.
    for (const ElementPtr& c : children_)
        if (IsStrictlyAfter(c->GetEndTime(), end))
            end = c->GetEndTime();
    return end;
}
