// Property rows closed one at a time or all at once; "All Layers" gives a
// sped-up clip its normal length and pushes back what follows it.
#include "PropertyCommandFixture.h"

#include "commands/LayerCommands.h"
#include "model/properties/CClipSpeedProperty.h"

namespace {

struct LayerCommands : PropertyCommandFixture {
    ElementPtr clip;
    CPropertyController* c = nullptr;
    void SetUp() override
    {
        PropertyCommandFixture::SetUp();
        clip = AddVideo(track(1), 0, 10);
        c = clip->GetController();
        Reset();
    }
    // Adds a filter row as long as the clip. Position 0 puts it first and the default of -1 puts
    // it after the rows already there.
    LayerPropertyPtr AddFilter(int index, int position = -1)
    {
        auto f = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector, index));
        f->SetTimes(clip->GetBeginTime(), clip->GetEndTime());
        c->AddLayerProperty(f, position);
        return f;
    }
    // The row is given the clip's normal length, and setting the speed then shortens both: at
    // speed 2 a 10 s clip and its row end at 5 s.
    std::shared_ptr<CClipSpeedProperty> AddSpeed(double s)
    {
        auto p = std::static_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(c, PropertyTypeId::ClipSpeed));
        p->SetTimes(clip->GetBeginTime(), clip->GetEndTime());
        c->AddLayerProperty(p, -1);
        p->SetSpeed(s, true);
        return p;
    }
};

} // namespace

TEST_F(LayerCommands, AClosedRowComesBackAtItsPlace)
{
    const LayerPropertyPtr top = AddFilter(2, 0);
    const LayerPropertyPtr middle = AddFilter(1);
    // Selected on purpose, so that closing the row also has to clear the selection and report it.
    middle->Select(1);
    // A copy of the list, so it still holds both rows in their order after one is closed.
    // Comparing with it checks the place as well as the object.
    const std::vector<LayerPtr> before = c->GetLayers();
    ASSERT_EQ(before.size(), 2u);
    const LayerPtr row = middle->GetLayer();
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemovePropertyLayer>(doc, clip, row));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_PROPERTY_LAYER");
    EXPECT_FALSE(middle->IsSelected());
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        const CObserverNotificationData r = record(Notification::FilterLayersChanged);
        EXPECT_EQ(r.value1, 4);
        // The height is signed: the timeline loses one row when the row is closed and gains it
        // when Undo brings it back.
        EXPECT_EQ(r.value2, redone ? -rowHeight() : rowHeight());
        EXPECT_FALSE(recorder.Find(Notification::SelectedPropertiesChanged) == nullptr);
        EXPECT_TRUE(recorder.Find(Notification::SelectionChanged));
        EXPECT_EQ(c->GetLayers(), redone ? std::vector<LayerPtr>{before.front()} : before);
    });
}

TEST_F(LayerCommands, AllLayersGiveASpedUpClipItsLengthBackAndPushBackWhatFollows)
{
    AddFilter(1);
    auto speed = AddSpeed(2.0);
    ASSERT_NEAR(clip->GetEndTime(), 5, 1e-9);
    // Placed after the speed is set, because the clip ends at 5 s only then. Back at normal length
    // it ends at 10 s, so both followers move by 5 s, from 5 to 10 and from 8 to 13, and the gap
    // between them stays. The element on the other track must not move.
    const ElementPtr f1 = AddVideo(track(1), 5, 7), f2 = AddVideo(track(1), 8, 9);
    const ElementPtr other = AddVideo(track(2), 6, 8);
    // Rows count towards the reported height only while they are shown. The clip has two, the
    // filter and the speed, hence the change of two row heights below.
    c->rowsShown = 1;
    const std::vector<LayerPtr> before = c->GetLayers();
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveAllLayerProperties>(doc, ElementList{clip}, 1));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_ALL_LAYERS");
    ExpectMarkedOnce();
    auto check = [&](bool redone) {
        const CObserverNotificationData r = record(Notification::AllLayersRemoved);
        EXPECT_EQ(r.flag, 1);
        // The removal closed the rows; the timeline opens them again
        // before each removal here.
        EXPECT_EQ(r.value1, redone ? 4 : 0);
        EXPECT_EQ(r.value2, redone ? -2 * rowHeight() : 0);
        EXPECT_EQ(r.elements, ElementList{clip});
        EXPECT_NEAR(clip->GetEndTime(), redone ? 10 : 5, 1e-9);
        EXPECT_NEAR(f1->GetBeginTime(), redone ? 10 : 5, 1e-9);
        EXPECT_NEAR(f2->GetBeginTime(), redone ? 13 : 8, 1e-9);
        EXPECT_NEAR(other->GetBeginTime(), 6, 1e-9);
        if (redone) {
            EXPECT_TRUE(c->GetLayers().empty());
            EXPECT_EQ(c->rowsShown, 0);
        } else {
            EXPECT_EQ(c->GetLayers(), before);
            EXPECT_NEAR(speed->GetSpeed(), 2.0, 1e-9);
            EXPECT_NEAR(speed->GetBeginTime(), 0, 1e-9);
            EXPECT_NEAR(speed->GetEndTime(), 5, 1e-9);
            // Undo brings the rows back closed. Left so, the next Redo would report a height of 0
            // and not the two rows expected above.
            c->rowsShown = 1; // the timeline opens them again
        }
    };
    // Checks the result of Execute with the same function that the undo and redo steps use, so all
    // of them must end in the same two states.
    check(true);
    Cycle(check);
}

TEST_F(LayerCommands, AllLayersOfElementsWhoseRowsAreClosedNotifyNoHeight)
{
    AddFilter(1);
    const ElementPtr image = AddImage(track(2), 0, 4);
    auto f = std::dynamic_pointer_cast<CLayerProperty>(
        CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::FilterSelector, 2));
    f->SetTimes(0, 4);
    image->GetController()->AddLayerProperty(f, -1);
    // Has its rows marked as shown but is not passed to the command. The height of 0 below
    // therefore has to come from the two listed elements alone.
    const ElementPtr open = AddImage(track(3), 0, 4);
    open->GetController()->rowsShown = 1;
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandRemoveAllLayerProperties>(doc, ElementList{clip, image}, 0));
    Cycle([&](bool redone) {
        const CObserverNotificationData r = record(Notification::AllLayersRemoved);
        EXPECT_EQ(r.value1, 0);
        EXPECT_EQ(r.value2, 0);
        // The rows are removed and restored on both elements by one step, even though no height is
        // reported for them.
        EXPECT_EQ(c->GetLayers().size(), redone ? 0u : 1u);
        EXPECT_EQ(image->GetController()->GetLayers().size(), redone ? 0u : 1u);
        EXPECT_NEAR(clip->GetEndTime(), 10, 1e-9) << "no clip speed: no length change";
    });
}
