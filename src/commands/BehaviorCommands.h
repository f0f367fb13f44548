#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CBehaviorProperty.h"

#include <cstdint>
#include <vector>

// A behaviour from the library merged into each target element's behaviour
// property (made when it has none).  The element's own property object is
// never changed: Execute puts a merged copy in its place, Undo gives the
// element back the very object it had and Redo the very copy of Execute,
// so commands that later edit either object stay valid.
class CCommandAddBehaviorProperty : public CDocumentCommand {
public:
    CCommandAddBehaviorProperty(const DocumentPtr& document, ElementList elements, BehaviorPropertyPtr behavior);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_BEHAVIOR"); }

private:
    ElementList elements_;
    BehaviorPropertyPtr behavior_;
    std::vector<BehaviorPropertyPtr> before_, after_; // per element, filled by the first Execute
    bool done_ = false;
};

// Takes the whole behaviour property off each element; Undo puts the very
// same objects back.
class CCommandRemoveBehaviorProperty : public CDocumentCommand {
public:
    CCommandRemoveBehaviorProperty(const DocumentPtr& document, ElementList elements);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_BEHAVIOR"); }

private:
    ElementList elements_;
    std::vector<BehaviorPropertyPtr> before_;
};

// The loop values of a during behaviour.
struct BehaviorLoopValues {
    std::int32_t loopForever = 1;
    float loopTime = 0;
    std::int32_t loopCount = 1;
};

// Another library preset, with an easing, in one group (0 in, 1 during,
// 2 out) of each behaviour property.  The group keeps the speed and loop
// values the user had given it; an unknown preset id empties the group.
// The library's own preset is never written: the group gets a copy.
class CCommandUpdateBehaviorData : public CDocumentCommand {
public:
    CCommandUpdateBehaviorData(const DocumentPtr& document, std::vector<BehaviorPropertyPtr> properties, int group,
                               std::int32_t oldPresetId, std::int32_t newPresetId, std::int32_t oldEasing,
                               std::int32_t newEasing);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND : UPDATE_BEHAVIOR_DATA"); }

private:
    // What one group held: a copy of its data (or none) and the loop values.
    struct State {
        BehaviorDataPtr data;
        BehaviorLoopValues loop;
    };
    State take(const CBehaviorProperty& property) const;
    void put(CBehaviorProperty& property, const State& state) const;
    void finish(CTDocument& doc);

    std::vector<BehaviorPropertyPtr> properties_;
    int group_;
    std::int32_t oldId_, newId_, oldEasing_, newEasing_;
    std::vector<State> before_, after_;
};

// The speed (0..1) of one group of each behaviour property.
class CCommandUpdateBehaviorSpeed : public CDocumentCommand {
public:
    CCommandUpdateBehaviorSpeed(const DocumentPtr& document, std::vector<BehaviorPropertyPtr> properties, int group,
                                float oldSpeed, float newSpeed);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND : UPDATE_BEHAVIOR_DATA_SPEED"); }

private:
    bool apply(float speed);

    std::vector<BehaviorPropertyPtr> properties_;
    int group_;
    float old_, new_;
};

// The during group's loop values.  The panel applied the new values live
// while they were edited, so Execute only records them; Undo and Redo
// write them and lay out the segments again.
class CCommandUpdateBehaviorPropertyParameters : public CDocumentCommand {
public:
    CCommandUpdateBehaviorPropertyParameters(const DocumentPtr& document,
                                             std::vector<BehaviorPropertyPtr> properties, BehaviorLoopValues before,
                                             BehaviorLoopValues after);
    bool Execute() override;
    void Undo() override { apply(before_, true); }
    void Redo() override { apply(after_, true); }
    QString GetName() const override { return QStringLiteral("COMMAND : UPDATE_BEHAVIOR_PROPERTY_PARAMETERS"); }

private:
    bool apply(const BehaviorLoopValues& values, bool layOut);

    std::vector<BehaviorPropertyPtr> properties_;
    BehaviorLoopValues before_, after_;
};

// The document's behaviour edits, each one undo step; false when there is
// nothing to change.
namespace BehaviorEdits {

// The library preset previewed over target is dropped: on every selected
// element that takes it when target is selected, else on target alone.
// Each element receives the preset's own group, not the target's preview
// (which also shows the target's other groups).
bool AddBehavior(CTDocument& doc, const ElementPtr& target);
// Every selected element loses its behaviour.
bool RemoveBehavior(CTDocument& doc);
// The behaviour panels' choices, for the behaviours of the selected
// elements; the old values are those of the first.
bool UpdateBehaviorData(CTDocument& doc, int group, std::int32_t presetId, std::int32_t easing);
bool UpdateBehaviorSpeed(CTDocument& doc, int group, float speed);
// The loop values the panel has applied live; before: the values the edit
// started from.
bool UpdateBehaviorParameters(CTDocument& doc, const BehaviorLoopValues& before);

} // namespace BehaviorEdits
