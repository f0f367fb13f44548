// Behaviours added, removed and edited through the history.
#include "RealElements.h"

#include "commands/CommandRunHelpers.h"
#include "model/CBehaviorPresetManager.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The ids match the presets written in SetUp. There are two for the during group so that one can
// be swapped for the other.
constexpr int kIn = 301, kDuring = 311, kOtherDuring = 312, kOut = 321;

// Gives the tests four known presets in a temporary data folder and two images, one after the
// other on one track, to put behaviours on.
struct BehaviorCommands : CommandFixture {
    QTemporaryDir home;
    // Read when the fixture is constructed, which is before SetUp overwrites the variable.
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    ElementPtr first, second;

    void SetUp() override
    {
        CommandFixture::SetUp();
        // Has to come before the preset folder is asked for and the presets are loaded, so that
        // both use the temporary folder.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = CBehaviorPresetManager::GetBehaviorPresetFolder();
        QDir().mkpath(folder);
        const std::pair<const char*, const char*> presets[] = {
            {"in", R"({"id": 301, "type": 0, "duration": 1})"},
            {"during", R"({"id": 311, "type": 1, "duration": 2})"},
            {"during2", R"({"id": 312, "type": 1, "duration": 4})"},
            {"out", R"({"id": 321, "type": 2, "duration": 1})"},
        };
        for (const auto& [name, text] : presets) {
            // The file object ends with each pass of the loop, which closes it and writes out its
            // text before LoadAll reads the folder.
            QFile file(folder + "/" + name + ".json");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        CBehaviorPresetManager::Instance().LoadAll();
        first = PlaceImage(doc, f.track, 0, 10);
        second = PlaceImage(doc, f.track, 10, 20);
    }
    void TearDown() override
    {
        // A null array means the variable was not set at all, which differs from set but empty, so
        // it is removed again instead of being set to an empty value.
        if (oldHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldHome);
        // The preset manager is shared by the whole process. Loading once more after the variable
        // is restored keeps the test presets from staying in it.
        CBehaviorPresetManager::Instance().LoadAll();
        CommandFixture::TearDown();
    }
    static CBehaviorPropertyController& behaviors(const ElementPtr& e)
    {
        return *e->GetController()->GetBehaviorController();
    }
    // A behaviour property of the element with the presets' groups.
    static BehaviorPropertyPtr made(const ElementPtr& e, std::initializer_list<int> ids)
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::Behavior, -1));
        // The preset's type picks the group, so {kIn, kDuring} fills two groups and leaves the out
        // group empty. An id that is not found is passed over.
        for (int id : ids)
            if (BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(id))
                b->SetBehavior(preset->type, preset);
        // The element's times are set before the segments are worked out from them.
        b->SetTimes(e->GetBeginTime(), e->GetEndTime());
        b->UpdateSegments();
        return b;
    }
    // Stands in for an empty group, so that a whole property can be compared as a list of three
    // numbers.
    static int idOf(const BehaviorDataPtr& d) { return d ? d->id : -1; }
    // An element without a behaviour property gives an empty list, while a property with no groups
    // filled would give three times -1; the tests rely on telling the two apart.
    static std::vector<int> groupsOf(const ElementPtr& e)
    {
        const BehaviorPropertyPtr& b = behaviors(e).GetBehavior();
        if (!b)
            return {};
        return {idOf(b->GetInBehavior()), idOf(b->GetDuringBehavior()), idOf(b->GetOutBehavior())};
    }
    // Announced when properties are put on elements or taken off them, as opposed to the next set,
    // which belongs to edits inside a property that stays in place.
    const Codes behaviorsChanged{Notification::BehaviorsChanged, Notification::Redraw,
                                 Notification::SelectedPropertiesChanged};
    const Codes behaviorUpdated{Notification::BehaviorUpdated, Notification::Redraw,
                                Notification::BehaviorPropertiesChanged};
};

} // namespace

