/*
 * Shows library items as a scrolling grid and turns mouse movement into tips, hover previews and
 * drags. LayoutItems writes each item's rectangles in widget coordinates, and painting, hit
 * testing and the preview size all rely on them, so it runs after every change of items, metrics,
 * size or scroll position. A resting pointer starts a preview through the worker, whose frames
 * come back as repaints of one item. Positions such as previewing_ and pressedItem_ count within
 * items_ and are distinct from an item's own index.
 */
#include "library/CLibraryItemGrid.h"

#include "library/CHoverPreviewWorker.h"
#include "library/CMoMiniVideoPreviewCtrl.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CTipWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

void SkinLibraryScrollBar(CMoScrollControl* bar)
{
    CGlobalMemoryDCManager& pictures = CGlobalMemoryDCManager::GetInstance();
    pictures.Initialize();
    bar->SetSkin(pictures.scrollTable());
}

CLibraryItemGrid::CLibraryItemGrid(CHoverPreviewWorker* worker, CTipWindow* tip, QWidget* parent)
    : QWidget(parent), worker_(worker), tip_(tip), metrics_(LibraryGridMetrics::Scaled())
{
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    scrollBar_->SetRange(0, 100, false);
    SkinLibraryScrollBar(scrollBar_);
    scrollBar_->hide();
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, [this](int code, int position) {
        if (const int request = ScrollRequestOfBarCode(code); request >= 0)
            Scroll(request, position);
    });
    // Each mouse move restarts this timer, so it fires only once the pointer has rested for the
    // full interval.
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverMs);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { OnMouseHover(hoverAt_); });
    // The signal is emitted on the worker's thread, while the repaint must happen on the widget's
    // own.
    if (worker_)
        connect(worker_, &CHoverPreviewWorker::frameReady, this, &CLibraryItemGrid::OnItemRepaint,
                Qt::QueuedConnection);
}

CLibraryItemGrid::~CLibraryItemGrid()
{
    stopPreview();
}

// The old items must still exist during this call: the preview is stopped and the hot flags are
// cleared through the old pointers before the list is replaced.
void CLibraryItemGrid::SetItems(std::vector<CMoMiniVideoPreviewCtrl*> items)
{
    stopPreview();
    for (CMoMiniVideoPreviewCtrl* item : items_)
        item->hot = false;
    items_ = std::move(items);
    pressedItem_ = -1;
    LayoutItems();
}

void CLibraryItemGrid::SetMetrics(const LibraryGridMetrics& metrics)
{
    metrics_ = metrics;
    LayoutItems();
}

void CLibraryItemGrid::LayoutItems()
{
    layout_ = LayoutLibraryGrid(size(), int(items_.size()), scrollPos_, metrics_);
    // The layout may hand back another position than it was given; keeping it makes the scroll bar
    // and the next scroll step start from what is shown.
    scrollPos_ = layout_.scrollPos;
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i]->itemRect = layout_.items[i];
        items_[i]->thumbRect = layout_.thumbs[i];
        items_[i]->captionRect = layout_.captions[i];
    }
    if (layout_.scrollShown) {
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, layout_.contentHeight);
        info.page = unsigned(height());
        info.pos = scrollPos_;
        scrollBar_->SetScrollInfo(info, true);
        scrollBar_->setGeometry(width() - metrics_.scrollWidth, 0, metrics_.scrollWidth, height());
        scrollBar_->setEnabled(true);
        scrollBar_->show();
    } else {
        scrollBar_->hide();
        scrollBar_->setEnabled(false);
    }
    update();
}

void CLibraryItemGrid::Scroll(int request, int trackPos)
{
    if (!layout_.scrollShown)
        return;
    setFocus(Qt::OtherFocusReason);
    scrollPos_ = ScrolledPosition(request, scrollPos_, trackPos, layout_.contentHeight, height(), metrics_.lineStep);
    LayoutItems();
}

// Returns a position in items_, or -1, and also moves the hot mark. The loop runs on after a hit
// to clear the remaining marks; repainting is left to the caller.
int CLibraryItemGrid::HitTest(QPoint point)
{
    int found = -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i]->hot = false;
        if (found < 0 && items_[i]->itemRect.contains(point)) {
            items_[i]->hot = true;
            found = int(i);
        }
    }
    return found;
}

CMoMiniVideoPreviewCtrl* CLibraryItemGrid::itemAtPosition(int position) const
{
    return position >= 0 && position < int(items_.size()) ? items_[size_t(position)] : nullptr;
}

// Leaves previewing_ as it is, so callers that reset it must do so afterwards, or the item to stop
// would no longer be found.
void CLibraryItemGrid::stopPreview()
{
    if (CMoMiniVideoPreviewCtrl* item = itemAtPosition(previewing_)) {
        if (worker_)
            worker_->Stop(*item);
        else
            item->previewing.store(false);
    }
}

