#include "model/NotificationCodes.h"

#include "model/elements/CTContainer.h"
#include "model/properties/CPropertyBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>
#include <vector>

namespace {

namespace P = Notification::Payload;

// Pointers the payloads carry; never dereferenced by the record.
struct Objects {
    std::shared_ptr<CTContainer> a = std::make_shared<CTContainer>(nullptr, nullptr);
    std::shared_ptr<CTContainer> b = std::make_shared<CTContainer>(nullptr, nullptr);
    P::Elements two{a, b};
    P::Elements one{b};
    int window = 0; // stands for a window that made a change
    const void* origin = &window;
    CTObject* object = a.get();
    const CTElement* element = b.get();
    std::vector<std::shared_ptr<CPropertyBase>> none; // an empty but present list
};

// Every payload, each field set to a value of its own, so that two fields
// sharing one field of the record show up as a lost value.
auto everyPayload(const Objects& o)
{
    const QRect rect(QPoint(3, 4), QPoint(30, 40));
    return std::make_tuple(
        P::CaptionTextChanged{o.one, rect}, P::CaptionAttributesChanged{o.two}, P::AudioChanged{rect},
        P::ImagePropertyChanged{o.object, o.origin}, P::BlendModeChanged{o.origin},
        P::TextContentChanged{o.one, rect, 5, 9, o.origin}, P::TextStyleChanged{o.one, 1, 2, 7, o.origin},
        P::TextEffectChanged{o.two}, P::DocumentReset{}, P::SelectedPropertiesChanged{1, o.object, o.none},
        P::PlayheadMoved{}, P::ClipSpeedChanged{o.object}, P::AnimationEasingChanged{o.two},
        P::BehaviorPropertiesChanged{o.object}, P::TransitionTypeChangedSecond{o.object},
        P::FilterSettingChanged{31, o.origin}, P::CanvasToolChanged{o.origin}, P::ProjectSettingsApplied{},
        P::SelectionChanged{o.one, o.element}, P::Redraw{}, P::FrameForward{}, P::FrameBack{}, P::NextClipEdge{},
        P::PreviousClipEdge{}, P::CaptionEditStarted{}, P::CurrentTimeSet{12.5}, P::TimelineChanged{},
        P::PlayheadToStart{}, P::PlayheadToEnd{}, P::PlayheadToPlayStart{}, P::PlaybackQualityChanged{3},
        P::PreviewRefresh{}, P::TimelineRelayout{-40}, P::SelectionChangedSecond{}, P::PropertyRowsMoved{2, 17},
        P::TrackAdded{}, P::TracksRemoved{90}, P::TrackInsertedAbove{45}, P::TrackInsertedBelow{46},
        P::TrackHeightChanged{o.object, -12}, P::AllTrackHeightsChanged{}, P::TrackEnableChanged{rect},
        P::TrackLockChanged{rect}, P::VirtualTrackNameChanged{rect}, P::FrameForwardSecond{}, P::FrameBackSecond{},
        P::NextClipEdgeSecond{}, P::PreviousClipEdgeSecond{}, P::PlayheadToStartSecond{}, P::PlayheadToEndSecond{},
        P::PlayheadToPlayStartSecond{}, P::CaptionEditStartedSecond{o.element}, P::PlayheadTime{7.25},
        P::LibraryItemHover{}, P::FilterLayersChanged{4, -17}, P::FilterLayerTimingChanged{},
        P::TransitionsAdded{o.two}, P::TransitionRemoved{}, P::TransitionTimingChanged{o.one},
        P::TransitionTypeChanged{}, P::ClipSpeedAdded{4, 17}, P::ClipSpeedsRemoved{o.two, 3, -17},
        P::ClipSpeedLengthChanged{o.object}, P::FreezeFramesAdded{o.one}, P::FreezeFramesRemoved{o.two},
        P::FreezeFrameDurationChanged{o.one}, P::ElementsChanged{}, P::ElementResized{o.two, 1},
        P::ElementsMoved{o.one, 1}, P::ElementsSplit{}, P::TimeInserted{}, P::ElementsCut{},
        P::RippleRemovalUndone{o.two}, P::AllLayersRemoved{o.two, 1, 4, -34}, P::AnimationsChanged{},
        P::AnimationTimingChanged{}, P::ImagePropertyReset{}, P::BehaviorsChanged{}, P::BehaviorUpdated{o.one, 1},
        P::TextLibraryChanged{}, P::TextEditRequested{}, P::BatchImagePropertyChanged{});
}

} // namespace

