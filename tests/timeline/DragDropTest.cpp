/*
 * Tests library drag and drop, from the bytes of the payload to the callbacks of a drop target. A
 * payload is a block of 32-bit little-endian words: the kind, the number of ids, then the ids.
 * Most tests build Qt events by hand and pass them straight to the code, so no real drag is
 * needed; one test does start a drag and checks what it leaves behind. The floating picture and
 * the current item live in process-wide state, so the tests that use them share a fixture that
 * ends that state after each one.
 */
#include "TimelineTestSupport.h"

#include "media/CMediaBinManager.h"
#include "model/DragImageInfo.h"
#include "timeline/CDragDropWnd.h"
#include "timeline/CDropSourceEx.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/LibraryDragData.h"
#include "timeline/LibraryDragState.h"
#include "uicontrols/IDragDropRender.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace LibraryDrag;

namespace {

// Builds blocks word by word, including ones that Encode would not produce. RawBlock({4, 1, 9,
// 77}) is 16 bytes: kind 4, one id, the id 9 and a spare word.
QByteArray RawBlock(std::initializer_list<qint32> words)
{
    QByteArray b;
    for (qint32 w : words) {
        char bytes[4];
        qToLittleEndian<qint32>(w, bytes);
        // The length is given explicitly because the bytes contain zeros, which would otherwise
        // end the text early.
        b.append(bytes, 4);
    }
    return b;
}

TEST(LibraryDragPayload, RoundTripsEveryKind)
{
    // The format has two constants, and a drag written under one must be found under the other.
    EXPECT_STREQ(kMimeType, kMediaDragFormat);
    for (int kind = 1; kind <= 11; ++kind) {
        // The ids include 0 and a value too large for 16 bits.
        const std::vector<int> ids = {kind, 0, 70000};
        const auto p = Decode(Encode(kind, ids));
        ASSERT_TRUE(p) << kind;
        EXPECT_EQ(p->kind, kind);
        EXPECT_EQ(p->ids, ids);
    }
    // Trailing bytes beyond the ids are tolerated.
    EXPECT_TRUE(Decode(RawBlock({4, 1, 9, 77})));
}

TEST(LibraryDragPayload, RefusesHostileBlocks)
{
    struct Case {
        const char* what;
        QByteArray block;
    };
    // Each block should break a rule that Decode enforces. The header takes 8 bytes, so a single
    // word is too short; {4, 3, 1, 2} promises three ids and carries two. The kinds 0 and 12 lie
    // just outside the valid range of 1 to 11.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"shorter than the header", RawBlock({4}).left(6)},
        {"short block with a large count", RawBlock({4, 1000000, 1})},
        {"count larger than the block", RawBlock({4, 3, 1, 2})},
        {"count 0", RawBlock({4, 0})},
        {"negative count", RawBlock({4, -1, 1})},
        {"count above the cap", RawBlock({4, kMaxCount + 1})},
        {"kind 0", RawBlock({0, 1, 1})},
        {"kind 12", RawBlock({12, 1, 1})},
        {"negative kind", RawBlock({-3, 1, 1})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Decode(c.block)) << c.what;
}

TEST(LibraryDragPayload, IdsAreRangeChecked)
{
    Payload p{Filter, {0, 2, 4}};
    // The largest id is 4, so a list of 5 entries can be indexed and a list of 4 cannot.
    EXPECT_TRUE(p.IdsIndexInto(5));
    EXPECT_FALSE(p.IdsIndexInto(4));
    EXPECT_FALSE(p.IdsIndexInto(0));
    p.ids = {-1};
    EXPECT_FALSE(p.IdsIndexInto(5));
    // IdsWithin accepts its lower bound, so -1 can be allowed where a caller gives it a meaning.
    EXPECT_TRUE(p.IdsWithin(-1, 3));
    p.ids.clear();
    // An empty list fails instead of passing because there is nothing to check.
    EXPECT_FALSE(p.IdsWithin(0, 10));
}

TEST(LibraryDragPayload, OnlyDropsOfThisProcessAreTaken)
{
    // Another program's drop arrives as the platform's own MIME data and
    // without a source widget.
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(kMimeType), Encode(Filter, {1}));
    // No drag is running, so neither event in this test has a source widget. The bytes are the
    // same as well; what sets the second one apart is its LibraryMimeData type.
    QDropEvent fromOutside(QPointF(5, 5), Qt::CopyAction, &foreign, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(FromDropEvent(&fromOutside));
    EXPECT_TRUE(FromMime(&foreign)); // the block itself is fine

    LibraryMimeData own(Filter, {1});
    QDropEvent fromHere(QPointF(5, 5), Qt::CopyAction, &own, Qt::NoButton, Qt::NoModifier);
    ASSERT_TRUE(FromDropEvent(&fromHere));
    EXPECT_EQ(FromDropEvent(&fromHere)->kind, Filter);

    QMimeData malformed;
    // The block promises 50 ids and carries none.
    malformed.setData(QString::fromLatin1(kMimeType), RawBlock({4, 50}));
    EXPECT_FALSE(FromMime(&malformed));
    EXPECT_FALSE(FromMime(nullptr));
}

TEST(LibraryDragPayload, OnlyLocalFilesAreTakenFromOtherPrograms)
{
    QMimeData data;
    // QUrl treats a file URL with a host name as local, so the address on otherhost tests a
    // separate check of the host. The repeated /tmp/Clip.mp4 must appear once, and the order of
    // first appearance is kept.
    data.setUrls({QUrl(QStringLiteral("http://example.invalid/a.mp4")),
                  QUrl(QStringLiteral("file://otherhost/share/b.mp4")), QUrl::fromLocalFile("/tmp/Clip.mp4"),
                  QUrl::fromLocalFile("/tmp/clip.mp4"), QUrl::fromLocalFile("/tmp/Clip.mp4"),
                  QUrl(QStringLiteral("ftp://example.invalid/c.mp4"))});
    // Case matters on Linux: both spellings are files of their own.
    EXPECT_EQ(LocalFiles(&data), (QStringList{"/tmp/Clip.mp4", "/tmp/clip.mp4"}));
    QMimeData none;
    none.setUrls({QUrl(QStringLiteral("https://example.invalid/x"))});
    EXPECT_TRUE(LocalFiles(&none).isEmpty());
}

class SquareItem : public IDragDropRender {
public:
    // Stores its arguments so that a test can see how the window called it; the fields are mutable
    // because this method is const.
    void DrawDragImage(QPainter& p, bool tileLayout, int count) const override
    {
        lastTile = tileLayout;
        lastCount = count;
        p.fillRect(QRect(QPoint(0, 0), DragImageSize(tileLayout)), Qt::red);
    }
    QSize DragImageSize(bool) const override { return QSize(20, 10); }
    mutable bool lastTile = false;
    mutable int lastCount = 0;
};

class DragStateTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early. The shared state may point at item, which is
    // still alive at this moment but is destroyed with the fixture.
    void TearDown() override { EndLibraryDragState(); }
    SquareItem item;
};

