/*
 * Assembles the timeline area from the player toolbar, the edit toolbar, the track headers with a
 * box above them, and the track viewer, all working on one document. Zoom requests from the
 * toolbar go to the viewer's timeline, which calls back into OnZoomApplied; there the level is
 * stored, shown on the slider and turned into a new scroll position. The window also tells whether
 * a library item may be dropped at a screen point, and limits how far its top edge can be dragged.
 */
#include "timeline/CEditWnd.h"

#include "timeline/CTrackViewerAccessory.h"

#include "commands/CCommandHistory.h"
#include "composition/CMoEditablePreviewController.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "model/CTDocument.h"
#include "model/elements/CTElement.h"
#include "timeline/CTimeline.h"
#include "uicontrols/CColorScheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

int editSx(int v)
{
    return CDpiHelper::ScaleXStep(v);
}

int editSy(int v)
{
    return CDpiHelper::ScaleYStep(v);
}

} // namespace

CEditWnd::CEditWnd(std::shared_ptr<CTDocument> document, EditAreaServices services, QWidget* parent)
    : CCustomWnd(parent), document_(std::move(document)), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoEdit"));
    SetResizable(true, Top);

    player_ = new CPlayerToolBarWnd(services_.player, this);
    player_->SetDocument(document_);

    // A copy, so the options can be replaced by the edit area's own without changing services_;
    // the viewer's and headers' services are treated alike.
    EditToolbarServices toolbar = services_.toolbar;
    toolbar.options = services_.options;
    // Must exist before the viewer: OnZoomApplied can run while the viewer is being made, and it
    // uses toolbar_ without a test.
    toolbar_ = new CEditToolbarWnd(document_, toolbar, this);
    connect(toolbar_, &CEditToolbarWnd::zoomLevelRequested, this, [this](int level) { OnZoomLevel(level); });
    connect(toolbar_, &CEditToolbarWnd::zoomToFitRequested, this, [this] { OnZoomToFit(); });
    connect(toolbar_, &CEditToolbarWnd::undoRequested, this, [this] { OnUndo(); });
    connect(toolbar_, &CEditToolbarWnd::redoRequested, this, [this] { OnRedo(); });

    TrackViewerServices viewer = services_.viewer;
    viewer.options = services_.options;
    viewer.zoomApplied = [this](int level, int shift, bool absolute) { OnZoomApplied(level, shift, absolute); };
    // The step brings no mouse buttons along, so their state is read at the moment of the call.
    viewer.wheelStep = [this](int step, Qt::KeyboardModifiers keys) {
        OnTimelineWheel(step, keys, QGuiApplication::mouseButtons());
    };
    viewer_ = new CTrackViewer(document_, viewer, this);
    viewer_->setObjectName(QStringLiteral("PixaltoMoTrackViewer"));

    accessory_ = services_.makeAccessory ? services_.makeAccessory(this)
                                         : new CTrackViewerAccessory(document_, services_.player.tip, this);
    accessory_->setObjectName(QStringLiteral("PixaltoMoTrackViewerAccessory"));

    TrackTitleServices headers = services_.headers;
    headers.viewer = viewer_;
    // A caller's own menu is kept. The default holds the viewer through a QPointer, so a call
    // after the viewer is gone does nothing.
    if (!headers.popupTrackMenu)
        headers.popupTrackMenu = [viewer = QPointer<CTrackViewer>(viewer_)](QPoint local) {
            if (viewer)
                viewer->PopupTrackMenu(false, local);
        };
    headers_ = new CTrackTitleWnd(document_, headers, this);
    headers_->setObjectName(QStringLiteral("PixaltoMoTrackTitle"));
    // makeAccessory may return another kind of widget; the cast then gives null and nothing is
    // connected.
    if (auto* box = qobject_cast<CTrackViewerAccessory*>(accessory_))
        connect(box, &CTrackViewerAccessory::trackHeightsChanged, this, [this] {
            viewer_->Layout();
            viewer_->update();
            headers_->update();
        });

    toolbar_->UpdateButtons();
}

CEditWnd::~CEditWnd()
{
    // The player toolbar observes the document; it lets go first.
    player_->SetDocument(nullptr);
}