TEST(NotificationPayload, EveryPayloadComesBackFromItsRecord)
{
    const Objects objects;
    std::set<int> codes;
    std::apply(
        [&](const auto&... payload) {
            const auto check = [&](const auto& p) {
                using Payload = std::decay_t<decltype(p)>;
                const CObserverNotificationData record = Notification::make(p);
                EXPECT_EQ(record.code, int(Payload::code));
                EXPECT_TRUE(Notification::read<Payload>(record) == p) << "code " << record.code;
                EXPECT_TRUE(codes.insert(record.code).second) << "two payloads of code " << record.code;
            };
            (check(payload), ...);
        },
        everyPayload(objects));
    // One payload for every code of the numbering (1 to 84 but 20 and 35).
    EXPECT_EQ(codes.size(), 82u);
    EXPECT_EQ(*codes.begin(), 1);
    EXPECT_EQ(*codes.rbegin(), 84);
}

// The windows that skip their own changes find them through the one origin
// reader, whatever field the code keeps its origin in.
TEST(NotificationPayload, TheOriginOfAChangeIsFoundForTheCodesThatNameOne)
{
    int window = 0;
    const void* origin = &window;
    EXPECT_EQ(Notification::originOf(Notification::make(P::ImagePropertyChanged{nullptr, origin})), origin);
    EXPECT_EQ(Notification::originOf(Notification::make(P::BlendModeChanged{origin})), origin);
    EXPECT_EQ(Notification::originOf(Notification::make(P::TextContentChanged{{}, {}, 1, 2, origin})), origin);
    EXPECT_EQ(Notification::originOf(Notification::make(P::TextStyleChanged{{}, 0, 1, 2, origin})), origin);
    EXPECT_EQ(Notification::originOf(Notification::make(P::FilterSettingChanged{31, origin})), origin);
    EXPECT_EQ(Notification::originOf(Notification::make(P::CanvasToolChanged{origin})), origin);
    // A caption whose editing started is no origin of a change.
    auto caption = std::make_shared<CTContainer>(nullptr, nullptr);
    EXPECT_EQ(Notification::originOf(Notification::make(P::SelectionChanged{{}, caption.get()})), nullptr);
    EXPECT_EQ(Notification::originOf(Notification::make(P::CaptionEditStartedSecond{caption.get()})), nullptr);
    EXPECT_EQ(Notification::originOf(Notification::make(P::PlayheadMoved{})), nullptr);
}

// A record read as the payload of another code would hand out that
// code's fields as pointers of the wrong kind: the reader gets the empty
// payload, and the log the two codes.
TEST(NotificationPayload, ARecordReadAsAnotherCodesPayloadGivesTheEmptyPayload)
{
    static QStringList traced;
    traced.clear();
    platform::setTraceSink([](const QString& line) { traced << line; });
    const Objects o;
    struct Case {
        const char* what;
        std::function<bool()> readsEmpty;
        int code, readAs;
    };
    const QRect rect(QPoint(3, 4), QPoint(30, 40));
    const std::vector<Case> cases = {
        // value1 of a quality change read as the rows of a filter change.
        {"numbers", [&] {
             return Notification::read<P::FilterLayersChanged>(Notification::make(P::PlaybackQualityChanged{3}))
                    == P::FilterLayersChanged{};
         }, Notification::PlaybackQualityChanged, Notification::FilterLayersChanged},
        // The element list of a freeze read as the transitions added.
        {"elements", [&] {
             return Notification::read<P::TransitionsAdded>(Notification::make(P::FreezeFramesAdded{o.two}))
                    .transitions.empty();
         }, Notification::FreezeFramesAdded, Notification::TransitionsAdded},
        // The extra pointer of an origin read as a caption.
        {"pointers", [&] {
             return Notification::read<P::CaptionEditStartedSecond>(Notification::make(P::BlendModeChanged{o.origin}))
                        .caption
                    == nullptr;
         }, Notification::BlendModeChanged, Notification::CaptionEditStartedSecond},
        {"a bare code", [&] {
             return Notification::read<P::TrackLockChanged>(Notification::make(P::Redraw{})).rect.isNull();
         }, Notification::Redraw, Notification::TrackLockChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        traced.clear();
        bool empty = false;
        EXPECT_DEBUG_DEATH(empty = c.readsEmpty(), "another code");
#ifdef NDEBUG
        EXPECT_TRUE(empty);
        ASSERT_EQ(traced.size(), 1);
        EXPECT_TRUE(traced.front().contains(QStringLiteral("code %1 was read as one of code %2").arg(c.code).arg(c.readAs)))
            << traced.front().toStdString();
#else
        (void)empty;
#endif
    }
    // The record's own code reads clean.
    traced.clear();
    EXPECT_EQ(Notification::read<P::TrackLockChanged>(Notification::make(P::TrackLockChanged{rect})).rect, rect);
    EXPECT_TRUE(traced.isEmpty());
    platform::setTraceSink(nullptr);
}
