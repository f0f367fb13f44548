/*
 * Checks that the element factory turns media, overlay, annotation, text and caption input into
 * elements of the right type, or into null where the input cannot make one, and that the document
 * queries count, select, sort and look up the result. Each test starts from the new document that
 * DocumentTest builds, with track at index 1. The factory links an element to its document and
 * parent but leaves the insertion to the caller, so the fixture's add sets the times and puts the
 * element on the track before a query runs. Media properties such as sound and rotation are set
 * through UpdateFacts.
 */
#include "DocumentTestFixtures.h"

#include "document/CElementFactory.h"
#include "model/CAdvanceItemManager.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/elements/CTOverlay.h"
#include "document/DocumentQueries.h"
#include "model/CAudioInfo.h"
#include "model/elements/CTAudio.h"

#include <gtest/gtest.h>
#include <json/value.h>

namespace {

// The item keeps the default id of -1 from MakeTestMedia until a media manager takes it.
MediaInfoPtr makeFactoryMedia(int kind, const QString& path, bool hasAudio = false)
{
    MediaInfoPtr m = MakeTestMedia(kind, path);
    m->UpdateFacts([&](MediaFacts& facts) { facts.hasAudio = hasAudio; });
    return m;
}

struct FactoryFixture : DocumentTest {
    // Goes through the factory as the program would, then inserts by hand. The media is new on
    // each call, so two elements never share an item even though the path is the same.
    ElementPtr add(double b, double e, int kind = MediaKind::Video)
    {
        auto el = CElementFactory::CreateMediaElement(doc, track, makeFactoryMedia(kind, QStringLiteral("/m/a.mp4")));
        el->SetBeginTime(b);
        el->SetEndTime(e);
        track->AddChild(el);
        return el;
    }
};

} // namespace

TEST_F(FactoryFixture, MediaKindsAndEmptyResults)
{
    struct Case {
        int kind;
        int typeCode; // 0: no element
    };
    // Other and the bare 42 must both give null, so a caller has to check the result before using
    // it.
    const Case cases[] = {{MediaKind::Video, ElementTypeCode::Video},
                          {MediaKind::Audio, ElementTypeCode::Audio},
                          {MediaKind::Image, ElementTypeCode::Image},
                          {MediaKind::Other, 0},
                          {42, 0}};
    for (const Case& c : cases) {
        auto e = CElementFactory::CreateMediaElement(doc, track, makeFactoryMedia(c.kind, QStringLiteral("/m/x")));
        if (!c.typeCode) {
            EXPECT_FALSE(e) << c.kind;
            continue;
        }
        ASSERT_TRUE(e) << c.kind;
        EXPECT_EQ(e->GetTypeCode(), c.typeCode);
        EXPECT_EQ(e->GetDocument(), doc);
        EXPECT_EQ(e->GetParent(), track);
        // The parent is already set here although the track does not list the element: the link is
        // one way until AddChild. The same track serves all the cases, so a single insertion would
        // show up in the later ones too.
        EXPECT_EQ(track->GetChildCount(), 0) << "a factory never inserts";
        EXPECT_TRUE(e->GetController());
    }
    EXPECT_FALSE(CElementFactory::CreateMediaElement(doc, track, nullptr));
}

TEST_F(FactoryFixture, SeparatedAudioNeedsSoundInTheVideo)
{
    // Both are plain media items without a stream object, so the hasAudio fact alone decides
    // whether an element is made.
    auto withSound = makeFactoryMedia(MediaKind::Video, QStringLiteral("/m/v.mp4"), true);
    auto silent = makeFactoryMedia(MediaKind::Video, QStringLiteral("/m/s.mp4"), false);
    auto audio = CElementFactory::CreateSeparatedAudioElement(doc, track, withSound);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetTypeCode(), ElementTypeCode::Audio);
    EXPECT_FALSE(CElementFactory::CreateSeparatedAudioElement(doc, track, silent));
    EXPECT_FALSE(CElementFactory::CreateSeparatedAudioElement(doc, track, nullptr));

    // A decoded video's sound is its stream's audio information, whose
    // levels the waveform reads; the element still names the video's file.
    auto video = std::make_shared<CVideoInfo>();
    video->fullPath = QStringLiteral("/m/clip.mp4");
    video->state = MediaState::Decoded;
    video->UpdateFacts([&](MediaFacts& facts) { facts.hasAudio = true; });
    auto sound = std::make_shared<CAudioInfo>();
    sound->fullPath = video->fullPath;
    sound->state = MediaState::Decoded;
    video->SetAudio(sound);
    // The media behind the element is the very object given to SetAudio, not the video, while its
    // name is the video's path.
    auto stream = std::dynamic_pointer_cast<CTAudio>(CElementFactory::CreateSeparatedAudioElement(doc, track, video));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetAudioMediaInfo(), video->GetAudio());
    EXPECT_EQ(stream->GetName(), video->fullPath);
    EXPECT_EQ(stream->separatedFlag, 1);
    EXPECT_EQ(stream->IsMediaMissing(), 0);

    // The track reader skips a separated sound of a silent video.
    Json::Value entry(Json::objectValue);
    // The key has to be spelled this way, which is also how the converted project spells it. One
    // entry serves both calls, so only the media makes the difference.
    entry["seperatedFlag"] = true;
    EXPECT_FALSE(CElementFactory::MakeForFileEntry(doc, track, ElementTypeCode::Audio, silent, entry));
    EXPECT_TRUE(CElementFactory::MakeForFileEntry(doc, track, ElementTypeCode::Audio, withSound, entry));
}

