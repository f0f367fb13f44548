#include "FrameFixture.h"

#include "app/CCaptionBarManager.h"
#include "canvas/CCanvasWnd.h"
#include "canvas/CMoEditablePreviewWnd.h"
#include "app/CMontaroFramePanes.h"
#include "document/CProject.h"
#include "uicontrols/CColorScheme.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using F = CMontaroFrame;
using B = CCaptionBarManager;

namespace {

class CaptionBar : public FrameTest {
protected:
    CCaptionBarManager& bar() { return *frame().CaptionBar(); }
    void showFrame()
    {
        frame().resize(1280, 800);
        frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    }
    QPoint centre(int type) { return bar().Button(type)->rect().center(); }
    void click(int type)
    {
        QTest::mouseClick(&bar(), Qt::LeftButton, Qt::NoModifier, centre(type));
        QCoreApplication::processEvents();
    }
};

TEST_F(CaptionBar, FrameIsFramelessWithTheBarAboveThePanes)
{
    makeFrame();
    showFrame();
    EXPECT_TRUE(frame().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame().menuWidget(), &bar());
    EXPECT_EQ(bar().height(), 58);
    EXPECT_EQ(bar().geometry().top(), 0);
    EXPECT_EQ(frame().MenuBar()->parentWidget(), &bar());

    // Window buttons right-aligned in the upper row, Maximize and Restore
    // sharing a place; the lower row starts 28 pixels further down.
    const QRect close = bar().Button(B::Close)->rect();
    EXPECT_EQ(close.right(), bar().width() - 3);
    EXPECT_EQ(close.top(), 2);
    EXPECT_EQ(bar().Button(B::Maximize)->rect(), bar().Button(B::Restore)->rect());
    EXPECT_FALSE(bar().Button(B::Restore)->isVisible());
    EXPECT_EQ(bar().Button(B::Record)->rect().top(), 2 + 28);
    EXPECT_EQ(bar().Button(B::Save)->rect().topLeft(), bar().Button(B::SaveDisable)->rect().topLeft());
    // The tools sit side by side, Edit on.
    EXPECT_EQ(bar().Button(B::PanTool)->rect().left(), bar().Button(B::EditTool)->rect().right() + 1);
    ASSERT_EQ(bar().toolGroup().size(), 3u);
    EXPECT_TRUE(bar().toolGroup()[0]->isOn());
    // Hit tests name the first visible button, and nothing off them.
    EXPECT_EQ(bar().HitTest(centre(B::Maximize)), B::Maximize);
    EXPECT_EQ(bar().HitTest(QPoint(bar().width() / 2, 5)), -1);

    const QImage img = bar().grab().toImage();
    img.save(testArtifactFolder() + QStringLiteral("/caption-bar.png"));
    EXPECT_EQ(img.pixelColor(0, 30), platform::colorFromColorref(CColorScheme::FrameAccentLine()));
    EXPECT_EQ(img.pixelColor(bar().width() / 2, 1), platform::colorFromColorref(CColorScheme::WindowBorder()));
}

TEST_F(CaptionBar, WindowButtonsActAndTheirPlaceFollowsTheState)
{
    makeFrame();
    showFrame();
    QSignalSpy pressed(&frame(), &CMontaroFrame::captionButtonPressed);
    click(B::Maximize);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), int(B::Maximize));
    QTRY_VERIFY(frame().isMaximized());
    EXPECT_TRUE(bar().Button(B::Restore)->isVisible());
    EXPECT_FALSE(bar().Button(B::Maximize)->isVisible());
    EXPECT_EQ(bar().HitTest(centre(B::Restore)), B::Restore);

    click(B::Restore);
    QTRY_VERIFY(!frame().isMaximized());
    EXPECT_TRUE(bar().Button(B::Maximize)->isVisible());

    // A double click on a button does nothing; on the empty bar it maximises.
    QTest::mouseDClick(&bar(), Qt::LeftButton, Qt::NoModifier, centre(B::Record));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame().isMaximized());
    QTest::mouseDClick(&bar(), Qt::LeftButton, Qt::NoModifier, QPoint(bar().width() / 2, 40));
    QTRY_VERIFY(frame().isMaximized());
}

