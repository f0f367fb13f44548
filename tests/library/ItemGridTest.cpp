/*
 * Drives the library's item grid with synthetic mouse and wheel events and checks hovering,
 * dragging, scrolling, painting and the hover preview. The fixture owns the items, the tip and an
 * optional preview worker, and the grid works on plain pointers to them, so lifetimes matter
 * throughout. A move marks an item hot, a hover starts its preview, and moving off stops it. The
 * last test leaves the grid out and drives a preview worker directly, with a player that logs its
 * calls, to check the order and the thread of those calls.
 */
#include "LibraryTestSupport.h"
#include "common/RunEventsUntil.h"

#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/LibraryColors.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <condition_variable>
#include <thread>

namespace {

// A clip of the cell's size from ffmpeg's test source, made once.
QString PreviewClip()
{
    // The folder is allocated once and not deleted, so the clip stays valid for later callers. The
    // path is set only when ffmpeg succeeds; after a failure it stays empty and the next call
    // tries again.
    static TempHome* home = new TempHome;
    static QString path;
    if (path.isEmpty()) {
        const QString file = home->file(QStringLiteral("preview.mp4"));
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=240x140:d=1:r=30",
                                           "-c:v", "mpeg4", "-pix_fmt", "yuv420p", file});
        if (p.waitForFinished(60000) && p.exitCode() == 0)
            path = file;
    }
    return path;
}

class ItemGridTest : public ::testing::Test {
protected:
    // Can be called repeatedly in one test. The old grid goes before the items because it holds
    // plain pointers to them. The default preview paths name no real file, so a test that wants a
    // playing clip sets previewPath after this call.
    void Make(int count, QSize size = QSize(400, 300), bool withWorker = false)
    {
        grid.reset();
        items.clear();
        if (withWorker)
            worker = std::make_unique<CHoverPreviewWorker>();
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<CMoMiniVideoPreviewCtrl>(i, LibraryColors::PreviewAccent::Transition);
            item->displayName = QStringLiteral("Item %1").arg(i);
            item->thumbnail = QImage(120, 70, QImage::Format_RGB32);
            item->thumbnail.fill(QColor(0, 0, 200));
            item->previewDuration = 1.0;
            item->previewPath = QStringLiteral("/nonexistent/clip%1.mp4").arg(i);
            items.push_back(std::move(item));
        }
        // The worker pointer is null unless a call asked for one; the grid still tracks hovering
        // and the previewing flags without it.
        grid = std::make_unique<CLibraryItemGrid>(worker.get(), &tip);
        grid->resize(size);
        std::vector<CMoMiniVideoPreviewCtrl*> shown;
        for (auto& i : items)
            shown.push_back(i.get());
        grid->SetItems(shown);
        grid->SetDragHandler([this](int position) { drags.push_back(position); });
        grid->show();
        // Lets the pending show and layout events run before a test reads item rectangles or sends
        // input.
        QApplication::processEvents();
    }
    // Reads the rectangle the grid last laid out, so the result changes after scrolling or another
    // Make().
    QPoint centre(int i) const { return items[size_t(i)]->itemRect.center(); }

    LibraryFixture fixture;
    CTipWindow tip;
    // Members are destroyed in reverse order: the grid goes before the items, worker and tip it
    // points to, but the items go before the worker. A test that runs the worker therefore resets
    // it itself at the end.
    std::unique_ptr<CHoverPreviewWorker> worker;
    std::vector<std::unique_ptr<CMoMiniVideoPreviewCtrl>> items;
    std::unique_ptr<CLibraryItemGrid> grid;
    std::vector<int> drags;
};

} // namespace

