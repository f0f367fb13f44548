// Dropped and pasted animations as one undoable step each, with the
// playhead following them and coming back on undo.
#include "CommandFixture.h"

#include "commands/AnimationCommands.h"
#include "commands/DocumentOperations.h"
#include "model/elements/CTVideo.h"
#include "model/NotificationCodes.h"

namespace {

struct AnimationCommands : CommandFixture {
    std::shared_ptr<CTVideo> video;
    CAnimationPropertyController* animations = nullptr;
    void SetUp() override
    {
        CommandFixture::SetUp();
        video = CTVideo::Create(doc->GetTrack(1), doc, MakeVideoInfo(20, false));
        video->SetEndTime(10);
        video->SetSourceEnd(10);
        doc->GetTrack(1)->AddChild(video);
        video->Select(1);
        animations = video->GetController()->GetAnimationController();
        ASSERT_TRUE(animations);
    }
    double playhead() const { return doc->GetPlayheadItem()->time; }
    bool has(int code) const { return std::find(recorder.codes.begin(), recorder.codes.end(), code) != recorder.codes.end(); }
};

} // namespace

TEST_F(AnimationCommands, ADroppedAnimationIsCommittedAsOneStep)
{
    ASSERT_TRUE(animations->PreviewDrop(AnimationType::NoOpacity, 6, TRect{}));
    Reset();
    ASSERT_TRUE(DocumentOperations::AddAnimation(*doc, video));
    ASSERT_EQ(animations->GetAnimations().size(), 1u);
    const AnimationPtr added = animations->GetAnimations()[0];
    EXPECT_NEAR(added->GetBeginTime(), 5, 1e-6);
    EXPECT_NEAR(added->GetEndTime(), 6, 1e-6);
    EXPECT_FALSE(animations->pending) << "the preview is gone";
    EXPECT_NEAR(playhead(), 6, 1e-6);
    EXPECT_TRUE(has(Notification::CurrentTimeSet));
    EXPECT_TRUE(has(Notification::AnimationsChanged));
    ExpectMarkedOnce();

    Reset();
    history.Undo();
    EXPECT_TRUE(animations->GetAnimations().empty());
    EXPECT_NEAR(playhead(), 0, 1e-6) << "back where it was";
    ExpectMarkedOnce();
    history.Redo();
    ASSERT_EQ(animations->GetAnimations().size(), 1u);
    EXPECT_EQ(animations->GetAnimations()[0], added);
    EXPECT_NEAR(playhead(), 6, 1e-6);

    // No preview: no step.
    Reset();
    EXPECT_FALSE(DocumentOperations::AddAnimation(*doc, video));
    EXPECT_EQ(project->modified, 0);
}

TEST_F(AnimationCommands, PastedAnimationsLandInTheGapAsOneStep)
{
    auto make = [&](double b, double e) {
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, e);
        return a;
    };
    const std::vector<AnimationPtr> copies{make(0, 1), make(2, 3)};
    Reset();
    ASSERT_TRUE(DocumentOperations::PasteAnimations(*doc, video, copies, 8));
    ASSERT_EQ(animations->GetAnimations().size(), 2u);
    EXPECT_NEAR(animations->GetAnimations()[0]->GetBeginTime(), 5, 1e-6);
    EXPECT_NEAR(animations->GetAnimations()[1]->GetEndTime(), 8, 1e-6);
    EXPECT_NEAR(playhead(), 8, 1e-6);
    EXPECT_EQ(history.CanUndo(), true);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_TRUE(animations->GetAnimations().empty());
    history.Redo();
    EXPECT_EQ(animations->GetAnimations().size(), 2u);
    EXPECT_FALSE(DocumentOperations::PasteAnimations(*doc, video, {}, 8)) << "nothing to paste";
}
