#pragma once

#include "commands/TimelineMenus.h"
#include "core/CObservable.h"
#include "model/IViewer.h"
#include "model/elements/CTElement.h"
#include "timeline/CTimeline.h"
#include "timeline/LibraryDragData.h"

#include <QWidget>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>
#include <memory>

class CAudioControlPoint;
class CDropTargetEx;
struct TooltipItem;
class CTipWindow;
class CToolTipDlg;
class CMoScrollControl;
class COptions;
class CTDocument;
class CTElement;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;

// The library-drop operations of the document side, and the checks of the
// lists the payload's ids index; an empty member refuses what it would serve.
struct TimelineDropServices {
    // Whether an id names an entry of its kind's list (media, transitions,
    // filters, ...).  Without it only ids of 0 and above pass.
    std::function<bool(int kind, int id)> idIsValid;
    std::function<QStringList(const QStringList& files)> collectMediaFiles;
    std::function<bool(const QStringList& files, QPoint documentPoint)> importFiles;
    // New elements (media, overlay, annotation, text): made once per drag,
    // moved at every drag-over, committed by the drop, cleared on leaving.
    std::function<void(const LibraryDrag::Payload& payload)> createDropPreview;
    std::function<void(const LibraryDrag::Payload& payload, Qt::KeyboardModifiers keys, QPoint documentPoint)>
        moveDropPreview;
    std::function<bool(const LibraryDrag::Payload& payload)> commitDropPreview;
    std::function<void()> clearDropPreview;
    // Items applied to an element: the preview while dragging and the commit.
    std::function<void(int kind, const std::shared_ptr<CTElement>& element, QPoint documentPoint, int id)>
        previewOnElement;
    // The commit fills `added` with the elements that took the item (a drop
    // on a selected clip reaches the whole selection).
    std::function<bool(int kind, const std::shared_ptr<CTElement>& element, int id,
                       std::vector<std::shared_ptr<CTElement>>* added)>
        applyToElement;
    // The track headers, whose own target keeps a preview it takes over.
    QWidget* headers = nullptr;
};

// What the timeline window needs from the edit area and the main window,
// handed over when it is made; an empty member is a service left out.
struct TrackViewerServices {
    COptions* options = nullptr;                  // the stored zoom level
    KerboTimeline::CTimeline::ZoomCallback zoomApplied; // the edit area follows the ruler's zoom
    // One call per 120 of wheel delta: 0 forward, 1 backward, then one with 8.
    std::function<void(int step, Qt::KeyboardModifiers keys)> wheelStep;
    // The track headers repaint at once so they scroll with the tracks.
    std::function<void()> headersScrolled;
    TimelineDropServices drops;
    // The main window scrolls the timeline to a horizontal position.
    std::function<void(int position)> scrollTo;
    CTipWindow* tipWindow = nullptr;  // the main window's hover tip
    CToolTipDlg* sharedTip = nullptr; // drag and selection tooltips near the pointer
    CToolTipDlg* volumeTipA = nullptr; // the volumes of dragged envelope points
    CToolTipDlg* volumeTipB = nullptr;
    // The context menus: the clipboards of the document shown, and the
    // entries whose work is the main window's (dialogs, panes, produce).
    TimelineClipboards* clipboards = nullptr;
    TimelineMenuHandlers menuHandlers;
    std::function<bool()> propertyPaneShown;
    // Shows a filled popup; without it the popup runs at the cursor.
    std::function<void(QMenu& menu)> popupMenu;
    // The user holds the main window's timeline scroll bar: playback does
    // not scroll the timeline away under the pointer.
    std::function<bool()> scrollBarPressed;
};

// The timeline window: the time ruler across the top and the document's
// tracks below it, with the selection range, the ruler items and the
// alignment guides.  It is the document's IViewer and keeps only view
// state; the document keeps the scroll position.
class CTrackViewer : public QWidget, public IViewer, public CObserver {
public:
    static constexpr const char* kTimelineName = "MainViewerTimeline";
    static constexpr int kRulerHeight = 46; // scaled by ScaleYStep
    static constexpr std::uint32_t kSelectionOverlayColor = 0xC17123;
    static constexpr int kSelectionOverlayAlpha = 100;
    static constexpr std::uint32_t kSelectionStripColor = 0x20C010;

    CTrackViewer(std::shared_ptr<CTDocument> document, TrackViewerServices services, QWidget* parent = nullptr);
    ~CTrackViewer() override;
    // What the context menus copy into and paste from.
    TimelineClipboards* Clipboards() const { return services_.clipboards; }

    // IViewer
    TRect GetClientArea() const override { return GetViewRect(); }
    double GetFrameRate() const override;
    void Invalidate(const TRect& rect, bool erase) override;
    double PixelsToTime(int x, bool nearest) const override;
    int TimeToPixels(double time, bool nearest, int unitSelector) const override;
    int SnapX(int x) const override;
    double GetTimelineScale() const override;
    double XToTimeExact(int x) const override;
    std::shared_ptr<KerboTimeline::CTimeline> GetTimeline() const override { return timeline_; }
    void SetTimeline(const std::shared_ptr<KerboTimeline::CTimeline>& timeline) override { timeline_ = timeline; }

