// Freeze frames at the playhead, the animation clipboard's copy and paste
// with their warnings, the duration dialog's limits and the selection of
// neighbouring clips.
#include "CommandFixture.h"

#include "commands/AnimationCommands.h"
#include "commands/EditOperations.h"
#include "common/TempDir.h"
#include "core/CTimingOptions.h"
#include "document/CElementFactory.h"
#include "document/DocumentQueries.h"
#include "model/CAudioInfo.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTText.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CAudioProperty.h"

using namespace EditOperations;

namespace {

// Points the COptions singleton at the fixture's own options object, so a test can change an
// option through LockOptions without touching anything outside the fixture. Members are built in
// declaration order, so home exists before options and outlives it.
struct EditOperationsFixture : CommandFixture {
    TempHome home;
    COptions options;
    TimelineClipboards clipboards{doc};
    std::vector<QString> warnings;
    // Stands in for the on-screen warning: the text is appended to warnings and the two numbers
    // are ignored. It captures this, so it must not be kept beyond the fixture.
    PlayheadWarning warn = [this](const QString& text, int, int) { warnings.push_back(text); };

    void SetUp() override
    {
        CommandFixture::SetUp();
        COptions::SetInstance(&options);
    }
    // The base fixture is torn down while the options are still installed. The singleton is
    // cleared afterwards, because options dies with the fixture and the pointer would otherwise
    // dangle into the next test.
    void TearDown() override
    {
        CommandFixture::TearDown();
        COptions::SetInstance(nullptr);
    }

    std::shared_ptr<CTVideo> Video(const TrackPtr& track, double begin, double end, bool sound = false)
    {
        return AddVideoElement(doc, track, begin, end, sound);
    }
    // Fills in the media info by hand, as already decoded and 100 s long, so the 0 to 10 s clips
    // the tests ask for lie well inside it. The times are set before the clip joins the track.
    ElementPtr Audio(const TrackPtr& track, double begin, double end)
    {
        auto sound = std::make_shared<CAudioInfo>();
        sound->kind = MediaKind::Audio;
        sound->fullPath = QStringLiteral("/media/s.wav");
        sound->state = MediaState::Decoded;
        sound->SetDuration(100);
        ElementPtr e = CElementFactory::CreateMediaElement(doc, track, sound);
        e->SetBeginTime(begin);
        e->SetEndTime(end);
        track->AddChild(e);
        return e;
    }
    // Puts an animation bar on a clip and returns it, so that tests can compare it by identity.
    // Bars are selected by default, which is what the copy and drag tests rely on; pass false for
    // one that should just occupy time.
    AnimationPtr Bar(const ElementPtr& e, double b, double en, bool selected = true)
    {
        CPropertyController* c = e->GetController();
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, en);
        c->GetAnimationController()->AddAnimation(a);
        a->Select(selected ? 1 : 0);
        // Select sets the bar's own flag and this call passes the change on to the controller. A
        // test that changes the flag later has to repeat the pair, as the copy test does.
        c->GetAnimationController()->UpdateSelection(a);
        return a;
    }
    // Moves the playhead and both markers to the same time, so no range is left open between them.
    // An edit at the playhead then has one unambiguous position.
    void SetPlayhead(double t)
    {
        doc->GetPlayheadItem()->time = t;
        doc->GetLeftMarker()->time = t;
        doc->GetRightMarker()->time = t;
    }
    static size_t Frames(const ElementPtr& e)
    {
        return e->GetController()->GetFreezeFrameController()->GetFreezeFrames().size();
    }
};

} // namespace

