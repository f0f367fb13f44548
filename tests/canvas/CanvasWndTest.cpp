/*
 * Drives a real canvas pane through its zoom, tool, notification, selection and rendering paths,
 * with a fake player in place of an engine. Pane wires the window to a document, a project and
 * callbacks that record controllers, labels and the latest tool. Tests then act in one of three
 * ways: they call the window, send Qt input to its view, or notify the document, which passes the
 * news to the attached window. Pictures must be built into the pane before a test reads layers,
 * and SetTool must run before it reads the recorded tool.
 */
#include "CanvasFixtures.h"

#include "canvas/CCanvasWnd.h"
#include "commands/CCommandHistory.h"
#include "composition/FakePlayer.h"
#include "document/DocumentQueries.h"
#include "model/CAdvanceItemManager.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/properties/CAnnotationProperty.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Notes every notification code that reaches it, with its sender.
class RecordingObserver : public CObserver {
public:
    struct Seen {
        int code;
        const void* sender;
    };
    std::vector<Seen> seen;
    // The data object is borrowed for the call, so its code and sender are copied out. The sender
    // is kept as an address for comparison.
    void Notify(CObservable*, CObserverNotificationData* data) override { seen.push_back({data->code, data->extra}); }
};

// A shown pane in fit mode with its surroundings. It may not be copied or moved, since the
// window's callbacks hold its address.
struct Pane {
    Pane(QSize pane, QSize canvas, int tracks = 2) : stack(tracks, canvas)
    {
        CColorScheme::FillDarkTheme();
        project = MakeProject(canvas);
        // MakeProject gives percentage mode, so tests that want a fixed zoom clear this flag again
        // and call ApplyZoom or ResetView.
        project->fitFlag = 1;
        CanvasWndServices s;
        s.document = [doc = stack.doc.doc] { return doc; };
        s.project = [p = project] { return p; };
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(new FakePlayer());
        s.controller.holder = std::make_shared<CPreviewEngineHolder>(player);
        // With no clock thread, no audio and a constant frame rate, the tests do not depend on
        // playback timing or a sound device.
        s.controller.clockThread = false;
        s.controller.audio = false;
        s.controller.frameRate = [] { return 30.0; };
        s.publishController = [this](const std::shared_ptr<CMoEditablePreviewController>& c) {
            published.push_back(c);
        };
        // Runs whenever the pane asks for a tool, so realTools has to be set before SetTool. The
        // pane owns the result; the raw pointer kept here is good until that tool is replaced.
        s.makeTool = [this](int kind) -> std::unique_ptr<CMoLayerViewTool> {
            if (realTools)
                return nullptr; // the pane's own
            auto tool = std::make_unique<RecordingTool>(kind);
            this->tool = tool.get();
            return tool;
        };
        wnd = std::make_unique<CCanvasWnd>(s);
        // Connected after construction but before the first resize, so labels from the set-up may
        // already be in the list. Tests that count labels clear it first.
        QObject::connect(wnd.get(), &CCanvasWnd::zoomLabelChanged,
                         [this](const QString& label, bool fit) { labels.push_back({label, fit}); });
        wnd->resize(pane);
        wnd->show();
        stack.doc.doc->Attach(wnd.get());
    }
    ~Pane()
    {
        // The document holds the window by raw pointer. It is detached before Shutdown so that no
        // notification can reach a pane that is already closed down.
        stack.doc.doc->Detach(wnd.get());
        wnd->Shutdown();
    }
    CMoEditablePreviewWnd* View() const { return wnd->GetPreviewWnd(); }
    LayerManagerPtr Manager() const { return wnd->GetPreviewController()->GetLayerManager(); }
    // The document's pictures as the pane's stack.
    void Build()
    {
        // The controller keeps its own layer manager and takes over the tracks of the freshly
        // built one. Pointers to layers should therefore be fetched after this call.
        const LayerManagerPtr built = stack.Build();
        Manager()->TakeTracksFrom(*built);
    }
    void Notify(int code, const void* sender, ElementList elements = {}, CTObject* element = nullptr)
    {
        // Goes through the document as a real change would, so other attached observers see it
        // too. The data lives on this stack frame and is gone when the call returns.
        CObserverNotificationData data(code);
        data.extra = sender;
        data.elements = std::move(elements);
        data.element = element;
        stack.doc.doc->Notify(&data);
    }
    struct Label {
        QString text;
        bool fit;
    };