void CEditWnd::LayoutChildren()
{
    const int w = width(), h = height();
    // Both toolbars lie above this line. Below it the header column is on the left, with the
    // accessory box over the headers, and the viewer takes the rest.
    const int top = editSy(kPlayerHeight) + editSy(CEditToolbarWnd::kHeight);
    viewer_->setGeometry(editSx(kHeadersWidth), top, w - editSx(kHeadersWidth), h - top);
    headers_->setGeometry(0, top + editSy(kAccessoryHeight), editSx(kHeadersWidth), h - top - editSy(kAccessoryHeight));
    // Starts 4 scaled pixels down, which leaves uncovered the top line that paintEvent draws.
    player_->setGeometry(0, editSx(4), w, editSy(kPlayerHeight) - editSx(4));
    toolbar_->setGeometry(0, editSy(kPlayerHeight), w, editSy(CEditToolbarWnd::kHeight));
    accessory_->setGeometry(0, top, editSx(kHeadersWidth), editSy(kAccessoryHeight));
    for (QWidget* c : {static_cast<QWidget*>(viewer_), static_cast<QWidget*>(headers_), static_cast<QWidget*>(player_),
                       static_cast<QWidget*>(toolbar_), accessory_})
        c->show();
    headers_->update();
    accessory_->update();
}

void CEditWnd::resizeEvent(QResizeEvent* event)
{
    CCustomWnd::resizeEvent(event);
    LayoutChildren();
    update();
}

void CEditWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::MainWindowBack()));
    p.fillRect(0, 0, width(), editSx(1), platform::colorFromColorref(CColorScheme::PaneSeparator()));
}

// The preview is paused before the history changes the document. Without a controller the undo
// still runs.
void CEditWnd::OnUndo()
{
    if (services_.controller)
        if (const auto controller = services_.controller())
            controller->Pause();
    CCommandHistory::GetInstance().Undo();
}

void CEditWnd::OnRedo()
{
    if (services_.controller)
        if (const auto controller = services_.controller())
            controller->Pause();
    CCommandHistory::GetInstance().Redo();
}

// Shift and Control are tested separately, so holding both scrolls sideways and zooms in one step,
// and neither case scrolls the tracks.
void CEditWnd::OnTimelineWheel(int code, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    if ((keys & Qt::ShiftModifier) && services_.horizontalScroll)
        services_.horizontalScroll(code);
    if (keys & Qt::ControlModifier)
        toolbar_->OnSliderScroll(code);
    // Only a plain step (the left or right button may be held) scrolls the
    // tracks; any key or the middle button leaves them.
    const bool plain = !(keys & (Qt::ShiftModifier | Qt::ControlModifier)) && !(buttons & Qt::MiddleButton) &&
                       !(buttons & (Qt::BackButton | Qt::ForwardButton));
    if (plain)
        viewer_->OnVScroll(code, 0);
}

void CEditWnd::OnZoomLevel(int level)
{
    const auto timeline = viewer_->GetTimeline();
    if (!timeline || !document_)
        return;
    // The playhead's time is the anchor of the zoom, or 0 when there is no playhead.
    const double anchor = document_->GetPlayheadItem() ? document_->GetPlayheadItem()->time : 0.0;
    timeline->SetZoomLevel([this](int l, int s, bool a) { OnZoomApplied(l, s, a); }, level, anchor);
}

void CEditWnd::OnZoomToFit()
{
    const auto timeline = viewer_->GetTimeline();
    if (!timeline || !document_)
        return;
    const double duration = document_->GetEndTime() - document_->GetBeginTime();
    // Fits the duration into a little less than the viewer's width: at a scale of 1, a viewer 1000
    // wide counts as 905.
    const int width = viewer_->width() - CDpiHelper::ScaleX(95);
    timeline->ZoomToFit([this](int l, int s, bool a) { OnZoomApplied(l, s, a); }, duration, width);
}

