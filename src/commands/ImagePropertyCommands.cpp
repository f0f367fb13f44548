/*
 * Carries out the undoable changes to placement, text, blend mode and annotation values. The
 * update commands keep their own copies of the value before and after; their edit is already on
 * screen, so Execute only marks the project, and a later store writes the chosen copy back,
 * refitted to the current canvas. The reset and annotation commands set their values themselves,
 * and the reset also records which animations it exchanged. The shared helpers at the top make the
 * copies, merge rotation steps and choose the notification.
 */
#include "commands/ImagePropertyCommands.h"

#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/TimeCompare.h"
#include "model/elements/CTMedia.h"

namespace {

// Makes a separate property of the given type and copies the value into it, so later changes to
// the original do not reach the command. The cast is unchecked, so the type id must belong to the
// template type; the two wrappers below keep that pairing in one place.
template <typename Property>
std::shared_ptr<Property> copyAs(int type, CPropertyController* controller, const Property& value)
{
    auto copy = std::static_pointer_cast<Property>(CPropertyController::CreateProperty(controller, type));
    copy->CopyFrom(value);
    return copy;
}

ImagePropertyPtr copyFor(CPropertyController* controller, const CImageProperty& value)
{
    return copyAs(PropertyTypeId::Image, controller, value);
}

TextPropertyPtr textCopyFor(CPropertyController* controller, const CTextProperty& value)
{
    return copyAs(PropertyTypeId::Text, controller, value);
}

// An edit that is already on screen only marks the project when made.
bool markEdit(const ElementPtr& element)
{
    // Without an element or its controller the edit is refused and the project stays unmarked.
    if (!element || !element->GetController())
        return false;
    MarkProjectModified();
    return true;
}

// A newer edit takes the older one's place in the history only when it is
// a step of the same rotation spin button on the same element at the same
// time; the older one then keeps the newer value.
template <typename Property>
bool mergeRotationStep(const ElementPtr& element, double time, const CCommandUpdateImageProperty::RotationFlags& flags,
                       Property* after, const ElementPtr& newerElement, double newerTime,
                       const CCommandUpdateImageProperty::RotationFlags& newerFlags, const Property* newerAfter)
{
    // The element must be the same object, and the times are compared with TimesEqual instead of
    // plain equality.
    if (newerElement != element || !TimesEqual(newerTime, time) || !after || !newerAfter)
        return false;
    // One axis flagged in both edits is enough. Steps flagged on different axes share none and
    // stay separate edits.
    for (size_t axis = 0; axis < flags.size(); ++axis)
        if (flags[axis] && newerFlags[axis]) {
            // Only the later value moves over, and the older edit keeps its starting value. Steps
            // from 10 to 11 and from 11 to 12 degrees become one edit from 10 to 12, which a
            // single undo takes back to 10.
            after->CopyFrom(*newerAfter);
            return true;
        }
    return false;
}

// The open project's canvas size comes first; the document's general canvas values serve when
// there is no current project.
QSize currentCanvas()
{
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    if (auto project = CProject::Current())
        return QSize(project->canvasWidth, project->canvasHeight);
    return QSize(canvas.width, canvas.height);
}

// An annotation's change shows as a new blend; the others' as a new image.
void notifyImageChange(CTElement& element, const void* window)
{
    DocumentPtr doc = element.GetDocument();
    if (!doc)
        return;
    if (element.GetController() && element.GetController()->GetAnnotationProperty())
        NotifyBlendModeChanged(*doc, window);
    else
        NotifyImagePropertyChanged(*doc, &element, window);
}

} // namespace

CCommandUpdateImageProperty::CCommandUpdateImageProperty(ElementPtr element, double time, RotationFlags flags,
                                                         const CImageProperty& before, const CImageProperty& after)
    : element_(std::move(element)), time_(time), flags_(flags)
{
    CPropertyController* controller = element_ ? element_->GetController() : nullptr;
    before_ = copyFor(controller, before);
    after_ = copyFor(controller, after);
}

