/*
 * Small overlay descriptions are written to a temporary home, loaded by the overlay manager and
 * then read back from the manager or through the library pane. The first test follows them into
 * the pane's category list, its grid and the drags it starts; the second looks only at the order
 * of the captions. The managers are shared by the whole process, so both tests end by calling
 * LoadFolder again with no folder.
 */
#include "LibraryTestSupport.h"

#include "library/CContentPackManager.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/COverlayLibraryWnd.h"
#include "model/COverlayItemManager.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray Overlay(int id, int category, const char* caption, const char* video)
{
    // The id fills three places: Overlay(1, 1, "Amber Leak", "amber.mp4") gives id 1, p1.mp4 and
    // t1.png. Caption and video go in with one call, so a place marker inside the caption would
    // not be replaced by the video.
    return QStringLiteral(R"({"id": %1, "blend_mode": 0, "category": %2, "caption_key": "", "default_caption": "%3",
                             "preview_video": "p%1.mp4", "element_video": "%4", "preview_thumbnail": "t%1.png",
                             "preview_video_duration": 60, "element_video_duration": 90})")
        .arg(id)
        .arg(category)
        .arg(QString::fromLatin1(caption), QString::fromLatin1(video))
        .toUtf8();
}

} // namespace

TEST(OverlayLibrary, CategoriesFilterTheGridAndMissingVideosAreNotDragged)
{
    LibraryFixture fixture;
    TempHome home;
    const QString folder = home.file(QStringLiteral("Overlay"));
    ASSERT_TRUE(writeTestFile(folder + "/a.json", Overlay(1, 1, "Amber Leak", "amber.mp4")));
    // gone.mp4 is not written, so this overlay is listed but cannot be dragged.
    ASSERT_TRUE(writeTestFile(folder + "/b.json", Overlay(2, 1, "Blue Leak", "gone.mp4")));
    ASSERT_TRUE(writeTestFile(folder + "/c.json", Overlay(3, 10, "Gold Frame", "frame.mp4")));
    ASSERT_TRUE(writeTestFile(folder + "/d.json", R"({"id": 4, "default_caption": 12})")); // damaged: skipped
    ASSERT_TRUE(writeTestFile(folder + "/amber.mp4", "x"));
    ASSERT_TRUE(writeTestFile(folder + "/frame.mp4", "x"));
    COverlayItemManager::Instance().LoadFolder(folder);
    const QString pack = home.file(QStringLiteral("pack/lights.json"));
    ASSERT_TRUE(writeTestFile(pack, Overlay(50, 0, "Lanterns", "lanterns.mp4")));
    // The file says category 0; the 20 matches festive.id below, and the pane lists the overlay
    // under that pack's title.
    COverlayItemManager::Instance().LoadPackFile(pack, 20);
    CContentPackManager::Instance().Reset();
    ContentPackInfo festive;
    festive.id = 20;
    festive.title = QStringLiteral("Festive Pack");
    CContentPackManager::Instance().AddInstalled(festive);

    CTipWindow tip;
    LibraryServices services;
    services.tip = &tip;
    std::vector<std::vector<int>> drags;
    services.startDrag = [&](QWidget*, int kind, const std::vector<int>& ids, const QRect&, const IDragDropRender*) {
        EXPECT_EQ(kind, LibraryDrag::Overlay);
        drags.push_back(ids);
    };
    {
        // The inner block destroys the pane before the managers it reads are emptied.
        COverlayLibraryWnd pane(services, QStringLiteral("Overlays"));
        pane.resize(296, 700);
        pane.show();
        QApplication::processEvents();
        // All counts 1 + 1 + 2 = 4: the overlay without its video is in, the damaged d.json is
        // not.
        EXPECT_EQ(pane.Selector()->Lines(),
                  (QStringList{"All (4)", "Festive Pack (1)", "Frame (1)", "Light Leaks (2)"}));
        ASSERT_EQ(pane.Shown().size(), 4u);

        pane.Selector()->SelectCategory(1, true);
        ASSERT_EQ(pane.Shown().size(), 2u);
        auto drag = [&](int position) {
            const QPoint at = pane.Shown()[size_t(position)]->itemRect.center();
            QTest::mousePress(pane.Grid(), Qt::LeftButton, {}, at);
            QTest::mouseMove(pane.Grid(), at + QPoint(1, 0));
            QTest::mouseRelease(pane.Grid(), Qt::LeftButton, {}, at);
        };
        drag(0);
        drag(1); // its element video is gone
        ASSERT_EQ(drags.size(), 1u);
        // The drag carries the position in the filtered list, not the overlay's id: Amber Leak has
        // id 1 but sits at position 0.
        EXPECT_EQ(drags[0], std::vector<int>{0});
        EXPECT_EQ(pane.Shown()[0]->displayName, QStringLiteral("Amber Leak"));

        pane.Refresh(); // after a pack import: All again
        EXPECT_EQ(pane.Shown().size(), 4u);
        EXPECT_EQ(pane.Selector()->GetSelectedCategory(), 0);
        SavePicture(pane, QStringLiteral("OverlayLibrary"));
    }
    CContentPackManager::Instance().Reset();
    COverlayItemManager::Instance().LoadFolder(QString());
}

TEST(OverlayLibrary, CaptionsSortInLogicalOrder)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("Overlay"));
    ASSERT_TRUE(writeTestFile(folder + "/a.json", Overlay(1, 6, "Snow 10", "a.mp4")));
    ASSERT_TRUE(writeTestFile(folder + "/b.json", Overlay(2, 6, "snow 2", "b.mp4")));
    ASSERT_TRUE(writeTestFile(folder + "/c.json", Overlay(3, 2, "Film", "c.mp4")));
    COverlayItemManager& m = COverlayItemManager::Instance();
    m.LoadFolder(folder);
    QStringList captions;
    for (const OverlayItemPtr& item : m.AllItems())
        captions << item->caption;
    // Comparing character by character would put "Snow 10" before "snow 2", both for the capital S
    // and for 1 before 2.
    EXPECT_EQ(captions, (QStringList{"Film", "snow 2", "Snow 10"})) << "digit runs by their value";
    m.LoadFolder(QString());
}
