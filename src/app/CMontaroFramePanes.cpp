/*
 * Builds the panes inside the main frame and connects them to the document and to each other.
 * CreatePanes runs once and makes the long-lived parts: border, client area, library, canvas,
 * properties, text, captions, scroll bar and decode thread. attachDocumentPanes then makes what
 * belongs to one document, chiefly the edit area with its viewer and headers, and
 * detachDocumentPanes takes that down before the next document. The panes reach the frame through
 * bundles of callbacks filled here, which look up document_ and panes_ when called, so a change of
 * document needs no rewiring. panes_ is null until CreatePanes, hence the many tests for it.
 * closePanes ends the decode thread before anything that thread uses goes away.
 */
#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"
#include "app/TimelineScroll.h"
#include "uicontrols/CReattachWnd.h"

#include "app/CCaptionBarManager.h"
#include "app/CMontaroFrameLayout.h"
#include "app/CPaneSplitterBand.h"
#include "platform/MessageEvent.h"
#include "app/MediaImport.h"
#include "commands/LibraryDrops.h"
#include "document/CElementFactory.h"
#include "app/PreviewPlaybackQueue.h"
#include "app/ProjectDialogs.h"
#include "app/TimelineDurationDialogs.h"
#include "commands/BatchTextEdit.h"
#include "commands/EditOperations.h"
#include "commands/DocumentOperations.h"
#include "commands/LibraryDropOperations.h"
#include "composition/CPreviewPlaybackService.h"
#include "composition/StillPictureDecoding.h"
#include "core/AppWindows.h"
#include "media/CMediaBinManager.h"
#include "model/properties/CTextStylePresetManager.h"
#include "media/CVideoMediaItem.h"
#include "dialogs/CClipSpeedExceptionDlg.h"
#include "app/BatchTextEffectPanels.h"
#include "dialogs/CMultipleTextElementsEffectWnd.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CTipWindow.h"
#include "panels/FilterLibraryItems.h"
#include "core/COptions.h"
#include "core/CDpiHelper.h"
#include "document/CProject.h"
#include "document/LibraryDragPreviews.h"
#include "engine/KerboVEPlayer.h"
#include "library/CCaptionLibraryWnd.h"
#include "library/CLibraryWnd.h"
#include "library/CTransitionLibraryWnd.h"
#include "library/LibraryDragOrigin.h"
#include "model/CAdvanceItemManager.h"
#include "model/CBehaviorPresetManager.h"
#include "model/COverlayItemManager.h"
#include "model/IViewer.h"
#include "model/properties/CFilterProperty.h"
#include "timeline/LibraryDragData.h"
#include "model/CMediaInfo.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "platform/WindowMessages.h"
#include "text/CCaptionWnd.h"
#include "text/CTextWnd.h"
#include "app/PlayheadWarning.h"
#include "uicontrols/CColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The frame message that opens the content-pack download page.
constexpr unsigned kDownloadContentPacksMessage = 1285;

// The fit margin of the display area, in plain pixels.
constexpr int kFitMargin = 20;

// The class name becomes the Qt object name, which is the key CMontaroFrame::Pane searches by. The
// parent owns the new widget.
QWidget* makeEmptyPane(const QString& className, QWidget* parent, platform::COLORREF back)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(className);
    // A plain child widget shows its parent through unless this is set; the Window colour put into
    // the palette below would not be painted.
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, themeColor(back));
    pane->setPalette(palette);
    return pane;
}

} // namespace

// The unique_ptr members, such as the decoder and the clipboards, need their full types where this
// destructor is compiled.
FramePanes::~FramePanes() = default;

// Does nothing as long as there is no canvas window.
void FramePanes::fitCanvas()
{
    if (canvasWnd)
        canvasWnd->ApplyZoom(1);
}

// Called from eventFilter during the border's own paint event, the time at which Qt lets a painter
// open on a widget.
void FramePanes::paintBorder()
{
    // In the frame's own colours: an outer and an inner line on each side
    // with the caption colour between (the caption bar draws the top).
    QPainter p(border);
    const int w = border->width(), h = border->height();
    const int a = CDpiHelper::ScaleYStep(1), b = CCaptionBarManager::Border();
    p.fillRect(border->rect(), themeColor(CColorScheme::CaptionBarBack()));
    // With no margins the client area fills the whole widget, so no strip is left in which lines
    // could show.
    if (!border->layout() || border->layout()->contentsMargins().isNull())
        return;
    // Worked through with a = 1, b = 4 and a widget of 200 by 100: the outer lines lie on x = 0, x
    // = 199 and y = 99. The inner ones lie on x = 3, x = 196 and y = 96, the bottom one running
    // from x = 3 to 196 so that it meets the side lines at the corners.
    const QColor outer = themeColor(CColorScheme::FrameAccentLine()), inner = themeColor(CColorScheme::WindowBorder());
    p.fillRect(QRect(0, h - a, w, a), outer);
    p.fillRect(QRect(0, 0, a, h), outer);
    p.fillRect(QRect(w - a, 0, a, h), outer);
    p.fillRect(QRect(b - a, h - b, w - 2 * (b - a), a), inner);
    p.fillRect(QRect(b - a, 0, a, h - b + a), inner);
    p.fillRect(QRect(w - b, 0, a, h - b + a), inner);
}