TEST_F(FactoryFixture, OtherKinds)
{
    EXPECT_FALSE(CElementFactory::CreateOverlayElement(doc, track, nullptr));
    auto frame = std::make_shared<COverlayItem>();
    frame->id = 12;
    frame->caption = QStringLiteral("Frame");
    auto overlay = std::dynamic_pointer_cast<CTOverlay>(CElementFactory::CreateOverlayElement(doc, track, frame));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->GetTypeCode(), ElementTypeCode::Overlay);
    EXPECT_EQ(overlay->GetDisplayName(), "Frame");
    EXPECT_FALSE(CElementFactory::CreateAnnotationElement(doc, track, nullptr));
    // The item comes from the shared item manager, and the element takes its display name from it,
    // as the overlay does from its caption.
    auto blur = std::dynamic_pointer_cast<CTAnnotationBasic>(CElementFactory::CreateAnnotationElement(
        doc, track, CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic)));
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->GetTypeCode(), ElementTypeCode::Annotation);
    EXPECT_EQ(blur->GetDisplayName(), "Mosaic");
    // A null third argument is accepted for a text, unlike a null overlay or annotation item; the
    // result is used at once without a check.
    EXPECT_EQ(CElementFactory::CreateTextElement(doc, track, nullptr)->GetTypeCode(), ElementTypeCode::Text);
    EXPECT_EQ(CElementFactory::CreateCaptionElement(doc, track)->GetTypeCode(), ElementTypeCode::Caption);
}

TEST_F(FactoryFixture, TrackHeightsAndNames)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    // Each height is read from a track created after the factor was set. An ordinary track goes
    // from 205 at factor 0 to 55 at factor 30, the height the other kind has at factor 0.
    doc->SetTrackHeightFactor(0);
    EXPECT_EQ(CElementFactory::CreateTrack(doc, false)->GetHeight(), 205);
    EXPECT_EQ(CElementFactory::CreateTrack(doc, true)->GetHeight(), 55);
    doc->SetTrackHeightFactor(30);
    EXPECT_EQ(CElementFactory::CreateTrack(doc, false)->GetHeight(), 55);

    // Default names count upward from the last track: the number of children less the index. With
    // four children, index 1 is Track 3 and index 3 is Track 1; index 0 has no name.
    doc->AddChild(CElementFactory::CreateTrack(doc, false));
    doc->AddChild(CElementFactory::CreateTrack(doc, false));
    doc->GetTrack(2)->SetName(QStringLiteral("Music"));
    EXPECT_EQ(doc->GetTrack(1)->GetName(), "Track 3");
    EXPECT_EQ(doc->GetTrack(3)->GetName(), "Track 1");
    // Removal renumbers the rest. Music moves to index 1 and its default becomes 3 - 1 = Track 2,
    // which is kept beneath the given name without replacing it.
    doc->RemoveChildAt(1);
    EXPECT_EQ(doc->GetTrack(1)->GetName(), "Music");
    EXPECT_EQ(doc->GetTrack(1)->defaultName, "Track 2");
    EXPECT_EQ(doc->GetTrack(2)->GetName(), "Track 1");
    EXPECT_EQ(doc->GetTrack(0)->GetName(), "");
}

