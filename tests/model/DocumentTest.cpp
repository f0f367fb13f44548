/*
 * Exercises a timeline document from the outside: track list, clip order, JSON, markers, playback,
 * layout and mouse handling. Many cases build a DocumentFixture, put clips on its track, drive the
 * document and compare plain numbers. Recorder and FakePlayback note down what the document sends
 * out, so a case can check calls as well as state. Cases that read JSON load it into a freshly
 * created document, so that nothing left over from writing can pass for a value that was read.
 * Times are seconds, except in generation 4 JSON, which counts frames.
 */
#include "ModelFixtures.h"

#include "model/NotificationCodes.h"

#include <gtest/gtest.h>
#include <set>
#include <json/value.h>

namespace {
// Keeps what each notification carried, in order of arrival. The two lists grow together, so
// value2s[i] belongs to codes[i]. Comparing the whole of codes also catches a notification too
// many or out of place.
struct Recorder : CObserver {
    std::vector<int> codes;
    std::vector<int> value2s;
    void Notify(CObservable*, CObserverNotificationData* d) override
    {
        codes.push_back(d->code);
        value2s.push_back(d->value2);
    }
};

// Services whose factory makes the kinds the track reader asks for out of
// the test kinds.
DocumentServices readerServices()
{
    DocumentServices services;
    services.elementFactory = [](const DocumentPtr& doc, const TrackPtr& track, int type, const MediaInfoPtr& media,
                                 const Json::Value&) -> ElementPtr {
        // Text is checked before media, so a text entry becomes text even if media came with it.
        // Any other type needs media; without it the result is null and no element is made.
        if (type == ElementTypeCode::Text)
            return std::make_shared<TestText>(track, doc);
        if (media)
            return std::make_shared<TestVideo>(track, doc, media, type);
        return nullptr;
    };
    return services;
}
} // namespace

TEST(Document, NewDocumentHasVirtualAndFirstTrack)
{
    DocumentFixture f;
    ASSERT_EQ(f.doc->GetChildCount(), 2);
    auto top = f.doc->GetTrack(0);
    EXPECT_TRUE(top->isVirtual);
    EXPECT_EQ(top->GetName(), "");
    EXPECT_EQ(f.doc->GetTrack(1)->GetName(), "Track 1");
    EXPECT_EQ(f.doc->GetName(), "Untitled.mtrpx");
    EXPECT_EQ(f.doc->GetMarkerMode(), 7);
    EXPECT_EQ(f.doc->GetEndTime(), 0);
    EXPECT_EQ(f.track->GetHeight(), 55);
}

TEST(Document, TrackListChangesRenumberAndNotify)
{
    DocumentFixture f;
    Recorder r;
    f.doc->Attach(&r);
    auto extra = CTDocument::CreateTrack(f.doc, false);
    // Default names count from the end of the list: with extra at index 1 the order is virtual,
    // extra, f.track, so the last one stays Track 1 and extra becomes Track 2.
    EXPECT_TRUE(f.doc->InsertChild(extra, 1));
    f.doc->NotifyTrackAdded();
    EXPECT_EQ(extra->GetName(), "Track 2");
    EXPECT_EQ(f.track->GetName(), "Track 1");
    EXPECT_TRUE(f.doc->RemoveChild(extra));
    f.doc->NotifyTrackRemoved(extra->GetHeight());
    EXPECT_EQ(r.codes, (std::vector<int>{Notification::TrackAdded, Notification::TimelineChanged,
                                         Notification::TracksRemoved, Notification::TimelineChanged}));
    // Index 2 is the TracksRemoved entry, whose value2 has to be the height of the track that
    // went.
    EXPECT_EQ(r.value2s[2], extra->GetHeight());
    EXPECT_EQ(extra->GetParent(), f.doc); // kept for putting it back
    // The parent pointer outlives the removal, so it can't tell whether a track is still in the
    // list; a second RemoveChild returns false all the same.
    EXPECT_FALSE(f.doc->RemoveChild(extra));
    EXPECT_FALSE(f.doc->InsertChild(extra, -1));
    // The recorder is declared after the fixture and so destroyed before it; detaching here keeps
    // the document from being left with a pointer to it.
    f.doc->Detach(&r);
}

