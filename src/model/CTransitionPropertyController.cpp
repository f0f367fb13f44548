#include "model/CTransitionPropertyController.h"

#include "model/CClipSpeedProperty.h"
#include "model/CPropertyController.h"
#include "model/CTElement.h"
#include "model/TimeCompare.h"

#include <cmath>
#include <json/value.h>
#include <map>
#include <mutex>

namespace {

// Until every property controller owns its transition controller, the
// controllers are found through their property controller here.
std::mutex& registryMutex()
{
    static std::mutex m; // guards registry()
    return m;
}

std::map<const CPropertyController*, CTransitionPropertyController*>& registry()
{
    static std::map<const CPropertyController*, CTransitionPropertyController*> map;
    return map;
}

double limitTo(double x, double y)
{
    return x - y >= kModelTimeEpsilon ? y : x;
}

} // namespace

CTransitionPropertyController::CTransitionPropertyController(CPropertyController* owner) : owner_(owner)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[owner_] = this;
}

CTransitionPropertyController::~CTransitionPropertyController()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(owner_);
    if (it != registry().end() && it->second == this)
        registry().erase(it);
}

CTransitionPropertyController* CTransitionPropertyController::Of(const CTElement* element)
{
    CPropertyController* owner = element ? element->GetController() : nullptr;
    if (!owner)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(owner);
    return it == registry().end() ? nullptr : it->second;
}

CTElement* CTransitionPropertyController::GetOwnerElement() const
{
    return owner_ ? owner_->GetOwnerElement() : nullptr;
}

double CTransitionPropertyController::frameRate() const
{
    CTElement* element = GetOwnerElement();
    return element ? element->GetFrameRate() : kFallbackFrameRate;
}

TransitionPtr CTransitionPropertyController::makeTransition(int kind, int direction) const
{
    auto t = std::make_shared<CTransitionProperty>(owner_, kind);
    t->SetDirection(direction);
    return t;
}

void CTransitionPropertyController::SetTransition(int which, TransitionPtr transition)
{
    if (transition) {
        transition->SetDirection(which);
        transition->SetPreview(0);
    }
    (which ? end_ : start_) = std::move(transition);
}

void CTransitionPropertyController::CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list,
                                                       int selectedOnly) const
{
    for (const TransitionPtr& t : {start_, end_})
        if (t && (!selectedOnly || t->IsSelected()))
            list.push_back(t);
}

void CTransitionPropertyController::WriteJson(Json::Value& object) const
{
    Json::Value array(Json::arrayValue);
    for (const TransitionPtr& t : {start_, end_})
        if (t) {
            Json::Value item(Json::objectValue);
            t->WriteJson(item);
            array.append(item);
        }
    object["attributesTransitions"] = array;
}

void CTransitionPropertyController::ReadJson(const Json::Value& object)
{
    const Json::Value& array = object["attributesTransitions"];
    if (!array.isArray())
        return;
    for (const Json::Value& item : array) {
        if (!item.isObject())
            continue;
        const int direction = item["direction"].isUInt() && item["direction"].asUInt() ? 1 : 0;
        const int kind = item["type"].isUInt() ? int(std::min<Json::UInt>(item["type"].asUInt(), 1u << 16)) : 0;
        TransitionPtr t = makeTransition(kind, direction);
        (direction ? end_ : start_) = t;
        t->ReadJson(item);
    }
}

void CTransitionPropertyController::readOld(const Json::Value& object, int version)
{
    const Json::Value& array = object["attributesTransitions"];
    if (!array.isArray())
        return;
    for (const Json::Value& item : array) {
        if (!item.isObject())
            continue;
        const int direction = item["direction"].isUInt() && item["direction"].asUInt() ? 1 : 0;
        const int kind = item["type"].isUInt() ? int(std::min<Json::UInt>(item["type"].asUInt(), 1u << 16)) : 0;
        TransitionPtr t = makeTransition(kind, direction);
        (direction ? end_ : start_) = t;
        if (version == 4)
            t->ReadJsonV4(item);
        else
            t->ReadJsonV3(item);
    }
}

void CTransitionPropertyController::CopyFrom(const CTransitionPropertyController& other)
{
    start_.reset();
    end_.reset();
    for (int which = 0; which < 2; ++which) {
        const TransitionPtr& source = other.GetTransition(which);
        if (!source)
            continue;
        TransitionPtr t = makeTransition(source->GetKind(), which);
        t->SetConnected(source->IsConnected());
        t->SetPreview(0);
        t->SetDuration(source->GetLength());
        (which ? end_ : start_) = t;
    }
}

