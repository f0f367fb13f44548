#pragma once

#include "media/CMediaBinManager.h"
#include "uicontrols/IDragDropRender.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

// The commands of the bin's context menu and keys, as the menu's actions
// carry them (QAction::data).
namespace MediaBinCommand {
enum : int {
    AddToTimeline = 2066,
    Preview = 2067,
    Details = 2068,
    Remove = 2069,
    RemoveNotOnTimeline = 2070,
    OpenLocation = 2071,
    Import = 2072,
    SortByType = 2073,
    SortBySize = 2074,
    SortByName = 2075,
    SortByTime = 2076,
    SortAscending = 2077,
    SortDescending = 2078,
};
}
class CMediaBinSubWnd;
class CMoScrollControl;
class QMenu;

// What a view asks of the pane that holds it, handed over when the view is
// made. An empty entry is a request nobody answers.
struct MediaBinViewServices {
    std::function<void()> hideTip;
    std::function<void()> importMedia;
    // Files dropped from the desktop; false when none was taken.
    std::function<bool(const QStringList& files)> importFiles;
    std::function<void()> removeMedia;
    std::function<void(CMediaBinSubWnd* view)> removeNotOnTimeline;
    std::function<void(CMediaBinSubWnd* view)> addToTimeline;
    std::function<void(CMediaBinSubWnd* view)> preview;
    std::function<void(CMediaBinSubWnd* view)> details;
    std::function<void(CMediaBinSubWnd* view)> openFileLocation;
    std::function<void(CMediaBinSubWnd* view, int key, bool descending)> sort;
    // The drag of the view's selection (ids in order), from the pressed
    // item's place on the screen, with that item's picture.
    std::function<void(CMediaBinSubWnd* view, int kind, const std::vector<int>& ids, const QRect& itemRect,
                       const IDragDropRender* picture)>
        startDrag;
};

// The picture of a media drag: the pressed item draws itself.
class MediaDragPicture final : public IDragDropRender {
public:
    explicit MediaDragPicture(MediaItemPtr item) : item_(std::move(item)) {}
    void DrawDragImage(QPainter& painter, bool tileLayout, int count) const override;
    QSize DragImageSize(bool tileLayout) const override;

private:
    MediaItemPtr item_;
};

// One view of the media bin: a grid of cells or a list of rows over a
// media manager, with selection by click, keys and band, the drag of the
// selection, files dropped from the desktop and the context menu.
class CMediaBinSubWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDragDistance = 3;

    CMediaBinSubWnd(bool listView, bool library, MediaBinViewServices services, QWidget* parent = nullptr);
    ~CMediaBinSubWnd() override;

    void SetManager(std::shared_ptr<CMediaBinManager> manager);
    const std::shared_ptr<CMediaBinManager>& Manager() const { return manager_; }
    bool IsListView() const { return list_; }
    bool IsLibrary() const { return library_; }

    // Lays the items out again after they changed.
    void Relayout();
    int ScrollPos() const { return scrollPos_; }
    int ContentHeight() const { return contentHeight_; }
    void SetScrollPos(int position);
    // The item's picture (cell) or row in client coordinates.
    QRect ClientRect(const CMediaItem& item) const;
    // The commands of the keys and the menu.
    void SelectAll();
    void MoveSelection(bool forward, bool vertical);
    // The menu the view shows for its selection (the caller owns it).
    QMenu* PrepareContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateScrollRange();
    void layoutItems();
    void startDrag();
    QPoint contentPoint(QPoint client) const { return client + QPoint(0, scrollPos_); }
    bool hitItem(QPoint content, bool select);
    void drawEmptyState(QPainter& p);

    const bool list_;
    const bool library_;
    const MediaBinViewServices services_;
    std::shared_ptr<CMediaBinManager> manager_;
    CMoScrollControl* scrollBar_ = nullptr;
    int scrollPos_ = 0;
    int contentHeight_ = 0;
    bool buttonDown_ = false;
    bool bandActive_ = false;
    bool dragArmed_ = false;
    bool dragged_ = false;
    bool ctrl_ = false, shift_ = false;
    QPoint press_; // content coordinates
    QRect band_;   // content coordinates
};
