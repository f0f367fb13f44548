/*
 * Gives picture elements their selection, acceptance checks, copy and paste, and project reading
 * and writing, once for two different bases. Selection, the animation hit test, the filter and
 * behaviour checks and the project keys all go through the element's property controller. That
 * controller and its sub-controllers may be null, so each is tested before use; a missing one
 * means no hit, a refusal or nothing read or written. Copy, paste and the preview size are handed
 * to CopyPasteHelpers. Writing has one form, while reading picks a reader by the file's generation
 * number.
 */
#include "model/elements/CImageElementBase.h"
#include "model/ProjectFileKeys.h"

#include "core/CTimingOptions.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudioStream.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/TimeCompare.h"

#include <algorithm>
#include <json/value.h>

namespace K = ProjectFileKeys;

template <class Base>
void CImageElementBase<Base>::Select(int flag)
{
    // The base runs first because the test below reads IsSelected() after the change, not the flag
    // that was passed in.
    Base::Select(flag);
    // GetController comes from a base that depends on the template parameter, so it needs this->;
    // the bare name would not be looked up there.
    CPropertyController* c = this->GetController();
    if (this->IsSelected() || !c || !c->GetAnimationController())
        return;
    auto& list = c->GetAnimationController()->selected;
    // remove_if only moves the animations to be kept to the front, in their old order; erase then
    // cuts the leftover tail. Animations that are still selected stay in the list even though the
    // element is not.
    list.erase(std::remove_if(list.begin(), list.end(), [](const AnimationPtr& a) { return !a->IsSelected(); }),
               list.end());
}

template <class Base>
std::shared_ptr<CAnimationProperty> CImageElementBase<Base>::AnimationAtPoint(QPoint point)
{
    CPropertyController* c = this->GetController();
    CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
    return a ? a->AnimationAtPoint(point) : nullptr;
}

template <class Base>
bool CImageElementBase<Base>::CanAcceptFilter(int filterIndex) const
{
    // The selection's test of a dragged filter asks with no filter (0): an
    // index is checked where a row or a preview would be made, not here.
    CPropertyController* c = this->GetController();
    return this->IsEditable() && c && c->HasRoomForFilter(filterIndex);
}

template <class Base>
bool CImageElementBase<Base>::CanAcceptAnimation() const
{
    if (!this->IsEditable())
        return false;
    const double d = SnappedTimingDuration(&CTimingOptions::animationDuration, 1.0, this->GetFrameRate());
    // Asking for "not strictly before" lets an exact fit through: with d at 1.0, an element from
    // 2.0 to 3.0 is accepted.
    return !IsStrictlyBefore(this->GetEndTime() - this->GetBeginTime(), d);
}

template <class Base>
QSize CImageElementBase<Base>::GetPreviewSize(double scale) const
{
    const QSize m = this->GetMediaSize();
    return CopyPasteHelpers::PreviewSizeOf(m.width(), m.height(), float(scale));
}

template <class Base>
void CImageElementBase<Base>::CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t)
{
    CopyPasteHelpers::CopyImageProperties(*this, out, blendMode, t);
}

template <class Base>
void CImageElementBase<Base>::PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t)
{
    CopyPasteHelpers::PasteImageProperties(*this, value, blendMode, t);
}

template <class Base>
void CImageElementBase<Base>::CopyFilters(std::vector<CopiedFilter>& clipboard)
{
    CopyPasteHelpers::CopyFilters(*this, clipboard);
}

template <class Base>
void CImageElementBase<Base>::PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time)
{
    CopyPasteHelpers::PasteFilters(*this, layers, time);
}

template <class Base>
bool CImageElementBase<Base>::CanAcceptBehavior(int behaviorId) const
{
    CPropertyController* c = this->GetController();
    CBehaviorPropertyController* b = c ? c->GetBehaviorController() : nullptr;
    if (!this->IsEditable() || !b)
        return false;
    // With no behaviour property placed there is nothing to clash with, and the answer is true.
    // Otherwise the in, during and out slots are compared in turn and empty ones are skipped, so
    // an id used in one slot is refused for all three.
    if (const BehaviorPropertyPtr& placed = b->GetBehavior())
        for (const BehaviorDataPtr& d : {placed->GetInBehavior(), placed->GetDuringBehavior(), placed->GetOutBehavior()})
            if (d && d->id == behaviorId)
                return false;
    return true;
}

template <class Base>
void CImageElementBase<Base>::writePictureKeys(Json::Value& object) const
{
    CPropertyController* c = this->GetController();
    if (!c)
        return;
    // Every writer adds to the same JSON object, so their keys share one level and a key used
    // twice would keep the later value.
    c->WriteJson(object);
    if (ImagePropertyPtr image = c->GetImageProperty()) {
        object[K::kBlendMode] = c->blendMode;
        image->WriteJson(object);
    }
    if (CTransitionPropertyController* t = c->GetTransitionController())
        t->WriteJson(object);
    if (CAnimationPropertyController* a = c->GetAnimationController())
        a->WriteJson(object);
    if (CBehaviorPropertyController* b = c->GetBehaviorController())
        b->WriteJson(object);
}

template <class Base>
void CImageElementBase<Base>::readPictureKeys(const Json::Value& object, int version)
{
    CPropertyController* c = this->GetController();
    if (!c)
        return;
    // The generation picks the reader for each part in turn: 5 and 4 have their own, and the final
    // else serves generation 3.
    if (version == 5)
        c->ReadJson(object);
    else if (version == 4)
        c->ReadJsonLegacy(object);
    else
        c->ReadJsonV3(object);
    if (ImagePropertyPtr image = c->GetImageProperty()) {
        // A missing key gives 0. For generation 3 the controller keeps the blend mode it already
        // had.
        if (version >= 4)
            c->blendMode = object.get(K::kBlendMode, 0).asInt();
        if (version == 5)
            image->ReadJson(object);
        else if (version == 4)
            image->ReadJsonV4(object);
        else
            image->ReadJsonV3(object);
    }
    if (CTransitionPropertyController* t = c->GetTransitionController()) {
        if (version == 5)
            t->ReadJson(object);
        else if (version == 4)
            t->ReadJsonV4(object);
        else
            t->ReadJsonV3(object);
    }
    // There is no branch for generation 3 here or for the behaviours below, so such a file leaves
    // both controllers as they were.
    if (CAnimationPropertyController* a = c->GetAnimationController()) {
        if (version == 5)
            a->ReadJson(object);
        else if (version == 4)
            a->ReadJsonV4(object);
    }
    if (CBehaviorPropertyController* b = c->GetBehaviorController()) {
        if (version == 5)
            b->ReadJson(object);
        else if (version == 4)
            b->ReadJsonV4(object);
    }
}

// The member definitions are in this source file, so other files can link only against the
// instantiations listed here. A further base needs its own line.
template class CImageElementBase<CTMedia>;
template class CImageElementBase<CTAudioStream>;
