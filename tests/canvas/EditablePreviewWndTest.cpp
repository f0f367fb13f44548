#include "CanvasFixtures.h"

#include "canvas/CMoEditablePreviewWnd.h"
#include "composition/FakePlayer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Window {
    Window()
    {
        pimage::CreateDIBFactory();
        project = MakeProject(QSize(160, 90));
        project->backgroundColor = 0x996633; // 51, 102, 153
        parent.resize(160, 90);
        view = new CMoEditablePreviewWnd(&parent);
        view->resize(160, 90);
        LayerViewServices s;
        s.project = [p = project] { return p; };
        view->SetServices(std::move(s));
        auto owned = std::make_unique<RecordingTool>();
        tool = owned.get();
        view->SetTool(std::move(owned));
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(new FakePlayer());
        PreviewControllerServices c;
        c.holder = std::make_shared<CPreviewEngineHolder>(player);
        c.clockThread = false;
        c.audio = false;
        c.frameRate = [] { return 30.0; };
        controller = std::make_shared<CMoEditablePreviewController>(c);
        controller->Init();
        controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        view->SetRenderer(controller->GetRenderer());
        view->SetController(controller);
        parent.show();
    }
    ~Window() { controller->Close(); }
    void Play()
    {
        controller->Play(0, true);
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
};

} // namespace

TEST(EditablePreviewWnd, AClickWhilePlayingStopsPlaybackThenReachesTheTool)
{
    Window w;
    w.Play();
    ASSERT_EQ(w.controller->IsStopped(), 0);
    QTest::mousePress(w.view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w.controller->IsStopped(), 1);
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
    QTest::mouseMove(w.view, QPoint(50, 40));
    EXPECT_EQ(w.tool->moves, 1);
}

TEST(EditablePreviewWnd, NothingIsPaintedWhileTheStackIsRebuilt)
{
    Window w;
    w.view->SetReady(0);
    w.view->grab();
    EXPECT_EQ(w.view->ComposedPaints(), 0);
    w.view->SetReady(1);
    // The composed frame is shown upright at the view's place.
    const QImage shown = w.view->grab().toImage();
    EXPECT_EQ(w.view->ComposedPaints(), 1);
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
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parent.Count(CMoLayerView::kOutlinesStaleMessage), 1);
    EXPECT_EQ(w.view->PanOffset(), QPoint(20, 10));
    EXPECT_EQ(w.tool->presses + w.tool->moves + w.tool->releases, 0) << "the hand takes the mouse, not the tool";
    // A release without a drag posts nothing.
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parent.Count(CMoLayerView::kOutlinesStaleMessage), 1);
}
