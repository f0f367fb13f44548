#include "EditorRoadFixture.h"
#include "common/RunEventsUntil.h"

#include "canvas/CCanvasWnd.h"
#include "commands/CCommandHistory.h"
#include "commands/SelectionRangeOperations.h"
#include "commands/DocumentOperations.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "text/CCaptionEditWnd.h"
#include "text/CTextEditWnd.h"
#include "model/properties/CAnimationProperty.h"
#include "library/CLibraryWnd.h"
#include "canvas/CMoEditablePreviewWnd.h"
#include "composition/CLayerDecodeThread.h"
#include "composition/CPlayerToolBarWnd.h"
#include "composition/CPreviewStatic.h"
#include "document/CProject.h"
#include "library/CMediaBinSubWnd.h"
#include "library/CMediaBinWnd.h"
#include "timeline/CDragDropWnd.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/CEditWnd.h"
#include "timeline/CTrackViewer.h"
#include "timeline/LibraryDragData.h"
#include "timeline/LibraryDragState.h"
#include "uicontrols/IDragDropRender.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomTooltipWnd.h"
#include "uicontrols/SkinTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

QString appArtifacts()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/app");
    QDir().mkpath(folder);
    return folder;
}

// Runs the events until the condition holds (at most 30 s).
bool runUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MainWindow : public EditorRoadTest {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EditorRoadTest::SetUp();
    }
    CMoEditablePreviewWnd* canvas() const
    {
        auto& self = const_cast<MainWindow&>(*this);
        auto* pane = dynamic_cast<CCanvasWnd*>(self.frame().Pane(QStringLiteral("PixaltoMoCanvas")));
        return pane ? pane->GetPreviewWnd() : nullptr;
    }
    // The frame shown with its panes and a clip on the timeline at 0..2 s:
    // the preview that Space plays.
    CMoEditablePreviewController* showPlayableTimeline()
    {
        importAndDecode({videoFile()});
        EXPECT_TRUE(addToTimeline(videoFile(), 1, 0, 2));
        frame().CreatePanes();
        frame().resize(1280, 800);
        frame().show();
        CMoEditablePreviewController* controller = frame().PreviewController();
        EXPECT_TRUE(controller);
        return controller;
    }
};

} // namespace

TEST_F(MainWindow, ShowsTheComposedFrameOfTwoTracksBesideEmptyPanes)
{
    importAndDecode({videoFile(), pictureFile()});
    ASSERT_TRUE(addToTimeline(videoFile(), 1, 0, 2));
    ASSERT_TRUE(addToTimeline(pictureFile(), 2, 0, 2));
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    ASSERT_TRUE(canvas());
    QSignalSpy frames(&frame(), &CMontaroFrame::previewFrameReady);
    doc().BuildEngineComposition(1);

    // The canvas shows a frame of the media, not only the black pane.
    const QColor paneBack = themeColor(CColorScheme::LibraryPaneBack());
    QImage shot;
    ASSERT_TRUE(runUntil([&] {
        shot = frame().grab().toImage();
        const QPoint centre = canvas()->mapTo(&frame(), canvas()->rect().center());
        const QColor c = shot.pixelColor(centre);
        return c.red() + c.green() + c.blue() > 60;
    })) << "the canvas stayed dark";
    // Each applied composition is announced to the frame on its own thread.
    EXPECT_TRUE(runUntil([&] { return !frames.isEmpty(); }));
    shot.save(appArtifacts() + QStringLiteral("/main-window-fit.png"));

    // The library keeps its place in the theme's colour until it is built.
    QWidget* library = frame().Pane(QStringLiteral("PixaltoMoLibrary"));
    ASSERT_TRUE(library);
    EXPECT_GT(library->width(), 300);
    const QPoint inLibrary = library->mapTo(&frame(), library->rect().center());
    EXPECT_EQ(shot.pixelColor(inLibrary).rgb(), paneBack.rgb());
    for (const char* hidden : {"PixaltoMoProperty", "PixaltoMoCaption", "PixaltoMoText", "PixaltoMoReattach"})
        EXPECT_FALSE(frame().Pane(QString::fromLatin1(hidden))->isVisible()) << hidden;
    // The edit area keeps its stored height below the canvas, as far as the
    // panes above leave room (800 high: 800 - 58 - 2 - 174 - 254).
    QWidget* edit = frame().Pane(QStringLiteral("PixaltoMoEdit"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->height(), 312);
    EXPECT_GT(edit->mapTo(&frame(), QPoint()).y(), canvas()->mapTo(&frame(), QPoint()).y());

    // At 200 % the canvas is larger than its pane.
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_DISPLAY_25 + 4));
    EXPECT_EQ(canvas()->ZoomNumerator(), 20000);
    frame().grab().toImage().save(appArtifacts() + QStringLiteral("/main-window-200.png"));
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_DISPLAY_FIT));
    EXPECT_LT(canvas()->ZoomNumerator(), 10000);
}

