/*
 * Hosts the canvas preview: a background pane, a child view laid over it that shows the layers and
 * holds the active tool, and a preview controller shared with that view. When the controller
 * rebuilds its layers, a queued hook renews outlines, tool state and alignment targets; document
 * notifications refresh layer images and the tool in the same way. The zoom comes from the
 * project, as a fit or a chosen scale, goes to the view, and is announced as a label. The
 * controller is built before the view and started last; the view is deleted before the controller
 * is let go.
 */
#include "canvas/CCanvasWnd.h"

#include "canvas/CMoCropTool.h"
#include "canvas/CMoMoveTool.h"
#include "composition/EditableLayers.h"
#include "document/CProject.h"
#include "model/CTDocument.h"
#include "model/NotificationCodes.h"
#include "platform/MessageEvent.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Fit mode keeps this many pixels free around the canvas (not scaled by
// the screen's DPI).
constexpr int kFitMargin = 20;

// The hook first, then the caller's own.
std::function<void()> chain(std::function<void()> first, std::function<void()> second)
{
    // Calling an empty std::function throws, so without a second hook the first is returned alone.
    if (!second)
        return first;
    return [first = std::move(first), second = std::move(second)] {
        first();
        second();
    };
}

} // namespace

CCanvasWnd::CCanvasWnd(CanvasWndServices services, QWidget* parent)
    : CCustomWnd(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoCanvas"));
    // The pane's own repaint and rebuild hooks reach it by queued calls:
    // the controller calls them on its threads.
    PreviewControllerHooks own;
    own.invalidate = [this] {
        if (view_)
            view_->update();
    };
    own.previewRebuilt = [this] {
        // A new stack holds new layers: their outlines and the tool's
        // targets are made anew.
        updateLayerOutlines();
        if (view_ && view_->GetTool())
            view_->GetTool()->Prepare();
        updateAlignmentTargets();
        if (view_)
            view_->update();
    };
    own = MakeQueuedPreviewHooks(this, own);
    PreviewControllerServices controllerServices = services_.controller;
    // Only the pane's half of each pair is queued. The caller's hook is called directly on the
    // controller's calling thread, so it may run before the pane has done its part.
    controllerServices.hooks.invalidate = chain(own.invalidate, controllerServices.hooks.invalidate);
    controllerServices.hooks.previewRebuilt = chain(own.previewRebuilt, controllerServices.hooks.previewRebuilt);
    controller_ = std::make_shared<CMoEditablePreviewController>(std::move(controllerServices));
    // The controller is handed out before the view exists and before Init, so a receiver gets one
    // that has not been started yet.
    if (services_.publishController)
        services_.publishController(controller_);

    view_ = new CMoEditablePreviewWnd(this);
    view_->setObjectName(QStringLiteral("CanvasPreview"));
    LayerViewServices viewServices;
    viewServices.document = services_.document;
    viewServices.project = services_.project;
    viewServices.watermark = services_.watermark;
    viewServices.zoomChosen = [this](const ScaleChoice& choice) { announceLabel(choice.text, false); };
    view_->SetServices(std::move(viewServices));
    view_->SetRenderer(controller_->GetRenderer());
    view_->SetController(controller_);
    // The filter lets the pane drop clicks and wheel turns meant for the view while input is
    // disabled; see swallows.
    view_->installEventFilter(this);
    // The empty deleter makes this a handle that owns nothing: the view is deleted by the
    // destructor, and a second delete from here would crash.
    viewTarget_ = std::shared_ptr<CMoImageAlignee>(view_, [](CMoImageAlignee*) {});
    // Init comes after the view has its services, renderer and controller, so nothing it sets off
    // finds the view half set up.
    controller_->Init();
}

// Left to its QWidget parent, the view would be deleted only after this class's members,
// controller_ among them, were gone.
CCanvasWnd::~CCanvasWnd()
{
    // The preview window first: it holds the tool and reads the
    // controller's layers.
    delete view_;
    view_ = nullptr;
    viewTarget_.reset();
    controller_.reset();
}

std::shared_ptr<CProject> CCanvasWnd::project() const
{
    // A service that is set has the last word even when it returns null; the current project is
    // used only when no service was given.
    return services_.project ? services_.project() : CProject::Current();
}

std::shared_ptr<CTDocument> CCanvasWnd::document() const
{
    return services_.document ? services_.document() : CTDocument::GetAppDocument();
}

