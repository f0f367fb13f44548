// Dropped and pasted animations as one undoable step each, with the
// playhead following them and coming back on undo.
#include "CommandFixture.h"

#include "commands/AnimationCommands.h"
#include "commands/DocumentOperations.h"
#include "document/CElementFactory.h"
#include "model/elements/CTVideo.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

namespace {

// Every test starts with one selected video that ends at 10 on track 1. Tests put animations on it
// and run commands through the shared history, then check the list, the playhead and the
// notifications.
struct AnimationCommands : CommandFixture {
    std::shared_ptr<CTVideo> video;
    // Borrowed from the video's controller; the fixture never deletes it.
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
    // An animation in place on the element.
    AnimationPtr Placed(const ElementPtr& e, double b, double en)
    {
        // The cast is unchecked, so the type id passed to CreateProperty must be one that yields
        // an animation.
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, en);
        // The offsets follow from the times, so they are updated after SetTimes and before the
        // controller gets the animation.
        a->UpdateOffsetsInElement();
        // Goes straight to the controller and not through a command, so setting up a test adds no
        // undo step.
        e->GetController()->GetAnimationController()->AddAnimation(a);
        return a;
    }
    // Tells only whether a code was recorded, not how often or in what order.
    bool has(int code) const { return std::find(recorder.codes.begin(), recorder.codes.end(), code) != recorder.codes.end(); }
};

} // namespace

TEST_F(AnimationCommands, ADroppedAnimationIsCommittedAsOneStep)
{
    // The drop at 6 leaves a pending preview, which AddAnimation then turns into a real animation.
    // The drop time becomes the end: the result runs from 5 to 6, and the playhead goes to 6.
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
    // Compares pointers: redo has to put back the very object that undo took out, since later
    // steps in the history may refer to it.
    EXPECT_EQ(animations->GetAnimations()[0], added);
    EXPECT_NEAR(playhead(), 6, 1e-6);

    // No preview: no step.
    Reset();
    // The first commit used up the preview, so this call must return false and leave the project
    // unmarked.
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
    // The copies span 0 to 3 with a hole between them. The 8 passed to the paste is where the
    // group ends, so it shifts by 5: the first begin goes from 0 to 5, the last end from 3 to 8.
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

TEST_F(AnimationCommands, ThePlayheadGoesToTheLatestEndIgnoringDifferencesBelowTheTolerance)
{
    const TrackPtr second = AddTrack();
    auto other = CTVideo::Create(second, doc, MakeVideoInfo(20, false));
    other->SetEndTime(10);
    other->SetSourceEnd(10);
    second->AddChild(other);
    auto make = [](const ElementPtr& e, double b, double en) {
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, en);
        return a;
    };
    // The ends differ by 0.0000005, which counts as equal, so the first one, 4.0, stands.
    // EXPECT_DOUBLE_EQ is tight enough to fail if the playhead went to 4.0000005 instead. The 9.0
    // given to the command must not become the playhead either.
    const AnimationPtr a = make(video, 3, 4.0), b = make(other, 3, 4.0000005);
    ASSERT_TRUE(RunNewCommand<CCommandAddAnimationProperty>(
        doc, std::vector<CCommandAddAnimationProperty::Entry>{{video, a}, {other, b}}, 9.0));
    EXPECT_DOUBLE_EQ(playhead(), 4.0);
    history.Undo();
    EXPECT_DOUBLE_EQ(playhead(), 0);
    // Redo selects what it puts back.
    history.Redo();
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_DOUBLE_EQ(playhead(), 4.0);
}