TEST_F(MainWindow, ANewProjectRebindsTheTimelineAndThePreview)
{
    frame().CreatePanes();
    frame().show();
    auto viewers = [&] {
        std::vector<CTrackViewer*> out;
        for (QWidget* w : frame().findChildren<QWidget*>(QStringLiteral("PixaltoMoTrackViewer")))
            if (auto* v = dynamic_cast<CTrackViewer*>(w))
                out.push_back(v);
        return out;
    };
    ASSERT_EQ(viewers().size(), 1u);
    const CTDocument* first = frame().Document().get();
    EXPECT_EQ(viewers().front()->Document(), first);
    // My Media shows the bin of the document shown, before and after.
    auto myMedia = [&] {
        CMediaBinWnd* bin = frame().findChild<CMediaBinWnd*>();
        return bin ? bin->View(CMediaBinWnd::MyMedia, CMediaBinWnd::ThumbnailMode)->Manager() : nullptr;
    };
    ASSERT_TRUE(myMedia());
    EXPECT_EQ(myMedia(), frame().Document()->GetMediaManager());
    frame().OnNewProject();
    ASSERT_NE(frame().Document().get(), first);
    ASSERT_EQ(viewers().size(), 1u);
    EXPECT_EQ(viewers().front()->Document(), frame().Document().get());
    EXPECT_EQ(myMedia(), frame().Document()->GetMediaManager());
}

TEST_F(MainWindow, FilesDroppedOnTheTimelineLandOnATrack)
{
    importAndDecode({videoFile()});
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    // Over the first real track, and over the empty space above it.
    const QPoint onTrack(40, doc().GetTrack(1)->GetRect().top + 5);
    const QPoint above(40, doc().GetTrack(0)->GetRect().top + 5);
    for (const QPoint& at : {onTrack, above}) {
        const std::size_t before = PictureOf(doc()).elements.size();
        ASSERT_TRUE(frame().ImportFiles({videoFile()}, true, at)) << PictureOf(doc());
        const DocumentPicture after = PictureOf(doc());
        ASSERT_EQ(after.elements.size(), before + 1) << after;
        EXPECT_EQ(after.elements.back().file, videoFile());
        EXPECT_EQ(after.bin.size(), 1u) << after; // not imported twice
    }
}

TEST_F(MainWindow, AFileOnADriveThatGoesIsMissingAndDecodesWhenItComesBack)
{
    importAndDecode({videoFile()});
    ASSERT_TRUE(addToTimeline(videoFile(), 1, 0, 2));
    // The drive is "removed": its file is gone when the mounts change.
    const QString away = videoFile() + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(videoFile(), away));
    ASSERT_TRUE(frame().OnMountsChanged());
    DocumentPicture p = PictureOf(doc());
    ASSERT_EQ(p.bin.size(), 1u);
    EXPECT_EQ(p.bin[0].state, int(MediaState::Missing)) << p;
    ASSERT_EQ(p.elements.size(), 1u);
    EXPECT_EQ(p.elements[0].missing, 1) << p;

    ASSERT_TRUE(QFile::rename(away, videoFile()));
    ASSERT_TRUE(frame().OnMountsChanged());
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    p = PictureOf(doc());
    EXPECT_EQ(p.bin[0].state, int(MediaState::Decoded)) << p;
}

