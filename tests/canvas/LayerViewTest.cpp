/*
 * Tests the canvas view on its own: scroll and zoom geometry, the routing of wheel, arrow keys and
 * clicks, and the pixels it paints. A rig joins the view to a stack of pictures, a project and a
 * parent that collects posted messages. Tests that need layers add their elements first, then call
 * Build to hand the layer manager to the renderer, set the zoom, and act. Table tests make a new
 * rig for each case, so no zoom, selection or message carries over.
 */
#include "CanvasFixtures.h"

#include "composition/GeneratedMedia.h"
#include "document/DocumentQueries.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ViewRig {
    ViewRig(QSize canvas, QSize client, int tracks = 2) : stack(tracks, canvas)
    {
        CColorScheme::FillDarkTheme();
        project = MakeProject(canvas);
        parent.resize(client);
        view = new CMoLayerView(&parent);
        view->resize(client);
        LayerViewServices s;
        s.document = [doc = stack.doc.doc] { return doc; };
        s.project = [p = project] { return p; };
        s.zoomChosen = [this](const ScaleChoice& c) { chosen.push_back(c.text); };
        view->SetServices(std::move(s));
        renderer = std::make_shared<CMoLayerRenderer>();
        view->SetRenderer(renderer);
        parent.show();
    }
    // Takes the stack as it stands, so elements are added before this call. Select and Selected
    // use the manager set here and must not run earlier.
    void Build()
    {
        manager = stack.Build();
        renderer->SetLayerManager(manager);
    }
    RecordingTool* InstallTool()
    {
        auto tool = std::make_unique<RecordingTool>();
        RecordingTool* raw = tool.get();
        view->SetTool(std::move(tool));
        return raw;
    }
    // Flushes what was posted and forgets every message so far.
    void Settle()
    {
        // Events are run before the list is cleared; the other way round, a message still in the
        // queue would arrive later and be counted for the next step.
        QCoreApplication::processEvents();
        parent.messages.clear();
    }
    int StaleCount()
    {
        QCoreApplication::processEvents();
        return parent.Count(CMoLayerView::kOutlinesStaleMessage);
    }
    // Selects in the document and in the layer manager, which keep their selections separately;
    // the tests check both after a click.
    void Select(const ElementPtr& element)
    {
        DocumentQueries::SelectOnly(*stack.doc.doc, element);
        manager->SelectLayerByElement(element.get());
    }
    LayerKey Selected() { return manager->GetSelectedLayerIndex(); }

    PictureStack stack;
    std::shared_ptr<CProject> project;
    MessageParent parent;
    CMoLayerView* view = nullptr;
    std::shared_ptr<CMoLayerRenderer> renderer;
    LayerManagerPtr manager;
    std::vector<QString> chosen;
};

} // namespace

TEST(LayerView, ScrollRangeCentresTheCanvasInNarrowAndWideWindows)
{
    struct Case {
        const char* name;
        int zoom;
        QSize client;
        LayerViewScrollRange range;
        QPoint scroll;
        QRect canvas;
    };
    // Each range reads left, top, right, bottom. A canvas of 1920 in a client of 1000 overflows by
    // 920, so it scrolls from 0 to 920 and starts in the middle at 460. In a client of 2400 both
    // ends are (1920 - 2400) / 2 = -240, which leaves nothing to scroll. The canvas corner is the
    // scroll position with its sign turned round.
    const Case cases[] = {
        {"narrower than the canvas", 10000, {1000, 600}, {0, 0, 920, 480}, {460, 240}, {-460, -240, 1920, 1080}},
        {"wider than the canvas", 10000, {2400, 1400}, {-240, -160, -240, -160}, {-240, -160}, {240, 160, 1920, 1080}},
        {"wide but low", 10000, {2400, 600}, {-240, 0, -240, 480}, {-240, 240}, {240, -240, 1920, 1080}},
        // 1920 x 0.5104 is 979.97 and 1080 x 0.5104 is 551.2: rounded to
        // the nearest pixel, not truncated.
        {"fitted", 5104, {1000, 600}, {-10, -24, -10, -24}, {-10, -24}, {10, 24, 980, 551}},
    };
    for (const Case& c : cases) {
        ViewRig rig({1920, 1080}, c.client);
        rig.view->SetZoom(c.zoom);
        EXPECT_EQ(rig.view->ScrollRange(), c.range) << c.name;
        EXPECT_EQ(rig.view->ScrollPosition(), c.scroll) << c.name;
        EXPECT_EQ(rig.view->CanvasRect(), c.canvas) << c.name;
        // The canvas origin lands on the canvas rectangle's corner and back.
        EXPECT_EQ(rig.view->CanvasToView(QPointF(0, 0)), QPointF(c.canvas.topLeft())) << c.name;
        // Goes through a division by the zoom, hence a small tolerance in place of an exact
        // comparison.
        const QPointF back = rig.view->ViewToCanvas(c.canvas.topLeft());
        EXPECT_NEAR(back.x(), 0.0, 1e-9) << c.name;
        EXPECT_NEAR(back.y(), 0.0, 1e-9) << c.name;
    }
}

