#include "commands/AnimationCommands.h"

#include "commands/CCommandHistory.h"
#include "document/DocumentNotifications.h"
#include "model/elements/CTElement.h"
#include "model/properties/CAnimationProperty.h"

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
