/*
 * Turns a library item dragged over an element into previews, and on the drop into one undoable
 * command. Both phases pick their elements through CollectDropTargets, so a drop reaches the same
 * elements as the preview as long as the selection stays the same. Filters and clip speeds keep
 * their pending state as a drop preview in each element's controller, and the drop copies it into
 * new properties, so without an earlier preview nothing is added. Audio effects only set a
 * highlight beforehand, while behaviours and animations hand the drop to other edit functions.
 */
#include "commands/LibraryDropOperations.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/CommandSupport.h"
#include "commands/DocumentOperations.h"
#include "commands/TransitionCommands.h"
#include "document/DocumentNotifications.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CTimingOptions.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CLayerProperty.h"

namespace LibraryDrops {

namespace {

// Lets the element decide for each kind; an unlisted kind is refused, which leaves the list of
// selected targets empty.
bool Accepts(const CTElement& e, int kind)
{
    switch (kind) {
    case kTransition: return e.CanAcceptTransition();
    case kFilter: return e.CanAcceptFilter(0);
    case kAudioEffect: return e.CanAcceptAudioEffect();
    case kClipSpeed: return e.CanAcceptClipSpeed();
    case kAnimation: return e.CanAcceptAnimation();
    case kBehavior: return e.CanAcceptBehavior(0);
    default: return false;
    }
}

} // namespace

// The element is split into thirds, the outer two being its ends. With left 100 and width 90, x
// from 100 to 130 gives 1, 131 to 160 gives 3, 161 to 190 gives 2, and anything outside gives 0.
// An element no wider than the scaled 3 pixels gives 1 instead of 0 for an x outside it.
int TransitionDropZone(const CTElement& element, int x)
{
    const TRect r = element.GetRect();
    const int l = r.left;
    const int w = r.Width();
    const int third = w / 3;
    const int m = CDpiHelper::ScaleX(3);
    if (x > l + w - third) {
        if (x <= l + w)
            return 2;
        return w <= m ? 1 : 0;
    }
    if (x > l + third)
        return 3;
    return (x >= l || w <= m) ? 1 : 0;
}

ElementList CollectDropTargets(const CTDocument& doc, const ElementPtr& target, int kind)
{
    ElementList targets;
    // A null target counts as a drop on the selection. An unselected target is looked up by its
    // id, so one that the document does not find yields an empty list.
    if (!target || target->IsSelected()) {
        ElementList selected;
        doc.CollectSelected(selected);
        for (const ElementPtr& e : selected)
            if (e && Accepts(*e, kind))
                targets.push_back(e);
    } else if (ElementPtr found = doc.FindById(target->GetId())) {
        targets.push_back(found);
    }
    return targets;
}

void PreviewTransition(CTDocument& doc, const ElementPtr& target, int x, int type)
{
    if (!target || type < 0)
        return;
    // The length is computed for the current frame rate, once, so all targets preview the same
    // length.
    double length = SnappedTimingDuration(&CTimingOptions::transitionDuration, 2.0,
                                          CFrameRateTable::Instance().GetCurrent().fps);
    const int zone = TransitionDropZone(*target, x);
    if (zone == 0)
        return;
    // The neighbour a preview reaches is found in begin order.
    for (int i = 0; i < doc.GetChildCount(); ++i)
        if (TrackPtr track = doc.GetTrack(i))
            track->SortChildren();
    const ElementList targets = CollectDropTargets(doc, target, kTransition);
    for (const ElementPtr& e : targets) {
        CTransitionPropertyController* t = CTransitionPropertyController::Of(e.get());
        if (!t)
            continue;
        if (zone == 1)
            t->PreviewAtStart(type, length);
        else if (zone == 2)
            t->PreviewAtEnd(type, length);
        else
            t->PreviewAtBothEnds(type, length);
    }
    // A second pass, because the previews of one target can be weighed against those of another
    // only after all of them exist.
    for (const ElementPtr& e : targets)
        if (CTransitionPropertyController* t = CTransitionPropertyController::Of(e.get()))
            t->ReconcileDropPreviews();
}

// The pending layer preview of each target, copied into a property of its
// own made by make; the preview itself is cleared.  The targets that got one
// go to added.
template <typename Make>
std::vector<LayerPropertyPtr> TakeLayerPreviews(const CTDocument& doc, const ElementPtr& target, int kind,
                                                ElementList* added, Make make)
{
    std::vector<LayerPropertyPtr> made;
    for (const ElementPtr& e : CollectDropTargets(doc, target, kind)) {
        CPropertyController* c = e->GetController();
        if (!c || !c->GetDropPreview())
            continue;
        // Held in a local pointer because its values are copied after ClearDropPreview has taken
        // it off the element.
        const LayerPropertyPtr preview = c->GetDropPreview();
        auto property = std::dynamic_pointer_cast<CLayerProperty>(make(c, *preview));
        e->ClearDropPreview(kind, 0.0, nullptr);
        // The preview is already cleared at this point, so an element whose property could not be
        // made ends up with neither and is not reported in added.
        if (!property)
            continue;
        property->CopyFrom(*preview);
        made.push_back(property);
        if (added)
            added->push_back(e);
    }
    return made;
}

bool PreviewFilter(CTDocument& doc, const ElementPtr& target, double t, int filter)
{
    if (!target)
        return false;
    // The pointer's distance from the start of its own element is reused on each target: if the
    // target begins at 10 and t is 12, an element beginning at 30 gets its preview at 32.
    const double offset = t - target->GetBeginTime();
    bool changed = false;
    bool newRow = false;
    bool newOnTarget = false;
    const ElementPtr withRows = doc.GetElementWithPropertyRows();
    for (const ElementPtr& e : CollectDropTargets(doc, target, kFilter)) {
        CPropertyController* c = e->GetController();
        if (!c)
            continue;
        int created = 0, layerCreated = 0;
        if (c->UpdateFilterDropPreview(filter, e->GetBeginTime() + offset, &created, &layerCreated)) {
            changed = true;
            if (created && e == target)
                newOnTarget = true;
        }
        // Only a new row on the element whose rows are on display changes the visible layout, so
        // only that one sets the flag passed on below.
        if (layerCreated && e == withRows)
            newRow = true;
    }
    if (changed)
        doc.NotifyFilterLayersChanged(0, newRow ? 4 : 0, CDpiHelper::ScaleYStep(17));
    if (newOnTarget)
        doc.NotifySelectedPropertiesChanged(0);
    return changed;
}

bool AddFilterLayer(CTDocument& doc, const ElementPtr& target, ElementList* added)
{
    std::vector<LayerPropertyPtr> filters =
        TakeLayerPreviews(doc, target, kFilter, added, [](CPropertyController* c, const CLayerProperty& preview) {
            // Filter types are numbered upwards from FilterSelector, so the difference is the
            // filter's index: a preview of type FilterSelector + 3 is recreated with index 3.
            return CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector,
                                                       preview.GetPropertyType() - PropertyTypeId::FilterSelector);
        });
    // When no filter was made or the command fails, added is emptied, so the caller never sees
    // elements that received nothing. The previews have been used up by then in either case.
    if (filters.empty() || !RunAddFilterLayerPropertyCommand(CommandSupport::SharedDocument(doc), std::move(filters))) {
        if (added)
            added->clear();
        return false;
    }
    return true;
}

