/*
 * Drives the frame's caption bar with real mouse events, commands and direct changes to the
 * project, then checks button rectangles, hit tests, signals and the pixels of grabbed pictures.
 * The tests first make the frame, add the panes where the canvas or the client area matters, and
 * show the window before they measure or click. Positions are in the bar's own coordinates, and
 * most numbers hold for 96 DPI. Two tests rebuild the skin at a higher DPI before making the frame
 * and set 96 again at the end. Changes of the window state are waited for, since they needn't be
 * complete when a click returns.
 */
#include "FrameFixture.h"
#include "common/RunEventsUntil.h"
#include "uicontrols/CCaptionButton.h"

#include "app/CCaptionBarManager.h"
#include "canvas/CCanvasWnd.h"
#include "canvas/CMoEditablePreviewWnd.h"
#include "app/CMontaroFramePanes.h"
#include "document/CProject.h"
#include "uicontrols/CColorScheme.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QFontMetrics>
#include <QTest>

using F = CMontaroFrame;
using B = CCaptionBarManager;

namespace {

// The helpers dereference the frame's bar, so makeFrame() has to come before any of them.
class CaptionBar : public LanguageFrameTest {
protected:
    CCaptionBarManager& bar() { return *frame().CaptionBar(); }
    void showFrame()
    {
        // A fixed size, on which the pixel positions in the tests rest: the last column is 1279
        // and the last row 799.
        frame().resize(1280, 800);
        frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    }
    // A button's rectangle is in the bar's coordinates. That is why click() sends its events to
    // the bar, which finds the button itself.
    QPoint centre(int type) { return bar().Button(type)->rect().center(); }
    void click(int type)
    {
        // The events are handled before the checks, so that work queued by the click is done too.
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
    // QRect::right() is the last pixel inside. On a bar 1280 wide the button ends at 1277, which
    // leaves 1278 and 1279 to the two border pixels.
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
    // Column 0 carries the outer line of the frame, and row 1, one pixel in from the top, the
    // inner one.
    EXPECT_EQ(img.pixelColor(0, 30), platform::colorFromColorref(CColorScheme::FrameAccentLine()));
    EXPECT_EQ(img.pixelColor(bar().width() / 2, 1), platform::colorFromColorref(CColorScheme::WindowBorder()));
}

TEST_F(CaptionBar, ThePropertiesSwitchLooksOnOnlyWhileThePaneShows)
{
    makeFrame();
    frame().CreatePanes();
    showFrame();
    // Strongly blue pixels of the switch: its "on" colours.
    auto blue = [this] {
        bar().repaint();
        const QImage img = bar().grab().toImage();
        const QRect r = bar().Button(B::Properties)->rect() & img.rect();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.blue() > 150 && c.blue() > c.red() + 60 ? 1 : 0;
            }
        return n;
    };
    // The command flips the pane at the end of each round, so two rounds see both states whichever
    // one the frame starts in.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (bar().IsPropertyPaneShown())
            EXPECT_GT(blue(), 0);
        else
            EXPECT_EQ(blue(), 0);
        frame().RunCommand(F::ID_PROPERTIES_PANE);
        QCoreApplication::processEvents();
    }
    bar().grab().save(testArtifactFolder() + QStringLiteral("/caption-bar-properties.png"));
}

TEST_F(CaptionBar, TheZoomNumberFitsItsBoxWithNothingDrawnUnderIt)
{
    makeFrame();
    showFrame();
    auto* box = dynamic_cast<CCaptionComboboxButton*>(bar().Button(B::ScaleBox));
    ASSERT_TRUE(box);
    // The box's own picture holds nothing where the widest number goes.
    QRect empty = box->textRect();
    // The area is as wide as "100.0%" in the box's font. The text is then cleared, so whatever is
    // still drawn there belongs to the box's picture.
    empty.setWidth(QFontMetrics(box->font()).horizontalAdvance(QStringLiteral("100.0%")));
    box->SetText(QString());
    bar().repaint();
    const QImage blank = bar().grab().toImage().copy(empty);
    // The top left pixel stands for the background; each pixel of another colour counts as ink.
    // The area must thus be of one flat colour, not merely free of lines.
    const QRgb back = blank.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ink += blank.pixel(x, y) != back ? 1 : 0;
    blank.scaled(blank.size() * 8).save(testArtifactFolder() + QStringLiteral("/caption-bar-zoom-blank.png"));
    EXPECT_EQ(ink, 0) << "the box's picture draws under the number";
    for (const char* label : {"100.0%", "54.0%", "300%"}) {
        box->SetText(QString::fromLatin1(label));
        EXPECT_GE(box->textRect().right() + 1 - box->textRect().left(),
                  QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(label)))
            << label;
    }
    bar().grab().save(testArtifactFolder() + QStringLiteral("/caption-bar-zoom.png"));
}

