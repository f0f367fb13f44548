// What the selected-properties notification carries to the property pane.
#include "RealElements.h"

#include "model/CAnnotationItem.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTransitionProperty.h"

namespace {

// Sends the selected-properties notification for documents built from real elements and checks the
// record the recorder caught: its element, its flag and its list of properties. Each test starts
// from one video at 0 to 10 on the first track and adds bars with the static helpers. It then
// calls select, which sets the selection, sends and returns the record, and passes that to listed
// for a copy of the properties. The tests read a record before they call select again, since
// select resets the recorder first.
struct SelectedProperties : CommandFixture {
    std::shared_ptr<CTVideo> video;

    void SetUp() override
    {
        // The base SetUp goes first because placing the video needs its doc and f.track.
        CommandFixture::SetUp();
        video = PlaceVideo(doc, f.track, 0, 10);
    }
    // Only these elements are selected, then these bars; the document
    // says so once.
    const CObserverNotificationData& select(std::initializer_list<ElementPtr> elements,
                                            std::initializer_list<PropertyPtr> bars = {})
    {
        // Starts from an empty selection, so nothing from an earlier call can end up in the list.
        // The cast is unchecked and relies on the document's children all being containers.
        for (const ElementPtr& track : doc->Children())
            for (const ElementPtr& e : std::static_pointer_cast<CTContainer>(track)->Children())
                e->Select(0); // which deselects its bars too
        for (const ElementPtr& e : elements)
            e->Select(1);
        // Bars are selected after the loop above, since deselecting their element would clear them
        // again.
        for (const PropertyPtr& p : bars)
            p->Select(1);
        // Reset stands between selecting and notifying, so that Find returns the record of this
        // call and not one left by the selection changes.
        Reset();
        doc->NotifySelectedPropertiesChanged(1);
        const CObserverNotificationData* sent = recorder.Find(Notification::SelectedPropertiesChanged);
        EXPECT_TRUE(sent);
        // EXPECT_TRUE does not end the function, so a failed search still needs something to refer
        // to. Being static, the empty record outlives the call.
        static const CObserverNotificationData none;
        return sent ? *sent : none;
    }
    static AnimationPtr addAnimation(const ElementPtr& e, double b, double end)
    {
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ImageAnimation, 0));
        // The times are set before the offsets are updated and the animation is added, so the
        // controller receives it with its final times.
        a->SetTimes(b, end);
        a->UpdateOffsetsInElement();
        e->GetController()->GetAnimationController()->AddAnimation(a);
        return a;
    }
    static LayerPropertyPtr addClipSpeed(const ElementPtr& e)
    {
        auto s = std::static_pointer_cast<CClipSpeedProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ClipSpeed));
        s->SetTimes(e->GetBeginTime(), e->GetEndTime());
        e->GetController()->AddLayerProperty(s, -1);
        return s;
    }
    static LayerPropertyPtr addFilter(const ElementPtr& e, int typeId)
    {
        // The type id is not passed on as it is: addFilter(video, 9) gives CreateProperty the
        // result of FilterIndexOf(9).
        auto filter = std::dynamic_pointer_cast<CFilterProperty>(CPropertyController::CreateProperty(
            e->GetController(), PropertyTypeId::FilterSelector, FilterIndexOf(typeId)));
        filter->SetTimes(e->GetBeginTime(), e->GetEndTime());
        e->GetController()->AddLayerProperty(filter);
        return filter;
    }
    // Gives the behaviour the element's times but does not attach it. The test chooses between
    // SetBehavior and SetPendingBehavior.
    static BehaviorPropertyPtr newBehavior(const ElementPtr& e)
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::Behavior, -1));
        b->SetTimes(e->GetBeginTime(), e->GetEndTime());
        return b;
    }
    // The element's layer properties in the controller's order.
    static std::vector<PropertyPtr> layerProperties(const ElementPtr& e)
    {
        // Flattens the layers: the outer order is that of GetLayers, and within a layer that of
        // its own properties.
        std::vector<PropertyPtr> out;
        for (const LayerPtr& l : e->GetController()->GetLayers())
            out.insert(out.end(), l->GetProperties().begin(), l->GetProperties().end());
        return out;
    }
    static std::vector<PropertyPtr> listed(const CObserverNotificationData& d)
    {
        // A record without a list fails here, but the test goes on with an empty one, where
        // value() would throw.
        EXPECT_TRUE(d.properties.has_value()) << "the record carries its list";
        return d.properties.value_or(std::vector<PropertyPtr>{});
    }
};

using List = std::vector<PropertyPtr>;

