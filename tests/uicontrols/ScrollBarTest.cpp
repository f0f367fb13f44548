/*
 * Checks a scroll bar's geometry, hit testing and the codes it sends for mouse, wheel, keys and
 * menu commands. BarFixture sets up a bar with easy numbers and records each scrolled signal as a
 * code and position. The bar only reports what the user asks for: its own position stays until the
 * owner calls SetPos. Tests that expect a closing SB_ENDSCROLL call settle() before they read the
 * record.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CXeScrollBarBase.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace ci = controlinput;
using SB = CXeScrollBarBase;

namespace {

// A horizontal bar whose channel is 110 pixels: 16-pixel arrows.
struct BarFixture : ::testing::Test {
    void SetUp() override
    {
        // 142 is 16 + 110 + 16: two arrows and the channel.
        bar.resize(142, 16);
        bar.show();
        SB::ScrollInfo info;
        info.range = std::make_pair(0, 100);
        info.page = 10u;
        info.pos = 0;
        bar.SetScrollInfo(info, false);
        // Connected last, so nothing sent during the setup can end up in the record.
        connect();
    }
    void connect()
    {
        QObject::connect(&bar, &SB::scrolled, &bar, [this](int code, int pos) { calls.emplace_back(code, pos); });
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const auto& c : calls)
            out.push_back(c.first);
        return out;
    }
    SB bar{Qt::Horizontal};
    std::vector<std::pair<int, int>> calls;
};

} // namespace

TEST_F(BarFixture, ThumbLayoutFollowsTheRangeAndPage)
{
    // The range 0 to 100 holds 101 units, so one unit is about 1.09 pixels and a page of 10 gives
    // a thumb of 10.9, rounded to 11.
    EXPECT_DOUBLE_EQ(bar.pixelsPerUnit(), 110.0 / 101);
    int state = 0;
    EXPECT_EQ(*bar.GetPartRect(SB::Thumb, &state), QRect(16, 0, 11, 16));
    EXPECT_EQ(state, SB::StateNormal);
    // The last position still shows a full page: 100 - 10 + 1 = 91. SetPos(500) is cut to it.
    EXPECT_EQ(bar.largestPos(), 91);
    bar.SetPos(500, false);
    EXPECT_EQ(bar.GetPos(), 91);
    EXPECT_EQ(bar.GetPartRect(SB::Thumb, nullptr)->right(), 16 + 110 - 1) << "the thumb ends at the channel's end";
    EXPECT_EQ(*bar.GetPartRect(SB::FirstArrow, nullptr), QRect(0, 0, 16, 16));
    EXPECT_EQ(*bar.GetPartRect(SB::SecondArrow, nullptr), QRect(126, 0, 16, 16));
    EXPECT_FALSE(bar.GetPartRect(6, nullptr).has_value());

    SB::ScrollInfo zeroPage;
    zeroPage.page = 0u;
    bar.SetScrollInfo(zeroPage, false);
    // A page of 0 would give the thumb no width, so it keeps a minimum of 8 pixels.
    EXPECT_EQ(bar.GetPartRect(SB::Thumb, nullptr)->width(), 8);

    bar.resize(20, 16);
    // Two 16-pixel arrows do not fit in 20, so each takes half and no channel is left for a thumb.
    EXPECT_EQ(bar.GetPartRect(SB::FirstArrow, nullptr)->width(), 10);
    EXPECT_TRUE(bar.GetPartRect(SB::Thumb, nullptr)->isEmpty());
}

TEST_F(BarFixture, RangeNormalisationAndDisableNoScroll)
{
    bar.SetRange(50, 10, false);
    int mn = 0, mx = 0;
    bar.GetRange(&mn, &mx);
    EXPECT_EQ(mn, 50);
    // A maximum below the minimum is raised to it, which leaves a range of one unit.
    EXPECT_EQ(mx, 50);
    SB::ScrollInfo info;
    info.range = std::make_pair(0, 20);
    info.page = 30u;
    info.disableNoScroll = true;
    bar.SetScrollInfo(info, false);
    EXPECT_FALSE(bar.isEnabled());
    // The range 0 to 20 has 21 units, so a page of 30 is cut to 21. Nothing is left to scroll, and
    // disableNoScroll disables the bar until the next SetPos.
    EXPECT_EQ(bar.page(), 21u);
    int state = 0;
    bar.GetPartRect(SB::FirstArrow, &state);
    EXPECT_EQ(state, SB::StateDisabled);
    bar.SetPos(3, false);
    EXPECT_TRUE(bar.isEnabled());
}

TEST_F(BarFixture, HitTestingCoversTheFiveParts)
{
    struct Case {
        QPoint at;
        int part;
    };
    const Case cases[] = {{{3, 8}, SB::FirstArrow}, {{20, 8}, SB::Thumb}, {{60, 8}, SB::ChannelAfter},
                          {{130, 8}, SB::SecondArrow}, {{200, 8}, SB::None}};
    for (const Case& c : cases)
        EXPECT_EQ(bar.HitTest(c.at), c.part) << c.at.x();
    bar.SetPos(50, false);
    // At position 50 the thumb starts near 16 + 54 = 70, so x = 20 now lies in the channel before
    // it.
    EXPECT_EQ(bar.HitTest({20, 8}), SB::ChannelBefore);
}

TEST_F(BarFixture, ArrowsAndChannelsSendAndAutoRepeatWhileThePointerStays)
{
    ci::mouse(&bar, QEvent::MouseButtonPress, QPoint(100, 8));
    EXPECT_EQ(codes(), std::vector<int>{SB::SB_PAGEDOWN});
    // The timer handler compares the real cursor position with the pressed part, so sending mouse
    // events alone would not keep the repeat going.
    QCursor::setPos(bar.mapToGlobal(QPoint(100, 8)));
    // Calling the handler directly avoids waiting for real time. Timer 1001 sends once and starts
    // the repeating, and each 1002 sends once more, so with the press there are three codes.
    bar.OnTimer(1001);
    EXPECT_TRUE(bar.isRepeating());
    bar.OnTimer(1002);
    EXPECT_EQ(codes().size(), 3u);
    QCursor::setPos(bar.mapToGlobal(QPoint(300, 300)));
    bar.OnTimer(1002);
    EXPECT_EQ(codes().size(), 3u) << "paused while the pointer is elsewhere";
    QCursor::setPos(bar.mapToGlobal(QPoint(100, 8)));
    bar.OnTimer(1002);
    EXPECT_EQ(codes().size(), 4u) << "and resumed when it comes back";
    ci::mouse(&bar, QEvent::MouseButtonRelease, QPoint(100, 8));
    ci::settle();
    EXPECT_EQ(codes().back(), SB::SB_ENDSCROLL);
    EXPECT_FALSE(bar.isRepeating());
}

TEST_F(BarFixture, ThumbDragTracksAndEndsWithThePosition)
{
    ci::mouse(&bar, QEvent::MouseButtonPress, QPoint(20, 8));   // thumb at 16..26, offset 4
    QMouseEvent move(QEvent::MouseMove, QPointF(75, 8), bar.mapToGlobal(QPointF(75, 8)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    ci::settle();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), std::make_pair(int(SB::SB_THUMBTRACK), 50)) << "55 pixels are 50.5 units: halves go toward zero";
    // The grab offset of 4 is kept: 75 - 4 = 71, which is 55 pixels into the channel.
    EXPECT_EQ(bar.GetPartRect(SB::Thumb, nullptr)->left(), 71) << "the thumb follows the pointer to the pixel";
    EXPECT_EQ(bar.GetPos(), 0) << "the owner decides the position";
    ci::mouse(&bar, QEvent::MouseButtonRelease, QPoint(75, 8));
    ci::settle();
    const std::vector<int> c = codes();
    ASSERT_GE(c.size(), 3u);
    // The final position has to come before SB_ENDSCROLL, so the owner can apply it before the
    // scroll is closed.
    EXPECT_EQ(c[c.size() - 2], SB::SB_THUMBPOSITION);
    EXPECT_EQ(calls[c.size() - 2].second, 50);
    EXPECT_EQ(c.back(), SB::SB_ENDSCROLL);
    // No owner called SetPos here, so the position is still 0 and the thumb goes back.
    EXPECT_EQ(bar.GetPartRect(SB::Thumb, nullptr)->left(), 16) << "back at the position's place";
}

TEST(ScrollBar, WheelOnAVerticalBar)
{
    SB bar(Qt::Vertical);
    bar.resize(16, 200);
    std::vector<int> codes;
    QObject::connect(&bar, &SB::scrolled, &bar, [&](int code, int) { codes.push_back(code); });
    auto wheel = [&](int d) {
        QWheelEvent e(QPointF(5, 50), bar.mapToGlobal(QPointF(5, 50)), QPoint(), QPoint(0, d), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &e);
        ci::settle();
    };
    wheel(240);
    // One wheel notch is 120, so 240 gives two lines but only one closing SB_ENDSCROLL.
    EXPECT_EQ(codes, (std::vector<int>{SB::SB_LINEUP, SB::SB_LINEUP, SB::SB_ENDSCROLL}));
    codes.clear();
    wheel(60);
    EXPECT_TRUE(codes.empty());
    wheel(-130);
    // The earlier half notch of 60 is not carried over: added to -130 it would make -70, less than
    // a notch, and no line would be sent.
    EXPECT_EQ(codes, (std::vector<int>{SB::SB_LINEDOWN, SB::SB_ENDSCROLL}));
}

TEST_F(BarFixture, KeysAndTheContextMenu)
{
    bar.setFocusPolicy(Qt::StrongFocus);
    ci::key(&bar, Qt::Key_End);
    ci::settle();
    EXPECT_EQ(codes(), (std::vector<int>{SB::SB_BOTTOM, SB::SB_ENDSCROLL}));
    calls.clear();
    QMenu* menu = bar.BuildContextMenu(&bar);
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Scroll Here", "Left Edge", "Right Edge", "Page Left", "Page Right", "Scroll Left",
                                  "Scroll Right"}));
    SB vertical(Qt::Vertical);
    QMenu* vmenu = vertical.BuildContextMenu(&vertical);
    // Index 2 counts the separator that follows the first entry.
    EXPECT_EQ(vmenu->actions()[2]->text(), QStringLiteral("Top"));

    // The event sets the point that Scroll Here uses later: x = 71 is 55 pixels into the channel,
    // or 50.5 units, which gives position 50.
    QContextMenuEvent at(QContextMenuEvent::Mouse, QPoint(71, 8), bar.mapToGlobal(QPoint(71, 8)));
    QApplication::sendEvent(&bar, &at);
    // The opened menu is closed without a choice; the command is then given directly, so the point
    // must outlast the menu.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w))
            m->close();
    bar.OnCommand(SB::ScrollHere);
    ci::settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(int(SB::SB_THUMBPOSITION), 50));
    EXPECT_EQ(calls[1].first, SB::SB_ENDSCROLL);
    calls.clear();
    bar.OnCommand(SB::ScrollPageUp);
    // Read without running the event loop, so only what the call itself sends is counted.
    EXPECT_EQ(codes(), (std::vector<int>{SB::SB_PAGEUP}));
}
