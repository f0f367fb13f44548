/*
 * Adds, removes and edits the in, during and out behaviors of elements as undoable commands. The
 * functions in BehaviorEdits turn the selection or a drop into a command's arguments and run it.
 * Adding and removing swap whole property objects on the controller, while the data, speed and
 * loop commands write into property objects they share with the elements. Since Undo and Redo of a
 * swap hand back the same objects, later commands that hold a property pointer still reach the one
 * in use.
 */
#include "commands/BehaviorCommands.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "document/DocumentNotifications.h"
#include "model/BehaviorLiveEdits.h"
#include "model/CBehaviorPresetManager.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"

#include <algorithm>

namespace {

CBehaviorPropertyController* behaviorsOf(const ElementPtr& element)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    return c ? c->GetBehaviorController() : nullptr;
}

const BehaviorDataPtr& groupOf(const CBehaviorProperty& property, int group)
{
    // The result is a reference, so an unknown group needs a null pointer that outlives the call;
    // callers then treat it like an empty group.
    static const BehaviorDataPtr none;
    switch (group) {
    case CBehaviorData::In:
        return property.GetInBehavior();
    case CBehaviorData::During:
        return property.GetDuringBehavior();
    case CBehaviorData::Out:
        return property.GetOutBehavior();
    default:
        return none;
    }
}

void finishBehaviorsChanged(CTDocument& doc)
{
    doc.NotifyBehaviorsChanged();
    MarkProjectModified();
}

// Lets the commands below dereference every entry without a test.
std::vector<BehaviorPropertyPtr> withoutEmpty(std::vector<BehaviorPropertyPtr> list)
{
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    return list;
}

} // namespace

// Adding and removing

CCommandAddBehaviorProperty::CCommandAddBehaviorProperty(const DocumentPtr& document, ElementList elements,
                                                         BehaviorPropertyPtr behavior)
    : CDocumentCommand(document), elements_(std::move(elements)), behavior_(std::move(behavior))
{
    elements_.erase(std::remove(elements_.begin(), elements_.end(), nullptr), elements_.end());
}

bool CCommandAddBehaviorProperty::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || !behavior_ || !behavior_->HasAnyBehavior())
        return false;
    // A repeated run puts the stored results back instead of merging the behavior a second time.
    if (done_) {
        Redo();
        return true;
    }
    bool any = false;
    // Both lists match elements_ index for index. A null left in after_ marks an element that was
    // skipped, and Undo and Redo pass over it.
    before_.assign(elements_.size(), nullptr);
    after_.assign(elements_.size(), nullptr);
    for (size_t i = 0; i < elements_.size(); ++i) {
        CBehaviorPropertyController* behaviors = behaviorsOf(elements_[i]);
        if (!behaviors)
            continue;
        before_[i] = behaviors->GetBehavior();
        auto merged = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(elements_[i]->GetController(), PropertyTypeId::Behavior, -1));
        if (!merged)
            continue;
        // The merge goes into a fresh property, and the old object is kept for Undo. An element
        // from 2.0 to 6.0 without a behavior starts with just those times; one with a behavior
        // starts from its copied values.
        if (before_[i])
            merged->CopyFrom(*before_[i]);
        else
            merged->SetTimes(elements_[i]->GetBeginTime(), elements_[i]->GetEndTime());
        merged->previewFlag = 0;
        merged->MergeBehaviors(behavior_.get());
        behaviors->SetBehavior(merged);
        after_[i] = std::move(merged);
        any = true;
    }
    if (!any)
        return false;
    done_ = true;
    finishBehaviorsChanged(*doc);
    return true;
}

// The test is on after_, not before_: a null in before_ is a valid state, that of an element
// without a behavior, and has to be set again.
void CCommandAddBehaviorProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc || !done_)
        return;
    for (size_t i = 0; i < elements_.size(); ++i)
        if (CBehaviorPropertyController* behaviors = behaviorsOf(elements_[i]); behaviors && after_[i])
            behaviors->SetBehavior(before_[i]);
    finishBehaviorsChanged(*doc);
}