TEST_F(DragStateTest, FloatingPictureFollowsThePointerAndPaintsTheItem)
{
    EXPECT_FALSE(ShowDragImageWindow()); // no drag runs
    BeginLibraryDragState(QRect(100, 100, 20, 10), nullptr, MediaTiles, 1, 7);
    EXPECT_FALSE(ShowDragImageWindow()); // a drag without an item shows nothing
    EXPECT_TRUE(GetDragImageInfo().active);
    EXPECT_EQ(GetDragImageInfo().itemId, 7);

    // Starting again without ending first replaces the earlier record.
    BeginLibraryDragState(QRect(100, 100, 20, 10), &item, MediaList, 3, 7);
    ASSERT_TRUE(ShowDragImageWindow());
    CDragDropWnd* w = GetLibraryDragState().window.get();
    ASSERT_TRUE(w);
    // The opacity is about 0.48; the tolerance allows for rounding on the way through the window
    // system.
    EXPECT_NEAR(w->windowOpacity(), 123.0 / 255.0, 0.01);
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    MoveDragImageTo(QPoint(300, 200));
    // The 20 by 10 picture is centred on the pointer: 300 - 10 gives 290 and 200 - 5 gives 195.
    EXPECT_EQ(w->geometry(), QRect(290, 195, 20, 10));
    const QImage picture = w->Render().toImage();
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_FALSE(item.lastTile); // the list view's kind
    EXPECT_EQ(item.lastCount, 3);

    EndLibraryDragState();
    EXPECT_FALSE(GetLibraryDragState().window);
    EXPECT_FALSE(GetDragImageInfo().active);
    // An id of -1 means that nothing is being dragged.
    EXPECT_EQ(GetLibraryDragState().id, -1);
}