TEST_F(FactoryFixture, CountsRangesAndSelection)
{
    auto a = add(0, 2);
    auto b = add(3, 5);
    EXPECT_EQ(DocumentQueries::GetElementCount(*doc), 2);
    EXPECT_EQ(DocumentQueries::GetSelectedElementCount(*doc), 0);
    // With no selection and no marker range there is nothing to delete in either way.
    EXPECT_FALSE(DocumentQueries::CanDeleteElements(*doc));
    EXPECT_FALSE(DocumentQueries::CanRippleDeleteElements(*doc));

    EXPECT_TRUE(DocumentQueries::SelectOnly(*doc, b));
    EXPECT_EQ(DocumentQueries::GetSelectedElementCount(*doc), 1);
    EXPECT_TRUE(DocumentQueries::CanDeleteElements(*doc));
    // The lock has to be tested before the old selection is cleared, or the refusal would leave b
    // unselected.
    a->SetLocked(1);
    EXPECT_FALSE(DocumentQueries::SelectOnly(*doc, a));
    EXPECT_TRUE(b->IsSelected()) << "a refused SelectOnly changes nothing";
    // Null is a valid request that clears the selection, so it succeeds where a locked element
    // fails.
    EXPECT_TRUE(DocumentQueries::SelectOnly(*doc, nullptr));
    EXPECT_EQ(DocumentQueries::GetSelectedElementCount(*doc), 0);

    // Markers 1e-7 s apart count as one position, so rounding noise does not make a range.
    doc->GetLeftMarker()->time = 2.5;
    doc->GetRightMarker()->time = 2.5 + 1e-7;
    EXPECT_EQ(DocumentQueries::HasSelectionRange(*doc), 0);
    // The range 2.5 to 4 overlaps b, which runs from 3 to 5, and misses a, which ends at 2. An
    // overlap is enough: b ends after the range does.
    doc->GetRightMarker()->time = 4;
    EXPECT_EQ(DocumentQueries::HasSelectionRange(*doc), 1);
    ElementList inRange;
    DocumentQueries::CollectElementsInRange(*doc, inRange);
    ASSERT_EQ(inRange.size(), 1u);
    EXPECT_EQ(inRange[0], b);
    // The selection was cleared above, so the range alone allows the ripple delete.
    EXPECT_TRUE(DocumentQueries::CanRippleDeleteElements(*doc));
    track->SetLocked(1);
    // Emptied first so that b, left from the earlier call, cannot be taken for a new result.
    inRange.clear();
    DocumentQueries::CollectElementsInRange(*doc, inRange);
    EXPECT_TRUE(inRange.empty());
    EXPECT_FALSE(DocumentQueries::CanDeleteElements(*doc));
}

TEST_F(FactoryFixture, MarksSortingAndMediaLookups)
{
    // Added in reverse order of time, so that the sort has something to put right.
    auto late = add(4, 5);
    auto early = add(1, 2);
    DocumentQueries::SortTrackElements(*doc);
    EXPECT_EQ(track->GetChild(0), early);
    EXPECT_FALSE(DocumentQueries::GetMarkedTrack(*doc));
    track->dragMoveMark = 1;
    EXPECT_EQ(DocumentQueries::GetMarkedTrack(*doc), track);
    DocumentQueries::ClearTrackMarks(*doc);
    EXPECT_FALSE(DocumentQueries::GetMarkedTrack(*doc));

    auto video = makeFactoryMedia(MediaKind::Video, QStringLiteral("/m/rot.mp4"));
    video->UpdateFacts([&](MediaFacts& facts) { facts.rotation = 90; });
    auto image = makeFactoryMedia(MediaKind::Image, QStringLiteral("/m/p.png"));
    // The image gets the same rotation as the video, yet the lookup must report 0 for it: only the
    // video's rotation is passed on.
    image->UpdateFacts([&](MediaFacts& facts) { facts.rotation = 90; });
    // Both items arrive with id -1. The lookups below can tell them apart only because each has
    // its own id once added.
    doc->GetMediaManager()->Add(video);
    doc->GetMediaManager()->Add(image);
    EXPECT_EQ(DocumentQueries::GetMediaPathById(*doc, video->id), "/m/rot.mp4");
    EXPECT_EQ(DocumentQueries::GetMediaTypeById(*doc, image->id), MediaKind::Image);
    EXPECT_EQ(DocumentQueries::GetMediaRotationById(*doc, video->id), 90);
    EXPECT_EQ(DocumentQueries::GetMediaRotationById(*doc, image->id), 0);
    // An unknown id gives an empty path and kind 0 instead of failing.
    EXPECT_EQ(DocumentQueries::GetMediaPathById(*doc, -77), "");
    EXPECT_EQ(DocumentQueries::GetMediaTypeById(*doc, -77), 0);
    // The track holds two elements and the timeline still counts as empty, so the answer does not
    // rest on the number of elements. It changes once the default duration is applied.
    EXPECT_TRUE(DocumentQueries::IsTimelineEmpty(*doc));
    doc->ApplyDefaultDuration();
    EXPECT_FALSE(DocumentQueries::IsTimelineEmpty(*doc));
}
