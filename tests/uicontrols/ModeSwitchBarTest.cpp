/*
 * Drives a three-button bar with synthetic mouse presses and checks its layout, its current id and
 * the handlers it runs. The layout is read only after the bar is shown and the event loop has run.
 * The presses then build on each other: one on the current button does nothing, one on another
 * button switches and calls that button's handler, and a change made by the owner stays silent.
 */
#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CModeSwitchBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {
void press(QWidget& w, QPoint at)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                  {});
    QApplication::sendEvent(&w, &e);
}
} // namespace

TEST(ModeSwitchBar, EqualButtonsAndOnlyAnotherButtonSwitches)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    CModeSwitchBar bar(nullptr, CModeSwitchBar::Underline);
    std::vector<int> calls;
    for (int id : {10, 11, 12})
        bar.AddButton(id, QStringLiteral("Mode %1").arg(id), [&calls](int which) { calls.push_back(which); });
    bar.resize(100, 30);
    bar.show();
    QApplication::processEvents();
    // 100 / 3 rounds to 33: the last pixel column is the bar's own.
    ASSERT_EQ(bar.Buttons().size(), 3u);
    EXPECT_EQ(bar.Buttons()[0].rect, QRect(0, 1, 33, 28));
    EXPECT_EQ(bar.Buttons()[1].rect, QRect(33, 1, 33, 28));
    EXPECT_EQ(bar.Buttons()[2].rect, QRect(66, 1, 33, 28));
    EXPECT_EQ(bar.CurrentId(), 10);

    press(bar, QPoint(5, 15)); // the current one
    EXPECT_TRUE(calls.empty());
    // The second button covers columns 33 to 65, so 65 is its last column and still belongs to it.
    press(bar, QPoint(65, 15)); // on the second's separator
    EXPECT_EQ(calls, std::vector<int>{11});
    EXPECT_EQ(bar.CurrentId(), 11);
    bar.SetCurrentId(12); // the owner's choice runs no handler
    EXPECT_EQ(bar.CurrentId(), 12);
    EXPECT_EQ(calls.size(), 1u);
    press(bar, QPoint(99, 15)); // past every button
    EXPECT_EQ(calls.size(), 1u);
}
