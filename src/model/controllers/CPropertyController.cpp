/*
 * Keeps the properties that decide how one timeline element looks and sounds, and adjusts them
 * when the element moves, changes length or speed, or gains or loses a freeze frame. The
 * constructor picks the parts by the element's type code, and later methods test those pointers,
 * so an unset part means the feature does not apply. Ranged properties sit in an ordered list of
 * rows, found by type, and rows and drop previews are edited through it. Length changes go to the
 * owner first, and the rows, animations, transitions and sound are then fitted to its new times.
 * Reads of the look at a time try the animations before the base property, and writes go to the
 * base, the animations or both. Undo data replays an edit through these same methods.
 */
#include "model/controllers/CPropertyController.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"
#include "model/elements/CTElement.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

// A null owner counts as type 0. The static casts below are unchecked, so each type id passed to
// CreateProperty must yield the class it is cast to.
CPropertyController::CPropertyController(CTElement* owner)
    : owner_(owner), link_(std::make_shared<ControllerLink>())
{
    // The link is shared and holds a plain pointer back to this controller, which is why the
    // destructor has to clear it.
    link_->controller = this;
    const int type = owner_ ? owner_->GetTypeCode() : 0;
    if (type == ElementTypeCode::Image || type == ElementTypeCode::Video)
        imageProperty_ = std::static_pointer_cast<CImageProperty>(CreateProperty(this, PropertyTypeId::Image));
    if (type == ElementTypeCode::Image || type == ElementTypeCode::Video || type == ElementTypeCode::Text)
        transitionController_ = std::make_unique<CTransitionPropertyController>(this);
    if (type == ElementTypeCode::Video)
        freezeFrameController_ = std::make_unique<CFreezeFramePropertyController>(this);
    if (type == ElementTypeCode::Image || type == ElementTypeCode::Video || type == ElementTypeCode::Text)
        animationController_ = std::make_unique<CAnimationPropertyController>(this);
    if (type == ElementTypeCode::Image || type == ElementTypeCode::Video || type == ElementTypeCode::Text)
        behaviorController_ = std::make_unique<CBehaviorPropertyController>(this);
    // HasAudio is asked once, at construction. A video that reports no sound then has a null
    // audioProperty_, and the audio steps further down are skipped for it.
    if (type == ElementTypeCode::Audio || (type == ElementTypeCode::Video && owner_->HasAudio()))
        audioProperty_ = std::static_pointer_cast<CAudioProperty>(CreateProperty(this, PropertyTypeId::Audio));
    if (type == ElementTypeCode::Annotation)
        annotationProperty_ = std::static_pointer_cast<CAnnotationProperty>(CreateProperty(this, PropertyTypeId::Annotation));
    if (type == ElementTypeCode::Text) {
        // The text is placed through its own transform: the paths that ask
        // for the image property find that one.
        textProperty_ = std::static_pointer_cast<CTextProperty>(CreateProperty(this, PropertyTypeId::Text));
        imageProperty_ = textProperty_->GetTransform();
    }
}

CPropertyController::~CPropertyController()
{
    // Whoever still holds the shared link reads null from here on instead of a pointer to a
    // destroyed controller.
    link_->controller = nullptr;
}

// The meaning of arg depends on the type: it is handed on for filters, animations, transitions and
// behaviours and ignored for the rest. A type with no case gives null, so a caller passing a type
// it did not choose itself must test the result.
PropertyPtr CPropertyController::CreateProperty(CPropertyController* controller, int type, int arg)
{
    switch (type) {
    case PropertyTypeId::Image:
        return std::make_shared<CImageProperty>(controller);
    case PropertyTypeId::FilterSelector:
        return CreateFilterProperty(controller, arg);
    case PropertyTypeId::ClipSpeed:
        return std::make_shared<CClipSpeedProperty>(controller);
    case PropertyTypeId::FreezeFrame:
        return std::make_shared<CFreezeFrameProperty>(controller);
    case PropertyTypeId::ImageAnimation:
        return std::make_shared<CImageAnimationProperty>(controller, arg);
    case PropertyTypeId::Audio:
        return std::make_shared<CAudioProperty>(controller);
    // A negative arg is raised to 0, so the default-like value -1 creates the same transition as
    // 0.
    case PropertyTypeId::Transition:
        return std::make_shared<CTransitionProperty>(controller, std::max(arg, 0));
    case PropertyTypeId::Annotation:
        return std::make_shared<CAnnotationProperty>(controller);
    case PropertyTypeId::Text:
        return std::make_shared<CTextProperty>(controller);
    case PropertyTypeId::TextAnimation:
        return std::make_shared<CTextAnimationProperty>(controller, arg);
    case PropertyTypeId::Behavior:
        return std::make_shared<CBehaviorProperty>(controller, arg);
    default:
        return nullptr;
    }
}

// The row is built but not put into layers_; the caller appends or inserts it. Its free ranges are
// computed at once, so it can be asked for room while still empty.
LayerPtr CPropertyController::MakeLayer(int layerType)
{
    auto layer = std::make_shared<CPropertyLayer>(this, layerType);
    layer->RebuildFreeRanges();
    return layer;
}

void CPropertyController::AppendLayer(const LayerPtr& layer)
{
    InsertLayer(layer, int(layers_.size()));
}

// Keeps a clip-speed row that is last in last place. With rows A, B, speed (count 3, speedRow 2),
// an index of 2 or more lands at 2, just before the speed row, while index 1 stays 1. Without a
// speed row, or when the new row is itself the speed row, an index past the end appends. Negative
// indexes become 0 and a null layer is ignored.
void CPropertyController::InsertLayer(const LayerPtr& layer, int index)
{
    if (!layer)
        return;
    index = std::max(index, 0);
    const int count = int(layers_.size());
    int speedRow = -1;
    FindLayer(PropertyTypeId::ClipSpeed, &speedRow);
    int row = count;
    if (speedRow >= 0 && layer->GetLayerType() != PropertyTypeId::ClipSpeed)
        row = index >= count - 1 ? speedRow : index;
    else if (index < count)
        row = index;
    layers_.insert(layers_.begin() + row, layer);
    // Only the step from no rows to one row raises the flag here; afterLayersRemoved raises it for
    // the step back to none.
    if (layers_.size() == 1)
        rowsChanged = 1;
}

// Returns the first row of the type. AddLayerProperty reuses a found row, so a type normally has a
// single one. With no match the result is null and rowIndex, if given, is set to -1, so callers
// can rely on it without presetting it.
LayerPtr CPropertyController::FindLayer(int layerType, int* rowIndex) const
{
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i]->GetLayerType() == layerType) {
            if (rowIndex)
                *rowIndex = int(i);
            return layers_[i];
        }
    }
    if (rowIndex)
        *rowIndex = -1;
    return nullptr;
}