TEST_F(EditOperationsFixture, FreezeFrameLengthIsTheOptionCutToTheGap)
{
    struct Case {
        const char* what;
        double gap; // to the next clip on the track; negative: none
        double option;
        double expected; // 0: no freeze frame
    };
    // The expected length is the smaller of the option and the gap: with an option of 2.0 and a
    // gap of 0.5 it is 0.5. The last case has no following clip, so just the rounding to frames
    // acts, taking 0.51 to 0.5.
    const Case cases[] = {
        {"the option on the last clip", -1, 1.0, 1.0},
        {"two seconds before a clip half a second away", 0.5, 2.0, 0.5},
        {"a clip touching the next takes none", 0.0, 1.0, 0.0},
        {"snapped to whole frames", -1, 0.51, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new track for each case keeps the clips of earlier cases from counting as the next
        // clip. Those clips do stay in the document, which is why everything is deselected before
        // this case's clip is selected.
        TrackPtr track = AddTrack();
        auto clip = Video(track, 0, 10);
        if (c.gap >= 0)
            Video(track, 10 + c.gap, 20 + c.gap);
        {
            // The lock lives in a block of its own so that it is released before AddFreezeFrame,
            // whose result depends on this option.
            auto timing = LockOptions<CTimingOptions>();
            ASSERT_TRUE(timing.Get());
            timing.Get()->freezeFrameDuration = c.option;
        }
        doc->Select(0);
        clip->Select(1);
        SetPlayhead(3);
        std::vector<FreezeFramePtr> added;
        Reset();
        // Reset does not empty the history, and successful cases leave their steps on it, so the
        // counts below are taken relative to this one.
        const int before = history.UndoCount();
        const bool made = AddFreezeFrame(*doc, &added);
        if (c.expected == 0) {
            EXPECT_FALSE(made);
            EXPECT_EQ(history.UndoCount(), before);
            EXPECT_EQ(Frames(clip), 0u);
            continue;
        }
        ASSERT_TRUE(made);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_NEAR(added[0]->GetBeginTime(), 3, 1e-9);
        EXPECT_NEAR(added[0]->GetEndTime() - added[0]->GetBeginTime(), c.expected, 1e-9);
        EXPECT_EQ(history.UndoCount(), before + 1);
        ExpectMarkedOnce();
    }
}

TEST_F(EditOperationsFixture, AFreezeFrameSwitchesTheSoundEnvelopeOffAndRemoveAllIsOneStep)
{
    auto clip = Video(f.track, 0, 10, true);
    CAudioProperty* audio = clip->GetController()->GetAudioProperty().get();
    ASSERT_TRUE(audio);
    // Set by hand so that the change to 0 below can come from nothing but adding the freeze frame.
    audio->envelopeShown = 1;
    clip->Select(1);
    SetPlayhead(2);
    ASSERT_TRUE(AddFreezeFrame(*doc, nullptr));
    EXPECT_EQ(audio->envelopeShown, 0);
    SetPlayhead(6);
    ASSERT_TRUE(AddFreezeFrame(*doc, nullptr));
    EXPECT_EQ(Frames(clip), 2u);
    // The playhead still stands at 6 s, where the second freeze frame begins, so the request is
    // refused.
    EXPECT_FALSE(AddFreezeFrame(*doc, nullptr)) << "one is there already";

    Reset();
    // The two frames were added in two steps but go in one, so the single Undo below has to bring
    // both back.
    ASSERT_TRUE(RemoveAllFreezeFrames(*doc));
    EXPECT_EQ(Frames(clip), 0u);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(Frames(clip), 2u);
}

TEST_F(EditOperationsFixture, CopyOfAnimationBars)
{
    auto first = Video(f.track, 0, 10);
    auto second = Video(AddTrack(), 0, 10);
    AnimationPtr one = Bar(first, 1, 2), two = Bar(first, 4, 6);
    AnimationPtr other = Bar(second, 1, 2);
    // A known bar serves as the old clipboard content. After the refused copy it must still be
    // there, and after the successful one it must have been replaced by copies.
    clipboards.animations = {one};
    // Fills the element clipboard with an unrelated clip, so the test can tell a clipboard that
    // was left alone from one that was emptied. The clip is deselected again before the bars are
    // copied.
    ElementPtr copied = Video(f.track, 12, 14);
    copied->Select(1);
    ASSERT_TRUE(clipboards.elements.CopySelection());
    copied->Select(0);

    // Bars of two clips: the warning, and both clipboards as they were.
    ASSERT_FALSE(CopySelectedAnimations(*doc, clipboards, warn));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], QStringLiteral("To copy multiple animations, they must be on the same clip."));
    EXPECT_EQ(clipboards.animations, std::vector<AnimationPtr>{one});
    EXPECT_FALSE(clipboards.elements.IsEmpty());

    // One clip: copies in the bars' order, the element clipboard emptied.
    other->Select(0);
    // Brings the controller in line with the flag just cleared. After this, the selected bars are
    // all on the first clip.
    second->GetController()->GetAnimationController()->UpdateSelection(other);
    ASSERT_TRUE(CopySelectedAnimations(*doc, clipboards, warn));
    ASSERT_EQ(clipboards.animations.size(), 2u);
    EXPECT_NE(clipboards.animations[0], one) << "copies, not the bars";
    EXPECT_NEAR(clipboards.animations[0]->GetBeginTime(), 1, 1e-9);
    EXPECT_NEAR(clipboards.animations[1]->GetBeginTime(), 4, 1e-9);
    EXPECT_TRUE(clipboards.elements.IsEmpty());
    EXPECT_EQ(history.UndoCount(), 0) << "copying changes nothing";
}

