#include "CommandFixture.h"

#include "commands/LibraryDrops.h"
#include "document/LibraryDragPreviews.h"
#include "model/CAdvanceItemManager.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/NotificationCodes.h"

namespace {

namespace LD = LibraryDragPreviews;

struct DragFixture : CommandFixture {
    TrackPtr second;

    void SetUp() override
    {
        CommandFixture::SetUp();
        second = AddTrack(); // tracks: virtual, track 1, track 2
        doc->Layout(f.viewer.client);
    }
    ElementPtr annotation(double begin, double end, const TrackPtr& track)
    {
        auto a = CTAnnotationBasic::Create(track, doc,
                                           CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic));
        a->SetBeginTime(begin);
        a->SetEndTime(end);
        if (track)
            track->AddChild(a);
        return a;
    }
    QPoint over(const TrackPtr& track, double t) const
    {
        return QPoint(f.viewer.TimeToPixels(t, true, 0), track->GetRect().top + 5);
    }
    // Previews of the given length at begin.
    void previews(double begin, double length)
    {
        LD::BuildDragAnnotationElement(*doc, CAdvanceItemManager::Mosaic);
        ASSERT_EQ(doc->DragPreviewElements().size(), 1u);
        doc->DragPreviewElements()[0]->SetBeginTime(begin);
        doc->DragPreviewElements()[0]->SetEndTime(begin + length);
    }
};

} // namespace

TEST_F(DragFixture, PreviewsAreBuiltOncePerDrag)
{
    LD::BuildDragAnnotationElement(*doc, 99); // no such item
    EXPECT_TRUE(doc->DragPreviewElements().empty());
    LD::BuildDragAnnotationElement(*doc, CAdvanceItemManager::Mosaic);
    ASSERT_EQ(doc->DragPreviewElements().size(), 1u);
    EXPECT_TRUE(doc->DragPreviewElements()[0]->IsSelected());
    LD::BuildDragAnnotationElement(*doc, CAdvanceItemManager::Mosaic);
    LD::BuildDragOverlayElement(*doc, 0);
    EXPECT_EQ(doc->DragPreviewElements().size(), 1u);
    doc->DragPreviewElements().clear();
    LD::BuildDragOverlayElement(*doc, -1);
    LD::BuildDragMediaElements(*doc, {12345});
    EXPECT_TRUE(doc->DragPreviewElements().empty());
    // Media items of the bin, by id, in order; a missing one makes nothing.
    auto picture = MakeMedia(QStringLiteral("/m/a.png"), 0, MediaKind::Image);
    auto gone = MakeMedia(QStringLiteral("/m/b.png"), 0, MediaKind::Image);
    gone->state = MediaState::Missing;
    doc->GetMediaManager()->Add(picture);
    doc->GetMediaManager()->Add(gone);
    LD::BuildDragMediaElements(*doc, {gone->id, picture->id});
    ASSERT_EQ(doc->DragPreviewElements().size(), 1u);
    EXPECT_EQ(doc->DragPreviewElements()[0]->GetTypeCode(), ElementTypeCode::Image);
}

TEST_F(DragFixture, DropTargetSkipsLockedDisabledAndOccupiedTracks)
{
    previews(1, 2);
    TrackPtr first = f.track;
    annotation(0, 1.5, second);
    // No target yet: the virtual track, named as the track a drop makes.
    recorder.Clear();
    EXPECT_EQ(LD::GetDropTrack(*doc, over(first, 1)), doc->GetTrack(0));
    EXPECT_EQ(doc->GetTrack(0)->GetName(), "Track 3");
    EXPECT_TRUE(recorder.Find(Notification::VirtualTrackNameChanged));
    recorder.Clear();
    LD::SetVirtualTrackName(*doc, false);
    EXPECT_FALSE(recorder.Find(Notification::VirtualTrackNameChanged)) << "already so named";

    LD::PositionDragElements(*doc, LD::NoSnapping, first, f.viewer.TimeToPixels(1, true, 0));
    ASSERT_EQ(LD::GetMarkedTrack(*doc), first);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        TrackPtr expected;
    };
    const Case cases[] = {
        {"occupied", [] {}, first},
        {"locked", [&] { second->SetLocked(1); second->RemoveChildAt(0); }, first},
        {"disabled", [&] { second->SetLocked(0); second->SetEnabled(0); }, first},
        {"free", [&] { second->SetEnabled(1); }, second},
    };
    for (const Case& c : cases) {
        c.setUp();
        EXPECT_EQ(LD::GetDropTrack(*doc, over(second, 1)), c.expected) << c.what;
    }
    EXPECT_TRUE(doc->GetTrack(0)->GetName().isEmpty()) << "a real track is the target";
    EXPECT_EQ(LD::GetDropTrack(*doc, QPoint(10, 10000)), doc->GetTrack(0));
}

TEST_F(DragFixture, PreviewsStopBeforeTheNextElement)
{
    annotation(5, 6, f.track);
    previews(2, 2);
    // The pointer at 5 s would overlap the element: the previews go as far
    // as the last free frame, ending where the element begins.
    LD::PositionDragElements(*doc, LD::NoSnapping, f.track, f.viewer.TimeToPixels(5, true, 0));
    const ElementPtr p = doc->DragPreviewElements()[0];
    EXPECT_NEAR(p->GetBeginTime(), 3, 1e-9);
    EXPECT_NEAR(p->GetEndTime(), 5, 1e-9);
    EXPECT_EQ(p->GetParent(), f.track);
    EXPECT_TRUE(f.track->dragPreviewTrack);
}