// A property joins the existing row of its own type, and index matters only when that row has to
// be made, -1 meaning at the end. Afterwards everything SelectAllProperties covers is deselected,
// the new property included. False is returned for a null property alone.
bool CPropertyController::AddLayerProperty(const LayerPropertyPtr& property, int index)
{
    if (!property)
        return false;
    const int type = property->GetPropertyType();
    LayerPtr layer = FindLayer(type);
    if (!layer) {
        layer = MakeLayer(type);
        if (index == -1)
            AppendLayer(layer);
        else
            InsertLayer(layer, index);
    }
    layer->AddProperty(property);
    SelectAllProperties(false);
    return true;
}

void CPropertyController::RemoveLayerProperty(const LayerPropertyPtr& property)
{
    if (!property)
        return;
    LayerPtr layer = FindLayer(property->GetPropertyType());
    if (!layer)
        return;
    layer->RemoveProperty(property);
    // An emptied row does not stay. For a clip speed the row is already empty at this point, so
    // GetClipSpeedProperty finds nothing in RemoveLayerProperties and the owner's speed is not
    // changed from here.
    if (layer->GetProperties().empty())
        RemoveLayerProperties(layer->GetLayerType());
}

// The index is not checked and must be below the row count. Callers have to run afterLayersRemoved
// once they are done, because the flags are not updated here.
void CPropertyController::dropLayerAt(size_t index)
{
    layers_.erase(layers_.begin() + long(index));
}

// Has to follow any removal of rows. It acts only when none are left; with rows remaining the
// flags stay as they are.
void CPropertyController::afterLayersRemoved()
{
    if (layers_.empty()) {
        rowsChanged = 1;
        rowsShown = 0;
    }
}

// Kind 0 clears all rows, FilterSelector drops the rows of all filters, and any other kind drops
// the one row FindLayer returns, or nothing if there is none.
void CPropertyController::RemoveLayerProperties(int kind)
{
    // This must come before the rows go. GetClipSpeed reads the speed out of its row, so after the
    // erase it would answer 1.0 and the owner would be told of a change from 1.0 to 1.0, keeping
    // its altered length.
    if ((kind == 0 || kind == PropertyTypeId::ClipSpeed) && GetClipSpeedProperty() && owner_)
        owner_->ApplySpeedChange(GetClipSpeed(), 1.0, true);
    if (kind == 0) {
        layers_.clear();
    } else if (kind == PropertyTypeId::FilterSelector) {
        layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                     [](const LayerPtr& l) { return PropertyTypeId::IsFilter(l->GetLayerType()); }),
                      layers_.end());
    } else {
        int row = -1;
        if (FindLayer(kind, &row))
            dropLayerAt(size_t(row));
    }
    afterLayersRemoved();
}

// Selects rows by kind much as RemoveLayerProperties does, but leaves the owner's speed and length
// alone even when the speed row goes. It also takes out all rows of the given type, not just the
// first.
void CPropertyController::DetachLayers(int kind)
{
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                 [kind](const LayerPtr& l) {
                                     const int type = l->GetLayerType();
                                     return kind == 0 || type == kind
                                            || (kind == PropertyTypeId::FilterSelector && PropertyTypeId::IsFilter(type));
                                 }),
                  layers_.end());
    afterLayersRemoved();
}

// The row type of a filter is its index plus 3, the same mapping UpdateFilterDropPreview uses, so
// filter 2 looks for a row of type 5. No row yet counts as room, since a new one can be made.
bool CPropertyController::HasRoomForFilter(int filterIndex) const
{
    LayerPtr layer = FindLayer(filterIndex + 3);
    return !layer || !layer->GetFreeRanges().empty();
}

// Only the first property of the speed row is looked at. A drop preview does not count, so a speed
// that is merely being dragged over the element leaves GetClipSpeed at 1.0.
CClipSpeedProperty* CPropertyController::GetClipSpeedProperty() const
{
    LayerPtr layer = FindLayer(PropertyTypeId::ClipSpeed);
    if (!layer || layer->GetProperties().empty())
        return nullptr;
    const LayerPropertyPtr& first = layer->GetProperties().front();
    if (first->isDropPreview)
        return nullptr;
    return dynamic_cast<CClipSpeedProperty*>(first.get());
}

double CPropertyController::GetClipSpeed() const
{
    CClipSpeedProperty* speed = GetClipSpeedProperty();
    return speed ? speed->GetSpeed() : 1.0;
}

// The height of one row is scaled first and then multiplied, so three filter rows are exactly
// three times ScaleYStep(17), in step with GetLayerRowsHeight.
int CPropertyController::GetFilterRowsHeight() const
{
    const auto n = std::count_if(layers_.begin(), layers_.end(),
                                 [](const LayerPtr& l) { return PropertyTypeId::IsFilter(l->GetLayerType()); });
    return int(n) * CDpiHelper::ScaleYStep(17);
}

int CPropertyController::GetLayerRowsHeight() const
{
    return int(layers_.size()) * CDpiHelper::ScaleYStep(17);
}

// Kind 0 replaces the contents of out, whereas the other kinds append to it. A caller that gathers
// several kinds into one vector must therefore not ask for 0 after the others.
void CPropertyController::CollectLayers(std::vector<LayerPtr>& out, int kind) const
{
    if (kind == 0) {
        out = layers_;
        return;
    }
    // An annotation is drawn through the mosaic of its own private row.
    if (kind == PropertyTypeId::FilterSelector && annotationProperty_) {
        annotationProperty_->EnsureMosaicLayer();
        const LayerPtr& mosaic = annotationProperty_->GetMosaicLayer();
        // The times are refreshed on each request, and only when the mosaic row holds exactly one
        // property. The early return below keeps the annotation's ordinary rows out of a filter
        // request.
        if (mosaic && mosaic->GetProperties().size() == 1 && owner_)
            mosaic->GetProperties().front()->SetTimes(owner_->GetBeginTime(), owner_->GetEndTime());
        if (mosaic)
            out.push_back(mosaic);
        return;
    }
    for (const LayerPtr& l : layers_) {
        const bool take = kind == PropertyTypeId::FilterSelector ? PropertyTypeId::IsFilter(l->GetLayerType())
                                                                 : l->GetLayerType() == kind;
        if (take)
            out.push_back(l);
    }
}

void CPropertyController::CollectAllLayerProperties(std::vector<LayerPropertyPtr>& out) const
{
    for (const LayerPtr& l : layers_)
        out.insert(out.end(), l->GetProperties().begin(), l->GetProperties().end());
}

// Takes the properties of all rows except the clip speed, without testing IsFilter, so a row of
// any other type would be included as well.
void CPropertyController::CollectFilterProperties(std::vector<LayerPropertyPtr>& out) const
{
    for (const LayerPtr& l : layers_)
        if (l->GetLayerType() != PropertyTypeId::ClipSpeed)
            out.insert(out.end(), l->GetProperties().begin(), l->GetProperties().end());
}