void CCommandAddBehaviorProperty::Redo()
{
    DocumentPtr doc = Document();
    if (!doc || !done_)
        return;
    for (size_t i = 0; i < elements_.size(); ++i)
        if (CBehaviorPropertyController* behaviors = behaviorsOf(elements_[i]); behaviors && after_[i])
            behaviors->SetBehavior(after_[i]);
    finishBehaviorsChanged(*doc);
}

CCommandRemoveBehaviorProperty::CCommandRemoveBehaviorProperty(const DocumentPtr& document, ElementList elements)
    : CDocumentCommand(document), elements_(std::move(elements))
{
    elements_.erase(std::remove(elements_.begin(), elements_.end(), nullptr), elements_.end());
    // The old behaviors are read at construction, so the command should run before they change.
    // Elements without a controller get a null entry to keep the indexes in step.
    for (const ElementPtr& e : elements_) {
        CBehaviorPropertyController* behaviors = behaviorsOf(e);
        before_.push_back(behaviors ? behaviors->GetBehavior() : nullptr);
    }
}

bool CCommandRemoveBehaviorProperty::Execute()
{
    DocumentPtr doc = Document();
    // True for an empty list as well, so a command without elements also returns false.
    if (!doc || std::none_of(before_.begin(), before_.end(), [](const BehaviorPropertyPtr& p) { return p; }))
        return false;
    for (const ElementPtr& e : elements_)
        if (CBehaviorPropertyController* behaviors = behaviorsOf(e))
            behaviors->SetBehavior(nullptr);
    finishBehaviorsChanged(*doc);
    return true;
}

void CCommandRemoveBehaviorProperty::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    for (size_t i = 0; i < elements_.size(); ++i)
        if (CBehaviorPropertyController* behaviors = behaviorsOf(elements_[i]))
            behaviors->SetBehavior(before_[i]);
    finishBehaviorsChanged(*doc);
}

// Group data

CCommandUpdateBehaviorData::CCommandUpdateBehaviorData(const DocumentPtr& document,
                                                       std::vector<BehaviorPropertyPtr> properties, int group,
                                                       std::int32_t oldPresetId, std::int32_t newPresetId,
                                                       std::int32_t oldEasing, std::int32_t newEasing)
    : CDocumentCommand(document), properties_(withoutEmpty(std::move(properties))), group_(group),
      oldId_(oldPresetId), newId_(newPresetId), oldEasing_(oldEasing), newEasing_(newEasing)
{
}

// Captures one group's data and the loop values, which belong to the whole property and not to the
// group. The data is copied because speed edits change the live record in place.
CCommandUpdateBehaviorData::State CCommandUpdateBehaviorData::take(const CBehaviorProperty& property) const
{
    return {CBehaviorData::CopyOf(groupOf(property, group_)),
            {property.loopForever, property.loopTime, property.loopCount}};
}

// The order matters: loop values are written after SetBehavior so that the stored ones stand
// whatever that call does to them, and the segments are laid out once everything is in place.
void CCommandUpdateBehaviorData::put(CBehaviorProperty& property, const State& state) const
{
    property.SetBehavior(group_, state.data);
    property.loopForever = state.loop.loopForever;
    property.loopTime = state.loop.loopTime;
    property.loopCount = state.loop.loopCount;
    property.UpdateSegments();
}

bool CCommandUpdateBehaviorData::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || properties_.empty() || group_ < CBehaviorData::In || group_ > CBehaviorData::Out)
        return false;
    // A filled after_ means the command has run before; it then replays the stored states without
    // asking the preset library.
    if (!after_.empty()) {
        Redo();
        return true;
    }
    for (const BehaviorPropertyPtr& p : properties_) {
        before_.push_back(take(*p));
        const BehaviorDataPtr& current = groupOf(*p, group_);
        // A private copy: the library's record serves every later drop.
        BehaviorDataPtr preset = CBehaviorData::CopyOf(CBehaviorPresetManager::Instance().Find(newId_));
        // Easing comes from the caller, but speed stays with the group: if it ran at 0.4, the new
        // preset gets 0.4 instead of its own speed. When the library has no such preset, the group
        // is set to null.
        if (preset) {
            preset->easing = newEasing_;
            if (current)
                preset->speed = current->speed;
        }
        // Worked out before SetBehavior, since current refers to the property's own pointer and
        // would show the new data afterwards.
        const bool keepLoop = preset && current;
        const BehaviorLoopValues loop = before_.back().loop;
        p->SetBehavior(group_, preset);
        // Swapping one preset for another keeps the loop values. When a group is first filled or
        // is cleared, those left by SetBehavior stand.
        if (keepLoop) {
            p->loopForever = loop.loopForever;
            p->loopTime = loop.loopTime;
            p->loopCount = loop.loopCount;
        }
        p->UpdateSegments();
        after_.push_back(take(*p));
    }
    finish(*doc);
    return true;
}

