/*
 * Drives drags and drops on the timeline by feeding hand-built Qt drag events to the window's drop
 * target and checking what comes out. The fixture swaps the drop services for lambdas that record
 * calls, so a test reads counters, lists and clip state instead of real effects. A drag runs as
 * enter, moves, then a drop or a leave, and the drag state carries from one event to the next, so
 * the order of sends matters. Clips need a layout pass before a point over them can be worked out.
 * The placement test calls the positioning functions directly.
 */
#include "TrackViewerFixture.h"

#include "model/NotificationCodes.h"

#include "document/LibraryDragPreviews.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CTooltipManager.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <json/json.h>

namespace {

using LibraryDrag::LibraryMimeData;

// A clip that takes every library item but the behavior it already has,
// and counts the previews cleared on it.
class AcceptingClip : public PlainClip {
public:
    using PlainClip::PlainClip;
    bool CanAcceptFilter(int) const override { return true; }
    bool CanAcceptTransition() const override { return true; }
    bool CanAcceptAnimation() const override { return true; }
    bool CanAcceptClipSpeed() const override { return true; }
    bool HasAudio() const override { return true; }
    // Refuses a single id, 5 unless a test changes it: dragging behavior 5 gets a no from the
    // clip, dragging 4 gets a yes.
    bool CanAcceptBehavior(int id) const override { return id != presentBehavior; }
    // Counts the call and still runs the base version, so the counting doesn't replace what
    // PlainClip does.
    void ClearDropPreview(int kind, double t, const CTElement* e) override
    {
        ++cleared[kind];
        PlainClip::ClearDropPreview(kind, t, e);
    }
    int presentBehavior = 5;
    // Keyed by library kind. Reading a kind that was never cleared inserts and returns 0, so a
    // test can compare with 0 directly.
    std::map<int, int> cleared;
};

// Two of these snapshots being equal shows that nothing WriteJson puts out has changed; state it
// doesn't write, such as the recorders, has to be checked separately.
std::string DropProjectJson(const CTDocument& doc)
{
    Json::Value root;
    doc.WriteJson(root, false);
    return root.toStyledString();
}

// Two clips end to end on track 1, 0 to 4 s and 4 to 8 s. At 50 px per second each is about 200 px
// wide.
struct DropFixture : TrackViewerFixture {
    DropFixture() : TrackViewerFixture(1, QSize(800, 500))
    {
        TimelineDropServices& d = drops;
        // Ids run from 0 to 31 for transitions and from 0 to 9 for other kinds, so transition 32
        // and filter 10 are the first out of range. The payload cases below rely on both limits.
        d.idIsValid = [](int kind, int id) { return id >= 0 && id < (kind == LibraryDrag::Transition ? 32 : 10); };
        d.createDropPreview = [this](const LibraryDrag::Payload&) { ++created; };
        d.moveDropPreview = [this](const LibraryDrag::Payload&, Qt::KeyboardModifiers, QPoint) { ++moved; };
        // The comma counts the commit and then yields true, so a commit succeeds here each time.
        d.commitDropPreview = [this](const LibraryDrag::Payload&) { return ++committed, true; };
        d.clearDropPreview = [this] { ++clearedPreview; };
        d.previewOnElement = [this](int, const ElementPtr& e, QPoint, int) { previewedOn.push_back(e.get()); };
        // Records kind and clip, then reports who took the item: the clip itself, or the list in
        // takers when a test has filled it. The out list may be null and is then left alone.
        d.applyToElement = [this](int kind, const ElementPtr& e, int, ElementList* added) {
            applied.push_back({kind, e.get()});
            if (added)
                *added = takers.empty() ? ElementList{e} : takers;
            return true;
        };
        d.importFiles = [this](const QStringList& f, QPoint) { return imported = f, true; };
        d.headers = &headers;
        // The headers take x 0 to 105 and the window starts at 105, so the two sit side by side.
        // The leave test needs a global point that is over the headers and not over the window.
        headers.setGeometry(0, 0, 105, 500);
        MakeWindow(QSize(800, 500));
        window->move(105, 0);
        window->GetTimeline()->SetZoomLevel(nullptr, 79, 0.0); // 50 px per second
        a = Add(0.0, 4.0);
        b = Add(4.0, 8.0);
        // Over reads the clips' view rectangles, so the layout has to follow the zoom and both
        // additions.
        window->Layout();
    }
    // Adds to track 1 without laying out. A test that calls this itself must call Layout before it
    // asks where the clip is.
    std::shared_ptr<AcceptingClip> Add(double begin, double end)
    {
        TrackPtr track = doc->GetTrack(1);
        auto clip = std::make_shared<AcceptingClip>(track, doc);
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        track->AddChild(clip);
        return clip;
    }
    // The client point over a clip, at a fraction of its width.
    QPoint Over(const std::shared_ptr<AcceptingClip>& clip, double at = 0.5) const
    {
        // For a clip 200 px wide, 0.5 gives the point 100 px from its left edge, halfway down its
        // height. The product is cut to a whole pixel.
        const TRect r = clip->GetViewRect();
        return QPoint(r.left + int(r.Width() * at), (r.top + r.bottom) / 2);
    }
    // Calls the drop target's filter directly, with no event loop between, so the effects are
    // there when this returns. A type other than DragEnter or DragMove goes out as a drop.
    bool Send(QEvent::Type type, const QMimeData* data, QPoint p)
    {
        CDropTargetEx* target = window->DropTarget();
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            // Starts out refused, so a true result can only mean that the handling accepted the
            // event.
            e.setAccepted(false);
            target->eventFilter(window.get(), &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            e.setAccepted(false);
            target->eventFilter(window.get(), &e);
            return e.isAccepted();
        }
        QDropEvent e(QPointF(p), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        target->eventFilter(window.get(), &e);
        return e.isAccepted();
    }

    // This body runs before the base lets go of the window, so the pointer given to the shared
    // manager still refers to a live widget.
    ~DropFixture() { CTooltipManager::GetInstance().HideAll(window.get()); } // balloons go with the window

    QWidget headers;
    std::shared_ptr<AcceptingClip> a, b;
    int created = 0, moved = 0, committed = 0, clearedPreview = 0;
    // Raw pointers, compared for identity with a and b, which the fixture keeps alive.
    std::vector<CTElement*> previewedOn;
    std::vector<std::pair<int, CTElement*>> applied;
    ElementList takers; // what a commit reports as having taken the item
    QStringList imported;
};

TEST(TimelineDrop, FilterPreviewIsClearedOnceWhenTheDragReachesAnotherClip)
{
    DropFixture f;
    LibraryMimeData filter(LibraryDrag::Filter, {3});
    EXPECT_TRUE(f.Send(QEvent::DragEnter, &filter, f.Over(f.a, 0.3)));
    EXPECT_TRUE(f.Send(QEvent::DragMove, &filter, f.Over(f.a, 0.6)));
    EXPECT_EQ(f.a->cleared[LibraryDrag::Filter], 0); // moving within A keeps it
    // Reaching B is what clears A's preview. The second move on B must not clear it again, so the
    // count stays at 1 while previews go on being asked for at each of the four events.
    EXPECT_TRUE(f.Send(QEvent::DragMove, &filter, f.Over(f.b, 0.3)));
    EXPECT_TRUE(f.Send(QEvent::DragMove, &filter, f.Over(f.b, 0.7)));
    EXPECT_EQ(f.a->cleared[LibraryDrag::Filter], 1);
    EXPECT_EQ(f.previewedOn, (std::vector<CTElement*>{f.a.get(), f.a.get(), f.b.get(), f.b.get()}));
    // The drop applies the filter once, to the clip under the pointer, however many previews came
    // before.
    EXPECT_TRUE(f.Send(QEvent::Drop, &filter, f.Over(f.b)));
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].second, f.b.get());
}