TEST(LayerView, SetZoomWithTheCurrentValueDoesNothing)
{
    ViewRig rig({1920, 1080}, {1000, 600});
    // This first call counts as a change, as the view starts at 1/1 and compares numerator and
    // denominator, not their quotient. The real check is the second call with the same value.
    rig.view->SetZoom(10000);
    EXPECT_EQ(rig.StaleCount(), 1) << "1/1 is not 10000/10000";
    rig.Settle();
    const int repaints = rig.view->RepaintRequests();
    rig.view->SetZoom(10000);
    EXPECT_EQ(rig.StaleCount(), 0);
    EXPECT_EQ(rig.view->RepaintRequests(), repaints);

    rig.view->PanBy(30, 0);
    rig.view->SetZoom(5000);
    EXPECT_EQ(rig.StaleCount(), 1);
    EXPECT_EQ(rig.view->ZoomNumerator(), 5000);
    EXPECT_EQ(rig.view->ZoomDenominator(), 10000);
    // At 50 % the canvas is 960 x 540, so the centred position is (960 - 1000) / 2 = -20 and (540
    // - 600) / 2 = -30. The pan of 30 is kept apart and does not show in this value.
    EXPECT_EQ(rig.view->ScrollPosition(), QPoint(-20, -30)) << "re-centred; the pan stays";
}

TEST(LayerView, TheWheelStepsOneChoicePerMessageAndStopsAtTheEnds)
{
    struct Case {
        const char* name;
        // While fit is set the step starts from fitPercent and not from the choice startId names:
        // from 51 the neighbours are 60 and 50, though choice 8 is 100 %. The field posted is the
        // number of stale-outline messages, 0 where the list ends.
        int fit, fitPercent, startId, delta, percent, posted;
    };
    const Case cases[] = {
        {"up from 100 %", 0, 0, 8, 120, 125, 1},
        {"a turn of eight notches is still one step", 0, 0, 8, 960, 125, 1},
        {"down from 100 %", 0, 0, 8, -120, 85, 1},
        {"up at 300 %", 0, 0, 14, 120, 300, 0},
        {"down at 10 %", 0, 0, 1, -120, 10, 0},
        {"up from a fit of 51 %", 1, 51, 8, 120, 60, 1},
        {"down from a fit of 51 %", 1, 51, 8, -120, 50, 1},
    };
    for (const Case& c : cases) {
        ViewRig rig({1920, 1080}, {1000, 600});
        rig.project->fitFlag = c.fit;
        rig.project->fitPercent = c.fitPercent;
        rig.project->SetScaleChoice(FindScaleChoice(c.startId));
        // 5104 is the exact zoom behind a fit shown as 51 %; a listed choice is its percent times
        // 100.
        rig.view->SetZoom(c.fit ? 5104 : FindScaleChoice(c.startId).percent * 100);
        rig.Settle();
        SendWheel(rig.view, c.delta);
        EXPECT_EQ(rig.view->ZoomNumerator(), c.percent * 100) << c.name;
        EXPECT_EQ(rig.project->scaleChoice.percent, c.percent) << c.name;
        // A wheel step ends the fit, so the project must not keep the flag.
        EXPECT_EQ(rig.project->fitFlag, 0) << c.name;
        EXPECT_EQ(rig.StaleCount(), c.posted) << c.name;
        // The choice is reported once even at the ends of the list, where the zoom stays the same
        // and no outlines go stale.
        ASSERT_EQ(rig.chosen.size(), 1u) << c.name;
        EXPECT_EQ(rig.chosen[0], QStringLiteral("%1%").arg(c.percent)) << c.name;
    }
}