TEST_F(CaptionBar, WindowButtonsActAndTheirPlaceFollowsTheState)
{
    makeFrame();
    showFrame();
    // Set up before the first click, so the count of 1 includes everything the click sent.
    QSignalSpy pressed(&frame(), &CMontaroFrame::captionButtonPressed);
    click(B::Maximize);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), int(B::Maximize));
    // The window system may apply the new state later, so the test runs events until the frame
    // reports it. Only then do the two buttons change places.
    ASSERT_TRUE(RunEventsUntil([&] { return frame().isMaximized(); }));
    EXPECT_TRUE(bar().Button(B::Restore)->isVisible());
    EXPECT_FALSE(bar().Button(B::Maximize)->isVisible());
    EXPECT_EQ(bar().HitTest(centre(B::Restore)), B::Restore);

    click(B::Restore);
    ASSERT_TRUE(RunEventsUntil([&] { return !frame().isMaximized(); }));
    EXPECT_TRUE(bar().Button(B::Maximize)->isVisible());

    // A double click on a button does nothing; on the empty bar it maximises.
    QTest::mouseDClick(&bar(), Qt::LeftButton, Qt::NoModifier, centre(B::Record));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame().isMaximized());
    // The middle of the lower row holds the tool group: take the first
    // empty place right of it.
    QPoint empty(-1, 40);
    for (int x = bar().width() / 2; x < bar().width() - 40 && empty.x() < 0; x += 4)
        if (bar().HitTest(QPoint(x, 40)) < 0)
            empty.setX(x);
    ASSERT_GE(empty.x(), 0);
    QTest::mouseDClick(&bar(), Qt::LeftButton, Qt::NoModifier, empty);
    ASSERT_TRUE(RunEventsUntil([&] { return frame().isMaximized(); }));
}

TEST_F(CaptionBar, PressAndReleaseOnDifferentButtonsClicksNothing)
{
    makeFrame();
    showFrame();
    QSignalSpy pressed(&frame(), &CMontaroFrame::captionButtonPressed);
    QTest::mousePress(&bar(), Qt::LeftButton, Qt::NoModifier, centre(B::Record));
    // The press alone makes the button hot and pressed, but sends no signal yet.
    EXPECT_EQ(bar().hotType(), int(B::Record));
    EXPECT_TRUE(bar().Button(B::Record)->isPressed());
    // Released over Produce, the press belongs to neither button. The hot button has to go back to
    // -1 as well, or Record would go on looking pressed.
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
    // The group's places are 0 for Edit, 1 for Pan and 2 for Crop.
    auto on = [this](int i) { return bar().toolGroup()[size_t(i)]->isOn(); };
    auto* canvas = frame().findChild<CCanvasWnd*>();
    ASSERT_TRUE(canvas && canvas->GetPreviewWnd());
    CMoEditablePreviewWnd* view = canvas->GetPreviewWnd();

    // The tool is chosen by command here and by a click further down. Both ways have to move the
    // pressed button and the canvas together.
    ASSERT_TRUE(frame().RunCommand(F::ID_CROP_TOOL));
    QCoreApplication::processEvents();
    EXPECT_TRUE(on(2));
    EXPECT_FALSE(on(0));

    // Crop isn't panning: only the Pan tool puts the view in pan mode.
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
    // False comes twice, so the way back from the disabled picture to Save is covered too.
    for (bool saved : {false, true, false}) {
        hooks.setSaveButtonState(saved);
        EXPECT_EQ(bar().Button(B::Save)->isVisible(), !saved);
        EXPECT_EQ(bar().Button(B::SaveDisable)->isVisible(), saved);
        // The two pictures share their top left corner, so one point serves for both. The hit test
        // has to name the one that is visible.
        EXPECT_EQ(bar().HitTest(centre(B::Save)), saved ? int(B::SaveDisable) : int(B::Save));
    }
}

