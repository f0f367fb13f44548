/*
 * Declares a tree node that can stand wherever a single element is expected. The overrides hand
 * calls on to children_, the Collect methods gather from the descendants into lists the caller
 * passes in, and the child methods read and edit children_ by index, address or id. The collecting
 * and child methods are virtual, so a subclass can give its own answer at its level of the tree.
 */
#pragma once

#include "model/elements/CTElement.h"

// An element holding other elements by shared pointers, in order: the
// document holds its tracks, a track its elements.  Most element
// operations on a container reach every child.
class CTContainer : public CTElement {
public:
    CTContainer(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document);

    // CTElement
    void Select(int flag) override;
    void SelectExcept(int flag, const CTElement* except) override;
    void SetEnabled(int flag) override;
    void SetLocked(int flag) override;
    void SetTrimming(int flag) override;
    void SetDropTarget(int flag) override;
    void SetDragging(int flag) override;
    void SetAuxFlag(int flag) override;
    // The container itself refuses moving, resizing and trim handles; its children answer for
    // themselves.
    bool CanMove() const override { return false; }
    bool CanResize() const override { return false; }
    bool HitTrimHandle(QPoint) override { return false; }
    void Layout(const TRect& row) override;
    void SnapTimesToFrames(double fps, bool fromBackup) override;
    void BackupTimes() override;
    void SelectByRect(const TRect& rect) override;
    void AddAlignmentPoints(std::vector<CAlignment>& list) override;
    void CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list, int flags) override;
    void CollectAnimations(std::vector<std::shared_ptr<CPropertyBase>>& list, int flag) override;
    void ShowPropertyRows(int flag) override;
    void ClearDropPreview(int dragKind, double t, const CTElement* element) override;
    void AfterResize(int flag) override;
    bool IntersectsTimeRange(double a, double b, bool skipSelected) const override;
    bool HasName(const QString& name) const override;
    CTElement* HitTest(QPoint point) override;
    void Draw(QPainter& dc, QPoint origin) override;
    void DrawDropHighlight(QPainter& dc, QPoint origin) override;
    // Writes every child as one object of the array.
    void WriteJson(Json::Value& array, bool flag) const override;

    // The base does not search the children, so a lookup by id needs a subclass that overrides
    // this.
    virtual ElementPtr FindById(std::int32_t) const { return nullptr; }
    virtual void CollectWithTransitionPreview(ElementList& list) const;
    virtual void CollectWithTransitions(ElementList& list) const;
    virtual void CollectElements(ElementList& list) const;
    virtual void CollectSelected(ElementList& list) const;
    // Takes selected leaves that a cut at t would leave with more than minimumLength on both
    // sides, as CTElement::CanSplitAt tests it.
    virtual void CollectSplittableSelected(ElementList& list, double t, double minimumLength) const;
    virtual void CollectAroundTime(ElementList& containing, ElementList& following, double t) const;
    virtual void CollectByType(ElementList& list, int typeCode, bool selectedOnly) const;
    virtual void CollectByName(const QString& name, ElementList& list) const;
    virtual bool AddChild(const ElementPtr& child);
    virtual bool InsertChild(const ElementPtr& child, int index);
    virtual bool RemoveChildAt(int index);
    virtual bool RemoveChild(const ElementPtr& child);
    virtual ElementPtr GetChild(int index) const;
    virtual int IndexOfChild(const CTElement* element) const;
    virtual ElementPtr GetNextChild(const CTElement& element) const;
    virtual ElementPtr GetPreviousChild(const CTElement& element) const;
    virtual int GetChildCount() const { return int(children_.size()); }
    virtual double GetContentEnd(bool enabledOnly) const;

    // This is the live list, not a copy: adding or removing children while looping over it
    // invalidates the iterators.
    const ElementList& Children() const { return children_; }

protected:
    std::shared_ptr<CTContainer> selfAsContainer();

    // AddChild and InsertChild refuse null, and the loops use the entries unchecked. Code that
    // writes here directly must keep that rule and set the parent link.
    ElementList children_;
};
using ContainerPtr = std::shared_ptr<CTContainer>;
