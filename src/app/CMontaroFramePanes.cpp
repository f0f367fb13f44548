#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"
#include "app/TimelineScroll.h"
#include "uicontrols/CReattachWnd.h"

#include "app/CMontaroFrameLayout.h"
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
#include "uicontrols/CColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The frame message that opens the content-pack download page.
constexpr unsigned kDownloadContentPacksMessage = 1285;

// The fit margin of the display area, in plain pixels.
constexpr int kFitMargin = 20;

QWidget* makeEmptyPane(const QString& className, QWidget* parent, platform::COLORREF back)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(className);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, themeColor(back));
    pane->setPalette(palette);
    return pane;
}

QSplitter* makeSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(std::max(1, CDpiHelper::ScaleX(2)));
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                                .arg(themeColor(CColorScheme::PaneSeparator()).name()));
    return splitter;
}

} // namespace

FramePanes::~FramePanes() = default;

void FramePanes::fitCanvas()
{
    if (canvasWnd)
        canvasWnd->ApplyZoom(1);
}

void FramePanes::applyStoredSizes()
{
    const CWndLayoutManager& layout = CWndLayoutManager::Instance();
    const QSize area = client->size();
    if (sized || area.height() < layout.editHeight + CDpiHelper::ScaleY(100) ||
        area.width() < layout.libraryWidth + CDpiHelper::ScaleX(100))
        return;
    sized = true;
    outer->setSizes({layout.libraryWidth, area.width() - layout.libraryWidth});
    right->setSizes({area.height() - layout.editHeight, layout.editHeight});
}

