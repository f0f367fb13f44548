#include "FrameFixture.h"
#include "common/RunEventsUntil.h"

#include "app/CCaptionBarManager.h"
#include "app/CMontaroFrameLayout.h"
#include "app/CPaneSplitterBand.h"
#include "core/CDpiHelper.h"
#include "document/CElementFactory.h"
#include "library/CLibraryWnd.h"
#include "library/CTabPage.h"
#include "model/CTDocument.h"
#include "model/elements/CTText.h"
#include "platform/MessageEvent.h"
#include "text/CCaptionWnd.h"
#include "text/CTextWnd.h"
#include "timeline/CEditWnd.h"
#include "uicontrols/CCaptionButton.h"
#include "uicontrols/CMoScrollControl.h"

#include <QDir>
#include <QTest>

namespace {

// From edge to edge, as the layout names its rectangles.
QRect ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// A layout manager as the frame loads it at 96 DPI: edit area 343 high,
// a 160-pixel tab strip and a library of 296 + 160.
CWndLayoutManager freshLayout()
{
    CDpiHelper::SetDpiForTesting(96, 96);
    CWndLayoutManager m;
    m.editHeight = 343;
    m.tabTitleWidth = 160;
    m.libraryWidth = 456;
    return m;
}

PaneChoices choices(bool content, bool properties, bool caption = false, bool text = false)
{
    PaneChoices c;
    c.contentShown = content;
    c.propertiesShown = properties;
    c.captionShown = caption;
    c.textShown = text;
    return c;
}

} // namespace

TEST(PaneLayout, RectanglesFollowTheClientAndThePaneChoices)
{
    struct Case {
        const char* name;
        QSize client;
        PaneChoices shown;
        QRect library, display, editArea, properties;
    };
    // 1276 x 860: room for the stored height (343 + 174 + 254 + 17 <= 860).
    const Case cases[] = {
        {"plain", {1276, 860}, choices(true, false), ltrb(0, 1, 456, 500), ltrb(456, 1, 1276, 500),
         ltrb(0, 500, 1276, 843), ltrb(1276, 1, 1276, 500)},
        {"properties", {1276, 860}, choices(true, true), ltrb(0, 1, 456, 500), ltrb(456, 1, 956, 500),
         ltrb(0, 500, 1276, 843), ltrb(956, 1, 1276, 500)},
        {"folded library", {1276, 860}, choices(false, false), ltrb(0, 1, 160, 500), ltrb(160, 1, 1276, 500),
         ltrb(0, 500, 1276, 843), ltrb(1276, 1, 1276, 500)},
        // The caption pane (193) and the text pane (254) end one pixel above
        // the edit area, the display one pixel above them.
        {"caption pane", {1276, 860}, choices(true, false, true), ltrb(0, 1, 456, 500), ltrb(456, 1, 1276, 305),
         ltrb(0, 500, 1276, 843), ltrb(1276, 1, 1276, 500)},
        {"text pane", {1276, 860}, choices(true, true, false, true), ltrb(0, 1, 456, 500), ltrb(456, 1, 956, 244),
         ltrb(0, 500, 1276, 843), ltrb(956, 1, 1276, 500)},
        // 700 high leaves 700 - 174 - 254 = 272 for the edit area.
        {"low window", {1276, 700}, choices(true, false), ltrb(0, 1, 456, 411), ltrb(456, 1, 1276, 411),
         ltrb(0, 411, 1276, 683), ltrb(1276, 1, 1276, 411)},
        // 800 wide leaves 800 - 420 = 380 for the library.
        {"narrow window", {800, 860}, choices(true, true), ltrb(0, 1, 380, 500), ltrb(380, 1, 480, 500),
         ltrb(0, 500, 800, 843), ltrb(480, 1, 800, 500)},
    };
    for (const Case& c : cases) {
        CWndLayoutManager m = freshLayout();
        const PaneRects r = m.Layout(false, QRect(QPoint(), c.client), c.shown);
        EXPECT_EQ(r.library, c.library) << c.name;
        EXPECT_EQ(r.display, c.display) << c.name;
        EXPECT_EQ(r.editArea, c.editArea) << c.name;
        EXPECT_EQ(r.properties, c.properties) << c.name;
        const int bottom = c.editArea.top() - 1;
        EXPECT_EQ(r.caption, ltrb(c.display.left(), bottom - 193, c.display.x() + c.display.width(), bottom)) << c.name;
        EXPECT_EQ(r.text, ltrb(c.display.left(), bottom - 254, c.display.x() + c.display.width(), bottom)) << c.name;
        EXPECT_EQ(r.scrollBar, QRect(105, c.client.height() - 17, c.client.width() - 105, 17)) << c.name;
    }
}