void CEditWnd::OnZoomApplied(int level, int shift, bool absolute)
{
    // The level is stored and shown before the test for a viewer below, so the first level also
    // reaches the options and the slider.
    if (services_.options) {
        COptionsGroupLock<CGenericOptions> generic(services_.options->GetGenericOptions());
        if (CGenericOptions* g = generic.Get())
            g->timelineZoomFactor = level;
    }
    toolbar_->SetZoomPosition(level);
    // The ruler applies its first level while the timeline window is made.
    if (!document_ || !viewer_)
        return;
    // Laid out again first, so that the width asked for next belongs to the new zoom level.
    viewer_->Layout();
    const TRect client(0, 0, viewer_->width(), viewer_->height());
    const int width = document_->GetRequiredWidth(client);
    // From a scroll of 300, a relative shift of -50 gives 250, while an absolute shift of 120
    // gives 120.
    const int position = absolute ? shift : document_->GetScrollX() + shift;
    if (services_.setTimelineScroll)
        services_.setTimelineScroll(position, width);
    document_->UpdateMarkerPositions();
    document_->AfterResize(1);
    document_->RebuildAlignments();
    viewer_->update();
}

// Without an editable element under the pointer, the track headers are still a valid place for the
// drop.
bool CEditWnd::CanDropOnTimeline(QPoint screenPoint, const CTElement* element) const
{
    if (element && element->IsEditable())
        return true;
    return headers_->rect().contains(headers_->mapFromGlobal(screenPoint));
}

bool CEditWnd::CanDropAt(QPoint screenPoint, int itemId, int kind)
{
    if (!document_)
        return false;
    const QPoint client = viewer_->mapFromGlobal(screenPoint);
    const TRect view = viewer_->GetViewRect();
    // Stays null when the point is outside the view. Kinds that need an element are then refused,
    // and the rest can still land on the headers.
    CTElement* element = nullptr;
    if (view.Contains(client)) {
        // Client to document coordinates: x = 50 with a scroll of 200 becomes 250. The ruler's
        // height comes off y because the tracks start below it.
        const QPoint documentPoint(client.x() + document_->GetScrollX(),
                                   client.y() + document_->GetScrollY() - editSy(CTrackViewer::kRulerHeight));
        element = document_->HitTest(documentPoint);
    }
    // An element must be wider than this, so exactly 3 scaled pixels is refused. Kinds 5, 8 and 9
    // have no width test.
    const int minimumWidth = editSx(3);
    switch (kind) {
    case 3: return element && element->CanAcceptTransition() && element->GetWidth() > minimumWidth;
    case 4: return element && element->CanAcceptFilter(itemId) && element->GetWidth() > minimumWidth;
    case 5: return element && element->CanAcceptAudioEffect();
    case 6: return element && element->CanAcceptClipSpeed() && element->GetWidth() > minimumWidth;
    case 8: return element && element->CanAcceptAnimation();
    case 9: return element && element->CanAcceptBehavior(itemId);
    case 1:
    case 2:
    case 7:
    case 10:
    case 11: return CanDropOnTimeline(screenPoint, element);
    default: return false;
    }
}

// Sets the range the grip may travel in, in screen coordinates. At a scale of 1, with a height of
// 400, a parent of 1000 and a grip 5 high at y = 700, the range runs from 528 to 842. Up by 172
// makes the window 572 high, the parent less 428; down by 137 leaves 263.
void CEditWnd::BeginResize()
{
    CCustomWnd::BeginResize();
    const int h = height();
    const int parentHeight = parentWidget() ? parentWidget()->height() : h;
    const QRect grip(mapToGlobal(gripRect().topLeft()), gripRect().size());
    const int upper = grip.top() + editSy(254) + editSy(174) + h - parentHeight;
    const int lower = grip.bottom() + 1 + h - editSx(263);
    // In a small parent the lower limit can come out above the upper one; the range then keeps at
    // least the grip's own height.
    SetLimitRect(QRect(grip.left(), upper, grip.width(), std::max(grip.height(), lower - upper)));
}

void CEditWnd::EndResize()
{
    const QPoint gripTopLeft = mapToGlobal(gripRect().topLeft());
    // Taken before the base class ends the tracking. It is the distance the grip was dragged, so
    // from y = 700 to 650 gives -50; the resized service receives it.
    const QPoint offset = trackingRect().topLeft() - gripTopLeft;
    CCustomWnd::EndResize();
    if (services_.resized)
        services_.resized(offset);
}
