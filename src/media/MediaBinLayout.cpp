// The media bin's views: measuring, layout, hit tests, selection, drag data.
#include "media/CMediaBinManager.h"

#include "core/CDpiHelper.h"

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <algorithm>

namespace {

// The icon size of every kind: the video kind icon's (skin "Thumbnail_Video.png").
QSize iconSize()
{
    return QSize(CDpiHelper::ScaleXStep(16), CDpiHelper::ScaleYStep(16));
}

} // namespace

// Collects in list order, under the lock. A filter of 0 shows each group but -1; any other value
// shows just the items of that group.
std::vector<MediaItemPtr> CMediaBinManager::GetVisibleItems() const
{
    std::vector<MediaItemPtr> visible;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : list_)
        if (filter != 0 ? item->GetLibraryGroup() == filter : item->GetLibraryGroup() != -1)
            visible.push_back(item);
    return visible;
}

// Sets columns and rows as it measures the grid, and LayoutItems relies on columns, so the grid
// must be measured first. An empty bin, a negative width or the list view leaves both as they
// were. With unscaled sizes, 7 items in a width of 400 give 3 columns and 3 rows: 2 gaps of 10, 3
// cells of 90 and two margins of 10 make 310.
int CMediaBinManager::MeasureContent(bool listView, int width)
{
    const int n = int(GetVisibleItems().size());
    if (n == 0 || width < 0)
        return 0;
    if (listView)
        return n * CDpiHelper::ScaleYStep(30) + CDpiHelper::ScaleY(40);
    // A view narrower than one cell still shows one column.
    columns = std::max(1, width / CDpiHelper::ScaleXStep(120));
    rows = n / columns + (n % columns ? 1 : 0);
    return CDpiHelper::ScaleYStep(10) * (rows - 1) + CDpiHelper::ScaleYStep(90) * rows + 2 * CDpiHelper::ScaleYStep(10);
}

void CMediaBinManager::LayoutItems(bool listView, QRect content)
{
    if (Count() == 0 || (!listView && columns <= 0))
        return;
    // Taken before the lock, because GetVisibleItems locks the same mutex, which is not recursive.
    const std::vector<MediaItemPtr> visible = GetVisibleItems();
    std::lock_guard<std::mutex> lock(mutex_);
    const QSize icon = iconSize();
    if (listView) {
        for (const MediaItemPtr& item : list_)
            item->ClearListRects();
        const int rowHeight = CDpiHelper::ScaleYStep(30);
        for (size_t i = 0; i < visible.size(); ++i) {
            CMediaItem& item = *visible[i];
            const QRect row(QPoint(content.left(), content.top() + int(i) * rowHeight),
                            QSize(content.width(), rowHeight));
            item.rowRect = item.paintRowRect = item.rowDragRect = row;
            item.rowIconRect = QRect(QPoint(row.left() + CDpiHelper::ScaleXStep(12), row.top() + (rowHeight - icon.height()) / 2), icon);
            // QRect::right() is the last pixel inside, so the name starts at right() + 1 plus the
            // gap.
            item.rowNameRect = QRect(QPoint(item.rowIconRect.right() + 1 + CDpiHelper::ScaleXStep(8), row.top()),
                                     QPoint(row.right(), row.bottom()));
        }
        return;
    }
    for (const MediaItemPtr& item : list_)
        item->ClearThumbnailRects();
    const int cellW = CDpiHelper::ScaleXStep(120), cellH = CDpiHelper::ScaleYStep(90);
    const int gapY = CDpiHelper::ScaleYStep(10);
    // One gap at each side and one between neighbours: columns + 1 gaps, so
    // the last cell never runs past the view (a fixed third did from three
    // columns on).
    const int gap = std::max(0, (content.width() - cellW * columns) / (columns + 1));
    // With an unscaled width of 400 and 3 columns the gap is (400 - 360) / 4 = 10, so cells start
    // at 10, 140 and 270 and the last ends at 390.
    const QRect inner = content.adjusted(gap, gapY, -gap, -gapY);
    for (size_t i = 0; i < visible.size(); ++i) {
        CMediaItem& item = *visible[i];
        const int r = int(i) / columns, c = int(i) % columns;
        const QRect cell(QPoint(inner.left() + c * (cellW + gap), inner.top() + r * (cellH + gapY)), QSize(cellW, cellH));
        item.cellRect = item.paintCellRect = item.cellDragRect = cell;
        item.pictureRect = QRect(cell.topLeft(), QSize(cellW, cellH - CDpiHelper::ScaleYStep(20)));
        const int pictureBottom = item.pictureRect.top() + item.pictureRect.height();
        const int cellBottom = cell.top() + cell.height();
        // Centres the icon in the caption strip below a margin of 2: unscaled, 2 + (20 - 16 - 2) /
        // 2 puts it 3 below the picture.
        const int iconTop = pictureBottom + CDpiHelper::ScaleYStep(2)
            + (cellBottom - pictureBottom - icon.height() - CDpiHelper::ScaleYStep(2)) / 2;
        item.cellIconRect = QRect(QPoint(cell.left() + CDpiHelper::ScaleXStep(4), iconTop), icon);
        item.cellNameRect = QRect(QPoint(item.cellIconRect.left() + icon.width() + CDpiHelper::ScaleXStep(4),
                                         pictureBottom + CDpiHelper::ScaleYStep(2)),
                                  QPoint(cell.right(), cell.bottom()));
    }
}