    PictureStack stack;
    std::shared_ptr<CProject> project;
    std::vector<std::shared_ptr<CMoEditablePreviewController>> published;
    RecordingTool* tool = nullptr;
    bool realTools = false;
    std::unique_ptr<CCanvasWnd> wnd;
    std::vector<Label> labels;
};

gfx::BitmapPtr SomeBitmap()
{
    return gfx::Bitmap::Create({4, 4}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied, 0);
}

} // namespace

// Zoom is counted in hundredths of a percent. For 1000 x 600 the width gives (1000 - 20) / 1920 =
// 0.5104 and the height (600 - 20) / 1080 = 0.5370; the smaller wins, so 5104. A 640 x 360 project
// would fit at 153 % but is held at 100 %. At 15 pixels nothing is left after the margin and the
// old zoom stays, while 21 pixels leave one: 1 / 1920 gives 5, labelled 0.1%.
TEST(CanvasWnd, FitsTheProjectIntoThePaneWithATwentyPixelMargin)
{
    struct Case {
        const char* name;
        QSize first, pane, canvas;
        int fit;
        int zoom, fitPercent;
        const char* label; // null: no label announced by the last resize
    };
    const Case cases[] = {
        {"full HD into 1000 x 600", {400, 300}, {1000, 600}, {1920, 1080}, 1, 5104, 51, "51.0%"},
        {"a smaller project is shown at 100 %", {400, 300}, {1000, 600}, {640, 360}, 1, 10000, 100, "100.0%"},
        {"a 15-pixel pane keeps the zoom it had", {1000, 600}, {15, 600}, {1920, 1080}, 1, 5104, 0, "51.0%"},
        {"a 21-pixel pane still fits", {1000, 600}, {21, 600}, {1920, 1080}, 1, 5, 0, "0.1%"},
        {"a zoom choice ignores the pane's size", {400, 300}, {1000, 600}, {1920, 1080}, 0, 20000, 1, nullptr},
    };
    for (const Case& c : cases) {
        Pane p(c.first, c.canvas);
        p.project->fitFlag = c.fit;
        // Choice 12 is 200 %. It is applied before the labels are cleared, so the empty list
        // expected below speaks for the resize alone.
        if (!c.fit) {
            p.project->SetScaleChoice(FindScaleChoice(12));
            p.wnd->ApplyZoom(1);
        }
        p.labels.clear();
        p.wnd->resize(c.pane);
        EXPECT_EQ(p.View()->ZoomNumerator(), c.zoom) << c.name;
        EXPECT_EQ(p.View()->geometry(), QRect(QPoint(0, 0), c.pane)) << c.name;
        // The project's whole-number fit percentage is compared in fit mode only; the value in the
        // last row is not used.
        if (c.fit) {
            EXPECT_EQ(p.project->fitPercent, c.fitPercent) << c.name;
        }
        if (!c.label) {
            EXPECT_TRUE(p.labels.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(p.labels.size(), 1u) << c.name;
        EXPECT_EQ(p.labels[0].text, QString::fromLatin1(c.label)) << c.name;
        EXPECT_TRUE(p.labels[0].fit) << c.name;
    }
}

// The window reads the choice from the project when ApplyZoom runs, so storing a choice is not
// enough by itself. A listed percentage of 50 becomes 5000.
TEST(CanvasWnd, EveryZoomChoiceGivesItsExactZoom)
{
    Pane p({1000, 600}, {1920, 1080});
    p.project->fitFlag = 0;
    for (int id = 1; id <= 14; ++id) {
        const ScaleChoice choice = FindScaleChoice(id);
        p.project->SetScaleChoice(choice);
        p.wnd->ApplyZoom(0);
        EXPECT_EQ(p.View()->ZoomNumerator(), choice.percent * 100) << choice.text.toStdString();
    }
    // A free choice uses its factor; none at all means 100 %.
    p.project->SetScaleChoice(ScaleChoice{0, 0, QStringLiteral("Free"), 0.375f});
    p.wnd->ApplyZoom(0);
    EXPECT_EQ(p.View()->ZoomNumerator(), 3750);
    p.project->SetScaleChoice(ScaleChoice{0, 0, QStringLiteral("Free"), 0.0f});
    p.wnd->ApplyZoom(0);
    EXPECT_EQ(p.View()->ZoomNumerator(), 10000);
}

// The argument of ApplyZoom decides about the pan: 0 leaves it alone, 1 centres the canvas again.
// With an unchanged zoom, 0 must cost no repaint request.
TEST(CanvasWnd, TheSameZoomTwiceDoesNotRepaintAndRedrawOneResetsThePan)
{
    Pane p({1000, 600}, {1920, 1080});
    p.wnd->ApplyZoom(0);
    const int repaints = p.View()->RepaintRequests();
    const QPoint scroll = p.View()->ScrollPosition();
    p.wnd->ApplyZoom(0);
    EXPECT_EQ(p.View()->RepaintRequests(), repaints);
    EXPECT_EQ(p.View()->ScrollPosition(), scroll);

    p.View()->PanBy(35, -12);
    p.wnd->ApplyZoom(0);
    EXPECT_EQ(p.View()->PanOffset(), QPoint(35, -12)) << "redraw 0 keeps a pan";
    p.wnd->ApplyZoom(1);
    EXPECT_EQ(p.View()->PanOffset(), QPoint(0, 0));
    // At 5104 the canvas measures 980 x 551 pixels. Centred in 1000 x 600 that leaves 10 pixels at
    // the left and 24.5, cut to 24, at the top.
    EXPECT_EQ(p.View()->CanvasRect(), QRect(10, 24, 980, 551));
}

// Fit labels carry one decimal and labels of a chosen zoom none, so the text differs by mode as
// well as by value.
TEST(CanvasWnd, ResetViewAnnouncesTheLabelOfTheMode)
{
    Pane p({1000, 600}, {1920, 1080});
    p.labels.clear();
    p.wnd->ResetView();
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0].text, QStringLiteral("51.0%"));
    EXPECT_TRUE(p.labels[0].fit);
    EXPECT_EQ(p.wnd->ZoomLabel(), QStringLiteral("51.0%"));

    p.project->fitFlag = 0;
    p.project->SetScaleChoice(FindScaleChoice(4));
    p.wnd->ResetView();
    EXPECT_EQ(p.View()->ZoomNumerator(), 5000);
    EXPECT_EQ(p.wnd->ZoomLabel(), QStringLiteral("50%"));
    EXPECT_FALSE(p.wnd->FitChecked());

    // A wheel turn on the view reaches the same label.
    SendWheel(p.View(), 120);
    EXPECT_EQ(p.wnd->ZoomLabel(), QStringLiteral("60%"));
    EXPECT_FALSE(p.wnd->FitChecked());
}

