/*
 * Checks the track headers beside the timeline: resizing by dragging a band, the enable and lock
 * buttons, the context menu, and drops of library items and files. Mouse and most drag events go
 * to the real widget through Qt, and its services are lambdas that record what reaches them. Title
 * rectangles come from the document's layout and must be turned into widget points, less the
 * vertical scroll, before they are pressed. The undo history is shared by the whole process, so
 * the fixture empties it before each use and tests can count entries from zero.
 */
#include "TrackViewerFixture.h"

#include "commands/CCommandHistory.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/CTrackTitleWnd.h"
#include "timeline/LibraryDragData.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>
#include <json/json.h>

namespace {

// A plain move straight to the widget, as the window system delivers it.
void MoveTo(QWidget* w, QPoint p)
{
    // The event names no pressed button, even in the middle of a drag, so the headers have to know
    // from their own press mode that a drag is on.
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Compared before and after an action, or across undo and redo, to show that the written project
// is the same.
std::string HeadersProjectJson(const CTDocument& doc)
{
    Json::Value root;
    doc.WriteJson(root, false);
    return root.toStyledString();
}

// The headers beside a laid-out document: the virtual track and three real ones.
struct HeadersFixture : TrackViewerFixture {
    HeadersFixture() : TrackViewerFixture(2, QSize(800, 600))
    {
        // Entries left by an earlier test would spoil the undo counts, as the history outlives
        // each fixture.
        CCommandHistory::GetInstance().ClearUndoList();
        CCommandHistory::GetInstance().ClearRedoList();
        // The title rectangles that the tests aim at have to be laid out before the headers are
        // used.
        window->Layout();
        TrackTitleServices s;
        s.viewer = window.get();
        s.popupTrackMenu = [this](QPoint p) { menuAt.push_back(p); };
        // Keeps the files and the position they were meant for, and reports success.
        s.importFiles = [this](const QStringList& files, QPoint at) {
            imported = files;
            importAt = at;
            return true;
        };
        s.previewLibraryDrop = [this](const LibraryDrag::Payload& p, QPoint at) {
            previews.push_back(p.kind);
            previewAt = at;
            return true;
        };
        s.commitLibraryDrop = [this](const LibraryDrag::Payload& p) {
            commits.push_back(p.kind);
            return true;
        };
        s.clearLibraryDrop = [this] { ++clears; };
        headers = std::make_unique<CTrackTitleWnd>(doc, s);
        headers->resize(105, 600);
        headers->show();
    }
    // The headers go while the window they point to and the members their services write to still
    // exist. Left to the implicit destruction, the lists declared after them would be gone first.
    ~HeadersFixture() { headers.reset(); }
    TrackPtr Track(int i) const { return doc->GetTrack(i); }
    // Title rectangles are in document coordinates from top to bottom, so the scroll is taken off:
    // a band from 100 to 120 with a scroll of 10 is pressed at y 100. The horizontal position
    // needs no change.
    QPoint Centre(const TRect& r) const
    {
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2 - doc->GetScrollY());
    }

    std::unique_ptr<CTrackTitleWnd> headers;
    std::vector<QPoint> menuAt;
    QStringList imported;
    QPoint importAt, previewAt;
    std::vector<int> previews, commits;
    int clears = 0;
};

TEST(TrackHeaders, HeightBandDragIsClampedAndStaysOutOfTheHistory)
{
    HeadersFixture f;
    const TrackPtr track = f.Track(1);
    // Both values are taken before the press. The bottom edge stays put during the drag, so each
    // expected height is this bottom minus the pointer's y.
    const TRect band = track->GetTitle()->topBand;
    const int bottom = track->GetTitle()->header.bottom;
    QTest::mousePress(f.headers.get(), Qt::LeftButton, {}, f.Centre(band));
    EXPECT_EQ(f.headers->GetPressMode(), CTrackTitleWnd::HeightDrag);
    struct Step {
        int y, height;
    };
    // 100 px above the bottom gives a height of 100. Far above the widget it stops at 205, and 10
    // px above or even 50 px below the bottom it stops at 55. The last step shows that the drag
    // recovers after hitting a limit.
    const Step steps[] = {{bottom - 100, 100}, {-400, 205}, {bottom - 10, 55}, {bottom + 50, 55}, {bottom - 150, 150}};
    for (const Step& s : steps) {
        MoveTo(f.headers.get(), QPoint(50, s.y));
        EXPECT_EQ(track->GetHeight(), s.height) << s.y;
    }
    QTest::mouseRelease(f.headers.get(), Qt::LeftButton, {}, QPoint(50, bottom - 150));
    EXPECT_EQ(f.headers->GetPressMode(), CTrackTitleWnd::None);
    // Five height changes and a release leave no undo entry, so undo never steps through resizes.
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), 0);
}

