#pragma once

#include "library/LibraryGridGeometry.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class CHoverPreviewWorker;
class CMoMiniVideoPreviewCtrl;
class CMoScrollControl;
class CTipWindow;

// Gives a library scroll bar the skin's shared scroll pictures.
void SkinLibraryScrollBar(CMoScrollControl* bar);

// The scrolling grid of thumbnails the transition, animation, behaviour,
// overlay and advanced panes share: hover previews after the pointer rests
// 200 ms, the item's name as a tip, and a drag of the item pressed at the
// first move with the button held.
class CLibraryItemGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHoverMs = 200;

    // The worker plays the previews; null: the items show their thumbnails only.
    CLibraryItemGrid(CHoverPreviewWorker* worker, CTipWindow* tip, QWidget* parent = nullptr);
    ~CLibraryItemGrid() override;

    // The shown items in display order (not owned); the layout runs again.
    void SetItems(std::vector<CMoMiniVideoPreviewCtrl*> items);
    const std::vector<CMoMiniVideoPreviewCtrl*>& Items() const { return items_; }
    // Starts the pane's drag of the item at that shown position.
    void SetDragHandler(std::function<void(int position)> handler) { drag_ = std::move(handler); }
    // The filter pane: a drag only after the pointer moved more than
    // `pixels` from the press, and no tips or previews on hover.
    void SetDragThreshold(int pixels) { dragThreshold_ = pixels; }
    void SetHoverEnabled(bool enabled) { hoverEnabled_ = enabled; }
    // Metrics other than the common ones (tests, narrow panes).
    void SetMetrics(const LibraryGridMetrics& metrics);

    void LayoutItems();
    const LibraryGridLayout& Geometry() const { return layout_; }
    int ScrollPos() const { return scrollPos_; }
    CMoScrollControl* ScrollBar() const { return scrollBar_; }
    // One scroll request (GridScroll).
    void Scroll(int request, int trackPos = 0);
    // The position of the first item under the point, marked hot; -1 none.
    int HitTest(QPoint point);
    int PreviewingIndex() const { return previewing_; }
    // What the hover timer runs when the pointer has rested.
    void OnMouseHover(QPoint point);
    bool HoverPending() const { return hoverTimer_.isActive(); }
    // A preview frame of the item with that index arrived.
    void OnItemRepaint(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void stopPreview();
    CMoMiniVideoPreviewCtrl* itemAtPosition(int position) const;

    CHoverPreviewWorker* worker_;
    CTipWindow* tip_;
    CMoScrollControl* scrollBar_ = nullptr;
    LibraryGridMetrics metrics_;
    LibraryGridLayout layout_;
    std::vector<CMoMiniVideoPreviewCtrl*> items_;
    std::function<void(int)> drag_;
    int scrollPos_ = 0;
    int previewing_ = -1; // shown position of the previewing item
    bool buttonDown_ = false;
    QPoint pressAt_;
    int pressedItem_ = -1; // the position pressed, -1 none
    int dragThreshold_ = 0;
    bool hoverEnabled_ = true;
    QTimer hoverTimer_;
    QPoint hoverAt_;
};