TEST(LayerView, CtrlWithTheWheelNeverZooms)
{
    ViewRig rig({200, 100}, {200, 100});
    auto clip = rig.stack.Add(1, {40, 40}, Qt::red);
    rig.Build();
    rig.view->SetZoom(10000);
    const int zoom = rig.view->ZoomNumerator();

    SendWheel(rig.view, 120, Qt::ControlModifier);
    EXPECT_EQ(rig.view->ZoomNumerator(), zoom) << "no tool";

    RecordingTool* tool = rig.InstallTool();
    SendWheel(rig.view, 120, Qt::ControlModifier);
    EXPECT_EQ(tool->wheels, 0) << "nothing selected: the tool is not asked";
    EXPECT_EQ(rig.view->ZoomNumerator(), zoom);

    rig.Select(clip);
    // A tool that declines the wheel with 0 must not make the view fall back to zooming; both
    // answers end the same way.
    for (int take : {0, 1}) {
        tool->takeWheel = take;
        SendWheel(rig.view, -120, Qt::ControlModifier);
        EXPECT_EQ(rig.view->ZoomNumerator(), zoom) << "tool answered " << take;
    }
    // One for each turn made with a selection; the earlier turn without one was not passed on.
    EXPECT_EQ(tool->wheels, 2);
    EXPECT_TRUE(rig.chosen.empty());
}

TEST(LayerView, OnlyPlainAndCtrlArrowsReachTheTool)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool selected;
        bool reaches;
    };
    // Shift keeps an arrow from the tool, alone or together with Ctrl. The last case differs from
    // the first only in having no selection.
    const Case cases[] = {
        {Qt::Key_Left, {}, true, true},
        {Qt::Key_Down, Qt::ControlModifier, true, true},
        {Qt::Key_Right, Qt::ShiftModifier, true, false},
        {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, true, false},
        {Qt::Key_A, {}, true, false},
        {Qt::Key_Left, {}, false, false},
    };
    for (const Case& c : cases) {
        ViewRig rig({200, 100}, {200, 100});
        auto clip = rig.stack.Add(1, {40, 40}, Qt::red);
        rig.Build();
        RecordingTool* tool = rig.InstallTool();
        if (c.selected)
            rig.Select(clip);
        QTest::keyPress(rig.view, c.key, c.modifiers);
        // The release is filtered by the same rule as the press, so a tool never sees one without
        // the other in these cases.
        QTest::keyRelease(rig.view, c.key, c.modifiers);
        EXPECT_EQ(tool->keysDown, c.reaches ? 1 : 0) << c.key << " " << int(c.modifiers);
        EXPECT_EQ(tool->keysUp, c.reaches ? 1 : 0) << c.key << " " << int(c.modifiers);
    }
}

TEST(LayerView, AClickOnEmptyCanvasClearsTheSelectionAndALockedElementSendsNothing)
{
    // Canvas and client are the same size, so at 100 % view and canvas coordinates agree. The
    // centred 40 x 40 picture covers x 80 to 119 and y 30 to 69, the 160 x 80 one x 20 to 179 and
    // y 10 to 89.
    ViewRig rig({200, 100}, {200, 100});
    auto free = rig.stack.Add(1, {40, 40}, Qt::red);
    auto locked = rig.stack.Add(2, {160, 80}, Qt::blue);
    locked->SetLocked(1);
    rig.Build();
    rig.view->SetZoom(10000);
    RecordingTool* tool = rig.InstallTool();
    rig.Select(free);
    rig.Settle();

    // Inside the locked picture only: the document refuses, nothing moves.
    QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 0);
    // Layer tracks count the other way from the tracks given to Add: with two tracks, Add's track
    // 1 is the upper one and becomes layer track 1, and track 2 becomes layer track 0.
    EXPECT_EQ(rig.Selected(), MakeLayerKey(1, 0));
    EXPECT_TRUE(free->IsSelected());
    // The tool is offered the press first, and the view looks for a layer only after the tool has
    // declined.
    EXPECT_EQ(tool->presses, 1);

    // Outside every picture.
    QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(4, 2));
    ASSERT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 1);
    // Track and index are both -1 when the click selects no layer.
    EXPECT_EQ(rig.parent.messages.back().wParam, -1);
    EXPECT_EQ(rig.parent.messages.back().lParam, -1);
    EXPECT_EQ(rig.Selected(), kNoLayerKey);
    EXPECT_FALSE(free->IsSelected());

    // A tool that takes the press leaves the selection to itself.
    rig.Select(free);
    rig.Settle();
    tool->takePress = 1;
    QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(4, 2));
    EXPECT_EQ(rig.parent.messages.size(), 0u);
    EXPECT_EQ(rig.Selected(), MakeLayerKey(1, 0));
}