TEST(TrackHeaders, ButtonsToggleOnlyOnAPressAndReleaseOnTheSameButton)
{
    struct Case {
        const char* what;
        bool pressLock, releaseLock;
        int enabledAfter, lockedAfter, undoEntries;
    };
    // Enabled starts at 1 and locked at 0. Matching press and release flips one of them and adds
    // one entry; a mismatch in either direction flips neither.
    const Case cases[] = {
        {"enable then enable", false, false, 0, 0, 1},
        {"lock then lock", true, true, 1, 1, 1},
        {"enable then lock", false, true, 1, 0, 0},
        {"lock then enable", true, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        HeadersFixture f;
        const TrackPtr track = f.Track(2);
        const std::string before = HeadersProjectJson(*f.doc);
        const CTTrackTitle& t = *track->GetTitle();
        QTest::mousePress(f.headers.get(), Qt::LeftButton, {}, f.Centre(c.pressLock ? t.lockIcon : t.enableIcon));
        QTest::mouseRelease(f.headers.get(), Qt::LeftButton, {}, f.Centre(c.releaseLock ? t.lockIcon : t.enableIcon));
        EXPECT_EQ(track->IsEnabled(), c.enabledAfter) << c.what;
        EXPECT_EQ(track->IsLocked(), c.lockedAfter) << c.what;
        auto& history = CCommandHistory::GetInstance();
        EXPECT_EQ(history.UndoCount(), c.undoEntries) << c.what;
        // Undo must bring back the exact text from before the click, and redo the exact text from
        // after it, so the entry may not touch anything else in the project.
        if (c.undoEntries) {
            const std::string after = HeadersProjectJson(*f.doc);
            history.Undo();
            EXPECT_EQ(HeadersProjectJson(*f.doc), before) << c.what;
            history.Redo();
            EXPECT_EQ(HeadersProjectJson(*f.doc), after) << c.what;
        } else {
            EXPECT_EQ(HeadersProjectJson(*f.doc), before) << c.what;
        }
    }
}

TEST(TrackHeaders, VirtualTrackAndLastTrackBands)
{
    HeadersFixture f;
    // Index 0 is the virtual track; the real ones start at 1.
    const TrackPtr virtualTrack = f.Track(0);
    ASSERT_TRUE(virtualTrack->isVirtual);
    ASSERT_EQ(CCommandHistory::GetInstance().UndoCount(), 0);
    const CTTrackTitle& v = *virtualTrack->GetTitle();
    // Its buttons never toggle anything.
    for (const TRect& button : {v.enableIcon, v.lockIcon}) {
        QTest::mouseClick(f.headers.get(), Qt::LeftButton, {}, f.Centre(button));
        EXPECT_EQ(virtualTrack->IsEnabled(), 1);
        EXPECT_EQ(virtualTrack->IsLocked(), 0);
    }
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), 0);

    // Its own top band does not resize it; its bottom band resizes the first real track.
    const int virtualHeight = virtualTrack->GetHeight();
    QTest::mousePress(f.headers.get(), Qt::LeftButton, {}, f.Centre(v.topBand));
    // The band is pressed just as on a real track, but no height drag may begin, so the move that
    // follows has to leave the height alone.
    EXPECT_NE(f.headers->GetPressMode(), CTrackTitleWnd::HeightDrag);
    MoveTo(f.headers.get(), QPoint(50, 200));
    QTest::mouseRelease(f.headers.get(), Qt::LeftButton, {}, QPoint(50, 200));
    EXPECT_EQ(virtualTrack->GetHeight(), virtualHeight);

    const TrackPtr first = f.Track(1);
    const int firstBottom = first->GetTitle()->header.bottom;
    // This band is the edge shared with the first real track. The drag is measured from that
    // track's bottom, so stopping 80 px above it gives a height of 80, and the virtual track keeps
    // its own.
    QTest::mousePress(f.headers.get(), Qt::LeftButton, {}, f.Centre(v.bottomBand));
    EXPECT_EQ(f.headers->GetPressMode(), CTrackTitleWnd::HeightDrag);
    MoveTo(f.headers.get(), QPoint(50, firstBottom - 80));
    QTest::mouseRelease(f.headers.get(), Qt::LeftButton, {}, QPoint(50, firstBottom - 80));
    EXPECT_EQ(first->GetHeight(), 80);
    EXPECT_EQ(virtualTrack->GetHeight(), virtualHeight);

    // Cursors: the last track's bottom band is no edge, a real top band is.
    f.window->Layout();
    const TrackPtr last = f.Track(f.doc->GetChildCount() - 1);
    const TRect lastBottom = last->GetTitle()->bottomBand;
    MoveTo(f.headers.get(), f.Centre(lastBottom));
    EXPECT_EQ(f.headers->cursor().shape(), Qt::ArrowCursor);
    MoveTo(f.headers.get(), f.Centre(last->GetTitle()->topBand));
    EXPECT_EQ(f.headers->cursor().shape(), Qt::SizeVerCursor);
}

