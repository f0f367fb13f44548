/*
 * Writes slider and field values straight into the behaviours of the selected elements. Both
 * setters take their targets from SelectedBehaviors, change each and update its segments, then ask
 * for one redraw after the loop, even when nothing matched.
 */
#include "model/BehaviorLiveEdits.h"

#include "model/CTDocument.h"

#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CBehaviorProperty.h"

#include <algorithm>

namespace BehaviorLiveEdits {

std::vector<BehaviorPropertyPtr> SelectedBehaviors(const CTDocument& doc)
{
    ElementList selected;
    doc.CollectSelected(selected);
    std::vector<BehaviorPropertyPtr> out;
    for (const ElementPtr& element : selected) {
        CPropertyController* controller = element ? element->GetController() : nullptr;
        CBehaviorPropertyController* behaviors = controller ? controller->GetBehaviorController() : nullptr;
        // Elements lacking a controller or a placed behaviour drop out here, so the setters
        // dereference the results unchecked.
        if (behaviors && behaviors->GetBehavior())
            out.push_back(behaviors->GetBehavior());
    }
    return out;
}

void SetInOutBehaviorDuration(CTDocument& doc, int which, float value)
{
    const float speed = std::clamp(value, 0.0f, 1.0f);
    for (const BehaviorPropertyPtr& behavior : SelectedBehaviors(doc)) {
        // The last branch makes the whole expression a temporary, which the const reference keeps
        // alive for the loop body; a which outside 0..2 gives null.
        const BehaviorDataPtr& group = which == 0   ? behavior->GetInBehavior()
                                       : which == 1 ? behavior->GetDuringBehavior()
                                       : which == 2 ? behavior->GetOutBehavior()
                                                    : BehaviorDataPtr();
        if (!group)
            continue;
        // Set before UpdateSegments, since length follows speed: 2 s at 0.25 lasts 1.5 s.
        group->speed = speed;
        behavior->UpdateSegments();
    }
    doc.NotifyRedraw();
}

void SetDuringBehaviorParameters(CTDocument& doc, float loopTime, int loopCount, int loopForever)
{
    for (const BehaviorPropertyPtr& behavior : SelectedBehaviors(doc)) {
        behavior->loopTime = loopTime;
        behavior->loopCount = loopCount;
        behavior->loopForever = loopForever;
        behavior->UpdateSegments();
    }
    doc.NotifyRedraw();
}

} // namespace BehaviorLiveEdits