TEST_F(EditOperationsFixture, PasteOfAnimationBars)
{
    auto video = Video(f.track, 0, 10);
    ElementPtr audio = Audio(AddTrack(), 0, 10);
    // This bar runs from 1 to 2 s, so what lands on the clipboard is 1 s long. The later cases
    // depend on that length.
    Bar(video, 1, 2);
    ASSERT_TRUE(CopySelectedAnimations(*doc, clipboards, warn));
    video->GetController()->GetAnimationController()->DeselectAll();

    // Nothing selected.
    doc->Select(0);
    SetPlayhead(6);
    EXPECT_FALSE(PasteAnimation(*doc, clipboards, warn));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings.back().startsWith(QStringLiteral("To paste animation")));

    // A video and an audio clip: the non-visual warning, the video takes it
    // ending at the playhead, even with the playhead on the clip's end.
    video->Select(1);
    audio->Select(1);
    // The playhead is on the clip's end, so there is no room to its right. The 1 s bar is placed
    // to its left instead, ending at 10. The audio clip adds a warning but does not stop the paste
    // on the video.
    SetPlayhead(10);
    Reset();
    ASSERT_TRUE(PasteAnimation(*doc, clipboards, warn));
    EXPECT_EQ(warnings.back(), QStringLiteral("Animations cannot be pasted on non-visual media."));
    // A reference to the controller's own list, so the size read after Undo is the current one
    // without asking again.
    const auto& bars = video->GetController()->GetAnimationController()->GetAnimations();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[1]->GetEndTime(), 10, 1e-9);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_EQ(bars.size(), 1u);

    // A gap exactly as long as the bars: too long, nothing pasted there.
    audio->Select(0);
    // After the undo the bar at 1 to 2 s remains. This one starts at 3 s and runs to the clip's
    // end, leaving a gap of 1 s around the playhead at 2.5. The copied bar is 1 s too, and an
    // equal length counts as too long.
    Bar(video, 3, 10, false);
    SetPlayhead(2.5);
    // Earlier cases have already filled the list, so the check is for one more warning than
    // before.
    const size_t before = warnings.size();
    EXPECT_FALSE(PasteAnimation(*doc, clipboards, warn));
    ASSERT_EQ(warnings.size(), before + 1);
    EXPECT_EQ(warnings.back(), QStringLiteral("The animation being pasted is too long to fit in current position."));
}