    // The edit state the elements' mouse handlers set and read.
    void SetDragMode(int mode) override { dragMode_ = mode; }
    int GetDragMode() const override { return dragMode_; }
    void BeginDragMove(const std::shared_ptr<CTElement>& element, QPoint documentPoint) override;
    void SetTransitionUnderEdit(const std::shared_ptr<CTransitionProperty>& transition, bool resize) override;
    void SetPropertyUnderEdit(const std::shared_ptr<CLayerProperty>& property) override;
    void BeginAnimationDrag(const std::shared_ptr<CAnimationProperty>& animation, bool resize) override;
    bool IsInDrag() const override { return dragMoving_; }
    QPoint GetButtonDownPoint() const override { return pressPoint_; }

    QPoint ClientToDocument(QPoint client) const { return DocumentPoint(client); }

    // Hover: marks the element under the pointer, sets its cursor and shows
    // its tooltip once per place.
    void UpdateHover(QPoint client);
    // The shared tooltip near a client point; placed above the anchor when
    // it would reach the monitor's bottom; follow only moves a visible one.
    void ShowTipAt(const QString& text, QPoint client, const TRect* anchor, bool follow);
    void ShowTip(const QString& text, QPoint documentPoint) override;
    // The length of the selection range at the active handle.
    void ShowSelectionTip(bool follow);
    // The volumes of a dragged envelope point (into A), or of a dragged
    // segment's two points (A and B); points outside the clip's source
    // range show none.  Without any, both are hidden.
    void ShowVolumeTips(const std::shared_ptr<CTElement>& element, const CAudioControlPoint* point,
                        const CAudioControlPoint* segmentLeft, const CAudioControlPoint* segmentRight);
    // While a popup menu of the window is open no hover tooltip shows.
    void SetMenuOpen(bool open) { menuOpen_ = open; }

    // The context menus the elements' right-button handlers ask for.
    void ShowSelectionContextMenu() override;
    void ShowAnimationContextMenu() override;
    void ShowTransitionContextMenu() override;
    void ShowControlPointContextMenu() override;
    void ShowPropertyContextMenu(const std::shared_ptr<CLayerProperty>& property) override;
    void ShowElementContextMenu() override;
    // The track menu of the track under a point: a document point from the
    // tracks, a point of the header strip otherwise (which has no Paste).
    void PopupTrackMenu(bool fromTimeline, QPoint point);
    // The window's own keys, taken before the main window's shortcuts while
    // it has the focus: the command id of a key, 0 for none, and running it.
    static int AcceleratorFor(const QKeyEvent& key);
    void RunAccelerator(int id);

    void Notify(CObservable* subject, CObserverNotificationData* data) override;

    // The client rectangle below the ruler.
    TRect GetViewRect() const;
    // Lays the document's tracks out in the view rectangle.
    void Layout();

    // Clamps and applies a vertical scroll position; the scroll bar and the
    // document are written only when something changed.
    void SetVerticalScroll(int pos);
    // The scroll bar's codes (CXeScrollBarBase::Code).
    void OnVScroll(int code, int pos);
    void OnMouseWheel(int delta, Qt::KeyboardModifiers keys);

    // Playback reached a frame: the playhead follows, and the timeline
    // scrolls to keep it in view (back to the start when playback looped).
    // Nothing while the preview is stopped.  True when only the playhead's
    // column needed repainting.
    bool OnPlaybackPosition(int frame, bool stopped);

    // A clip's waveform is ready: its rectangle, without its property rows,
    // repaints; an id no longer in the document repaints nothing.
    void RepaintWaveform(std::int32_t elementId);

    // Reactions to the document's notifications, called by the main window.
    void ScrollAfterTrackAdded();
    void ScrollAfterTrackInserted(bool keep, int height);
    void ScrollKeepBottom();
    void ScrollByHeightChange(int delta);
    void ScrollAfterPropertyRows(int kind, int amount);

    bool SelectionHasImageProperty() const;

    // 0 arrow, 1 hand, 2 size left-right, 3 size up-down, 4 bar edge, 5 forbidden.
    void SetCursorKind(int kind);
    int GetCursorKind() const { return cursorKind_; }
    static QCursor CursorForKind(int kind);

    CMoScrollControl* ScrollBar() const { return scrollBar_; }
    CTDocument* Document() const { return document_.get(); }

    // The band of a rubber-band selection, in document pixels; empty for none.
    void SetRubberBand(const TRect& band) { band_ = band; }
    const TRect& RubberBand() const { return band_; }

    CDropTargetEx* DropTarget() const { return dropTarget_; }
    // One "Effect Added" balloon above each listed clip that is on screen
    // with its property rows closed; they go at the next click or soon after.
    std::vector<TooltipItem> EffectAddedTips(const std::vector<std::shared_ptr<CTElement>>& elements) const;
    void ShowEffectAddedTips(const std::vector<std::shared_ptr<CTElement>>& elements);
    // The element accepting the dragged item at the last drag-over, if any.
    std::shared_ptr<CTElement> DropHoverElement() const { return dropHover_.lock(); }