// A file removed while it plays: its tile and element show it missing and
// the user is told which file went; put back, it decodes again.
TEST_F(MainWindow, AFileRemovedWhileItPlaysIsMissingAndTheUserIsTold)
{
    CMoEditablePreviewController* controller = showPlayableTimeline();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(frame().HandleKeyDown(Qt::Key_Space, {}, false));
    ASSERT_TRUE(frame().HandleKeyUp(Qt::Key_Space, {}, false));
    ASSERT_TRUE(runUntil([&] { return controller->IsStopped() == 0; }));
    dialogs().messages.clear();
    const QString away = videoFile() + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(videoFile(), away));
    const auto binState = [&] {
        const DocumentPicture p = PictureOf(doc());
        return p.bin.empty() ? -1 : p.bin[0].state;
    };
    // The folder is watched within a few seconds of the import.
    ASSERT_TRUE(RunEventsUntil([&] { return binState() == int(MediaState::Missing); }, 15000)) << PictureOf(doc());
    const DocumentPicture p = PictureOf(doc());
    ASSERT_EQ(p.elements.size(), 1u);
    EXPECT_EQ(p.elements[0].missing, 1) << p;
    ASSERT_TRUE(RunEventsUntil([&] { return !dialogs().messages.empty(); }));
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("This file cannot be found:\n") + videoFile());
    controller->Pause();

    ASSERT_TRUE(QFile::rename(away, videoFile()));
    ASSERT_TRUE(RunEventsUntil([&] { return binState() == int(MediaState::Decoded); }, 15000)) << PictureOf(doc());
    EXPECT_EQ(dialogs().messages.size(), 1u);
}

TEST_F(MainWindow, SpacePlaysTheTimelineAndStopsItWhilePlaying)
{
    CMoEditablePreviewController* controller = showPlayableTimeline();
    ASSERT_TRUE(controller);

    // A quick press and release plays; the playhead moves with the frames.
    ASSERT_TRUE(frame().HandleKeyDown(Qt::Key_Space, {}, false));
    ASSERT_TRUE(frame().HandleKeyUp(Qt::Key_Space, {}, false));
    ASSERT_TRUE(runUntil([&] { return controller->IsStopped() == 0; }));
    ASSERT_TRUE(runUntil([&] { return doc().GetPlayheadItem()->time > 0.2; }));
    // The player toolbar shows it: Pause in place of Play, and its time moves.
    CPlayerToolBarWnd* bar = frame().findChild<CPlayerToolBarWnd*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(runUntil([&] { return bar->IsPlaying() && bar->TimeStatic()->GetText() != QStringLiteral("00:00"); }));

    // Pressed while playing it stops at once, and its release starts nothing.
    ASSERT_TRUE(frame().HandleKeyDown(Qt::Key_Space, {}, false));
    EXPECT_NE(controller->IsStopped(), 0);
    EXPECT_TRUE(frame().SpaceHeld());
    EXPECT_FALSE(frame().HandleKeyUp(Qt::Key_Space, {}, false));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_NE(controller->IsStopped(), 0);
    EXPECT_TRUE(runUntil([&] { return !bar->IsPlaying(); })) << "Play is back";
}