TEST(Track, KeepsChildrenByBeginAndFindsNeighboursByTime)
{
    DocumentFixture f;
    // The clips go in out of order and end up sorted by begin time: a (0-2), b (3-5), overlap
    // (4-9), c (6-8).
    auto c = AddClip(f.doc, f.track, 6, 8);
    auto a = AddClip(f.doc, f.track, 0, 2);
    auto b = AddClip(f.doc, f.track, 3, 5);
    auto overlap = AddClip(f.doc, f.track, 4, 9);
    EXPECT_EQ(f.track->GetChild(0), a);
    EXPECT_EQ(f.track->GetChild(1), b);
    EXPECT_EQ(f.track->GetChild(3), c);
    EXPECT_EQ(f.track->GetNextChild(*a), b);
    // In the list overlap sits right before c, but it ends at 9, after c begins at 6, so it is
    // passed over for b, which ends at 5. For the same reason overlap has no next clip.
    EXPECT_EQ(f.track->GetPreviousChild(*c), b);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    EXPECT_EQ(f.track->GetNextChild(*overlap), nullptr);
    // The end comes from the clip that ends last, not from the last one in the list: overlap ends
    // at 9, c at 8.
    EXPECT_DOUBLE_EQ(f.track->GetContentEnd(true), 9);
    f.track->SetEnabled(0);
    EXPECT_DOUBLE_EQ(f.track->GetContentEnd(true), 0);
    EXPECT_FALSE(a->IsEnabled());
    // GetContentEnd(true) leaves a disabled track out, but MoveTo still returns 9.
    EXPECT_DOUBLE_EQ(f.doc->MoveTo(0), 9);
}

TEST(Container, DraggingAndSelectionReachTheLeaves)
{
    DocumentFixture f;
    auto a = AddClip(f.doc, f.track, 0, 2);
    auto locked = AddClip(f.doc, f.track, 3, 5);
    locked->SetLocked(1);
    a->SetDragging(1);
    // Dragging is a flag and not a count: it is set on a twice, directly and through the document,
    // and a single clear ends it.
    f.doc->SetDragging(1);
    EXPECT_TRUE(a->IsDragging());
    f.doc->SetDragging(0);
    EXPECT_FALSE(a->IsDragging());
    f.doc->Select(1);
    EXPECT_TRUE(a->IsSelected());
    // Selecting passes down from the document to the clips, skips the locked one and leaves the
    // track itself unselected, so CollectSelected finds a alone.
    EXPECT_FALSE(locked->IsSelected());
    EXPECT_FALSE(f.track->IsSelected());
    ElementList selected;
    f.doc->CollectSelected(selected);
    EXPECT_EQ(selected.size(), 1u);

    // A plain container finds neighbours by id, not by time.
    auto box = std::make_shared<CTContainer>(nullptr, f.doc);
    auto x = std::make_shared<TestText>(nullptr, f.doc);
    auto y = std::make_shared<TestText>(nullptr, f.doc);
    box->AddChild(x);
    box->AddChild(y);
    EXPECT_EQ(x->GetParent(), box);
    EXPECT_EQ(box->GetNextChild(*x), y);
    EXPECT_EQ(box->GetNextChild(*y), nullptr);
    EXPECT_EQ(box->GetNextChild(*a), nullptr);
    // An index past the end appends: the box holds two children, so asking for 5 puts a at index
    // 2.
    EXPECT_TRUE(box->InsertChild(a, 5));
    EXPECT_EQ(box->GetChild(2), a);
}

TEST(DocumentJson, TracksAndElementsRoundTrip)
{
    DocumentFixture f(readerServices());
    auto a = AddClip(f.doc, f.track, 3, 5, 1);
    AddClip(f.doc, f.track, 0, 2);
    f.track->SetName(QStringLiteral("Voice"));
    f.track->SetLocked(1);
    f.doc->ApplyDefaultDuration();
    f.doc->SetPlayheadTime(2.5);
    Json::Value root;
    f.doc->WriteJson(root, false);
    const Json::Value& timeline = root["timeline"];
    EXPECT_DOUBLE_EQ(timeline["playhead"].asDouble(), 2.5);
    EXPECT_EQ(timeline["trackcount"].asInt(), 2);

    auto copy = CTDocument::Create(nullptr, readerServices());
    // The factory makes a clip only when it is handed media, so the copy gets the first document's
    // media manager before it reads.
    copy->SetMediaManager(f.doc->GetMediaManager());
    copy->ReadJson(root);
    ASSERT_EQ(copy->GetChildCount(), 2);
    auto track = copy->GetTrack(1);
    ASSERT_EQ(track->GetChildCount(), 2);
    EXPECT_DOUBLE_EQ(track->GetChild(0)->GetBeginTime(), 0);
    EXPECT_DOUBLE_EQ(track->GetChild(1)->GetBeginTime(), 3);
    EXPECT_EQ(track->GetName(), "Voice");
    // A given name doesn't replace the default one; both have to come back.
    EXPECT_EQ(track->defaultName, "Track 1");
    EXPECT_TRUE(track->IsLocked());
    EXPECT_TRUE(track->GetChild(1)->IsLocked());
    EXPECT_EQ(track->GetHeight(), f.track->GetHeight());
    EXPECT_DOUBLE_EQ(copy->GetPlayheadItem()->time, 2.5);
    EXPECT_EQ(track->GetChild(1)->GetName(), a->GetName());
}