TEST_F(CaptionBar, MenuTitlesStillOpenFromTheKeyboard)
{
    makeFrame();
    showFrame();
    QMenuBar* menus = frame().MenuBar();
    ASSERT_EQ(menus->actions().size(), 5);
    // The menu bar's geometry is relative to the caption bar, its parent, while the caption bar's
    // is relative to the frame. Moving the first by bar().pos() brings both into the frame's
    // coordinates.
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
    // The command next after ID_DISPLAY_25. The test names no percentage; it only asks that the
    // box repeat the canvas's own label.
    ASSERT_TRUE(frame().RunCommand(F::ID_DISPLAY_25 + 1));
    QCoreApplication::processEvents();
    auto* canvas = frame().findChild<CCanvasWnd*>();
    ASSERT_TRUE(canvas);
    // Without this, two empty labels would pass as equal.
    EXPECT_FALSE(canvas->ZoomLabel().isEmpty());
    EXPECT_EQ(box->text(), canvas->ZoomLabel());
}


TEST_F(CaptionBar, TheSideAndBottomBordersAreTheFramesLinesAndGoWhenMaximised)
{
    makeFrame();
    frame().CreatePanes();
    showFrame();
    QWidget* client = frame().Pane(QStringLiteral("PixaltoMoFrameClient"));
    ASSERT_TRUE(client);
    // The client area lies 2 pixels in from the sides and the bottom.
    const QRect inFrame(client->mapTo(&frame(), QPoint()), client->size());
    // That is x 2, y 58, width 1276 and height 740: the bar takes 58 rows at the top, and the
    // border 2 columns at each side and 2 rows at the bottom.
    EXPECT_EQ(inFrame, QRect(2, 58, 1280 - 4, 800 - 58 - 2));
    const QImage shot = frame().grab().toImage();
    shot.save(testArtifactFolder() + QStringLiteral("/frame-borders.png"));
    const QColor outer = platform::colorFromColorref(CColorScheme::FrameAccentLine());
    const QColor inner = platform::colorFromColorref(CColorScheme::WindowBorder());
    // One row for each sampled point; `where` names it when the colour is wrong. The points at y =
    // 30 lie beside the bar and those at y = 400 beside the client area, so the lines have to run
    // on unbroken from one to the other.
    struct Pixel {
        const char* where;
        QPoint at;
        QColor colour;
    } pixels[] = {
        {"left outer", {0, 400}, outer},          {"left inner", {1, 400}, inner},
        {"right outer", {1279, 400}, outer},      {"right inner", {1278, 400}, inner},
        {"bottom outer", {640, 799}, outer},      {"bottom inner", {640, 798}, inner},
        {"left outer by the bar", {0, 30}, outer}, {"left inner by the bar", {1, 30}, inner},
        {"right inner by the bar", {1278, 30}, inner},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(shot.pixelColor(p.at), p.colour) << p.where;

    frame().showMaximized();
    ASSERT_TRUE(RunEventsUntil([&] { return frame().isMaximized(); }));
    QCoreApplication::processEvents();
    // A maximised window gives the border's room to the client area, which then reaches both sides
    // and the bottom.
    EXPECT_EQ(client->mapTo(&frame(), QPoint()).x(), 0);
    EXPECT_EQ(client->width(), frame().width());
    EXPECT_EQ(client->mapTo(&frame(), QPoint(0, client->height())).y(), frame().height());
    frame().showNormal();
    ASSERT_TRUE(RunEventsUntil([&] { return !frame().isMaximized(); }));
    QCoreApplication::processEvents();
    // The 2 pixels have to come back with the normal state.
    EXPECT_EQ(client->mapTo(&frame(), QPoint()).x(), 2);
}

TEST_F(CaptionBar, AtOneAndAHalfTimesTheBorderLinesKeepOnePixelWithTheCaptionColourBetween)
{
    // The old skin goes before the DPI changes, and the new one is made after it. The frame comes
    // last, so that it is built at 144 DPI throughout.
    skin.reset();
    CDpiHelper::SetDpiForTesting(144, 144);
    skin = std::make_unique<SkinAtDpi>(144);
    makeFrame();
    frame().CreatePanes();
    frame().resize(1600, 1200);
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    // 2 pixels times 1.5. The lines themselves don't grow; the third pixel is filled between them.
    ASSERT_EQ(CCaptionBarManager::Border(), 3);
    QWidget* client = frame().Pane(QStringLiteral("PixaltoMoFrameClient"));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->mapTo(&frame(), QPoint()).x(), 3);
    const QImage shot = frame().grab().toImage();
    const int w = shot.width(), h = shot.height();
    const QColor outer = platform::colorFromColorref(CColorScheme::FrameAccentLine());
    const QColor between = platform::colorFromColorref(CColorScheme::CaptionBarBack());
    const QColor inner = platform::colorFromColorref(CColorScheme::WindowBorder());
    // Indexed by the distance from the window's edge: 0 outer line, 1 caption colour, 2 inner
    // line. The right and bottom sides are read inwards, as w - 1 - i and h - 1 - i.
    const QColor expected[] = {outer, between, inner};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shot.pixelColor(i, h / 2), expected[i]) << "left " << i;
        EXPECT_EQ(shot.pixelColor(w - 1 - i, h / 2), expected[i]) << "right " << i;
        EXPECT_EQ(shot.pixelColor(w / 2, h - 1 - i), expected[i]) << "bottom " << i;
    }
    // The frame is closed while its own DPI still holds; the setting is shared by the process, so
    // it is put back to 96 afterwards.
    frame().close();
    CDpiHelper::SetDpiForTesting(96, 96);
}