// Watches two widgets, the border for painting and the client area for size changes and messages.
// CreatePanes installs it on each of them.
bool FramePanes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == border && event->type() == QEvent::Paint) {
        paintBorder();
        // Returning true keeps the event from the widget itself, whose own painting would
        // otherwise follow on top of the lines just drawn.
        return true;
    }
    if (watched == client) {
        // The event is not consumed: after the layout it still goes on to the client widget.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            frame->LayoutPanes();
        // The text pane tells its parent how far its top edge was dragged.
        if (event->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(event);
            if (m->id() == WM_TEXTPANE_RESIZED) {
                // The message carries the address of a QPoint. It is read here and not kept, so
                // the sender's point need live no longer than the call. A null address counts as
                // no movement.
                const auto* moved = reinterpret_cast<const QPoint*>(m->lParam());
                frame->OnSplitTextPane(moved ? moved->y() : 0);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Fills two families of callbacks. previewOnElement and applyToElement serve items dropped onto an
// existing element. The create, move, commit and clear callbacks serve items that become new
// elements, and they share one list, the document's DragPreviewElements: create fills it, move
// positions it, and commit or clear ends the drag. idIsValid serves both families.
void CMontaroFrame::addLibraryDropServices(TimelineDropServices& drops)
{
    // Media dragged from the bin: the ids name items of the document's bin
    // or of the library, checked when the drag comes in.
    auto mediaExists = [this](int id) {
        const auto has = [id](const std::shared_ptr<CMediaInfoManager>& m) { return m && m->FindById(id); };
        return (document_ && has(document_->GetMediaManager())) || has(CMediaInfoManager::Instance());
    };
    drops.idIsValid = [mediaExists](int kind, int id) {
        switch (kind) {
        case LibraryDrag::MediaTiles:
        case LibraryDrag::MediaList: return mediaExists(id);
        // A transition is named by its place in the pane's shown list.
        case LibraryDrag::Transition:
            // A place in the list can still exist and yet mean another item once the shown list
            // has changed. So both tests must pass: there is something at the position, and the
            // position still names what was dragged. Overlays and text styles below follow the
            // same rule.
            return CTransitionItemManager::Instance().TypeAtShownPosition(id).has_value() &&
                   LibraryDragOrigin::StillNames(kind, id);
        case LibraryDrag::Filter: return IsKnownFilterIndex(id);
        case LibraryDrag::AudioEffect: return id == 0 || id == 1;
        case LibraryDrag::Behavior: return id >= 0 && CBehaviorPresetManager::Instance().Exists(id);
        case LibraryDrag::Overlay:
            return COverlayItemManager::Instance().ItemAt(id) != nullptr && LibraryDragOrigin::StillNames(kind, id);
        case LibraryDrag::Annotation: return CAdvanceItemManager::Instance().FindAnnotationItem(id) != nullptr;
        // A text style is named by its place in the text pane's shown list.
        case LibraryDrag::TextStyle:
            return CTextStylePresetManager::Instance().GetShown(id) != nullptr &&
                   LibraryDragOrigin::StillNames(kind, id);
        // Kinds without a case of their own, such as ClipSpeed and Animation, pass with an id of
        // zero or more.
        default: return id >= 0;
        }
    };
    // Shows the effect of a drop while the pointer is still over the element. Transitions are
    // placed by the pointer's pixel x, filters and animations by a time, and the other kinds by
    // the element alone.
    drops.previewOnElement = [this](int kind, const ElementPtr& element, QPoint at, int id) {
        if (!document_ || !element)
            return;
        IViewer* viewer = document_->GetViewer();
        // Without a viewer there is no scale to turn pixels into time, so the start of the element
        // is used.
        const double t = viewer ? viewer->PixelsToTime(at.x(), false) : element->GetBeginTime();
        switch (kind) {
        case LibraryDrag::Transition:
            // The position is looked up again at each call; if it no longer holds a type, no
            // preview is made.
            if (const auto type = CTransitionItemManager::Instance().TypeAtShownPosition(id))
                LibraryDrops::PreviewTransition(*document_, element, at.x(), *type);
            break;
        case LibraryDrag::Filter: LibraryDrops::PreviewFilter(*document_, element, t, id); break;
        case LibraryDrag::AudioEffect: LibraryDrops::PreviewAudioEffect(*document_, element); break;
        case LibraryDrag::ClipSpeed: LibraryDrops::PreviewClipSpeed(*document_, element); break;
        case LibraryDrag::Behavior: LibraryDrops::PreviewBehavior(*document_, element, id); break;
        case LibraryDrag::Animation: LibraryDrops::PreviewAnimation(*document_, element, t, id); break;
        default: break;
        }
    };
    // Each drop on an element is one undoable step.
    drops.applyToElement = [this](int kind, const ElementPtr& element, int id, ElementList* added) {
        if (!document_)
            return false;
        // Of these kinds, just AudioEffect hands the id on. For the others the id went to the
        // preview call, if anywhere, so a drop is expected to follow a preview. The list of added
        // elements is passed for filters and clip speed alone; for other kinds the caller finds it
        // as it was.
        switch (kind) {
        case LibraryDrag::Transition: return DocumentOperations::AddTransition(*document_);
        case LibraryDrag::Filter:
            return IsKnownFilterIndex(id) && LibraryDrops::AddFilterLayer(*document_, element, added);
        case LibraryDrag::AudioEffect: return LibraryDrops::AddAudioEffect(*document_, element, id);
        case LibraryDrag::ClipSpeed: return LibraryDrops::AddClipSpeed(*document_, element, added);
        case LibraryDrag::Behavior: return LibraryDrops::AddBehavior(*document_, element);
        case LibraryDrag::Animation: return LibraryDrops::AddAnimation(*document_, element);
        default: return false;
        }
    };
    // Media can be dragged several at a time, and all ids go to the builder. The other kinds use
    // the first id alone, so their payload must hold at least one.
    drops.createDropPreview = [this](const LibraryDrag::Payload& payload) {
        if (!document_)
            return;
        if (payload.IsMedia())
            LibraryDragPreviews::BuildDragMediaElements(
                *document_, std::vector<std::int32_t>(payload.ids.begin(), payload.ids.end()));
        else if (payload.kind == LibraryDrag::Overlay)
            LibraryDragPreviews::BuildDragOverlayElement(*document_, payload.ids.front());
        else if (payload.kind == LibraryDrag::Annotation)
            LibraryDragPreviews::BuildDragAnnotationElement(*document_, payload.ids.front());
        else if (payload.kind == LibraryDrag::TextStyle)
            LibraryDragPreviews::BuildDragTextElement(*document_, payload.ids.front());
    };
    // Called for each pointer move. Without previews, because none were created or they were
    // cleared, there is nothing to place. The pointer's height picks the track, its x the position
    // along the timeline.
    drops.moveDropPreview = [this](const LibraryDrag::Payload&, Qt::KeyboardModifiers keys, QPoint at) {
        if (!document_ || document_->DragPreviewElements().empty())
            return;
        const TrackPtr track = LibraryDragPreviews::GetDropTrack(*document_, at);
        // False here is paired with true in the commit and clear callbacks. Each way of ending a
        // drag has to make that second call, or the name would stay on the track.
        LibraryDragPreviews::SetVirtualTrackName(*document_, false);
        // Ctrl holds the previews at the pointer, free of the docking points.
        LibraryDragPreviews::PositionDragElements(
            *document_, keys & Qt::ControlModifier ? int(LibraryDragPreviews::NoSnapping) : 0, track, at.x());
    };
    // The drop lands every dragged item as one undoable add.
    drops.commitDropPreview = [this](const LibraryDrag::Payload& payload) {
        if (!document_ || document_->DragPreviewElements().empty())
            return false;
        // Text styles have their own import path. Media, overlays and annotations share the other
        // one.
        if (payload.kind == LibraryDrag::TextStyle)
            Importer().AddDraggedTextStyleToTimeline();
        else
            Importer().AddDraggedItemsToTimeline();
        // The virtual track's name shows only while something is dragged
        // over it; a project never keeps it.
        if (document_)
            LibraryDragPreviews::SetVirtualTrackName(*document_, true);
        return true;
    };
    // Ends a drag without adding anything: the previews are dropped from the list and the track
    // name is put back.
    drops.clearDropPreview = [this] {
        if (!document_)
            return;
        document_->DragPreviewElements().clear();
        LibraryDragPreviews::SetVirtualTrackName(*document_, true);
    };
}

// Follows the chain from widget to library window to caption tab to caption pane. A null widget,
// one of another class, or a missing tab gives false, as does a caption pane that adds nothing.
bool AddCaptionThroughLibrary(QWidget* library)
{
    auto* window = qobject_cast<CLibraryWnd*>(library);
    CTabPageItem* tab = window ? window->TabPage()->ItemById(LibraryPane::Caption) : nullptr;
    auto* captions = tab ? qobject_cast<CCaptionLibraryWnd*>(tab->pane) : nullptr;
    return captions && captions->OnAddCaption();
}

// Makes the library window, gives it its services and subscribes it to the document's
// notifications. The parent owns the returned window; the services capture this frame, so the
// window must not call them after the frame is gone.
QWidget* CMontaroFrame::makeLibraryWindow(QWidget* parent)
{
    LibraryServices services;
    services.document = [this] { return document_.get(); };
    services.importMediaFiles = [this](const QStringList& files) { return ImportFiles(files, false, QPoint()); };
    services.showWarning = [this](const QString& text) {
        Dialogs().ShowMessage(this, {text, 0, MessagePicture::Warning});
    };
    services.addMediaAtPlayhead = [this](const std::vector<int>& ids, bool library) {
        // A copy of the shared pointer keeps this document alive until the callback ends, even if
        // document_ is replaced meanwhile.
        const DocumentPtr doc = document_;
        // The flag chooses where the ids are looked up: the shared library bin or the document's
        // own. The same number may name different items in the two, so the caller must say which
        // it means.
        const auto bin = library ? CMediaBinManager::Library()
                                 : std::dynamic_pointer_cast<CMediaBinManager>(doc ? doc->GetMediaManager() : nullptr);
        // The test for zero children matters for the next step, which takes the last track at
        // count - 1 and would otherwise ask for index -1.
        if (!doc || !bin || doc->GetChildCount() == 0)
            return;
        const TrackPtr track = doc->GetTrack(doc->GetChildCount() - 1);
        ElementList made;
        // Ids that are unknown, or whose media is not decoded yet, are skipped without a message.
        // With ids 3, 4 and 5 of which 4 is still decoding, two elements are made, in the order 3,
        // 5. An id given twice makes two elements.
        for (int id : ids)
            if (const MediaItemPtr item = bin->FindItemById(id); item && item->GetState() == MediaState::Decoded)
                if (auto element = CElementFactory::CreateMediaElement(doc, track, item))
                    made.push_back(element);
        if (made.empty())
            return;
        Importer().CheckMediaMatch(made);
        // A document without a playhead item gets the new elements at time 0.
        double t = doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
        LibraryDrops::AddNewElements(*doc, made, track, t);
    };
    services.askQuestion = [this](const QString& text, int buttonSet) {
        return Dialogs().ShowMessage(this, {text, buttonSet, MessagePicture::Warning});
    };
    // The Library tab's pack buttons are the frame's download page and its
    // content-pack import.
    services.downloadContentPacks = [this] { HandleFrameMessage(kDownloadContentPacksMessage, 0, 0); };
    services.importContentPack = [this] { RunCommand(ID_IMPORT_CONTENT_PACK); };
    services.stopPreviewPlayback = [this] { stopPreview(); };
    auto* library = new CLibraryWnd(std::move(services), {}, CWndLayoutManager::Instance().tabTitleWidth, parent);
    // The strip's width is the layout's; widening it widens the library.
    connect(library, &CLibraryWnd::titleWidthChanged, this,
            [](int width) { CWndLayoutManager::Instance().tabTitleWidth = width; });
    // A wider strip widens the library; a folded library is its strip alone.
    connect(library, &CLibraryWnd::libraryWidthChanged, this, [this](int delta) { OnSplitLibrary(delta); });
    connect(library, &CLibraryWnd::showTabContainer, this, [this](bool shown) { ShowContentPane(shown); });
    // QObject::destroyed is sent from the base class destructor, when the CLibraryWnd part no
    // longer exists and can't be converted to its observer base. The converted pointer is
    // therefore taken now and captured.
    CObserver* observer = library;
    AddDocumentObserver(observer);
    connect(library, &QObject::destroyed, this, [this, observer] { RemoveDocumentObserver(observer); });
    return library;
}

// The order of the steps matters: the layout is loaded before panes read it, the frame cache
// exists before the canvas and the decode thread that share it, and the document is attached once
// the panes it fills are there. A second call returns at once.
void CMontaroFrame::CreatePanes()
{
    if (panes_)
        return;
    panes_ = std::make_unique<FramePanes>(this);
    FramePanes& p = *panes_;
    CWndLayoutManager& layout = CWndLayoutManager::Instance();
    // Has to come before the library is made, since makeLibraryWindow reads the tab title width
    // from this layout.
    layout.Load();

    // The thin window border on the left, right and bottom rings the client
    // area, in which the panes lie.
    p.border = new QWidget(this);
    p.border->setObjectName(QStringLiteral("PixaltoMoFrameBorder"));
    auto* ring = new QVBoxLayout(p.border);
    ring->setSpacing(0);
    auto* central = makeEmptyPane(QStringLiteral("PixaltoMoFrameClient"), p.border, CColorScheme::MainWindowBack());
    ring->addWidget(central);
    // QMainWindow takes ownership of the border, and with it of the client area and the panes
    // parented to it.
    setCentralWidget(p.border);
    p.border->installEventFilter(&p);
    p.client = central;
    applyBorderMargins();
    p.contentShown = ReadShowTabpageContainer();

    p.library = makeLibraryWindow(central);

    // The frame cache the transitions read their neighbour frames from.
    p.lookup = std::make_shared<FramePanes::MediaLookup>();
    p.frames = MakeMediaFrameCache();
    // The callback holds the lookup record and not the frame, so it stays valid whatever happens
    // to the windows. The bin is held weakly: the cache does not keep a closed document's media
    // alive, and gets null once that bin is gone. attachDocumentPanes swaps the bin under the same
    // mutex.
    LookUpMediaInBin(*p.frames, [lookup = p.lookup] {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        return lookup->bin.lock();
    });

    // The display area: the canvas pane with its preview controller.  Its
    // photos come from the picture plug-ins, as the produce's do.
    // A project being opened has its first photos decoded ahead for it.
    if (!previewHolder_) {
        // The decoder of stills goes into the player at its creation, so the two are made together
        // and a holder that already exists is kept with the one it has.
        stillsAhead_ = std::make_shared<KerboVE::StillPicturesAhead>(MakeStillPictureDecode(nullptr));
        previewHolder_ = std::make_shared<CPreviewEngineHolder>(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(
            KerboVE::CreateTimelinePlayer(stillsAhead_->decode())));
    }
    // The controller's threads reach the windows only through queued calls.
    QPointer<CMontaroFrame> self(this);
    CanvasWndServices canvasServices;
    canvasServices.document = [self] { return self ? self->document_ : DocumentPtr(); };
    canvasServices.project = [] { return CProject::Current(); };
    canvasServices.controller.holder = previewHolder_;
    if (const auto project = CProject::Current())
        canvasServices.controller.projectSize = QSize(project->canvasWidth, project->canvasHeight);
    canvasServices.controller.hooks = MakeQueuedPreviewHooks(this, framePreviewHooks());
    canvasServices.controller.compositor.transitions.frames = p.frames;
    // Receives the controller that the canvas window makes. attachDocumentPanes uses the playback
    // service without testing it, so the controller must have been published before a document is
    // attached.
    canvasServices.publishController = [this](const std::shared_ptr<CMoEditablePreviewController>& controller) {
        FramePanes& panes = *panes_;
        panes.controller = controller;
        // The service asks this function for its sources instead of storing them, so a new canvas
        // size or proxy choice in the project is seen the next time it asks. With no project open
        // it gets default values.
        panes.playback = std::make_shared<CPreviewPlaybackService>(controller, [] {
            EditableLayerSources sources;
            if (const auto project = CProject::Current()) {
                sources.canvas = QSize(project->canvasWidth, project->canvasHeight);
                sources.proxyFactor = project->proxyChoice.factor;
            }
            return sources;
        });
    };
    p.canvasWnd = new CCanvasWnd(std::move(canvasServices), central);
    p.canvasWnd->SetTool(0);
    p.canvas = p.canvasWnd->GetPreviewWnd();
    // Gives 0 when the frame, the document or its playhead item is missing, so the canvas has a
    // time to work with in each case.
    p.canvas->SetPlayheadSource([self] {
        const CTDocument* doc = self ? self->document_.get() : nullptr;
        return doc && doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
    });
    // Taken off again in closePanes, as is the property pane. The library and caption panes are
    // instead removed when their destroyed signal arrives.
    AddDocumentObserver(p.canvasWnd);
    followCanvasZoom();

    LayerDecodeThreadServices decoding;
    // The same cache object that the compositor's transitions were given above: frames the decode
    // thread stores here are found there.
    decoding.frames = p.frames;
    // The decode thread may call this at a time when the canvas or the frame is gone. The call is
    // queued to the frame's thread, and the pointers are tested there, when it runs.
    decoding.repaint = MakeQueuedRepaint(this, [self] {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->update();
    });
    p.decoder = std::make_unique<CLayerDecodeThread>(std::move(decoding));

    RegisterFilterLibraryItemNames();
    PropertyPaneServices paneServices;
    paneServices.document = [self] { return self ? self->document_ : DocumentPtr(); };
    // One flag shared by the two callbacks below. It is held by shared_ptr because both outlive
    // this function, and it is true from just before the question is asked until its answer is
    // back.
    auto speedQuestionOpen = std::make_shared<bool>(false);
    paneServices.askClipSpeedQuestion = [self, speedQuestionOpen](int* choice) {
        *speedQuestionOpen = true;
        const int result = AskClipSpeedException(self, choice);
        *speedQuestionOpen = false;
        // Just a result of 1 counts as an answer; anything else is passed on as 0.
        return result == 1 ? 1 : 0;
    };
    paneServices.isClipSpeedQuestionOpen = [speedQuestionOpen] { return *speedQuestionOpen; };
    paneServices.setColorPickMode = [self](int mode) {
        if (!self || !self->panes_ || !self->panes_->controller)
            return;
        self->panes_->controller->SetColorPickMode(mode);
        // repaint draws at once, where update would wait for the event loop.
        if (self->panes_->canvas)
            self->panes_->canvas->repaint();
    };
    // The tip belongs to the frame and is destroyed with it. Through the QPointer the pane then
    // gets null and not a stale address.
    QPointer<CTipWindow> paneTip = new CTipWindow(this);
    paneServices.tipWindow = [paneTip] { return paneTip.data(); };
    paneServices.canvasToolKind = [self] {
        const CMoLayerViewTool* tool = self && self->panes_ && self->panes_->canvas ? self->panes_->canvas->GetTool() : nullptr;
        return tool ? tool->GetKind() : 0;
    };
    p.propertyPane = new CPropertyWnd(std::move(paneServices), central);
    p.properties = p.propertyPane;
    p.properties->hide();
    AddDocumentObserver(p.propertyPane);

    // The timeline's horizontal scroll bar below the edit area, which
    // each document brings.
    p.scrollBar = new CMoScrollControl(Qt::Horizontal, central);
    p.scrollBar->setObjectName(QStringLiteral("TimelineScrollBar"));
    // Starting values, in force until applyTimelineScroll sets the range and page from a document
    // and its viewer.
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 10u;
    info.pos = 0;
    p.scrollBar->SetScrollInfo(info, true);
    connect(p.scrollBar, &CXeScrollBarBase::scrolled, this, [this](int code, int position) {
        onTimelineScrolled(code, position);
    });

    CCaptionWnd* captionWnd = nullptr;
    {
        CCaptionWnd::Services captionServices;
        captionServices.editAreaHeight = [] { return CWndLayoutManager::Instance().editHeight; };
        captionServices.mainWindow = [self]() -> QWidget* { return self.data(); };
        captionWnd = new CCaptionWnd(
            CCaptionWnd::DocumentSource([self] { return self ? self->document_ : DocumentPtr(); }), central,
            std::move(captionServices));
        p.caption = captionWnd;
    }
    p.caption->hide();
    connect(captionWnd, &CCaptionWnd::captionResized, this, [this](QPoint offset) { OnSplitCaptionPane(offset.y()); });
    p.text = new CTextWnd(central);
    p.text->hide();
    {
        auto* reattach = new CReattachWnd(central);
        reattach->setObjectName(QStringLiteral("PixaltoMoReattach"));
        connect(reattach, &CReattachWnd::reattachRequested, this, [this](int) { RunCommand(ID_REATTACH_DISPLAY); });
        p.placeholder = reattach;
    }
    p.placeholder->hide();

    // The band over the library's right edge moves it, inside the widths
    // the layout allows.
    p.libraryBand = new CPaneSplitterBand(Qt::Horizontal, central);
    // Gives how far the band may move left and right from where it is. With a library 300 wide, a
    // minimum of 200 and a maximum of 500 the result is -100 to 200. In a small window the maximum
    // may fall below the minimum; std::max then raises it to the minimum, so the lower bound does
    // not pass the upper one.
    p.libraryBand->SetTravel([this] {
        const CWndLayoutManager& l = CWndLayoutManager::Instance();
        const int w = panes_->rects.library.width();
        return std::make_pair(l.MinLibraryWidth() - w,
                              std::max(l.MinLibraryWidth(), CWndLayoutManager::MaxLibraryWidth(panes_->client->rect())) - w);
    });
    connect(p.libraryBand, &CPaneSplitterBand::moved, this, [this](int dx) { OnSplitLibrary(dx); });
    // Installed after the panes exist, so that resize and show events of the client area during
    // the set-up do not ask for a layout of panes that are still being made.
    central->installEventFilter(&p);

    attachDocumentPanes();
    // The hooks go in after the first attach, when the panes they reach for are in place.
    SetPaneHooks(framePaneHooks());
    // From now on the rules follow the document's notifications, and the
    // panes each new document.
    AddDocumentObserver(commandObserver_.get());
    AddDocumentObserver(captionWnd);
    // As with the library, the observer pointer is converted while the caption pane is whole,
    // since the destroyed signal comes too late for that.
    connect(captionWnd, &QObject::destroyed, this,
            [this, observer = static_cast<CObserver*>(captionWnd)] { RemoveDocumentObserver(observer); });
    startMountWatch();
    startMediaFolderWatch();
}

// CreatePanes wraps these hooks so that they arrive as queued calls on the frame's thread. Between
// the sending and the arrival the frame, the document or the edit area may have gone, so each hook
// tests what it uses.
PreviewControllerHooks CMontaroFrame::framePreviewHooks()
{
    QPointer<CMontaroFrame> self(this);
    PreviewControllerHooks hooks;
    // The player toolbar under the canvas follows playback: Play turns to
    // Pause and back, and its time and slider move with the frames.
    auto toolbar = [self]() -> CPlayerToolBarWnd* {
        // Looked up at each call and not captured, because the edit area and its toolbar are
        // replaced with each document.
        return self && self->panes_ && self->panes_->edit ? self->panes_->edit->PlayerToolbar() : nullptr;
    };
    hooks.started = [self, toolbar] {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->SetDisplayMode(2);
        if (CPlayerToolBarWnd* bar = toolbar())
            bar->OnControllerStarted();
    };
    hooks.stopped = [self, toolbar] {
        if (self && self->panes_ && self->panes_->canvas) {
            self->panes_->canvas->SetDisplayMode(1);
            self->panes_->canvas->update();
        }
        if (CPlayerToolBarWnd* bar = toolbar())
            bar->OnControllerStopped();
    };
    hooks.position = [self, toolbar](double time, int source, int reachedEnd) {
        if (!self || !self->document_)
            return;
        if (CPlayerToolBarWnd* bar = toolbar())
            bar->OnControllerTime(time, source, reachedEnd);
        if (self->panes_ && self->panes_->viewer) {
            CTrackViewer* viewer = self->panes_->viewer;
            // Having no controller counts as being stopped.
            const bool stopped = !self->panes_->controller || self->panes_->controller->IsStopped();
            // Turns the time into a whole frame number. The conversion to int cuts off the
            // fraction, and the small addition makes up for rounding: a product of 89.9999 gives
            // frame 90, while 89.5 still gives 89.
            viewer->OnPlaybackPosition(int(viewer->GetFrameRate() * time + 0.01), stopped);
            return;
        }
        self->document_->SetPlayheadTime(time);
    };
    // A finished composition: the properties pane reads the new frame's values.
    // The first one after a project was opened has its first picture.
    hooks.previewRebuilt = [self] {
        if (!self)
            return;
        self->firstPictureShown();
        emit self->previewFrameReady();
    };
    hooks.renderedFrame = [self](QImage frame, double) {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->ShowComposedFrame(std::move(frame));
    };
    return hooks;
}

// Gives the rest of the program calls to the panes that can be made at any stage: without panes
// they do nothing or return a neutral value. They capture this frame directly and must not be used
// after it is destroyed.
FramePaneHooks CMontaroFrame::framePaneHooks()
{
    FramePaneHooks hooks;
    hooks.stopPreview = [this](bool shutDown) {
        if (panes_ && panes_->controller)
            panes_->controller->Stop(1, shutDown ? 1 : 0);
    };
    // Without a controller nothing can be playing, so the answer is true.
    hooks.isPreviewStopped = [this] { return !panes_ || !panes_->controller || panes_->controller->IsStopped() != 0; };
    hooks.renderPreview = [this] {
        if (document_)
            document_->BuildEngineComposition(0);
    };
    hooks.startDecodeMediaThread = [this](const ElementList& elements) {
        if (panes_ && panes_->decoder)
            panes_->decoder->StartTransitionFrameCaching(elements);
    };
    // The worker first: it writes into the cache.
    hooks.clearMediaFrameCache = [this] {
        if (panes_ && panes_->decoder)
            panes_->decoder->Stop();
        if (panes_ && panes_->frames)
            panes_->frames->Clear();
    };
    hooks.resetCanvasView = [this] {
        if (panes_ && panes_->canvasWnd)
            panes_->canvasWnd->ResetView();
    };
    hooks.repaintCanvas = [this] {
        if (panes_ && panes_->canvas)
            panes_->canvas->update();
    };
    // The library pane fills its hooks when it exists.
    hooks.updateCaptionEditor = [this](int flag) { UpdateCaptionEditor(flag != 0); };
    hooks.updateTextEditor = [this] { UpdateTextEditor(); };
    using V = FramePaneHooks::VScroll;
    // What a and b mean depends on the step: a height change for By, an offset for SetOffset, both
    // values for Adjust; the other steps ignore them. Clamp sends the document's present offset
    // through the viewer once more. Whatever the step, the track headers are repainted so that
    // they stay level with the tracks.
    hooks.scrollVertically = [this](V step, int a, int b) {
        CTrackViewer* viewer = panes_ ? panes_->viewer : nullptr;
        if (!viewer)
            return;
        switch (step) {
        case V::Keep: viewer->ScrollKeepBottom(); break;
        case V::By: viewer->ScrollByHeightChange(a); break;
        case V::Clamp: viewer->SetVerticalScroll(document_ ? document_->GetScrollY() : 0); break;
        case V::SetOffset: viewer->SetVerticalScroll(a); break;
        case V::ShowAddedTrack: viewer->ScrollAfterTrackAdded(); break;
        case V::Adjust: viewer->ScrollAfterPropertyRows(a, b); break;
        }
        if (panes_->headers)
            panes_->headers->update();
    };
    hooks.verticalOffset = [this] { return document_ ? document_->GetScrollY() : 0; };
    // An empty rectangle is passed on as an empty QRect, which RepaintTrackTitles takes as a
    // request for all headers.
    hooks.repaintHeaders = [this](const TRect& rect) {
        RepaintTrackTitles(rect.IsEmpty() ? QRect() : QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    };
    hooks.refreshToolbar = [this] {
        if (panes_ && panes_->edit)
            panes_->edit->Toolbar()->UpdateButtons();
    };
    hooks.updateTimelineScroll = [this](int offset, int duringDrag) { return UpdateTimelineScroll(offset, duringDrag != 0); };
    hooks.timelinePage = [this] { return panes_ && panes_->viewer ? panes_->viewer->width() : 0; };
    hooks.zoomTimelineToFit = [this] {
        if (panes_ && panes_->edit)
            panes_->edit->OnZoomToFit();
    };
    hooks.setSaveButtonState = [this](bool saved) { SetSaveButtonState(saved); };
    return hooks;
}

// Called while an edit area is being made, after the document's clipboards: the viewer gets a
// plain pointer to those, so they must exist by now and outlive the edit area. The other services
// look up panes_ and document_ when they are called.
EditAreaServices CMontaroFrame::editAreaServices()
{
    EditAreaServices services;
    services.options = COptions::Instance();
    // Keeps the files whose kind is known, in their order, and leaves out the rest. A drop of two
    // videos and a text document gives the two videos.
    auto collect = [](const QStringList& files) {
        QStringList media;
        for (const QString& f : files)
            if (CMediaInfoManager::GetMediaKind(f) != MediaKind::Other)
                media << f;
        return media;
    };
    auto drop = [this](const QStringList& files, QPoint at) { return ImportFiles(files, true, at); };
    services.viewer.drops.collectMediaFiles = collect;
    services.viewer.drops.importFiles = drop;
    addLibraryDropServices(services.viewer.drops);
    services.viewer.headersScrolled = [this] {
        if (panes_ && panes_->headers)
            panes_->headers->repaint();
    };
    // The timeline's context menus share the Edit menu's clipboards; the
    // entries that are frame commands run through the command table.
    services.viewer.clipboards = panes_ && panes_->clipboards ? panes_->clipboards.get() : nullptr;
    // The ids listed here must match those that run acts on: an id claimed here without a branch
    // there would be a menu entry that does nothing.
    services.viewer.menuHandlers.handles = [](int id) {
        return id == TimelineMenuId::ToggleProperties || id == TimelineMenuId::BatchEditText;
    };
    services.viewer.menuHandlers.run = [this](int id) {
        if (id == TimelineMenuId::ToggleProperties)
            RunCommand(ID_PROPERTIES_PANE);
        if (id == TimelineMenuId::BatchEditText && document_)
            BatchEditText(document_, [this](const std::vector<TextElementPtr>& texts) {
                CMultipleTextElementsEffectWnd::Services dialog;
                dialog.document = document_;
                // Held weakly, so an open dialog does not keep the preview controller alive; once
                // it is gone, picking a colour has no effect.
                std::weak_ptr<CMoEditablePreviewController> preview;
                if (panes_)
                    preview = panes_->controller;
                dialog.makePanel = TextEffectPanelsForBatchDialog([preview](int mode) {
                    if (const auto controller = preview.lock())
                        controller->SetColorPickMode(mode);
                });
                dialog.openHelp = [this] { RunCommand(ID_HELP_CONTENTS); };
                return RunBatchTextEffects(dialog, texts, this);
            });
    };
    services.viewer.menuHandlers.warn = playheadWarning();
    services.viewer.menuHandlers.editElementDuration = [this](const ElementPtr& clicked) {
        // Without a viewer to ask, the duration dialog works with 30 frames per second.
        const double fps = panes_ && panes_->viewer ? panes_->viewer->GetFrameRate() : 30.0;
        TimelineDurationDialogs::EditElementDuration(this, document_, clicked, fps);
    };
    services.viewer.menuHandlers.editFreezeFrameDuration = [this](const std::vector<FreezeFramePtr>& frames) {
        TimelineDurationDialogs::EditFreezeFrameDuration(this, document_, frames);
    };
    // A width of -1 asks setTimelineScroll to keep the present range and change the position
    // alone.
    services.viewer.scrollTo = [this](int position) { setTimelineScroll(position, -1); };
    services.viewer.scrollBarPressed = [this] { return panes_ && panes_->scrollBar && panes_->scrollBar->IsButtonDown(); };
    services.viewer.propertyPaneShown = [this] {
        QAction* pane = Action(ID_PROPERTIES_PANE);
        return pane && pane->isChecked();
    };
    services.headers.collectMediaFiles = collect;
    services.headers.importFiles = drop;
    services.player.setDisplayMode = [this](int mode) {
        if (panes_ && panes_->canvas)
            panes_->canvas->SetDisplayMode(mode);
    };
    services.player.projectModified = [] { AppWindows::PostToMainWindow(platform::msg::WM_PROJECT_MODIFIED, 1, 0); };
    services.player.toggleProperties = [this] { RunCommand(ID_PROPERTIES_PANE); };
    services.player.showFullScreen = [this] { RunCommand(ID_FULL_SCREEN); };
    services.player.detachDisplay = [this] { RunCommand(ID_DETACH_DISPLAY); };
    services.player.reattachDisplay = [this] { RunCommand(ID_REATTACH_DISPLAY); };

    // The timeline toolbar's edits run on the document the edit area shows.
    services.toolbar.split = [this] {
        if (document_)
            SelectionRangeOperations::SplitAtPlayhead(*document_);
    };
    // Cut, copy and paste of elements are the Edit menu's, on its one
    // clipboard: what the toolbar copies, Ctrl+V pastes, and the other way.
    services.toolbar.cutSelection = [this] { RunCommand(ID_CUT); };
    services.toolbar.copyToClipboard = [this] { RunCommand(ID_COPY); };
    services.toolbar.pasteAtPlayhead = [this] { RunCommand(ID_PASTE); };
    // Unlike cut, copy and paste of elements above, the animation edits run here directly and not
    // as frame commands. They use the same clipboards object and get a callback for messages shown
    // at the playhead.
    services.toolbar.copyAnimations = [this] {
        if (document_ && panes_ && panes_->clipboards)
            EditOperations::CopySelectedAnimations(*document_, *panes_->clipboards, playheadWarning());
    };
    services.toolbar.pasteAnimations = [this] {
        if (document_ && panes_ && panes_->clipboards)
            EditOperations::PasteAnimation(*document_, *panes_->clipboards, playheadWarning());
    };
    services.toolbar.hasCopiedAnimations = [this] {
        return panes_ && panes_->clipboards && !panes_->clipboards->animations.empty();
    };
    services.toolbar.clipboardHasElements = [this] {
        return panes_ && panes_->clipboards && !panes_->clipboards->elements.IsEmpty();
    };
    services.toolbar.scrollTo = [this](int position) {
        if (panes_ && panes_->scrollBar)
            setTimelineScroll(position, -1);
    };

    services.controller = [this] { return panes_ ? panes_->controller : nullptr; };
    // The position is fixed at 0, so this suits the codes that step, page or jump to an end. A
    // thumb code sent this way would scroll to the start.
    services.horizontalScroll = [this](int code) { onTimelineScrolled(code, 0); };
    services.setTimelineScroll = [this](int position, int width) { setTimelineScroll(position, width); };
    // The edit area's top edge was dragged.
    services.resized = [this](QPoint offset) { OnSplitEditArea(offset.y()); };
    return services;
}

// The one place here that sets the bar's range and page together with the document's horizontal
// offset, so the two agree afterwards. It returns true if something changed, and callers use that
// to decide whether to repaint. The no-change test includes the document's own offset, because a
// newly attached document can differ from a bar that already has the right numbers.
bool CMontaroFrame::applyTimelineScroll(int position, int range)
{
    if (!panes_ || !panes_->scrollBar || !document_)
        return false;
    CMoScrollControl& bar = *panes_->scrollBar;
    // The page is what the timeline window shows of the timeline.
    const int page = panes_->viewer ? std::max(1, panes_->viewer->width()) : int(bar.page());
    range = std::max(0, range);
    const CTrackViewer* viewer = panes_->viewer;
    // Runs after the page and range are settled, as the permitted positions depend on both.
    // Snapping needs a viewer; without one an empty function is passed.
    position = ClampTimelineScrollPos(position, range, page,
                                      viewer ? std::function<int(int)>([viewer](int x) { return viewer->SnapX(x); })
                                             : std::function<int(int)>());
    int minimum = 0, maximum = 0;
    bar.GetRange(&minimum, &maximum);
    // The control's maximum is the last pixel of the range.
    if (minimum == 0 && maximum == std::max(0, range - 1) && int(bar.page()) == page && bar.GetPos() == position &&
        document_->GetScrollX() == position)
        return false;
    CXeScrollBarBase::ScrollInfo info;
    // A range counts pixels while the bar wants its last one: 2000 becomes 0 to 1999. A range of 0
    // gives 0 to 0, not a negative end.
    info.range = std::make_pair(0, std::max(0, range - 1));
    info.page = unsigned(page);
    info.pos = position;
    bar.SetScrollInfo(info, true);
    // The vertical offset is handed back as it was, since SetScroll takes both.
    document_->SetScroll(position, document_->GetScrollY());
    return true;
}

// Brings the scroll bar into line with the document's width. If anything moved, it also updates
// the markers, the document and the viewer, and it returns whether that happened.
bool CMontaroFrame::UpdateTimelineScroll(int position, bool duringDrag)
{
    if (!panes_ || !document_)
        return false;
    int range = document_->GetWidth();
    // A document that has no width yet is asked how much it needs for the size of the viewer.
    if (range <= 0 && panes_->viewer)
        range = document_->GetRequiredWidth(TRect(0, 0, panes_->viewer->width(), panes_->viewer->height()));
    // A drag that shortens the timeline keeps the length it started with.
    if (duringDrag) {
        // Zero means that no drag is being tracked, so the first call of a drag stores the width.
        // If it is 2000 and the drag shortens the timeline to 1500, the range stays 2000; growth
        // to 2300 is followed. The first call outside a drag clears the value, and the range drops
        // to the true 1500.
        if (dragStartWidth_ <= 0)
            dragStartWidth_ = range;
        range = std::max(range, dragStartWidth_);
    } else {
        dragStartWidth_ = 0;
    }
    if (!applyTimelineScroll(position, range))
        return false;
    document_->UpdateMarkerPositions();
    document_->AfterResize(1);
    if (panes_->viewer)
        panes_->viewer->update();
    return true;
}

// Sets the bar and the offset and nothing more. Unlike UpdateTimelineScroll it leaves the markers
// and the repaint to the caller.
bool CMontaroFrame::SetTimelineScrollRange(int position, int range)
{
    return applyTimelineScroll(position, range);
}

// Returns a callback that may be kept longer than the frame lives: it holds the frame through a
// QPointer and does nothing once the frame, the viewer or the document is gone.
std::function<void(const QString& text, int width, int height)> CMontaroFrame::playheadWarning()
{
    return [self = QPointer<CMontaroFrame>(this)](const QString& text, int width, int height) {
        if (!self || !self->panes_ || !self->panes_->viewer || !self->document_)
            return;
        CTrackViewer* viewer = self->panes_->viewer;
        const CTDocument& doc = *self->document_;
        const IViewer* view = doc.GetViewer();
        const double t = doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
        // The offset is subtracted because the viewer shows the timeline from there on. A playhead
        // at pixel 1300 with an offset of 500 lies at 800 in the window.
        const int x = view ? view->TimeToPixels(t, true, 0) - doc.GetScrollX() : 0;
        // Keeps the warning inside the viewer when the playhead is scrolled out of sight: 800 in a
        // viewer 600 wide becomes 599. The inner std::max keeps the upper bound at 0 or more, as
        // std::clamp requires it not to be below the lower one.
        ShowPlayheadWarning(self->panes_->warning, viewer, std::clamp(x, 0, std::max(0, viewer->width() - 1)), text,
                            width, height);
    };
}

// A width of zero or more becomes the new range; a negative one keeps the present range.
bool CMontaroFrame::setTimelineScroll(int position, int width)
{
    if (!panes_ || !panes_->scrollBar)
        return false;
    int minimum = 0, maximum = 0;
    panes_->scrollBar->GetRange(&minimum, &maximum);
    // The bar stores the last pixel, so 1 is added to get the range back: 1999 gives 2000. Without
    // it the timeline would lose a pixel with each scroll.
    const bool changed = applyTimelineScroll(position, width >= 0 ? width : maximum + 1);
    if (changed && panes_->viewer)
        panes_->viewer->update();
    return changed;
}

// Returns a shared pointer, so the caller can hold on to the cache independently of the panes.
// Null before CreatePanes.
std::shared_ptr<CMediaFrameCacheManager> CMontaroFrame::GetFrameCache() const
{
    return panes_ ? panes_->frames : nullptr;
}

// Paints at once and not at the next turn of the event loop. An empty rectangle means the whole
// header column.
void CMontaroFrame::RepaintTrackTitles(const QRect& rect)
{
    CTrackTitleWnd* headers = panes_ ? panes_->headers : nullptr;
    if (!headers)
        return;
    if (rect.isEmpty())
        headers->repaint();
    else
        headers->repaint(rect);
}

// The queued call is bound to the frame, and Qt discards it if the frame is destroyed first. The
// panes are tested inside it, on the UI thread, and not by the calling thread.
void CMontaroFrame::RepaintDisplayArea()
{
    // Called by the decode thread too: the repaint is the UI thread's.
    QMetaObject::invokeMethod(this, [this] {
        if (panes_ && panes_->canvasWnd)
            panes_->canvasWnd->update();
        if (panes_ && panes_->canvas)
            panes_->canvas->update();
    }, Qt::QueuedConnection);
}

// Turns a scroll code into a new position and, where possible, shortens the timeline's range. The
// computed position may lie outside the range; applyTimelineScroll clamps it at the end.
void CMontaroFrame::onTimelineScrolled(int code, int position)
{
    if (!panes_ || !panes_->scrollBar)
        return;
    CMoScrollControl& bar = *panes_->scrollBar;
    // Scaled for the display, and at least one pixel, so that a line step cannot come to nothing.
    const int step = std::max(1, CDpiHelper::ScaleX(20));
    int minimum = 0, maximum = 0;
    bar.GetRange(&minimum, &maximum);
    int next = bar.GetPos();
    using B = CXeScrollBarBase;
    switch (code) {
    case B::SB_LINEUP: next -= step; break;
    case B::SB_LINEDOWN: next += step; break;
    case B::SB_PAGEUP: next -= int(bar.page()); break;
    case B::SB_PAGEDOWN: next += int(bar.page()); break;
    case B::SB_THUMBPOSITION:
    case B::SB_THUMBTRACK: next = position; break;
    case B::SB_TOP: next = minimum; break;
    // The last position is the one at which the final page just fits: with a maximum of 1999 and a
    // page of 800 that is 1200.
    case B::SB_BOTTOM: next = maximum + 1 - int(bar.page()); break;
    default: return; // the end of a scroll moves nothing
    }
    // A timeline that has become shorter than the bar's range gives it up,
    // down to what still reaches the new place.
    CTrackViewer* viewer = panes_->viewer;
    int range = maximum + 1;
    if (document_ && viewer) {
        const int page = std::max(1, viewer->width());
        const int needed = document_->GetRequiredWidth(TRect(0, 0, viewer->width(), viewer->height()));
        if (needed < range) {
            // Example with a range of 2000, a page of 800 and content that needs 1000: scrolling
            // to 700 leaves max(1000, 1500) = 1500, and scrolling on to 0 leaves 1000. The range
            // thus shrinks as the view moves back and the place being shown stays reachable. A
            // negative position counts as 0 here.
            range = std::max(needed, std::max(0, next) + page);
            document_->SetWidth(range);
        }
    }
    if (setTimelineScroll(next, range) && document_) {
        document_->UpdateMarkerPositions();
        document_->AfterResize(1);
    }
}

// Puts the present document into the panes. It can be called again for the same document: if the
// edit area already shows it, nothing is rebuilt. Otherwise the old edit area is taken down and a
// new one made.
void CMontaroFrame::attachDocumentPanes()
{
    if (!panes_ || !document_)
        return;
    FramePanes& p = *panes_;
    if (p.edit && p.viewer && p.viewer->Document() == document_.get())
        return;
    // The old edit area goes first: it frees the ruler's name for the new one.
    detachDocumentPanes();
    // Made anew for each document, and before the edit area, because editAreaServices passes the
    // viewer a pointer to it.
    p.clipboards = std::make_unique<TimelineClipboards>(document_);
    p.edit = new CEditWnd(document_, editAreaServices(), p.client);
    p.edit->PlayerToolbar()->SetController(p.controller);
    p.viewer = p.edit->Viewer();
    p.headers = p.edit->Headers();
    placePanes();

    // The document plays through the canvas's preview from now on, and its
    // bin leads the frame cache to the files.
    {
        // The frame cache may be reading the bin from another thread, and its lookup takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(p.lookup->mutex);
        p.lookup->bin = std::dynamic_pointer_cast<CMediaBinManager>(document_->GetMediaManager());
    }
    // Each side is kept at 1 or more, so a project without a canvas size does not give the cache
    // an empty frame.
    if (const auto project = CProject::Current())
        p.frames->SetFrameSize(std::max(1, project->canvasWidth), std::max(1, project->canvasHeight));
    p.playback->SetDocument(document_);
    if (auto* text = dynamic_cast<CTextWnd*>(p.text)) {
        text->AttachDocument(document_);
        // The text pane outlives single documents, so its handler holds the controller weakly and
        // does not extend its life.
        std::weak_ptr<CMoEditablePreviewController> preview = p.controller;
        text->SetColorPickHandler([preview](int mode) {
            if (const auto controller = preview.lock())
                controller->SetColorPickMode(mode);
        });
    }
    // The document reaches its preview through a queue. From here on that queue passes its work to
    // this frame's playback service, until closePanes clears the target.
    if (auto queue = std::dynamic_pointer_cast<CPreviewPlaybackQueue>(document_->Services().preview.lock()))
        queue->SetTarget(p.playback);
    if (p.canvasWnd)
        p.canvasWnd->ResetView();
    // My Media and the captions list show the bin and captions of the document shown.
    if (auto* library = qobject_cast<CLibraryWnd*>(p.library)) {
        library->ReloadPane(LibraryPane::Media);
        library->ReloadPane(LibraryPane::Caption);
    }
    // Comes last, when the playback service, the frame cache and the queue all point to the new
    // document. While compositions are held, none is started here.
    if (!frameObserver_.IsCompositionHeld())
        document_->BuildEngineComposition(1);
}

// Undoes attachDocumentPanes in a fixed order: playback stops first, then the text pane lets go of
// the document, and then the edit area is deleted. The long-lived panes stay. Calling it with no
// document attached does no harm, as attachDocumentPanes itself does the first time.
void CMontaroFrame::detachDocumentPanes()
{
    if (!panes_)
        return;
    FramePanes& p = *panes_;
    if (p.controller)
        p.controller->Stop(1, 1);
    if (auto* text = dynamic_cast<CTextWnd*>(p.text)) {
        // The element is released before the document it belongs to.
        text->SetElement(nullptr);
        text->AttachDocument(nullptr);
    }
    // Both pointers came from the edit area and end with it. They are cleared before the delete,
    // so a hook called during it finds null and not a widget half destroyed.
    p.headers = nullptr;
    p.viewer = nullptr;
    delete p.edit;
    p.edit = nullptr;
    // Must follow the delete: the viewer holds a plain pointer to the clipboards for as long as it
    // lives.
    p.clipboards.reset();
}

// Searches the whole tree of children by object name and gives null when none has it. With two
// widgets of one name just one of them is found, so names must be unique at any one time.
QWidget* CMontaroFrame::Pane(const QString& className) const
{
    return findChild<QWidget*>(className);
}

// Lends a plain pointer that the caller must not delete. Null before CreatePanes or until the
// canvas window has published its controller.
CMoEditablePreviewController* CMontaroFrame::PreviewController() const
{
    return panes_ ? panes_->controller.get() : nullptr;
}

// Lent in the same way: the panes own the thread object, and the result is null before
// CreatePanes.
CLayerDecodeThread* CMontaroFrame::DecodeThread() const
{
    return panes_ ? panes_->decoder.get() : nullptr;
}

// Shuts the panes down while the windows still exist. panes_ itself is kept, so hooks called
// afterwards still find it and go by their own tests.
void CMontaroFrame::closePanes()
{
    if (!panes_)
        return;
    closeDisplayWindows();
    // The decode thread ends before the windows and the cache it reaches.
    if (panes_->decoder)
        panes_->decoder->Stop();
    detachDocumentPanes();
    if (document_)
        if (auto queue = std::dynamic_pointer_cast<CPreviewPlaybackQueue>(document_->Services().preview.lock()))
            queue->SetTarget({});
    if (panes_->propertyPane)
        RemoveDocumentObserver(panes_->propertyPane);
    if (panes_->canvasWnd) {
        // Unsubscribed before the shutdown, so that no document notification reaches a canvas
        // window that is closing.
        RemoveDocumentObserver(panes_->canvasWnd);
        panes_->canvasWnd->Shutdown();
    }
}
