#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"

#include "app/CMontaroFrameLayout.h"
#include "app/PreviewPlaybackQueue.h"
#include "composition/CPreviewPlaybackService.h"
#include "core/CDpiHelper.h"
#include "document/CProject.h"
#include "engine/KerboVEPlayer.h"
#include "model/CMediaInfo.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "uicontrols/CColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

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
    if (!canvas)
        return;
    const auto p = CProject::Current();
    const QSize project = p ? QSize(std::max(1, p->canvasWidth), std::max(1, p->canvasHeight)) : QSize(1920, 1080);
    const QSize area = canvas->size();
    // The fit never enlarges beyond 100 %.
    const double sx = double(std::max(1, area.width() - kFitMargin)) / project.width();
    const double sy = double(std::max(1, area.height() - kFitMargin)) / project.height();
    int zoom = std::clamp(int(std::min({sx, sy, 1.0}) * 10000.0), 1, 10000);
    if (p && !p->fitFlag && p->scaleChoice.percent > 0)
        zoom = p->scaleChoice.percent * 100;
    else if (p)
        p->fitPercent = zoom / 100;
    canvas->SetProject(project, gfx::ColorF{0, 0, 0, 1});
    canvas->SetZoom(zoom, 10000);
    const QSize shown(int(std::int64_t(project.width()) * zoom / 10000),
                      int(std::int64_t(project.height()) * zoom / 10000));
    canvas->SetScroll(QPoint());
    // A canvas larger than the pane starts at its top-left corner.
    canvas->SetOrigin(QPoint(std::max(0, (area.width() - shown.width()) / 2),
                             std::max(0, (area.height() - shown.height()) / 2)));
    canvas->update();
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
    if (event->type() == QEvent::Resize) {
        if (watched == canvas)
            fitCanvas();
        else if (watched == client)
            applyStoredSizes();
    }
    return QObject::eventFilter(watched, event);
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

    // The library until its pane exists: its place in the theme's colour.
    p.library = makeEmptyPane(QStringLiteral("PixaltoMoLibrary"), p.outer, CColorScheme::LibraryPaneBack());
    p.outer->addWidget(p.library);

    p.right = makeSplitter(Qt::Vertical, p.outer);
    p.outer->addWidget(p.right);
    p.top = makeSplitter(Qt::Horizontal, p.right);
    p.right->addWidget(p.top);

    // The display area: the editable preview over the preview controller.
    p.canvas = new CMoEditablePreviewWnd(p.top);
    p.canvas->setObjectName(QStringLiteral("PixaltoMoCanvas"));
    p.canvas->setMinimumSize(CDpiHelper::ScaleX(160), CDpiHelper::ScaleY(90));
    p.top->addWidget(p.canvas);
    if (!previewHolder_)
        previewHolder_ = std::make_shared<CPreviewEngineHolder>(
            KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer()));
    PreviewControllerServices preview;
    preview.holder = previewHolder_;
    if (const auto project = CProject::Current())
        preview.projectSize = QSize(project->canvasWidth, project->canvasHeight);
    // The controller's threads reach the windows only through queued calls.
    QPointer<CMontaroFrame> self(this);
    PreviewControllerHooks hooks;
    hooks.invalidate = [self] {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->update();
    };
    hooks.started = [self] {
        if (self && self->panes_ && self->panes_->canvas)
            self->panes_->canvas->SetDisplayMode(2);
    };
    hooks.stopped = [self] {
        if (self && self->panes_ && self->panes_->canvas) {
            self->panes_->canvas->SetDisplayMode(1);
            self->panes_->canvas->update();
        }
    };
    hooks.position = [self](double time, int, int) {
        if (!self || !self->document_)
            return;
        self->document_->SetPlayheadTime(time);
        if (self->panes_ && self->panes_->viewer)
            self->panes_->viewer->update();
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
    preview.hooks = MakeQueuedPreviewHooks(this, std::move(hooks));
    p.controller = std::make_shared<CMoEditablePreviewController>(std::move(preview));
    p.controller->Init();
    p.canvas->SetRenderer(p.controller->GetRenderer());
    p.canvas->SetController(p.controller);
    p.canvas->SetPlayheadSource([self] {
        const CTDocument* doc = self ? self->document_.get() : nullptr;
        return doc && doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
    });
    p.playback = std::make_shared<CPreviewPlaybackService>(p.controller, [] {
        EditableLayerSources sources;
        if (const auto project = CProject::Current()) {
            sources.canvas = QSize(project->canvasWidth, project->canvasHeight);
            sources.proxyFactor = project->proxyChoice.factor;
        }
        return sources;
    });
    p.canvas->installEventFilter(&p);

    p.properties = makeEmptyPane(QStringLiteral("PixaltoMoProperty"), p.top, CColorScheme::PropertyPaneBack());
    p.top->addWidget(p.properties);
    p.properties->hide();

    // The edit area: the track headers and the timeline window, then the
    // timeline's horizontal scroll bar.
    p.editArea = makeEmptyPane(QStringLiteral("PixaltoMoEdit"), p.right, CColorScheme::MainWindowBack());
    p.right->addWidget(p.editArea);
    auto* editColumn = new QVBoxLayout(p.editArea);
    editColumn->setContentsMargins(0, 0, 0, 0);
    editColumn->setSpacing(0);
    p.tracks = new QWidget(p.editArea);
    p.tracks->setObjectName(QStringLiteral("PixaltoMoTracks"));
    auto* tracksRow = new QHBoxLayout(p.tracks);
    tracksRow->setContentsMargins(0, 0, 0, 0);
    tracksRow->setSpacing(0);
    editColumn->addWidget(p.tracks, 1);
    p.scrollBar = new CMoScrollControl(Qt::Horizontal, p.editArea);
    p.scrollBar->setObjectName(QStringLiteral("TimelineScrollBar"));
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 10u;
    info.pos = 0;
    p.scrollBar->SetScrollInfo(info, true);
    p.scrollBar->setFixedHeight(CDpiHelper::ScaleYStep(14));
    editColumn->addWidget(p.scrollBar);

    p.caption = makeEmptyPane(QStringLiteral("PixaltoMoCaption"), p.right, CColorScheme::TextPaneBack());
    p.caption->hide();
    p.text = makeEmptyPane(QStringLiteral("PixaltoMoText"), p.right, CColorScheme::TextPaneBack());
    p.text->hide();
    p.placeholder = makeEmptyPane(QStringLiteral("PixaltoMoReattach"), p.top, CColorScheme::MainWindowBack());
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
    // From now on the rules follow the document's notifications, and the
    // panes each new document.
    AddDocumentObserver(commandObserver_.get());
    startMountWatch();
}