TEST(DocumentJson, OlderGenerations)
{
    DocumentFixture f(readerServices());
    Json::Value root;
    Json::Value& t = root["timeline"];
    // Frames count at 30 a second here: 90 becomes 3.0 s and 45 becomes 1.5 s.
    t["duration"] = 90;
    t["playhead"] = 45;
    Json::Value track;
    track["height"] = 20;
    track["count"] = 3; // more than the array holds
    Json::Value text;
    text["_type"] = "TEXT";
    Json::Value unknown;
    unknown["_type"] = 7;
    track["telements"].append(text);
    track["telements"].append(unknown);
    t["tracks"].append(track);
    // The append above stored a copy, so this height reaches the second track alone.
    track["height"] = 300;
    t["tracks"].append(track);
    auto doc = CTDocument::Create(nullptr);
    doc->ReadJsonV4(root);
    EXPECT_DOUBLE_EQ(doc->GetEndTime(), 3.0);
    EXPECT_DOUBLE_EQ(doc->GetPlayheadItem()->time, 1.5);
    // Reading adds no virtual track: the two tracks are the two entries of the array.
    ASSERT_EQ(doc->GetChildCount(), 2);
    EXPECT_EQ(doc->GetTrack(0)->GetHeight(), 55);
    EXPECT_EQ(doc->GetTrack(1)->GetHeight(), 205);
    EXPECT_EQ(doc->GetTrack(0)->GetChildCount(), 0); // no text in generation 4

    auto empty = CTDocument::Create(nullptr);
    empty->ReadJson(Json::Value(Json::objectValue));
    EXPECT_EQ(empty->GetChildCount(), 0);
    EXPECT_DOUBLE_EQ(empty->GetEndTime(), 0);
}