TEST_F(EditOperationsFixture, FreezeFrameDurationLimits)
{
    auto last = Video(f.track, 0, 10);
    TrackPtr second = AddTrack();
    auto followed = Video(second, 0, 5);
    Video(second, 8, 9);
    // Makes a freeze frame bound to the clip's controller without adding it there. The limits are
    // worked out from the frames passed in, together with their clips' places on the tracks.
    auto frame = [](const ElementPtr& e, double b, double en) {
        auto f = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::FreezeFrame));
        f->SetTimes(b, en);
        return f;
    };
    // A single frame from 1 to 3 s gives a duration of 2 and nothing to differ from. No clip
    // follows on the track, so the maximum is the fixed 60 s.
    FreezeFrameDurationLimits one = GetFreezeFrameDurationLimits(*doc, {frame(last, 1, 3)});
    EXPECT_EQ(one.differ, 0);
    EXPECT_NEAR(one.duration, 2, 1e-9);
    EXPECT_NEAR(one.maximum, 60, 1e-9) << "the last clip of its track";
    EXPECT_NEAR(one.frameLength, 1.0 / DocumentQueries::GetFrameRate(*doc), 1e-12);

    // The second clip ends at 5 s and the next begins at 8, so its 1 s frame may grow by 3 s to 4.
    // The first frame would allow 60, and the lower limit holds for both. Lengths of 2 and 1 s set
    // differ.
    FreezeFrameDurationLimits two = GetFreezeFrameDurationLimits(*doc, {frame(last, 1, 3), frame(followed, 1, 2)});
    EXPECT_EQ(two.differ, 1);
    EXPECT_NEAR(two.duration, 1, 1e-9);
    EXPECT_NEAR(two.maximum, 3 + 1, 1e-9) << "the gap of 3 s plus its own length";
}

