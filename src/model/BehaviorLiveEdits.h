#pragma once

#include "model/properties/CBehaviorProperty.h"

#include <vector>

class CTDocument;

// Live edits of the behaviour panels on every selected element with a
// behaviour, while a slider or field moves (no command: the panels record
// one when the edit ends); then one redraw.
namespace BehaviorLiveEdits {

// which: 0 the in group, 1 during, 2 out; a group the element lacks is
// left alone.  What the speed slider moves is the group's speed (kept
// within 0..1), the value its release records: the duration stays.
void SetInOutBehaviorDuration(CTDocument& doc, int which, float value);
void SetDuringBehaviorParameters(CTDocument& doc, float loopTime, int loopCount, int loopForever);
// The placed behaviours of the selected elements, in selection order.
std::vector<BehaviorPropertyPtr> SelectedBehaviors(const CTDocument& doc);

} // namespace BehaviorLiveEdits