TEST_F(MainWindow, TheTextBoxesGetEveryKeyTheyAreTyped)
{
    // A timeline that Space would play, a text element and a caption.
    CMoEditablePreviewController* controller = showPlayableTimeline();
    ASSERT_TRUE(controller);
    const DocumentPtr document = frame().Document();
    const TrackPtr track = doc().GetTrack(1);
    auto style = std::make_shared<CTextStyleData>();
    style->editFrameWidth = 400;
    style->editFrameHeight = 120;
    style->horizontal = 1;
    style->xScale = style->yScale = 1;
    style->opacity = 100;
    auto text = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(document, track, style));
    ASSERT_TRUE(text);
    text->SetBeginTime(3);
    text->SetEndTime(6);
    track->AddChild(text);
    ASSERT_TRUE(DocumentOperations::AddCaption(doc(), track, 7, false));
    ElementList captions;
    doc().CollectByType(captions, ElementTypeCode::Caption, false);
    ASSERT_EQ(captions.size(), 1u);
    auto caption = std::dynamic_pointer_cast<CTCaption>(captions.front());

    // Boxes of the frame's window, as the text and caption panes hold them.
    auto* textBox = new CTextEditWnd(&frame());
    auto* captionBox = new CCaptionEditWnd(document, &frame());
    textBox->setGeometry(10, 10, 600, 200);
    captionBox->setGeometry(10, 220, 600, 200);
    textBox->show();
    captionBox->show();
    textBox->BindElement(text);
    captionBox->StartEdit(caption, false);
    const auto typed = [&] { return text->GetController()->GetTextProperty()->GetStyle()->content; };
    struct Case {
        const char* what;
        QWidget* box;
        std::function<QString()> content;
    };
    const Case cases[] = {
        {"text pane", textBox, typed},
        // A caption's text keeps its closing line end.
        {"caption", captionBox, [&] { return caption->GetContent()->GetText().chopped(2); }},
    };
    const int stoppedBefore = controller->IsStopped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.box->setFocus(Qt::OtherFocusReason);
        // Each key pressed and released on the box, as the window system
        // delivers them: what the box leaves climbs to its parents.
        for (const QChar ch : QStringLiteral("Hi there, Mum")) {
            const int code = int(ch.toUpper().unicode()); // Qt's key codes of Latin-1 keys
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(c.box, &press);
            QApplication::sendEvent(c.box, &release);
        }
        // Every key reached the box: a Space the frame took for playback, or
        // a letter the library took for a tab, would be missing.
        EXPECT_EQ(c.content(), QStringLiteral("Hi there, Mum"));

        // Through the window's shortcuts as well: "s" is a library tab's key
        // and Shift+S the snapshot's, Ctrl+S saves.
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
        c.box->setFocus(Qt::OtherFocusReason);
        const size_t saves = dialogs().saveCalls.size();
        QTest::keyClick(c.box, ' ');
        QTest::keyClick(c.box, 's');
        QTest::keyClick(c.box, 'S', Qt::ShiftModifier);
        EXPECT_EQ(c.content(), QStringLiteral("Hi there, Mum sS"));
        EXPECT_EQ(dialogs().saveCalls.size(), saves);
        QTest::keyClick(c.box, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(dialogs().saveCalls.size(), saves + 1) << "Ctrl+S reached the frame's Save";
        EXPECT_EQ(c.content(), QStringLiteral("Hi there, Mum sS"));
        EXPECT_EQ(controller->IsStopped(), stoppedBefore) << "nothing typed started playback";
    }
}

namespace {
class SquareItem : public IDragDropRender {
public:
    void DrawDragImage(QPainter& p, bool tileLayout, int) const override
    {
        p.fillRect(QRect(QPoint(0, 0), DragImageSize(tileLayout)), Qt::red);
    }
    QSize DragImageSize(bool) const override { return QSize(20, 10); }
};
} // namespace

