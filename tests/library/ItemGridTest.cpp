#include "LibraryTestSupport.h"
#include "common/WaitUntil.h"

#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/LibraryColors.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A clip of the cell's size from ffmpeg's test source, made once.
QString PreviewClip()
{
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
        grid = std::make_unique<CLibraryItemGrid>(worker.get(), &tip);
        grid->resize(size);
        std::vector<CMoMiniVideoPreviewCtrl*> shown;
        for (auto& i : items)
            shown.push_back(i.get());
        grid->SetItems(shown);
        grid->SetDragHandler([this](int position) { drags.push_back(position); });
        grid->show();
        QApplication::processEvents();
    }
    QPoint centre(int i) const { return items[size_t(i)]->itemRect.center(); }

    LibraryFixture fixture;
    CTipWindow tip;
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
    for (auto& item : items)
        EXPECT_FALSE(item->hot);

    // A press on empty space, then a move onto an item with the button held.
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, centre(2));
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(grid.get(), centre(4));
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags[1], 4);
}

TEST_F(ItemGridTest, WheelAndBarScrollTheItems)
{
    Make(32, QSize(300, 400));
    ASSERT_TRUE(grid->Geometry().scrollShown);
    EXPECT_TRUE(grid->ScrollBar()->isVisible());
    EXPECT_EQ(grid->ScrollBar()->geometry(), QRect(300 - 17, 0, 17, 400));
    const int top = items[0]->itemRect.top();
    QWheelEvent small(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -60), Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.get(), &small);
    EXPECT_EQ(grid->ScrollPos(), 0);
    QWheelEvent two(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.get(), &two);
    EXPECT_EQ(grid->ScrollPos(), 40);
    EXPECT_EQ(items[0]->itemRect.top(), top - 40);
    grid->Scroll(GridScroll::Bottom);
    EXPECT_EQ(grid->ScrollPos(), 1610 - 400);
    grid->Scroll(GridScroll::LineDown);
    EXPECT_EQ(grid->ScrollPos(), 1610 - 400);
}

TEST_F(ItemGridTest, NarrowGridHasOneColumnAndPaintsItsCells)
{
    Make(3, QSize(60, 400));
    EXPECT_EQ(grid->Geometry().columns, 1);
    Make(3, QSize(400, 300));
    QTest::mouseMove(grid.get(), centre(1));
    const QImage picture = SavePicture(*grid, QStringLiteral("ItemGrid"));
    EXPECT_EQ(picture.pixelColor(items[0]->thumbRect.center()), QColor(0, 0, 200));
    const QRect t = items[0]->thumbRect;
    EXPECT_EQ(picture.pixelColor(t.left() + 5, t.top() + t.height()),
              themeColor(CColorScheme::LibraryTransitionAccent()));
    // The hot item's frame.
    const QRect r = items[1]->itemRect;
    EXPECT_EQ(picture.pixelColor(r.left() + 1, r.center().y()), themeColor(CColorScheme::ItemAccentText()));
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
    grid->OnMouseHover(centre(0));
    ASSERT_TRUE(WaitUntil([&] { return worker->FramesDelivered() >= 3; }, 20000));
    const QImage frame = items[0]->PreviewFrame();
    EXPECT_EQ(frame.size(), items[0]->thumbRect.size());
    QApplication::processEvents();
    const QImage picture = SavePicture(*grid, QStringLiteral("ItemGridPreview"));
    // The cell shows the clip, not the blue thumbnail.
    EXPECT_NE(picture.pixelColor(items[0]->thumbRect.center()), QColor(0, 0, 200));

    // The next item has no clip: nothing crashes and no frame comes.
    QTest::mouseMove(grid.get(), centre(1));
    EXPECT_FALSE(items[0]->previewing.load());
    grid->OnMouseHover(centre(1));
    EXPECT_EQ(worker->CurrentIndex(), 1);
    QTest::qWait(100);
    EXPECT_TRUE(items[1]->PreviewFrame().isNull());

    // Back to the first: it plays again after the previous clip ended.
    QTest::mouseMove(grid.get(), centre(0));
    grid->OnMouseHover(centre(0));
    const long long again = worker->FramesDelivered();
    ASSERT_TRUE(WaitUntil([&] { return worker->FramesDelivered() > again; }, 20000));
    QTest::mouseMove(grid.get(), QPoint(1, 1));
    EXPECT_EQ(worker->CurrentIndex(), -1);
    // Destroyed while previewing: the worker is joined before the items go.
    grid->OnMouseHover(centre(0));
    grid.reset();
    worker.reset();
}