TEST(TimelineDrop, AClipOutsideTheSelectionThatTakesAnItemBecomesTheSelection)
{
    // What the property pane shows follows: the clip dropped on, not the
    // one selected before. A drop on a selected clip keeps the selection,
    // which it reaches as a whole.
    struct Case {
        const char* what;
        int kind;
        bool onSelected;
    };
    const Case cases[] = {
        {"a filter on another clip", LibraryDrag::Filter, false},
        {"a fade on another clip", LibraryDrag::AudioEffect, false},
        {"a transition on another clip", LibraryDrag::Transition, false},
        {"a filter on the selection", LibraryDrag::Filter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so selection and recorded calls don't carry over.
        DropFixture f;
        f.doc->Select(0);
        f.a->Select(1);
        if (c.onSelected)
            f.b->Select(1);
        std::vector<int> codes;
        std::vector<CTObject*> shown;
        // Passes each notification to a lambda, which notes the code, and for a properties change
        // also the element it names.
        struct Watch : CObserver {
            std::function<void(CObserverNotificationData*)> seen;
            void Notify(CObservable*, CObserverNotificationData* data) override { seen(data); }
        } watch;
        watch.seen = [&](CObserverNotificationData* data) {
            codes.push_back(data->code);
            if (data->code == Notification::SelectedPropertiesChanged)
                shown.push_back(data->element);
        };
        // Attached after the selection is set up, so the codes hold just what the drag and the
        // drop cause.
        f.doc->Attach(&watch);
        LibraryMimeData item(c.kind, {1});
        ASSERT_TRUE(f.Send(QEvent::DragEnter, &item, f.Over(f.b)));
        ASSERT_TRUE(f.Send(QEvent::Drop, &item, f.Over(f.b)));
        // The watcher is a local that dies before the fixture, so the document must drop its
        // pointer to it here.
        f.doc->Detach(&watch);
        ASSERT_EQ(f.applied.size(), 1u);
        EXPECT_EQ(f.applied[0].second, f.b.get());
        EXPECT_TRUE(f.b->IsSelected());
        // The clip selected before stays selected exactly when the clip dropped on was part of the
        // selection too.
        EXPECT_EQ(f.a->IsSelected(), c.onSelected);
        if (!c.onSelected) {
            EXPECT_NE(std::find(codes.begin(), codes.end(), int(Notification::SelectionChanged)), codes.end());
            ASSERT_FALSE(shown.empty());
            // The last element named counts, since a later notification would override an earlier
            // one in the pane.
            EXPECT_EQ(shown.back(), f.b.get()) << "the pane is told of the clip dropped on";
        }
    }
}

TEST(TimelineDrop, TransitionPreviewIsRemadeAtEveryMoveOnAHighlightedClip)
{
    DropFixture f;
    LibraryMimeData transition(LibraryDrag::Transition, {7});
    f.Send(QEvent::DragEnter, &transition, f.Over(f.a));
    f.Send(QEvent::DragMove, &transition, f.Over(f.a, 0.2));
    f.Send(QEvent::DragMove, &transition, f.Over(f.a, 0.8));
    // One enter and two moves give three clears and three previews, all on the same clip. A filter
    // differs: it keeps its preview while the pointer stays on one clip.
    EXPECT_EQ(f.a->cleared[LibraryDrag::Transition], 3);
    EXPECT_EQ(f.previewedOn.size(), 3u);
    EXPECT_EQ(f.window->DropHoverElement().get(), f.a.get());
    EXPECT_TRUE(f.a->IsDropTarget());
    // The highlight belongs to one clip at a time, so moving to B has to take it from A.
    f.Send(QEvent::DragMove, &transition, f.Over(f.b));
    EXPECT_FALSE(f.a->IsDropTarget());
    EXPECT_TRUE(f.b->IsDropTarget());
}

TEST(TimelineDrop, BehaviorAlreadyPresentIsRefusedWhileDraggingButOfferedAtTheDrop)
{
    DropFixture f;
    LibraryMimeData behavior(LibraryDrag::Behavior, {5});
    // Id 5 is the one the clip says it already has, so the enter asks for no preview. The drop
    // doesn't repeat that refusal and hands the item to applyToElement.
    f.Send(QEvent::DragEnter, &behavior, f.Over(f.a));
    EXPECT_TRUE(f.previewedOn.empty());
    EXPECT_TRUE(f.Send(QEvent::Drop, &behavior, f.Over(f.a)));
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].first, LibraryDrag::Behavior);
}