// The order of the result is fixed: the base image property, then the rows from top to bottom,
// then the transitions. For a text the first entry is its transform, because imageProperty_ points
// there.
void CPropertyController::CollectPanelProperties(std::vector<PropertyPtr>& out) const
{
    if (imageProperty_)
        out.push_back(imageProperty_);
    for (const LayerPtr& l : layers_)
        out.insert(out.end(), l->GetProperties().begin(), l->GetProperties().end());
    if (transitionController_)
        transitionController_->CollectTransitions(out, 0);
}

// Reaches the rows, both transitions and the animations; freeze frames and behaviours keep their
// selection. AddLayerProperty uses it with false to clear the selection after an insert.
void CPropertyController::SelectAllProperties(bool selected)
{
    for (const LayerPtr& l : layers_)
        for (const LayerPropertyPtr& p : l->GetProperties())
            p->Select(selected ? 1 : 0);
    if (transitionController_)
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr t = transitionController_->GetTransition(which))
                t->Select(selected ? 1 : 0);
    if (animationController_) {
        for (const AnimationPtr& a : animationController_->GetAnimations())
            a->Select(selected ? 1 : 0);
        // Runs after the flags of the single animations are set, so the animation controller's own
        // idea of the selection is updated last.
        animationController_->UpdateSelection(nullptr);
    }
    // Sound points are only ever deselected here; selecting everything leaves them as they were.
    if (!selected && audioProperty_)
        audioProperty_->DeselectControlPoints();
}

// Copies a part only where both controllers have it, so copying between element types carries over
// what they share. The rows are the exception: they are replaced as a whole.
void CPropertyController::CopyFrom(const CPropertyController& other)
{
    // Without this test a self-copy would clear layers_ and then loop over the same, now empty,
    // list, losing all rows.
    if (&other == this)
        return;
    if (imageProperty_ && other.imageProperty_)
        imageProperty_->CopyFrom(*other.imageProperty_);
    // An annotation's placement lives in its annotation property; its own
    // values are not copied here.
    if (annotationProperty_ && other.annotationProperty_ && annotationProperty_->GetImageProperty() &&
        other.annotationProperty_->GetImageProperty())
        annotationProperty_->GetImageProperty()->CopyFrom(*other.annotationProperty_->GetImageProperty());
    blendMode = other.blendMode;
    layers_.clear();
    for (const LayerPtr& source : other.layers_) {
        LayerPtr layer = MakeLayer(source->GetLayerType());
        AppendLayer(layer);
        layer->CopyPropertiesFrom(source->GetProperties());
        // MakeLayer computed the free ranges while the row was empty. They have to be rebuilt now,
        // or the row would report the copied properties' time as free.
        layer->RebuildFreeRanges();
    }
    if (freezeFrameController_ && other.freezeFrameController_)
        freezeFrameController_->CopyFrom(*other.freezeFrameController_);
    if (animationController_ && other.animationController_)
        animationController_->CopyFrom(*other.animationController_);
    if (behaviorController_ && other.behaviorController_)
        behaviorController_->CopyFrom(*other.behaviorController_);
    if (transitionController_ && other.transitionController_)
        transitionController_->CopyFrom(*other.transitionController_);
    // A switched-off sound is not carried over: the copy keeps its own.
    if (audioProperty_ && other.audioProperty_ && other.audioProperty_->enabled)
        audioProperty_->CopyFrom(*other.audioProperty_);
}

// Writes the rows in their current order. The stored index is the position in that order, but
// readLayers does not read it back and relies on the order of the array.
void CPropertyController::WriteJson(Json::Value& object) const
{
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < layers_.size(); ++i) {
        Json::Value entry(Json::objectValue);
        entry[K::kIndex] = int(i);
        layers_[i]->WriteJson(entry);
        list.append(std::move(entry));
    }
    object[K::kLayers] = std::move(list);
}

namespace {
// Shared loop of the three readers, which differ in the type shift, the speed-row rule and the
// callback that fills a row. Rows are added to those already present. If the list is missing or is
// no array, nothing is added.
template <typename ReadFn>
void readLayers(CPropertyController& c, const Json::Value& object, int typeShift, bool legacySpeed, ReadFn read)
{
    const Json::Value& list = object[K::kLayers];
    if (!list.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        // A missing type counts as 0 before the shift. With a shift of 101, a stored 104 becomes
        // 3, which is the row type of filter 0.
        int type = entry.get(K::kLayerType, 0).asInt() - typeShift;
        // Generation-4 files keep the clip-speed row under 32.
        if (legacySpeed && type == PropertyTypeId::ColorPass)
            type = PropertyTypeId::ClipSpeed;
        LayerPtr layer = c.MakeLayer(type);
        // AppendLayer slips a row in before an existing speed row, so the speed row ends up last
        // wherever the file listed it. The row joins the list before its contents are read.
        c.AppendLayer(layer);
        read(*layer, entry);
    }
}
} // namespace

// The fit afterwards is part of reading: the rows hold the file's raw times until it has run.
void CPropertyController::ReadJson(const Json::Value& object)
{
    readLayers(*this, object, 0, false, [](CPropertyLayer& l, const Json::Value& e) { l.ReadJson(e); });
    fitReadLayersToOwner();
}

void CPropertyController::ReadJsonLegacy(const Json::Value& object)
{
    readLayers(*this, object, 0, true, [](CPropertyLayer& l, const Json::Value& e) { l.ReadJsonV4(e); });
    fitReadLayersToOwner();
}

// This generation stores the row types 101 higher than the current ones; the shift brings them
// back before the rows are made.
void CPropertyController::ReadJsonV3(const Json::Value& object)
{
    readLayers(*this, object, 101, false, [](CPropertyLayer& l, const Json::Value& e) { l.ReadJsonV3(e); });
    fitReadLayersToOwner();
}

void CPropertyController::fitReadLayersToOwner()
{
    // A damaged file can give a property a time that is not finite or an
    // end before its begin.  Such a filter goes; the clip speed (whose row
    // would change the element's length) is laid over the element.
    if (!owner_)
        return;
    const double b = owner_->GetBeginTime(), e = owner_->GetEndTime();
    // Walks from the last row to the first, so that dropping row i does not move the rows still to
    // be visited.
    for (size_t i = layers_.size(); i-- > 0;) {
        const LayerPtr layer = layers_[i];
        bool changed = false;
        // Loops over a copy of the list, because RemoveProperty below takes entries out of the
        // row's own list while the loop runs.
        for (const LayerPropertyPtr& p : std::vector<LayerPropertyPtr>(layer->GetProperties())) {
            const double pb = p->GetBeginTime(), pe = p->GetEndTime();
            // A property with finite times in the right order stays untouched. One running from 5
            // to 3 fails the last test: as a filter it is removed, and as a clip speed on an
            // element from 2 to 8 it becomes 2 to 8.
            if (std::isfinite(pb) && std::isfinite(pe) && !IsStrictlyBefore(pe, pb))
                continue;
            changed = true;
            // A clip speed can only be laid over the element if the element's own times are
            // finite; otherwise it is removed like a filter.
            if (p->GetPropertyType() != PropertyTypeId::ClipSpeed || !std::isfinite(b) || !std::isfinite(e)) {
                layer->RemoveProperty(p);
                continue;
            }
            // The larger of b and e serves as the end, so that even an element whose end lies
            // before its begin gives a range of length zero and not a reversed one.
            p->SetTimes(b, std::max(b, e));
            p->UpdateDockFlags();
        }
        if (!changed)
            continue;
        // The changed times can alter the order within the row, so sorting comes before the free
        // ranges are worked out again.
        layer->SortProperties();
        layer->RebuildFreeRanges();
        if (layer->GetProperties().empty())
            dropLayerAt(i);
    }
    afterLayersRemoved();
}

