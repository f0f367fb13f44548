#include "commands/AnimationCommands.h"

#include "commands/CCommandHistory.h"
#include "document/DocumentNotifications.h"
#include "model/elements/CTElement.h"
#include "model/properties/CAnimationProperty.h"

#include <algorithm>

bool CCommandAnimationSplit::Execute()
{
    DocumentPtr doc = document_.lock();
    if (!doc || removed_.empty())
        return false;
    NotifyImagePropertyReset(*doc);
    MarkProjectModified();
    return true;
}

void CCommandAnimationSplit::swap(const std::vector<PropertyPtr>& out, const std::vector<PropertyPtr>& in)
{
    DocumentPtr doc = document_.lock();
    if (!doc)
        return;
    doc->Select(0);
    // An animation whose element is gone has no controller to go to.
    auto controllerOf = [](const PropertyPtr& p) -> CAnimationPropertyController* {
        CPropertyController* owner = p ? p->GetOwner() : nullptr;
        return owner ? owner->GetAnimationController() : nullptr;
    };
    for (const PropertyPtr& p : out)
        if (CAnimationPropertyController* a = controllerOf(p))
            a->RemoveAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
    for (const PropertyPtr& p : in)
        if (CAnimationPropertyController* a = controllerOf(p))
            a->AddAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
    NotifyImagePropertyReset(*doc);
    MarkProjectModified();
}

void RecordAnimationSplit(CPropertyController& controller, std::vector<PropertyPtr> removed,
                          std::vector<PropertyPtr> added)
{
    CTElement* element = controller.GetOwnerElement();
    DocumentPtr doc = element ? element->GetDocument() : nullptr;
    if (!doc)
        return;
    RunNewCommand<CCommandAnimationSplit>(doc, std::move(removed), std::move(added));
}

CCommandAddAnimationProperty::CCommandAddAnimationProperty(const DocumentPtr& document, std::vector<Entry> entries,
                                                           double time)
    : document_(document), entries_(std::move(entries)), time_(time)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return !e.element || !e.animation; }),
                   entries_.end());
    if (document && document->GetPlayheadItem())
        timeBefore_ = document->GetPlayheadItem()->time;
}

void CCommandAddAnimationProperty::movePlayhead(CTDocument& doc, double t)
{
    doc.SetPlayheadTime(t);
    NotifyCurrentTimeChanged(doc);
    NotifyAnimationsChanged(doc);
    MarkProjectModified();
}

bool CCommandAddAnimationProperty::Execute()
{
    DocumentPtr doc = document_.lock();
    if (!doc || entries_.empty())
        return false;
    for (const Entry& e : entries_)
        if (CPropertyController* c = e.element->GetController())
            if (CAnimationPropertyController* a = c->GetAnimationController())
                a->AddAnimation(e.animation);
    movePlayhead(*doc, time_);
    return true;
}

void CCommandAddAnimationProperty::Undo()
{
    DocumentPtr doc = document_.lock();
    if (!doc)
        return;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (CPropertyController* c = it->element->GetController())
            if (CAnimationPropertyController* a = c->GetAnimationController())
                a->RemoveAnimation(it->animation);
    movePlayhead(*doc, timeBefore_);
}