// The out group is added to an element that has an in group and to one that has nothing. The first
// ends with {301, -1, 321}, the second with {-1, -1, 321}. The merge goes into a new property, so
// undo can simply hand back the old object.
TEST_F(BehaviorCommands, AddedGroupsJoinWhatEachElementHadAndUndoGivesBackTheVeryProperty)
{
    const BehaviorPropertyPtr own = made(first, {kIn});
    behaviors(first).SetBehavior(own);
    const BehaviorPropertyPtr dropped = made(first, {kOut});
    BehaviorPropertyPtr merged;
    CycleCheck cycle{*this, [&](bool done) {
                         if (!done) {
                             EXPECT_EQ(behaviors(first).GetBehavior(), own);
                             EXPECT_EQ(groupsOf(first), (std::vector<int>{kIn, -1, -1}));
                             EXPECT_EQ(behaviors(second).GetBehavior(), nullptr);
                             return;
                         }
                         EXPECT_EQ(groupsOf(first), (std::vector<int>{kIn, -1, kOut}));
                         EXPECT_EQ(groupsOf(second), (std::vector<int>{-1, -1, kOut}));
                         EXPECT_NE(behaviors(first).GetBehavior(), own);
                         // Kept from the first pass, so that a redo must bring back this merged
                         // object and not build another.
                         if (!merged)
                             merged = behaviors(first).GetBehavior();
                         EXPECT_EQ(behaviors(first).GetBehavior(), merged);
                     },
                     behaviorsChanged, behaviorsChanged};
    cycle.Run([&] { return RunCommand(MakeAddBehaviorCommand(doc, ElementList{first, second}, dropped)); },
              QStringLiteral("COMMAND: ADD_BEHAVIOR"));
    // The element's own property was never written.
    EXPECT_EQ(own->GetOutBehavior(), nullptr);
}

// The properties come off whole and go back as the same objects, so their groups and loop values
// return with them.
TEST_F(BehaviorCommands, RemovingBehavioursAndUndoingRestoresEachElementsGroupsAndLoopValues)
{
    const BehaviorPropertyPtr a = made(first, {kIn, kDuring});
    a->loopCount = 3;
    a->loopForever = 0;
    const BehaviorPropertyPtr b = made(second, {kOut});
    behaviors(first).SetBehavior(a);
    behaviors(second).SetBehavior(b);
    CycleCheck cycle{*this, [&](bool done) {
                         EXPECT_EQ(behaviors(first).GetBehavior(), done ? nullptr : a);
                         EXPECT_EQ(behaviors(second).GetBehavior(), done ? nullptr : b);
                         if (!done) {
                             EXPECT_EQ(groupsOf(first), (std::vector<int>{kIn, kDuring, -1}));
                             EXPECT_EQ(a->loopCount, 3);
                             EXPECT_EQ(a->loopForever, 0);
                         }
                     },
                     behaviorsChanged, behaviorsChanged};
    cycle.Run([&] { return RunRemoveBehaviorCommand(doc, ElementList{first, second}); },
              QStringLiteral("COMMAND: REMOVE_BEHAVIOR"));
}

