/*
 * Works out which properties the pane shows for the current timeline selection.
 * CollectPaneSelection is the way in; given an element, it first looks for a selected transition
 * connected to it and otherwise gathers that element's own properties. Given none, it searches the
 * tracks for a selected property, but only when the document reports no selected elements. The
 * helpers keep no state and read through each element's controller, so the result depends wholly
 * on the selection flags at the time of the call.
 */
#include "model/SelectedProperties.h"

#include "model/CTDocument.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTransitionProperty.h"

namespace {

void appendSelectedAnimations(const CPropertyController& c, std::vector<PropertyPtr>& out)
{
    if (CAnimationPropertyController* a = c.GetAnimationController()) {
        std::vector<AnimationPtr> selected;
        a->CollectAnimations(selected, true);
        out.insert(out.end(), selected.begin(), selected.end());
    }
}

void appendLayerProperties(const CPropertyController& c, std::vector<PropertyPtr>& out)
{
    for (const LayerPtr& layer : c.GetLayers())
        if (layer)
            out.insert(out.end(), layer->GetProperties().begin(), layer->GetProperties().end());
}

// The order of the pushes is the order of the returned list. Apart from the animations, nothing
// here is filtered by selection.
std::vector<PropertyPtr> shownForElement(const CPropertyController& c)
{
    std::vector<PropertyPtr> out;
    // The placement is listed only for an element with neither text nor annotation: one holding
    // both an image and a text property yields the text property alone of the two.
    if (!c.GetAnnotationProperty() && !c.GetTextProperty() && c.GetImageProperty())
        out.push_back(c.GetImageProperty());
    if (c.GetTextProperty())
        out.push_back(c.GetTextProperty());
    appendSelectedAnimations(c, out);
    if (CBehaviorPropertyController* b = c.GetBehaviorController()) {
        // A pending behaviour hides the current one; the two are never listed together.
        if (b->GetPendingBehavior())
            out.push_back(b->GetPendingBehavior());
        else if (b->GetBehavior())
            out.push_back(b->GetBehavior());
    }
    if (c.GetAnnotationProperty())
        out.push_back(c.GetAnnotationProperty());
    appendLayerProperties(c, out);
    return out;
}

// Order sets priority: placement, layer properties, transitions, then animations. If a layer
// property and a transition are both selected, the layer property is returned. Null when nothing
// is selected.
PropertyPtr firstSelectedOn(const CPropertyController& c)
{
    std::vector<PropertyPtr> all;
    if (c.GetImageProperty())
        all.push_back(c.GetImageProperty());
    appendLayerProperties(c, all);
    if (CTransitionPropertyController* t = c.GetTransitionController())
        t->CollectTransitions(all, 1);
    // A selected animation bar shows its panel without its element.
    appendSelectedAnimations(c, all);
    for (const PropertyPtr& p : all)
        if (p && p->IsSelected())
            return p;
    return nullptr;
}

// A click on a transition selects it together with the clip it joins; what
// was clicked is the transition, so the pane shows that and not the clip.
PropertyPtr selectedTransitionJoining(const CTDocument& document, const CTElement& element)
{
    for (const ElementPtr& track : document.Children()) {
        const auto* t = dynamic_cast<const CTContainer*>(track.get());
        if (!t)
            continue;
        // Every element's transitions are searched, since the one joining the clip may be held by
        // another element's controller.
        for (const ElementPtr& e : t->Children()) {
            const CPropertyController* c = e ? e->GetController() : nullptr;
            CTransitionPropertyController* transitions = c ? c->GetTransitionController() : nullptr;
            if (!transitions)
                continue;
            std::vector<PropertyPtr> selected;
            transitions->CollectTransitions(selected, 1);
            for (const PropertyPtr& p : selected) {
                auto* transition = dynamic_cast<CTransitionProperty*>(p.get());
                // Matches by address, so the caller must pass the very element the document holds,
                // not a copy.
                if (transition && transition->GetConnectedElement() == &element)
                    return p;
            }
        }
    }
    return nullptr;
}

} // namespace

std::vector<PropertyPtr> CollectPaneSelection(const CTDocument& document, const CTObject* selectedElement)
{
    // A null pointer, or an object that is not a CTElement, fails this cast and falls through to
    // the search below.
    if (const auto* element = dynamic_cast<const CTElement*>(selectedElement)) {
        if (PropertyPtr transition = selectedTransitionJoining(document, *element))
            return {transition};
        if (const CPropertyController* c = element->GetController())
            return shownForElement(*c);
        return {};
    }
    // With elements selected but none passed in, the pane stays empty instead of picking one of
    // them.
    ElementList selected;
    document.CollectSelected(selected);
    if (!selected.empty())
        return {};
    for (const ElementPtr& track : document.Children()) {
        const auto* t = dynamic_cast<const CTContainer*>(track.get());
        if (!t)
            continue;
        // Stops at the first hit in track order, so this path returns at most one property.
        for (const ElementPtr& e : t->Children())
            if (const CPropertyController* c = e ? e->GetController() : nullptr)
                if (PropertyPtr p = firstSelectedOn(*c))
                    return {p};
    }
    return {};
}