TEST_F(MainWindow, ALibraryDragShowsItsPictureOverTheFrameWhichNeverTakesTheDrop)
{
    importAndDecode({videoFile()});
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    QWidget* library = frame().Pane(QStringLiteral("PixaltoMoLibrary"));
    const QPoint over = library->mapTo(&frame(), library->rect().center());

    // Files from another program are not the frame's business.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(videoFile())});
    QDragEnterEvent fileEnter(over, Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&frame(), &fileEnter);
    EXPECT_FALSE(fileEnter.isAccepted());

    SquareItem item;
    BeginLibraryDragState(QRect(10, 10, 20, 10), &item, LibraryDrag::MediaTiles, 1, bin()->GetItem(0)->id);
    LibraryDrag::LibraryMimeData data(LibraryDrag::MediaTiles, {bin()->GetItem(0)->id});
    QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_TRUE(GetLibraryDragState().window);
    EXPECT_TRUE(GetLibraryDragState().window->isVisible());

    QDragMoveEvent move(over, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&frame(), &move);
    EXPECT_FALSE(move.isAccepted());
    // Centred on the pointer (to the pixel of an even size).
    EXPECT_LE((GetLibraryDragState().window->geometry().center() - frame().mapToGlobal(over)).manhattanLength(), 2);
    DestroyDragImage();
    EndLibraryDragState();
}

TEST_F(MainWindow, TheCanvasPaneAndTheEditAreaServeTheDocument)
{
    importAndDecode({videoFile()});
    const auto clip = addToTimeline(videoFile(), 1, 0, 2);
    ASSERT_TRUE(clip);
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));

    // The canvas pane made the controller the frame plays through, and the
    // player toolbar drives that same controller.
    auto* pane = dynamic_cast<CCanvasWnd*>(frame().Pane(QStringLiteral("PixaltoMoCanvas")));
    ASSERT_TRUE(pane);
    ASSERT_TRUE(frame().PreviewController());
    EXPECT_EQ(pane->GetPreviewController().get(), frame().PreviewController());
    auto* edit = dynamic_cast<CEditWnd*>(frame().Pane(QStringLiteral("PixaltoMoEdit")));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->PlayerToolbar()->Controller().get(), frame().PreviewController());
    EXPECT_EQ(edit->Viewer()->Document(), frame().Document().get());

    // The timeline toolbar's split cuts the selected clip at the playhead.
    clip->Select(1);
    doc().SetPlayheadTime(1.0);
    edit->Toolbar()->OnCommand(CEditToolbarWnd::IdSplit);
    const DocumentPicture after = PictureOf(doc());
    ASSERT_EQ(after.elements.size(), 2u) << after;

    // The toolbar's copy and the Edit menu's paste share one clipboard.
    doc().Select(1);
    edit->Toolbar()->OnCommand(CEditToolbarWnd::IdCopy);
    doc().Select(0);
    doc().SetPlayheadTime(3.0);
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_PASTE));
    EXPECT_EQ(PictureOf(doc()).elements.size(), 4u) << PictureOf(doc());
}

TEST_F(MainWindow, ThePaneHooksReachThePreviewTheTimelineAndTheDecodeThread)
{
    importAndDecode({videoFile()});
    ASSERT_TRUE(addToTimeline(videoFile(), 1, 0, 2));
    ASSERT_TRUE(addToTimeline(videoFile(), 1, 2, 4));
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    const FramePaneHooks& hooks = frame().PaneHooks();

    // The panes of later windows leave their hooks empty.
    EXPECT_FALSE(hooks.reloadLibrary);
    EXPECT_FALSE(hooks.clearLibrary);
    // The caption and text panes follow the document through the frame.
    EXPECT_TRUE(hooks.updateCaptionEditor);
    EXPECT_TRUE(hooks.updateTextEditor);

    // The Save command shows the project's state.
    ASSERT_TRUE(hooks.setSaveButtonState);
    hooks.setSaveButtonState(false);
    EXPECT_TRUE(frame().Action(CMontaroFrame::ID_SAVE_PROJECT)->isEnabled());
    hooks.setSaveButtonState(true);
    EXPECT_FALSE(frame().Action(CMontaroFrame::ID_SAVE_PROJECT)->isEnabled());

    // The preview stops through its hook and says so.
    ASSERT_TRUE(hooks.stopPreview && hooks.isPreviewStopped);
    hooks.stopPreview(false);
    EXPECT_TRUE(hooks.isPreviewStopped());

    // The timeline scroll moves only when it can: the whole timeline fits.
    ASSERT_TRUE(hooks.zoomTimelineToFit && hooks.updateTimelineScroll);
    hooks.zoomTimelineToFit();
    EXPECT_FALSE(hooks.updateTimelineScroll(0, 0));
    EXPECT_EQ(doc().GetScrollX(), 0);

    // The clips' neighbour frames decode on the frame's worker, which
    // ends before the frame goes.
    ASSERT_TRUE(hooks.startDecodeMediaThread && frame().DecodeThread());
    ElementList clips;
    for (int k = 0; k < doc().GetTrack(1)->GetChildCount(); ++k)
        clips.push_back(doc().GetTrack(1)->GetChild(k));
    hooks.startDecodeMediaThread(clips);
    EXPECT_TRUE(frame().DecodeThread()->WaitUntilDone(std::chrono::seconds(30)));
    hooks.clearMediaFrameCache();
    EXPECT_FALSE(frame().DecodeThread()->IsRunning());
}