void CCommandUpdateBehaviorData::Undo()
{
    DocumentPtr doc = Document();
    // The sizes differ until Execute has run: with 3 properties before_ is still empty, and
    // nothing is touched.
    if (!doc || before_.size() != properties_.size())
        return;
    for (size_t i = 0; i < properties_.size(); ++i)
        put(*properties_[i], before_[i]);
    finish(*doc);
}

void CCommandUpdateBehaviorData::Redo()
{
    DocumentPtr doc = Document();
    if (!doc || after_.size() != properties_.size())
        return;
    for (size_t i = 0; i < properties_.size(); ++i)
        put(*properties_[i], after_[i]);
    finish(*doc);
}

void CCommandUpdateBehaviorData::finish(CTDocument& doc)
{
    NotifyBehaviorUpdated(doc, properties_, 1);
    MarkProjectModified();
}

// Speed

CCommandUpdateBehaviorSpeed::CCommandUpdateBehaviorSpeed(const DocumentPtr& document,
                                                         std::vector<BehaviorPropertyPtr> properties, int group,
                                                         float oldSpeed, float newSpeed)
    : CDocumentCommand(document), properties_(withoutEmpty(std::move(properties))), group_(group), old_(oldSpeed),
      new_(newSpeed)
{
}

bool CCommandUpdateBehaviorSpeed::apply(float speed)
{
    DocumentPtr doc = Document();
    if (!doc || properties_.empty())
        return false;
    // Speeds stay between 0 and 1: 1.7 becomes 1.0 and -0.2 becomes 0.0. Undo passes through the
    // same clamp.
    const float clamped = std::clamp(speed, 0.0f, 1.0f);
    // Changes the data records in place. Properties with nothing in this group are passed over,
    // though the notification carries the whole list.
    for (const BehaviorPropertyPtr& p : properties_)
        if (const BehaviorDataPtr& data = groupOf(*p, group_))
            data->speed = clamped;
    NotifyBehaviorUpdated(*doc, properties_, 1);
    MarkProjectModified();
    return true;
}

bool CCommandUpdateBehaviorSpeed::Execute()
{
    return apply(new_);
}

void CCommandUpdateBehaviorSpeed::Undo()
{
    apply(old_);
}

// Loop values

CCommandUpdateBehaviorPropertyParameters::CCommandUpdateBehaviorPropertyParameters(
    const DocumentPtr& document, std::vector<BehaviorPropertyPtr> properties, BehaviorLoopValues before,
    BehaviorLoopValues after)
    : CDocumentCommand(document), properties_(withoutEmpty(std::move(properties))), before_(before), after_(after)
{
}

// The first run does not lay out segments. As started by UpdateBehaviorParameters, the new values
// were read from the first property, which therefore holds them already.
bool CCommandUpdateBehaviorPropertyParameters::Execute()
{
    return apply(after_, false);
}

bool CCommandUpdateBehaviorPropertyParameters::apply(const BehaviorLoopValues& values, bool layOut)
{
    DocumentPtr doc = Document();
    if (!doc || properties_.empty())
        return false;
    for (const BehaviorPropertyPtr& p : properties_) {
        p->loopForever = values.loopForever;
        p->loopTime = values.loopTime;
        p->loopCount = values.loopCount;
        if (layOut)
            p->UpdateSegments();
    }
    NotifyBehaviorUpdated(*doc, properties_, 1);
    MarkProjectModified();
    return true;
}

