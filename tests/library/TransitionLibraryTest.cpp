/*
 * Drives the transition library pane with synthetic mouse events and checks its categories, its
 * drags, the data of its items and the clip that plays while the pointer rests on one. The
 * fixture's pane gets a startDrag service that only records its arguments, so a press and a move
 * end as an entry in a vector; one test builds a second pane without that service and lets a real
 * drag run against a document. The item manager is a single instance whose filter outlives a pane,
 * so it is set back to 0 around each test.
 */
#include "LibraryTestSupport.h"
#include "common/RunEventsUntil.h"

#include "document/DocumentNotifications.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/CTransitionLibraryWnd.h"
#include "model/CTDocument.h"
#include "model/DragImageInfo.h"
#include "model/NotificationCodes.h"
#include "model/properties/CTransitionProperty.h"
#include "timeline/LibraryDragData.h"
#include "timeline/LibraryDragState.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TransitionDrag {
    int kind;
    std::vector<int> ids;
    // Not owned; the tests compare it by address with the manager's item.
    const IDragDropRender* item;
};

class CodeCounter final : public CObserver {
public:
    // Besides counting, keeps whether the drag was active at the moment of each call, which can no
    // longer be read once the drag has ended.
    void Notify(CObservable*, CObserverNotificationData* data) override
    {
        if (data && data->code == Notification::LibraryItemHover) {
            ++count;
            activeAtNotify.push_back(GetDragImageInfo().active);
        }
    }
    int count = 0;
    std::vector<bool> activeAtNotify;
};

class TransitionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTransitionItemManager::Instance().SetFilter(0);
        services.tip = &tip;
        // The closure captures the fixture and writes to drags, so the pane that holds it must not
        // outlive them.
        services.startDrag = [this](QWidget*, int kind, const std::vector<int>& ids, const QRect&,
                                    const IDragDropRender* item) { drags.push_back({kind, ids, item}); };
        pane = std::make_unique<CTransitionLibraryWnd>(services, QStringLiteral("Transitions"));
        pane->resize(296, 700);
        pane->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pane goes before the filter is reset, so the reset has no live pane to refresh, and
        // while the tip window that services points to still exists.
        pane.reset();
        CTransitionItemManager::Instance().SetFilter(0);
    }
    // Names in the order the manager shows them, under whatever filter is set at the time of the
    // call.
    std::vector<QString> shownNames() const
    {
        std::vector<QString> names;
        for (CTransitionItemEx* item : CTransitionItemManager::Instance().ShownItems())
            names.push_back(item->displayName);
        return names;
    }

    LibraryFixture fixture;
    CTipWindow tip;
    LibraryServices services;
    std::vector<TransitionDrag> drags;
    std::unique_ptr<CTransitionLibraryWnd> pane;
};

} // namespace

TEST_F(TransitionLibraryTest, CategoriesListAllFirstThenByNameWithCounts)
{
    // The five categories add up to the first entry: 3 + 13 + 1 + 3 + 12 = 32, the number of items
    // in the grid.
    const QStringList expected = {"All (32)", "Fades (3)", "Movement (13)", "Objects (1)", "Stylized (3)",
                                  "Wipes (12)"};
    EXPECT_EQ(pane->Selector()->Lines(), expected);
    EXPECT_EQ(pane->Selector()->Combo()->separators().size(), 1u);
    EXPECT_EQ(pane->Selector()->GetSelectedCategory(), 0);
    EXPECT_EQ(pane->Grid()->Items().size(), 32u);
}

TEST_F(TransitionLibraryTest, FadesShowThreeAndTheFirstDragsAsPositionZero)
{
    CTransitionItemManager& m = CTransitionItemManager::Instance();
    // Index 1 is Fades, because All takes index 0.
    pane->Selector()->SelectCategory(1, true);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"Fade", "Fade to Black", "Fade to White"}));
    ASSERT_EQ(pane->Grid()->Items().size(), 3u);

    const QPoint at = pane->Grid()->Items()[0]->itemRect.center();
    QTest::mousePress(pane->Grid(), Qt::LeftButton, {}, at);
    // One pixel each way is enough to begin a drag here, far less than Qt's default start distance
    // of 10.
    QTest::mouseMove(pane->Grid(), at + QPoint(1, 1));
    QTest::mouseRelease(pane->Grid(), Qt::LeftButton, {}, at);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].kind, LibraryDrag::Transition);
    // The drag carries the position in the shown list, not the type: Fade is dragged as 0 while
    // its type is 10. Whoever receives it has to translate through TypeAtShownPosition under the
    // same filter.
    EXPECT_EQ(drags[0].ids, std::vector<int>{0});
    EXPECT_EQ(drags[0].item, m.ShownItems()[0]);
    EXPECT_EQ(m.TypeAtShownPosition(0), 10);
    EXPECT_EQ(m.TypeAtShownPosition(2), 25);
    // With three fades shown the valid positions are 0 to 2; one past the end and a negative one
    // both give a result that tests false.
    EXPECT_FALSE(m.TypeAtShownPosition(3));
    EXPECT_FALSE(m.TypeAtShownPosition(-1));

    // The names stay whatever the pane shows.
    EXPECT_EQ(m.GetName(28), QStringLiteral("Cube Rotate"));
    EXPECT_TRUE(m.GetName(32).isEmpty());
    // A transition's tooltip on the timeline takes its kind's name from here.
    EXPECT_EQ(TransitionKindName(28), QStringLiteral("Cube Rotate"));
    EXPECT_TRUE(TransitionKindName(32).isEmpty());

    // Choosing the shown category again keeps the list as it is.
    const unsigned generation = m.ShownGeneration();
    pane->OnCategoryChanged(1);
    EXPECT_EQ(m.ShownGeneration(), generation);
    // Category 0 differs from the shown one, so the list is rebuilt, its generation changes and
    // the grid is back to 32 items.
    pane->OnCategoryChanged(0);
    EXPECT_NE(m.ShownGeneration(), generation);
    EXPECT_EQ(pane->Grid()->Items().size(), 32u);
}