// One point serves as the local, scene and global position, so the result does not depend on which
// of them the code reads.
QMouseEvent Mouse(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, QPointF(global), QPointF(global), QPointF(global), button, buttons, Qt::NoModifier);
}

TEST_F(DragStateTest, DropSourceCancelRules)
{
    struct Rule {
        bool escape;
        Qt::MouseButtons buttons;
        bool started;
        CDropSourceEx::Answer answer;
    };
    using A = CDropSourceEx::Answer;
    // Escape or the right button cancels even while the left button is held. With no button down,
    // the answer depends on whether the pointer has left the start rectangle: a drop if it has, a
    // cancel if not.
    const Rule rules[] = {
        {true, Qt::LeftButton, true, A::Cancel},  {false, Qt::LeftButton | Qt::RightButton, true, A::Cancel},
        {false, Qt::LeftButton, false, A::Continue}, {false, Qt::NoButton, true, A::Drop},
        {false, Qt::NoButton, false, A::Cancel},
    };
    for (const Rule& r : rules) {
        // The source remembers that the pointer has left, so each rule needs a new one.
        CDropSourceEx source(QRect(0, 0, 10, 10), [] {});
        if (r.started) {
            QMouseEvent away = Mouse(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton);
            source.eventFilter(nullptr, &away);
        }
        EXPECT_EQ(source.QueryContinueDrag(r.escape, r.buttons), r.answer);
    }

    struct Gesture {
        const char* what;
        std::vector<QPoint> moves;
        int finish; // 0 Escape, 1 right press, 2 left release
        QPoint at;
        bool cancelled;
    };
    // Leaving the start rectangle counts for the rest of the gesture, so coming back to 5,5 still
    // drops. The last row has no moves at all: the release at 60,5 is itself outside and is
    // enough.
    const Gesture gestures[] = {
        {"escape", {{40, 40}}, 0, {}, true},
        {"right button", {{40, 40}}, 1, {40, 40}, true},
        {"release inside the start rectangle", {{3, 4}}, 2, {5, 5}, true},
        {"release after leaving", {{40, 40}, {5, 5}}, 2, {5, 5}, false},
        {"release outside", {}, 2, {60, 5}, false},
    };
    for (const Gesture& g : gestures) {
        // Every gesture takes the picture down, so the state and the window are set up again each
        // time.
        BeginLibraryDragState(QRect(0, 0, 20, 10), &item, Transition, 1, 2);
        ASSERT_TRUE(ShowDragImageWindow());
        int cancels = 0;
        CDropSourceEx source(QRect(0, 0, 10, 10), [&] { ++cancels; });
        for (QPoint p : g.moves) {
            QMouseEvent move = Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            // Moves are watched but passed on, so Qt can go on tracking the drag.
            EXPECT_FALSE(source.eventFilter(nullptr, &move));
        }
        bool eaten = false;
        if (g.finish == 0) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            eaten = source.eventFilter(nullptr, &esc);
        } else if (g.finish == 1) {
            QMouseEvent press = Mouse(QEvent::MouseButtonPress, g.at, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
            eaten = source.eventFilter(nullptr, &press);
        } else {
            QMouseEvent release = Mouse(QEvent::MouseButtonRelease, g.at, Qt::LeftButton, Qt::NoButton);
            eaten = source.eventFilter(nullptr, &release);
        }
        EXPECT_EQ(cancels, g.cancelled ? 1 : 0) << g.what;
        // An event that cancels is consumed, while a release that drops is left for Qt to finish.
        EXPECT_EQ(eaten, g.cancelled) << g.what;
        EXPECT_FALSE(GetLibraryDragState().window) << g.what << ": the picture goes at once";
    }
}