TEST(CanvasWnd, ThePaneMakesAndPublishesOneControllerAndClosingItShutsItDown)
{
    Pane p({400, 300}, {1920, 1080});
    p.stack.Add(1, {40, 40}, Qt::red);
    p.Build();
    ASSERT_EQ(p.published.size(), 1u);
    EXPECT_EQ(p.published[0], p.wnd->GetPreviewController());
    EXPECT_EQ(p.View()->GetRenderer(), p.wnd->GetPreviewController()->GetRenderer());
    ASSERT_EQ(p.Manager()->GetTrackCount(), 2);
    // Closing must already empty the layers. The fixture's destructor calls Shutdown afterwards,
    // so shutting down a second time has to work as well.
    p.wnd->close();
    EXPECT_EQ(p.Manager()->GetTrackCount(), 0) << "the controller emptied its layers";
}

// Pan mode and disabled tools are set up front so that the first SetTool has something to undo.
// The fixture's factory makes a tool for any kind it is asked for, so the null tool for kind 7 is
// the pane's own decision.
TEST(CanvasWnd, SetToolReplacesTheToolAndTellsTheObservers)
{
    Pane p({400, 300}, {1920, 1080});
    RecordingObserver observer;
    p.stack.doc.doc->Attach(&observer);
    p.View()->SetPanMode(true);
    p.View()->SetToolsEnabled(false);

    struct Case {
        int kind;
        int toolKind; // -1: no tool
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, -1}, Case{0, 0}}) {
        observer.seen.clear();
        p.wnd->SetTool(c.kind);
        if (c.toolKind < 0) {
            EXPECT_EQ(p.View()->GetTool(), nullptr) << c.kind;
        } else {
            ASSERT_NE(p.View()->GetTool(), nullptr) << c.kind;
            EXPECT_EQ(p.View()->GetTool()->GetKind(), c.toolKind) << c.kind;
        }
        EXPECT_FALSE(p.View()->PanMode()) << c.kind;
        EXPECT_TRUE(p.View()->ToolsEnabled()) << "playback is stopped";
        // Exactly one notification per call, also when the tool becomes null, with the window as
        // its sender.
        ASSERT_EQ(observer.seen.size(), 1u) << c.kind;
        EXPECT_EQ(observer.seen[0].code, Notification::CanvasToolChanged);
        EXPECT_EQ(observer.seen[0].sender, p.wnd.get());
    }
    // The observer is destroyed before the pane and its document, which would otherwise keep a
    // pointer to it.
    p.stack.doc.doc->Detach(&observer);
}