LayerManagerPtr CCanvasWnd::manager() const
{
    return controller_ ? controller_->GetLayerManager() : nullptr;
}

void CCanvasWnd::Shutdown()
{
    // The controller is closed but not released: the view still refers to it until the destructor
    // runs.
    if (view_ && controller_)
        controller_->Close();
}

void CCanvasWnd::announceLabel(const QString& label, bool fit)
{
    // Both fields are stored before the signal, so a slot that reads them back sees the new
    // values.
    label_ = label;
    fitChecked_ = fit;
    emit zoomLabelChanged(label, fit);
}

QString CCanvasWnd::fitLabel() const
{
    // The label comes from the zoom the view really has: 3512 over 10000 reads 35.1%. Without a
    // view, or with a zero denominator, it reads 100.0%.
    const double ratio = view_ && view_->ZoomDenominator() ? double(view_->ZoomNumerator()) / view_->ZoomDenominator()
                                                          : 1.0;
    return QString::number(ratio * 100.0, 'f', 1) + QLatin1Char('%');
}

void CCanvasWnd::repaintAll()
{
    update();
    if (view_)
        view_->update();
}

// Outlines depend on zoom, scroll and pan, so they go stale when one of these changes. A rebuild,
// a resize and the view's stale message all lead here.
void CCanvasWnd::updateLayerOutlines()
{
    const LayerManagerPtr m = manager();
    if (!m || !view_)
        return;
    LayerViewPlacement placement;
    placement.zoomNumerator = view_->ZoomNumerator();
    placement.zoomDenominator = view_->ZoomDenominator();
    placement.scroll = view_->ScrollPosition();
    placement.origin = view_->PanOffset();
    UpdateLayerOutlines(*m, placement, view_->ProjectSize(), view_->FrameTime());
}

void CCanvasWnd::updateAlignmentTargets()
{
    const LayerManagerPtr m = manager();
    CMoLayerViewTool* tool = view_ ? view_->GetTool() : nullptr;
    // During a drag the targets stay as they are, so they do not change under the tool that is
    // using them.
    if (!m || !tool || tool->IsDragging())
        return;
    UpdateAlignmentTargets(*m, tool, viewTarget_);
}

// Zoom is counted in ten-thousandths, 10000 being full size. In fit mode a 660 x 380 pane leaves
// 640 x 360 after the margin; a 1280 x 720 canvas then gets the factor 0.5, a zoom of 5000 and a
// fitPercent of 50. A canvas smaller than the pane is shown at full size, not enlarged.
void CCanvasWnd::ApplyZoom(int redraw)
{
    const std::shared_ptr<CProject> p = project();
    if (!view_ || !p)
        return;
    int zoom = 0;
    if (p->fitFlag) {
        const int availableW = std::max(0, width() - kFitMargin);
        const int availableH = std::max(0, height() - kFitMargin);
        // Without a canvas size the zoom stays 0 here, so the view's zoom and fitPercent are both
        // left as they were.
        if (p->canvasWidth > 0 && p->canvasHeight > 0) {
            float s = std::min(float(availableW) / float(p->canvasWidth), float(availableH) / float(p->canvasHeight));
            if (s < 1.0f) {
                zoom = int(s * 10000.0f);
            } else {
                zoom = 10000;
                s = 1.0f;
            }
            p->fitPercent = int(s * 100.0f);
        }
    } else {
        // An id or percent of 0 falls back to the factor, cut to a whole step; a factor that is
        // not positive gives full size.
        const ScaleChoice& c = p->scaleChoice;
        // A table choice is a whole percentage: its zoom is exact, where a
        // float factor could land a step below it (35 % as 3499).
        if (c.id != 0 && c.percent > 0)
            zoom = c.percent * 100;
        else
            zoom = c.factor > 0 ? int(c.factor * 10000.0f) : 10000;
    }
    // A pane too small to hold any of the canvas keeps the zoom it had.
    if (zoom > 0)
        view_->SetZoom(zoom);
    // Callers that pass 0 place the canvas and repaint by themselves; any other value drops the
    // pan and redraws at once from here.
    if (redraw) {
        view_->ResetPan();
        view_->Invalidate(true);
    }
}

