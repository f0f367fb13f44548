// The player's snapshot in the running editor: the picture written is the
// frame the canvas shows, wherever the playhead stands.
#include "EditorRoadFixture.h"

#include "../media/MediaFixtures.h"

#include "commands/CommandRunHelpers.h"
#include "composition/CD2DTransition.h"
#include "composition/CMoEditablePreviewController.h"
#include "composition/CPlayerToolBarWnd.h"
#include "composition/CanvasFrame.h"
#include "composition/PreviewSnapshots.h"
#include "composition/CPreviewStatic.h"
#include "library/CCaptionLibraryWnd.h"
#include "model/elements/CTElement.h"
#include "document/CProject.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"
#include "pimage/LayerComposition.h"
#include "platform/Colorref.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString snapshotArtifacts()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/app");
    QDir().mkpath(folder);
    return folder;
}

// A clip of one colour, made with ffmpeg's lavfi source.
QString colourClip(const QString& path, const char* colour, int seconds)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("color=c=%1:s=160x90:r=30:d=%2").arg(QLatin1String(colour)).arg(seconds), "-pix_fmt",
             "yuv420p", path});
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            most = std::max({most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                             std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
    return most;
}

class SnapshotFrame : public EditorRoadTest {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EditorRoadTest::SetUp();
    }
    void TearDown() override
    {
        rebuilt.reset();
        EditorRoadTest::TearDown();
    }
    CPlayerToolBarWnd* toolbar() { return frame().findChild<CPlayerToolBarWnd*>(); }
    // Clips of one colour each, of the given seconds, in the test's home,
    // imported and decoded; an empty path for one ffmpeg did not make.
    QStringList colourClips(const std::vector<std::pair<const char*, int>>& colours)
    {
        QDir().mkpath(home.file(QStringLiteral("colours")));
        QStringList paths;
        for (const auto& [colour, seconds] : colours)
            paths << colourClip(home.file(QStringLiteral("colours/%1.mp4").arg(QLatin1String(colour))), colour,
                                seconds);
        if (!paths.contains(QString()))
            importAndDecode(paths);
        return paths;
    }
    // The window shown with its panes, and the timeline's first composition
    // applied; `rebuilt` counts the compositions from then on.
    void showComposed()
    {
        frame().CreatePanes();
        frame().resize(1280, 800);
        frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
        ASSERT_TRUE(frame().PreviewController() && toolbar());
        rebuilt = std::make_unique<QSignalSpy>(&frame(), &CMontaroFrame::previewFrameReady);
        doc().BuildEngineComposition(1);
        ASSERT_TRUE(WaitUntil([&] { return !rebuilt->isEmpty(); }));
    }
    std::unique_ptr<QSignalSpy> rebuilt;
    // The frame the canvas composes at the playhead, at the project's size.
    std::shared_ptr<const ComposedCanvasFrame> canvasFrame()
    {
        CMoEditablePreviewController* controller = frame().PreviewController();
        const std::shared_ptr<CProject> project = current();
        CanvasFrameLayout layout;
        layout.project = QSize(project->canvasWidth, project->canvasHeight);
        layout.view = layout.project;
        layout.canvas = QRect(QPoint(0, 0), layout.project);
        layout.viewBack = Qt::black;
        layout.background = platform::colorFromColorref(project->backgroundColor);
        return ComposeCanvasFrame(*controller->GetRenderer(), pimage::CreateDirect2DDeviceContext(), layout,
                                  doc().GetPlayheadItem()->time);
    }
};

} // namespace