TEST_F(TransitionLibraryTest, ItemsCarryTheirClipThumbnailAndAccent)
{
    const auto& all = CTransitionItemManager::Instance().AllItems();
    const CTransitionItemEx& barn = *all[2];
    EXPECT_EQ(barn.type, 2);
    EXPECT_TRUE(barn.previewPath.endsWith(QStringLiteral("/Transition/Trans_Barn.mp4")));
    EXPECT_DOUBLE_EQ(barn.previewDuration, 2.4);
    EXPECT_EQ(barn.thumbRect.size(), QSize(120, 70));
    for (const auto& item : all)
        EXPECT_FALSE(item->thumbnail.isNull()) << item->displayName.toStdString();

    const QImage picture = SavePicture(*pane, QStringLiteral("TransitionLibrary"));
    const QPoint gridAt = pane->Grid()->mapTo(pane.get(), QPoint(0, 0));
    // The item's rectangle is in grid coordinates and the picture is of the whole pane, so it is
    // shifted by the grid's offset.
    const QRect t = barn.thumbRect.translated(gridAt);
    // A QRect's last row is top + height - 1, so with a height of 70 this samples the first row
    // below the thumbnail.
    EXPECT_EQ(picture.pixelColor(t.left() + 3, t.top() + t.height()),
              themeColor(CColorScheme::LibraryTransitionAccent()));
}

TEST_F(TransitionLibraryTest, RealDragLeavesNoStateAndTellsTheDocumentTwice)
{
    auto doc = CTDocument::Create(nullptr);
    doc->InitNew();
    CodeCounter counter;
    doc->Attach(&counter);
    LibraryServices real;
    real.tip = &tip;
    real.document = [&doc] { return doc.get(); };
    CTransitionLibraryWnd dragging(real, QStringLiteral("Transitions"));
    dragging.resize(296, 700);
    dragging.show();
    QApplication::processEvents();
    const QPoint at = dragging.Grid()->Items()[5]->itemRect.center();
    QTest::mousePress(dragging.Grid(), Qt::LeftButton, {}, at);
    QTest::mouseMove(dragging.Grid(), at + QPoint(2, 0)); // the offscreen drag ends at once
    QTest::mouseRelease(dragging.Grid(), Qt::LeftButton, {}, at);
    EXPECT_EQ(counter.count, 2);
    // The first notification comes while the drag is active, the second after its state is
    // cleared.
    EXPECT_EQ(counter.activeAtNotify, (std::vector<bool>{true, false}));
    EXPECT_FALSE(GetDragImageInfo().active);
    EXPECT_EQ(GetDragImageInfo().kind, 0);
    EXPECT_FALSE(GetLibraryDragState().inProgress);
    // The counter is declared after the document and so destroyed first; detaching keeps the
    // document from holding a dangling observer.
    doc->Detach(&counter);
}

// The shipped clip, not a test clip: what the user sees resting on Barn.
TEST_F(TransitionLibraryTest, RestingOnBarnPlaysItsShippedClipInTheCell)
{
    const auto& shown = CTransitionItemManager::Instance().ShownItems();
    // Filter 0 shows the full list, so position 2 is Barn; the assertion on its type guards that.
    const CTransitionItemEx& barn = *shown[2];
    ASSERT_EQ(barn.type, 2);
    pane->Grid()->OnMouseHover(barn.itemRect.center());
    ASSERT_TRUE(RunEventsUntil([&] { return pane->Worker()->FramesDelivered() >= 1; }, 20000));
    const QImage first = barn.PreviewFrame();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), barn.thumbRect.size()) << "played at the cell's size";
    // The dusk opens like a barn door onto the sea: later frames differ.
    ASSERT_TRUE(RunEventsUntil([&] { return [&] {
            const QImage now = barn.PreviewFrame();
            // No frame yet means keep waiting, and equal sizes keep the coordinates below valid in
            // both images.
            if (now.isNull() || now.size() != first.size())
                return false;
            int changed = 0;
            for (int y = 0; y < now.height(); y += 4)
                for (int x = 0; x < now.width(); x += 4)
                    changed += qAbs(qBlue(now.pixel(x, y)) - qBlue(first.pixel(x, y))) > 40;
            // Every fourth pixel both ways gives 30 x 18 = 540 samples in a 120 x 70 cell. More
            // than 40 of them must differ in blue by more than 40, so slight noise between frames
            // does not pass as motion.
            return changed > 40;
        }(); }, 20000));
    QApplication::processEvents();
    SavePicture(*pane->Grid(), QStringLiteral("TransitionBarnPlaying"));
    QTest::mouseMove(pane->Grid(), QPoint(1, 1));
    // Read without running events again: leaving the cell must clear the index at once.
    EXPECT_EQ(pane->Worker()->CurrentIndex(), -1);
}