// The sender decides whether a change is an echo. Blend mode and image property changes refresh
// the tool unless the tool or pane sent them; text changes drop the layer's cached image instead,
// so that it is drawn anew. A new pane per row keeps the counts from adding up.
TEST(CanvasWnd, NotificationsFromThePaneAndFromTheToolAreFiltered)
{
    struct Case {
        const char* name;
        int code;
        int sender; // 0 none, 1 the pane, 2 the tool
        int refreshes;
        bool imageDropped;
    };
    const Case cases[] = {
        {"blend mode from elsewhere", Notification::BlendModeChanged, 0, 1, false},
        {"blend mode from the tool", Notification::BlendModeChanged, 2, 0, false},
        {"blend mode from the pane", Notification::BlendModeChanged, 1, 0, false},
        {"image property from elsewhere", Notification::ImagePropertyChanged, 0, 1, false},
        {"image property from the tool", Notification::ImagePropertyChanged, 2, 0, false},
        {"caption text from elsewhere", Notification::CaptionTextChanged, 0, 0, true},
        // A caption's record names no origin; a text's names the window it
        // was typed in.
        {"text content from elsewhere", Notification::TextContentChanged, 0, 0, true},
        {"text content from the pane", Notification::TextContentChanged, 1, 0, false},
        {"text effect from elsewhere", Notification::TextEffectChanged, 0, 0, true},
        {"an unknown code", 90, 0, 0, false},
    };
    for (const Case& c : cases) {
        Pane p({400, 300}, {200, 100});
        auto clip = p.stack.Add(1, {40, 40}, Qt::red);
        p.Build();
        p.wnd->SetTool(0);
        // Document tracks count from the top starting at 1, layer tracks from the bottom starting
        // at 0. With two tracks, document track 1 is layer track 1 and document track 2 is layer
        // track 0.
        const MoLayerPtr layer = p.Manager()->GetLayer(MakeLayerKey(1, 0));
        ASSERT_TRUE(layer) << c.name;
        // A placeholder image makes dropping visible: without it the layer's image could be null
        // before the notification arrives.
        layer->SetImage(SomeBitmap());
        const void* sender = c.sender == 1 ? static_cast<const void*>(p.wnd.get())
                           : c.sender == 2 ? static_cast<const void*>(p.tool)
                                           : nullptr;
        // An image property change names its element in the single field as well as in the list;
        // the other codes fill the list alone.
        p.Notify(c.code, sender, {clip}, c.code == Notification::ImagePropertyChanged ? clip.get() : nullptr);
        EXPECT_EQ(p.tool->refreshes, c.refreshes) << c.name;
        EXPECT_EQ(layer->GetImage() == nullptr, c.imageDropped) << c.name;
    }
}