TEST_F(BehaviorCommands, AnotherPresetKeepsTheGroupsSpeedAndLoopValuesAndNeverWritesTheLibrarysOwn)
{
    const BehaviorPropertyPtr p = made(first, {kDuring});
    behaviors(first).SetBehavior(p);
    p->GetDuringBehavior()->speed = 0.25f;
    p->loopCount = 4;
    p->loopTime = 7.5f;
    p->loopForever = 0;
    const BehaviorDataPtr library = CBehaviorPresetManager::Instance().Find(kOtherDuring);
    // A copy by value, as the pointer alone would show any write to the preset and leave nothing
    // to compare with.
    const CBehaviorData untouched = *library;
    CycleCheck cycle{*this, [&](bool done) {
                         const BehaviorDataPtr& g = p->GetDuringBehavior();
                         ASSERT_TRUE(g);
                         EXPECT_EQ(g->id, done ? kOtherDuring : kDuring);
                         EXPECT_EQ(g->easing, done ? 5 : 0);
                         EXPECT_FLOAT_EQ(g->speed, 0.25f);
                         EXPECT_EQ(p->loopCount, 4);
                         EXPECT_FLOAT_EQ(p->loopTime, 7.5f);
                         EXPECT_EQ(p->loopForever, 0);
                         // The group must be an object of its own; if it were the library's, a
                         // later change of speed on this element would change the preset for
                         // everyone.
                         EXPECT_NE(g, library);
                     },
                     behaviorUpdated, behaviorUpdated};
    cycle.Run(
        [&] {
            // The arguments are pairs of old and new: the preset id from 311 to 312, then the
            // easing from 0 to 5.
            return RunUpdateBehaviorDataCommand(doc, {p}, CBehaviorData::During, kDuring, kOtherDuring, 0, 5);
        },
        QStringLiteral("COMMAND : UPDATE_BEHAVIOR_DATA"));
    EXPECT_EQ(library->easing, untouched.easing);
    EXPECT_FLOAT_EQ(library->speed, untouched.speed);
}

TEST_F(BehaviorCommands, AnUnknownPresetEmptiesTheGroupAndUndoFillsItAgain)
{
    const BehaviorPropertyPtr p = made(first, {kIn, kDuring});
    behaviors(first).SetBehavior(p);
    // No preset has the id 999. The command still runs, empties the in group and leaves the during
    // group alone; undo finds the old preset again by its id 301.
    ASSERT_TRUE(RunUpdateBehaviorDataCommand(doc, {p}, CBehaviorData::In, kIn, 999, 0, 0));
    EXPECT_EQ(p->GetInBehavior(), nullptr);
    EXPECT_EQ(idOf(p->GetDuringBehavior()), kDuring);
    history.Undo();
    EXPECT_EQ(idOf(p->GetInBehavior()), kIn);
}

// An asked speed of 1.5 is stored as 1.0 and -0.2 as 0.0, while 0.4 goes in unchanged. Undo
// returns to the old speed handed to the command.
TEST_F(BehaviorCommands, SpeedsAreClampedToZeroToOne)
{
    const BehaviorPropertyPtr p = made(first, {kIn});
    behaviors(first).SetBehavior(p);
    struct Case {
        float asked, stored;
    };
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}}) {
        // Read again for each case, because the case before may have left another speed behind.
        const float before = p->GetInBehavior()->speed;
        CycleCheck cycle{*this, [&](bool done) { EXPECT_FLOAT_EQ(p->GetInBehavior()->speed, done ? c.stored : before); },
                         behaviorUpdated, behaviorUpdated};
        cycle.Run([&] { return RunUpdateBehaviorSpeedCommand(doc, {p}, CBehaviorData::In, before, c.asked); },
                  QStringLiteral("COMMAND : UPDATE_BEHAVIOR_DATA_SPEED"));
    }
}

TEST_F(BehaviorCommands, LoopValuesGoBackAndForthAndTheSegmentsFollow)
{
    const BehaviorPropertyPtr p = made(first, {kDuring});
    behaviors(first).SetBehavior(p);
    const BehaviorLoopValues before{1, 2.0f, 1};
    const BehaviorLoopValues after{0, 1.0f, 2};
    p->loopForever = before.loopForever;
    p->loopTime = before.loopTime;
    p->loopCount = before.loopCount;
    // Writing the loop fields does not by itself move the segments, so they are worked out again
    // before the end is read.
    p->UpdateSegments();
    const double endBefore = p->GetDuringBehavior()->segmentEnd;
    // The panel applied the values live before the command is made.
    p->loopForever = after.loopForever;
    p->loopTime = after.loopTime;
    p->loopCount = after.loopCount;
    p->UpdateSegments();
    const double endAfter = p->GetDuringBehavior()->segmentEnd;
    CycleCheck cycle{*this, [&](bool done) {
                         const BehaviorLoopValues& v = done ? after : before;
                         EXPECT_EQ(p->loopForever, v.loopForever);
                         EXPECT_FLOAT_EQ(p->loopTime, v.loopTime);
                         EXPECT_EQ(p->loopCount, v.loopCount);
                         // Shows that undo and redo also work out the segments again; restoring
                         // just the three fields would leave the old end time in the group.
                         EXPECT_NEAR(p->GetDuringBehavior()->segmentEnd, done ? endAfter : endBefore, 1e-9);
                     },
                     behaviorUpdated, behaviorUpdated};
    cycle.Run([&] { return RunUpdateBehaviorParametersCommand(doc, {p}, before, after); },
              QStringLiteral("COMMAND : UPDATE_BEHAVIOR_PROPERTY_PARAMETERS"));
}