TEST_F(AnimationCommands, ARemovedSelectedAnimationComesBackSelectedWithItsElement)
{
    const AnimationPtr kept = Placed(video, 0, 2), gone = Placed(video, 3, 5);
    // SetUp left the video selected; it is deselected before the animation is selected and handed
    // to the controller.
    video->Select(0);
    gone->Select(1);
    animations->UpdateSelection(gone);
    const TrackPtr second = AddTrack();
    auto image = CTVideo::Create(second, doc, MakeVideoInfo(20, false));
    image->SetEndTime(10);
    second->AddChild(image);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandAnimationRemove>(doc, std::vector<AnimationPtr>{gone}));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: REMOVE_ANIMATION");
    EXPECT_EQ(animations->GetAnimations(), std::vector<AnimationPtr>{kept});
    EXPECT_TRUE(has(Notification::AnimationsChanged));
    ExpectMarkedOnce();
    // Something else is selected by the time of the undo.
    image->Select(1);
    // The check runs with redone false after an undo and true after a redo, so one body covers
    // both states.
    Cycle([&](bool redone) {
        EXPECT_TRUE(has(Notification::AnimationsChanged));
        if (redone) {
            EXPECT_EQ(animations->GetAnimations(), std::vector<AnimationPtr>{kept});
        } else {
            // The order counts as well as the identity: the animation has to return to its place
            // after the one that was kept.
            EXPECT_EQ(animations->GetAnimations(), (std::vector<AnimationPtr>{kept, gone})) << "the same objects";
            EXPECT_TRUE(gone->IsSelected());
            EXPECT_TRUE(video->IsSelected());
            EXPECT_FALSE(image->IsSelected()) << "everything else deselected";
            EXPECT_FALSE(kept->IsSelected());
        }
    });
}

TEST_F(AnimationCommands, MoveAndResizeUndoByTheDistance)
{
    const AnimationPtr a = Placed(video, 1, 2), b = Placed(video, 4, 5);
    // The drag moved a by +1.5 s, past nothing.
    a->SetTimes(2.5, 3.5);
    // Reset comes after the simulated drag, so the checks below see what the command does and not
    // what the drag did.
    Reset();
    // The command is told of a move that has already happened, so its first run must not shift the
    // times again. Undo takes the distance off: 2.5 and 3.5 less 1.5 give 1 and 2. A second shift
    // would have put the animation at 4 to 5, and undo would stop at 2.5.
    ASSERT_TRUE(RunNewCommand<CCommandAnimationMove>(doc, std::vector<AnimationPtr>{a}, 1.5));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: MOVE_ANIMATION_PROPERTY");
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        EXPECT_NEAR(a->GetBeginTime(), redone ? 2.5 : 1, 1e-9);
        EXPECT_NEAR(a->GetEndTime(), redone ? 3.5 : 2, 1e-9);
        EXPECT_NEAR(a->GetBeginOffset(), a->GetBeginTime() - video->GetBeginTime(), 1e-9);
        EXPECT_NEAR(a->GetEndOffset(), a->GetEndTime() - video->GetBeginTime(), 1e-9);
        // Both positions of a, 1 to 2 and 2.5 to 3.5, lie before b's begin at 4, so a stays first
        // in the list throughout.
        EXPECT_EQ(animations->GetAnimations().front(), a);
        EXPECT_TRUE(has(Notification::AnimationTimingChanged));
    });

    // The begin edge of b dragged +0.5 s: undo moves only the begin back,
    // and every step marks the project modified so closing asks first.
    b->SetBeginTime(4.5);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandAnimationResize>(doc, std::vector<AnimationPtr>{b}, 0.5, 1));
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: RESIZE_ANIMATION_PROPERTY");
    ExpectMarkedOnce();
    Cycle([&](bool redone) {
        EXPECT_NEAR(b->GetBeginTime(), redone ? 4.5 : 4, 1e-9);
        EXPECT_NEAR(b->GetEndTime(), 5, 1e-9);
        // Offsets count from the element's begin. The video begins at 0, so here the offset equals
        // the time itself; the move check above subtracts the begin explicitly.
        EXPECT_NEAR(b->GetBeginOffset(), b->GetBeginTime(), 1e-9);
    });
}