TEST_F(DragStateTest, StartedDragLeavesNoStateBehind)
{
    // However the drag ends (the offscreen platform ends it at once), the
    // state, the model's record and the picture are cleared afterwards.
    QWidget pane;
    // The first call gets an active record and no ids, and has to report IgnoreAction. The flag
    // was set by hand, so it is cleared by hand before the real start.
    GetDragImageInfo().active = true;
    EXPECT_EQ(StartLibraryDrag(&pane, nullptr, Filter, {}, QRect(0, 0, 20, 10), &item), Qt::IgnoreAction);
    GetDragImageInfo().active = false;
    // The result is not checked because it depends on how the platform ends the drag; only the
    // cleanup has to be the same.
    StartLibraryDrag(&pane, nullptr, Filter, {3}, QRect(0, 0, 20, 10), &item);
    EXPECT_FALSE(GetLibraryDragState().inProgress);
    EXPECT_FALSE(GetLibraryDragState().window);
    EXPECT_EQ(GetLibraryDragState().id, -1);
    EXPECT_FALSE(GetDragImageInfo().active);
}

TEST(DropTarget, CallbacksAnswerAndAbsentOnesLeaveQtsDefault)
{
    QWidget w;
    CDropTargetEx target;
    target.Register(&w);
    EXPECT_TRUE(w.acceptDrops());
    LibraryMimeData data(Filter, {1});

    // No callbacks: the event is not touched.
    QDragEnterEvent plain(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starting from a refused event makes it visible if the filter accepts it without a callback.
    plain.setAccepted(false);
    // Returning false lets the event go on to the widget's own handling.
    EXPECT_FALSE(target.eventFilter(&w, &plain));
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_EQ(target.AllowedActions(), Qt::CopyAction | Qt::MoveAction);
    QDragLeaveEvent leave;
    EXPECT_FALSE(target.eventFilter(&w, &leave));

    int drops = 0, leaves = 0;
    // The returned action decides the event: CopyAction accepts it with that action, IgnoreAction
    // refuses it.
    target.onEnter = [](QDragEnterEvent* e) {
        return FromDropEvent(e) ? Qt::CopyAction : Qt::IgnoreAction;
    };
    target.onDrop = [&](QDropEvent*) {
        ++drops;
        return Qt::CopyAction;
    };
    target.onLeave = [&] { ++leaves; };
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(target.eventFilter(&w, &enter));
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);

    QMimeData foreign;
    foreign.setData(QString::fromLatin1(kMimeType), Encode(Filter, {1}));
    QDragEnterEvent refused(QPoint(1, 1), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    // A refusal is still an answer, so the filter returns true and the widget does not handle the
    // event as well.
    EXPECT_TRUE(target.eventFilter(&w, &refused));
    EXPECT_FALSE(refused.isAccepted());

    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(target.eventFilter(&w, &drop));
    EXPECT_EQ(drops, 1);
    // The same leave event passed through untouched earlier; now that onLeave is set it is
    // consumed, and the count is 1 because the first pass had no callback to run.
    EXPECT_TRUE(target.eventFilter(&w, &leave));
    EXPECT_EQ(leaves, 1);
}

} // namespace