TEST_F(MainWindow, PropertyAndRotationEditsRunThroughTheirActions)
{
    importAndDecode({videoFile(), pictureFile()});
    const auto a = addToTimeline(videoFile(), 1, 0, 2);
    const auto b = addToTimeline(pictureFile(), 1, 2, 4);
    ASSERT_TRUE(a && b);
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    CCommandHistory& history = CCommandHistory::GetInstance();
    auto enabled = [&](int id) {
        frame().UpdateCommandStates();
        QAction* action = frame().Action(id);
        return action && action->isEnabled();
    };
    auto trigger = [&](int id) {
        ASSERT_TRUE(enabled(id)) << id;
        const int steps = history.UndoCount();
        frame().Action(id)->trigger();
        EXPECT_EQ(history.UndoCount(), steps + 1) << id;
    };

    // Nothing selected: nothing to rotate or copy from.
    for (int id : {CMontaroFrame::ID_ROTATE_RIGHT, CMontaroFrame::ID_COPY_PROPERTIES, CMontaroFrame::ID_PASTE_PROPERTIES})
        EXPECT_FALSE(enabled(id)) << id;

    // Each rotation is one undoable step on the selected clip.
    a->Select(1);
    trigger(CMontaroFrame::ID_ROTATE_RIGHT);
    trigger(CMontaroFrame::ID_ROTATE_LEFT);

    // The copied properties paste onto the other clip.
    ASSERT_TRUE(enabled(CMontaroFrame::ID_COPY_PROPERTIES));
    frame().Action(CMontaroFrame::ID_COPY_PROPERTIES)->trigger();
    doc().Select(0);
    b->Select(1);
    trigger(CMontaroFrame::ID_PASTE_PROPERTIES);
}

TEST_F(MainWindow, TheBinsAddAtPlayheadPutsDecodedMediaOnTheLastTrackAsOneStep)
{
    importAndDecode({videoFile()});
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    QCoreApplication::processEvents();
    auto* library = dynamic_cast<CLibraryWnd*>(frame().Pane(QStringLiteral("PixaltoMoLibrary")));
    ASSERT_TRUE(library && library->Services().addMediaAtPlayhead);
    auto bin = doc().GetMediaManager();
    ASSERT_TRUE(bin && bin->FindByPath(videoFile()));
    const int id = int(bin->FindByPath(videoFile())->id);
    doc().SetPlayheadTime(2.0);
    const std::size_t before = PictureOf(doc()).elements.size();
    // An id no bin holds adds nothing; the decoded one lands at the playhead.
    library->Services().addMediaAtPlayhead({id + 1000}, false);
    EXPECT_EQ(PictureOf(doc()).elements.size(), before);
    library->Services().addMediaAtPlayhead({id}, false);
    const DocumentPicture after = PictureOf(doc());
    ASSERT_EQ(after.elements.size(), before + 1) << after;
    EXPECT_EQ(after.elements.back().file, videoFile());
    EXPECT_DOUBLE_EQ(after.elements.back().begin, 2.0);
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(PictureOf(doc()).elements.size(), before);
}