TEST_F(SnapshotFrame, TheSnapshotIsTheCanvasFrameInLaterClipsATransitionAndAFreezeFrame)
{
    const QStringList clips = colourClips({{"red", 3}, {"blue", 3}, {"lime", 3}});
    ASSERT_FALSE(clips.contains(QString()));
    const QString &red = clips[0], &blue = clips[1], &lime = clips[2];
    ASSERT_TRUE(addToTimeline(red, 1, 0, 2));
    const auto second = addToTimeline(blue, 1, 2, 4);
    const auto third = addToTimeline(lime, 1, 4, 6);
    ASSERT_TRUE(second && third);
    // A connected fade of half a second each side of the second cut.
    for (const auto& [element, which] : {std::pair{second.get(), 1}, std::pair{third.get(), 0}}) {
        auto t = std::static_pointer_cast<CTransitionProperty>(CPropertyController::CreateProperty(
            element->GetController(), PropertyTypeId::Transition, TransitionKind::Fade));
        element->GetController()->GetTransitionController()->SetTransition(which, t);
        t->SetDuration(0.5);
        t->SetConnected(1);
    }
    // The third clip stands still for a second from 5 s.
    auto freeze = std::static_pointer_cast<CFreezeFrameProperty>(
        CPropertyController::CreateProperty(third->GetController(), PropertyTypeId::FreezeFrame));
    freeze->SetTimes(5, 6);
    ASSERT_TRUE(RunAddFreezeFrameCommand(frame().Document(), {{third, freeze}}));
    ASSERT_NEAR(third->GetEndTime(), 7, 1e-6);

    ASSERT_NO_FATAL_FAILURE(showComposed());
    CMoEditablePreviewController* controller = frame().PreviewController();

    // What the canvas shows there, told by its middle pixel.
    auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 40 && c.green() < 40; };
    auto isLime = [](QColor c) { return c.green() > 200 && c.red() < 40 && c.blue() < 40; };
    auto isMix = [](QColor c) { return c.green() > 40 && c.blue() > 40 && c.red() < 40; };
    struct Case {
        double time;
        const char* what;
        std::function<bool(QColor)> shows;
    } cases[] = {
        {3.0, "inside the second clip", isBlue},
        {4.0, "inside the fade", isMix},
        {5.5, "inside the freeze frame", isLime},
        {6.5, "after the freeze frame", isLime},
        {2.5, "back inside the second clip", isBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = home.file(QStringLiteral("snapshot-%1.png").arg(c.time));
        std::shared_ptr<const ComposedCanvasFrame> shown;
        // A composition the timeline's edits still had queued may take the
        // stack's place after the seek or between the canvas's picture and
        // the snapshot: the playhead is then set again, as a user does.
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 5) << "the preview's stack kept changing";
            toolbar()->SyncToTime(c.time, false);
            qsizetype compositions = rebuilt->size();
            ASSERT_TRUE(WaitUntil([&] {
                if (rebuilt->size() != compositions) {
                    compositions = rebuilt->size();
                    toolbar()->SyncToTime(c.time, false);
                }
                shown = canvasFrame();
                return shown && c.shows(shown->picture.pixelColor(shown->picture.width() / 2,
                                                                   shown->picture.height() / 2));
            })) << "the canvas did not show the frame at " << c.time;
            ASSERT_EQ(SaveCurrentFrame(*controller, doc(), path), 1);
            if (controller->GetLayerManager()->StackGeneration() == shown->stack)
                break;
        }
        const QImage saved(path);
        const int difference = largestDifference(saved, shown->picture);
        // The canvas turns its picture upright through a painter, which may
        // round a pixel at a picture's edge by one step more.
        if (difference > 2) {
            saved.save(snapshotArtifacts() + QStringLiteral("/snapshot-%1-saved.png").arg(c.time));
            shown->picture.save(snapshotArtifacts() + QStringLiteral("/snapshot-%1-canvas.png").arg(c.time));
        }
        EXPECT_LE(difference, 2) << "at " << c.time;
    }
}