bool FramePanes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == client)
        applyStoredSizes();
    return QObject::eventFilter(watched, event);
}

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
        default: return id >= 0;
        }
    };
    drops.previewOnElement = [this](int kind, const ElementPtr& element, QPoint at, int id) {
        if (!document_ || !element)
            return;
        IViewer* viewer = document_->GetViewer();
        const double t = viewer ? viewer->PixelsToTime(at.x(), false) : element->GetBeginTime();
        switch (kind) {
        case LibraryDrag::Transition:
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
    drops.applyToElement = [this](int kind, const ElementPtr& element, int id) {
        if (!document_)
            return false;
        switch (kind) {
        case LibraryDrag::Transition: return DocumentOperations::AddTransition(*document_);
        case LibraryDrag::Filter:
            return IsKnownFilterIndex(id) && LibraryDrops::AddFilterLayer(*document_, element, nullptr);
        case LibraryDrag::AudioEffect: return LibraryDrops::AddAudioEffect(*document_, element, id);
        case LibraryDrag::ClipSpeed: return LibraryDrops::AddClipSpeed(*document_, element, nullptr);
        case LibraryDrag::Behavior: return LibraryDrops::AddBehavior(*document_, element);
        case LibraryDrag::Animation: return LibraryDrops::AddAnimation(*document_, element);
        default: return false;
        }
    };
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
    drops.moveDropPreview = [this](const LibraryDrag::Payload&, Qt::KeyboardModifiers keys, QPoint at) {
        if (!document_ || document_->DragPreviewElements().empty())
            return;
        const TrackPtr track = LibraryDragPreviews::GetDropTrack(*document_, at);
        LibraryDragPreviews::SetVirtualTrackName(*document_, false);
        LibraryDragPreviews::PositionDragElements(
            *document_, keys & Qt::ShiftModifier ? int(LibraryDragPreviews::NoSnapping) : 0, track, at.x());
    };
    // The drop lands every dragged item as one undoable add.
    drops.commitDropPreview = [this](const LibraryDrag::Payload& payload) {
        if (!document_ || document_->DragPreviewElements().empty())
            return false;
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
    drops.clearDropPreview = [this] {
        if (!document_)
            return;
        document_->DragPreviewElements().clear();
        LibraryDragPreviews::SetVirtualTrackName(*document_, true);
    };
}

bool AddCaptionThroughLibrary(QWidget* library)
{
    auto* window = qobject_cast<CLibraryWnd*>(library);
    CTabPageItem* tab = window ? window->TabPage()->ItemById(LibraryPane::Caption) : nullptr;
    auto* captions = tab ? qobject_cast<CCaptionLibraryWnd*>(tab->pane) : nullptr;
    return captions && captions->OnAddCaption();
}

QWidget* CMontaroFrame::makeLibraryWindow(QSplitter* outer)
{
    LibraryServices services;
    services.document = [this] { return document_.get(); };
    services.importMediaFiles = [this](const QStringList& files) { return ImportFiles(files, false, QPoint()); };
    services.showWarning = [this](const QString& text) {
        Dialogs().ShowMessage(this, {text, 0, MessagePicture::Warning});
    };
    services.addMediaAtPlayhead = [this](const std::vector<int>& ids, bool library) {
        const DocumentPtr doc = document_;
        const auto bin = library ? CMediaBinManager::Library()
                                 : std::dynamic_pointer_cast<CMediaBinManager>(doc ? doc->GetMediaManager() : nullptr);
        if (!doc || !bin || doc->GetChildCount() == 0)
            return;
        const TrackPtr track = doc->GetTrack(doc->GetChildCount() - 1);
        ElementList made;
        for (int id : ids)
            if (const MediaItemPtr item = bin->FindItemById(id); item && item->GetState() == MediaState::Decoded)
                if (auto element = CElementFactory::CreateMediaElement(doc, track, item))
                    made.push_back(element);
        if (made.empty())
            return;
        Importer().CheckMediaMatch(made);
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
    auto* library = new CLibraryWnd(std::move(services), {}, CWndLayoutManager::Instance().tabTitleWidth, outer);
    // The strip's width is the layout's; widening it widens the library.
    connect(library, &CLibraryWnd::titleWidthChanged, this,
            [](int width) { CWndLayoutManager::Instance().tabTitleWidth = width; });
    connect(library, &CLibraryWnd::libraryWidthChanged, this, [this, outer](int delta) {
        QList<int> sizes = outer->sizes();
        if (sizes.size() < 2)
            return;
        sizes[0] += delta;
        sizes[1] -= delta;
        outer->setSizes(sizes);
        CWndLayoutManager::Instance().libraryWidth = sizes[0];
    });
    // Collapsed, the library is its strip alone.
    connect(library, &CLibraryWnd::showTabContainer, this, [this, outer, library](bool shown) {
        QList<int> sizes = outer->sizes();
        if (sizes.size() < 2)
            return;
        const int total = sizes[0] + sizes[1];
        CWndLayoutManager& layout = CWndLayoutManager::Instance();
        const int strip = library->TabPage()->TitleWidth();
        const int wanted = shown ? std::max(layout.libraryWidth, strip + CDpiHelper::ScaleXStep(100)) : strip;
        if (!shown && sizes[0] > strip)
            layout.libraryWidth = sizes[0];
        outer->setSizes({wanted, std::max(0, total - wanted)});
    });
    CObserver* observer = library;
    AddDocumentObserver(observer);
    connect(library, &QObject::destroyed, this, [this, observer] { RemoveDocumentObserver(observer); });
    return library;
}

void CMontaroFrame::CreatePanes()
{
    if (panes_)
        return;
    panes_ = std::make_unique<FramePanes>();
    FramePanes& p = *panes_;
    CWndLayoutManager& layout = CWndLayoutManager::Instance();
    layout.Load();

    auto* central = makeEmptyPane(QStringLiteral("PixaltoMoFrameClient"), this, CColorScheme::MainWindowBack());
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, std::max(1, CDpiHelper::ScaleY(1)), 0, 0);
    column->setSpacing(0);

    p.outer = makeSplitter(Qt::Horizontal, central);
    column->addWidget(p.outer);

    p.library = makeLibraryWindow(p.outer);
    p.outer->addWidget(p.library);

    p.right = makeSplitter(Qt::Vertical, p.outer);
    p.outer->addWidget(p.right);
    p.top = makeSplitter(Qt::Horizontal, p.right);
    p.right->addWidget(p.top);

    // The frame cache the transitions read their neighbour frames from.
    p.lookup = std::make_shared<FramePanes::MediaLookup>();
    p.frames = MakeMediaFrameCache();
    LookUpMediaInBin(*p.frames, [lookup = p.lookup] {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        return lookup->bin.lock();
    });

    // The display area: the canvas pane with its preview controller.
    if (!previewHolder_)
        previewHolder_ = std::make_shared<CPreviewEngineHolder>(
            KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer()));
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
    canvasServices.publishController = [this](const std::shared_ptr<CMoEditablePreviewController>& controller) {
        FramePanes& panes = *panes_;
        panes.controller = controller;
        panes.playback = std::make_shared<CPreviewPlaybackService>(controller, [] {
            EditableLayerSources sources;
            if (const auto project = CProject::Current()) {
                sources.canvas = QSize(project->canvasWidth, project->canvasHeight);
                sources.proxyFactor = project->proxyChoice.factor;
            }
            return sources;
        });
    };
    p.canvasWnd = new CCanvasWnd(std::move(canvasServices), p.top);
    p.canvasWnd->setMinimumSize(CDpiHelper::ScaleX(160), CDpiHelper::ScaleY(90));
    p.top->addWidget(p.canvasWnd);
    p.canvasWnd->SetTool(0);
    p.canvas = p.canvasWnd->GetPreviewWnd();
    p.canvas->SetPlayheadSource([self] {
        const CTDocument* doc = self ? self->document_.get() : nullptr;
        return doc && doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
    });
    AddDocumentObserver(p.canvasWnd);
    followCanvasZoom();

    LayerDecodeThreadServices decoding;
    decoding.frames = p.frames;
    decoding.repaint = MakeQueuedRepaint(this, [self] {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->update();
    });
    p.decoder = std::make_unique<CLayerDecodeThread>(std::move(decoding));

    RegisterFilterLibraryItemNames();
    PropertyPaneServices paneServices;
    paneServices.document = [self] { return self ? self->document_ : DocumentPtr(); };
    auto speedQuestionOpen = std::make_shared<bool>(false);
    paneServices.askClipSpeedQuestion = [self, speedQuestionOpen](int* choice) {
        *speedQuestionOpen = true;
        const int result = AskClipSpeedException(self, choice);
        *speedQuestionOpen = false;
        return result == 1 ? 1 : 0;
    };
    paneServices.isClipSpeedQuestionOpen = [speedQuestionOpen] { return *speedQuestionOpen; };
    paneServices.setColorPickMode = [self](int mode) {
        if (!self || !self->panes_ || !self->panes_->controller)
            return;
        self->panes_->controller->SetColorPickMode(mode);
        if (self->panes_->canvas)
            self->panes_->canvas->repaint();
    };
    QPointer<CTipWindow> paneTip = new CTipWindow(this);
    paneServices.tipWindow = [paneTip] { return paneTip.data(); };
    paneServices.canvasToolKind = [self] {
        const CMoLayerViewTool* tool = self && self->panes_ && self->panes_->canvas ? self->panes_->canvas->GetTool() : nullptr;
        return tool ? tool->GetKind() : 0;
    };
    p.propertyPane = new CPropertyWnd(std::move(paneServices), p.top);
    p.properties = p.propertyPane;
    p.top->addWidget(p.properties);
    p.properties->hide();
    AddDocumentObserver(p.propertyPane);

    // The edit area of the document, then the timeline's horizontal
    // scroll bar.
    p.editArea = makeEmptyPane(QStringLiteral("PixaltoMoEditArea"), p.right, CColorScheme::MainWindowBack());
    p.right->addWidget(p.editArea);
    auto* editColumn = new QVBoxLayout(p.editArea);
    editColumn->setContentsMargins(0, 0, 0, 0);
    editColumn->setSpacing(0);
    p.scrollBar = new CMoScrollControl(Qt::Horizontal, p.editArea);
    p.scrollBar->setObjectName(QStringLiteral("TimelineScrollBar"));
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 10u;
    info.pos = 0;
    p.scrollBar->SetScrollInfo(info, true);
    p.scrollBar->setFixedHeight(CDpiHelper::ScaleYStep(14));
    editColumn->addWidget(p.scrollBar);
    connect(p.scrollBar, &CXeScrollBarBase::scrolled, this, [this](int code, int position) {
        onTimelineScrolled(code, position);
    });

    CCaptionWnd* captionWnd = nullptr;
    {
        CCaptionWnd::Services captionServices;
        captionServices.editAreaHeight = [] { return CWndLayoutManager::Instance().editHeight; };
        captionServices.mainWindow = [self]() -> QWidget* { return self.data(); };
        captionWnd = new CCaptionWnd(
            CCaptionWnd::DocumentSource([self] { return self ? self->document_ : DocumentPtr(); }), p.right,
            std::move(captionServices));
        p.caption = captionWnd;
    }
    p.caption->hide();
    p.text = new CTextWnd(p.right);
    p.text->hide();
    {
        auto* reattach = new CReattachWnd(p.top);
        reattach->setObjectName(QStringLiteral("PixaltoMoReattach"));
        connect(reattach, &CReattachWnd::reattachRequested, this, [this](int) { RunCommand(ID_REATTACH_DISPLAY); });
        p.top->addWidget(reattach);
        p.placeholder = reattach;
    }
    p.placeholder->hide();

    p.outer->setStretchFactor(0, 0);
    p.outer->setStretchFactor(1, 1);
    p.right->setStretchFactor(0, 1);
    p.right->setStretchFactor(1, 0);
    p.library->setMinimumWidth(layout.tabTitleWidth > 0 ? layout.tabTitleWidth : CDpiHelper::ScaleXStep(160));
    p.editArea->setMinimumHeight(CDpiHelper::ScaleYStep(120));
    p.client = central;
    central->installEventFilter(&p);
    p.applyStoredSizes();
    connect(p.outer, &QSplitter::splitterMoved, this,
            [this] { CWndLayoutManager::Instance().libraryWidth = panes_->library->width(); });
    connect(p.right, &QSplitter::splitterMoved, this,
            [this] { CWndLayoutManager::Instance().editHeight = panes_->editArea->height(); });

    attachDocumentPanes();
    SetPaneHooks(framePaneHooks());
    // From now on the rules follow the document's notifications, and the
    // panes each new document.
    AddDocumentObserver(commandObserver_.get());
    AddDocumentObserver(captionWnd);
    connect(captionWnd, &QObject::destroyed, this,
            [this, observer = static_cast<CObserver*>(captionWnd)] { RemoveDocumentObserver(observer); });
    startMountWatch();
}

PreviewControllerHooks CMontaroFrame::framePreviewHooks()
{
    QPointer<CMontaroFrame> self(this);
    PreviewControllerHooks hooks;
    // The player toolbar under the canvas follows playback: Play turns to
    // Pause and back, and its time and slider move with the frames.
    auto toolbar = [self]() -> CPlayerToolBarWnd* {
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
            const bool stopped = !self->panes_->controller || self->panes_->controller->IsStopped();
            viewer->OnPlaybackPosition(int(viewer->GetFrameRate() * time + 0.01), stopped);
            return;
        }
        self->document_->SetPlayheadTime(time);
    };
    // A finished composition: the properties pane reads the new frame's values.
    hooks.previewRebuilt = [self] {
        if (self)
            emit self->previewFrameReady();
    };
    hooks.renderedFrame = [self](QImage frame, double) {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->ShowComposedFrame(std::move(frame));
    };
    return hooks;
}