TEST(TimelineDrop, NewElementsAreMadeOncePerDragAndKeptOverTheHeaders)
{
    DropFixture f;
    LibraryMimeData media(LibraryDrag::MediaTiles, {1, 2});
    f.Send(QEvent::DragEnter, &media, QPoint(300, 100));
    f.Send(QEvent::DragMove, &media, QPoint(310, 100));
    // The enter counts as a move as well, so an enter and one move make 2.
    EXPECT_EQ(f.moved, 2);
    EXPECT_EQ(f.doc->dragPreviewFlag, 1);
    QDragLeaveEvent leave;
    // A leave event carries no position, so the target has to look at the global cursor. The test
    // places it first over the headers, where the preview must survive, then far from both
    // widgets, where it must go.
    QCursor::setPos(f.headers.mapToGlobal(QPoint(50, 50)));
    f.window->DropTarget()->eventFilter(f.window.get(), &leave);
    EXPECT_EQ(f.clearedPreview, 0);
    EXPECT_EQ(f.doc->dragPreviewFlag, 1);
    QCursor::setPos(QPoint(2000, 2000));
    f.window->DropTarget()->eventFilter(f.window.get(), &leave);
    EXPECT_EQ(f.clearedPreview, 1);
    EXPECT_EQ(f.doc->dragPreviewFlag, 0);

    f.Send(QEvent::DragEnter, &media, QPoint(300, 100));
    EXPECT_TRUE(f.Send(QEvent::Drop, &media, QPoint(300, 100)));
    // One creation for each of the two drags: the leave above threw the first preview away, so the
    // second enter had to make a new one. Only the second drag was committed.
    EXPECT_EQ(f.created, 2);
    EXPECT_EQ(f.committed, 1);
    EXPECT_EQ(f.doc->dragPreviewFlag, 0);
}

