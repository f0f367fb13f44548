#include "DocumentTestFixtures.h"

#include "document/CElementFactory.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/NotificationCodes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps a copy of every record, as the observers see it.
class Recorder : public CObserver {
public:
    void Notify(CObservable*, CObserverNotificationData* data) override { records.push_back(*data); }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const CObserverNotificationData& r : records)
            out.push_back(r.code);
        return out;
    }
    const CObserverNotificationData& first(int code) const
    {
        for (const CObserverNotificationData& r : records)
            if (r.code == code)
                return r;
        static const CObserverNotificationData none;
        return none;
    }
    std::vector<CObserverNotificationData> records;
};

struct NotificationFixture : DocumentTest {
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc->Attach(&recorder);
    }
    void TearDown() override { doc->Detach(&recorder); }
    ElementPtr video(double b, double e)
    {
        auto el = CElementFactory::CreateMediaElement(doc, track, MakeTestMedia(MediaKind::Video, QStringLiteral("/m/a.mp4")));
        el->SetBeginTime(b);
        el->SetEndTime(e);
        track->AddChild(el);
        return el;
    }
    ElementPtr caption(double b, double e)
    {
        ElementPtr el = CElementFactory::CreateCaptionElement(doc, track);
        EXPECT_TRUE(el->IsSelected()) << "a new caption is ready for typing";
        el->Select(0);
        el->SetBeginTime(b);
        el->SetEndTime(e);
        track->AddChild(el);
        return el;
    }
    Recorder recorder;
};

} // namespace

TEST_F(NotificationFixture, SelectionRecordsNameTheOneSelectedElement)
{
    ElementPtr a = video(0, 2);
    ElementPtr b = video(3, 5);
    ASSERT_TRUE(DocumentQueries::SelectOnly(*doc, b));
    EXPECT_EQ(recorder.codes(), (std::vector<int>{19, 36, 10}));
    EXPECT_EQ(recorder.first(19).elements, ElementList{b});
    EXPECT_EQ(recorder.first(10).element, b.get());
    EXPECT_EQ(recorder.first(10).flag, 0);

    recorder.records.clear();
    ASSERT_TRUE(DocumentQueries::SelectOnly(*doc, nullptr));
    EXPECT_EQ(recorder.codes(), (std::vector<int>{19, 36, 10}));
    EXPECT_TRUE(recorder.first(19).elements.empty());
    EXPECT_EQ(recorder.first(10).element, nullptr);

    // Two selected: nobody in particular.
    recorder.records.clear();
    a->Select(1);
    b->Select(1);
    NotifySelectionChanged(*doc, 1);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{19, 36, 10}));
    EXPECT_TRUE(recorder.first(19).elements.empty());
    EXPECT_EQ(recorder.first(10).element, nullptr);
    EXPECT_TRUE(recorder.first(10).elements.empty());
    EXPECT_EQ(recorder.first(10).flag, 1);
}

TEST_F(NotificationFixture, FilterAndBehaviorChangesNameTheSelectedElement)
{
    video(0, 2);
    ElementPtr b = video(3, 5);
    b->Select(1);
    doc->NotifyFilterLayersChanged(1, 4, 17);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{57, 21, 10}));
    EXPECT_EQ(recorder.first(10).element, b.get());

    recorder.records.clear();
    doc->NotifyBehaviorsChanged();
    EXPECT_EQ(recorder.first(10).element, b.get());
}