// An edit queues a new composition of the timeline, and the user moves the
// playhead before it is applied: the canvas shows the frame at the new
// playhead from the new stack, not a layer without its picture.
TEST_F(SnapshotFrame, ACompositionQueuedBeforeASeekShowsTheFrameAtTheSeek)
{
    const QStringList clips = colourClips({{"red", 3}, {"blue", 3}, {"lime", 3}});
    ASSERT_FALSE(clips.contains(QString()));
    ASSERT_TRUE(addToTimeline(clips[0], 1, 0, 2));
    ASSERT_TRUE(addToTimeline(clips[1], 1, 2, 4));
    ASSERT_TRUE(addToTimeline(clips[2], 1, 4, 6));
    ASSERT_NO_FATAL_FAILURE(showComposed());

    auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 40 && c.blue() < 40; };
    auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 40 && c.green() < 40; };
    auto isLime = [](QColor c) { return c.green() > 200 && c.red() < 40 && c.blue() < 40; };
    struct Case {
        double from, to;
        std::function<bool(QColor)> shows;
    } cases[] = {
        {0.5, 3.0, isBlue}, {3.0, 5.0, isLime}, {5.0, 1.0, isRed}, {1.0, 4.5, isLime},
        {4.5, 2.5, isBlue}, {2.5, 0.5, isRed},  {0.5, 5.5, isLime}, {5.5, 3.5, isBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        toolbar()->SyncToTime(c.from, false);
        ASSERT_TRUE(WaitUntil([&] { return canvasFrame() != nullptr; }));
        const qsizetype before = rebuilt->size();
        // The composition is queued at the old playhead; the seek follows
        // at once, as a click on the ruler after an edit does.
        doc().BuildEngineComposition(0);
        toolbar()->SyncToTime(c.to, false);
        ASSERT_TRUE(WaitUntil([&] { return rebuilt->size() > before; })) << "the composition was not applied";
        QColor middle;
        const bool shown = WaitUntil(
            [&] {
                const auto frame = canvasFrame();
                if (!frame)
                    return false;
                middle = frame->picture.pixelColor(frame->picture.width() / 2, frame->picture.height() / 2);
                return c.shows(middle);
            },
            10);
        EXPECT_TRUE(shown) << "at " << c.to << " the canvas shows " << middle.name().toStdString();
    }
}

// A caption added from the caption library while another is edited goes
// right after it and takes the playhead there: the player and the canvas
// show the frame at the new playhead at once.
TEST_F(SnapshotFrame, ACaptionAddedAfterTheEditedOneShowsTheFrameWhereItGoes)
{
    const QStringList clips = colourClips({{"red", 2}, {"blue", 30}});
    ASSERT_FALSE(clips.contains(QString()));
    ASSERT_TRUE(addToTimeline(clips[0], 1, 0, 1));
    ASSERT_TRUE(addToTimeline(clips[1], 1, 1, 30));
    ASSERT_NO_FATAL_FAILURE(showComposed());
    auto* captions = frame().findChild<CCaptionLibraryWnd*>();
    ASSERT_TRUE(captions);
    toolbar()->SyncToTime(0.5, false);
    auto middleOf = [&](QColor* middle) {
        const auto shown = canvasFrame();
        if (shown)
            *middle = shown->picture.pixelColor(shown->picture.width() / 2, shown->picture.height() / 2);
        return shown != nullptr;
    };
    QColor middle;
    ASSERT_TRUE(WaitUntil([&] { return middleOf(&middle) && middle.red() > 200; })) << "the red clip is not shown";

    ASSERT_TRUE(captions->OnAddCaption());
    ElementList made;
    doc().CollectByType(made, ElementTypeCode::Caption, false);
    ASSERT_EQ(made.size(), 1u);
    const ElementPtr first = made[0];
    first->Select(1);
    first->SetEditMode(1);
    ASSERT_TRUE(captions->OnAddCaption());
    const double at = first->GetEndTime();
    ASSERT_GT(at, 1.0);
    EXPECT_DOUBLE_EQ(doc().GetPlayheadItem()->time, at);
    EXPECT_EQ(toolbar()->TimeStatic()->GetText(), CPlayerToolBarWnd::FormatPlayerTime(at));
    EXPECT_TRUE(WaitUntil([&] { return middleOf(&middle) && middle.blue() > 200 && middle.red() < 40; }, 10))
        << "at " << at << " the canvas shows " << middle.name().toStdString();
}
