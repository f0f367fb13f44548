#include "commands/FreezeFrameCommands.h"

#include "document/DocumentNotifications.h"
#include "model/elements/CTElement.h"

#include <algorithm>

CCommandAddFreezeFrameProperty::CCommandAddFreezeFrameProperty(const DocumentPtr& document, std::vector<Entry> frames)
    : CDocumentCommand(document), requested_(std::move(frames))
{
}

bool CCommandAddFreezeFrameProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc)
        return false;
    for (const Entry& e : requested_) {
        CPropertyController* c = e.element ? e.element->GetController() : nullptr;
        CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        if (!frames || !e.frame || !frames->AddFreezeFrame(e.frame))
            continue; // refused: the element keeps its length
        Done d{e.element, e.frame, {}, {}, {}, {}, {}};
        c->InsertFreezeFrame(*e.frame, d.removedRows, d.addedRows, d.removedAnimations, d.addedAnimations,
                             d.durations);
        done_.push_back(std::move(d));
    }
    if (done_.empty())
        return false;
    CommandSupport::UpdateDuration(*doc);
    notify();
    MarkProjectModified();
    return true;
}

void CCommandAddFreezeFrameProperty::swapIn(Done& d, bool undo)
{
    CPropertyController* c = d.element->GetController();
    CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
    if (!frames)
        return;
    if (undo)
        frames->RemoveFreezeFrame(d.frame);
    else
        frames->AddFreezeFrame(d.frame);
    c->ReapplyFreezeFrameInsert(*d.frame, d.durations, undo);
    const auto& rowsOut = undo ? d.addedRows : d.removedRows;
    const auto& rowsIn = undo ? d.removedRows : d.addedRows;
    for (const LayerPropertyPtr& p : rowsOut)
        c->RemoveLayerProperty(p);
    for (const LayerPropertyPtr& p : rowsIn)
        c->AddLayerProperty(p);
    if (CAnimationPropertyController* a = c->GetAnimationController()) {
        for (const PropertyPtr& p : undo ? d.addedAnimations : d.removedAnimations)
            a->RemoveAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
        for (const PropertyPtr& p : undo ? d.removedAnimations : d.addedAnimations)
            a->AddAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
    }
}

void CCommandAddFreezeFrameProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it)
        swapIn(*it, true);
    CommandSupport::UpdateDuration(*doc);
    NotifyFreezeFrameRemoved(*doc, {});
    MarkProjectModified();
}

void CCommandAddFreezeFrameProperty::Redo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (Done& d : done_)
        swapIn(d, false);
    CommandSupport::UpdateDuration(*doc);
    notify();
    MarkProjectModified();
}

void CCommandAddFreezeFrameProperty::notify()
{
    ElementList elements;
    for (const Done& d : done_)
        if (std::find(elements.begin(), elements.end(), d.element) == elements.end())
            elements.push_back(d.element);
    if (DocumentPtr doc = Document())
        NotifyFreezeFrameAdded(*doc, elements);
}

std::vector<FreezeFramePtr> CCommandAddFreezeFrameProperty::AddedFrames() const
{
    std::vector<FreezeFramePtr> out;
    for (const Done& d : done_)
        out.push_back(d.frame);
    return out;
}

CCommandAnimationChangeEasingFunc::CCommandAnimationChangeEasingFunc(const DocumentPtr& document,
                                                                     std::vector<AnimationPtr> animations, int easingId)
    : CDocumentCommand(document), animations_(std::move(animations)), easingId_(easingId)
{
    animations_.erase(std::remove(animations_.begin(), animations_.end(), nullptr), animations_.end());
}

bool CCommandAnimationChangeEasingFunc::Execute()
{
    if (!Document())
        return false;
    for (const AnimationPtr& a : animations_) {
        a->previousEasingId = a->GetEasingId();
        a->SetEasingId(easingId_);
    }
    notify();
    MarkProjectModified();
    return true;
}

void CCommandAnimationChangeEasingFunc::Undo()
{
    if (!Document())
        return;
    for (const AnimationPtr& a : animations_)
        a->SetEasingId(a->previousEasingId);
    notify();
    MarkProjectModified();
}

void CCommandAnimationChangeEasingFunc::notify()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    ElementList all, elements;
    doc->CollectElements(all);
    for (const ElementPtr& e : all)
        if (std::any_of(animations_.begin(), animations_.end(),
                        [&](const AnimationPtr& a) { return a->GetOwnerElement() == e.get(); }))
            elements.push_back(e);
    NotifyAnimationEasingChanged(*doc, elements);
}