void PreviewAudioEffect(CTDocument& doc, const ElementPtr& target)
{
    // Sets only the highlight and stores no effect, which is why the drop takes the effect as an
    // argument.
    for (const ElementPtr& e : CollectDropTargets(doc, target, kAudioEffect))
        e->SetDropTarget(1);
}

bool AddAudioEffect(CTDocument& doc, const ElementPtr& target, int effect)
{
    if (effect != 0 && effect != 1)
        return false;
    // Elements without sound, or with no enabled audio property, are left out; if none remain, no
    // command is run and the result is false.
    ElementList with;
    for (const ElementPtr& e : CollectDropTargets(doc, target, kAudioEffect))
        if (e->HasAudio() && e->GetController() && e->GetController()->GetEnabledAudioProperty())
            with.push_back(e);
    return !with.empty() && RunAudioEffectAddCommand(CommandSupport::SharedDocument(doc), std::move(with), effect);
}

bool PreviewClipSpeed(CTDocument& doc, const ElementPtr& target)
{
    bool made = false;
    bool update = false;
    for (const ElementPtr& e : CollectDropTargets(doc, target, kClipSpeed)) {
        CPropertyController* c = e->GetController();
        if (!c)
            continue;
        int created = 0;
        if (c->UpdateClipSpeedDropPreview(&created))
            made = true;
        if (made && e == target)
            update = true;
    }
    // The row notification depends on the pointed element holding a preview, not merely on some
    // other selected element having got one.
    CPropertyController* pointed = target ? target->GetController() : nullptr;
    if (made && pointed && pointed->GetDropPreview())
        NotifyClipSpeedAdded(doc, 0, CDpiHelper::ScaleYStep(17));
    if (update)
        doc.NotifySelectedPropertiesChanged(0);
    return made;
}

