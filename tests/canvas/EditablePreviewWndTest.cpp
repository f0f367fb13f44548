/*
 * Tests the view that both edits and plays: who gets the mouse among playback, the hand and the
 * tool, and when a paint may show a frame the controller has already composed. A fixture joins the
 * view, a controller on a fake player, a recording tool and a clock that moves only in Step. Two
 * counters carry most checks: ComposedPaints rises when a paint composes the picture itself,
 * FinishedPaints when it shows a ready frame. Tests that need a ready frame keep to one order,
 * which is a grab while stopped to hand over the layout, then Play, then Step.
 */
#include "CanvasFixtures.h"

#include "canvas/CMoEditablePreviewWnd.h"
#include "composition/FakePlayer.h"
#include "model/CTDocument.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Window {
    Window()
    {
        pimage::CreateDIBFactory();
        project = MakeProject(QSize(160, 90));
        // The lowest byte is red: 0x33 gives 51, 0x66 gives green 102 and 0x99 gives blue 153.
        // Three different channels make a swap of red and blue visible.
        project->backgroundColor = 0x996633; // 51, 102, 153
        parent.resize(160, 90);
        view = new CMoEditablePreviewWnd(&parent);
        view->resize(160, 90);
        LayerViewServices s;
        s.project = [p = project] { return p; };
        view->SetServices(std::move(s));
        auto owned = std::make_unique<RecordingTool>();
        // The plain pointer is taken before ownership moves to the view, and it is good only as
        // long as the view keeps this tool.
        tool = owned.get();
        view->SetTool(std::move(owned));
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(new FakePlayer());
        PreviewControllerServices c;
        c.holder = std::make_shared<CPreviewEngineHolder>(player);
        c.clockThread = false;
        // The controller gets its own share of the clock. The member is declared after the
        // controller and so is destroyed before it, but the value lives on while the callback
        // does.
        c.clock = [now = now] { return now->load(); };
        c.audio = false;
        c.frameRate = [] { return 30.0; };
        controller = std::make_shared<CMoEditablePreviewController>(c);
        controller->Init();
        controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        // The view paints with the controller's own renderer, so both work on the same layer
        // stack.
        view->SetRenderer(controller->GetRenderer());
        view->SetController(controller);
        parent.show();
    }
    // Runs while the view and its parent still exist, since members are destroyed only after this
    // body.
    ~Window() { controller->Close(); }
    void Play()
    {
        controller->Play(0, true);
        // The display mode is set by hand next to the controller's state: 2 while playing, and
        // back to 1 by each test that stops and goes on painting or moving the mouse.
        view->SetDisplayMode(2);
    }
    // One selected picture, so that moves concern the tool.
    void SelectAPicture()
    {
        const LayerManagerPtr manager = controller->GetLayerManager();
        manager->AddTrack(0);
        LayerSource info;
        info.kind = LayerKind::Image;
        info.image = SolidPicture(16, 9, Qt::red);
        manager->AddLayer(info, 0, 0);
        manager->GetLayer(MakeLayerKey(0, 0))->SetSelected(1);
    }
    std::shared_ptr<CProject> project;
    MessageParent parent;
    CMoEditablePreviewWnd* view = nullptr;
    RecordingTool* tool = nullptr;
    std::shared_ptr<CMoEditablePreviewController> controller;
    // The playback clock; each Step moves it on by a frame and presents.
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(0.0);
    // At 30 frames a second, adding 1/30 moves the clock by one frame. Tick runs on the calling
    // thread in place of the clock thread, so its result is there when Step returns.
    void Step()
    {
        now->store(now->load() + 1.0 / 30.0);
        controller->Tick();
    }
};

// What the view shows once stopped, composed by the paint itself at the
// time given.
QImage ComposedWhenStopped(Window& w, double time)
{
    w.controller->Stop(0, 0);
    w.view->SetDisplayMode(1);
    // Pins the paint to the given time, so that its picture can be compared pixel by pixel with a
    // frame composed for that time.
    w.view->SetPaintTimeOverride(true, time);
    const int composed = w.view->ComposedPaints();
    QImage shown = w.view->grab().toImage();
    // Exactly one composing paint shows that the image was made here and is not a frame left over
    // from playback.
    EXPECT_EQ(w.view->ComposedPaints(), composed + 1);
    w.view->SetPaintTimeOverride(false, 0);
    return shown;
}

} // namespace

TEST(EditablePreviewWnd, AClickWhilePlayingStopsPlaybackThenReachesTheTool)
{
    Window w;
    w.Play();
    ASSERT_EQ(w.controller->IsStopped(), 0);
    QTest::mousePress(w.view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w.controller->IsStopped(), 1);
    // The press that stops playback is not used up by it: the tool gets the same press, and later
    // its release.
    EXPECT_EQ(w.tool->presses, 1);
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w.tool->releases, 1);
}

TEST(EditablePreviewWnd, MovesDuringPlaybackReachNoTool)
{
    Window w;
    w.SelectAPicture();
    w.Play();
    QTest::mouseMove(w.view, QPoint(30, 30));
    QTest::mouseMove(w.view, QPoint(40, 35));
    EXPECT_EQ(w.tool->moves, 0);
    w.controller->Stop(0, 0);
    w.view->SetDisplayMode(1);
    // The counterpart to the zero above: with the same selection a move does reach the tool once
    // stopped, so it was playback that held the others back.
    QTest::mouseMove(w.view, QPoint(50, 40));
    EXPECT_EQ(w.tool->moves, 1);
}