void CPropertyController::OnOwnerTimesChanged()
{
    followOwnerTimes();
    if (transitionController_)
        transitionController_->FitToElement(1);
}

// Leaves the transitions to the caller. OnOwnerTimesChanged fits them afterwards, while
// RescaleForSpeed has already dealt with them through OnSpeedChanged and must not have them fitted
// a second time.
void CPropertyController::followOwnerTimes()
{
    if (!owner_)
        return;
    const double b = owner_->GetBeginTime(), e = owner_->GetEndTime();
    for (const LayerPtr& l : layers_) {
        // The row learns the new range first and the free ranges are rebuilt last, after the
        // properties have followed, so that they match both the new bounds and the new property
        // times.
        l->SetOwnerRange(b, e);
        for (const LayerPropertyPtr& p : l->GetProperties())
            p->FollowElementRange(b, e);
        l->RebuildFreeRanges();
    }
    if (animationController_)
        animationController_->OnOwnerTimesChanged(b);
    if (freezeFrameController_)
        freezeFrameController_->OnOwnerTimesChanged(b);
    fitMosaicToOwner();
}

// The mosaic row belongs to the annotation property and is not in layers_, so the row loops miss
// it and it needs this separate step after a move or a resize.
void CPropertyController::fitMosaicToOwner()
{
    // An annotation's mosaic always spans its element.
    const LayerPtr mosaic = annotationProperty_ ? annotationProperty_->GetMosaicLayer() : nullptr;
    if (owner_ && mosaic && !mosaic->GetProperties().empty())
        mosaic->GetProperties().front()->SetTimes(owner_->GetBeginTime(), owner_->GetEndTime());
}

// Shifts the contents by the distance moved and does not refit them, so their lengths are kept.
// OnOwnerTimesChanged is the counterpart for a changed length.
void CPropertyController::OnOwnerMoved()
{
    if (!owner_)
        return;
    const double b = owner_->GetBeginTime(), e = owner_->GetEndTime();
    for (const LayerPtr& l : layers_) {
        // The distance comes from the begin the row still remembers, so it must be read before
        // SetOwnerRange overwrites it. A row that remembers 2 while the element now begins at 5
        // gives 3, and a property at 3 to 4 moves to 6 to 7. A second call without another move
        // gives 0.
        const double d = b - l->GetOwnerBegin();
        l->SetOwnerRange(b, e);
        for (const LayerPropertyPtr& p : l->GetProperties())
            p->ShiftBy(d);
        l->RebuildFreeRanges();
    }
    if (transitionController_)
        transitionController_->FitToElement(0);
    if (animationController_)
        animationController_->OnOwnerMoved(b);
    if (freezeFrameController_)
        freezeFrameController_->OnOwnerMoved(b);
    fitMosaicToOwner();
}

// The owner must already carry its new times when this is called, because followOwnerTimes at the
// end reads them from the owner and not from the arguments. For example, a clip of length 10 going
// from speed 1 to 2 is 5 long: 1/2 is new length over old. The clip-speed property is not
// rescaled, only made to follow the element's range.
void CPropertyController::RescaleForSpeed(double oldBegin, double oldEnd, double newBegin, double newEnd,
                                          double oldSpeed, double newSpeed, bool keepBegin)
{
    // The pair (old speed, new speed) stands for (new length, old length).
    for (const LayerPtr& l : layers_)
        for (const LayerPropertyPtr& p : l->GetProperties())
            if (p->GetPropertyType() != PropertyTypeId::ClipSpeed)
                p->RescaleTimes(oldBegin, oldEnd, newBegin, newEnd, oldSpeed, newSpeed);
    // The transitions' partners are left alone: only their own element's
    // speed changed.
    if (transitionController_)
        transitionController_->OnSpeedChanged(newBegin, newEnd, keepBegin ? 1 : 0);
    if (animationController_)
        animationController_->RescaleTimes(oldBegin, oldEnd, newBegin, newEnd, oldSpeed, newSpeed);
    if (behaviorController_ && behaviorController_->GetBehavior())
        behaviorController_->GetBehavior()->RescaleTimes(oldBegin, oldEnd, newBegin, newEnd, oldSpeed, newSpeed);
    if (freezeFrameController_)
        freezeFrameController_->RescaleTimes(oldBegin, oldEnd, newBegin, newEnd, oldSpeed, newSpeed);
    followOwnerTimes();
}

// Gives null both for a missing sound and for one switched off, so callers need a single test
// before they touch the envelope or its points.
CAudioProperty* CPropertyController::GetEnabledAudioProperty() const
{
    return audioProperty_ && audioProperty_->enabled ? audioProperty_.get() : nullptr;
}

void CPropertyController::RemoveAudioProperty()
{
    audioProperty_.reset();
}

void CPropertyController::DrawAudioEnvelope(QPainter& dc, QPoint origin)
{
    if (CAudioProperty* audio = GetEnabledAudioProperty(); audio && audio->envelopeShown)
        audio->DrawEnvelope(dc, origin);
}

// Changes the owner's length by d, negative to shorten, and keeps the speed property in line with
// it. The callers run it first, because their later steps read the owner's new end.
void CPropertyController::extendOwnerForFreeze(double d)
{
    if (!owner_)
        return;
    owner_->ExtendEnd(d);
    const double b = owner_->GetBeginTime(), e = owner_->GetEndTime();
    // The speed becomes source length over timeline length, freeze frames included. A source range
    // of 10 shown in 5 has speed 2; if a freeze of 3 makes it 8 long, 10/8 gives 1.25. An element
    // of no length is left out, as the division would fail.
    if (CClipSpeedProperty* speed = GetClipSpeedProperty(); speed && e - b > 0) {
        speed->SetSpeed((owner_->GetSourceEnd() - owner_->GetSourceBegin()) / (e - b));
        speed->SetEndTime(e);
    }
}