void CMontaroFrame::attachDocumentPanes()
{
    if (!panes_ || !document_)
        return;
    FramePanes& p = *panes_;
    if (p.viewer && p.viewer->Document() == document_.get())
        return;
    detachDocumentPanes();
    // The old window goes first: it frees the ruler's name for the new one.
    TrackTitleServices titles;
    TrackViewerServices services;
    services.options = COptions::Instance();
    services.headersScrolled = [this] {
        if (panes_ && panes_->headers)
            panes_->headers->repaint();
    };
    auto collect = [](const QStringList& files) {
        QStringList media;
        for (const QString& f : files)
            if (CMediaInfoManager::GetMediaKind(f) != MediaKind::Other)
                media << f;
        return media;
    };
    auto drop = [this](const QStringList& files, QPoint at) { return ImportFiles(files, true, at); };
    services.drops.collectMediaFiles = collect;
    services.drops.importFiles = drop;
    titles.collectMediaFiles = collect;
    titles.importFiles = drop;
    p.viewer = new CTrackViewer(document_, services, p.tracks);
    titles.viewer = p.viewer;
    p.headers = new CTrackTitleWnd(document_, titles, p.tracks);
    p.headers->setFixedWidth(CDpiHelper::ScaleXStep(180));
    services.drops.headers = p.headers;
    auto* row = static_cast<QHBoxLayout*>(p.tracks->layout());
    row->addWidget(p.headers);
    row->addWidget(p.viewer, 1);
    p.headers->show();
    p.viewer->show();

    // The document plays through the canvas's preview from now on.
    p.playback->SetDocument(document_);
    if (auto queue = std::dynamic_pointer_cast<CPreviewPlaybackQueue>(document_->Services().preview.lock()))
        queue->SetTarget(p.playback);
    p.fitCanvas();
    document_->BuildEngineComposition(1);
}

void CMontaroFrame::detachDocumentPanes()
{
    if (!panes_)
        return;
    FramePanes& p = *panes_;
    if (p.controller)
        p.controller->Stop(1, 1);
    delete p.headers;
    p.headers = nullptr;
    delete p.viewer;
    p.viewer = nullptr;
}

QWidget* CMontaroFrame::Pane(const QString& className) const
{
    return findChild<QWidget*>(className);
}

CMoEditablePreviewController* CMontaroFrame::PreviewController() const
{
    return panes_ ? panes_->controller.get() : nullptr;
}

void CMontaroFrame::closePanes()
{
    if (!panes_)
        return;
    detachDocumentPanes();
    if (document_)
        if (auto queue = std::dynamic_pointer_cast<CPreviewPlaybackQueue>(document_->Services().preview.lock()))
            queue->SetTarget({});
    if (panes_->canvas)
        panes_->canvas->SetController({});
    if (panes_->controller)
        panes_->controller->Close();
}