TEST(PaneLayout, AClampedSizeIsRememberedOnlyForItsWindowState)
{
    CWndLayoutManager m = freshLayout();
    const QRect tall(0, 0, 1900, 1000), low(0, 0, 700, 700);
    // Unclamped, both window states share the sizes.
    PaneRects r = m.Layout(true, tall, choices(true, false));
    EXPECT_EQ(r.editArea.height(), 343);
    EXPECT_EQ(m.restoredEditHeight, 343);
    EXPECT_EQ(m.maximisedEditHeight, 343);
    EXPECT_EQ(m.restoredLibraryWidth, 456);

    // A low, narrow restored window clamps both sizes for itself only.
    r = m.Layout(false, low, choices(true, false));
    EXPECT_EQ(r.editArea.height(), 272);
    EXPECT_EQ(r.library.width(), 280);
    EXPECT_EQ(m.editHeight, 272);
    EXPECT_EQ(m.restoredEditHeight, 272);
    EXPECT_EQ(m.maximisedEditHeight, 343);
    EXPECT_EQ(m.restoredLibraryWidth, 280);
    EXPECT_EQ(m.maximisedLibraryWidth, 456);

    // Maximised and restored again, each comes back with its own.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m.Layout(true, tall, choices(true, false)).editArea.height(), 343) << round;
        EXPECT_EQ(m.Layout(true, tall, choices(true, false)).library.width(), 456) << round;
        EXPECT_EQ(m.Layout(false, low, choices(true, false)).editArea.height(), 272) << round;
        EXPECT_EQ(m.Layout(false, low, choices(true, false)).library.width(), 280) << round;
    }

    // A window lower than the panes above the edit area need never leaves a
    // height of nothing remembered.
    r = m.Layout(false, QRect(0, 0, 1276, 300), choices(true, false));
    EXPECT_EQ(r.editArea.height(), CWndLayoutManager::MinEditHeight());
    EXPECT_GT(m.restoredEditHeight, 0);
}

TEST(PaneLayout, AFoldedLibraryIsItsStripAndKeepsTheContentWidth)
{
    CWndLayoutManager m = freshLayout();
    const QRect client(0, 0, 1276, 860);
    m.Layout(false, client, choices(true, false));
    PaneRects r = m.Layout(false, client, choices(false, false));
    EXPECT_EQ(r.library.width(), 160);
    EXPECT_EQ(m.libraryWidth, 456);
    EXPECT_EQ(m.restoredLibraryWidth, 456);
    // Widening the folded strip widens the content for its return too.
    m.tabTitleWidth = 180;
    m.MoveLibraryRight(r, 20, client, choices(false, false));
    EXPECT_EQ(r.library.width(), 180);
    EXPECT_EQ(r.display.left(), 180);
    EXPECT_EQ(m.Layout(false, client, choices(true, false)).library.width(), 476);
}