void CTransitionPropertyController::FitToElement(int sync)
{
    CTElement* element = GetOwnerElement();
    if (!element)
        return;
    const double length = element->GetDuration();
    for (const TransitionPtr& t : {start_, end_}) {
        if (!t)
            continue;
        TransitionPtr partner = t->GetConnectedPartner();
        t->SetDuration(limitTo(t->GetLength(), length));
        if (partner && sync == 1)
            t->ApplyDurationToPartner(partner);
    }
}

void CTransitionPropertyController::OnSpeedChanged(double b, double e, int keepBegin)
{
    const double length = e - b;
    const double d1 = start_ ? start_->GetDragAnchor() : 0.0;
    const double d2 = end_ ? end_->GetDragAnchor() : 0.0;
    const bool overlap = d1 + d2 - length >= kModelTimeEpsilon;
    const double x = (d1 + d2 - length) / 2;
    const double meet = e - d2 + x;
    auto endBegin = [&] { return IsStrictlyAfter(b, e - d2) ? b : e - d2; };
    if (start_ && !end_) {
        if (d1 - length >= kModelTimeEpsilon)
            start_->SetTimes(b, e);
        else
            start_->SetTimes(b, IsStrictlyBefore(b + d1, e) ? b + d1 : e);
    } else if (end_ && !start_) {
        end_->SetTimes(d2 - length >= kModelTimeEpsilon ? b : endBegin(), e);
    } else if (start_ && end_) {
        if (keepBegin) {
            if (!overlap) {
                end_->SetTimes(e - d2, e);
            } else {
                start_->SetEndTime(meet);
                end_->SetTimes(meet, e);
            }
        } else if (!overlap) {
            start_->SetTimes(b, b + d1);
        } else {
            start_->SetTimes(b, meet);
            end_->SetBeginTime(meet);
        }
    }
}

double CTransitionPropertyController::LimitClipSpeed(double s) const
{
    CTElement* element = GetOwnerElement();
    if ((!start_ && !end_) || !element || !(s > 0))
        return s;
    const double f = frameRate();
    const CClipSpeedProperty* speed = owner_ ? owner_->GetClipSpeedProperty() : nullptr;
    const double k = speed ? owner_->GetClipSpeed() : 1.0;
    const double m = element->GetDuration() * k;
    const double n = std::trunc(f * m + 0.01);
    if (!start_ || !end_)
        return std::trunc(f + 0.01) > n / s ? m : s;
    const double d1 = start_->GetLength(), d2 = end_->GetLength();
    const double a = d2 - d1 >= kModelTimeEpsilon ? d2 - d1 + 2 : d1 - d2 + 2;
    return std::trunc(f * a + 0.01) > n / s ? m / a : s;
}

void CTransitionPropertyController::UpdateConnections(const std::vector<std::shared_ptr<CTElement>>& elements,
                                                      int start, int end)
{
    if (start && start_)
        start_->UpdateConnection(elements);
    if (end && end_)
        end_->UpdateConnection(elements);
}

SyncTransitionPtr CTransitionPropertyController::MakeSplitSync(double t)
{
    if (start_ && IsStrictlyBefore(start_->GetBeginTime(), t) && IsStrictlyBefore(t, start_->GetEndTime()))
        if (TransitionPtr p = start_->GetConnectedPartner())
            return std::make_shared<CCommandSyncTransition>(p, p->GetLength(), t - start_->GetBeginTime());
    if (end_ && IsStrictlyBefore(end_->GetBeginTime(), t) && IsStrictlyBefore(t, end_->GetEndTime()))
        if (TransitionPtr p = end_->GetConnectedPartner())
            return std::make_shared<CCommandSyncTransition>(p, p->GetLength(), end_->GetEndTime() - t);
    return nullptr;
}

void CTransitionPropertyController::SwapLengths(double pair[2])
{
    const TransitionPtr both[2] = {start_, end_};
    for (int i = 0; i < 2; ++i) {
        const double current = both[i] ? both[i]->GetLength() : 0.0;
        if (both[i])
            both[i]->SetDuration(pair[i]);
        pair[i] = current;
    }
}
