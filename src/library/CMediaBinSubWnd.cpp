#include "library/CMediaBinSubWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/CLibraryItemGrid.h"
#include "library/LibraryGridGeometry.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QWheelEvent>

namespace {

QString mediaBinSubMediaText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("LibrarayMedia"), QString::fromLatin1(key), QString::fromUtf8(english));
}

QString menuText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("MediaBinMenu"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// A request to the pane, when the pane answers it.
template <typename Service, typename... Args>
void ask(const Service& service, Args&&... args)
{
    if (service)
        service(std::forward<Args>(args)...);
}

} // namespace

void MediaDragPicture::DrawDragImage(QPainter& painter, bool tileLayout, int count) const
{
    item_->DrawDragImage(painter, tileLayout, count);
}

QSize MediaDragPicture::DragImageSize(bool tileLayout) const
{
    return item_->DragImageSize(tileLayout);
}

CMediaBinSubWnd::CMediaBinSubWnd(bool listView, bool library, MediaBinViewServices services, QWidget* parent)
    : QWidget(parent), list_(listView), library_(library), services_(std::move(services))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    scrollBar_->SetRange(0, 100, false);
    SkinLibraryScrollBar(scrollBar_);
    scrollBar_->hide();
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, [this](int code, int position) {
        if (const int request = ScrollRequestOfBarCode(code); request >= 0)
            SetScrollPos(ScrolledPosition(request, scrollPos_, position, contentHeight_, height(),
                                          CDpiHelper::ScaleY(20)));
    });
}

CMediaBinSubWnd::~CMediaBinSubWnd() = default;

void CMediaBinSubWnd::SetManager(std::shared_ptr<CMediaBinManager> manager)
{
    manager_ = std::move(manager);
    Relayout();
}

void CMediaBinSubWnd::Relayout()
{
    updateScrollRange();
    layoutItems();
    update();
}

void CMediaBinSubWnd::updateScrollRange()
{
    const int bar = CDpiHelper::ScaleXStep(17);
    contentHeight_ = manager_ ? manager_->MeasureContent(list_, list_ ? 0 : width() - bar) : 0;
    const int page = height();
    if (contentHeight_ > page) {
        scrollPos_ = std::max(0, std::min(scrollPos_, contentHeight_ - page));
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, contentHeight_);
        info.page = unsigned(page);
        info.pos = scrollPos_;
        scrollBar_->SetScrollInfo(info, true);
        scrollBar_->setGeometry(width() - bar, 0, bar, height());
        scrollBar_->setEnabled(true);
        scrollBar_->show();
    } else {
        scrollPos_ = 0;
        scrollBar_->hide();
        scrollBar_->setEnabled(false);
    }
}

void CMediaBinSubWnd::layoutItems()
{
    if (!manager_)
        return;
    QRect r(0, 0, width(), std::max(contentHeight_, height()));
    if (scrollBar_->isVisibleTo(this))
        r.setWidth(r.width() - CDpiHelper::ScaleXStep(17));
    if (r.width() > 0)
        manager_->LayoutItems(list_, r);
}

void CMediaBinSubWnd::SetScrollPos(int position)
{
    scrollPos_ = std::max(0, std::min(position, contentHeight_ - height()));
    scrollBar_->SetPos(scrollPos_, true);
    update();
}

QRect CMediaBinSubWnd::ClientRect(const CMediaItem& item) const
{
    return (list_ ? item.rowRect : item.pictureRect).translated(0, -scrollPos_);
}

void CMediaBinSubWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void CMediaBinSubWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::LibraryGridBack()));
    const std::vector<MediaItemPtr> items = manager_ ? manager_->GetVisibleItems() : std::vector<MediaItemPtr>();
    if (items.empty()) {
        drawEmptyState(p);
        return;
    }
    for (const MediaItemPtr& item : items) {
        const QRect r = (list_ ? item->rowRect : item->cellRect).translated(0, -scrollPos_);
        if (r.isEmpty() || !r.intersects(event->rect()))
            continue;
        if (list_)
            item->DrawListView(p, scrollPos_);
        else
            item->DrawThumbnailView(p, scrollPos_);
    }
    if (bandActive_ && !band_.isEmpty()) {
        const QRect r = band_.translated(0, -scrollPos_);
        const QColor accent = themeColor(CColorScheme::TimelineAccent());
        p.fillRect(r, themeColor(CColorScheme::TimelineAccent(), 60));
        p.setPen(accent);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void CMediaBinSubWnd::drawEmptyState(QPainter& p)
{
    if (list_)
        return;
    const SkinPicture* picture = library_ ? CSkinResources::MediaLibraryEmpty() : CSkinResources::MediaBinEmpty();
    const QString text = library_ ? QStringLiteral("%1\n\n%2").arg(
                                        mediaBinSubMediaText("IDS_LIBRARY_MEDIA_LIBRARY_INFORMATION",
                                                  "Library is where media from Content Packs will appear after "
                                                  "download and import."),
                                        mediaBinSubMediaText("IDS_LIBRARY_MEDIA_PACK_INFO",
                                                  "To download or import, click the buttons below."))
                                  : mediaBinSubMediaText("IDS_LIBRARY_MEDIA_MEDIA_INFORMATION",
                                              "My Media is where your files will appear after import.");
    const QSize ps = picture ? picture->strip().frameSize() : QSize();
    const int textH = CDpiHelper::ScaleYStep(library_ ? 85 : 75);
    const int block = ps.height() + CDpiHelper::ScaleYStep(25) + textH;
    int top = (height() - block) / 2;
    if (picture && top >= 0) {
        picture->strip().drawFrame(p, QPoint((width() - ps.width()) / 2, top), 0);
        top += ps.height() + CDpiHelper::ScaleYStep(25);
    } else {
        top = std::max(0, top);
    }
    p.setFont(CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleXStep(13)));
    p.setPen(themeColor(CColorScheme::LibraryItemText()));
    const int margin = CDpiHelper::ScaleX(16);
    p.drawText(QRect(margin, top, std::max(0, width() - 2 * margin), textH),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

bool CMediaBinSubWnd::hitItem(QPoint content, bool select)
{
    return list_ ? manager_->OnListViewMouse(content, select) : manager_->OnThumbnailViewMouse(content, select);
}

void CMediaBinSubWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !manager_)
        return;
    setFocus(Qt::MouseFocusReason);
    ask(services_.hideTip);
    press_ = contentPoint(event->position().toPoint());
    ctrl_ = event->modifiers() & Qt::ControlModifier;
    shift_ = event->modifiers() & Qt::ShiftModifier;
    bandActive_ = dragArmed_ = dragged_ = false;
    buttonDown_ = true;
    band_ = QRect();
    if (ctrl_ && shift_)
        manager_->CtrlShiftClickSelect(press_, list_);
    else if (shift_)
        manager_->ShiftClickSelect(press_, list_);
    else if (ctrl_)
        manager_->CtrlClickSelect(press_, list_);
    else
        manager_->ClickSelect(press_, list_);
    const MediaItemPtr anchor = manager_->anchor >= 0 ? manager_->GetItem(manager_->anchor) : nullptr;
    if (!anchor) {
        bandActive_ = true;
    } else {
        const int state = anchor->GetState();
        dragArmed_ = state == MediaState::Decoded ||
                     ((state == MediaState::NotChecked || state == MediaState::Decoding) && !anchor->IsLargeGif());
    }
    update();
}

void CMediaBinSubWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if (!buttonDown_ || !(event->buttons() & Qt::LeftButton) || !manager_) {
        // Hover: the item's tip, the move cursor.
        if (manager_ && hitItem(contentPoint(client), false)) {
            setCursor(Qt::SizeAllCursor);
        } else {
            if (manager_)
                manager_->ClearHover();
            ask(services_.hideTip);
            setCursor(Qt::ArrowCursor);
        }
        update();
        return;
    }
    if (bandActive_) {
        int y = client.y();
        if (y < 0)
            SetScrollPos(scrollPos_ + y);
        else if (y > height())
            SetScrollPos(scrollPos_ + y - height());
        y = std::clamp(y, 0, height());
        const QPoint at(client.x(), y + scrollPos_);
        band_ = QRect(press_, at).normalized();
        for (const MediaItemPtr& item : manager_->GetVisibleItems()) {
            const QRect& r = list_ ? item->rowRect : item->pictureRect;
            if (!r.isEmpty() && r.intersects(band_))
                item->selected = true;
        }
        update();
        return;
    }
    const QPoint at = contentPoint(client);
    if (dragArmed_ && (std::abs(at.x() - press_.x()) > kDragDistance || std::abs(at.y() - press_.y()) > kDragDistance)) {
        dragArmed_ = false;
        startDrag();
    }
}

void CMediaBinSubWnd::startDrag()
{
    std::vector<MediaItemPtr> selected;
    manager_->GetSelectedItems(&selected);
    const MediaItemPtr anchor = manager_->anchor >= 0 ? manager_->GetItem(manager_->anchor) : nullptr;
    if (selected.empty() || !anchor)
        return;
    std::vector<int> ids;
    for (const MediaItemPtr& item : selected)
        ids.push_back(int(item->id));
    const QRect drag = (list_ ? anchor->rowDragRect : anchor->cellDragRect).translated(0, -scrollPos_);
    MediaDragPicture picture(anchor);
    dragged_ = true;
    ask(services_.startDrag, this, list_ ? LibraryDrag::MediaList : LibraryDrag::MediaTiles, ids,
        QRect(mapToGlobal(drag.topLeft()), drag.size()), &picture);
}

void CMediaBinSubWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ask(services_.hideTip);
    if (manager_ && buttonDown_ && !bandActive_ && !dragged_ && !ctrl_ && !shift_)
        hitItem(contentPoint(event->position().toPoint()), true);
    buttonDown_ = bandActive_ = dragArmed_ = dragged_ = false;
    band_ = QRect();
    update();
}

void CMediaBinSubWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ask(services_.preview, this);
}

void CMediaBinSubWnd::SelectAll()
{
    if (!manager_)
        return;
    for (const MediaItemPtr& item : manager_->GetVisibleItems())
        item->selected = true;
    update();
}

void CMediaBinSubWnd::MoveSelection(bool forward, bool vertical)
{
    if (!manager_)
        return;
    std::vector<MediaItemPtr> selected;
    manager_->GetSelectedItems(&selected);
    if (selected.empty() || manager_->anchor < 0)
        return;
    const int step = vertical ? (list_ ? 1 : 2) : (list_ ? 0 : 1);
    const int index = std::clamp(manager_->anchor + (forward ? step : -step), 0, manager_->Count() - 1);
    manager_->SetAllSelected(false);
    const MediaItemPtr item = manager_->GetItem(index);
    if (!item)
        return;
    item->selected = true;
    manager_->anchor = index;
    const QRect r = list_ ? item->rowDragRect : item->cellDragRect;
    if (r.top() < scrollPos_ || r.top() + r.height() > scrollPos_ + height())
        SetScrollPos(forward ? r.top() + r.height() - height() : r.top());
    update();
}