TEST(PaneLayout, SplittersMoveTheirBordersInsideTheLimits)
{
    struct Case {
        const char* name;
        int editDy, libraryDx;
        int editHeight, libraryWidth;
    };
    // 1276 x 860: the edit area may grow to 860 - 428 = 432 and shrink to
    // 263; the library may grow to 1276 - 420 = 856 and shrink to 160 + 100.
    const Case cases[] = {
        {"up and right", -50, 100, 393, 556},
        {"down and left", 40, -100, 303, 356},
        {"past the panes above", -500, 900, 432, 856},
        {"past the edit area's least height", 400, -900, 263, 260},
    };
    for (const Case& c : cases) {
        CWndLayoutManager m = freshLayout();
        const QRect client(0, 0, 1276, 860);
        PaneRects r = m.Layout(false, client, choices(true, true));
        m.MoveEditAreaTop(r, c.editDy, client, choices(true, true));
        m.MoveLibraryRight(r, c.libraryDx, client, choices(true, true));
        EXPECT_EQ(r.editArea.height(), c.editHeight) << c.name;
        EXPECT_EQ(r.editArea.y() + r.editArea.height(), 843) << c.name;
        EXPECT_EQ(r.library.width(), c.libraryWidth) << c.name;
        // Everything above the edit area follows its top and the library's edge.
        for (const QRect& above : {r.library, r.display, r.properties})
            EXPECT_EQ(above.y() + above.height(), r.editArea.y()) << c.name;
        EXPECT_EQ(r.display.left(), c.libraryWidth) << c.name;
        EXPECT_EQ(r.display.x() + r.display.width(), 956) << c.name;
        EXPECT_EQ(r.caption.left(), c.libraryWidth) << c.name;
        // Both window states take the dragged sizes.
        EXPECT_EQ(m.maximisedEditHeight, c.editHeight) << c.name;
        EXPECT_EQ(m.restoredEditHeight, c.editHeight) << c.name;
        EXPECT_EQ(m.maximisedLibraryWidth, c.libraryWidth) << c.name;
        EXPECT_EQ(m.Layout(true, QRect(0, 0, 1900, 1000), choices(true, true)).editArea.height(), c.editHeight)
            << c.name;
    }
}

TEST(PaneLayout, AnEditorPaneSplitterHoldsUntilTheNextWholeLayout)
{
    CWndLayoutManager m = freshLayout();
    const QRect client(0, 0, 1276, 860);
    const PaneChoices caption = choices(true, false, true);
    PaneRects r = m.Layout(false, client, caption);
    m.MoveEditorPaneTop(r, -40, true, caption);
    EXPECT_EQ(r.caption, ltrb(456, 266, 1276, 499));
    EXPECT_EQ(r.display.y() + r.display.height(), 265);
    // Never above the display area's top.
    m.MoveEditorPaneTop(r, -1000, true, caption);
    EXPECT_EQ(r.caption.top(), r.display.top() + 1);
    EXPECT_GE(r.display.height(), 0);
    EXPECT_EQ(m.Layout(false, client, caption).caption.height(), 193);
}

// ---- The layout in the real frame -------------------------------------------------

namespace {

class FramePaneLayout : public ShownFrameTest {
protected:
    // Tall enough for the stored edit-area height from the first layout on.
    QSize shownSize() const override { return {1280, 920}; }
    QWidget* pane(const char* name) { return frame().Pane(QString::fromLatin1(name)); }
    CEditWnd* edit() { return frame().findChild<CEditWnd*>(); }
    CPaneSplitterBand* band() { return frame().findChild<CPaneSplitterBand*>(); }
    QWidget* client() { return pane("PixaltoMoFrameClient"); }
    // Every pane where the layout put it.
    void expectPlaced(const char* when)
    {
        const PaneRects& r = frame().PaneLayout();
        EXPECT_EQ(pane("PixaltoMoLibrary")->geometry(), r.library) << when;
        EXPECT_EQ(pane("PixaltoMoCanvas")->geometry(), r.display) << when;
        EXPECT_EQ(edit()->geometry(), r.editArea) << when;
        EXPECT_EQ(pane("PixaltoMoCaption")->geometry(), r.caption) << when;
        EXPECT_EQ(pane("PixaltoMoProperty")->geometry(), r.properties) << when;
        EXPECT_EQ(frame().findChild<CMoScrollControl*>(QStringLiteral("TimelineScrollBar"))->geometry(), r.scrollBar)
            << when;
    }
    static void saveShot(QWidget* window, const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/app");
        QDir().mkpath(folder);
        window->grab().save(folder + QLatin1Char('/') + name);
    }
};

} // namespace

