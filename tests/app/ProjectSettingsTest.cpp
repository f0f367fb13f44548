#include "FrameFixture.h"

#include "core/CAdvancedOptions.h"
#include "core/CFrameRateTable.h"
#include "dialogs/CProjectSettingsDlg.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "model/CMediaInfo.h"
#include "model/elements/CTTrack.h"

#include <QDialog>

namespace {

class ProjectSettings : public FrameTest {
protected:
    // A picture on the first track at [begin, end).
    ElementPtr addPicture(double begin, double end)
    {
        CTDocument& doc = *frame().Document();
        auto media = std::make_shared<CMediaInfo>();
        media->kind = MediaKind::Image;
        media->fullPath = QStringLiteral("/nowhere/picture.png");
        media->state = MediaState::Decoded;
        doc.GetMediaManager()->Add(media);
        TrackPtr track = doc.GetTrack(1);
        auto element = CElementFactory::CreateMediaElement(frame().Document(), track, media);
        element->SetBeginTime(begin);
        element->SetEndTime(end);
        track->AddChild(element);
        return element;
    }
};

TEST_F(ProjectSettings, CancelAfterAFrameRateChangePutsEveryElementBackAtItsTimes)
{
    makeFrame();
    ASSERT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    // 1.1 s and 2.3 s lie on frames at 30 per second but not at 25.
    ElementPtr picture = addPicture(1.1, 2.3);
    int canvasWidthWhileOpen = 0;
    double beginWhileOpen = 0;

    frame().SetProjectSettingsRunner([&](CProjectSettingsDlg& dialog) {
        dialog.SelectRate(16);
        beginWhileOpen = picture->GetBeginTime();
        dialog.SelectPreset(1);
        canvasWidthWhileOpen = CTDocument::GetProjectCanvasValues().width;
        dialog.OnCancel();
        return dialog.result();
    });
    frame().ShowProjectSettings();

    // While it was open each change was applied at once.
    const double frames25 = beginWhileOpen * 25.0;
    EXPECT_NEAR(frames25, std::round(frames25), 1e-6);
    EXPECT_GT(std::abs(beginWhileOpen - 1.1), 1e-3);
    EXPECT_NE(canvasWidthWhileOpen, 1920);
    // Cancel: the old rate, the old times and the old canvas.
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    EXPECT_NEAR(picture->GetBeginTime(), 1.1, 1e-9);
    EXPECT_NEAR(picture->GetEndTime(), 2.3, 1e-9);
    EXPECT_EQ(current()->canvasWidth, 1920);
    EXPECT_EQ(CTDocument::GetProjectCanvasValues().width, 1920);
    EXPECT_EQ(current()->modified, 0);
}

TEST_F(ProjectSettings, ApplyKeepsTheNewRateAndTheSnappedTimes)
{
    makeFrame();
    ElementPtr picture = addPicture(1.1, 2.3);
    frame().SetProjectSettingsRunner([&](CProjectSettingsDlg& dialog) {
        dialog.SelectRate(16);
        dialog.OnApply();
        return dialog.result();
    });
    frame().ShowProjectSettings();
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 16);
    EXPECT_EQ(current()->frameRateFlag, 16);
    EXPECT_EQ(current()->modified, 1);
    const double frames = picture->GetBeginTime() * 25.0;
    EXPECT_NEAR(frames, std::round(frames), 1e-6);
    EXPECT_NEAR(picture->GetBeginTime(), 1.1, 0.04);
}

TEST_F(ProjectSettings, TheSwapStepsReachThePanesInOrder)
{
    QStringList steps;
    bool stopped = false;
    FramePaneHooks hooks;
    hooks.isPreviewStopped = [&] { return stopped; };
    hooks.stopPreview = [&](bool all) { steps << (all ? "stop all" : "stop"); };
    hooks.clearPreviewCaptions = [&] { steps << "clear captions"; };
    hooks.clearLibrary = [&](int tab) { steps << QStringLiteral("clear library %1").arg(tab); };
    hooks.clearMediaFrameCache = [&] { steps << "clear frame cache"; };
    hooks.reloadLibrary = [&](int tab) { steps << QStringLiteral("reload library %1").arg(tab); };
    hooks.zoomTimelineToFit = [&] { steps << "zoom to fit"; };
    hooks.resetCanvasView = [&] { steps << "reset view"; };
    hooks.startDecodeMediaThread = [&](const ElementList& e) { steps << QStringLiteral("decode %1").arg(e.size()); };
    makeFrame();
    frame().SetPaneHooks(hooks);

    frame().OnNewProject();
    // The "stop" is the frame's own observer at the elements-changed
    // notification of the new document.
    EXPECT_EQ(steps, QStringList({"stop all", "clear captions", "clear library 10", "clear frame cache",
                                  "reload library 10", "reload library 1", "stop", "reset view"}));

    // A stopped preview is left alone; a named project zooms the timeline
    // to fit when the options ask for it.
    stopped = true;
    steps.clear();
    const QString path = saveFolder() + QStringLiteral("/named.vmpx");
    dialogs().saveAnswers = {path};
    ASSERT_TRUE(frame().OnSaveProjectAs());
    dialogs().openAnswers = {path};
    steps.clear();
    frame().OnOpenProject();
    EXPECT_EQ(steps, QStringList({"clear captions", "clear library 10", "clear frame cache", "reload library 10",
                                  "reload library 1", "zoom to fit", "stop", "reset view"}));
    // The frame's own observer follows the document across the swap.
    EXPECT_EQ(frame().Document()->ObserverCount(), 1);

    // A frame that takes over the open document observes it once its panes
    // exist, once, and lets go of it when it goes.
    {
        CMontaroFrame second(CElementFactory::WithTrackReaders());
        ASSERT_EQ(second.Document(), frame().Document());
        second.SetPaneHooks(FramePaneHooks{});
        second.SetPaneHooks(FramePaneHooks{});
        EXPECT_EQ(frame().Document()->ObserverCount(), 2);
    }
    EXPECT_EQ(frame().Document()->ObserverCount(), 1);
}

} // namespace
