/*
 * Looks up which caption or text element is being edited by scanning the document's elements on
 * each call; the edit flags on the elements are the state that is read and written. The two
 * functions that move caption editing first take the rectangle of the element in edit mode, then
 * clear the captions' flags, then set the new one, and return the union of both rectangles. The
 * animation functions go from each selected image or video through its controllers and pass over
 * an element that has none.
 */
#include "document/EditModeQueries.h"

#include "model/controllers/CPropertyController.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "model/properties/CAnimationProperty.h"

namespace EditModeQueries {

namespace {

constexpr double kEps = 1e-6;

double playheadTime(const CTDocument& doc)
{
    // A document without a playhead item counts as standing at time 0.
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

} // namespace

std::shared_ptr<CTElement> GetEditingTextElement(CTDocument& doc)
{
    ElementList texts;
    doc.CollectByType(texts, ElementTypeCode::Text, true);
    if (texts.size() == 1)
        return texts.front()->IsInEditMode() ? texts.front() : nullptr;
    // With no text selected the loop has nothing to do, and the result is null as well.
    for (const ElementPtr& t : texts)
        t->SetEditMode(0);
    return nullptr;
}

std::shared_ptr<CTElement> CaptionAtTime(const CTDocument& doc, double t, bool editingOnly)
{
    ElementList captions;
    doc.CollectByType(captions, ElementTypeCode::Caption, false);
    for (const ElementPtr& c : captions) {
        // Both tests lean to the later caption at a shared border. At t = 2.0 a caption ending at
        // 2.0 is passed over (2.0 < 2.000001), while one beginning at 2.0 is taken.
        if (c->GetBeginTime() >= t + kEps || c->GetEndTime() < t + kEps)
            continue;
        if (editingOnly && (!c->IsSelected() || !c->IsInEditMode()))
            continue;
        if (c->IsEnabled())
            return c;
    }
    return nullptr;
}

std::shared_ptr<CTElement> GetElementInEditMode(const CTDocument& doc)
{
    ElementList all;
    doc.CollectElements(all);
    for (const ElementPtr& e : all) {
        const int type = e->GetTypeCode();
        if ((type == ElementTypeCode::Caption || type == ElementTypeCode::Text) && e->IsInEditMode())
            return e;
    }
    return nullptr;
}

namespace {
// Every caption but `kept` leaves edit mode; the area of the element that
// was being edited.
TRect endCaptionEditsBut(CTDocument& doc, const ElementPtr& kept)
{
    TRect changed;
    // The rectangle has to be read before the loop below, because the lookup goes by the edit flag
    // that the loop clears.
    if (ElementPtr editing = GetElementInEditMode(doc))
        changed = editing->GetViewRect();
    ElementList captions;
    doc.CollectByType(captions, ElementTypeCode::Caption, false);
    for (const ElementPtr& c : captions)
        if (c != kept)
            c->SetEditMode(0);
    return changed;
}
} // namespace

TRect MoveCaptionEditToPlayhead(CTDocument& doc)
{
    TRect changed = endCaptionEditsBut(doc, nullptr);
    if (ElementPtr c = CaptionAtTime(doc, playheadTime(doc), false)) {
        changed = changed.United(c->GetViewRect());
        c->SetEditMode(1);
    }
    return changed;
}

TRect StartCaptionEdit(CTDocument& doc, const ElementPtr& caption)
{
    // These refusals come before any change, so an edit already under way in another caption goes
    // on.
    if (!caption || caption->GetTypeCode() != ElementTypeCode::Caption || !caption->IsEnabled())
        return TRect();
    const TRect changed = endCaptionEditsBut(doc, caption);
    caption->Select(true);
    caption->SetEditMode(1);
    return changed.United(caption->GetViewRect());
}

void LayoutAnimationMarkers(CTDocument& doc)
{
    const double t = playheadTime(doc);
    for (int type : {ElementTypeCode::Image, ElementTypeCode::Video}) {
        ElementList selected;
        doc.CollectByType(selected, type, true);
        for (const ElementPtr& e : selected)
            if (CPropertyController* c = e->GetController())
                if (CAnimationPropertyController* a = c->GetAnimationController())
                    a->MarkCurrentEnd(t);
    }
}

TRect GetSelectedAnimationBarsRect(const CTDocument& doc)
{
    TRect area;
    for (int type : {ElementTypeCode::Image, ElementTypeCode::Video}) {
        ElementList selected;
        doc.CollectByType(selected, type, true);
        for (const ElementPtr& e : selected)
            if (const CPropertyController* c = e->GetController())
                if (const CAnimationPropertyController* a = c->GetAnimationController())
                    for (const AnimationPtr& animation : a->GetAnimations())
                        area = area.United(animation->GetBarRect());
    }
    return area;
}

} // namespace EditModeQueries
