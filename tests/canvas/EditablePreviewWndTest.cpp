#include "canvas/CMoEditablePreviewWnd.h"
#include "composition/FakePlayer.h"
#include "platform/MessageEvent.h"
#include "pimage/CDIBFactory.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ToolLog {
    int presses = 0, releases = 0, moves = 0;
};

class TestTool : public ICanvasTool {
public:
    explicit TestTool(ToolLog* log) : log_(log) {}
    int GetKind() const override { return 0; }
    CMoImageAligner& Aligner() override { return aligner_; }
    void OnLButtonDown(int, QPointF) override { ++log_->presses; }
    int OnLButtonUp(int, QPointF) override
    {
        ++log_->releases;
        return 1;
    }
    void OnMouseMove(int, QPointF) override { ++log_->moves; }

private:
    ToolLog* log_;
    CMoImageAligner aligner_;
};

// The canvas window: counts the pan-ended messages it is posted.
class CanvasParent : public QWidget {
public:
    int panEnded = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            panEnded += static_cast<platform::MessageEvent*>(e)->id() == CMoEditablePreviewWnd::kPanEndedMessage;
            return true;
        }
        return QWidget::event(e);
    }
};

struct Window {
    Window()
    {
        pimage::CreateDIBFactory();
        parent.resize(160, 90);
        view = new CMoEditablePreviewWnd(&parent);
        view->resize(160, 90);
        view->SetProject(QSize(160, 90), gfx::ColorF{0.2f, 0.4f, 0.6f, 1});
        view->SetTool(std::make_unique<TestTool>(&log));
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(new FakePlayer());
        PreviewControllerServices s;
        s.holder = std::make_shared<CPreviewEngineHolder>(player);
        s.clockThread = false;
        s.audio = false;
        s.frameRate = [] { return 30.0; };
        controller = std::make_shared<CMoEditablePreviewController>(s);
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
    ToolLog log;
    CanvasParent parent;
    CMoEditablePreviewWnd* view = nullptr;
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
    EXPECT_EQ(w.log.presses, 1);
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w.log.releases, 1);
}

TEST(EditablePreviewWnd, MovesDuringPlaybackReachNoTool)
{
    Window w;
    w.Play();
    QTest::mouseMove(w.view, QPoint(30, 30));
    QTest::mouseMove(w.view, QPoint(40, 35));
    EXPECT_EQ(w.log.moves, 0);
    w.controller->Stop(0, 0);
    w.view->SetDisplayMode(1);
    QTest::mouseMove(w.view, QPoint(50, 40));
    EXPECT_GE(w.log.moves, 1);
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

TEST(EditablePreviewWnd, AHandDragPostsThePanEndOnce)
{
    Window w;
    w.view->SetHandMode(true);
    QTest::mousePress(w.view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w.view, QPoint(30, 20));
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parent.panEnded, 1);
    EXPECT_EQ(w.view->Scroll(), QPoint(-20, -10));
    EXPECT_EQ(w.log.presses, 0) << "the hand takes the mouse, not the tool";
    // A release without a drag posts nothing.
    QTest::mouseRelease(w.view, Qt::LeftButton, {}, QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.parent.panEnded, 1);
}