TEST(TrackHeaders, RightClickOpensTheTrackMenu)
{
    HeadersFixture f;
    QTest::mouseClick(f.headers.get(), Qt::RightButton, {}, QPoint(40, 120));
    ASSERT_EQ(f.menuAt.size(), 1u);
    // The service gets the point in the headers' own coordinates, not mapped to the screen.
    EXPECT_EQ(f.menuAt[0], QPoint(40, 120));
}

// Same block form as the library payload, kind, count, then ids, each a 32-bit little-endian word:
// {1, 0} is 8 bytes and promises no ids.
QByteArray HeadersRaw(std::initializer_list<qint32> words)
{
    QByteArray b;
    for (qint32 w : words) {
        char bytes[4];
        qToLittleEndian<qint32>(w, bytes);
        b.append(bytes, 4);
    }
    return b;
}

TEST(TrackHeaders, HostileDropsAreRefusedWithoutChange)
{
    HeadersFixture f;
    const std::string before = HeadersProjectJson(*f.doc);
    struct Case {
        const char* what;
        std::function<QMimeData*()> make;
    };
    // Starts from a genuine library object and replaces its block, so the contents alone decide.
    // The cast gives the maker the base pointer type that the table's function expects.
    auto own = [](QByteArray block) {
        return [block] {
            auto* d = new LibraryDrag::LibraryMimeData(LibraryDrag::MediaTiles, {1});
            d->setData(QString::fromLatin1(LibraryDrag::kMimeType), block);
            return static_cast<QMimeData*>(d);
        };
    };
    // The filter case is a well-formed block of a known kind; it is refused because the headers
    // have no use for that kind.
    const Case cases[] = {
        {"short block with a large count", own(HeadersRaw({1, 100000, 5}))},
        {"count 0", own(HeadersRaw({1, 0}))},
        {"count above the cap", own(HeadersRaw({1, LibraryDrag::kMaxCount + 1}))},
        {"kind 0", own(HeadersRaw({0, 1, 1}))},
        {"kind 12", own(HeadersRaw({12, 1, 1}))},
        {"a kind the headers do not take", own(LibraryDrag::Encode(LibraryDrag::Filter, {1}))},
        {"from another program",
         [] {
             auto* d = new QMimeData;
             d->setData(QString::fromLatin1(LibraryDrag::kMimeType), LibraryDrag::Encode(1, {1}));
             return d;
         }},
        {"http URL",
         [] {
             auto* d = new QMimeData;
             d->setUrls({QUrl(QStringLiteral("http://example.invalid/a.mp4"))});
             return d;
         }},
        {"file URL of another host",
         [] {
             auto* d = new QMimeData;
             d->setUrls({QUrl(QStringLiteral("file://otherhost/a.mp4"))});
             return d;
         }},
    };
    for (const Case& c : cases) {
        // The makers return bare pointers, and ownership is taken here. The data has to outlive
        // both events, which only point to it.
        std::unique_ptr<QMimeData> data(c.make());
        QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.headers.get(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << c.what;
        // Sent although the enter was refused, so the drop has to check the data again by itself.
        QDropEvent drop(QPointF(50, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.headers.get(), &drop);
        EXPECT_TRUE(f.imported.isEmpty()) << c.what;
        EXPECT_TRUE(f.commits.empty()) << c.what;
        EXPECT_TRUE(f.previews.empty()) << c.what;
        EXPECT_EQ(HeadersProjectJson(*f.doc), before) << c.what;
    }
}

TEST(TrackHeaders, ValidDropsReachTheirServices)
{
    HeadersFixture f;
    // A scroll that differs in x and y shows which part is added where. The pointer at (50, 100)
    // becomes (40, 110) for library items: x is the scroll itself, y is 100 plus 10.
    f.doc->SetScroll(40, 10);
    for (int kind : {1, 2, 7, 10, 11}) {
        // Emptied for each kind, so the check after the drop also proves that one drop makes
        // exactly one commit.
        f.previews.clear();
        f.commits.clear();
        LibraryDrag::LibraryMimeData data(kind, {0, 1});
        QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.headers.get(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << kind;
        // Library items go to the left edge of the visible timeline.
        EXPECT_EQ(f.previewAt, QPoint(40, 110)) << kind;
        QDropEvent drop(QPointF(50, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.headers.get(), &drop);
        EXPECT_EQ(f.commits, std::vector<int>{kind});
    }
    QMimeData files;
    // A mixed list isn't refused as a whole: the local file goes through and the web address is
    // left out.
    files.setUrls({QUrl::fromLocalFile("/tmp/Clip.mp4"), QUrl(QStringLiteral("http://example.invalid/x.mp4"))});
    QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.headers.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.headers.get(), &drop);
    EXPECT_EQ(f.imported, QStringList{"/tmp/Clip.mp4"});
    EXPECT_EQ(f.importAt, QPoint(0, 110)); // time 0 of the track under the pointer
}

TEST(TrackHeaders, LeavingIntoTheTimelineKeepsThePreview)
{
    HeadersFixture f;
    f.window->move(200, 0);
    f.headers->move(0, 0);
    QDragLeaveEvent leave;
    // A leave event has no position, so the cursor decides. This point lies inside the timeline
    // window, where the drag goes on and the preview must stay.
    QCursor::setPos(f.window->mapToGlobal(QPoint(30, 100)));
    // Some window systems don't let a program move the cursor; without this the check below would
    // say nothing about the timeline.
    ASSERT_EQ(QCursor::pos(), f.window->mapToGlobal(QPoint(30, 100)));
    f.headers->DropTarget()->eventFilter(f.headers.get(), &leave);
    EXPECT_EQ(f.clears, 0);
    // Now left of the window and 300 px below its end, so the drag has really gone and the preview
    // is cleared once.
    QCursor::setPos(f.window->mapToGlobal(QPoint(-150, f.window->height() + 300)));
    f.headers->DropTarget()->eventFilter(f.headers.get(), &leave);
    EXPECT_EQ(f.clears, 1);
}

} // namespace