TEST(TrackReader, OneRuleForStoredMediaNames)
{
    // For a zipped project the part after the last slash or backslash is joined to the project
    // folder, so "clips/a.mp4" gives "/proj/a.mp4". When that part is empty or "..", the result is
    // an empty string.
    struct Case {
        const char* name;
        bool zipped;
        const char* expected;
    } cases[] = {
        // A zipped project: the file-name component, beside the project.
        {"clip.mp4", true, "/proj/clip.mp4"},
        {"clips/a.mp4", true, "/proj/a.mp4"},
        {"../a.mp4", true, "/proj/a.mp4"},
        {"../etc/passwd", true, "/proj/passwd"},
        {"/abs/clip.mp4", true, "/proj/clip.mp4"},
        {"sub\\clip.mp4", true, "/proj/clip.mp4"},
        {"C:\\media\\clip.mp4", true, "/proj/clip.mp4"},
        {"..", true, ""},
        {"clips/", true, ""},
        {"", true, ""},
        // Otherwise the name as stored: a Windows path stays one (missing
        // here), never swapped for a file of that name elsewhere.
        {"C:\\media\\clip.mp4", false, "C:\\media\\clip.mp4"},
        {"/home/me/clip.mp4", false, "/home/me/clip.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTTrack::ResolveMediaPath(QString::fromUtf8(c.name), c.zipped, QStringLiteral("/proj")),
                  QString::fromUtf8(c.expected))
            << c.name;
}

// Generations 3 and 4 hold a track to the heights it can be dragged to; a
// current file's height is taken as written.
TEST(TrackReader, HeightsAreClampedOnlyInOlderGenerations)
{
    struct Case {
        int version;
        int stored;
        int height; // at 96 DPI
    } cases[] = {
        {3, 20, 55}, {3, 300, 205}, {4, 20, 55}, {4, 300, 205}, {4, 120, 120},
        {5, 20, 20}, {5, 300, 300}, {5, 120, 120},
    };
    for (const Case& c : cases) {
        Json::Value root;
        Json::Value track;
        track["height"] = c.stored;
        root["timeline"]["tracks"].append(track);
        auto doc = CTDocument::Create(nullptr);
        // The JSON carries no version, so the method called decides how the height is read: a
        // stored 20 becomes 55 in the older two and stays 20 in ReadJson.
        if (c.version == 5)
            doc->ReadJson(root);
        else if (c.version == 4)
            doc->ReadJsonV4(root);
        else
            doc->ReadJsonV3(root);
        ASSERT_EQ(doc->GetChildCount(), 1);
        EXPECT_EQ(doc->GetTrack(0)->GetHeight(), c.height) << c.version << " " << c.stored;
    }
}

TEST(Markers, ModeAndPlayheadFollowing)
{
    DocumentFixture f;
    // While the markers and the playhead stand together, the markers move along and the call
    // returns true. Once they are apart, at 2 and 5, it returns false and leaves them in place.
    EXPECT_TRUE(f.doc->SetPlayheadTime(4.0));
    EXPECT_DOUBLE_EQ(f.doc->GetLeftMarker()->time, 4.0);
    EXPECT_DOUBLE_EQ(f.doc->GetRightMarker()->time, 4.0);
    f.doc->GetLeftMarker()->time = 2;
    f.doc->GetRightMarker()->time = 5;
    f.doc->UpdateMarkerPositions();
    f.doc->UpdateMarkerMode();
    // The mode tells which markers share the playhead's time: 0 for a playhead at 4 between 2 and
    // 5, 6 once it reaches the right marker, 7 when all three meet.
    EXPECT_EQ(f.doc->GetMarkerMode(), 0);
    EXPECT_FALSE(f.doc->SetPlayheadTime(4.5));
    EXPECT_DOUBLE_EQ(f.doc->GetLeftMarker()->time, 2.0);
    f.doc->SetPlayheadTime(5.0);
    f.doc->UpdateMarkerMode();
    EXPECT_EQ(f.doc->GetMarkerMode(), 6);
    TRect area;
    f.doc->CollapseSelectionToPlayhead(&area, false, 0);
    EXPECT_EQ(f.doc->GetMarkerMode(), 7);
    EXPECT_FALSE(f.doc->HasSelectionRange());
    EXPECT_FALSE(area.IsEmpty());
}

TEST(Markers, PlayRange)
{
    DocumentFixture f;
    AddClip(f.doc, f.track, 0, 10);
    f.doc->ApplyDefaultDuration();
    // With markers at 2 and 5 and content up to 10, a playhead before the right marker plays from
    // where it is to 5. Exactly on the right marker it starts over from 2, and past it, at 6, it
    // plays on to 10. Without a range it plays to the end, or from 0 if it is already there.
    struct Case {
        bool range;
        double playhead, start, end;
    } cases[] = {{true, 1, 1, 5}, {true, 3, 3, 5}, {true, 5, 2, 5}, {true, 6, 6, 10}, {false, 4, 4, 10}, {false, 10, 0, 10}};
    for (const Case& c : cases) {
        f.doc->GetLeftMarker()->time = c.range ? 2 : c.playhead;
        f.doc->GetRightMarker()->time = c.range ? 5 : c.playhead;
        f.doc->GetPlayheadItem()->time = c.playhead;
        double s = -1, e = -1;
        f.doc->GetPlayRange(&s, &e);
        EXPECT_DOUBLE_EQ(s, c.start) << c.playhead;
        EXPECT_DOUBLE_EQ(e, c.end) << c.playhead;
    }
}

TEST(Markers, PressInTheRulerGrabsThePlayheadAtAFrame)
{
    DocumentFixture f;
    f.doc->SetScroll(200, 0);
    TRect area;
    // The scroll counts: 200 + 51 is 251 pixels, or 2.51 s at 100 pixels a second, which is within
    // a frame of 2.5.
    EXPECT_TRUE(f.doc->OnMarkerMouse(QPoint(51, 10), &area));
    EXPECT_TRUE(f.doc->GetPlayheadItem()->pressed);
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 2.5, 1.0 / 30 + 1e-9);
    // The playhead is still pressed from the first call, and a second one elsewhere is turned down
    // with an empty area.
    EXPECT_FALSE(f.doc->OnMarkerMouse(QPoint(80, 10), &area));
    EXPECT_TRUE(area.IsEmpty());
}