void CPropertyController::fitRowsToOwner()
{
    if (!owner_)
        return;
    const double b = owner_->GetBeginTime(), e = owner_->GetEndTime();
    // Gives the rows the element's new range but stretches only properties docked at both ends.
    // Those docked at one end or at none keep their times, unlike in followOwnerTimes, where all
    // are told to follow.
    for (const LayerPtr& l : layers_) {
        l->SetOwnerRange(b, e);
        for (const LayerPropertyPtr& p : l->GetProperties())
            if (p->GetDockFlags() == (CLayerProperty::DockBegin | CLayerProperty::DockEnd))
                p->SetTimes(b, e);
        l->RebuildFreeRanges();
    }
}

namespace {
double durationOf(const CTimeStampProperty& p)
{
    return p.GetEndTime() - p.GetBeginTime();
}
} // namespace

// Makes room for the frame in all parts of the element. The four lists and transitionDurations are
// passed on to the parts to be filled, which gives the caller what it needs to undo the edit. A
// refusal is silent: the method returns before any of them is touched.
void CPropertyController::InsertFreezeFrame(CFreezeFrameProperty& frame, std::vector<LayerPropertyPtr>& removedProperties,
                                            std::vector<LayerPropertyPtr>& addedProperties,
                                            std::vector<PropertyPtr>& removedAnimations,
                                            std::vector<PropertyPtr>& addedAnimations,
                                            TransitionDurations& transitionDurations)
{
    // A freeze frame where another one starts is refused and must not
    // lengthen the clip.
    if (freezeFrameController_)
        for (const FreezeFramePtr& other : freezeFrameController_->GetFreezeFrames())
            if (other.get() != &frame && TimesEqual(other->GetBeginTime(), frame.GetBeginTime()))
                return;
    if (!owner_)
        return;
    // The frame must already have its final times: one from 2 to 5 lengthens the element by 3. The
    // rows below are given the owner's times as they are after this extension.
    const double d = durationOf(frame);
    extendOwnerForFreeze(d);
    if (freezeFrameController_)
        freezeFrameController_->ShiftFollowingRanges(frame, d);
    for (const LayerPtr& l : layers_)
        l->InsertFreezeFrame(frame, removedProperties, addedProperties, owner_->GetBeginTime(), owner_->GetEndTime());
    if (animationController_)
        animationController_->InsertFreezeFrame(frame, removedAnimations, addedAnimations);
    if (transitionController_)
        transitionController_->OnFreezeFrameAdded(frame, transitionDurations);
    if (CAudioProperty* audio = GetEnabledAudioProperty()) {
        audio->InsertFreezeFrame(frame);
        owner_->AfterResize(1);
    }
}

// Follows the path of InsertFreezeFrame with a negative length, so a frame from 2 to 5 shortens
// the element by 3. The frame has to keep its old times during the call, since the animations are
// given its begin and end as the range to cut.
void CPropertyController::RemoveFreezeFrame(CFreezeFrameProperty& frame, std::vector<LayerPropertyPtr>& removedProperties,
                                            std::vector<LayerPropertyPtr>& addedProperties,
                                            std::vector<PropertyPtr>& removedAnimations,
                                            std::vector<PropertyPtr>& addedAnimations,
                                            TransitionDurations& transitionDurations)
{
    if (!owner_)
        return;
    const double d = -durationOf(frame);
    extendOwnerForFreeze(d);
    if (freezeFrameController_)
        freezeFrameController_->ShiftFollowingRanges(frame, d);
    for (const LayerPtr& l : layers_)
        l->RemoveFreezeFrame(frame, removedProperties, addedProperties, owner_->GetBeginTime(), owner_->GetEndTime());
    if (animationController_)
        animationController_->RemoveFreezeRange(frame.GetBeginTime(), frame.GetEndTime(), removedAnimations,
                                                addedAnimations);
    if (transitionController_)
        transitionController_->OnFreezeFrameRemoved(frame, transitionDurations);
    if (CAudioProperty* audio = GetEnabledAudioProperty()) {
        audio->RemoveFreezeFrame(frame);
        owner_->AfterResize(1);
    }
}

// Shortens the element once by the summed length instead of frame by frame. Frames of 3 and 2 give
// a single change of -5. Following frames are not shifted here, in contrast to RemoveFreezeFrame.
void CPropertyController::RemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                                                std::vector<LayerPropertyPtr>& removedProperties,
                                                std::vector<LayerPropertyPtr>& addedProperties,
                                                std::vector<PropertyPtr>& removedAnimations,
                                                std::vector<PropertyPtr>& addedAnimations,
                                                TransitionDurations& transitionDurations)
{
    if (!owner_)
        return;
    double sum = 0;
    for (const auto& f : frames)
        sum += durationOf(*f);
    extendOwnerForFreeze(-sum);
    for (const LayerPtr& l : layers_)
        l->RemoveAllFreezeFrames(frames, removedProperties, addedProperties, owner_->GetBeginTime(), owner_->GetEndTime());
    if (animationController_) {
        std::vector<std::pair<double, double>> ranges;
        for (const auto& f : frames)
            ranges.emplace_back(f->GetBeginTime(), f->GetEndTime());
        // The animations are handed the ranges in order of time, whatever order the caller's list
        // has.
        std::sort(ranges.begin(), ranges.end());
        animationController_->RemoveAllTimeRanges(ranges, removedAnimations, addedAnimations);
    }
    if (transitionController_) {
        // Sorts a copy, as the caller's list is const and its order has to stay.
        std::vector<std::shared_ptr<CFreezeFrameProperty>> inOrder = frames;
        std::sort(inOrder.begin(), inOrder.end(),
                  [](const auto& a, const auto& b) { return a->GetBeginTime() < b->GetBeginTime(); });
        transitionController_->OnAllFreezeFramesRemoved(inOrder, transitionDurations);
    }
    CAudioProperty* audio = GetEnabledAudioProperty();
    // The test for an empty list protects the call of front() below.
    if (audio && !frames.empty()) {
        for (const auto& f : frames) {
            // The frames' own sound points are taken out before the shift, so only points that
            // remain are moved.
            if (f->startPoint)
                audio->RemoveControlPoint(f->startPoint);
            if (f->endPoint)
                audio->RemoveControlPoint(f->endPoint);
        }
        // The cut-off is built in source time: the offset from the element's begin goes through
        // ConvertTimeBySpeed and is added to the source begin. The shift is converted the same
        // way, so both values use one time scale.
        const double from = owner_->GetSourceBegin()
            + owner_->ConvertTimeBySpeed(frames.front()->GetBeginTime() - owner_->GetBeginTime(), 1);
        audio->ShiftControlPointsAfter(from, owner_->ConvertTimeBySpeed(-sum, 1));
        owner_->AfterResize(1);
    }
}