TEST_F(MainWindow, MediaDraggedFromTheBinLandsOnTheTrackAsOneStep)
{
    importAndDecode({videoFile()});
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    QCoreApplication::processEvents();
    auto* edit = dynamic_cast<CEditWnd*>(frame().Pane(QStringLiteral("PixaltoMoEdit")));
    ASSERT_TRUE(edit && edit->Viewer());
    CTrackViewer* viewer = edit->Viewer();
    auto bin = doc().GetMediaManager();
    ASSERT_TRUE(bin && bin->FindByPath(videoFile()));
    const int id = int(bin->FindByPath(videoFile())->id);
    const std::size_t before = PictureOf(doc()).elements.size();

    LibraryDrag::LibraryMimeData data(LibraryDrag::MediaTiles, {id});
    const QPoint at(200, doc().GetTrack(1)->GetRect().top + 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    viewer->DropTarget()->eventFilter(viewer, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    viewer->DropTarget()->eventFilter(viewer, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    viewer->DropTarget()->eventFilter(viewer, &drop);
    const DocumentPicture after = PictureOf(doc());
    ASSERT_EQ(after.elements.size(), before + 1) << after;
    EXPECT_EQ(after.elements.back().file, videoFile());
    EXPECT_TRUE(doc().DragPreviewElements().empty());
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(PictureOf(doc()).elements.size(), before);

    // An id no bin holds is refused before anything is made.
    LibraryDrag::LibraryMimeData stranger(LibraryDrag::MediaTiles, {id + 1000});
    QDragEnterEvent refused(at, Qt::CopyAction, &stranger, Qt::LeftButton, Qt::NoModifier);
    viewer->DropTarget()->eventFilter(viewer, &refused);
    EXPECT_TRUE(doc().DragPreviewElements().empty());
}

namespace {

AnimationPtr placeAnimation(const ElementPtr& e, double begin, double end)
{
    auto a = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ImageAnimation, 0));
    a->SetTimes(begin, end);
    a->UpdateOffsetsInElement();
    e->GetController()->GetAnimationController()->AddAnimation(a);
    return a;
}

int animationCount(const ElementPtr& e)
{
    return int(e->GetController()->GetAnimationController()->GetAnimations().size());
}

void selectBar(const ElementPtr& e, const AnimationPtr& bar, bool on)
{
    bar->Select(on ? 1 : 0);
    e->GetController()->GetAnimationController()->UpdateSelection(bar);
}

} // namespace

// The Edit menu, the timeline toolbar and the timeline's context menus copy
// into one pair of clipboards; selected animation bars go first.
TEST_F(MainWindow, TheEditMenuSharesTheTimelineClipboardsAndTakesAnimationsFirst)
{
    importAndDecode({videoFile()});
    auto a = addToTimeline(videoFile(), 1, 0, 2);
    auto b = addToTimeline(videoFile(), 1, 3, 5);
    ASSERT_TRUE(a && b);
    frame().CreatePanes();
    auto* edit = dynamic_cast<CEditWnd*>(frame().Pane(QStringLiteral("PixaltoMoEdit")));
    ASSERT_TRUE(edit);
    TimelineClipboards* clips = edit->Viewer()->Clipboards();
    ASSERT_TRUE(clips);
    auto enabled = [&](int id) {
        frame().UpdateCommandStates();
        return frame().Action(id)->isEnabled();
    };
    EXPECT_FALSE(enabled(CMontaroFrame::ID_PASTE));

    // What a context menu copies, Ctrl+V pastes.
    doc().Select(0);
    a->Select(1);
    ASSERT_TRUE(SelectionRangeOperations::CopyToClipboard(doc(), *clips));
    EXPECT_TRUE(enabled(CMontaroFrame::ID_PASTE));
    doc().Select(0);
    doc().SetPlayheadTime(6.0);
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_PASTE));
    EXPECT_EQ(PictureOf(doc()).elements.size(), 3u) << PictureOf(doc());

    // A selected bar is copied, not the clip holding it, and pasted onto
    // the selected clip under the playhead.
    AnimationPtr bar = placeAnimation(b, 3.0, 4.0);
    doc().Select(0);
    b->Select(1);
    selectBar(b, bar, true);
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_COPY));
    ASSERT_EQ(clips->animations.size(), 1u);
    EXPECT_TRUE(clips->elements.IsEmpty()) << "one clipboard at a time";
    selectBar(b, bar, false);
    doc().Select(0);
    a->Select(1);
    doc().SetPlayheadTime(1.5);
    const int before = animationCount(a);
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_PASTE));
    EXPECT_EQ(animationCount(a), before + 1);
    EXPECT_EQ(PictureOf(doc()).elements.size(), 3u) << "no clip pasted";

    // Cut takes the bar away and keeps the clip.
    doc().Select(0);
    b->Select(1);
    selectBar(b, bar, true);
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_CUT));
    EXPECT_EQ(animationCount(b), 0);
    EXPECT_EQ(PictureOf(doc()).elements.size(), 3u);

    // Bars of two clips are refused with the titled warning above the
    // playhead.
    AnimationPtr onA = placeAnimation(a, 0.2, 0.8), onB = placeAnimation(b, 3.2, 3.8);
    doc().Select(0);
    a->Select(1);
    b->Select(1);
    selectBar(a, onA, true);
    selectBar(b, onB, true);
    clips->animations.clear();
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_COPY));
    EXPECT_TRUE(clips->animations.empty());
    CCustomTooltipWnd* warning = frame().findChild<CCustomTooltipWnd*>();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->title, QStringLiteral("Warning"));
    EXPECT_EQ(warning->text, QStringLiteral("To copy multiple animations, they must be on the same clip."));
    EXPECT_EQ(warning->size(), QSize(445, 85));
    // The viewer declares no meta-object of its own: findChild would take
    // any widget for it.
    const CTrackViewer* viewer = nullptr;
    for (QWidget* w : frame().findChildren<QWidget*>())
        if (!viewer)
            viewer = dynamic_cast<const CTrackViewer*>(w);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(warning->geometry().bottom(), viewer->mapToGlobal(QPoint(0, 4)).y()) << "standing above the timeline";
    warning->Hide();
}