TEST_F(ItemGridTest, HoverStartsAfterTheRestAndMovingOnStopsIt)
{
    Make(6);
    QTest::mouseMove(grid.get(), centre(0));
    EXPECT_TRUE(grid->HoverPending());
    EXPECT_EQ(grid->PreviewingIndex(), -1); // nothing before the pointer rests
    // Calls the hover handler directly, so the test does not have to wait for the pointer to rest.
    grid->OnMouseHover(centre(0));
    EXPECT_EQ(grid->PreviewingIndex(), 0);
    EXPECT_TRUE(items[0]->previewing.load());
    EXPECT_TRUE(items[0]->hot);
    EXPECT_EQ(tip.text(), QStringLiteral("Item 0"));

    // On to the neighbour without resting: the first stops, the second waits.
    QTest::mouseMove(grid.get(), centre(1));
    EXPECT_FALSE(items[0]->previewing.load());
    EXPECT_FALSE(items[1]->previewing.load());
    EXPECT_TRUE(items[1]->hot);
    grid->OnMouseHover(centre(1));
    EXPECT_TRUE(items[1]->previewing.load());

    // Empty space and leaving stop it and hide the tip.
    QTest::mouseMove(grid.get(), QPoint(2, 2));
    EXPECT_FALSE(items[1]->previewing.load());
    EXPECT_EQ(grid->PreviewingIndex(), -1);
    EXPECT_FALSE(tip.isPending());
    grid->OnMouseHover(QPoint(2, 2)); // a hover over nothing does nothing
    EXPECT_EQ(grid->PreviewingIndex(), -1);
}

TEST_F(ItemGridTest, DragStartsAtTheFirstMoveWithTheButtonHeld)
{
    Make(6);
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, centre(2));
    QTest::mouseMove(grid.get(), centre(2) + QPoint(1, 0)); // the button is still held
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], 2);
    // Starting the drag also clears the highlight from the items.
    for (auto& item : items)
        EXPECT_FALSE(item->hot);

    // A press on empty space, then a move onto an item with the button
    // held, drags nothing: only a pressed item is dragged.
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, centre(2));
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(grid.get(), centre(4));
    EXPECT_EQ(drags.size(), 1u);
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, centre(4));
}