void CPropertyController::AdjustFreezeFrameDuration(CFreezeFrameProperty& frame, double oldEnd,
                                                    std::vector<LayerPropertyPtr>& removedProperties,
                                                    std::vector<LayerPropertyPtr>& addedProperties,
                                                    std::vector<PropertyPtr>& removedAnimations,
                                                    std::vector<PropertyPtr>& addedAnimations,
                                                    TransitionDurations& transitionDurations)
{
    if (!owner_)
        return;
    // The frame already has its new end and oldEnd is the one before. Going from 5 to 7 gives 2
    // and lengthens the element; going from 5 to 4 gives -1 and shortens it.
    const double d = frame.GetEndTime() - oldEnd;
    extendOwnerForFreeze(d);
    if (freezeFrameController_)
        freezeFrameController_->ShiftFollowingRanges(frame, d);
    for (const LayerPtr& l : layers_)
        l->AdjustFreezeFrame(frame, oldEnd, removedProperties, addedProperties, owner_->GetBeginTime(),
                             owner_->GetEndTime());
    if (animationController_)
        animationController_->AdjustFreezeFrame(frame, oldEnd, removedAnimations, addedAnimations);
    if (transitionController_)
        transitionController_->OnFreezeFrameResized(frame, oldEnd, transitionDurations);
    if (CAudioProperty* audio = GetEnabledAudioProperty()) {
        audio->ResizeFreezeFrame(frame, oldEnd);
        owner_->AfterResize(1);
    }
}

// Undo and redo make this same call without a direction flag. The durations go in by non-const
// reference, so the caller must keep the same record for the next replay.
void CPropertyController::swapTransitionDurations(TransitionDurations& durations)
{
    if (transitionController_)
        transitionController_->SwapLengths(durations);
}

// Replays an insert for undo and redo. It sets the length, the row ranges, the following frames
// and the transitions again, but does not touch the animations or the sound. A frame of length 3
// changes the element by 3 on redo and by -3 on undo.
void CPropertyController::ReapplyFreezeFrameInsert(CFreezeFrameProperty& frame, TransitionDurations& durations,
                                                   bool undo)
{
    const double d = frame.GetEndTime() - frame.GetBeginTime();
    extendOwnerForFreeze(undo ? -d : d);
    // Needs the owner's new times, so it has to come after extendOwnerForFreeze.
    fitRowsToOwner();
    if (freezeFrameController_)
        freezeFrameController_->ShiftFollowingRanges(frame, undo ? -d : d);
    swapTransitionDurations(durations);
}

void CPropertyController::ReapplyFreezeFrameRemove(CFreezeFrameProperty& frame, TransitionDurations& durations,
                                                   bool undo)
{
    // The sign is already reversed for a removal: with a frame of length 3, redo uses -3 and undo
    // uses 3.
    const double d = -(frame.GetEndTime() - frame.GetBeginTime());
    extendOwnerForFreeze(undo ? -d : d);
    fitRowsToOwner();
    if (freezeFrameController_)
        freezeFrameController_->ShiftFollowingRanges(frame, undo ? -d : d);
    swapTransitionDurations(durations);
}

void CPropertyController::ReapplyRemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                                                       TransitionDurations& durations, bool undo)
{
    double sum = 0;
    for (const auto& f : frames)
        sum += f->GetEndTime() - f->GetBeginTime();
    // As in RemoveAllFreezeFrames, one change covers all the frames and no following frames are
    // shifted.
    extendOwnerForFreeze(undo ? sum : -sum);
    fitRowsToOwner();
    swapTransitionDurations(durations);
}

// Has no undo flag, because the direction lies in the two ends. The frame must already hold the
// end to be restored and otherEnd the one being left: going back from 7 to 5 gives -2. Unlike the
// other replays, this one also resizes the frame's part in the sound.
void CPropertyController::ReapplyFreezeFrameAdjust(CFreezeFrameProperty& frame, double otherEnd,
                                                   TransitionDurations& durations)
{
    const double d = frame.GetEndTime() - otherEnd;
    extendOwnerForFreeze(d);
    fitRowsToOwner();
    if (freezeFrameController_)
        freezeFrameController_->ShiftFollowingRanges(frame, d);
    swapTransitionDurations(durations);
    if (CAudioProperty* audio = GetEnabledAudioProperty())
        audio->ResizeFreezeFrame(frame, otherEnd);
}

void CPropertyController::RemoveTransition(int which)
{
    if (transitionController_ && (which == 0 || which == 1))
        transitionController_->RemoveTransition(which);
}

// Adds up whichever of the two transitions exist; an element with none, or with no transition
// controller, gives 0.
double CPropertyController::GetTransitionsLength() const
{
    double length = 0;
    if (transitionController_)
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr t = transitionController_->GetTransition(which))
                length += t->GetLength();
    return length;
}

// Tests the whole bar, while TransitionHandleAtPoint leaves the decision to HitTestBar. If both
// bars contain the point, transition 0 wins in either method.
TransitionPtr CPropertyController::TransitionAtPoint(QPoint point) const
{
    if (transitionController_)
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr t = transitionController_->GetTransition(which); t && t->GetBarRect().Contains(point))
                return t;
    return nullptr;
}

TransitionPtr CPropertyController::TransitionHandleAtPoint(QPoint point) const
{
    if (transitionController_)
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr t = transitionController_->GetTransition(which); t && t->HitTestBar(point))
                return t;
    return nullptr;
}

void CPropertyController::LayoutTransitions()
{
    if (!transitionController_ || !owner_)
        return;
    const TRect body = owner_->GetBodyRect();
    for (int which = 0; which < 2; ++which)
        if (TransitionPtr t = transitionController_->GetTransition(which))
            t->Layout(body);
}

void CPropertyController::LayoutBehaviors()
{
    if (behaviorController_ && owner_)
        behaviorController_->Layout(owner_->GetBodyRect());
}

std::shared_ptr<CBehaviorProperty> CPropertyController::BehaviorAtPoint(QPoint point) const
{
    const BehaviorPropertyPtr behavior = behaviorController_ ? behaviorController_->GetBehavior() : nullptr;
    if (!behavior)
        return nullptr;
    // The tooltip text is cleared before the hit test, so a miss clears it too.
    behavior->ClearTooltipText();
    return behavior->GetBarRect().Contains(point) ? behavior : nullptr;
}

void CPropertyController::SetBehavior(std::shared_ptr<CBehaviorProperty> behavior)
{
    if (behaviorController_)
        behaviorController_->SetBehavior(std::move(behavior));
}

void CPropertyController::DrawTransitions(QPainter& dc, QPoint origin)
{
    if (!transitionController_)
        return;
    // The previews come last in the list and are therefore painted over the placed transitions.
    for (const TransitionPtr& t : {transitionController_->GetTransition(0), transitionController_->GetTransition(1),
                                   transitionController_->GetPreview(0), transitionController_->GetPreview(1)})
        if (t)
            t->Draw(dc, origin);
}