namespace BehaviorEdits {

namespace {

// The first property speaks for the whole selection when old values are needed. An empty list and
// an empty group both give null, so one test covers them.
const BehaviorDataPtr& firstGroup(const std::vector<BehaviorPropertyPtr>& properties, int group)
{
    static const BehaviorDataPtr none;
    return properties.empty() ? none : groupOf(*properties.front(), group);
}

} // namespace

// Takes the behavior pending on the drop target and applies its preset. A drop on a selected
// element goes to every selected element that accepts it: with five selected and three accepting,
// three are changed. A drop on an unselected element concerns that one alone.
bool AddBehavior(CTDocument& doc, const ElementPtr& target)
{
    CBehaviorPropertyController* drop = behaviorsOf(target);
    if (!drop || !drop->GetPendingBehavior())
        return false;
    // The id is read first because clearing the pending behavior may free it. It is cleared even
    // if no element turns out to accept the preset.
    const std::int32_t presetId = drop->GetPendingBehavior()->GetPresetId();
    drop->SetPendingBehavior(nullptr);
    ElementList targets;
    if (target->IsSelected()) {
        ElementList selected;
        doc.CollectSelected(selected);
        for (const ElementPtr& e : selected)
            if (e->CanAcceptBehavior(presetId))
                targets.push_back(e);
    } else if (target->CanAcceptBehavior(presetId)) {
        targets.push_back(target);
    }
    // Made once for the drop target and used as a template: the command merges it into a separate
    // property for each element.
    auto behavior = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(target->GetController(), PropertyTypeId::Behavior, presetId));
    if (targets.empty() || !behavior || !behavior->HasAnyBehavior())
        return false;
    return RunCommand(MakeAddBehaviorCommand(CommandSupport::SharedDocument(doc), targets, behavior));
}

bool RemoveBehavior(CTDocument& doc)
{
    ElementList selected, with;
    doc.CollectSelected(selected);
    for (const ElementPtr& e : selected)
        if (CBehaviorPropertyController* b = behaviorsOf(e); b && b->GetBehavior())
            with.push_back(e);
    // Elements without a behavior were left out above, so an empty list means no command is run.
    return !with.empty() && RunRemoveBehaviorCommand(CommandSupport::SharedDocument(doc), with);
}

bool UpdateBehaviorData(CTDocument& doc, int group, std::int32_t presetId, std::int32_t easing)
{
    std::vector<BehaviorPropertyPtr> properties = BehaviorLiveEdits::SelectedBehaviors(doc);
    if (properties.empty())
        return false;
    // Refers into the property object and not into the vector, so it stays valid when the vector
    // is moved in the call below. An empty group is reported as preset -1 with easing 0.
    const BehaviorDataPtr& old = firstGroup(properties, group);
    return RunUpdateBehaviorDataCommand(CommandSupport::SharedDocument(doc), std::move(properties), group,
                                        old ? old->id : -1, presetId, old ? old->easing : 0, easing);
}

bool UpdateBehaviorSpeed(CTDocument& doc, int group, float speed)
{
    std::vector<BehaviorPropertyPtr> properties = BehaviorLiveEdits::SelectedBehaviors(doc);
    const BehaviorDataPtr& old = firstGroup(properties, group);
    // The first property decides: without data in its group there is no old speed to return to,
    // and no command is run.
    if (!old)
        return false;
    return RunUpdateBehaviorSpeedCommand(CommandSupport::SharedDocument(doc), std::move(properties), group, old->speed,
                                         speed);
}

// For loop values already changed on the properties: the caller passes those from before the edit,
// and the new ones are read from the first property.
bool UpdateBehaviorParameters(CTDocument& doc, const BehaviorLoopValues& before)
{
    std::vector<BehaviorPropertyPtr> properties = BehaviorLiveEdits::SelectedBehaviors(doc);
    if (properties.empty())
        return false;
    const CBehaviorProperty& now = *properties.front();
    // Copied out by value, so the command's new values do not follow later changes to the
    // property.
    const BehaviorLoopValues after{now.loopForever, now.loopTime, now.loopCount};
    return RunUpdateBehaviorParametersCommand(CommandSupport::SharedDocument(doc), std::move(properties), before,
                                              after);
}

} // namespace BehaviorEdits
