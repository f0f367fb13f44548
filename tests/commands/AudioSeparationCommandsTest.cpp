// Sound separated from videos onto audio elements, and sound removed, each
// run through the history and taken back.
#include "RealElements.h"

#include "commands/CommandRunHelpers.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTAudio.h"
#include "model/properties/CAudioProperty.h"

namespace {

// Adds to the common fixture a reader for a video's sound switch and the codes expected from a
// separation, which are the same for doing and undoing it.
struct SoundCommands : CommandFixture {
    static int soundOn(const ElementPtr& video)
    {
        return video->GetController()->GetAudioProperty()->enabled;
    }
    const Codes elementsChanged{Notification::ElementsChanged, Notification::TimelineChanged,
                                Notification::SelectionChanged, Notification::SelectionChangedSecond,
                                Notification::SelectedPropertiesChanged};
};

} // namespace

// Two stacked videos at tracks 1 and 2 are separated together. The document grows from 3 children
// to 5: the new tracks land at 1 and 3, and the old ones move to 2 and 4. Undo has to bring the
// old tracks back to 1 and 2.
TEST_F(SoundCommands, SeparationInsertsTheNewTracksAndUndoTakesThemOutAgain)
{
    TrackPtr second = AddTrack();
    auto upper = PlaceVideo(doc, doc->GetTrack(1), 0, 10);
    auto lower = PlaceVideo(doc, second, 0, 10);
    upper->Select(1);
    lower->Select(1);
    // Held by pointer because the index of this track changes from 1 to 2 once a new track is
    // inserted above it.
    const TrackPtr oldFirst = doc->GetTrack(1);
    // Declared outside the callback so that what the first pass sees is still there for the later
    // ones.
    std::vector<TrackPtr> newTracks;
    ElementList sounds;
    CycleCheck cycle{*this, [&](bool done) {
                         EXPECT_EQ(doc->GetChildCount(), done ? 5 : 3);
                         EXPECT_EQ(soundOn(upper), done ? 0 : 1);
                         EXPECT_EQ(soundOn(lower), done ? 0 : 1);
                         EXPECT_EQ(upper->IsSelected(), 1);
                         EXPECT_EQ(lower->IsSelected(), 1);
                         // In the undone state there are no new tracks to look into, so the check
                         // ends with the order of the old ones.
                         if (!done) {
                             EXPECT_EQ(doc->GetTrack(1), oldFirst);
                             EXPECT_EQ(doc->GetTrack(2), second);
                             return;
                         }
                         // Each video's sound on a new track right above it.
                         std::vector<TrackPtr> nowNew{doc->GetTrack(1), doc->GetTrack(3)};
                         EXPECT_EQ(doc->GetTrack(2), oldFirst);
                         EXPECT_EQ(doc->GetTrack(4), second);
                         ElementList nowSounds;
                         for (const TrackPtr& t : nowNew) {
                             ASSERT_EQ(t->GetChildCount(), 1);
                             auto sound = std::dynamic_pointer_cast<CTAudio>(t->GetChild(0));
                             ASSERT_TRUE(sound);
                             EXPECT_TRUE(sound->IsSelected());
                             EXPECT_NEAR(sound->GetEndTime(), 10, 1e-9);
                             nowSounds.push_back(sound);
                         }
                         // Redo brings back the very tracks and elements.
                         if (newTracks.empty()) {
                             newTracks = nowNew;
                             sounds = nowSounds;
                         }
                         EXPECT_EQ(nowNew, newTracks);
                         EXPECT_EQ(nowSounds, sounds);
                     },
                     elementsChanged, elementsChanged};
    cycle.Run([&] { return SeparateAudioFromVideo(*doc); }, QStringLiteral("COMMAND: SEPARATE_AUDIO_FROM_VIDEO"));
}

// Undo writes on and redo writes off, instead of flipping the switch. Here the sound is already on
// when undo runs, so a flip would turn it off and the first check after the undo would fail.
TEST_F(SoundCommands, UndoOfASeparationSwitchesTheSoundOnWhateverHappenedInBetween)
{
    auto video = PlaceVideo(doc, AddTrack(), 0, 4);
    video->Select(1);
    ASSERT_TRUE(SeparateAudioFromVideo(*doc));
    EXPECT_EQ(soundOn(video), 0);
    video->GetController()->GetAudioProperty()->enabled = 1; // switched on by hand
    history.Undo();
    EXPECT_EQ(soundOn(video), 1);
    history.Redo();
    EXPECT_EQ(soundOn(video), 0);
}

TEST_F(SoundCommands, UndoAndRedoOfASeparationAcrossTheRemovalOfItsVideo)
{
    auto video = PlaceVideo(doc, AddTrack(), 0, 4);
    video->Select(1);
    ASSERT_TRUE(SeparateAudioFromVideo(*doc));
    // Watches the video without owning it. Once the test's own pointer is reset below, the video
    // lives on just as long as something else, such as a command in the history, holds it.
    std::weak_ptr<CTVideo> watch = video;
    ASSERT_TRUE(RunRemoveMediaElementCommand(doc, ElementList{video}, ElementList{}));
    video.reset();
    // The entries come back in reverse order, so the video has returned to its track before the
    // separation is undone.
    history.Undo(); // the removal
    history.Undo(); // the separation: the sound goes back to the video it came from
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(soundOn(watch.lock()), 1);
    // Separates again and then removes again. The video must outlive the second removal too,
    // because the last check reads its sound switch.
    history.Redo();
    history.Redo();
    EXPECT_EQ(soundOn(watch.lock()), 0);
}

// Undo does not go back to the state from before: for the video whose sound was already off, the
// switch goes from 0 to 0 on removal and to 1 on undo.
TEST_F(SoundCommands, RemovingSoundSwitchesItOffAndUndoSwitchesItOn)
{
    struct Case {
        const char* what;
        int before;
    };
    for (const Case& c : {Case{"sound on", 1}, Case{"sound already off", 0}}) {
        SCOPED_TRACE(c.what);
        // A new track and video per case, so the second case is not affected by the first.
        auto video = PlaceVideo(doc, AddTrack(), 0, 4);
        video->GetController()->GetAudioProperty()->enabled = c.before;
        CycleCheck cycle{*this, [&](bool done) { EXPECT_EQ(soundOn(video), done ? 0 : 1); },
                         {Notification::ElementsChanged, Notification::TimelineChanged},
                         {Notification::ElementsChanged, Notification::TimelineChanged}};
        cycle.Run([&] { return RunRemoveAudioFromVideoCommand(doc, ElementList{video}); },
                  QStringLiteral("COMMAND: REMOVE_AUDIO_FROM_VIDEO"));
    }
}

TEST_F(SoundCommands, NothingToSeparateOrRemoveMakesNoCommand)
{
    // The last argument sets this video apart from those of the other tests. It is selected as
    // well, so the refusals below cannot come from an empty selection.
    auto silent = PlaceVideo(doc, AddTrack(), 0, 4, false);
    silent->Select(1);
    EXPECT_FALSE(SeparateAudioFromVideo(*doc));
    EXPECT_FALSE(RemoveAudioFromVideo(*doc));
    // A refused call must leave no empty entry that the user could undo.
    EXPECT_EQ(history.UndoCount(), 0);
}