TEST(LayerView, TheHigherTrackWinsWhereLayersOverlap)
{
    // A small picture on the upper track over a large one below, both
    // centred; the view shows the canvas at 100 % without scrolling.
    struct Case {
        const char* name;
        int selected; // 0 none, 1 the upper picture, 2 the lower one
        QPoint click;
        int track; // the selected container after the click; -2: no message
    };
    // A selected layer keeps a click within four pixels of its edge. The upper picture ends before
    // x = 120, so 123 still belongs to it, while 124 and 125 go to the lower picture. Without a
    // selected layer in the way, the upper track is found first.
    const Case cases[] = {
        {"lower selected, click on both", 2, {100, 50}, 1},
        {"upper selected, click on both", 1, {100, 50}, -2},
        {"lower selected, click on it alone", 2, {30, 50}, -2},
        {"upper selected, click on the lower alone", 1, {30, 50}, 0},
        {"nothing selected, click on both", 0, {100, 50}, 1},
        {"upper selected, within the four-pixel margin", 1, {123, 50}, -2},
        {"upper selected, on the margin's edge", 1, {124, 50}, 0},
        {"upper selected, beyond the margin", 1, {125, 50}, 0},
    };
    for (const Case& c : cases) {
        ViewRig rig({200, 100}, {200, 100});
        auto upper = rig.stack.Add(1, {40, 40}, Qt::red);
        auto lower = rig.stack.Add(2, {160, 80}, Qt::blue);
        rig.Build();
        rig.view->SetZoom(10000);
        rig.InstallTool();
        if (c.selected)
            rig.Select(c.selected == 1 ? upper : lower);
        rig.Settle();
        QTest::mouseClick(rig.view, Qt::LeftButton, {}, c.click);
        // The value -2 marks a case without a message and is kept apart from -1, which a message
        // carries when nothing was hit.
        if (c.track == -2) {
            EXPECT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 0) << c.name;
            continue;
        }
        ASSERT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 1) << c.name;
        EXPECT_EQ(rig.parent.messages.back().wParam, c.track) << c.name;
        EXPECT_EQ(rig.parent.messages.back().lParam, 0) << c.name;
        EXPECT_EQ(rig.Selected(), MakeLayerKey(c.track, 0)) << c.name;
        EXPECT_TRUE((c.track == 1 ? upper : lower)->IsSelected()) << c.name;
        EXPECT_FALSE((c.track == 1 ? lower : upper)->IsSelected()) << c.name;
    }
}

TEST(LayerView, ALayerStillWithoutItsPictureHidesTheLayersBelowFromClicks)
{
    ViewRig rig({200, 100}, {200, 100});
    // A video whose frame has not been decoded, on the upper track.
    rig.stack.doc.Clip(1, 0, 10, ElementTypeCode::Video);
    auto lower = rig.stack.Add(2, {160, 80}, Qt::blue);
    rig.Build();
    rig.view->SetZoom(10000);
    rig.InstallTool();
    ASSERT_EQ(rig.manager->IsLayerReady(MakeLayerKey(1, 0)), 0);
    // The search ends at the unfinished layer and gives no key, even though the lower picture
    // covers this point.
    EXPECT_EQ(rig.view->HitTestLayers(QPoint(30, 50)), kNoLayerKey);
    QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 0);
    EXPECT_FALSE(lower->IsSelected());
    // Selected already, it stays selected under the point.
    rig.Select(lower);
    // The selected layer is tried before the stack is searched, so the unfinished video above does
    // not take the selection away.
    QTest::mouseClick(rig.view, Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(rig.parent.Count(CMoLayerView::kLayerClickedMessage), 0);
    EXPECT_TRUE(lower->IsSelected());
    EXPECT_EQ(rig.Selected(), MakeLayerKey(0, 0));

    // Once its frame is there, the lower picture is reachable where the
    // video does not cover it.
    rig.manager->SetLayerImages(SolidPicture(40, 40, Qt::green), pimage::CDIBRef(), 1, 0.0);
    // x = 170 is still inside the lower picture, which runs from 20 to 179.
    EXPECT_EQ(rig.view->HitTestLayers(QPoint(170, 50)), MakeLayerKey(0, 0));
}