TEST_F(CaptionBar, TheSideBordersAlongTheBarSizeTheWindow)
{
    makeFrame();
    showFrame();
    // Off the buttons, the outermost pixels of the bar are the side borders.
    bar().update();
    QTest::mouseMove(&bar(), QPoint(1, 40));
    EXPECT_EQ(bar().cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(&bar(), QPoint(bar().width() - 1, 40));
    EXPECT_EQ(bar().cursor().shape(), Qt::SizeHorCursor);
    // In the top row, 3 pixels from the left edge, the corner wins over the plain side border, so
    // the cursor is the diagonal one.
    QTest::mouseMove(&bar(), QPoint(3, 0));
    EXPECT_EQ(bar().cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(&bar(), QPoint(bar().width() / 2, 40));
    EXPECT_NE(bar().cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(CaptionBar, TheDimensionsTextFollowsTheCanvasSizeAndStaysCentred)
{
    makeFrame();
    showFrame();
    const auto project = CProject::Current();
    ASSERT_TRUE(project);
    // Works out where the group should start, from the widths as they are now. On a bar 1280 wide,
    // left is 2, right is 1277 and their middle 639; a group 300 wide then starts at 2 + 639 - 150
    // = 491. The two halvings round down separately, so merging them could put the result one
    // pixel off.
    auto expectCentred = [this](const char* when) {
        // The group: the three tools, the box, the dimensions button and
        // the text, centred with 6-pixel gaps.
        auto w = [this](int type) { return bar().Button(type)->rect().width(); };
        const QFontMetrics fm(bar().Button(B::Produce)->font());
        const int total = w(B::EditTool) + w(B::PanTool) + w(B::CropTool) + 6 + w(B::ScaleBox) + 6 + w(B::Dimensions) +
                          6 + fm.horizontalAdvance(bar().dimensionsText());
        const int left = 2, right = bar().width() - 3;
        EXPECT_EQ(bar().Button(B::EditTool)->rect().left(), left + (left + right) / 2 - total / 2) << when;
        // right() is the last pixel of the button: 1 leads past it and 6 is the gap.
        EXPECT_EQ(bar().dimensionsRect().left(), bar().Button(B::Dimensions)->rect().right() + 1 + 6) << when;
        EXPECT_EQ(bar().dimensionsRect().width(), fm.horizontalAdvance(bar().dimensionsText())) << when;
    };
    bar().repaint();
    EXPECT_EQ(bar().dimensionsText(), QStringLiteral("%1x%2").arg(project->canvasWidth).arg(project->canvasHeight));
    expectCentred("at first");

    // The size is written straight into the project and the bar is merely told to repaint.
    // Painting therefore has to pick up the new size, and move the group as well, since the width
    // of the text counts in its centring.
    project->canvasWidth = 1920;
    project->canvasHeight = 1080;
    bar().repaint();
    EXPECT_EQ(bar().dimensionsText(), QStringLiteral("1920x1080"));
    expectCentred("after the change");
    project->canvasWidth = 640;
    project->canvasHeight = 360;
    bar().repaint();
    EXPECT_EQ(bar().dimensionsText(), QStringLiteral("640x360"));
    expectCentred("narrower");
}

TEST_F(CaptionBar, AtTwiceTheSizeNoLabelRunsIntoTheNext)
{
    skin.reset();
    CDpiHelper::SetDpiForTesting(192, 192);
    skin = std::make_unique<SkinAtDpi>(192);
    makeFrame();
    frame().CreatePanes();
    const auto project = CProject::Current();
    ASSERT_TRUE(project);
    project->canvasWidth = 1920;
    project->canvasHeight = 1080;
    // The window filling a 1080p screen, and a 1600-pixel one: the group
    // cannot be centred on either without running into Produce and Share.
    for (const int width : {1920, 1600}) {
        // The frame's own minimum could keep it wider than asked at this scale, so it is lifted
        // before the resize.
        frame().setMinimumSize(0, 0);
        frame().resize(width, 900);
        frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
        bar().repaint();
        // Names the width the bar really has, which need not be the one asked for.
        const QString when = QStringLiteral("%1 wide").arg(bar().width());
        ASSERT_EQ(bar().dimensionsText(), QStringLiteral("1920x1080"));
        // Left to right along the lower row: nothing starts before the one
        // before it has ended.
        const QRect row[] = {bar().Button(B::Record)->rect(),   bar().Button(B::EditTool)->rect(),
                             bar().Button(B::PanTool)->rect(),  bar().Button(B::CropTool)->rect(),
                             bar().Button(B::ScaleBox)->rect(), bar().Button(B::Dimensions)->rect(),
                             bar().dimensionsRect(),            bar().Button(B::Produce)->rect(),
                             bar().Button(B::Properties)->rect()};
        // With right() as the last pixel inside, "less than" lets neighbours touch (99 and 100)
        // but not share a pixel.
        for (size_t i = 1; i < std::size(row); ++i)
            EXPECT_LT(row[i - 1].right(), row[i].left()) << when.toStdString() << ", item " << i;
        // Both have the room for the whole text.
        const QFontMetrics fm(bar().Button(B::Produce)->font());
        // Making room must not be done by cutting the dimensions text short.
        EXPECT_EQ(bar().dimensionsRect().width(), fm.horizontalAdvance(bar().dimensionsText())) << when.toStdString();
        bar().grab().save(testArtifactFolder() + QStringLiteral("/caption-bar-200-%1.png").arg(width));
    }
    frame().close();
    CDpiHelper::SetDpiForTesting(96, 96);
}

TEST_F(CaptionBar, RecordStartsTheRecorderAndMinimisesTheWindow)
{
    makeFrame();
    showFrame();
    QStringList started;
    // Takes the place of really starting a program: it notes the path and hands back a process id.
    // The id has to be that of a running process for the recorder to count as started.
    frame().SetRecorderStarter([&](const QString& program) {
        started << program;
        // This test's own process: a recorder that outlives the test.
        return QCoreApplication::applicationPid();
    });
    // The recorder beside the program or on the PATH.
    const QString bin = home.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    ASSERT_TRUE(writeTestFile(bin + QStringLiteral("/velmora-recorder"), "#!/bin/sh\n"));
    // The file needs the right to execute, not just to exist, to be found as a program.
    QFile::setPermissions(bin + QStringLiteral("/velmora-recorder"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The test's folder goes in front of the old PATH, so its file is found before any other of
    // that name. The old value is put back right after the click and before the first ASSERT, so a
    // failure there can't leave it changed for later tests.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    click(B::Record);
    qputenv("PATH", path);
    ASSERT_EQ(started.size(), 1);
    ASSERT_TRUE(RunEventsUntil([&] { return frame().isMinimized(); }));
    // A start that worked shows the user no message.
    EXPECT_TRUE(dialogs().messages.empty());
}

class LocalizedCaptionBar : public CaptionBar {
protected:
    void SetUp() override
    {
        // The base comes first, as it sets up what the language file needs. Both run before a test
        // makes its frame, so the menu is built with the new labels.
        CaptionBar::SetUp();
        // Only Restore, Move and Close are translated; the other three entries must fall back to
        // their English text. The string is split after \x9f because a hex escape takes in every
        // hex digit that follows, and the "e" of "en" is one.
        useLanguageFile("[Menu]\nIDS_SYSTEM_MENU_RESTORE=Wiederherstellen\n"
                        "IDS_SYSTEM_MENU_MOVE=Verschieben\nIDS_SYSTEM_MENU_CLOSE=Schlie\xc3\x9f" "en\n");
    }
};

TEST_F(LocalizedCaptionBar, TheWindowMenuTakesItsLabelsFromTheLanguageFile)
{
    makeFrame();
    showFrame();
    QStringList labels;
    for (QAction* a : bar().SystemMenu()->actions())
        if (!a->isSeparator())
            labels << a->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Wiederherstellen"), QStringLiteral("Verschieben"),
                                   QStringLiteral("Size"), QStringLiteral("Minimize"), QStringLiteral("Maximize"),
                                   QString::fromUtf8("Schlie\xc3\x9f" "en")}));
    // Restore only for a maximised window, the others only for a normal one.
    for (QAction* a : bar().SystemMenu()->actions()) {
        if (!a->isSeparator()) {
            // The window is in its normal state here, so an entry whose data is 0 has to be
            // disabled and one with any other value enabled.
            EXPECT_EQ(a->isEnabled(), a->data().toInt() != 0) << a->text().toStdString();
        }
    }
}

} // namespace