TEST(EditablePreviewWnd, NothingIsPaintedWhileTheStackIsRebuilt)
{
    Window w;
    w.view->SetReady(0);
    // grab() forces a paint even here; not being ready must keep that paint from composing.
    w.view->grab();
    EXPECT_EQ(w.view->ComposedPaints(), 0);
    w.view->SetReady(1);
    // The composed frame is shown upright at the view's place.
    const QImage shown = w.view->grab().toImage();
    EXPECT_EQ(w.view->ComposedPaints(), 1);
    // The centre of the 160 x 90 view. No layer has been added, so the project's background shows.
    const QColor c = shown.pixelColor(80, 45);
    EXPECT_NEAR(c.blue(), 153, 2);
    EXPECT_NEAR(c.green(), 102, 2);
}

TEST(EditablePreviewWnd, AHandDragPansAndPostsItsEndOnce)
{
    Window w;
    w.view->SetToolsEnabled(false);
    w.view->SetPanMode(true);
    QTest::mousePress(w.view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w.view, QPoint(30, 20));
    QTest::mouseMove(w.view, QPoint(30, 20)); // a repeated move is dropped
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(30, 20));
    // The end of the drag is posted, not sent, so it reaches the parent only when events are run.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parent.Count(CMoLayerView::kOutlinesStaleMessage), 1);
    // From (10, 10) to (30, 20) is a pan of (20, 10); the repeated move adds nothing to it.
    EXPECT_EQ(w.view->PanOffset(), QPoint(20, 10));
    EXPECT_EQ(w.tool->presses + w.tool->moves + w.tool->releases, 0) << "the hand takes the mouse, not the tool";
    // A release without a drag posts nothing.
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parent.Count(CMoLayerView::kOutlinesStaleMessage), 1);
}

TEST(EditablePreviewWnd, WhilePlayingThePaintCopiesTheClockThreadsFrameWithoutComposing)
{
    Window w;
    w.SelectAPicture();
    // Panned, the canvas sits off the view's centre: a picture upside down
    // or placed for another view would not match.
    w.view->PanBy(23, -11);
    w.view->grab(); // a paint while stopped hands the layout over
    w.Play();
    w.Step();
    const std::shared_ptr<const ComposedCanvasFrame> frame = w.controller->CanvasFrame();
    ASSERT_NE(frame, nullptr) << "the view's layout reached the controller before the play";
    const int composed = w.view->ComposedPaints();
    const QImage playing = w.view->grab().toImage();
    EXPECT_EQ(w.view->ComposedPaints(), composed) << "a paint while playing composes nothing";
    EXPECT_EQ(w.view->FinishedPaints(), 1);
    // Uses the time stored in the frame, so both pictures show the same moment and must agree
    // without any tolerance.
    const QImage stopped = ComposedWhenStopped(w, frame->time);
    ASSERT_EQ(playing.size(), stopped.size());
    EXPECT_EQ(MaxChannelDifference(playing, stopped), 0);
    EXPECT_EQ(w.view->FinishedPaints(), 1) << "stopped, the paint composes";
}

TEST(EditablePreviewWnd, AFrameComposedBeforeAChangeOfTheViewOrTheStackIsNeverShown)
{
    const struct {
        const char* change;
        std::function<void(Window&)> make;
    } cases[] = {
        {"a resize", [](Window& w) { w.view->resize(120, 80); }},
        {"a pan", [](Window& w) { w.view->PanBy(7, 3); }},
        {"a zoom", [](Window& w) { w.view->SetZoom(5000); }},
        {"another project background", [](Window& w) { w.project->backgroundColor = 0x112233; }},
        {"another document",
         [](Window& w) {
             std::shared_ptr<CTDocument> doc = CTDocument::CreateLight();
             LayerViewServices s;
             s.project = [p = w.project] { return p; };
             s.document = [doc] { return doc; };
             w.view->SetServices(std::move(s));
         }},
        {"a layer added to the stack",
         [](Window& w) {
             LayerSource info;
             info.kind = LayerKind::Image;
             info.image = SolidPicture(4, 4, Qt::green);
             w.controller->GetLayerManager()->AddLayer(info, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A new window for each case starts both counters at zero and keeps one change from
        // affecting the next.
        Window w;
        w.SelectAPicture();
        w.view->grab();
        w.Play();
        w.Step();
        ASSERT_NE(w.controller->CanvasFrame(), nullptr);
        w.view->grab();
        // Shows that the frame was good enough to be used before the change; without this, a view
        // that never uses ready frames would pass.
        ASSERT_EQ(w.view->FinishedPaints(), 1);
        c.make(w);
        const int composed = w.view->ComposedPaints();
        // No Step follows the change, so the controller still holds the old frame and its time is
        // still the time being played.
        const double time = w.controller->CanvasFrame()->time;
        const QImage playing = w.view->grab().toImage();
        EXPECT_EQ(w.view->FinishedPaints(), 1) << "the old frame was shown";
        EXPECT_EQ(w.view->ComposedPaints(), composed + 1);
        EXPECT_EQ(MaxChannelDifference(playing, ComposedWhenStopped(w, time)), 0);
    }
}

TEST(EditablePreviewWnd, AfterAChangeTheNextFrameIsComposedForTheViewAsItIsNow)
{
    Window w;
    w.SelectAPicture();
    w.view->grab();
    w.Play();
    w.Step();
    // The frame from the Step above was composed for 160 x 90 and no longer fits, so the next
    // paint has to compose.
    w.view->resize(120, 80);
    w.view->grab(); // composes, and hands the new layout over
    w.Step();
    const QImage playing = w.view->grab().toImage();
    // The only ready frame shown in this test is the one from the second Step, composed for 120 x
    // 80.
    EXPECT_EQ(w.view->FinishedPaints(), 1);
    EXPECT_EQ(playing.size(), QSize(120, 80));
    EXPECT_EQ(MaxChannelDifference(playing, ComposedWhenStopped(w, w.now->load())), 0);
}