// Remove All from My Media takes every file the timeline does not use and
// says why the others stay; one undo brings them back.
TEST_F(MainWindow, RemoveAllFromMyMediaKeepsWhatTheTimelineUses)
{
    importAndDecode({videoFile(), pictureFile()});
    ASSERT_TRUE(addToTimeline(videoFile(), 1, 0, 2));
    auto enabled = [&](int id) {
        frame().UpdateCommandStates();
        return frame().Action(id)->isEnabled();
    };
    ASSERT_TRUE(enabled(CMontaroFrame::ID_REMOVE_ALL_FROM_MY_MEDIA));
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_REMOVE_ALL_FROM_MY_MEDIA));
    ASSERT_EQ(bin()->Count(), 1);
    EXPECT_EQ(bin()->GetItems().front()->fullPath, videoFile());
    ASSERT_FALSE(dialogs().messages.empty());
    EXPECT_TRUE(dialogs().messages.back().text.startsWith(QStringLiteral("Media files cannot be deleted")));
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(bin()->Count(), 2);

    // Nothing in use: everything goes and nothing is said.
    doc().Select(1);
    ASSERT_TRUE(SelectionRangeOperations::DeleteSelection(doc()));
    const size_t said = dialogs().messages.size();
    ASSERT_TRUE(frame().RunCommand(CMontaroFrame::ID_REMOVE_ALL_FROM_MY_MEDIA));
    EXPECT_EQ(bin()->Count(), 0);
    EXPECT_EQ(dialogs().messages.size(), said);
    EXPECT_FALSE(enabled(CMontaroFrame::ID_REMOVE_ALL_FROM_MY_MEDIA));
}