TEST_F(FramePaneLayout, ThePanesFillTheClientAreaAsLaidOut)
{
    ASSERT_TRUE(edit());
    const PaneRects& r = frame().PaneLayout();
    EXPECT_EQ(client()->height(), 920 - CCaptionBarManager::BarHeight() - CCaptionBarManager::Border());
    EXPECT_EQ(r.editArea.height(), 343);
    EXPECT_EQ(r.editArea.y() + r.editArea.height(), client()->height() - 17);
    EXPECT_EQ(r.library.width(), 456);
    expectPlaced("shown");
    EXPECT_FALSE(pane("PixaltoMoProperty")->isVisible());
    saveShot(&frame(), QStringLiteral("pane-layout.png"));

    frame().resize(1100, 800);
    QCoreApplication::processEvents();
    expectPlaced("resized");
    EXPECT_EQ(r.editArea.height(), client()->height() - 428);
}

TEST_F(FramePaneLayout, DraggingTheEditAreasTopEdgeMovesTheBorder)
{
    CEditWnd* area = edit();
    ASSERT_TRUE(area);
    const int top = area->geometry().top();
    const int x = area->width() / 2;
    // Pressed in the grip band, dragged 30 pixels up.
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(x, 2));
    ASSERT_TRUE(area->isResizing());
    QTest::mouseMove(area, QPoint(x, 2 - 30));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(x, 2 - 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(area->geometry().top(), top - 30);
    EXPECT_EQ(area->height(), 373);
    EXPECT_EQ(CWndLayoutManager::Instance().editHeight, 373);
    const QRect display = pane("PixaltoMoCanvas")->geometry();
    EXPECT_EQ(display.y() + display.height(), top - 30);
    expectPlaced("after the drag");
    // The next resize keeps the dragged height.
    frame().resize(1300, 920);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit()->height(), 373);
}

TEST_F(FramePaneLayout, DraggingTheLibrarysEdgeWidensItAndNarrowsTheDisplay)
{
    CPaneSplitterBand* b = band();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->isVisible());
    const QRect library = pane("PixaltoMoLibrary")->geometry();
    EXPECT_TRUE(b->geometry().contains(QPoint(library.x() + library.width(), library.center().y())));
    const QPoint at(b->width() / 2, b->height() / 2);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(b, at + QPoint(60, 0));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 0));
    EXPECT_EQ(pane("PixaltoMoLibrary")->width(), library.width() + 60);
    EXPECT_EQ(pane("PixaltoMoCanvas")->geometry().left(), library.width() + 60);
    EXPECT_EQ(CWndLayoutManager::Instance().libraryWidth, library.width() + 60);
    expectPlaced("after the drag");

    // Dragged far left it stops at the strip and a little of its content.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(b, at - QPoint(2000, 0));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at - QPoint(2000, 0));
    EXPECT_EQ(pane("PixaltoMoLibrary")->width(), CWndLayoutManager::Instance().MinLibraryWidth());
}

TEST_F(FramePaneLayout, TheContentPaneFoldsOnceAndARepeatedRequestChangesNothing)
{
    auto* library = qobject_cast<CLibraryWnd*>(pane("PixaltoMoLibrary"));
    ASSERT_TRUE(library);
    const int width = library->width();
    EXPECT_FALSE(frame().ShowContentPane(true)) << "already shown";
    EXPECT_EQ(library->width(), width);

    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_SHOW_CONTENT_PANE));
    EXPECT_FALSE(ReadShowTabpageContainer());
    EXPECT_EQ(library->width(), library->TabPage()->TitleWidth());
    EXPECT_FALSE(band()->isVisible());
    EXPECT_EQ(CWndLayoutManager::Instance().libraryWidth, width) << "a folded width is not remembered";
    EXPECT_TRUE(frame().HandleFrameMessage(1259, 0, 0));
    EXPECT_EQ(library->width(), library->TabPage()->TitleWidth());
    expectPlaced("folded");

    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_SHOW_CONTENT_PANE));
    EXPECT_TRUE(ReadShowTabpageContainer());
    EXPECT_EQ(library->width(), width);
    EXPECT_TRUE(band()->isVisible());
}