void CCanvasWnd::ResetView()
{
    const std::shared_ptr<CProject> p = project();
    if (const LayerManagerPtr m = manager(); m && view_ && p) {
        LayerViewPlacement placement;
        placement.zoomNumerator = view_->ZoomNumerator();
        placement.zoomDenominator = view_->ZoomDenominator();
        placement.scroll = view_->ScrollPosition();
        placement.origin = view_->PanOffset();
        // The layers are refitted to the project's size and proxy factor before the tool prepares
        // itself, since it works on those layers.
        RefitLayers(*m, view_->ProjectSize(), p->GetProxyChoice().factor, placement, view_->FrameTime());
    }
    if (view_ && view_->GetTool()) {
        view_->GetTool()->Prepare();
        updateAlignmentTargets();
    }
    // The zoom is set before the centring and the label, because fitLabel reads it back from the
    // view.
    ApplyZoom(0);
    if (view_)
        view_->CentreCanvas();
    if (p && p->fitFlag)
        announceLabel(fitLabel(), true);
    else if (p)
        announceLabel(p->scaleChoice.text, false);
    repaintAll();
}

void CCanvasWnd::SetTool(int kind)
{
    if (!view_)
        return;
    // The old tool goes first. Kinds other than 0 and 1 stop here and leave the view without a
    // tool.
    view_->SetTool(nullptr);
    if (kind == 0 || kind == 1) {
        // The service may supply its own tool; when it is not set or returns null, the built-in
        // move or crop tool is made.
        std::unique_ptr<CMoLayerViewTool> tool = services_.makeTool ? services_.makeTool(kind) : nullptr;
        if (!tool && kind == 0)
            tool = std::make_unique<CMoMoveTool>(kind);
        if (!tool && kind == 1)
            tool = std::make_unique<CMoCropTool>();
        if (!tool)
            tool = std::make_unique<CMoLayerViewTool>(kind);
        view_->SetTool(std::move(tool));
    }
    view_->CentreCanvas();
    updateAlignmentTargets();
    // The tool is active rather than the hand.
    view_->SetPanMode(false);
    view_->update();
    // Tools are switched on only while the controller is stopped; otherwise their state is left
    // alone.
    if (controller_ && controller_->IsStopped())
        view_->SetToolsEnabled(true);
    // The pane names itself as origin, which is how OnDocumentNotify recognises this change and
    // skips it.
    if (const std::shared_ptr<CTDocument> doc = document())
        Notification::send(*doc, Notification::Payload::CanvasToolChanged{this});
}

void CCanvasWnd::refreshElementLayer(const CTElement* element)
{
    if (const LayerManagerPtr m = manager(); m && element)
        ResetLayerImage(*m, element);
}

void CCanvasWnd::OnDocumentNotify(CObservable*, CObserverNotificationData* data)
{
    // The canvas's own change (a new tool) is shown already.
    if (!data || Notification::originOf(*data) == this)
        return;
    using Notification::read;
    namespace P = Notification::Payload;
    CMoLayerViewTool* tool = view_ ? view_->GetTool() : nullptr;
    const LayerManagerPtr m = manager();
    const auto refreshFirst = [this](const ElementList& elements) {
        if (!elements.empty())
            refreshElementLayer(elements.front().get());
    };
    const auto refreshAll = [this](const ElementList& elements) {
        for (const ElementPtr& e : elements)
            refreshElementLayer(e.get());
    };
    switch (data->code) {
    case Notification::CaptionTextChanged:
        refreshFirst(read<P::CaptionTextChanged>(*data).caption);
        repaintAll();
        break;
    case Notification::CaptionAttributesChanged:
        refreshAll(read<P::CaptionAttributesChanged>(*data).captions);
        repaintAll();
        break;
    case Notification::ImagePropertyChanged:
        // A changed text element has just its own layer image cleared. A null element stands for
        // no particular one, so the images of all text layers are cleared. A change to another
        // kind of element clears nothing here.
        if (m) {
            CTObject* changed = read<P::ImagePropertyChanged>(*data).element;
            const auto* element = dynamic_cast<const CTElement*>(changed);
            if (element && element->GetTypeCode() == ElementTypeCode::Text) {
                m->ClearElementLayerImage(element);
            } else if (!changed) {
                // The layer list is walked under the manager's lock because the controller works
                // on threads of its own.
                std::lock_guard<std::recursive_mutex> lock(m->Lock());
                for (const MoLayerPtr& layer : m->GetAllLayers())
                    if (layer && layer->GetOwner() && layer->GetOwner()->GetTypeCode() == ElementTypeCode::Text)
                        layer->ClearImage();
            }
        }
        [[fallthrough]];
    case Notification::BlendModeChanged:
        // The tool that made the change already shows it.
        if (const void* origin = Notification::originOf(*data);
            tool && origin != static_cast<const void*>(tool) && (tool->GetKind() == 0 || tool->GetKind() == 1)) {
            // A tool is only found through the view, so view_ needs no test of its own here. Tools
            // of other kinds are not refreshed.
            tool->Refresh(origin);
            view_->update();
        }
        break;
    case Notification::TextContentChanged:
    case Notification::TextStyleChanged:
        refreshFirst(data->code == Notification::TextContentChanged ? read<P::TextContentChanged>(*data).text
                                                                    : read<P::TextStyleChanged>(*data).text);
        // The layer's image was reset just above, so the tool has to take its state from the layer
        // again.
        if (tool)
            tool->Prepare();
        repaintAll();
        // Unlike update, which waits for the event loop, repaint draws before returning, so the
        // new text shows without delay.
        if (view_)
            view_->repaint();
        break;
    case Notification::TextEffectChanged:
        refreshAll(read<P::TextEffectChanged>(*data).texts);
        if (tool)
            tool->Prepare();
        repaintAll();
        break;
    case Notification::SelectionChanged:
        // Just one selected element selects its layer; none or several clear the layer selection.
        // This comes before Prepare so that the tool sees the new state.
        if (const ElementList selected = read<P::SelectionChanged>(*data).elements; m)
            m->SelectLayerByElement(selected.size() == 1 ? selected.front().get() : nullptr);
        if (tool) {
            tool->Prepare();
            view_->repaint();
            updateAlignmentTargets();
        }
        break;
    case Notification::Redraw: repaintAll(); break;
    default: break;
    }
}