// The first element is selected in both cases. With the second selected too, the drop on it gives
// the out group to both; with it unselected, the selection is ignored and the second alone gets
// the group.
TEST_F(BehaviorCommands, ADropLandsOnTheSelectionWhenItsTargetIsSelectedElseOnTheTargetAlone)
{
    behaviors(first).SetBehavior(made(first, {kIn}));
    struct Case {
        const char* what;
        bool targetSelected;
        std::vector<int> firstAfter, secondAfter;
    };
    const Case cases[] = {
        {"target selected", true, {kIn, -1, kOut}, {-1, -1, kOut}},
        {"target not selected", false, {kIn, -1, -1}, {-1, -1, kOut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first->Select(1);
        second->Select(c.targetSelected ? 1 : 0);
        // The preview leaves a pending behaviour on the target, which is what AddBehavior then
        // applies and clears. Without a preview there is nothing to apply.
        ASSERT_TRUE(behaviors(second).PreviewDrop(kOut, TRect()));
        ASSERT_TRUE(BehaviorEdits::AddBehavior(*doc, second));
        EXPECT_EQ(groupsOf(first), c.firstAfter);
        // The target's in group of its preview is not carried to the others.
        EXPECT_EQ(groupsOf(second), c.secondAfter);
        EXPECT_EQ(behaviors(second).GetPendingBehavior(), nullptr);
        // Brings both elements back to their starting groups for the next case, the second to
        // having no property at all.
        history.Undo();
        EXPECT_EQ(groupsOf(first), (std::vector<int>{kIn, -1, -1}));
        EXPECT_TRUE(groupsOf(second).empty());
    }
    // Nothing previewed, nothing dropped.
    EXPECT_FALSE(BehaviorEdits::AddBehavior(*doc, second));
}

TEST_F(BehaviorCommands, ThePanelsEditsActOnEverySelectedBehaviour)
{
    const BehaviorPropertyPtr a = made(first, {kIn}), b = made(second, {kIn});
    behaviors(first).SetBehavior(a);
    behaviors(second).SetBehavior(b);
    // Makes the two speeds differ, so it can be seen whose speed undo goes back to. The command
    // takes a single old speed for its whole list.
    a->GetInBehavior()->speed = 0.3f;
    first->Select(1);
    second->Select(1);
    ASSERT_TRUE(BehaviorEdits::UpdateBehaviorSpeed(*doc, CBehaviorData::In, 0.8f));
    EXPECT_FLOAT_EQ(a->GetInBehavior()->speed, 0.8f);
    EXPECT_FLOAT_EQ(b->GetInBehavior()->speed, 0.8f);
    history.Undo();
    EXPECT_FLOAT_EQ(a->GetInBehavior()->speed, 0.3f) << "the first one's speed is the one to go back to";
    EXPECT_FALSE(BehaviorEdits::UpdateBehaviorSpeed(*doc, CBehaviorData::Out, 0.5f)) << "no out group";

    ASSERT_TRUE(BehaviorEdits::RemoveBehavior(*doc));
    EXPECT_EQ(behaviors(first).GetBehavior(), nullptr);
    EXPECT_EQ(behaviors(second).GetBehavior(), nullptr);
    // The elements are still selected but have no behaviour left, so there is nothing to make a
    // command of.
    EXPECT_FALSE(BehaviorEdits::RemoveBehavior(*doc));
}
