#pragma once

#include "composition/CPlayerToolBarWnd.h"
#include "timeline/CEditToolbarWnd.h"
#include "timeline/CTrackTitleWnd.h"
#include "timeline/CTrackViewer.h"
#include "uicontrols/CCustomWnd.h"

#include <functional>
#include <memory>

class CMoEditablePreviewController;
class COptions;
class CTDocument;

// What the edit area reaches of the main window, handed over when it is
// made; an empty member leaves its step out.
struct EditAreaServices {
    COptions* options = nullptr;
    PlayerToolbarServices player;
    EditToolbarServices toolbar;   // its options come from above
    TrackViewerServices viewer;    // the zoom and wheel members are the edit area's
    TrackTitleServices headers;
    // The canvas's preview controller, stopped before an undo or redo.
    std::function<std::shared_ptr<CMoEditablePreviewController>()> controller;
    // Shift and wheel: the main window's timeline scroll bar steps (0 left,
    // 1 right, 8 end).
    std::function<void(int code)> horizontalScroll;
    // The main window sets its timeline scroll bar to a position and a
    // width, and stores the clamped position as the document's scroll.
    std::function<void(int position, int width)> setTimelineScroll;
    // The top edge was dragged by the offset; the main window lays out.
    std::function<void(QPoint offset)> resized;
    // The strip above the track headers; a plain painted box without it.
    std::function<QWidget*(QWidget* parent)> makeAccessory;
};

// The main window's timeline pane: the player toolbar, the timeline
// toolbar, the track headers, the accessory box and the timeline window,
// with the wheel, zoom, undo and redo routing between them and the
// question whether a library item may be dropped at a point.
class CEditWnd : public CCustomWnd {
    Q_OBJECT
public:
    static constexpr int kViewerId = 2018;
    static constexpr int kAccessoryId = 2019;
    static constexpr int kHeadersId = 2036;
    static constexpr int kHeadersWidth = 105;    // scaled by ScaleXStep
    static constexpr int kPlayerHeight = 50;     // scaled by ScaleYStep
    static constexpr int kAccessoryHeight = 46;  // scaled by ScaleYStep

    CEditWnd(std::shared_ptr<CTDocument> document, EditAreaServices services, QWidget* parent = nullptr);
    ~CEditWnd() override;

    CPlayerToolBarWnd* PlayerToolbar() const { return player_; }
    CEditToolbarWnd* Toolbar() const { return toolbar_; }
    CTrackViewer* Viewer() const { return viewer_; }
    CTrackTitleWnd* Headers() const { return headers_; }
    QWidget* Accessory() const { return accessory_; }

    void LayoutChildren();
    void OnUndo();
    void OnRedo();
    // One wheel step from the timeline window: code 0 up or left, 1 down or
    // right, 8 end.
    void OnTimelineWheel(int code, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons = Qt::NoButton);
    void OnZoomLevel(int level);
    void OnZoomToFit();
    void OnZoomApplied(int level, int shift, bool absolute);
    // Whether a library item of the payload kind (1..11) may be dropped at
    // a screen point.
    bool CanDropAt(QPoint screenPoint, int itemId, int kind);
    bool CanDropOnTimeline(QPoint screenPoint, const CTElement* element) const;

    void BeginResize() override;
    void EndResize() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<CTDocument> document_;
    EditAreaServices services_;
    CPlayerToolBarWnd* player_ = nullptr;
    CEditToolbarWnd* toolbar_ = nullptr;
    CTrackViewer* viewer_ = nullptr;
    QWidget* accessory_ = nullptr;
    CTrackTitleWnd* headers_ = nullptr;
};