namespace {
struct FakePlayback : IPreviewPlayback {
    double length = -1;
    int plays = 0;
    std::vector<PlayRequest> requests;
    void QueuePlayRequest(PlayRequest r) override { requests.push_back(std::move(r)); }
    void SetPlayLength(double s) override { length = s; }
    void Play() override { ++plays; }
    void Stop(bool, double) override {}
};
} // namespace

TEST(Markers, PlaybackLengthAndPlayStart)
{
    auto playback = std::make_shared<FakePlayback>();
    DocumentServices services;
    services.preview = playback;
    DocumentFixture f(services);
    f.doc->StartPlayback();
    EXPECT_EQ(playback->plays, 0); // empty timeline
    AddClip(f.doc, f.track, 0, 10);
    f.doc->ApplyDefaultDuration();
    f.doc->GetLeftMarker()->time = 2;
    f.doc->GetRightMarker()->time = 12;
    f.doc->StartPlayback();
    // The right marker at 12 lies past the clip's end at 10, and the length reaches as far as the
    // marker.
    EXPECT_DOUBLE_EQ(playback->length, 12);
    Recorder r;
    f.doc->Attach(&r);
    f.doc->GetPlayheadItem()->time = 1;
    double t = 0;
    // From 1, before the range, play starts where the playhead is, so nothing moves and nothing is
    // sent. At 12, on the right marker, it goes back to 2, and the two codes below come from that
    // move alone.
    EXPECT_FALSE(f.doc->MovePlayheadToPlayStart(&t));
    f.doc->GetPlayheadItem()->time = 12;
    EXPECT_TRUE(f.doc->MovePlayheadToPlayStart(&t));
    EXPECT_DOUBLE_EQ(t, 2);
    EXPECT_EQ(r.codes, (std::vector<int>{31, 53}));
    f.doc->Detach(&r);
}

TEST(DocumentLayout, WidthFollowsTheEndAndTracksSitAtTheBottom)
{
    DocumentFixture f;
    AddClip(f.doc, f.track, 0, 9.5);
    f.doc->ApplyDefaultDuration();
    f.doc->Layout(TRect(0, 0, 1000, 400));
    // At 100 pixels a second, 9.5 s takes 950 pixels, and 90 more follow. A playhead beyond the
    // content stretches the width in the same way, 2000 + 90, and the width shrinks again once the
    // playhead is back.
    EXPECT_EQ(f.doc->GetWidth(), 1040);
    EXPECT_EQ(f.track->GetRect().bottom, 400);
    // Tracks stack upwards from the bottom edge, the last in the list lowest.
    EXPECT_EQ(f.doc->GetTrack(0)->GetRect().bottom, 400 - f.track->GetHeight());
    f.doc->GetPlayheadItem()->time = 20;
    f.doc->Layout(TRect(0, 0, 1000, 400));
    EXPECT_EQ(f.doc->GetWidth(), 2090);
    f.doc->GetPlayheadItem()->time = 1;
    f.doc->Layout(TRect(0, 0, 500, 400));
    EXPECT_EQ(f.doc->GetWidth(), 1040);
}

TEST(DocumentMouse, ClickDeselectsAndReleaseHidesRows)
{
    DocumentFixture f;
    auto a = AddClip(f.doc, f.track, 0, 2);
    a->Select(1);
    a->ShowPropertyRows(1);
    f.doc->OnLButtonDown(0, QPoint());
    f.doc->OnLButtonUp(0, QPoint());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(a->RowsShown());
}

TEST(DocumentStamp, DocumentsMadeAtOnceStillDiffer)
{
    // Messages about a document's elements carry the stamp; a stamp of the
    // clock could be shared by two documents made within one tick.
    std::set<std::uint32_t> stamps;
    // Each document is a temporary that is gone before the next is made, so a stamp must also
    // differ from those of documents that no longer exist. The set drops duplicates, so its size
    // is 50 only if no two match.
    for (int i = 0; i < 50; ++i)
        stamps.insert(CTDocument::Create(nullptr)->GetCreationStamp());
    EXPECT_EQ(stamps.size(), 50u);
}