// The first row containing the point decides: if no bar in it is hit, the search ends without
// trying further rows. The pointer returned does not own the property, so it is good only while
// something else, normally the row, keeps the property.
CLayerProperty* CPropertyController::LayerPropertyAtPoint(QPoint point) const
{
    for (const LayerPtr& l : layers_) {
        if (!l->GetRowRect().Contains(point))
            continue;
        for (const LayerPropertyPtr& p : l->GetProperties())
            if (p->GetBarRect().Contains(point))
                return p.get();
        return nullptr;
    }
    return nullptr;
}

// Shows where filter k would land if dropped at time t. It returns 1 only when the ghost was
// created or moved, so 0 means there is nothing new to show, even if a row was created. Both out
// pointers are written unconditionally and must not be null.
int CPropertyController::UpdateFilterDropPreview(int k, double t, int* previewCreated, int* layerCreated)
{
    *previewCreated = 0;
    *layerCreated = 0;
    // An index that names no filter makes neither a row nor a ghost.
    if (!IsKnownFilterIndex(k))
        return 0;
    if (owner_)
        owner_->SetDropTarget(1);
    LayerPtr layer = FindLayer(k + 3);
    if (!layer) {
        layer = MakeLayer(k + 3);
        InsertLayer(layer, 0);
        *layerCreated = 1;
    }
    double b = 0, e = 0;
    // The range stays 0 to 0 when there is no room at t, and in that case the ghost is left as it
    // is.
    layer->FreeRangeAt(t, &b, &e);
    if (TimesEqual(b, 0) && TimesEqual(e, 0))
        return 0;
    if (dropPreview_) {
        // A drag within the same free range ends here, so the row is not sorted and rebuilt for
        // each movement of the pointer.
        if (TimesEqual(dropPreview_->GetBeginTime(), b) && TimesEqual(dropPreview_->GetEndTime(), e))
            return 0;
        dropPreview_->SetTimes(b, e);
        dropPreview_->UpdateDockFlags();
        layer->SortProperties();
        layer->RebuildFreeRanges();
        return 1;
    }
    dropPreview_ = std::dynamic_pointer_cast<CLayerProperty>(CreateProperty(this, PropertyTypeId::FilterSelector, k));
    if (!dropPreview_)
        return 0;
    *previewCreated = 1;
    // The mark is set before the ghost enters the row. For a clip speed, GetClipSpeedProperty
    // depends on it to ignore the ghost.
    dropPreview_->isDropPreview = 1;
    dropPreview_->SetTimes(b, e);
    layer->AddProperty(dropPreview_);
    return 1;
}

int CPropertyController::UpdateClipSpeedDropPreview(int* previewCreated)
{
    *previewCreated = 0;
    if (owner_)
        owner_->SetDropTarget(1);
    // An element takes a single speed row, and the ghost's own row counts. Later drag movements
    // therefore end here with 0, and so does a drag over an element that already has a speed.
    if (FindLayer(PropertyTypeId::ClipSpeed))
        return 0;
    LayerPtr layer = MakeLayer(PropertyTypeId::ClipSpeed);
    AppendLayer(layer);
    if (dropPreview_)
        return 0;
    dropPreview_ = std::dynamic_pointer_cast<CLayerProperty>(CreateProperty(this, PropertyTypeId::ClipSpeed));
    *previewCreated = 1;
    dropPreview_->isDropPreview = 1;
    // A speed applies to the whole element, so the ghost covers the row's full owner range and no
    // free range is looked up.
    dropPreview_->SetTimes(layer->GetOwnerBegin(), layer->GetOwnerEnd());
    layer->AddProperty(dropPreview_);
    return 1;
}

// The drag kind decides which preview goes; kinds 4 and 6 share the ghost in dropPreview_. A kind
// without a branch does nothing.
void CPropertyController::ClearDropPreview(int dragKind)
{
    if (dragKind == 3 && transitionController_)
        transitionController_->ClearDropPreviews();
    if (dragKind == 4 || dragKind == 6) {
        // The ghost is taken out of its row before the pointer is reset, as the removal needs it.
        // If it was alone there, RemoveLayerProperty drops the row too, so a row made for the drag
        // disappears with it. A null ghost is ignored.
        RemoveLayerProperty(dropPreview_);
        dropPreview_.reset();
    }
    if (dragKind == 8 && animationController_ && animationController_->pending)
        animationController_->ClearPreview();
    if (dragKind == 9 && behaviorController_)
        behaviorController_->SetPendingBehavior(nullptr);
}

ImagePropertyPtr CPropertyController::GetBaseImageProperty() const
{
    return imageProperty_;
}

// Tries the annotation's placement, then the shown value as an image property, then the transform
// of a shown text, and finally the base. The result can still be null for an element without an
// image property.
ImagePropertyPtr CPropertyController::GetImagePropertyAt(double t) const
{
    // A region's placement is not animated; it lives in its settings.
    if (annotationProperty_ && annotationProperty_->GetImageProperty())
        return annotationProperty_->GetImageProperty();
    const PropertyPtr value = shownValueAt(t);
    if (auto animated = std::dynamic_pointer_cast<CImageProperty>(value))
        return animated;
    if (auto text = std::dynamic_pointer_cast<CTextProperty>(value); text && text->GetTransform())
        return text->GetTransform();
    return imageProperty_;
}

// A shown value that is not a text falls back to the base text property, which is null on elements
// that are not texts.
std::shared_ptr<CTextProperty> CPropertyController::GetTextPropertyAt(double t) const
{
    if (auto animated = std::dynamic_pointer_cast<CTextProperty>(shownValueAt(t)))
        return animated;
    return textProperty_;
}

PropertyPtr CPropertyController::shownValueAt(double t) const
{
    // An animation dragged over the element shows before it is dropped,
    // also on an element that has none yet.
    if (animationController_ && !isAnimated() && animationController_->pending)
        if (PropertyPtr value = animationController_->GetValueAt(t))
            return value;
    // Once the element has animations, pending is not consulted here; GetAnimatedValueAt asks the
    // animation controller directly.
    return GetAnimatedValueAt(t);
}

// The text is tested before the image because a text element has both set, and the whole text
// property is wanted here, not just its transform.
PropertyPtr CPropertyController::GetBaseProperty() const
{
    if (textProperty_)
        return textProperty_;
    if (annotationProperty_ && annotationProperty_->GetImageProperty())
        return annotationProperty_->GetImageProperty();
    return imageProperty_;
}

bool CPropertyController::isAnimated() const
{
    return animationController_ && !animationController_->GetAnimations().empty();
}

// Null means that the element has no animation controller. With a controller but no animations, or
// no answer for t, the base property is returned instead.
PropertyPtr CPropertyController::GetAnimatedValueAt(double t) const
{
    if (!animationController_)
        return nullptr;
    if (!isAnimated())
        return GetBaseProperty();
    PropertyPtr value = animationController_->GetValueAt(t);
    return value ? value : GetBaseProperty();
}