TEST_F(EditOperationsFixture, SelectPrecedingAndSucceedingMedia)
{
    // Six clips of 1 s with 1 s gaps: 0 to 1, 2 to 3 and so on up to 10 to 11. Their index is also
    // their order on the track.
    std::vector<std::shared_ptr<CTVideo>> clips;
    for (int i = 0; i < 6; ++i)
        clips.push_back(Video(f.track, i * 2, i * 2 + 1));
    auto selected = [&] {
        std::vector<int> out;
        for (int i = 0; i < 6; ++i)
            if (clips[size_t(i)]->IsSelected())
                out.push_back(i);
        return out;
    };
    clips[1]->Select(1);
    clips[3]->Select(1);
    // With true the selection grows backwards from the earliest selected clip. Clip 0 joins, while
    // clip 2, between two selected ones, is left out.
    ASSERT_TRUE(SelectAdjacentMedia(*doc, true));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3}));

    doc->Select(0);
    clips[1]->Select(1);
    clips[3]->Select(1);
    recorder.Clear();
    // With false it grows forwards from the latest selected clip, 3, so 4 and 5 join and clip 2
    // again stays out.
    ASSERT_TRUE(SelectAdjacentMedia(*doc, false));
    EXPECT_EQ(selected(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(std::count(recorder.codes.begin(), recorder.codes.end(), Notification::SelectionChanged), 2)
        << "one group per newly selected clip";
    EXPECT_FALSE(SelectAdjacentMedia(*doc, false)) << "the last is selected already";
    EXPECT_EQ(history.UndoCount(), 0);
}

TEST_F(EditOperationsFixture, RotateTurnsByQuarterTurnsWithoutWrapping)
{
    auto clip = Video(f.track, 0, 10);
    ElementPtr audio = Audio(AddTrack(), 0, 10);
    clip->Select(1);
    audio->Select(1);
    SetPlayhead(1);
    // Reads the angle afresh at 1 s, the playhead position, so the same lambda serves after each
    // turn, undo and redo.
    auto z = [&] { return clip->GetController()->GetImagePropertyAt(1)->transform.zRotate; };
    struct Step {
        bool right;
        float expected;
    };
    // Left adds 90 and right subtracts 90, so the angle goes 0, 90, 180, 90, 0, -90. The last
    // value shows that it is not brought back into 0 to 360, where it would read 270.
    for (const Step& s : {Step{false, 90}, Step{false, 180}, Step{true, 90}, Step{true, 0}, Step{true, -90}}) {
        Reset();
        ASSERT_TRUE(RotateSelection(*doc, s.right));
        EXPECT_FLOAT_EQ(z(), s.expected);
        ExpectMarkedOnce();
    }
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: BATCH_UPDATE_IMAGE_PROPERTY"));
    // Takes back the last turn alone, from -90 to 0, since the five turns are separate steps.
    history.Undo();
    EXPECT_FLOAT_EQ(z(), 0);
    history.Redo();
    EXPECT_FLOAT_EQ(z(), -90);

    doc->Select(0);
    audio->Select(1);
    // The audio clip was also selected during the turns above and did no harm there. On its own it
    // leaves nothing to rotate.
    EXPECT_FALSE(RotateSelection(*doc, false)) << "nothing with an image property";
}

TEST_F(EditOperationsFixture, RotateInsideAnAnimationSplitsItAndOneUndoRestoresBoth)
{
    auto clip = Video(f.track, 0, 10);
    // The bar is not selected; it matters because it covers the playhead at 4 s. The turn
    // therefore has to split it into two bars.
    AnimationPtr whole = Bar(clip, 2, 6, false);
    clip->Select(1);
    SetPlayhead(4);
    const float before = clip->GetController()->GetImagePropertyAt(4)->transform.zRotate;
    ASSERT_TRUE(RotateSelection(*doc, false));
    const auto& bars = clip->GetController()->GetAnimationController()->GetAnimations();
    ASSERT_EQ(bars.size(), 2u) << "split at the playhead";
    EXPECT_FLOAT_EQ(clip->GetController()->GetImagePropertyAt(4)->transform.zRotate, before + 90);
    EXPECT_EQ(history.UndoCount(), 1) << "one step for the split and the turn";
    history.Undo();
    ASSERT_EQ(bars.size(), 1u);
    // Compares pointers: undo must put back the original bar object, not an equal copy, so that
    // other references to it stay valid.
    EXPECT_EQ(bars[0], whole);
    EXPECT_FLOAT_EQ(clip->GetController()->GetImagePropertyAt(4)->transform.zRotate, before);
    history.Redo();
    EXPECT_EQ(bars.size(), 2u);
}

TEST_F(EditOperationsFixture, CommittedPropertyEditsAreOneStepEachAndASplitIsNotRecordedTwice)
{
    auto clip = Video(f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    const std::array<int, 3> noSpin{0, 0, 0};

    // Outside any animation: the panel's edit becomes one step.
    CImageProperty before(nullptr), after(nullptr);
    before.CopyFrom(*c->GetImagePropertyAt(1));
    after.CopyFrom(before);
    after.opacity = 40;
    // The edit goes into the clip first, as from the panel. UpdateElementProperty then records the
    // step from the two snapshots, and Undo goes back to the first of them.
    c->SetImagePropertyAt(1, &after, RecordAnimationSplit);
    Reset();
    ASSERT_TRUE(UpdateElementProperty(*doc, clip, 1, &before, &after, nullptr, nullptr, noSpin));
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: UPDATE_IMAGE_PROPERTY"));
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_FLOAT_EQ(c->GetImagePropertyAt(1)->opacity, before.opacity);

    // Inside an animation the edit already went in as the split.
    Bar(clip, 4, 8, false);
    const int steps = history.UndoCount();
    // At 6 s the bar from 4 to 8 is hit, so the setter splits it, records that as a step of its
    // own and leaves splitRecorded set.
    c->SetImagePropertyAt(6, &after, RecordAnimationSplit);
    ASSERT_EQ(history.UndoCount(), steps + 1);
    // Finds splitRecorded set, clears it and records nothing. The flag holds for one call, so the
    // same call repeated below does add a step.
    EXPECT_FALSE(UpdateElementProperty(*doc, clip, 6, &before, &after, nullptr, nullptr, noSpin));
    EXPECT_EQ(history.UndoCount(), steps + 1) << "exactly one entry: the split";
    EXPECT_EQ(c->splitRecorded, 0);
    EXPECT_TRUE(UpdateElementProperty(*doc, clip, 6, &before, &after, nullptr, nullptr, noSpin))
        << "the next edit records itself";

    // A text element records its text property.
    ElementPtr text = CElementFactory::CreateTextElement(doc, AddTrack(), nullptr);
    text->SetBeginTime(0);
    text->SetEndTime(5);
    // The element was created with the track as its parent but is not yet among the track's
    // children, so it is added here once its times are set.
    text->GetParent()->AddChild(text);
    CPropertyController* tc = text->GetController();
    ASSERT_TRUE(tc && tc->GetTextProperty());
    CTextProperty textBefore(nullptr), textAfter(nullptr);
    textBefore.CopyFrom(*tc->GetTextPropertyAt(1));
    textAfter.CopyFrom(textBefore);
    textAfter.GetTransform()->opacity = 25;
    tc->StoreTextPropertyAt(1, &textAfter);
    // Both pairs of snapshots are passed. For a text element the text pair decides which command
    // is recorded, as the name below shows.
    ASSERT_TRUE(UpdateElementProperty(*doc, text, 1, &before, &after, &textBefore, &textAfter, noSpin));
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: UPDATE_TEXT_PROPERTY"));
    history.Undo();
    EXPECT_FLOAT_EQ(tc->GetTextPropertyAt(1)->GetTransform()->opacity, textBefore.GetTransform()->opacity);
    history.Redo();
    EXPECT_FLOAT_EQ(tc->GetTextPropertyAt(1)->GetTransform()->opacity, 25);
}

TEST_F(EditOperationsFixture, LiveBarDragsMoveEverySelectedBarByWhatAllAllow)
{
    auto first = Video(f.track, 0, 10);
    auto second = Video(AddTrack(), 0, 10);
    AnimationPtr a = Bar(first, 1, 3);
    AnimationPtr b = Bar(second, 1, 3);
    Bar(second, 4, 6, false); // b's neighbour, one second after its end
    first->Select(1);
    second->Select(1);
    Reset();

    // The end edge dragged to 6 s: b may grow by 1 s only, so both do.
    DragAnimationEdge(*doc, a, false, 600);
    EXPECT_NEAR(a->GetEndTime(), 4, 1e-9);
    EXPECT_NEAR(b->GetEndTime(), 4, 1e-9);
    EXPECT_NEAR(doc->GetPlayheadItem()->time, 4, 1e-9) << "the playhead on the dragged edge";
    EXPECT_EQ(history.UndoCount(), 0) << "a live edit records nothing";

    // A move right by 3 s: b's neighbour allows none, so nothing moves.
    double delta = 3;
    MoveSelectedAnimations(*doc, delta, 1);
    EXPECT_NEAR(delta, 0, 1e-9);
    EXPECT_NEAR(a->GetBeginTime(), 1, 1e-9);
    // Left by 0.5 s fits both.
    delta = -0.5;
    MoveSelectedAnimations(*doc, delta, 0);
    EXPECT_NEAR(delta, -0.5, 1e-9);
    EXPECT_NEAR(a->GetBeginTime(), 0.5, 1e-9);
    EXPECT_NEAR(b->GetBeginTime(), 0.5, 1e-9);
    // Left by 2 s more: the clips' begin stops both at 0.
    delta = -2;
    MoveSelectedAnimations(*doc, delta, 0);
    EXPECT_NEAR(a->GetBeginTime(), b->GetBeginTime(), 1e-9);
    EXPECT_GE(a->GetBeginTime(), -1e-9);
}

TEST_F(EditOperationsFixture, FontSizeAndCaptionAlignmentStepsAndTheirNoOps)
{
    auto text = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(doc, f.track, nullptr));
    ASSERT_TRUE(text);
    text->SetBeginTime(0);
    text->SetEndTime(5);
    f.track->AddChild(text);
    CPropertyController* c = text->GetController();
    CTextProperty before(nullptr), after(nullptr);
    before.CopyFrom(*c->GetTextProperty());
    after.CopyFrom(before);

    // Already on the history as a text animation's split.
    c->splitRecorded = 1;
    EXPECT_FALSE(SetTextFontSize(*doc, text, 1, before, after, 4, 1, nullptr));
    EXPECT_EQ(c->splitRecorded, 0);
    EXPECT_EQ(history.UndoCount(), 0);
    Reset();
    ASSERT_TRUE(SetTextFontSize(*doc, text, 1, before, after, 4, 1, nullptr));
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: EDIT_TEXT_STYLE_FONT_SIZE"));
    ExpectMarkedOnce();

    // The arguments are the old and the new alignment. Equal values record nothing, so the count
    // stays at the one step from the font size.
    EXPECT_FALSE(SetCaptionAlignment(*doc, 2, 2)) << "Ctrl+E on a centred caption";
    EXPECT_EQ(history.UndoCount(), 1);
    ASSERT_TRUE(SetCaptionAlignment(*doc, 2, 3));
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND:EDIT_CAPTION_ALIGNMENT"));
}
