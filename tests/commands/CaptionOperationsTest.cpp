/*
 * Inserts captions and media elements through DocumentOperations into the fixture's document, then
 * reads the document back to see where they landed. A caption joins the given track if its range
 * is free there and otherwise gets a new track, so the tests compare the parent and the track
 * count before and after. They also follow the playhead, the selection and the requests for sound
 * levels, which a recording media manager collects. SetUp, the history's step check and TearDown
 * come from CommandFixture.
 */
#include "CommandFixture.h"

#include "commands/DocumentOperations.h"
#include "document/CElementFactory.h"
#include "model/CAudioInfo.h"
#include "model/properties/CAudioProperty.h"
#include "model/elements/CTAudioStream.h"
#include "model/elements/CTimelineMarkerItem.h"


namespace {

// Which items the document asked for sound levels.
class LevelRequests : public CMediaInfoManager {
public:
    void RequestAudioLevels(const MediaInfoPtr& media) override { asked.push_back(media); }
    std::vector<MediaInfoPtr> asked;
};

ElementList captionsOf(const DocumentPtr& doc)
{
    // Collected from the document as a whole rather than from f.track, so a caption that went to a
    // new track is found too.
    ElementList list;
    doc->CollectByType(list, ElementTypeCode::Caption, false);
    return list;
}

} // namespace

TEST_F(CommandFixture, CaptionJoinsAFreeTrackAndTakesTheDefaultLength)
{
    const int tracksBefore = doc->GetChildCount();
    // Drops what the setup left behind, so that ExpectMarkedOnce counts the marks of the add
    // alone.
    Reset();
    ASSERT_TRUE(DocumentOperations::AddCaption(*doc, f.track, 2.5, false));
    ElementList captions = captionsOf(doc);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0]->GetParent(), f.track);
    EXPECT_DOUBLE_EQ(captions[0]->GetBeginTime(), 2.5);
    EXPECT_NEAR(captions[0]->GetEndTime() - captions[0]->GetBeginTime(), 4.0, 1e-9);
    EXPECT_EQ(doc->GetChildCount(), tracksBefore);
    ExpectMarkedOnce();

    history.Undo();
    EXPECT_TRUE(captionsOf(doc).empty());
}

TEST_F(CommandFixture, CaptionOverAnOccupiedRangeGetsANewTrack)
{
    AddClip(doc, f.track, 3, 5);
    const int tracksBefore = doc->GetChildCount();
    // With the default length of 4 s this caption covers [1, 5]. Its begin is free, but its end
    // runs into the clip at [3, 5]. The last argument, true, takes the playhead to the caption's
    // begin.
    ASSERT_TRUE(DocumentOperations::AddCaption(*doc, f.track, 1, true));
    ElementList captions = captionsOf(doc);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_NE(captions[0]->GetParent(), f.track);
    EXPECT_EQ(doc->GetChildCount(), tracksBefore + 1);
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 1.0);

    // Without a target track the caption always gets one of its own.
    ASSERT_TRUE(DocumentOperations::AddCaption(*doc, nullptr, 20, false));
    EXPECT_EQ(doc->GetChildCount(), tracksBefore + 2);
    // The call passed false, so the playhead stays at 1 instead of going to 20.
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 1.0);
}

TEST_F(CommandFixture, AddingACaptionDeselectsTheOthers)
{
    ASSERT_TRUE(DocumentOperations::AddCaption(*doc, f.track, 0, false));
    ElementPtr first = captionsOf(doc).front();
    first->Select(1);
    // The first caption covers [0, 4], so one at 10 fits on the same track and only the selection
    // is in question.
    ASSERT_TRUE(DocumentOperations::AddCaption(*doc, f.track, 10, false));
    EXPECT_EQ(captionsOf(doc).size(), 2u);
    EXPECT_FALSE(first->IsSelected());
}

TEST_F(CommandFixture, AddedElementsWithSoundAskForTheirLevels)
{
    auto levels = std::make_shared<LevelRequests>();
    doc->SetMediaManager(levels);
    auto sound = std::make_shared<CAudioInfo>();
    sound->kind = MediaKind::Audio;
    sound->fullPath = QStringLiteral("/media/s.wav");
    sound->state = MediaState::Decoded;
    sound->SetDuration(10);
    auto picture = MakeMedia(QStringLiteral("/media/p.png"), 5, MediaKind::Image);

    // An element with its sound switched off does not ask by itself when it
    // joins the application's document, so what is asked here is the
    // operation's own request.
    auto muted = [&](const TrackPtr& track, double begin, double end) {
        ElementPtr e = CElementFactory::CreateMediaElement(doc, track, sound);
        e->SetBeginTime(begin);
        e->SetEndTime(end);
        if (auto* stream = dynamic_cast<CTAudioStream*>(e.get()); stream && stream->GetAudioProperty())
            stream->GetAudioProperty()->enabled = 0;
        return e;
    };
    ElementPtr audio = muted(f.track, 0, 2);
    ElementPtr image = CElementFactory::CreateMediaElement(doc, f.track, picture);
    image->SetBeginTime(3);
    image->SetEndTime(4);
    ASSERT_TRUE(DocumentOperations::AddMediaElements(*doc, f.track, {audio, image}));
    // The whole list is compared: one request for the sound, and none for the image that was added
    // in the same call.
    EXPECT_EQ(levels->asked, (std::vector<MediaInfoPtr>{sound}));

    levels->asked.clear();
    ASSERT_TRUE(DocumentOperations::AddMediaElementsWithTrack(*doc, {muted(nullptr, 0, 1)}));
    // The same media is asked for again, so an earlier request does not suppress a later one.
    EXPECT_EQ(levels->asked, (std::vector<MediaInfoPtr>{sound}));
    doc->SetMediaManager(nullptr);
}