bool AddClipSpeed(CTDocument& doc, const ElementPtr& target, ElementList* added)
{
    std::vector<LayerPropertyPtr> speeds =
        TakeLayerPreviews(doc, target, kClipSpeed, added, [](CPropertyController* c, const CLayerProperty&) {
            return CPropertyController::CreateProperty(c, PropertyTypeId::ClipSpeed);
        });
    // Clears the previews across the document, whether or not any property was made from them.
    doc.ClearDropPreview(kClipSpeed, 0.0, nullptr);
    // The same contract as for filters: on failure added comes back empty along with false.
    if (speeds.empty() || !RunNewCommand<CCommandAddClipSpeedLayerProperty>(CommandSupport::SharedDocument(doc),
                                                                            std::move(speeds))) {
        if (added)
            added->clear();
        return false;
    }
    return true;
}

bool PreviewBehavior(CTDocument& doc, const ElementPtr& target, int preset)
{
    bool made = false;
    bool update = false;
    for (const ElementPtr& e : CollectDropTargets(doc, target, kBehavior)) {
        CPropertyController* c = e->GetController();
        CBehaviorPropertyController* b = c ? c->GetBehaviorController() : nullptr;
        if (!b)
            continue;
        // The highlight is set before the preset is tried, so a target with a behaviour controller
        // lights up even when PreviewDrop returns false.
        e->SetDropTarget(1);
        if (b->PreviewDrop(preset, e->GetRect()))
            made = true;
        if (made && e == target)
            update = true;
    }
    if (update)
        doc.NotifyBehaviorsChanged();
    return made;
}

bool AddBehavior(CTDocument& doc, const ElementPtr& target)
{
    return target && BehaviorEdits::AddBehavior(doc, target);
}

// The range test includes the start and excludes the end, with a tolerance of 1e-6. For an element
// from 2 to 5, t = 2 is taken and t = 5 is not, so where two elements meet only the later one
// takes the preset.
bool PreviewAnimation(CTDocument& doc, const ElementPtr& target, double t, int preset)
{
    bool made = false;
    for (const ElementPtr& e : CollectDropTargets(doc, target, kAnimation)) {
        // Only an element whose range holds the pointer's time takes it.
        if (!(e->GetBeginTime() <= t + 1e-6 && e->GetEndTime() > t + 1e-6))
            continue;
        e->SetDropTarget(1);
        CPropertyController* c = e->GetController();
        CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
        if (a && a->PreviewDrop(preset, t, e->GetBodyRect()))
            made = true;
    }
    if (made)
        NotifyAnimationsChanged(doc);
    return made;
}

bool AddAnimation(CTDocument& doc, const ElementPtr& target)
{
    // No time or preset is passed on; the drop has only the document and the target to work from.
    return DocumentOperations::AddAnimation(doc, target);
}

} // namespace LibraryDrops