bool CCommandUpdateImageProperty::Execute()
{
    return markEdit(element_);
}

bool CCommandUpdateImageProperty::Merge(const CCommandUpdateImageProperty& newer)
{
    return mergeRotationStep(element_, time_, flags_, after_.get(), newer.element_, newer.time_, newer.flags_,
                             newer.after_.get());
}

// Prepares a recorded placement for the canvas and preview size in force now, which may differ
// from those at the time of the edit. Images and videos get a fitted copy, so the recorded value
// stays as it was. A null value, an element that is not media, or one of another type gets the
// same pointer back, not a copy.
ImagePropertyPtr CCommandUpdateImageProperty::FitToProject(const CTElement& element, const ImagePropertyPtr& value)
{
    const auto* media = dynamic_cast<const CTMedia*>(&element);
    if (!value || !media
        || (element.GetTypeCode() != ElementTypeCode::Image && element.GetTypeCode() != ElementTypeCode::Video))
        return value;
    ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    float factor = canvas.previewScale;
    if (auto project = CProject::Current()) {
        canvas.width = project->canvasWidth;
        canvas.height = project->canvasHeight;
        factor = project->scaleChoice.factor;
    }
    auto fitted = copyFor(value->GetOwner(), *value);
    const QSize preview = media->GetPreviewSize(factor);
    // The picture keeps its size in pixels and is centred on the canvas.
    const int p = int(float(fitted->matrixWidth) * fitted->internalScaleX);
    const int q = int(float(fitted->matrixHeight) * fitted->internalScaleY);
    // The matrix takes the preview's size, and the scale makes up the difference. A matrix width
    // of 640 at scale 1.5 shows 960 pixels; with a preview width of 320 the scale becomes 3, again
    // 960. A preview with a zero side is left out because it would be divided by, and the old
    // matrix and scale then stay.
    if (preview.width() != 0 && preview.height() != 0) {
        fitted->internalScaleX = float(p) / float(preview.width());
        fitted->internalScaleY = float(q) / float(preview.height());
        fitted->matrixWidth = preview.width();
        fitted->matrixHeight = preview.height();
    }
    // Half of the space left over goes before the picture: 960 pixels on a canvas 1920 wide give
    // an offset of 480. A picture wider than the canvas gets a negative offset, so it overhangs on
    // both sides.
    fitted->internalOffsetX = (canvas.width - p) / 2;
    fitted->internalOffsetY = (canvas.height - q) / 2;
    // The canvas size used for the fit is kept with the value, so the offsets can be read against
    // it.
    fitted->fitCanvasWidth = canvas.width;
    fitted->fitCanvasHeight = canvas.height;
    return fitted;
}

void CCommandUpdateImageProperty::store(const ImagePropertyPtr& value)
{
    CPropertyController* controller = element_ ? element_->GetController() : nullptr;
    if (!controller)
        return;
    // The preview value is dropped before the stored one is written, so the value from the live
    // edit does not stay on the controller beside it.
    controller->SetPreviewImageProperty(nullptr);
    // The fitted copy is a temporary that this statement owns, so the plain pointer is good only
    // for the length of the call.
    controller->StoreImagePropertyAt(time_, FitToProject(*element_, value).get());
    notifyImageChange(*element_, nullptr);
    MarkProjectModified();
}

// The actions are not applied here; they run only through apply. An empty list is refused.
bool CCommandBatchUpdateImageProperty::Execute()
{
    if (actions_.empty())
        return false;
    notify();
    MarkProjectModified();
    return true;
}

void CCommandBatchUpdateImageProperty::apply(bool undo)
{
    // Empty entries are passed over. The actions run in list order in both directions, and
    // listeners hear of them once, after the last one.
    for (const ImagePropertyActionPtr& action : actions_)
        if (action)
            action->Apply(undo, time_);
    notify();
    MarkProjectModified();
}