TEST_F(DragFixture, PreviewsSnapToADockingPointUnlessAskedNot)
{
    // An edge 10 pixels (0.1 s) after where the previews end.
    annotation(6.1, 7, second);
    for (int flags : {0, int(LD::NoSnapping)}) {
        SCOPED_TRACE(flags);
        doc->DragPreviewElements().clear();
        previews(0.5, 2);
        LD::PositionDragElements(*doc, flags, f.track, f.viewer.TimeToPixels(4, true, 0));
        const ElementPtr p = doc->DragPreviewElements()[0];
        EXPECT_NEAR(p->GetEndTime(), flags ? 6.0 : 6.1, 1e-9);
        EXPECT_NEAR(p->GetEndTime() - p->GetBeginTime(), 2, 1e-9);
    }
}

TEST_F(DragFixture, NewElementsGoToAFreeTrackOrANewOne)
{
    // Two annotations of the default 5 s at 0 s.
    annotation(3, 4, f.track);
    second->RemoveChildAt(0);
    doc->RemoveChild(second); // one ordinary track, busy at 3 s
    const int tracks = doc->GetChildCount();
    ElementList twice = {annotation(0, 0, nullptr), annotation(0, 0, nullptr)};
    double t = 0;
    ASSERT_TRUE(LibraryDrops::AddNewElements(*doc, twice, f.track, t));
    EXPECT_NEAR(t, 10, 1e-9);
    EXPECT_EQ(doc->GetChildCount(), tracks + 1) << "the virtual track was reached";
    EXPECT_EQ(twice[0]->GetParent(), twice[1]->GetParent());
    EXPECT_NE(twice[0]->GetParent(), f.track);

    // On a free track they go to it, end to end.
    TrackPtr empty = AddTrack();
    ElementList two = {annotation(0, 0, nullptr), annotation(0, 0, nullptr)};
    t = 0;
    ASSERT_TRUE(LibraryDrops::AddNewElements(*doc, two, empty, t));
    EXPECT_EQ(two[1]->GetParent(), empty);
    EXPECT_NEAR(two[1]->GetBeginTime(), 5, 1e-9);
    history.Undo();
    EXPECT_EQ(empty->GetChildCount(), 0);
}

TEST_F(DragFixture, DropOnTheVirtualTrackMakesATrack)
{
    previews(1, 0); // no length yet: the drop gives the default one
    TrackPtr v = LD::GetDropTrack(*doc, QPoint(10, 10000));
    ASSERT_TRUE(v->isVirtual);
    const int tracks = doc->GetChildCount();
    ElementList dropped = doc->DragPreviewElements();
    ASSERT_TRUE(LibraryDrops::DropElementsOnTrack(*doc, dropped, v));
    EXPECT_EQ(doc->GetChildCount(), tracks + 1);
    EXPECT_TRUE(v->GetName().isEmpty());
    EXPECT_NEAR(dropped[0]->GetEndTime() - dropped[0]->GetBeginTime(), 5, 1e-9);
    EXPECT_EQ(v->GetChildCount(), 0);
}

TEST_F(DragFixture, ADropLandsWhereItsPreviewShowedItAndRemovesNothing)
{
    // Track 1 holds an element at 0..3; the preview is dragged beside it at
    // 4 s, onto the empty track 2 at 7 s, and into the empty area above the
    // tracks at 2 s.  Each drop keeps the preview's begin and its default
    // length (5 s), and the element at 0 stays.
    const ElementPtr kept = annotation(0, 3, f.track);
    struct Case {
        const char* what;
        std::function<TrackPtr()> track;
        double at;
    };
    const Case cases[] = {
        {"beside another element", [&] { return f.track; }, 4},
        {"on an empty track", [&] { return second; }, 7},
        {"above the tracks", [&] { return doc->GetTrack(0); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->DragPreviewElements().clear();
        LD::ClearTrackMarks(*doc);
        previews(0, 0); // no length yet, as a fresh preview
        const TrackPtr track = c.track();
        LD::PositionDragElements(*doc, LD::NoSnapping, track, f.viewer.TimeToPixels(c.at, true, 0));
        const ElementList dropped = doc->DragPreviewElements();
        ASSERT_NEAR(dropped[0]->GetBeginTime(), c.at, 1e-9) << "the preview";
        const int tracks = doc->GetChildCount();
        ASSERT_TRUE(LibraryDrops::DropElementsOnTrack(*doc, dropped, track));
        EXPECT_NEAR(dropped[0]->GetBeginTime(), c.at, 1e-9);
        EXPECT_NEAR(dropped[0]->GetEndTime(), c.at + 5, 1e-9);
        if (track->isVirtual)
            EXPECT_EQ(doc->GetChildCount(), tracks + 1);
        else
            EXPECT_EQ(dropped[0]->GetParent(), track);
        EXPECT_EQ(kept->GetParent(), f.track);
        EXPECT_NEAR(kept->GetBeginTime(), 0, 1e-9);
        EXPECT_NEAR(kept->GetEndTime(), 3, 1e-9);
        ExpectConsistent(QString::fromLatin1(c.what));
    }
}