// Two selected elements leave no layer selected, just like none. The step from both to upper alone
// shows that a selection comes back after such a state.
TEST(CanvasWnd, TheSelectionNotificationSelectsTheLayerOfOneElementOnly)
{
    Pane p({400, 300}, {200, 100});
    auto upper = p.stack.Add(1, {40, 40}, Qt::red);
    auto lower = p.stack.Add(2, {160, 80}, Qt::blue);
    p.Build();
    p.wnd->SetTool(0);
    const int prepares = p.tool->prepares;

    p.Notify(Notification::SelectionChanged, nullptr, {lower});
    EXPECT_EQ(p.Manager()->GetSelectedLayerIndex(), MakeLayerKey(0, 0));
    EXPECT_GT(p.tool->prepares, prepares);
    // The targets are the two pictures, then the view.
    const auto targets = p.tool->Aligner().Targets();
    ASSERT_EQ(targets.size(), 3u);
    // The cast picks the view's alignee base, whose address can differ from that of the view
    // object itself.
    EXPECT_EQ(targets.back().get(), static_cast<CMoImageAlignee*>(p.View()));

    p.Notify(Notification::SelectionChanged, nullptr, {upper, lower});
    EXPECT_EQ(p.Manager()->GetSelectedLayerIndex(), kNoLayerKey);
    p.Notify(Notification::SelectionChanged, nullptr, {upper});
    EXPECT_EQ(p.Manager()->GetSelectedLayerIndex(), MakeLayerKey(1, 0));
    p.Notify(Notification::SelectionChanged, nullptr, {});
    EXPECT_EQ(p.Manager()->GetSelectedLayerIndex(), kNoLayerKey);
}

// Pane and canvas have the same size and the zoom is 100 %, so view and canvas coordinates agree.
// The lower picture covers x 20 to 180 and the upper one x 80 to 120, so the point (30, 50) hits
// the lower picture alone. The recording tool declines the press, and the selection still goes
// through.
TEST(CanvasWnd, AClickOnAPictureSelectsItsElementThroughTheDocument)
{
    Pane p({200, 100}, {200, 100});
    p.project->fitFlag = 0;
    auto upper = p.stack.Add(1, {40, 40}, Qt::red);
    auto lower = p.stack.Add(2, {160, 80}, Qt::blue);
    p.Build();
    // The pane was created in fit mode, where the margin would give 90 % here; without this call
    // the click would land on a different canvas point.
    p.wnd->ApplyZoom(1);
    p.wnd->SetTool(0);
    // Emptied so that the three targets found at the end must come from the click.
    p.tool->Aligner().ClearTargets();
    QTest::mouseClick(p.View(), Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_TRUE(lower->IsSelected());
    EXPECT_FALSE(upper->IsSelected());
    EXPECT_EQ(p.Manager()->GetSelectedLayerIndex(), MakeLayerKey(0, 0));
    EXPECT_EQ(p.tool->Aligner().Targets().size(), 3u) << "the selected message rebuilt the targets";
}

TEST(CanvasWnd, AMosaicRegionIsPickedAndDraggedWithThePanesMoveToolAsOneHistoryStep)
{
    // The history is one shared instance. It is released at the start so that UndoCount begins at
    // zero, and at the end so that no step referring to this document is left for later tests.
    CCommandHistory::Release();
    Pane p({400, 200}, {400, 200});
    p.project->fitFlag = 0;
    // Set before SetTool, which makes the factory answer null and the pane create its own move
    // tool.
    p.realTools = true;
    p.stack.Add(2, {400, 200}, Qt::blue);
    StackDocument& d = p.stack.doc;
    auto mark = CTAnnotationBasic::Create(
        d.Track(1), d.doc, CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic));
    mark->SetBeginTime(0);
    mark->SetEndTime(10);
    d.Track(1)->AddChild(mark);
    p.Build();
    p.wnd->ApplyZoom(1);
    p.wnd->SetTool(0);
    CMoLayerView* view = p.View();
    const auto at = [view](QPointF canvas) { return view->CanvasToView(canvas).toPoint(); };
    // The region is 100 x 50 in the middle of the 400 x 200 canvas.
    const QPoint centre = at({200, 100});
    QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(mark->IsSelected());
    // Held buttons are stated for each move: none for hovering, left while dragging. The hover
    // comes before the press so that the tool has seen the pointer over the region.
    const auto send = [view](QPoint to, Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, buttons, {});
        QCoreApplication::sendEvent(view, &e);
    };
    send(centre, Qt::NoButton);
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    const QPoint to = at({237, 113}); // clear of every guide
    // Two moves for one drag, so a step per move would show up as a count of 2.
    send((centre + to) / 2, Qt::LeftButton);
    send(to, Qt::LeftButton);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // A reference, not a copy: the checks after Undo read the live value.
    const ImageTransform& placed = mark->GetController()->GetAnnotationProperty()->GetImageProperty()->transform;
    ASSERT_EQ(CCommandHistory::GetInstance().UndoCount(), 1);
    // Moving from (200, 100) to (237, 113) is 37 right and 13 down. The vertical offset counts
    // upwards, hence -13. One unit of slack covers the rounding to whole view pixels.
    EXPECT_NEAR(placed.xOffset, 37, 1);
    EXPECT_NEAR(placed.yOffset, -13, 1);
    CCommandHistory::GetInstance().Undo();
    EXPECT_FLOAT_EQ(placed.xOffset, 0);
    EXPECT_FLOAT_EQ(placed.yOffset, 0);
    CCommandHistory::Release();
}