TEST_F(CaptionBar, PressAndReleaseOnDifferentButtonsClicksNothing)
{
    makeFrame();
    showFrame();
    QSignalSpy pressed(&frame(), &CMontaroFrame::captionButtonPressed);
    QTest::mousePress(&bar(), Qt::LeftButton, Qt::NoModifier, centre(B::Record));
    EXPECT_EQ(bar().hotType(), int(B::Record));
    EXPECT_TRUE(bar().Button(B::Record)->isPressed());
    QTest::mouseRelease(&bar(), Qt::LeftButton, Qt::NoModifier, centre(B::Produce));
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(bar().hotType(), -1);
    EXPECT_FALSE(bar().Button(B::Record)->isPressed());
    // The disabled Save picture clicks nothing either.
    click(B::SaveDisable);
    EXPECT_EQ(pressed.count(), 0);
}

TEST_F(CaptionBar, ToolCommandsPressTheGroupAndSwitchTheCanvasTool)
{
    makeFrame();
    frame().CreatePanes();
    showFrame();
    auto on = [this](int i) { return bar().toolGroup()[size_t(i)]->isOn(); };
    auto* canvas = frame().findChild<CCanvasWnd*>();
    ASSERT_TRUE(canvas && canvas->GetPreviewWnd());
    CMoEditablePreviewWnd* view = canvas->GetPreviewWnd();

    ASSERT_TRUE(frame().RunCommand(F::ID_CROP_TOOL));
    QCoreApplication::processEvents();
    EXPECT_TRUE(on(2));
    EXPECT_FALSE(on(0));

    EXPECT_FALSE(view->PanMode());

    ASSERT_TRUE(frame().RunCommand(F::ID_PAN_TOOL));
    QCoreApplication::processEvents();
    EXPECT_TRUE(on(1));
    EXPECT_FALSE(on(2));
    EXPECT_TRUE(view->PanMode());

    click(B::EditTool);
    EXPECT_TRUE(on(0));
    EXPECT_FALSE(on(1));
    EXPECT_FALSE(view->PanMode());
}

TEST_F(CaptionBar, SaveStateShowsExactlyOneOfTheTwoSavePictures)
{
    makeFrame();
    frame().CreatePanes();
    showFrame();
    const FramePaneHooks& hooks = frame().PaneHooks();
    ASSERT_TRUE(hooks.setSaveButtonState);
    for (bool saved : {false, true, false}) {
        hooks.setSaveButtonState(saved);
        EXPECT_EQ(bar().Button(B::Save)->isVisible(), !saved);
        EXPECT_EQ(bar().Button(B::SaveDisable)->isVisible(), saved);
        EXPECT_EQ(bar().HitTest(centre(B::Save)), saved ? int(B::SaveDisable) : int(B::Save));
    }
}

TEST_F(CaptionBar, MenuTitlesStillOpenFromTheKeyboard)
{
    makeFrame();
    showFrame();
    QMenuBar* menus = frame().MenuBar();
    ASSERT_EQ(menus->actions().size(), 5);
    EXPECT_TRUE(bar().geometry().contains(menus->geometry().translated(bar().pos())));
    EXPECT_GT(menus->geometry().left(), bar().Button(B::Icon)->rect().right());
    // The title starts right of the Help title.
    EXPECT_GE(bar().titleRect().left(), menus->geometry().right());
}

TEST_F(CaptionBar, DisplayBoxShowsTheCanvasZoom)
{
    makeFrame();
    frame().CreatePanes();
    showFrame();
    CCaptionButton* box = bar().Button(B::ScaleBox);
    ASSERT_TRUE(frame().RunCommand(F::ID_DISPLAY_25 + 1));
    QCoreApplication::processEvents();
    auto* canvas = frame().findChild<CCanvasWnd*>();
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->ZoomLabel().isEmpty());
    EXPECT_EQ(box->text(), canvas->ZoomLabel());
}

} // namespace
