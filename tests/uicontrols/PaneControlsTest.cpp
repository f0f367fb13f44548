/*
 * Checks a resizable pane, a pane with a reattach button and a button that opens a submenu,
 * through their geometry, signals and painted pixels. Input goes in as Qt events sent straight to
 * the widget, so no real pointer is needed. A SkinAtDpi object comes first in each test, before
 * the widgets that are measured. The resize tests run press, move and release in that order,
 * because the tracking bar exists only between press and release.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomWnd.h"
#include "uicontrols/CReattachWnd.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CSliderTrackingWnd.h"
#include "uicontrols/CSubMenuButton.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ci = controlinput;
using platform::colorFromColorref;

namespace {

// A pane that widens its limits as derived panes do and records the end.
class SizingPane : public CCustomWnd {
public:
    // A null rectangle leaves the limits as the base class set them.
    QRect limitsToSet;
    QRect endedAt;
    int begun = 0;

    void BeginResize() override
    {
        ++begun;
        // The base runs first, so the wider limits replace the ones it sets instead of being
        // overwritten by them.
        CCustomWnd::BeginResize();
        if (!limitsToSet.isNull())
            SetLimitRect(limitsToSet);
    }
    void EndResize() override
    {
        // Taken before the base ends the drag, so the last place of the bar is kept whatever the
        // base then resets.
        endedAt = trackingRect();
        CCustomWnd::EndResize();
    }
};

void moveWithButton(QWidget* w, QPoint local)
{
    // A move has no button that caused it, hence NoButton; the held left button is in the buttons
    // argument, which marks this as a drag.
    QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(CustomPane, GripFollowsTheEdgeAndTheSteppedFactor)
{
    struct Case {
        int dpi, edge;
        QRect grip;
    };
    // The grip is 4 pixels thick at 96 dpi and 6 at 144, which is 4 times 1.5. On the right and
    // bottom it is measured back from the far edge: 300 - 4 = 296 and 200 - 6 = 194.
    const Case cases[] = {
        {96, CCustomWnd::Top, QRect(0, 0, 300, 4)},     {96, CCustomWnd::Right, QRect(296, 0, 4, 200)},
        {96, CCustomWnd::Left, QRect(0, 0, 4, 200)},    {96, CCustomWnd::Bottom, QRect(0, 196, 300, 4)},
        {144, CCustomWnd::Top, QRect(0, 0, 300, 6)},    {144, CCustomWnd::Bottom, QRect(0, 194, 300, 6)},
    };
    for (const Case& c : cases) {
        SkinAtDpi skin(c.dpi);
        CCustomWnd pane;
        pane.resize(300, 200);
        pane.SetResizable(true, c.edge);
        EXPECT_EQ(pane.gripRect(), c.grip) << c.dpi << " " << c.edge;
    }
}

TEST(CustomPane, TrackingBarFollowsThePointerInsideTheLimits)
{
    SkinAtDpi skin;
    QWidget top;
    top.resize(400, 400);
    auto* pane = new SizingPane;
    pane->setParent(&top);
    pane->setGeometry(0, 200, 400, 200);
    pane->SetResizable(true, CCustomWnd::Top);
    top.show();
    const QPoint origin = pane->mapToGlobal(QPoint(0, 0));
    // Limits are in screen coordinates. They run from 100 above the pane's top to 49 below it,
    // since a QRect of height 150 that starts at -100 ends at -100 + 150 - 1.
    pane->limitsToSet = QRect(origin.x(), origin.y() - 100, 400, 150);
    ci::mouse(pane, QEvent::MouseButtonPress, QPoint(50, 2));
    ASSERT_TRUE(pane->isResizing());
    ASSERT_NE(pane->trackingWindow(), nullptr);
    EXPECT_EQ(pane->trackingWindow()->geometry(), QRect(origin, QSize(400, 4)));
    EXPECT_TRUE(pane->trackingWindow()->testAttribute(Qt::WA_ShowWithoutActivating));

    moveWithButton(pane, QPoint(50, -40));
    // The press was 2 pixels inside the grip and that offset is kept, so a pointer at -40 puts the
    // top of the bar at -42.
    EXPECT_EQ(pane->trackingRect(), QRect(origin.x(), origin.y() - 42, 400, 4));
    EXPECT_EQ(pane->trackingWindow()->pos(), pane->trackingRect().topLeft());
    moveWithButton(pane, QPoint(50, -500));
    EXPECT_EQ(pane->trackingRect().top(), origin.y() - 100) << "pinned at the limit's top";
    moveWithButton(pane, QPoint(50, 500));
    EXPECT_EQ(pane->trackingRect().bottom(), origin.y() + 49) << "pinned at the limit's bottom";

    ci::mouse(pane, QEvent::MouseButtonPress, QPoint(50, 2));
    EXPECT_EQ(pane->begun, 1) << "a press during a drag starts no second one";
    ci::mouse(pane, QEvent::MouseButtonRelease, QPoint(50, 500));
    EXPECT_FALSE(pane->isResizing());
    EXPECT_EQ(pane->trackingWindow(), nullptr);
    // With its bottom pinned at 49 and a height of 4, the bar's top is at 46.
    EXPECT_EQ(pane->endedAt.top(), origin.y() + 46);
}

TEST(CustomPane, BaseLimitsKeepTheBarOnTheGrip)
{
    SkinAtDpi skin;
    CCustomWnd pane;
    pane.resize(300, 200);
    pane.SetResizable(true, CCustomWnd::Right);
    pane.show();
    ci::mouse(&pane, QEvent::MouseButtonPress, QPoint(298, 50));
    ASSERT_TRUE(pane.isResizing());
    const QRect start = pane.trackingRect();
    moveWithButton(&pane, QPoint(100, 50));
    // The base class limits leave the bar no room beyond the grip, so a drag of almost 200 pixels
    // does not move it. A derived pane has to widen them in BeginResize for a resize to have any
    // effect.
    EXPECT_EQ(pane.trackingRect(), start);
    ci::mouse(&pane, QEvent::MouseButtonRelease, QPoint(100, 50));
    EXPECT_FALSE(pane.isResizing());
}

TEST(ReattachPane, LayoutTextsAndTheCommand)
{
    SkinAtDpi skin;
    CReattachWnd pane;
    pane.resize(600, 400);
    pane.show();
    // Both corner points are inclusive, so the hint is 26 rows high, from 170 to 195. The button
    // below is centred: (600 - 240) / 2 = 180.
    EXPECT_EQ(pane.hintRect(), QRect(QPoint(0, 170), QPoint(599, 195)));
    EXPECT_EQ(pane.reattachButton()->geometry(), QRect(180, 204, 240, 40));
    EXPECT_EQ(pane.hintText(), QStringLiteral("Display Area is detached."));
    EXPECT_EQ(pane.reattachButton()->text(), QStringLiteral("Reattach Display Area"));
    EXPECT_FALSE(pane.isResizable());
    SignalRecorder commands(&pane, &CReattachWnd::reattachRequested);
    pane.reattachButton()->click();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(std::get<0>(commands.calls[0]), 34254);
    const QImage img = renderWidget(pane);
    EXPECT_TRUE(regionIs(img, QRect(0, 0, 600, 100), colorFromColorref(CColorScheme::PreviewAreaBack()), 0));
    // The area above must match the back colour exactly, while the hint must differ from it by
    // more than the tolerance of 10, which shows that text was drawn there.
    EXPECT_FALSE(regionIs(img, pane.hintRect(), colorFromColorref(CColorScheme::PreviewAreaBack()), 10));
}

TEST(SubMenuButton, LayoutAt96Dpi)
{
    SkinAtDpi skin;
    CSubMenuButton b;
    b.resize(200, 24);
    b.show();
    const QSize frame = CSkinResources::ComboBoxArrow()->strip().frameSize();
    // Halving and doubling the height rounds an odd frame down to an even one: a frame 7 high
    // would give top 12 - 3 = 9 and height 6.
    EXPECT_EQ(b.arrowRect(), QRect(200 - frame.width(), 12 - frame.height() / 2, frame.width(), frame.height() / 2 * 2));
    EXPECT_EQ(b.textRect(), QRect(QPoint(4, 0), QPoint(200 - frame.width() - 1, 23)));
    CSubMenuButton empty;
    // With no room for the margin and the arrow, the text rectangle must be null rather than have
    // a negative width.
    empty.resize(0, 0);
    empty.show();
    EXPECT_TRUE(empty.textRect().isNull());
}

TEST(SubMenuButton, ChoosesACommandFromTheRangeOnly)
{
    SkinAtDpi skin;
    QWidget parent;
    auto* b = new CSubMenuButton(&parent);
    b->setGeometry(10, 10, 200, 24);
    parent.show();
    QMenu bar;
    QMenu* kinds = bar.addMenu(QStringLiteral("Kinds"));
    QAction* fade = kinds->addAction(QStringLiteral("Fade"));
    fade->setData(34003);
    QAction* outside = kinds->addAction(QStringLiteral("Other"));
    // One above the range's upper end of 34034, so it tests the boundary itself.
    outside->setData(34035);
    b->AttachMenu(&bar);
    b->SetCommandRange(34003, 34034);
    b->SetText(QStringLiteral("Fade"));
    // The menu that pops up is the submenu holding the range's command, not the attached bar.
    EXPECT_EQ(b->popupMenu(), kinds);
    SignalRecorder commands(b, &CSubMenuButton::submenuCommand);

    ci::mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_TRUE(b->isMenuOpen());
    EXPECT_TRUE(kinds->isVisible());
    EXPECT_EQ(kinds->pos(), b->mapToGlobal(QPoint(0, 24)));
    // Triggering the action and then hiding the menu stands in for a user's choice; settle()
    // handles queued events before the signals are counted.
    fade->trigger();
    kinds->hide();
    ci::settle();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(std::get<0>(commands.calls[0]), 34003);
    EXPECT_FALSE(b->isMenuOpen());

    ci::mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
    outside->trigger();
    kinds->hide();
    ci::settle();
    EXPECT_EQ(commands.count(), 1) << "an id outside the range is not forwarded";

    // Closed without a command: the next press opens the menu again.
    ci::mouse(b, QEvent::MouseButtonPress, QPoint(5, 5));
    ASSERT_TRUE(kinds->isVisible());
    kinds->hide();
    ci::settle();
    EXPECT_FALSE(b->isMenuOpen());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(b->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &dbl);
    EXPECT_TRUE(b->isMenuOpen()) << "a double click is a press";
    kinds->hide();
}

TEST(SubMenuButton, HoverChangesTheBorder)
{
    SkinAtDpi skin;
    CSubMenuButton b;
    b.resize(120, 24);
    b.SetText(QStringLiteral("Type"));
    // Column 0 at half height is on the left border. A COLORREF keeps red in its lowest byte, so
    // 0x695A49 is red 0x49, green 0x5A and blue 0x69.
    EXPECT_EQ(renderWidget(b).pixelColor(0, 12), colorFromColorref(0x695A49));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(renderWidget(b).pixelColor(0, 12), colorFromColorref(0xD38A36));
}