// Builds a payload block from 32-bit little-endian words on a host of either byte order. The cases
// lay it out as kind, count, then ids: {4, 1, -1} is 12 bytes with a single id of -1.
QByteArray DropRaw(std::initializer_list<qint32> words)
{
    QByteArray out;
    for (qint32 w : words) {
        char bytes[4];
        qToLittleEndian<qint32>(w, bytes);
        out.append(bytes, 4);
    }
    return out;
}

TEST(TimelineDrop, HostilePayloadsChangeNothing)
{
    DropFixture f;
    const std::string before = DropProjectJson(*f.doc);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QMimeData>()> make;
    };
    // Makes a genuine library object and then overwrites its block, so a refusal comes from the
    // block's contents and not from the object's type. The block is captured by value because the
    // returned maker runs after this call has ended.
    auto own = [](QByteArray block) {
        return [block] {
            auto d = std::make_unique<LibraryMimeData>(LibraryDrag::Filter, std::vector<int>{1});
            d->setData(QString::fromLatin1(LibraryDrag::kMimeType), block);
            return std::unique_ptr<QMimeData>(std::move(d));
        };
    };
    // Each block breaks one rule. In {4, 2, 1, 10} the first id is fine and the second is past 9,
    // so one bad id must sink the whole payload. The short block promises 5000 ids and holds one.
    const Case cases[] = {
        {"short block with a large count", own(DropRaw({4, 5000, 1}))},
        {"count 0", own(DropRaw({4, 0}))},
        {"count above the cap", own(DropRaw({4, LibraryDrag::kMaxCount + 1}))},
        {"kind 0", own(DropRaw({0, 1, 1}))},
        {"kind 12", own(DropRaw({12, 1, 1}))},
        {"negative id", own(DropRaw({4, 1, -1}))},
        {"id beyond its list", own(DropRaw({4, 2, 1, 10}))},
        {"transition id beyond its list", own(DropRaw({3, 1, 32}))},
        {"from another program",
         [] {
             // The block is well formed and under the right type name; what differs is the class,
             // plain QMimeData instead of LibraryMimeData.
             auto d = std::make_unique<QMimeData>();
             d->setData(QString::fromLatin1(LibraryDrag::kMimeType), LibraryDrag::Encode(4, {1}));
             return d;
         }},
        {"http URL",
         [] {
             auto d = std::make_unique<QMimeData>();
             d->setUrls({QUrl(QStringLiteral("http://example.invalid/a.mp4"))});
             return d;
         }},
        {"non-local file URL",
         [] {
             auto d = std::make_unique<QMimeData>();
             d->setUrls({QUrl(QStringLiteral("file://elsewhere/a.mp4"))});
             return d;
         }},
    };
    // Move and drop are sent even though the enter was refused, so each of the three has to turn
    // the data down by itself. The fixture is shared, and its recorders must stay empty
    // throughout.
    for (const Case& c : cases) {
        auto data = c.make();
        EXPECT_FALSE(f.Send(QEvent::DragEnter, data.get(), f.Over(f.a))) << c.what;
        EXPECT_FALSE(f.Send(QEvent::DragMove, data.get(), f.Over(f.a))) << c.what;
        EXPECT_FALSE(f.Send(QEvent::Drop, data.get(), f.Over(f.a))) << c.what;
        EXPECT_TRUE(f.previewedOn.empty()) << c.what;
        EXPECT_TRUE(f.applied.empty()) << c.what;
        EXPECT_TRUE(f.imported.isEmpty()) << c.what;
        EXPECT_EQ(f.created + f.moved + f.committed, 0) << c.what;
        EXPECT_EQ(DropProjectJson(*f.doc), before) << c.what;
    }
    // Local files do get through, which shows that the refusals above aren't a target that refuses
    // everything. The two names differ only in case and must both arrive, in order.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.mp4"), QUrl::fromLocalFile("/tmp/A.mp4")});
    EXPECT_TRUE(f.Send(QEvent::DragEnter, &files, f.Over(f.a)));
    EXPECT_TRUE(f.Send(QEvent::Drop, &files, f.Over(f.a)));
    EXPECT_EQ(f.imported, (QStringList{"/tmp/a.mp4", "/tmp/A.mp4"}));
}