TEST_F(FramePaneLayout, TogglingThePropertiesPaneTwiceGivesTheWidthsBack)
{
    auto* captionWnd = frame().findChild<CCaptionWnd*>();
    ASSERT_TRUE(captionWnd);
    auto doc = CTDocument::GetAppDocument();
    while (doc->GetChildCount() < 2)
        doc->AddChild(CTDocument::CreateTrack(doc, false));
    const ElementPtr caption = CElementFactory::CreateCaptionElement(doc, doc->GetTrack(1));
    caption->SetBeginTime(0);
    caption->SetEndTime(5);
    caption->Select(1);
    caption->SetEditMode(1);
    doc->GetTrack(1)->AddChild(caption);
    doc->GetPlayheadItem()->time = 1;
    frame().UpdateCaptionEditor(false);
    ASSERT_TRUE(captionWnd->isVisible());
    const QRect display = pane("PixaltoMoCanvas")->geometry(), pane0 = captionWnd->geometry();
    EXPECT_EQ(display.y() + display.height(), pane0.y() - 1);

    auto* toggle = static_cast<CCaptionTextImageButton*>(frame().CaptionBar()->Button(CCaptionBarManager::Properties));
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_PROPERTIES_PANE));
    EXPECT_TRUE(pane("PixaltoMoProperty")->isVisible());
    EXPECT_TRUE(toggle->toggleState());
    EXPECT_EQ(pane("PixaltoMoCanvas")->width(), display.width() - 320);
    EXPECT_EQ(captionWnd->width(), pane0.width() - 320);
    EXPECT_EQ(pane("PixaltoMoProperty")->geometry().left(), display.x() + display.width() - 320);
    saveShot(&frame(), QStringLiteral("pane-layout-caption-properties.png"));
    // Through the message, as the caption bar's toggle sends it.
    EXPECT_TRUE(frame().HandleFrameMessage(1257, 0, 0));
    EXPECT_FALSE(pane("PixaltoMoProperty")->isVisible());
    EXPECT_FALSE(toggle->toggleState());
    EXPECT_EQ(pane("PixaltoMoCanvas")->geometry(), display);
    EXPECT_EQ(captionWnd->geometry(), pane0);

    // The caption pane's splitter message, then a resize that keeps the
    // pane open below the display area.
    const QPoint up(0, -40);
    EXPECT_TRUE(frame().HandleFrameMessage(1270, 0, reinterpret_cast<std::intptr_t>(&up)));
    EXPECT_EQ(captionWnd->geometry().top(), pane0.top() - 40);
    EXPECT_EQ(pane("PixaltoMoCanvas")->geometry().bottom(), pane0.top() - 40 - 2);
    frame().resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(captionWnd->isVisible());
    const QRect after = pane("PixaltoMoCanvas")->geometry();
    EXPECT_EQ(after.y() + after.height(), captionWnd->geometry().top() - 1);
    expectPlaced("caption pane open");
}