TEST_F(ItemGridTest, AQuickFlickDragsTheItemPressedNotTheOneUnderThePointer)
{
    // The first move that passes the threshold may already be over the
    // neighbour, or over the gap between cells, or outside the grid.
    struct Case {
        const char* what;
        int threshold;
        // A function rather than a point, because Make() rebuilds the items for each case and the
        // rectangles can be read only after that.
        std::function<QPoint()> firstMove;
    };
    const Case cases[] = {
        {"over the neighbour", 0, [&] { return centre(3); }},
        {"over the neighbour past a threshold", 3, [&] { return centre(3); }},
        {"over the gap", 3, [&] { return QPoint(items[2]->itemRect.right() + 2, centre(2).y()); }},
        {"outside the grid", 3, [&] { return QPoint(grid->width() + 40, centre(2).y()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(6);
        // Make() leaves this list alone, so drags of the previous case would still be counted.
        drags.clear();
        grid->SetDragThreshold(c.threshold);
        QTest::mousePress(grid.get(), Qt::LeftButton, {}, centre(2));
        // Within the threshold nothing starts.
        if (c.threshold > 0) {
            // A move of exactly the threshold, 3 pixels here, is still within it; the drag needs a
            // longer one.
            QTest::mouseMove(grid.get(), centre(2) + QPoint(c.threshold, 0));
            EXPECT_TRUE(drags.empty());
        }
        QTest::mouseMove(grid.get(), c.firstMove());
        EXPECT_EQ(drags, std::vector<int>{2});
        QTest::mouseMove(grid.get(), centre(4));
        EXPECT_EQ(drags, std::vector<int>{2}) << "one drag per press";
        QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, centre(4));
    }
}

TEST_F(ItemGridTest, WheelAndBarScrollTheItems)
{
    Make(32, QSize(300, 400));
    // 32 items in 2 columns make 16 rows and a content of 1610, more than the 400 visible, so the
    // bar appears.
    ASSERT_TRUE(grid->Geometry().scrollShown);
    EXPECT_TRUE(grid->ScrollBar()->isVisible());
    EXPECT_EQ(grid->ScrollBar()->geometry(), QRect(300 - 17, 0, 17, 400));
    const int top = items[0]->itemRect.top();
    QWheelEvent small(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -60), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.get(), &small);
    // Half a notch gives no whole line. The next event's -240 is two notches, which at 20 pixels a
    // line moves the position to 40.
    EXPECT_EQ(grid->ScrollPos(), 0);
    QWheelEvent two(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.get(), &two);
    EXPECT_EQ(grid->ScrollPos(), 40);
    EXPECT_EQ(items[0]->itemRect.top(), top - 40);
    grid->Scroll(GridScroll::Bottom);
    // The bottom position is the content less one page, 1210, and a further line down must not
    // pass it.
    EXPECT_EQ(grid->ScrollPos(), 1610 - 400);
    grid->Scroll(GridScroll::LineDown);
    EXPECT_EQ(grid->ScrollPos(), 1610 - 400);
}

TEST_F(ItemGridTest, NarrowGridHasOneColumnAndPaintsItsCells)
{
    Make(3, QSize(60, 400));
    // 60 pixels hold no whole 120 pixel cell, yet the grid keeps at least one column.
    EXPECT_EQ(grid->Geometry().columns, 1);
    Make(3, QSize(400, 300));
    QTest::mouseMove(grid.get(), centre(1));
    const QImage picture = SavePicture(*grid, QStringLiteral("ItemGrid"));
    EXPECT_EQ(picture.pixelColor(items[0]->thumbRect.center()), QColor(0, 0, 200));
    const QRect t = items[0]->thumbRect;
    // The row just below the thumbnail, in the 2 pixel strip between it and the caption, carries
    // the accent passed to the item in Make().
    EXPECT_EQ(picture.pixelColor(t.left() + 5, t.top() + t.height()),
              themeColor(CColorScheme::LibraryTransitionAccent()));
    // The hot item's frame.
    const QRect r = items[1]->itemRect;
    EXPECT_EQ(picture.pixelColor(r.left() + 1, r.center().y()), themeColor(CColorScheme::ItemAccentText()));
    // Item 0 is not hot, since the pointer is over item 1. 80 below its top lies in the caption
    // band, which runs from 72 to 90, and shows the ordinary cell background.
    EXPECT_EQ(picture.pixelColor(items[0]->itemRect.left() + 1, items[0]->itemRect.top() + 80),
              themeColor(CColorScheme::LibraryItemHoverBack()));
}

TEST_F(ItemGridTest, PreviewPlaysTheClipInTheThumbnailAndStopsWithoutWaiting)
{
    const QString clip = PreviewClip();
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the clip";
    Make(3, QSize(400, 300), true);
    items[0]->previewPath = clip;
    items[1]->previewPath = QStringLiteral("/nonexistent/preview.mp4");
    // The pointer comes onto the first item, as a user's does: a pointer
    // left over the second by an earlier test would make the move below no
    // move at all.
    QTest::mouseMove(grid.get(), centre(0));
    grid->OnMouseHover(centre(0));
    ASSERT_TRUE(RunEventsUntil([&] { return worker->FramesDelivered() >= 3; }, 20000));
    const QImage frame = items[0]->PreviewFrame();
    // The frame arrives already at the thumbnail's size.
    EXPECT_EQ(frame.size(), items[0]->thumbRect.size());
    QApplication::processEvents();
    const QImage picture = SavePicture(*grid, QStringLiteral("ItemGridPreview"));
    // The cell shows the clip, not the blue thumbnail.
    EXPECT_NE(picture.pixelColor(items[0]->thumbRect.center()), QColor(0, 0, 200));

    // The next item has no clip: nothing crashes and no frame comes once
    // the worker has tried it.
    const long long failed = worker->FailedOpens();
    QTest::mouseMove(grid.get(), centre(1));
    EXPECT_FALSE(items[0]->previewing.load());
    grid->OnMouseHover(centre(1));
    // The index changes as soon as the preview is asked for, before the worker finds that the file
    // does not open.
    EXPECT_EQ(worker->CurrentIndex(), 1);
    ASSERT_TRUE(RunEventsUntil([&] { return worker->FailedOpens() > failed; }, 20000));
    // Handles anything still queued, so a late frame would show up in the check below.
    QApplication::processEvents();
    EXPECT_TRUE(items[1]->PreviewFrame().isNull());

    // Back to the first: it plays again after the previous clip ended.
    QTest::mouseMove(grid.get(), centre(0));
    grid->OnMouseHover(centre(0));
    const long long again = worker->FramesDelivered();
    ASSERT_TRUE(RunEventsUntil([&] { return worker->FramesDelivered() > again; }, 20000));
    QTest::mouseMove(grid.get(), QPoint(1, 1));
    EXPECT_EQ(worker->CurrentIndex(), -1);
    // Destroyed while previewing: the worker is joined before the items go.
    grid->OnMouseHover(centre(0));
    // The grid keeps a plain pointer to the worker, so it goes first; the items remain until the
    // fixture is destroyed.
    grid.reset();
    worker.reset();
}

namespace {

// A player that writes down each call with the thread it came from; its
// next frame can be held until the test lets it go.
struct PlayerLog {
    // Guards the call list and both flags, which the test and the player thread share. The test
    // sets hold to ask for a stop inside the next frame, and the player sets held to report that
    // it is there.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<QString, std::thread::id>> calls;
    bool hold = false;
    bool held = false;

    void add(const QString& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace_back(call, std::this_thread::get_id());
        changed.notify_all();
    }
    // Returns a copy, so the test can search it while the player thread goes on logging.
    std::vector<QString> names()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<QString> out;
        for (const auto& c : calls)
            out.push_back(c.first);
        return out;
    }
    // The condition runs with the mutex held, so it must read the fields directly: calling names()
    // from it would lock the same mutex twice. Returns false if the condition still fails after 20
    // seconds, which keeps a broken worker from hanging the test.
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), done);
    }
};