TEST(TimelineDrop, EffectAddedBalloonsOnlyForClipsOnScreen)
{
    DropFixture f;
    // At 50 px a second it starts around x 2000, in a window 800 px wide.
    auto far = f.Add(40.0, 41.0); // beyond the right edge at 50 px a second
    f.window->Layout();
    const auto tips = f.window->EffectAddedTips({f.a, far, f.b});
    ASSERT_EQ(tips.size(), 2u);
    const TRect r = f.a->GetViewRect();
    // The anchor is in global coordinates: the middle of the clip across, and 7 scaled pixels up
    // from its bottom edge. The clip off screen is skipped, so the first tip belongs to A.
    EXPECT_EQ(tips[0].anchor, f.window->mapToGlobal(QPoint((r.left + r.right) / 2, r.bottom - CDpiHelper::ScaleY(7))));
    EXPECT_EQ(tips[0].text, "Effect Added");
    EXPECT_EQ(tips[0].direction, 4);
    EXPECT_GT(tips[0].bodySize.width(), CDpiHelper::ScaleX(20));

    // A filter dropped on one clip of a selection reaches both: a balloon
    // over each of them.
    f.takers = {f.a, f.b};
    LibraryMimeData filter(LibraryDrag::Filter, {3});
    ASSERT_TRUE(f.Send(QEvent::DragEnter, &filter, f.Over(f.a)));
    ASSERT_TRUE(f.Send(QEvent::Drop, &filter, f.Over(f.a)));
    // One call to the service, yet two balloons: they follow the list of takers it reports, not
    // the clip under the pointer.
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_TRUE(CTooltipManager::GetInstance().IsVisible());
    EXPECT_EQ(CTooltipManager::GetInstance().windows().size(), 2u);
}

TEST(TimelineDrop, ViewShorterThanTheRuler)
{
    TrackViewerFixture f(0, QSize(300, 30));
    const TRect v = f.window->GetViewRect();
    // With a height of 30 the rectangle turns inside out, its top 16 px below its bottom. Code
    // that uses it must cope with a negative height.
    EXPECT_EQ(v.top, 46);
    EXPECT_EQ(v.bottom, 30);
    f.window->Layout(); // passed on as it is, without harm
    EXPECT_EQ(f.doc->GetViewer(), f.window.get());
}

} // namespace

TEST(TimelineDropPlacement, ADropTouchingTheEndOfTheLastClipGoesOnItsTrack)
{
    namespace LD = LibraryDragPreviews;
    struct Case {
        const char* what;
        int pixelsAfterEnd;
        bool onTrack1;
    };
    const Case cases[] = {
        {"exactly at the end", 0, true}, {"1 px after", 1, true},  {"3 px after", 3, true},
        {"4 px after", 4, true},         {"5 px after", 5, true},  {"far after", 80, true},
        {"inside the clip", -60, false},
    };
    // Two zooms, two end times and seven offsets make 28 runs, each with its own fixture. At 50 px
    // a second the ends fall 200 and 201 px from time 0.
    for (int zoom : {79, 88}) {
        for (double end : {4.0, 4.02}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << " zoom " << zoom << " end " << end);
                TrackViewerFixture f(0, QSize(800, 500));
                f.window->GetTimeline()->SetZoomLevel(nullptr, zoom, 0.0);
                f.AddClip(1, 2.0, end);
                f.window->Layout();
                const TrackPtr track1 = f.doc->GetTrack(1);
                // The preview has no track of its own and is listed only among the drag previews.
                // List and flag are set by hand because no drop target takes part here.
                auto preview = std::make_shared<PlainClip>(nullptr, f.doc);
                preview->SetEndTime(2.0);
                preview->Select(1);
                f.doc->DragPreviewElements().push_back(preview);
                f.doc->dragPreviewFlag = 1;
                const QPoint at(f.window->TimeToPixels(end, true, 1) + c.pixelsAfterEnd,
                                track1->GetRect().top + track1->GetRect().Height() / 2);
                // A drag that enters from above the tracks and stops.
                for (const QPoint p : {QPoint(at.x() - 40, 5), QPoint(at.x() - 20, at.y() - 10), at})
                    LD::PositionDragElements(*f.doc, 0, LD::GetDropTrack(*f.doc, p), p.x());
                // False means just that track 1 isn't the marked one; the case doesn't say which
                // track is.
                EXPECT_EQ(LD::GetMarkedTrack(*f.doc) == track1, c.onTrack1)
                    << "begin " << preview->GetBeginTime();
            }
        }
    }
}