// A queued frame may arrive after the list has changed; an index that is no longer present
// repaints nothing.
void CLibraryItemGrid::OnItemRepaint(int index)
{
    for (CMoMiniVideoPreviewCtrl* item : items_)
        if (item->index == index)
            update(item->itemRect);
}

void CLibraryItemGrid::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::LibraryGridBack()));
    const QRect dirty = event->rect();
    for (CMoMiniVideoPreviewCtrl* item : items_) {
        // A new frame invalidates one item's rectangle, so the other items are usually skipped
        // here.
        if (!item->itemRect.intersects(dirty))
            continue;
        p.fillRect(item->itemRect, themeColor(CColorScheme::LibraryItemHoverBack()));
        // A preview without a frame yet (or whose clip cannot play) keeps
        // the thumbnail rather than an empty cell.
        const QImage frame = item->previewing.load() ? item->PreviewFrame() : QImage();
        if (!frame.isNull())
            p.drawImage(item->thumbRect, frame);
        else if (!item->thumbnail.isNull())
            p.drawImage(item->thumbRect, item->thumbnail);
        item->Draw(p);
    }
}

void CLibraryItemGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutItems();
}

void CLibraryItemGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    buttonDown_ = true;
    pressAt_ = event->position().toPoint();
    pressedItem_ = HitTest(pressAt_);
}

void CLibraryItemGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    buttonDown_ = false;
    pressedItem_ = -1;
    update();
}

void CLibraryItemGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    hoverAt_ = at;
    if (hoverEnabled_)
        hoverTimer_.start();
    const int hit = HitTest(at);
    // Measured per axis and strictly: with a threshold of 4 and a press at x = 100, 104 is still a
    // click and 105 starts a drag.
    const bool farEnough = std::abs(at.x() - pressAt_.x()) > dragThreshold_ ||
                           std::abs(at.y() - pressAt_.y()) > dragThreshold_;
    setCursor(hit >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
    // The item pressed is the one dragged: a quick flick may be over a
    // neighbour, or over no item, by the time it passes the threshold.
    const bool pressing = buttonDown_ && (event->buttons() & Qt::LeftButton) && pressedItem_ >= 0 &&
                          pressedItem_ < int(items_.size());
    if (pressing && farEnough) {
        stopPreview();
        previewing_ = -1;
        hoverTimer_.stop();
        HideTooltipWindow(tip_);
        // The press is ended before drag_ is called, so mouse moves handled during the call cannot
        // start a second drag.
        buttonDown_ = false;
        const int dragged = pressedItem_;
        pressedItem_ = -1;
        if (drag_)
            drag_(dragged);
        for (CMoMiniVideoPreviewCtrl* item : items_)
            item->hot = false;
    } else if (hit < 0) {
        stopPreview();
        HideTooltipWindow(tip_);
        previewing_ = -1;
    } else if (pressing) {
        update();
        return;
    } else if (hit != previewing_) {
        // previewing_ keeps the old position; the new item gets its preview only when the hover
        // timer fires.
        stopPreview();
    }
    update();
}

void CLibraryItemGrid::OnMouseHover(QPoint point)
{
    if (!hoverEnabled_)
        return;
    // Tested again because the items may have scrolled under a resting pointer since the timer
    // started.
    const int hit = HitTest(point);
    // An item already playing is left alone, so small movements within it do not restart its clip.
    if (hit < 0 || (hit == previewing_ && itemAtPosition(hit)->previewing.load()))
        return;
    stopPreview();
    previewing_ = hit;
    CMoMiniVideoPreviewCtrl* item = itemAtPosition(hit);
    const QRect r = item->itemRect;
    // The tip's corner lies just outside the item: left 10 and width 80 give 90, whereas
    // QRect::right() would give 89.
    ShowTooltipWindow(tip_, mapToGlobal(QPoint(r.left() + r.width(), r.top() + r.height())), item->displayName,
                      QString(), 0, 0);
    // Items without a clip show their tip only.
    if (!item->previewPath.isEmpty()) {
        if (worker_)
            worker_->Start(*item);
        else
            item->previewing.store(true);
    }
    update();
}

void CLibraryItemGrid::wheelEvent(QWheelEvent* event)
{
    const int lines = WheelLines(event->angleDelta().y());
    // Each line is a full Scroll with its own layout, so -3 makes three steps up, each starting
    // from the position the last one left.
    for (int i = 0; i < std::abs(lines); ++i)
        Scroll(lines < 0 ? GridScroll::LineUp : GridScroll::LineDown);
    event->accept();
}

void CLibraryItemGrid::leaveEvent(QEvent*)
{
    // A pending hover would otherwise still fire at hoverAt_ and start a preview after the pointer
    // has left.
    hoverTimer_.stop();
    HideTooltipWindow(tip_);
    stopPreview();
    previewing_ = -1;
    for (CMoMiniVideoPreviewCtrl* item : items_)
        item->hot = false;
    update();
}