    // Paints the update rectangle as paintEvent does.
    void PaintArea(QPainter& painter, const QRect& update);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Qt::DropAction OnDropEnter(QDragEnterEvent* event);
    Qt::DropAction OnDropOver(QDragMoveEvent* event);
    Qt::DropAction OnDropExecute(QDropEvent* event);
    void OnDropLeave();
    std::optional<LibraryDrag::Payload> CheckedPayload(const QDropEvent* event) const;
    QStringList DroppedFiles(const QMimeData* data) const;
    QPoint DocumentPoint(QPoint client) const;
    std::shared_ptr<CTElement> ElementAt(QPoint documentPoint) const;
    void ClosingSteps();
    void OnLButtonDown(int keys, QPoint pt);
    void OnMouseMoveWithButton(int keys, QPoint pt);
    void OnLButtonUp(int keys, QPoint pt);
    void OnRButtonDown(int keys, QPoint pt);
    void OnRButtonUp(int keys, QPoint pt);
    TimelineMenuContext MenuContext() const;
    void RunMenu(TimelineMenuKind kind, const TimelineMenuContext& context);
    void RenameTrack(const std::shared_ptr<CTTrack>& track);
    void OnLButtonDblClk(int keys, QPoint pt);
    void DragRulerItem(QPoint pt);
    // The horizontal scroll position a drag step at pt asks for.
    int HorizontalAutoScroll(QPoint pt) const;
    bool VerticalAutoScroll(QPoint pt);
    void DragRubberBand(QPoint pt);
    void DragPressedElement(int keys, QPoint pt);
    void DragTrimEdge(int keys, QPoint pt, const std::shared_ptr<CTElement>& element);
    void DragTransitionEdge(QPoint documentPoint, const std::shared_ptr<CTransitionProperty>& transition);
    void DragPropertyBar(QPoint pt, QPoint documentPoint, const std::shared_ptr<CLayerProperty>& bar);
    void DragAnimation(QPoint documentPoint, const std::shared_ptr<CAnimationProperty>& animation);
    // The release of a bar or animation drag: one step for what it changed.
    // False when an animation drag took the release from the element.
    bool CommitBarDrags();
    void ShowHoverTip(const CursorHitInfo& hit, QPoint documentPoint);
    void HideHoverTip();
    void Unmark();

    void PaintRuler(QPainter& p, const TRect& u);
    void PaintRubberBand(QPainter& p, const TRect& u);
    int ScrollPos() const;
    int ScrollMax() const;
    int ViewHeight() const;

    std::shared_ptr<CTDocument> document_;
    TrackViewerServices services_;
    CMoScrollControl* scrollBar_ = nullptr;
    std::shared_ptr<KerboTimeline::CTimeline> timeline_;
    bool ownsTimelineName_ = false;
    TRect band_;
    int cursorKind_ = 0;
    CDropTargetEx* dropTarget_ = nullptr;
    std::weak_ptr<CTElement> dropHover_;
    std::weak_ptr<CTElement> lastDragElement_; // kinds 4, 6 and 9 compare with it
    bool lastDragElementSet_ = false;

    // The mouse gesture.
    bool leftDown_ = false;
    QPoint pressPoint_, lastDragPoint_, lastRulerPoint_;
    bool pressInRuler_ = false;
    bool bandActive_ = false;
    QPoint bandAnchor_;
    bool dragMoving_ = false;
    int dragMode_ = 0;
    std::weak_ptr<CTElement> pressedElement_;
    int grabStart_ = 0, grabEnd_ = 0, grabPlayhead_ = 0;
    bool trimming_ = false;
    bool trimLeft_ = false;
    double trimEdgeAtStart_ = 0, trimSourceAtStart_ = 0;
    // A transition pressed on its grip (resize) or on its body.
    std::weak_ptr<CTransitionProperty> pressedTransition_;
    bool transitionResize_ = false;
    bool resizingTransition_ = false;
    // A filter or clip-speed bar pressed in the open property rows.
    std::weak_ptr<CLayerProperty> pressedBar_;
    bool resizingBar_ = false, movingBar_ = false;
    // An animation bar pressed on its body, or on an end to resize it.
    std::weak_ptr<CAnimationProperty> pressedAnimation_;
    bool animationResize_ = false, resizingAnimation_ = false, movingAnimation_ = false;
    bool animationBeginEdge_ = false;
    double animationAtStart_ = 0; // the dragged edge's time, or the begin of a move

    // The last right click: the element (or track) under it, its document
    // point and the animation bar there; the track of the track menu.
    std::weak_ptr<CTElement> rightClicked_;
    QPoint rightClickPoint_;
    std::weak_ptr<CAnimationProperty> rightClickedAnimation_;
    std::weak_ptr<CTTrack> menuTrack_;

    // Hover.
    CursorHitInfo lastHover_;
    // The clip a drag-move just dropped: the hover mark, which dims it,
    // stays off it until the pointer has been somewhere else.
    std::weak_ptr<CTElement> justDropped_;
    bool menuOpen_ = false;
};
