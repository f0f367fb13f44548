#include "FrameFixture.h"

#include "app/CMontaroFramePanes.h"
#include "app/TimelineScroll.h"
#include "core/CDpiHelper.h"
#include "model/CTDocument.h"
#include "timeline/CTrackViewer.h"
#include "uicontrols/CMoScrollControl.h"

#include <QTest>

TEST(TimelineScroll, PositionsStayOnTheTimelineAndOnFrames)
{
    // Frames 7 pixels wide: the nearer boundary, the later one at the middle.
    const auto frames = [](int x) {
        const int d = x / 7 * 7;
        return x - d >= 4 ? d + 7 : d;
    };
    struct Case {
        int position, range, page;
        bool snap;
        int expected;
    } cases[] = {
        {-40, 1000, 300, false, 0},
        {120, 200, 300, false, 0},    // a timeline narrower than the page
        {5000, 1000, 300, false, 700}, // the far right is the last page
        {333, 1000, 300, false, 333},
        {23, 1000, 300, true, 21},
        {25, 1000, 300, true, 28},
        {4, 1000, 300, true, 7},
        {998, 1000, 300, true, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampTimelineScrollPos(c.position, c.range, c.page, c.snap ? frames : std::function<int(int)>()),
                  c.expected)
            << c.position << " over " << c.range;
}

namespace {

class FrameScroll : public ShownFrameTest {
protected:
    CMoScrollControl* bar() { return frame().findChild<CMoScrollControl*>(QStringLiteral("TimelineScrollBar")); }
    // The timeline window's width, as the bar holds it after an update.
    int page()
    {
        frame().UpdateTimelineScroll(0, false);
        return int(bar()->page());
    }
};

} // namespace

TEST_F(FrameScroll, TheBarAndTheDocumentMoveTogetherAndOnlyWhenSomethingChanged)
{
    CTDocument& doc = *frame().Document();
    ASSERT_TRUE(bar());
    const int page = this->page();
    ASSERT_GT(page, 100);
    doc.CTElement::SetWidth(page * 3);
    ASSERT_TRUE(frame().UpdateTimelineScroll(100000, false));
    EXPECT_EQ(doc.GetScrollX(), page * 2);
    EXPECT_EQ(bar()->GetPos(), page * 2);
    EXPECT_FALSE(frame().UpdateTimelineScroll(100000, false)) << "nothing changed";

    // A drag that shortens the timeline keeps the length it began with.
    ASSERT_TRUE(frame().UpdateTimelineScroll(page * 2 - 10, true));
    doc.CTElement::SetWidth(page * 2);
    frame().UpdateTimelineScroll(page * 2, true);
    EXPECT_EQ(doc.GetScrollX(), page * 2);
    // After the drag the real length holds again.
    frame().UpdateTimelineScroll(page * 2, false);
    EXPECT_EQ(doc.GetScrollX(), page);

    doc.CTElement::SetWidth(page / 2);
    frame().UpdateTimelineScroll(50, false);
    EXPECT_EQ(doc.GetScrollX(), 0);
}

TEST_F(FrameScroll, AShorterTimelineShrinksTheRangeAndTheEndOfAScrollChangesNothing)
{
    using B = CXeScrollBarBase;
    CTDocument& doc = *frame().Document();
    ASSERT_TRUE(bar());
    const int page = this->page();
    ASSERT_GT(page, 100);
    doc.CTElement::SetWidth(page * 3);
    ASSERT_TRUE(frame().UpdateTimelineScroll(page * 2, false));
    auto range = [this] {
        int minimum = 0, maximum = 0;
        bar()->GetRange(&minimum, &maximum);
        return maximum + 1;
    };
    ASSERT_EQ(range(), page * 3);

    // The empty timeline needs only the page: the range keeps what reaches
    // the new place, one line step to the left.
    const int step = CDpiHelper::ScaleX(20);
    emit bar()->scrolled(B::SB_LINEUP, 0);
    EXPECT_EQ(bar()->GetPos(), page * 2 - step);
    EXPECT_EQ(doc.GetScrollX(), page * 2 - step);
    EXPECT_EQ(range(), page * 3 - step);
    EXPECT_EQ(doc.GetWidth(), page * 3 - step);

    emit bar()->scrolled(B::SB_ENDSCROLL, 0);
    EXPECT_EQ(bar()->GetPos(), page * 2 - step);
    EXPECT_EQ(range(), page * 3 - step);

    // To the left end: the range comes down to the page.
    emit bar()->scrolled(B::SB_TOP, 0);
    EXPECT_EQ(bar()->GetPos(), 0);
    EXPECT_EQ(range(), page);
}