void CCommandBatchUpdateImageProperty::notify() const
{
    // One notification stands for the whole batch. It goes to the document of the first action
    // whose element has one, and the search ends there.
    for (const ImagePropertyActionPtr& action : actions_)
        if (action && action->element)
            if (DocumentPtr doc = action->element->GetDocument()) {
                NotifyBatchImagePropertyChanged(*doc);
                return;
            }
}

CCommandUpdateTextProperty::CCommandUpdateTextProperty(ElementPtr element, double time,
                                                       CCommandUpdateImageProperty::RotationFlags flags,
                                                       const CTextProperty& before, const CTextProperty& after)
    : element_(std::move(element)), time_(time), flags_(flags)
{
    CPropertyController* controller = element_ ? element_->GetController() : nullptr;
    before_ = textCopyFor(controller, before);
    after_ = textCopyFor(controller, after);
}

bool CCommandUpdateTextProperty::Execute()
{
    return markEdit(element_);
}

// Unlike the image version, this returns a fresh copy for every value that is not null, and it
// only centres the text without touching its scale.
TextPropertyPtr CCommandUpdateTextProperty::FitToProject(const TextPropertyPtr& value)
{
    if (!value)
        return value;
    TextPropertyPtr fitted = textCopyFor(value->GetOwner(), *value);
    const QSize canvas = currentCanvas();
    const CTextStyleData* style = fitted->GetStyle().get();
    // The edit frame's size comes from the style and the offsets belong to the transform, so with
    // either one missing the copy goes back unchanged.
    if (CImageProperty* t = fitted->GetTransform().get(); t && style) {
        // An edit frame 300 wide on a canvas 1280 wide gets an offset of 490, which leaves the
        // same space on both sides.
        t->internalOffsetX = (canvas.width() - style->editFrameWidth) / 2;
        t->internalOffsetY = (canvas.height() - style->editFrameHeight) / 2;
        t->fitCanvasWidth = canvas.width();
        t->fitCanvasHeight = canvas.height();
    }
    return fitted;
}

void CCommandUpdateTextProperty::store(const TextPropertyPtr& value)
{
    CPropertyController* controller = element_ ? element_->GetController() : nullptr;
    if (!controller)
        return;
    // As with images, the preview value goes before the refitted text is stored at the edit's
    // time.
    controller->SetPreviewTextProperty(nullptr);
    controller->StoreTextPropertyAt(time_, FitToProject(value).get());
    if (DocumentPtr doc = element_->GetDocument())
        NotifyImagePropertyChanged(*doc, element_.get(), nullptr);
    MarkProjectModified();
}

// The blend mode is one value on the controller and not tied to a time, so no animation is
// involved. The window is only handed on to the notification.
bool CCommandUpdateImageBlendMode::set(int mode, const void* window)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    if (!c)
        return false;
    c->blendMode = mode;
    notifyImageChange(*element_, window);
    MarkProjectModified();
    return true;
}

CCommandResetImagePropertyValue::CCommandResetImagePropertyValue(ElementPtr element, double time,
                                                                 const CImageProperty& before, int blendBefore,
                                                                 const CImageProperty& after, int blendAfter)
    : element_(std::move(element)), time_(time), blendBefore_(blendBefore), blendAfter_(blendAfter)
{
    CPropertyController* controller = element_ ? element_->GetController() : nullptr;
    before_ = copyFor(controller, before);
    after_ = copyFor(controller, after);
}

bool CCommandResetImagePropertyValue::Execute()
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    DocumentPtr doc = element_ ? element_->GetDocument() : nullptr;
    if (!c || !doc)
        return false;
    c->SetPreviewImageProperty(after_.get());
    // The lists are emptied before they are filled, so they describe this run alone and undo does
    // not act on animations from an earlier one.
    removed_.clear();
    added_.clear();
    // This step goes through applyAt so that the text variant can use its own controller call
    // while the rest of the reset stays shared.
    applyAt(*c, time_, after_.get(), removed_, added_);
    c->blendMode = blendAfter_;
    // The reset notification is sent only when animations were taken out; the general change
    // notification follows in either case.
    if (!removed_.empty())
        NotifyImagePropertyReset(*doc);
    NotifyImagePropertyChanged(*doc, element_.get(), nullptr);
    MarkProjectModified();
    return true;
}