// Stands in for a real decoder. Calls after Open are logged under the name of the file last
// opened, and a file name starting with "broken" makes Open fail after it has been logged. Players
// share the log by shared_ptr, so it lives as long as the last of them.
class RecordingPlayer final : public IHoverPreviewPlayer {
public:
    explicit RecordingPlayer(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {}
    bool Open(const QString& path, QSize size, double frameRate, double) override
    {
        name_ = QFileInfo(path).fileName();
        log_->add(QStringLiteral("open %1 %2x%3 %4").arg(name_).arg(size.width()).arg(size.height()).arg(frameRate));
        return !name_.startsWith(QStringLiteral("broken"));
    }
    QImage NextFrame() override
    {
        {
            // The inner block releases the lock before add() takes the same mutex. While held, the
            // wait gives the mutex up, so the test can still read the log and clear hold; the
            // "next" entry is written only after that.
            std::unique_lock<std::mutex> lock(log_->mutex);
            if (log_->hold) {
                log_->held = true;
                log_->changed.notify_all();
                log_->changed.wait(lock, [this] { return !log_->hold; });
                log_->held = false;
            }
        }
        log_->add(QStringLiteral("next ") + name_);
        QImage frame(8, 8, QImage::Format_RGB32);
        frame.fill(Qt::green);
        return frame;
    }
    void SeekToStart() override { log_->add(QStringLiteral("seek ") + name_); }
    void Stop() override { log_->add(QStringLiteral("stop ") + name_); }

private:
    std::shared_ptr<PlayerLog> log_;
    QString name_;
};

} // namespace

