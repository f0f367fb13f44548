#pragma once

#include "model/CTDocument.h"
#include "model/properties/CFreezeFrameProperty.h"

#include <vector>

class QWidget;

// The duration dialogs the timeline's menus open: one step on OK, nothing
// on Cancel.
namespace TimelineDurationDialogs {

// The selected elements drawn on the canvas get one new length, opened on
// the clicked one; ripple lets them push their neighbours.
void EditElementDuration(QWidget* owner, const DocumentPtr& doc, const ElementPtr& clicked, double fps);
// Freeze frames just added or the one under the menu; a Cancel keeps the
// default length of new ones.
void EditFreezeFrameDuration(QWidget* owner, const DocumentPtr& doc, const std::vector<FreezeFramePtr>& frames);

} // namespace TimelineDurationDialogs