void CCommandResetImagePropertyValue::Undo()
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    DocumentPtr doc = element_ ? element_->GetDocument() : nullptr;
    if (!c || !doc)
        return;
    c->SetPreviewImageProperty(before_.get());
    // Two empty lists mean that the reset exchanged no animations, so the old value is simply
    // stored at its time. Otherwise the animations themselves hold the old state, and exchanging
    // them brings it back without storing a value.
    if (removed_.empty() && added_.empty()) {
        restoreAt(*c, time_, before_.get());
    } else if (CAnimationPropertyController* a = c->GetAnimationController()) {
        doc->Select(0);
        // What the reset added goes out before what it removed returns, so the two sets do not
        // stand on the controller together.
        for (const PropertyPtr& p : added_)
            a->RemoveAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
        for (const PropertyPtr& p : removed_)
            a->AddAnimation(std::dynamic_pointer_cast<CAnimationProperty>(p));
        NotifyImagePropertyReset(*doc);
    }
    // The blend mode lies outside the animations, so it is set back on both paths.
    c->blendMode = blendBefore_;
    NotifyImagePropertyChanged(*doc, element_.get(), nullptr);
    MarkProjectModified();
}

void CCommandResetImagePropertyValue::applyAt(CPropertyController& c, double t, const CImageProperty* value,
                                              std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added)
{
    c.ApplyImagePropertyAt(t, value, removed, added);
}

// Storing reports no exchanged animations, which fits its one use: Undo comes here only when there
// were none.
void CCommandResetImagePropertyValue::restoreAt(CPropertyController& c, double t, const CImageProperty* value)
{
    c.StoreImagePropertyAt(t, value);
}

void CCommandResetTextImagePropertyCommonValue::applyAt(CPropertyController& c, double t,
                                                        const CImageProperty* value,
                                                        std::vector<PropertyPtr>& removed,
                                                        std::vector<PropertyPtr>& added)
{
    c.ApplyTextImagePropertyAt(t, value, removed, added);
}

void CCommandResetTextImagePropertyCommonValue::restoreAt(CPropertyController& c, double t,
                                                          const CImageProperty* value)
{
    // No animation held the time when the reset was made, so this only
    // stores the value; the lists stay empty.
    std::vector<PropertyPtr> removed, added;
    c.ApplyTextImagePropertyAt(t, value, removed, added);
}

CCommandResetAnnotationPropertyValue::CCommandResetAnnotationPropertyValue(ElementPtr element, Values before,
                                                                           Values after)
    : element_(std::move(element)), before_(std::move(before)), after_(std::move(after))
{
    CPropertyController* controller = element_ ? element_->GetController() : nullptr;
    // The loop goes over pointers to the two members, so the copies replace the placements in the
    // command itself. A missing placement stays empty, and apply refuses it later.
    for (Values* v : {&before_, &after_})
        if (v->placement)
            v->placement = copyFor(controller, *v->placement);
}

bool CCommandResetAnnotationPropertyValue::apply(const Values& values)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    CAnnotationProperty* annotation = c ? c->GetAnnotationProperty().get() : nullptr;
    DocumentPtr doc = element_ ? element_->GetDocument() : nullptr;
    // Everything is checked before the first write, so a refused call leaves the element as it
    // was.
    if (!annotation || !doc || !values.placement)
        return false;
    c->SetPreviewImageProperty(values.placement.get());
    // The annotation is handed the command's own placement object, while the preview call above
    // gets just a plain pointer to it.
    annotation->SetImageProperty(values.placement);
    // The degree has to be in place before the mosaic is updated, or the update would run with the
    // old one.
    annotation->degree = values.mosaicDegree;
    annotation->UpdateMosaic();
    c->blendMode = values.blendMode;
    NotifyBlendModeChanged(*doc, nullptr);
    MarkProjectModified();
    return true;
}