// Returns a position in list_, not among the visible items; the range selections index list_ with
// it. Empty rectangles are skipped and the first match wins.
int CMediaBinManager::hitTest(QPoint point, bool listView) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < list_.size(); ++i) {
        const QRect& r = listView ? list_[i]->rowRect : list_[i]->paintCellRect;
        if (!r.isEmpty() && r.contains(point))
            return int(i);
    }
    return -1;
}

// Takes no lock itself, so the caller must hold mutex_.
void CMediaBinManager::clearSelectionLocked()
{
    for (const MediaItemPtr& item : list_)
        item->selected = false;
}

void CMediaBinManager::SetAllSelected(bool selected)
{
    // A library bin changes just the items its filter shows; otherwise the whole list changes. The
    // visible items are fetched first because GetVisibleItems locks mutex_ too.
    const std::vector<MediaItemPtr> visible = library_ ? GetVisibleItems() : std::vector<MediaItemPtr>();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : library_ ? visible : list_)
        item->selected = selected;
}

void CMediaBinManager::ClearHover()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : list_)
        item->hovered = false;
}

void CMediaBinManager::ClickSelect(QPoint point, bool listView)
{
    const int hit = hitTest(point, listView);
    if (hit < 0) {
        SetAllSelected(false);
        ClearHover();
        anchor = -1;
        return;
    }
    anchor = hit;
    MediaItemPtr item = GetItem(hit);
    // Clicking an item that is already selected leaves the whole selection standing, so BeginDrag
    // can still carry several items.
    if (item && !item->selected) {
        SetAllSelected(false);
        ClearHover();
        item->selected = true;
    }
}

void CMediaBinManager::CtrlClickSelect(QPoint point, bool listView)
{
    const int hit = hitTest(point, listView);
    // Unlike a plain click, a miss keeps the selection and the anchor.
    if (hit < 0)
        return;
    if (MediaItemPtr item = GetItem(hit))
        item->selected = !item->selected;
    anchor = hit;
}

void CMediaBinManager::ShiftClickSelect(QPoint point, bool listView)
{
    const int hit = hitTest(point, listView);
    if (hit < 0)
        return;
    MediaItemPtr item = GetItem(hit);
    if (anchor < 0 || anchor >= Count()) {
        item->selected = true;
        anchor = hit;
        return;
    }
    if (hit == anchor) {
        item->selected = true;
        return;
    }
    // The new range replaces the old selection, while the anchor stays: from anchor 2, a click on
    // 5 selects 2 to 5, and a next one on 0 selects 0 to 2. Both calls lock mutex_ themselves, so
    // they come before the lock here.
    SetAllSelected(false);
    ClearHover();
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = std::min(anchor, hit); i <= std::max(anchor, hit); ++i)
        list_[size_t(i)]->selected = true;
}

void CMediaBinManager::CtrlShiftClickSelect(QPoint point, bool listView)
{
    const int hit = hitTest(point, listView);
    if (hit < 0)
        return;
    if (anchor < 0 || anchor >= Count()) {
        GetItem(hit)->selected = true;
        anchor = hit;
        return;
    }
    // Here the range is added to what is selected, so a click on the anchor itself changes
    // nothing.
    if (hit == anchor)
        return;
    ClearHover();
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = std::min(anchor, hit); i <= std::max(anchor, hit); ++i)
        list_[size_t(i)]->selected = true;
}

bool CMediaBinManager::viewMouse(QPoint point, bool select, bool listView)
{
    const int hit = hitTest(point, listView);
    if (hit < 0)
        return false;
    MediaItemPtr item = GetItem(hit);
    if (select) {
        SetAllSelected(false);
        item->selected = true;
        return true;
    }
    // The tooltip is sent when the pointer enters an item, not for each move within it.
    if (item->hovered)
        return true;
    ClearHover();
    item->hovered = true;
    std::function<void(const QString&)> tooltip;
    {
        // Copies the callback so that it runs with windowsMutex_ released and may itself take that
        // lock.
        std::lock_guard<std::mutex> lock(windowsMutex_);
        tooltip = tooltip_;
    }
    if (tooltip)
        tooltip(item->GetTooltipText());
    return true;
}

bool CMediaBinManager::OnThumbnailViewMouse(QPoint point, bool select)
{
    return viewMouse(point, select, false);
}

bool CMediaBinManager::OnListViewMouse(QPoint point, bool select)
{
    return viewMouse(point, select, true);
}

void CMediaBinManager::OnRightButtonUp(bool listView, QPoint point)
{
    const int hit = hitTest(point, listView);
    if (hit < 0) {
        SetAllSelected(false);
        return;
    }
    MediaItemPtr item = GetItem(hit);
    if (!item->selected) {
        SetAllSelected(false);
        item->selected = true;
    }
}

std::unique_ptr<QMimeData> CMediaBinManager::BeginDrag(bool listView) const
{
    std::vector<MediaItemPtr> selected;
    GetSelectedItems(&selected);
    if (selected.empty())
        return nullptr;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The payload is the view kind (2 list, 1 grid), the item count, then the ids, each a
    // little-endian 32-bit integer; three items make 8 + 3 * 4 = 20 bytes. A reader must set the
    // same byte order, since QDataStream defaults to big-endian.
    out << qint32(listView ? 2 : 1) << qint32(selected.size());
    for (const MediaItemPtr& item : selected)
        out << qint32(item->id);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(kMediaDragFormat), payload);
    return data;
}