TEST(LayerView, TheComposedFrameShowsUprightAtTheFittedZoomWithAPan)
{
    // One frame of a generated clip: red, green, blue and white quarters.
    GeneratedMedia media;
    // FFV1 is lossless and the pixel format stays RGB, so the decoded quarters have exact colours
    // and the tolerances below need only cover the painting.
    const QString clip = media.Make(
        QStringLiteral("quarters.mkv"),
        {"-f", "lavfi", "-i", "color=c=red:s=1920x1080:d=1", "-vf",
         "drawbox=x=960:y=0:w=960:h=540:color=lime:t=fill,drawbox=x=0:y=540:w=960:h=540:color=blue:t=fill,"
         "drawbox=x=960:y=540:w=960:h=540:color=white:t=fill",
         "-frames:v", "1", "-c:v", "ffv1", "-pix_fmt", "bgr0"});
    ASSERT_FALSE(clip.isEmpty());
    const std::vector<QByteArray> frames = DecodeFramesBgra(clip, 1920, 1080);
    ASSERT_EQ(frames.size(), 1u);
    pimage::CreateDIBFactory();
    pimage::CDIBRef picture = pimage::GetDIBFactoryHandle()->GetDIB(1920, 1080, 32);
    for (int y = 0; y < 1080; ++y) // the picture's first row is its bottom row
        std::memcpy(picture->GetRow(1079 - y), frames[0].constData() + std::size_t(y) * 1920 * 4, 1920 * 4);

    ViewRig rig({1920, 1080}, {1000, 600}, 1);
    auto element = rig.stack.doc.Clip(1, 0, 10, ElementTypeCode::Image);
    rig.stack.pictures[element.get()] = picture;
    rig.Build();
    rig.view->SetZoom(5104);
    // The fitted canvas sits at (10, 24); the pan moves its corner to (40, 9).
    rig.view->PanBy(30, -15);
    const QImage shown = rig.view->grab().toImage();
    KeepArtifact(QStringLiteral("layer-view-51-percent-panned"), shown);
    EXPECT_EQ(rig.view->CanvasRect(), QRect(40, 9, 980, 551));

    struct Probe {
        QPointF canvas;
        QColor colour;
    };
    // The centre of each quarter, well away from the borders where scaling mixes colours. A
    // picture upside down would swap red with blue and green with white.
    const Probe probes[] = {
        {{480, 270}, Qt::red}, {{1440, 270}, QColor(0, 255, 0)}, {{480, 810}, Qt::blue}, {{1440, 810}, Qt::white}};
    for (const Probe& p : probes) {
        const QPoint at = rig.view->CanvasToView(p.canvas).toPoint();
        ExpectPixel(shown, at.x(), at.y(), p.colour, 3);
    }
    // Left of the canvas the view's background shades the black project
    // background at 90 %.
    const QColor back = CanvasViewBackColor();
    ExpectPixel(shown, 20, 300, QColor(int(back.red() * 0.9), int(back.green() * 0.9), int(back.blue() * 0.9)), 2);
    // The outline lies on the canvas edge; full screen leaves it out.
    ExpectPixel(shown, 40, 300, CanvasOutlineColor(), 2);
    // The same pixel is read again without the outline. Its row lies at about (300 - 9) / 0.5104 =
    // 570 on the canvas, below the middle at 540, so the blue quarter has to show.
    rig.view->SetShownFullScreen(true);
    const QImage full = rig.view->grab().toImage();
    ExpectPixel(full, 40, 300, Qt::blue, 3);
}

TEST(LayerView, WhatALayerPlacesOutsideTheCanvasShowsAtATenth)
{
    // The client is larger than the canvas by 100 each way, which leaves a border of 50 pixels on
    // every side for the part outside.
    ViewRig rig({200, 100}, {300, 200}, 1);
    auto element = rig.stack.Add(1, {200, 100}, Qt::white);
    rig.Build();
    // Changed after Build and without a second one, so the paint has to read the transform as it
    // is now.
    element->GetController()->GetImageProperty()->transform.xOffset = 150; // half of it to the right
    rig.view->SetZoom(10000);
    const QImage shown = rig.view->grab().toImage();
    const QRect canvas = rig.view->CanvasRect();
    ASSERT_EQ(canvas, QRect(50, 50, 200, 100));
    const QColor back = CanvasViewBackColor();
    // Inside the canvas the picture is as it is; beyond its right edge a
    // tenth of white shows through the shading.
    ExpectPixel(shown, 240, 100, Qt::white, 2);
    // The canvas ends at x = 250, so 240 is inside and 280 outside. A tenth of white is 25.5,
    // added to nine tenths of the view's colour; int() cuts the fraction off, which the tolerance
    // of 2 absorbs.
    ExpectPixel(shown, 280, 100,
                QColor(int(back.red() * 0.9 + 25.5), int(back.green() * 0.9 + 25.5), int(back.blue() * 0.9 + 25.5)), 2);
}