TEST_F(ItemGridTest, OnePlayerThreadStopsAClipBeforeTheNextOpensAndStoppingNeverWaits)
{
    auto log = std::make_shared<PlayerLog>();
    Make(3);
    // A local object, so it is destroyed at the end of the test, before the fixture's items that
    // it was given.
    CHoverPreviewWorker previews([log] { return std::make_unique<RecordingPlayer>(log); });
    items[0]->previewPath = QStringLiteral("/clips/first.mp4");
    items[1]->previewPath = QStringLiteral("/clips/second.mp4");
    items[2]->previewPath = QStringLiteral("/clips/broken.mp4");
    // Takes the log's mutex through names(), so it cannot be used inside a waitFor() condition or
    // under a lock on the log.
    auto count = [&](const QString& call) {
        const auto names = log->names();
        return int(std::count(names.begin(), names.end(), call));
    };

    previews.Start(*items[0]);
    // Two entries mean the first clip was opened and asked for a frame, so the switch below
    // interrupts a clip that is really playing.
    ASSERT_TRUE(log->waitFor([&] { return log->calls.size() >= 2; }));
    previews.Start(*items[1]);
    ASSERT_TRUE(log->waitFor([&] {
        return std::any_of(log->calls.begin(), log->calls.end(),
                           [](const auto& c) { return c.first == QStringLiteral("next second.mp4"); });
    }));
    const std::vector<QString> names = log->names();
    const auto stopFirst = std::find(names.begin(), names.end(), QStringLiteral("stop first.mp4"));
    const auto openSecond = std::find(names.begin(), names.end(), QStringLiteral("open second.mp4 %1x%2 30")
                                                                     .arg(items[1]->thumbRect.width())
                                                                     .arg(items[1]->thumbRect.height()));
    ASSERT_NE(stopFirst, names.end());
    ASSERT_NE(openSecond, names.end()) << "opened at the cell's size and 30 frames a second";
    EXPECT_LT(stopFirst, openSecond) << "the first clip stops before the second opens";
    {
        // The second clip is still playing and adding entries, so the list is read under the lock.
        std::lock_guard<std::mutex> lock(log->mutex);
        for (const auto& c : log->calls) {
            EXPECT_EQ(c.second, log->calls.front().second) << c.first.toStdString();
            EXPECT_NE(c.second, std::this_thread::get_id()) << c.first.toStdString();
        }
    }

    // Stopping returns while the player is still inside its next frame.
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->hold = true;
    }
    // From here the player is known to be blocked inside NextFrame().
    ASSERT_TRUE(log->waitFor([&] { return log->held; }));
    // Hold is cleared only after this call returns, so a Stop() that waited for the player would
    // never come back. The index is reset at once, while the player's own stop is logged later,
    // when the frame has been let go.
    previews.Stop(*items[1]);
    EXPECT_EQ(previews.CurrentIndex(), -1);
    EXPECT_EQ(count(QStringLiteral("stop second.mp4")), 0) << "the stop did not wait for the player";
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->hold = false;
        log->changed.notify_all();
    }
    ASSERT_TRUE(log->waitFor([&] {
        return std::any_of(log->calls.begin(), log->calls.end(),
                           [](const auto& c) { return c.first == QStringLiteral("stop second.mp4"); });
    }));

    // A clip that does not open gives no frame and the thread lives on.
    previews.Start(*items[2]);
    ASSERT_TRUE(log->waitFor([&] {
        return std::any_of(log->calls.begin(), log->calls.end(),
                           [](const auto& c) { return c.first.startsWith(QStringLiteral("open broken")); });
    }));
    EXPECT_TRUE(items[2]->PreviewFrame().isNull());
    EXPECT_EQ(count(QStringLiteral("next broken.mp4")), 0);
    previews.Start(*items[0]);
    ASSERT_TRUE(log->waitFor([&] {
        return std::count_if(log->calls.begin(), log->calls.end(),
                             [](const auto& c) { return c.first == QStringLiteral("next first.mp4"); }) >= 2;
    }));
    EXPECT_EQ(count(QStringLiteral("stop broken.mp4")), 1) << "the clip that did not open is still closed";
    previews.StopAll();
}