void CMediaBinSubWnd::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    std::vector<MediaItemPtr> selected;
    if (manager_)
        manager_->GetSelectedItems(&selected);
    switch (event->key()) {
    case Qt::Key_Delete: ask(services_.removeMedia); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!shift)
            MoveSelection(event->key() == Qt::Key_Right, false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = event->key() == Qt::Key_Down;
        if (selected.empty())
            SetScrollPos(down ? contentHeight_ : 0);
        else if (!shift)
            MoveSelection(down, true);
        return;
    }
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            SelectAll();
            return;
        }
        if (event->modifiers() & Qt::AltModifier) {
            ask(services_.addToTimeline, this);
            return;
        }
        break;
    case Qt::Key_P:
        if (event->modifiers() & Qt::AltModifier) {
            ask(services_.preview, this);
            return;
        }
        break;
    case Qt::Key_T:
        if (event->modifiers() == Qt::AltModifier) {
            ask(services_.details, this);
            return;
        }
        break;
    case Qt::Key_O:
        if (event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
            ask(services_.openFileLocation, this);
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void CMediaBinSubWnd::wheelEvent(QWheelEvent* event)
{
    const int lines = WheelLines(event->angleDelta().y());
    if (lines != 0 && contentHeight_ > height())
        SetScrollPos(scrollPos_ + lines * CDpiHelper::ScaleY(20));
    event->accept();
}

void CMediaBinSubWnd::leaveEvent(QEvent*)
{
    ask(services_.hideTip);
}

QMenu* CMediaBinSubWnd::PrepareContextMenu()
{
    std::vector<MediaItemPtr> selected;
    if (manager_)
        manager_->GetSelectedItems(&selected);
    const size_t count = selected.size();
    bool allDecoded = true;
    for (const MediaItemPtr& item : selected)
        allDecoded = allDecoded && item->GetState() == MediaState::Decoded;
    const bool missing = count == 1 && selected.front()->GetState() == MediaState::Missing;

    // Which entries the selection and the view's restrictions leave.
    const bool canRemove = !library_, canImport = !library_, canLocate = !library_;
    const bool import = count == 0 && canImport;
    const bool add = count > 0 && allDecoded;
    const bool single = count == 1 && allDecoded;
    const bool remove = count > 0 && canRemove;
    const bool removeUnused = canRemove;
    const bool locate = count == 1 && !missing && canLocate;

    auto* menu = new QMenu(this);
    menu->setStyleSheet(DarkDialogPalette::MenuStyle());
    auto add_ = [menu](bool keep, int command, const char* key, const char* english, const char* shortcutKey,
                       const char* shortcut, auto handler) {
        if (!keep)
            return;
        QString text = menuText(key, english);
        if (shortcutKey)
            text += QStringLiteral("\t") + menuText(shortcutKey, shortcut);
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setObjectName(QString::fromLatin1(key));
        QObject::connect(action, &QAction::triggered, handler);
    };
    add_(import, MediaBinCommand::Import, "IDS_MEDIA_BIN_MENU_IMPORT", "Import Media...", nullptr, nullptr,
         [this] { ask(services_.importMedia); });
    add_(add, MediaBinCommand::AddToTimeline, "IDS_MEDIA_BIN_MENU_ADD_TO_TIMELINE", "Add to Timeline at Playhead",
         "IDS_MEDIA_BIN_MENU_ADD_TO_TIMELINE_SHORTCUT", "Alt+A", [this] { ask(services_.addToTimeline, this); });
    add_(single, MediaBinCommand::Preview, "IDS_MEDIA_BIN_MENU_PREVIEW", "Preview...",
         "IDS_MEDIA_BIN_MENU_PREVIEW_SHORTCUT", "Alt+P", [this] { ask(services_.preview, this); });
    add_(single, MediaBinCommand::Details, "IDS_MEDIA_BIN_MENU_DETAILS", "Details...",
         "IDS_MEDIA_BIN_MENU_DETAILS_SHORTCUT", "Alt+T", [this] { ask(services_.details, this); });
    menu->addSeparator();
    add_(remove, MediaBinCommand::Remove, "IDS_MEDIA_BIN_MENU_REMOVE_FROM_MEDIABIN", "Remove from My Media",
         "IDS_MEDIA_BIN_MENU_REMOVE_FROM_MEDIABIN_SHORTCUT", "Del", [this] { ask(services_.removeMedia); });
    add_(removeUnused, MediaBinCommand::RemoveNotOnTimeline, "IDS_MEDIA_BIN_MENU_REMOVE_NOT_ON_TIMELINE",
         "Remove Media not on Timeline", nullptr, nullptr, [this] { ask(services_.removeNotOnTimeline, this); });
    menu->addSeparator();
    add_(locate, MediaBinCommand::OpenLocation, "IDS_MEDIA_BIN_MENU_LOCATION", "Open File Location...",
         "IDS_MEDIA_BIN_MENU_LOCATION_SHORTCUT", "Ctrl+Alt+O", [this] { ask(services_.openFileLocation, this); });

    QMenu* sort = menu->addMenu(menuText("IDS_MEDIA_BIN_MENU_SORTBY", "Sort By"));
    sort->menuAction()->setObjectName(QStringLiteral("IDS_MEDIA_BIN_MENU_SORTBY"));
    const auto [key, descending] = CMediaBinManager::StoredSortPair();
    struct SortEntry {
        int command, sortKey;
        const char* key;
        const char* english;
    };
    const SortEntry keys[] = {
        {MediaBinCommand::SortByName, MediaSortKey::Name, "IDS_MEDIA_BIN_MENU_SORTBY_FILENAME", "File Name"},
        {MediaBinCommand::SortBySize, MediaSortKey::Size, "IDS_MEDIA_BIN_MENU_SORTBY_FILESIZE", "File Size"},
        {MediaBinCommand::SortByType, MediaSortKey::Type, "IDS_MEDIA_BIN_MENU_SORTBY_FILETYPE", "Media Type"},
        {MediaBinCommand::SortByTime, MediaSortKey::ModificationDate, "IDS_MEDIA_BIN_MENU_SORTBY_MODIFICATION_TIME",
         "Modified Time"},
    };
    for (const SortEntry& e : keys) {
        QAction* a = sort->addAction(menuText(e.key, e.english));
        a->setData(e.command);
        a->setObjectName(QString::fromLatin1(e.key));
        a->setCheckable(true);
        a->setChecked(e.sortKey == key);
        const int k = e.sortKey;
        connect(a, &QAction::triggered, this,
                [this, k] { ask(services_.sort, this, k, CMediaBinManager::StoredSortPair().second); });
    }
    sort->addSeparator();
    const SortEntry dirs[] = {
        {MediaBinCommand::SortAscending, 0, "IDS_MEDIA_BIN_MENU_SORTBY_ASCEND", "Ascending"},
        {MediaBinCommand::SortDescending, 1, "IDS_MEDIA_BIN_MENU_SORTBY_DESCEND", "Descending"},
    };
    for (const SortEntry& e : dirs) {
        QAction* a = sort->addAction(menuText(e.key, e.english));
        a->setData(e.command);
        a->setObjectName(QString::fromLatin1(e.key));
        a->setCheckable(true);
        a->setChecked((e.sortKey == 1) == descending);
        const bool down = e.sortKey == 1;
        connect(a, &QAction::triggered, this,
                [this, down] { ask(services_.sort, this, CMediaBinManager::StoredSortPair().first, down); });
    }
    return menu;
}

void CMediaBinSubWnd::contextMenuEvent(QContextMenuEvent* event)
{
    if (!manager_)
        return;
    manager_->OnRightButtonUp(list_, contentPoint(event->pos()));
    update();
    QMenu* menu = PrepareContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CMediaBinSubWnd::dragEnterEvent(QDragEnterEvent* event)
{
    // Files from the desktop come in; library drags only pass over.
    if (!LibraryDrag::LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMediaBinSubWnd::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LibraryDrag::LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMediaBinSubWnd::dropEvent(QDropEvent* event)
{
    const QStringList files = LibraryDrag::LocalFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    ask(services_.importFiles, files);
}