bool CCanvasWnd::event(QEvent* e)
{
    // These two messages are answered with 0 and end here; other ids go on to the base class.
    if (e->type() == platform::MessageEvent::eventType()) {
        auto* message = static_cast<platform::MessageEvent*>(e);
        if (message->id() == CMoLayerView::kLayerClickedMessage) {
            if (view_ && view_->GetTool()) {
                view_->GetTool()->Prepare();
                view_->update();
                updateAlignmentTargets();
            }
            message->setResult(0);
            return true;
        }
        if (message->id() == CMoLayerView::kOutlinesStaleMessage) {
            updateLayerOutlines();
            message->setResult(0);
            return true;
        }
    }
    if (swallows(e))
        return true;
    return CCustomWnd::event(e);
}

// Used for the pane's own events and, through the filter, for the view's. With input disabled it
// stops the left button and the wheel; other buttons, mouse moves and keys still pass.
bool CCanvasWnd::swallows(const QEvent* e) const
{
    if (inputEnabled_)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(e)->button() == Qt::LeftButton;
    case QEvent::Wheel: return true;
    default: return false;
    }
}

bool CCanvasWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == view_ && swallows(e))
        return true;
    return CCustomWnd::eventFilter(watched, e);
}

void CCanvasWnd::resizeEvent(QResizeEvent* e)
{
    CCustomWnd::resizeEvent(e);
    if (!view_)
        return;
    view_->setGeometry(0, 0, width(), height());
    // A fit depends on the pane's size, so zoom and label are worked out again; a chosen scale
    // keeps its zoom. The outlines are renewed in both cases.
    if (const std::shared_ptr<CProject> p = project(); p && p->fitFlag) {
        ApplyZoom(0);
        announceLabel(fitLabel(), true);
    }
    updateLayerOutlines();
}

void CCanvasWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), DisplayAreaBackColor());
}

void CCanvasWnd::closeEvent(QCloseEvent* e)
{
    Shutdown();
    CCustomWnd::closeEvent(e);
}

void CCanvasWnd::keyPressEvent(QKeyEvent* e)
{
    // A key the view passed on reaches here too; it was offered to the
    // tool already.
    if (view_ && !view_->hasFocus()
        && view_->HandleKeyDown(e->key(), e->isAutoRepeat() ? 1 : 0, e->modifiers())) {
        e->accept();
        return;
    }
    CCustomWnd::keyPressEvent(e);
}

// As with key presses, the view is offered the release only when it lacks the focus, so one that
// it passed on is not handled twice.
void CCanvasWnd::keyReleaseEvent(QKeyEvent* e)
{
    if (view_ && !view_->hasFocus() && view_->HandleKeyUp(e->key(), e->isAutoRepeat() ? 1 : 0, e->modifiers())) {
        e->accept();
        return;
    }
    CCustomWnd::keyReleaseEvent(e);
}