TEST_F(NotificationFixture, SequencesSendTheirCodesInOrder)
{
    ElementPtr clip = video(0, 4);
    auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::ClipSpeed));
    speed->SetTimes(0, 4);
    clip->GetController()->AddLayerProperty(speed);
    ElementPtr title = caption(5, 6);
    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<int> codes;
    } cases[] = {
        {"track inserted above", [&] { NotifyTrackInserted(*doc, 1, 60); }, {40, 28}},
        {"track inserted below", [&] { NotifyTrackInserted(*doc, 0, 60); }, {41, 28}},
        {"current time", [&] { NotifyCurrentTimeChanged(*doc); }, {27, 55, 11, 33}},
        {"caption edit", [&] { NotifyCaptionEditStarted(*doc, title); }, {26, 54, 19}},
        {"clip speed updated", [&] { NotifyClipSpeedUpdated(*doc, clip.get()); }, {65, 21, 28, 12}},
        {"clip speed resized with its element", [&] { NotifyClipSpeedResized(*doc, speed.get(), 1); }, {65, 28, 21, 12}},
        {"clip speed resized alone", [&] { NotifyClipSpeedResized(*doc, speed.get(), 0); }, {21, 12}},
        {"clip speed removed", [&] { NotifyClipSpeedRemoved(*doc, {clip}, -17); }, {64, 21, 10, 28}},
        {"transition type", [&] { NotifyTransitionTypeChanged(*doc, nullptr); }, {62, 15, 21}},
        {"animations", [&] { NotifyAnimationsChanged(*doc); }, {77, 19, 36, 10, 21}},
        {"batch image property", [&] { NotifyBatchImagePropertyChanged(*doc); }, {84, 4, 10}},
        {"animation easing", [&] { NotifyAnimationEasingChanged(*doc, {}); }, {4, 13, 21}},
        {"elements cut", [&] { NotifyElementsCut(*doc); }, {74, 28, 10}},
        {"caption attributes", [&] { NotifyCaptionAttributesChanged(*doc); }, {2}},
        {"text effect", [&] { NotifyTextEffectChangedFor(*doc, title); }, {8}},
    };
    for (const Case& c : cases) {
        recorder.records.clear();
        c.send();
        EXPECT_EQ(recorder.codes(), c.codes) << c.what;
    }
    // The clip speed records name the element and its property.
    recorder.records.clear();
    NotifyClipSpeedUpdated(*doc, clip.get());
    EXPECT_EQ(recorder.first(65).element, clip.get());
    EXPECT_EQ(recorder.first(12).element, speed.get());

    // A clip with a behavior also tells the behavior's followers.
    auto behavior = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::Behavior, -1));
    ASSERT_TRUE(behavior);
    clip->GetController()->GetBehaviorController()->SetBehavior(behavior);
    recorder.records.clear();
    NotifyClipSpeedUpdated(*doc, clip.get());
    EXPECT_EQ(recorder.codes(), (std::vector<int>{65, 14, 21, 28, 12}));
    EXPECT_EQ(recorder.first(14).element, behavior.get());
    recorder.records.clear();
    NotifyClipSpeedResized(*doc, speed.get(), 1);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{65, 28, 21, 14, 12}));
    recorder.records.clear();
    NotifyClipSpeedResized(*doc, speed.get(), 0);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{21, 14, 12}));
}

TEST_F(NotificationFixture, CaptionAndTextRecordsCarryTheirFields)
{
    ElementPtr first = caption(0, 2);
    ElementPtr second = caption(3, 4);
    ElementPtr clip = video(5, 9);
    doc->Layout(viewer.GetClientArea());

    NotifyCaptionTextChanged(*doc, second);
    const CObserverNotificationData& text = recorder.first(1);
    EXPECT_EQ(text.elements, ElementList{second});
    EXPECT_EQ(text.rect, second->GetHitRect().ToQRect());
    EXPECT_FALSE(text.rect.isEmpty());

    NotifyCaptionAttributesChanged(*doc);
    EXPECT_EQ(recorder.first(2).elements, (ElementList{first, second}));

    const int origin = 0;
    NotifyTextContentChanged(*doc, clip, 7, 3, &origin);
    const CObserverNotificationData& content = recorder.first(6);
    EXPECT_EQ(content.value2, 7);
    EXPECT_EQ(content.value1, 3);
    EXPECT_EQ(content.extra, &origin);
    EXPECT_EQ(content.rect, clip->GetHitRect().ToQRect());

    NotifyTextStyleChanged(*doc, clip, 1, 2, 3, &origin);
    const CObserverNotificationData& style = recorder.first(7);
    EXPECT_EQ(style.flag, 1);
    EXPECT_EQ(style.value2, 2);
    EXPECT_EQ(style.value1, 3);
    EXPECT_TRUE(style.rect.isEmpty());
    EXPECT_EQ(style.elements, ElementList{clip});

    // Editing a caption names it, and the selection record lists everyone
    // selected.
    first->Select(1);
    clip->Select(1);
    recorder.records.clear();
    NotifyCaptionEditStarted(*doc, first);
    EXPECT_EQ(recorder.first(54).extra, first.get());
    EXPECT_EQ(recorder.first(19).extra, first.get());
    EXPECT_EQ(recorder.first(19).elements.size(), 2u);

    // An element that left the document is not handed out.
    track->RemoveChild(second);
    recorder.records.clear();
    NotifyCaptionTextChanged(*doc, second);
    EXPECT_TRUE(recorder.first(1).elements.empty());
    EXPECT_TRUE(recorder.first(1).rect.isEmpty());
}