FramePaneHooks CMontaroFrame::framePaneHooks()
{
    FramePaneHooks hooks;
    hooks.stopPreview = [this](bool shutDown) {
        if (panes_ && panes_->controller)
            panes_->controller->Stop(1, shutDown ? 1 : 0);
    };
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

EditAreaServices CMontaroFrame::editAreaServices()
{
    EditAreaServices services;
    services.options = COptions::Instance();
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
    services.viewer.menuHandlers.editElementDuration = [this](const ElementPtr& clicked) {
        const double fps = panes_ && panes_->viewer ? panes_->viewer->GetFrameRate() : 30.0;
        TimelineDurationDialogs::EditElementDuration(this, document_, clicked, fps);
    };
    services.viewer.menuHandlers.editFreezeFrameDuration = [this](const std::vector<FreezeFramePtr>& frames) {
        TimelineDurationDialogs::EditFreezeFrameDuration(this, document_, frames);
    };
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
    services.toolbar.copyAnimations = [this] {
        if (document_ && panes_ && panes_->clipboards)
            EditOperations::CopySelectedAnimations(*document_, *panes_->clipboards, {});
    };
    services.toolbar.pasteAnimations = [this] {
        if (document_ && panes_ && panes_->clipboards)
            EditOperations::PasteAnimation(*document_, *panes_->clipboards, {});
    };
    services.toolbar.hasCopiedAnimations = [this] {
        return panes_ && panes_->clipboards && !panes_->clipboards->animations.empty();
    };
    services.toolbar.clipboardHasElements = [this] {
        return clipboard_ && clipboardOwner_.lock() == document_ && !clipboard_->IsEmpty();
    };
    services.toolbar.scrollTo = [this](int position) {
        if (panes_ && panes_->scrollBar)
            setTimelineScroll(position, -1);
    };

    services.controller = [this] { return panes_ ? panes_->controller : nullptr; };
    services.horizontalScroll = [this](int code) { onTimelineScrolled(code, 0); };
    services.setTimelineScroll = [this](int position, int width) { setTimelineScroll(position, width); };
    services.resized = [this](QPoint offset) {
        if (!panes_ || !panes_->right)
            return;
        // The top edge moved: the edit area takes the height the canvas gives.
        QList<int> sizes = panes_->right->sizes();
        if (sizes.size() != 2)
            return;
        const int moved = std::clamp(offset.y(), -sizes[1] + 1, sizes[0] - 1);
        sizes[0] += moved;
        sizes[1] -= moved;
        panes_->right->setSizes(sizes);
        CWndLayoutManager::Instance().editHeight = panes_->editArea->height();
    };
    return services;
}

bool CMontaroFrame::applyTimelineScroll(int position, int range)
{
    if (!panes_ || !panes_->scrollBar || !document_)
        return false;
    CMoScrollControl& bar = *panes_->scrollBar;
    // The page is what the timeline window shows of the timeline.
    const int page = panes_->viewer ? std::max(1, panes_->viewer->width()) : int(bar.page());
    range = std::max(0, range);
    const CTrackViewer* viewer = panes_->viewer;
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
    info.range = std::make_pair(0, std::max(0, range - 1));
    info.page = unsigned(page);
    info.pos = position;
    bar.SetScrollInfo(info, true);
    document_->SetScroll(position, document_->GetScrollY());
    return true;
}

bool CMontaroFrame::UpdateTimelineScroll(int position, bool duringDrag)
{
    if (!panes_ || !document_)
        return false;
    int range = document_->GetWidth();
    if (range <= 0 && panes_->viewer)
        range = document_->GetRequiredWidth(TRect(0, 0, panes_->viewer->width(), panes_->viewer->height()));
    // A drag that shortens the timeline keeps the length it started with.
    if (duringDrag) {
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

bool CMontaroFrame::SetTimelineScrollRange(int position, int range)
{
    return applyTimelineScroll(position, range);
}

bool CMontaroFrame::setTimelineScroll(int position, int width)
{
    if (!panes_ || !panes_->scrollBar)
        return false;
    int minimum = 0, maximum = 0;
    panes_->scrollBar->GetRange(&minimum, &maximum);
    const bool changed = applyTimelineScroll(position, width >= 0 ? width : maximum + 1);
    if (changed && panes_->viewer)
        panes_->viewer->update();
    return changed;
}

std::shared_ptr<CMediaFrameCacheManager> CMontaroFrame::GetFrameCache() const
{
    return panes_ ? panes_->frames : nullptr;
}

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

void CMontaroFrame::onTimelineScrolled(int code, int position)
{
    if (!panes_ || !panes_->scrollBar)
        return;
    CMoScrollControl& bar = *panes_->scrollBar;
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
    case B::SB_BOTTOM: next = maximum; break;
    default: return; // the end of a scroll moves nothing
    }
    setTimelineScroll(next, -1);
}

void CMontaroFrame::attachDocumentPanes()
{
    if (!panes_ || !document_)
        return;
    FramePanes& p = *panes_;
    if (p.edit && p.viewer && p.viewer->Document() == document_.get())
        return;
    // The old edit area goes first: it frees the ruler's name for the new one.
    detachDocumentPanes();
    p.clipboards = std::make_unique<TimelineClipboards>(document_);
    p.edit = new CEditWnd(document_, editAreaServices(), p.editArea);
    p.edit->PlayerToolbar()->SetController(p.controller);
    p.viewer = p.edit->Viewer();
    p.headers = p.edit->Headers();
    static_cast<QVBoxLayout*>(p.editArea->layout())->insertWidget(0, p.edit, 1);
    p.edit->show();

    // The document plays through the canvas's preview from now on, and its
    // bin leads the frame cache to the files.
    {
        std::lock_guard<std::mutex> lock(p.lookup->mutex);
        p.lookup->bin = std::dynamic_pointer_cast<CMediaBinManager>(document_->GetMediaManager());
    }
    if (const auto project = CProject::Current())
        p.frames->SetFrameSize(std::max(1, project->canvasWidth), std::max(1, project->canvasHeight));
    p.playback->SetDocument(document_);
    if (auto* text = dynamic_cast<CTextWnd*>(p.text)) {
        text->AttachDocument(document_);
        std::weak_ptr<CMoEditablePreviewController> preview = p.controller;
        text->SetColorPickHandler([preview](int mode) {
            if (const auto controller = preview.lock())
                controller->SetColorPickMode(mode);
        });
    }
    if (auto queue = std::dynamic_pointer_cast<CPreviewPlaybackQueue>(document_->Services().preview.lock()))
        queue->SetTarget(p.playback);
    if (p.canvasWnd)
        p.canvasWnd->ResetView();
    // My Media and the captions list show the bin and captions of the document shown.
    if (auto* library = qobject_cast<CLibraryWnd*>(p.library)) {
        library->ReloadPane(LibraryPane::Media);
        library->ReloadPane(LibraryPane::Caption);
    }
    document_->BuildEngineComposition(1);
}

void CMontaroFrame::detachDocumentPanes()
{
    if (!panes_)
        return;
    FramePanes& p = *panes_;
    if (p.controller)
        p.controller->Stop(1, 1);
    if (auto* text = dynamic_cast<CTextWnd*>(p.text)) {
        text->SetElement(nullptr);
        text->AttachDocument(nullptr);
    }
    p.headers = nullptr;
    p.viewer = nullptr;
    delete p.edit;
    p.edit = nullptr;
    p.clipboards.reset();
}

QWidget* CMontaroFrame::Pane(const QString& className) const
{
    return findChild<QWidget*>(className);
}

CMoEditablePreviewController* CMontaroFrame::PreviewController() const
{
    return panes_ ? panes_->controller.get() : nullptr;
}

CLayerDecodeThread* CMontaroFrame::DecodeThread() const
{
    return panes_ ? panes_->decoder.get() : nullptr;
}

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
        RemoveDocumentObserver(panes_->canvasWnd);
        panes_->canvasWnd->Shutdown();
    }
}