TEST_F(SelectedProperties, OneElementListsItsPropertiesInTheirOrder)
{
    // The speed is added before the animation yet is expected after it, so the order of adding
    // does not decide the place in the list.
    const LayerPropertyPtr speed = addClipSpeed(video);
    const AnimationPtr animation = addAnimation(video, 1, 3);
    {
        const CObserverNotificationData& d = select({video}, {animation});
        EXPECT_EQ(d.element, video.get());
        EXPECT_EQ(d.flag, 1);
        EXPECT_EQ(listed(d), (List{video->GetController()->GetImageProperty(), animation, speed}));
    }

    // Two selected animations of three, a placed behaviour and a filter.
    const AnimationPtr second = addAnimation(video, 4, 6);
    // Never selected, so the expected lists leave it out.
    addAnimation(video, 7, 9);
    const LayerPropertyPtr blur = addFilter(video, 9);
    const BehaviorPropertyPtr placed = newBehavior(video);
    CBehaviorPropertyController& behaviors = *video->GetController()->GetBehaviorController();
    behaviors.SetBehavior(placed);
    List expected{video->GetController()->GetImageProperty(), animation, second, placed};
    // The order of the speed and the filter is read from the controller, not assumed; the size
    // check makes sure both are there.
    const List layers = layerProperties(video);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(std::find(layers.begin(), layers.end(), blur) != layers.end());
    expected.insert(expected.end(), layers.begin(), layers.end());
    // The later animation is passed first and still comes second in the list, so the order of
    // selecting has no effect.
    EXPECT_EQ(listed(select({video}, {second, animation})), expected) << "in the controller's order";

    // A behaviour dragged over the element stands in for the placed one.
    const BehaviorPropertyPtr pending = newBehavior(video);
    behaviors.SetPendingBehavior(pending);
    // Index 3 is the behaviour's place, after the image property and two animations. The pending
    // one replaces it, so the list keeps its length.
    expected[3] = pending;
    EXPECT_EQ(listed(select({video}, {animation, second})), expected);
}

TEST_F(SelectedProperties, TextsAndAnnotationsListTheirOwnPropertiesForTheImage)
{
    const TrackPtr second = AddTrack();
    const ElementPtr text = CElementFactory::CreateTextElement(doc, second, nullptr);
    text->SetBeginTime(0);
    text->SetEndTime(5);
    second->AddChild(text);
    ASSERT_TRUE(text->GetController()->GetTextProperty());
    EXPECT_EQ(listed(select({text})).front(), PropertyPtr(text->GetController()->GetTextProperty()));
    for (const PropertyPtr& p : listed(select({text})))
        EXPECT_NE(p->GetPropertyType(), PropertyTypeId::Image);

    const TrackPtr third = AddTrack();
    const ElementPtr region = CElementFactory::CreateAnnotationElement(doc, third, std::make_shared<CAnnotationItem>(6));
    region->SetBeginTime(0);
    region->SetEndTime(5);
    third->AddChild(region);
    ASSERT_TRUE(region->GetController()->GetAnnotationProperty());
    // For the annotation only its presence is checked, not its place, while the text property
    // above has to come first.
    const List shown = listed(select({region}));
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), PropertyPtr(region->GetController()->GetAnnotationProperty())) !=
                shown.end());
    for (const PropertyPtr& p : shown)
        EXPECT_NE(p->GetPropertyType(), PropertyTypeId::Image);
}

TEST_F(SelectedProperties, WithoutOneElementTheListIsTheSelectedBarOrNothing)
{
    const std::shared_ptr<CTVideo> next = PlaceVideo(doc, f.track, 10, 20);
    // Two elements: no element, an empty list.
    const CObserverNotificationData& two = select({video, next});
    EXPECT_EQ(two.element, nullptr);
    // Nothing to show still means a list that is present and has no entries, since listed fails
    // when the record carries none.
    EXPECT_EQ(listed(two), List{});

    // Nothing selected: the first selected bar on the timeline.
    EXPECT_EQ(listed(select({})), List{});
    auto transition = std::make_shared<CTransitionProperty>(next->GetController(), 10);
    next->GetController()->GetTransitionController()->SetTransition(0, transition);
    transition->SetDuration(1);
    const CObserverNotificationData& bar = select({}, {transition});
    EXPECT_EQ(bar.element, nullptr);
    EXPECT_EQ(listed(bar), List{transition});

    // A selected filter bar on an earlier element comes first.
    const LayerPropertyPtr blur = addFilter(video, 9);
    // Two bars are selected but one is listed. The filter is passed last and wins because its
    // video begins at 0, the transition's at 10.
    EXPECT_EQ(listed(select({}, {transition, blur})), List{blur});
}

} // namespace