PropertyPtr CPropertyController::GetPlacedValueAt(double t) const
{
    // An element without an animation controller gets its base image property here, where
    // GetAnimatedValueAt would return null.
    if (!isAnimated())
        return animationController_ ? GetBaseProperty() : GetBaseImageProperty();
    // Before the first animation no animation answers: the base holds.
    PropertyPtr value = animationController_->GetPlacedValueAt(t);
    return value ? value : GetBaseProperty();
}

PropertyPtr CPropertyController::ApplyBehaviorsAt(const PropertyPtr& property, double t) const
{
    // Behaviours are the last step of an element's look at t.
    return behaviorController_ ? behaviorController_->ApplyAt(property, t) : property;
}

// Writes the value where the element type keeps its placement: text, annotation, or plain image
// property, in that order. A null value is passed on to the text property and ignored by the other
// two.
void CPropertyController::SetBaseImageProperty(const CImageProperty* value)
{
    if (textProperty_) {
        textProperty_->EnsureTransformAndApply(value); // the style's copy follows
        return;
    }
    // A region keeps its placement in its annotation settings.
    if (annotationProperty_ && value) {
        if (const ImagePropertyPtr& placement = annotationProperty_->GetImageProperty())
            placement->CopyFrom(*value);
        return;
    }
    if (imageProperty_ && value)
        imageProperty_->CopyFrom(*value);
}

void CPropertyController::StoreImagePropertyAt(double t, const CImageProperty* value)
{
    // Before the first animation the value is the element's own; later it
    // goes into the animations' states at t.
    if (!animationController_ || animationController_->IsBeforeFirst(t))
        SetBaseImageProperty(value);
    // This is not the other half of an either-or: before the first animation both the base and
    // StoreValueAt receive the value.
    if (animationController_)
        animationController_->StoreValueAt(t, value);
}

// Differs from StoreImagePropertyAt for texts alone, where the base goes through the clamping
// setter. isAnimated includes the null test of animationController_, so the calls behind it need
// none.
void CPropertyController::StoreTransformAt(double t, const CImageProperty* value)
{
    if (!textProperty_) {
        StoreImagePropertyAt(t, value);
        return;
    }
    // A text keeps its frame within the limit.
    if (!isAnimated() || animationController_->IsBeforeFirst(t))
        textProperty_->ApplyTransformClamped(value);
    if (isAnimated())
        animationController_->StoreValueAt(t, value);
}

void CPropertyController::SetImagePropertyAt(double t, const CImageProperty* value,
                                             const AnimationSplitRecorder& recordSplit)
{
    // The first value of an edit inside an animation splits it there, as an
    // undo step of its own; the rest of the edit stores at the new boundary.
    if (isAnimated() && !splitRecorded && value) {
        std::vector<PropertyPtr> removed, added;
        // The split takes the new value along, so nothing more is stored on success. If t is not
        // at a place that can be split, the flag stays false, the value is stored in the usual way
        // below, and the next call tries again.
        splitRecorded = animationController_->SplitAt(t, removed, added, value);
        if (splitRecorded) {
            // The recorder may be empty; the split then still stands but is not reported.
            // Otherwise it receives both lists by move.
            if (recordSplit)
                recordSplit(*this, std::move(removed), std::move(added));
            return;
        }
    }
    StoreImagePropertyAt(t, value);
}

// Does the edit in a single call and leaves the split lists to the caller, without using
// splitRecorded. If no split happens, a text without animations takes the value directly and
// anything else goes through StoreImagePropertyAt.
void CPropertyController::ApplyImagePropertyAt(double t, const CImageProperty* value, std::vector<PropertyPtr>& removed,
                                               std::vector<PropertyPtr>& added)
{
    // A value set inside an animation splits it there.
    if (animationController_ && animationController_->SplitAt(t, removed, added, value))
        return;
    if (textProperty_ && !isAnimated()) {
        textProperty_->ApplyTransform(value);
        return;
    }
    StoreImagePropertyAt(t, value);
}

void CPropertyController::PasteImagePropertyAt(const CImageProperty* value, double t)
{
    if (!value)
        return;
    if (!isAnimated()) {
        SetBaseTransform(value);
        return;
    }
    // A copy of its own, so that the clipboard's value never becomes an
    // animation's state.
    CImageProperty copy(value->GetOwner());
    copy.CopyFrom(*value);
    // Before the first animation the base takes the pasted transform as well; PasteTransformAt is
    // called in either case.
    if (animationController_->IsBeforeFirst(t))
        SetBaseTransform(&copy);
    animationController_->PasteTransformAt(t, &copy);
}

// Transfers the transform only, through CopyTransformFrom, whereas SetBaseImageProperty copies the
// whole property with CopyFrom. PasteImagePropertyAt has ruled out null before it calls this.
void CPropertyController::SetBaseTransform(const CImageProperty* value)
{
    if (textProperty_) {
        textProperty_->SetTransform(value);
        return;
    }
    if (imageProperty_)
        imageProperty_->CopyTransformFrom(value);
}

// Null ends the preview. Otherwise the value is copied into an object of the controller's own,
// made on first use and then reused, so later changes to the caller's value do not show up in it.
void CPropertyController::SetPreviewImageProperty(const CImageProperty* value)
{
    if (!value) {
        previewImageProperty_.reset();
        return;
    }
    if (!previewImageProperty_)
        previewImageProperty_ = std::static_pointer_cast<CImageProperty>(CreateProperty(this, PropertyTypeId::Image));
    previewImageProperty_->CopyFrom(*value);
}

// Undoes or redoes one image edit at time t. An element that is gone or has no controller makes it
// a no-op. A recorded split is handled on its own and returns before the old and new values are
// looked at.
void CImagePropertyActionData::Apply(bool undo, double t)
{
    if (!element || !element->GetController())
        return;
    CPropertyController* c = element->GetController();
    if (splitOriginal) {
        // The edit split an animation: undo puts the original back in place
        // of its parts, redo the parts in place of the original.
        CAnimationPropertyController* a = c->GetAnimationController();
        auto original = std::dynamic_pointer_cast<CAnimationProperty>(splitOriginal);
        if (!a || !original)
            return;
        std::vector<AnimationPtr> parts;
        for (const PropertyPtr& p : splitParts)
            if (auto part = std::dynamic_pointer_cast<CAnimationProperty>(p))
                parts.push_back(part);
        if (undo) {
            // The parts leave before the original returns, and redo works the other way round, so
            // the original and its parts are not in the list together.
            for (const AnimationPtr& part : parts)
                a->RemoveAnimation(part);
            a->AddAnimation(original);
        } else {
            a->RemoveAnimation(original);
            for (const AnimationPtr& part : parts)
                a->AddAnimation(part);
        }
        return;
    }
    const ImagePropertyPtr& value = undo ? oldValue : newValue;
    // Preview and stored value are set from the same source, so an older preview does not linger
    // after undo. A null value clears the preview.
    c->SetPreviewImageProperty(value.get());
    c->StoreImagePropertyAt(t, value.get());
}
