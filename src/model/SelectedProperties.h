#pragma once

#include "model/properties/CPropertyBase.h"

#include <vector>

class CTDocument;
class CTObject;

// The properties a selection shows, as notification 10 carries them to the
// property pane.  One selected element (selectedElement): its image
// property (not for texts and annotations, whose transforms their own
// values carry), its text property, the animations selected on it, its
// behaviour (the one being dragged over it, else the placed one), its
// annotation property, then its layers' properties.  No element selected:
// the first selected property on the timeline, walking each element's image
// property, layers, transitions and selected animations.  Several
// elements: nothing.
std::vector<PropertyPtr> CollectPaneSelection(const CTDocument& document, const CTObject* selectedElement);
