#include "app/PlayheadWarning.h"
#include "uicontrols/CCustomTooltipWnd.h"
#include "uicontrols/SkinTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

// A refused timeline edit says why in the titled callout above the
// timeline, its arrow on the playhead; the next warning replaces it.
TEST(PlayheadWarning, TheTitledCalloutStandsAboveTheTimelinePointingAtThePlayheadAndTheNextReplacesIt)
{
    SkinAtDpi skin;
    QWidget window;
    window.setGeometry(200, 300, 900, 400);
    QWidget* timeline = new QWidget(&window);
    timeline->setGeometry(0, 150, 900, 250);
    window.show();
    QApplication::processEvents();

    std::unique_ptr<CCustomTooltipWnd> slot;
    const QString text = QStringLiteral("To copy multiple animations, they must be on the same clip.");
    ShowPlayheadWarning(slot, timeline, 120, text, 445, 85);
    ASSERT_TRUE(slot);
    QPointer<CCustomTooltipWnd> first = slot.get();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->title, QStringLiteral("Warning"));
    EXPECT_EQ(first->text, text);
    EXPECT_NE(first->icon, nullptr);
    EXPECT_TRUE(first->shaped);
    EXPECT_TRUE(first->arrowVertical);
    EXPECT_FALSE(first->arrowAtTop);
    // Its lower edge 5 pixels into the timeline, the arrow's tip on x.
    const QPoint corner = timeline->mapToGlobal(QPoint(120 - 16 / 2 - 7, 5 - 85));
    EXPECT_EQ(first->geometry(), QRect(corner, QSize(445, 85)));
    ASSERT_EQ(first->outline().size(), 7);
    EXPECT_EQ(first->mapToGlobal(first->outline()[2]), timeline->mapToGlobal(QPoint(120, 5)));
    EXPECT_LT(first->bodyRect().bottom() + first->geometry().top(), timeline->mapToGlobal(QPoint(0, 0)).y())
        << "the body stands above the timeline";

    ShowPlayheadWarning(slot, timeline, 40, QStringLiteral("Select a clip first."), 300, 85);
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull()) << "one warning at a time";
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->isVisible());
    EXPECT_EQ(slot->text, QStringLiteral("Select a clip first."));
    EXPECT_EQ(slot->geometry().left(), timeline->mapToGlobal(QPoint(40 - 15, 0)).x());
    slot->Hide();
    slot.reset();
}