// The wheel goes to both the view and the pane, since either could change the zoom. The same click
// is repeated after leaving full screen to prove that it would have hit the clip.
TEST(CanvasWnd, InputIsSwallowedWhileShownFullScreen)
{
    Pane p({400, 300}, {1920, 1080});
    auto clip = p.stack.Add(1, {1920, 1080}, Qt::red);
    p.Build();
    p.wnd->SetTool(0);
    const int zoom = p.View()->ZoomNumerator();
    p.wnd->SetShownFullScreen(true);
    EXPECT_EQ(p.wnd->InputEnabled(), 0);
    QTest::mouseClick(p.View(), Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseDClick(p.View(), Qt::LeftButton, {}, QPoint(200, 150));
    SendWheel(p.View(), 120);
    SendWheel(p.wnd.get(), -120);
    EXPECT_EQ(p.tool->presses, 0);
    EXPECT_EQ(p.tool->releases, 0);
    EXPECT_FALSE(clip->IsSelected());
    EXPECT_EQ(p.View()->ZoomNumerator(), zoom);

    p.wnd->SetShownFullScreen(false);
    QTest::mouseClick(p.View(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(p.tool->presses, 1);
    EXPECT_TRUE(clip->IsSelected());
}

TEST(CanvasWnd, ScreenshotsAtFitAndAtTwoHundredPercent)
{
    Pane p({1000, 600}, {1920, 1080});
    auto background = p.stack.Add(2, {1920, 1080}, Qt::white);
    p.stack.Add(1, {240, 136}, QColor(230, 115, 20));
    // A gradient below so that the screenshot shows the frame's orientation.
    pimage::CDIBRef& full = p.stack.pictures[background.get()];
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            std::uint8_t* px = full->GetRow(y) + 4 * x;
            // Bytes run blue, green, red. Blue grows with the row, from 0 in row 0 to 255 in row
            // 1079, and green with the column. The fourth byte keeps the value the solid picture
            // gave it.
            px[0] = std::uint8_t(y * 255 / 1079);
            px[1] = std::uint8_t(x * 255 / 1919);
            px[2] = 40;
        }
    p.Build();
    p.wnd->ResetView();
    const QImage fit = p.wnd->grab().toImage();
    KeepArtifact(QStringLiteral("canvas-fit"), fit);
    EXPECT_EQ(p.View()->CanvasRect(), QRect(10, 24, 980, 551));
    // The picture's rows run bottom-up: its last row, the bluest, shows
    // at the top.
    EXPECT_GT(fit.pixelColor(500, 30).blue(), 215);
    EXPECT_LT(fit.pixelColor(500, 570).blue(), 40);
    EXPECT_EQ(fit.pixelColor(500, 300), QColor(230, 115, 20)) << "the upper picture in the middle";

    p.project->fitFlag = 0;
    p.project->SetScaleChoice(FindScaleChoice(12));
    p.wnd->ApplyZoom(1);
    p.wnd->ResetView();
    const QImage zoomed = p.wnd->grab().toImage();
    KeepArtifact(QStringLiteral("canvas-200-percent"), zoomed);
    EXPECT_EQ(p.wnd->ZoomLabel(), QStringLiteral("200%"));
    // The canvas is now 3840 x 2160, larger than the pane, so centring gives negative origins:
    // (1000 - 3840) / 2 = -1420 and (600 - 2160) / 2 = -780.
    EXPECT_EQ(p.View()->CanvasRect(), QRect(-1420, -780, 3840, 2160));
    // The pane shows canvas x 710 to 1210 and y 390 to 690: the upper
    // picture (840 to 1080, 472 to 608) twice its size in the middle.
    EXPECT_EQ(zoomed.pixelColor(500, 300), QColor(230, 115, 20));
    // Two points either side of the upper picture's corner at canvas (840, 472). View (262, 166)
    // is canvas (841, 473), just inside; view (256, 160) is canvas (838, 470), just outside.
    EXPECT_EQ(zoomed.pixelColor(262, 166), QColor(230, 115, 20));
    EXPECT_NE(zoomed.pixelColor(256, 160), QColor(230, 115, 20));
}

// The pane needs the rebuild signal for its own target list, yet a hook passed in by the caller
// must run too. Counting the hook and waiting for the targets checks both.
TEST(CanvasWnd, ANewCompositionRebuildsTheToolsTargetsAndStillCallsTheCallersHook)
{
    // Shared and atomic, so the hook may run on another thread and owns its counter independently
    // of this function's locals.
    auto rebuilt = std::make_shared<std::atomic<int>>(0);
    Pane p({400, 300}, {200, 100});
    auto upper = p.stack.Add(1, {40, 40}, Qt::red);
    p.stack.Add(2, {160, 80}, Qt::blue);

    // A pane of its own, made with a hook of the caller's.
    CanvasWndServices s;
    s.document = [doc = p.stack.doc.doc] { return doc; };
    s.project = [project = p.project] { return project; };
    s.controller.holder = std::make_shared<CPreviewEngineHolder>(
        KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(new FakePlayer()));
    s.controller.clockThread = false;
    s.controller.audio = false;
    s.controller.hooks.previewRebuilt = [rebuilt] { ++*rebuilt; };
    RecordingTool* tool = nullptr;
    s.makeTool = [&tool](int kind) {
        auto made = std::make_unique<RecordingTool>(kind);
        tool = made.get();
        return made;
    };
    CCanvasWnd second(s);
    second.resize(400, 300);
    second.show();
    second.SetTool(0);
    // No picture has been handed over yet, so three targets later can only follow from the
    // command.
    ASSERT_EQ(tool->Aligner().Targets().size(), 1u) << "the view alone";

    auto command = std::make_unique<PreviewCommand>();
    command->layers = p.stack.Build();
    command->range = PreviewPlayRange{0, 10, 0};
    command->seek = 0;
    command->select = upper;
    second.GetPreviewController()->PushCommand(std::move(command));
    // The command is worked off after PushCommand returns, so the test keeps the event loop
    // running until the targets change or ten seconds have passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool->Aligner().Targets().size() == 3; }, 10000));
    EXPECT_EQ(rebuilt->load(), 1);
    EXPECT_EQ(second.GetPreviewController()->GetLayerManager()->GetSelectedLayerIndex(), MakeLayerKey(1, 0));
    second.Shutdown();
}

// The keys are sent to the pane and not to the view, so the pane has to pass them on. The arrow
// pressed with Shift must not reach the tool: two presses are sent and one is counted.
TEST(CanvasWnd, ArrowKeysGivenToThePaneReachTheTool)
{
    Pane p({400, 300}, {200, 100});
    auto clip = p.stack.Add(1, {40, 40}, Qt::red);
    p.Build();
    p.wnd->SetTool(0);
    p.Notify(Notification::SelectionChanged, nullptr, {clip});
    QTest::keyPress(p.wnd.get(), Qt::Key_Right);
    QTest::keyRelease(p.wnd.get(), Qt::Key_Right);
    QTest::keyPress(p.wnd.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(p.tool->keysDown, 1);
    EXPECT_EQ(p.tool->keysUp, 1);
}