TEST_F(FramePaneLayout, TheEditorPanesTopEdgesMoveTheDisplayAreasBottom)
{
    auto doc = CTDocument::GetAppDocument();
    while (doc->GetChildCount() < 2)
        doc->AddChild(CTDocument::CreateTrack(doc, false));
    auto* captionWnd = frame().findChild<CCaptionWnd*>();
    ASSERT_TRUE(captionWnd);
    frame().ShowCaptionEditor(CElementFactory::CreateCaptionElement(doc, doc->GetTrack(1)), true);
    ASSERT_TRUE(captionWnd->isVisible());
    QRect pane0 = captionWnd->geometry();
    EXPECT_EQ(pane0.height(), 193);
    // The caption pane's own grip, dragged 30 pixels up.
    const int x = captionWnd->width() / 2;
    QTest::mousePress(captionWnd, Qt::LeftButton, Qt::NoModifier, QPoint(x, 2));
    ASSERT_TRUE(captionWnd->isResizing());
    QTest::mouseMove(captionWnd, QPoint(x, 2 - 30));
    QTest::mouseRelease(captionWnd, Qt::LeftButton, Qt::NoModifier, QPoint(x, 2 - 30));
    EXPECT_EQ(captionWnd->geometry().top(), pane0.top() - 30);
    EXPECT_EQ(captionWnd->geometry().bottom(), pane0.bottom());
    QRect display = pane("PixaltoMoCanvas")->geometry();
    EXPECT_EQ(display.y() + display.height(), pane0.top() - 30 - 1);
    frame().ShowCaptionEditor(nullptr, true);
    display = pane("PixaltoMoCanvas")->geometry();
    EXPECT_EQ(display.y() + display.height(), edit()->geometry().top()) << "the full height back";

    // The text pane tells its parent, the client area, how far its edge moved.
    CTextWnd* textWnd = nullptr;
    for (QWidget* w : frame().findChildren<QWidget*>())
        if (auto* t = dynamic_cast<CTextWnd*>(w))
            textWnd = t;
    ASSERT_TRUE(textWnd);
    frame().ShowTextEditor(CTText::Create(doc->GetTrack(1), doc, nullptr));
    ASSERT_TRUE(textWnd->isVisible());
    EXPECT_FALSE(captionWnd->isVisible());
    pane0 = textWnd->geometry();
    EXPECT_EQ(pane0.height(), 254);
    QPoint moved(0, 25);
    platform::sendMessage(textWnd->parentWidget(), WM_TEXTPANE_RESIZED, 0, reinterpret_cast<std::intptr_t>(&moved));
    EXPECT_EQ(textWnd->geometry().top(), pane0.top() + 25);
    display = pane("PixaltoMoCanvas")->geometry();
    EXPECT_EQ(display.y() + display.height(), pane0.top() + 25 - 1);
    expectPlaced("text pane open");
}

TEST_F(FramePaneLayout, AMinimisedWindowLaysNothingOutAndRemembersNothing)
{
    const PaneRects before = frame().PaneLayout();
    const CWndLayoutManager remembered = CWndLayoutManager::Instance();
    frame().showMinimized();
    ASSERT_TRUE(RunEventsUntil([&] { return frame().isMinimized(); }));
    frame().resize(1100, 780);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame().PaneLayout().editArea, before.editArea);
    EXPECT_EQ(frame().PaneLayout().library, before.library);
    EXPECT_EQ(CWndLayoutManager::Instance().restoredEditHeight, remembered.restoredEditHeight);
    EXPECT_EQ(CWndLayoutManager::Instance().editHeight, remembered.editHeight);
    frame().showNormal();
    ASSERT_TRUE(RunEventsUntil([&] { return !frame().isMinimized(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame().PaneLayout().editArea.width(), client()->width());
    expectPlaced("shown again");
}

namespace {
using FrameWithoutPanes = FrameTest;
} // namespace

TEST_F(FrameWithoutPanes, PaneMessagesChangeNothingWithoutThePanes)
{
    makeFrame();
    const QPoint offset(0, -40);
    const auto at = reinterpret_cast<std::intptr_t>(&offset);
    EXPECT_FALSE(frame().OnSplitEditArea(-40));
    EXPECT_FALSE(frame().OnSplitLibrary(40));
    EXPECT_FALSE(frame().OnSplitCaptionPane(-40));
    EXPECT_FALSE(frame().OnSplitTextPane(-40));
    EXPECT_FALSE(frame().ShowContentPane(false));
    for (unsigned message : {1227u, 1270u, 1272u})
        EXPECT_TRUE(frame().HandleFrameMessage(message, 0, at)) << message;
    EXPECT_TRUE(frame().HandleFrameMessage(1228, 0, 40));
    EXPECT_TRUE(frame().HandleFrameMessage(1259, 0, 0));
    EXPECT_TRUE(frame().HandleFrameMessage(1257, 0, 0));
    EXPECT_TRUE(ReadShowTabpageContainer());
    EXPECT_TRUE(frame().PaneLayout().editArea.isNull());
}
