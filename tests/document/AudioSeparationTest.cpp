#include "model/ModelFixtures.h"

#include "document/AudioSeparation.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTVideo.h"
#include "model/elements/CTTrack.h"

#include <gtest/gtest.h>

namespace {

struct SeparationFixture : ::testing::Test {
    DocumentFixture f;
    TrackPtr second; // index 2

    void SetUp() override
    {
        second = CTDocument::CreateTrack(f.doc, false);
        f.doc->AddChild(second);
    }
    std::shared_ptr<CTVideo> video(const TrackPtr& track, double begin, double end, bool withSound = true)
    {
        auto v = CTVideo::Create(track, f.doc, MakeVideoInfo(60, withSound));
        v->SetBeginTime(begin);
        v->SetEndTime(end);
        v->SetSourceBegin(0);
        v->SetSourceEnd(end - begin);
        v->Select(1);
        track->AddChild(v);
        return v;
    }
};

} // namespace

TEST_F(SeparationFixture, TargetIsTheFreeTrackAboveOrANewOne)
{
    struct Case {
        const char* what;
        bool onSecond;    // the video's track is index 2 (else 1)
        bool aboveBusy;   // track 1 holds an element over the video's times
        int newTrackIndex; // -1: none planned
    };
    const Case cases[] = {
        {"track above free", true, false, -1},
        {"track above busy", true, true, 2},
        {"below the virtual track", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const TrackPtr& t : {f.track, second})
            while (t->GetChildCount())
                t->RemoveChildAt(0);
        if (c.aboveBusy) {
            auto busy = video(f.track, 8, 12, false);
            busy->Select(0);
        }
        auto v = video(c.onSecond ? second : f.track, 0, 10);
        const AudioSeparation::Plan plan = AudioSeparation::PlanSeparateAudioFromVideo(*f.doc);
        ASSERT_EQ(plan.elements.size(), 1u);
        auto sound = std::dynamic_pointer_cast<CTAudio>(plan.elements[0]);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->separatedFlag, 1);
        EXPECT_EQ(sound->separatedFrom.lock(), v);
        EXPECT_DOUBLE_EQ(sound->GetBeginTime(), 0);
        EXPECT_DOUBLE_EQ(sound->GetEndTime(), 10);
        if (c.newTrackIndex < 0) {
            EXPECT_TRUE(plan.newTracks.empty());
            EXPECT_EQ(sound->GetParent(), f.track);
        } else {
            ASSERT_EQ(plan.newTracks.size(), 1u);
            EXPECT_EQ(plan.newTracks[0].first, c.newTrackIndex);
            EXPECT_EQ(sound->GetParent(), plan.newTracks[0].second);
        }
        // Planning adds nothing to the timeline.
        EXPECT_EQ(f.doc->GetChildCount(), 3);
    }
}

TEST_F(SeparationFixture, FreezeFramesSplitTheSound)
{
    auto v = video(second, 0, 10);
    v->SetSourceBegin(1);
    v->SetSourceEnd(9);
    CAudioProperty* audio = v->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(audio);
    auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(
        CPropertyController::CreateProperty(v->GetController(), PropertyTypeId::FreezeFrame));
    freeze->SetTimes(4, 6);
    freeze->UpdateOffset();
    v->GetController()->GetFreezeFrameController()->AddFreezeFrame(freeze);
    audio->InsertFreezeFrame(*freeze);
    audio->AddControlPoint(audio->MakeControlPoint(2.0, 50, 0, false));
    const size_t points = audio->GetControlPoints().size();

    const AudioSeparation::Plan plan = AudioSeparation::PlanSeparateAudioFromVideo(*f.doc);
    ASSERT_EQ(plan.elements.size(), 2u);
    struct Expected {
        double begin, end, sourceBegin, sourceEnd;
    };
    const Expected expected[] = {{0, 4, 1, 5}, {6, 10, 5, 9}};
    for (size_t i = 0; i < 2; ++i) {
        const ElementPtr& e = plan.elements[i];
        EXPECT_DOUBLE_EQ(e->GetBeginTime(), expected[i].begin) << i;
        EXPECT_DOUBLE_EQ(e->GetEndTime(), expected[i].end) << i;
        EXPECT_NEAR(e->GetSourceBegin(), expected[i].sourceBegin, 1e-9) << i;
        EXPECT_NEAR(e->GetSourceEnd(), expected[i].sourceEnd, 1e-9) << i;
        EXPECT_EQ(e->GetParent(), f.track);
        // The freeze frame's own points stay with the video.
        for (const ControlPointPtr& p : e->GetController()->GetAudioProperty()->GetControlPoints())
            EXPECT_FALSE(p->freezePoint) << i;
    }
    EXPECT_EQ(audio->GetControlPoints().size(), points) << "the video keeps all its points";
}

TEST_F(SeparationFixture, VideosOfOneTrackShareTheirTarget)
{
    auto busy = video(f.track, 1, 2, false);
    busy->Select(0);
    auto a = video(second, 0, 3);
    auto b = video(second, 4, 6);
    video(second, 7, 8, false); // no sound: nothing to separate
    const AudioSeparation::Plan plan = AudioSeparation::PlanSeparateAudioFromVideo(*f.doc);
    ASSERT_EQ(plan.elements.size(), 2u);
    ASSERT_EQ(plan.newTracks.size(), 1u);
    EXPECT_EQ(plan.elements[0]->GetParent(), plan.newTracks[0].second);
    EXPECT_EQ(plan.elements[1]->GetParent(), plan.newTracks[0].second);

    EXPECT_EQ(AudioSeparation::CollectVideosWithSound(*f.doc).size(), 2u);
    // Selecting shows a sound's envelope; a hidden one is shown again.
    a->GetController()->GetEnabledAudioProperty()->envelopeShown = 0;
    f.doc->Layout(f.viewer.client);
    const int repaints = f.viewer.invalidations;
    EXPECT_TRUE(AudioSeparation::ShowAudioEnvelopes(*f.doc));
    EXPECT_EQ(a->GetController()->GetEnabledAudioProperty()->envelopeShown, 1);
    EXPECT_EQ(f.viewer.invalidations, repaints + 1);
    EXPECT_FALSE(AudioSeparation::ShowAudioEnvelopes(*f.doc)) << "already shown";
}

TEST(AudioSeparationFrames, SnapsToTheNearerFrame)
{
    struct Case {
        double x, fps, snapped;
    };
    const Case cases[] = {{1.0, 30, 1.0}, {1.01, 10, 1.0}, {1.05, 10, 1.1}, {1.06, 10, 1.1}, {0.0, 25, 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(AudioSeparation::SnapToNearestFrame(c.x, c.fps), c.snapped, 1e-9) << c.x;
}