TEST_F(AnimationCommands, AnImageEditInsideAnAnimationSplitsItAsItsOwnStep)
{
    const AnimationPtr whole = Placed(video, 2, 6);
    CImageProperty edit(nullptr);
    edit.opacity = 30;
    Reset();
    // Time 4 lies inside the animation's 2 to 6, which makes the edit split it in two. The last
    // argument is what records the split in the history.
    video->GetController()->SetImagePropertyAt(4, &edit, RecordAnimationSplit);
    // Exactly one step in all, since placing the animation recorded none.
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: SPLIT_ANIMATION");
    ExpectMarkedOnce();
    // Held so that redo can be checked against these same two objects, not merely against two
    // equal ones.
    const std::vector<AnimationPtr> pieces = animations->GetAnimations();
    ASSERT_EQ(pieces.size(), 2u);
    Cycle([&](bool redone) {
        EXPECT_EQ(animations->GetAnimations(), redone ? pieces : std::vector<AnimationPtr>{whole});
        EXPECT_TRUE(has(Notification::ImagePropertyReset));
    });
}

TEST_F(AnimationCommands, AFontSizeEditInsideATextAnimationSplitsItWithTheText)
{
    auto style = std::make_shared<CTextStyleData>();
    style->content = QStringLiteral("words");
    style->editFrameWidth = 1000;
    style->editFrameHeight = 300;
    // The range covers all five characters of the content, so the text has a single size, 100.
    style->textFontSize.push_back({100, 100, 100, {{0, 5}}});
    const TrackPtr second = AddTrack();
    ElementPtr text = CElementFactory::CreateTextElement(doc, second, style);
    text->SetBeginTime(0);
    text->SetEndTime(10);
    second->AddChild(text);
    CPropertyController* c = text->GetController();
    auto whole = std::make_shared<CTextAnimationProperty>(c, AnimationType::Custom);
    whole->SetTimes(2, 6);
    // Start and end both take the text's current property, so the animation has the same size at
    // either end before the edit.
    whole->SetStartProperty(c->GetTextProperty());
    whole->SetEndProperty(c->GetTextProperty());
    c->GetAnimationController()->AddAnimation(whole);

    // The old text is captured before the edit because the recorder needs it for undo. This relies
    // on CopyFrom giving each copy a style of its own: with a shared one, writing 200 into
    // `bigger` would reach `before` too, and undo could not return to 100.
    auto before = std::make_shared<CTextProperty>(nullptr);
    before->CopyFrom(*c->GetTextProperty());
    auto bigger = std::make_shared<CTextProperty>(nullptr);
    bigger->CopyFrom(*c->GetTextProperty());
    bigger->GetStyle()->textFontSize[0] = {200, 200, 200, {{0, 5}}};
    Reset();
    // Time 3 falls within 2 to 6, so the size edit splits the animation, and both changes must
    // land in one step.
    ASSERT_TRUE(c->SetTextPropertyAt(3, bigger.get(), MakeTextFontSizeSplitRecorder(before)));
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: SPLIT_ANIMATION_WITH_TEXT_FONT_SIZE");
    ExpectMarkedOnce();
    const std::vector<AnimationPtr> pieces = c->GetAnimationController()->GetAnimations();
    ASSERT_EQ(pieces.size(), 2u);
    // Read back rather than taken to be 200: the test asks only that redo restores whatever size
    // the edit left.
    const int sizeAfter = c->GetTextProperty()->GetStyle()->textFontSize[0].fontDefaultSize;
    Cycle([&](bool redone) {
        EXPECT_EQ(c->GetAnimationController()->GetAnimations(),
                  redone ? pieces : std::vector<AnimationPtr>{whole});
        // The size has to change together with the animations; undoing one without the other would
        // leave the text at odds with its animation.
        EXPECT_EQ(c->GetTextProperty()->GetStyle()->textFontSize[0].fontDefaultSize, redone ? sizeAfter : 100);
    });
}
