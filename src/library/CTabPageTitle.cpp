/*
 * Lays out, paints and tracks the vertical strip of library tabs, and puts the tabs that do not
 * fit behind a "More" entry with a popup. Strip and popup work on the same CTabPageItem objects,
 * which they do not own: the popup writes its own coordinates into the hidden tabs' rectangles,
 * and the visible flag tells the two uses apart. A click or a popup pick sets the selected flags,
 * announces the pane by signal, and only then calls Layout, which reads the shown flags. Dragging
 * the right edge ends in a signal with the width change; the strip does not resize itself.
 */
#include "library/CTabPageTitle.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/CTabPage.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryColors.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The popup's height and the places of its rows both come from this value, so the rows fill the
// popup exactly.
int rowHeight() { return CDpiHelper::ScaleYStep(CTabPageTitle::kRowHeight); }
int moreHeight() { return CDpiHelper::ScaleYStep(CTabPageTitle::kMoreHeight); }

QFont uiFont()
{
    return CSkinResources::FontTahoma14();
}

} // namespace

// Paints one row for the strip or the popup from the tab's flags alone. A selected row whose lower
// edge equals stripBottom gets no lower line; the popup passes -1, which no row's edge can equal.
void DrawTabItem(QPainter& p, const CTabPageItem& item, int stripBottom)
{
    if (item.rect.isEmpty())
        return;
    QColor back = themeColor(CColorScheme::TabItemBack());
    // The order matters: pressed wins over the rest, and hot with selected must be tested before
    // either flag alone.
    if (item.pressed)
        back = themeColor(CColorScheme::TabItemSelectedBack());
    else if (item.hot && item.selected)
        back = themeColor(CColorScheme::TabItemSelectedHoverBack());
    else if (item.selected)
        back = themeColor(CColorScheme::TabItemSelectedBack());
    else if (item.hot)
        back = themeColor(CColorScheme::TabItemHoverBack());
    const QRect r = item.rect;
    // The last column is left free, so the separator that the strip paints along its right edge
    // before the tabs stays visible.
    p.fillRect(r.adjusted(0, 0, -CDpiHelper::ScaleXStep(1), 0), back);
    if (item.selected) {
        const int bar = CDpiHelper::ScaleXStep(8);
        // The bar starts 9 scaled pixels from the right and is 8 wide, so it also spares the
        // separator: in a row 100 wide at 96 DPI it covers columns 91 to 98.
        p.fillRect(QRect(r.left() + r.width() - CDpiHelper::ScaleXStep(9), r.top(), bar, r.height()),
                   LibraryColors::TabAccent(item.id));
        const int line = std::max(1, CDpiHelper::ScaleYStep(1));
        const QColor sep = themeColor(CColorScheme::TabItemSeparator());
        if (r.top() != 0)
            p.fillRect(QRect(r.left(), r.top(), r.width(), line), sep);
        if (r.top() + r.height() != stripBottom)
            p.fillRect(QRect(r.left(), r.top() + r.height() - line, r.width(), line), sep);
    }
    if (item.icon) {
        const SkinStrip strip = item.icon->strip();
        // Frame 1 is the selected picture; a strip with a single frame falls back to frame 0.
        strip.drawFrame(p, item.iconRect.topLeft(), item.selected && strip.frameCount > 1 ? 1 : 0);
    }
    p.setFont(uiFont());
    p.setPen(LibraryColors::LabelText());
    const QString text = p.fontMetrics().elidedText(item.name, Qt::ElideRight, item.textRect.width());
    p.drawText(item.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

CTabPageTitle::CTabPageTitle(CTipWindow* tip, QWidget* parent) : QWidget(parent), tip_(tip)
{
    setObjectName(QStringLiteral("PixaltoMoTabPageTitle"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is down, and the hot states and the
    // resize cursor would not follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Each start replaces the pending one, so only the last hovered point leads to a tooltip,
    // after the move handler has returned.
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(1);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { OnMouseHover(hoverAt_); });
}

CTabPageTitle::~CTabPageTitle()
{
    closePopup();
}

void CTabPageTitle::SetItems(std::vector<CTabPageItem*> items)
{
    // An open popup holds pointers to the old tabs, so it has to go before the list is replaced.
    // The remembered pressed and hovered tabs are dropped for the same reason.
    closePopup();
    items_ = std::move(items);
    pressedItem_ = lastHovered_ = nullptr;
    Layout();
}

// Gives each tab a row or an empty rectangle. A tab's index must equal its position in items_,
// since rows here and the popup's pick both rely on it.
void CTabPageTitle::Layout()
{
    if (items_.empty())
        return;
    const int h = rowHeight(), m = moreHeight();
    const int count = int(items_.size());
    const int clientH = height(), clientW = width();
    if (clientH / h >= count) {
        for (int i = 0; i < count; ++i) {
            items_[size_t(i)]->SetRect(QRect(0, i * h, clientW, h));
            items_[size_t(i)]->visible = true;
        }
        more_.visible = false;
        more_.rect = QRect();
    } else {
        more_.visible = true;
        more_.rect = QRect(0, clientH - m, clientW, m);
        // The max keeps a strip shorter than the "More" entry at zero places, and the min leaves
        // at least one tab behind "More". With a height of 200, rows of 40, an entry of 20 and 11
        // tabs, 180 / 40 gives 4 places.
        int places = std::min(std::max(0, clientH - m) / h, count - 1);
        CTabPageItem* shown = nullptr;
        // Goes by shown and not by selected: clicking the selected tab clears only the latter
        // here, and the tab whose pane is in the container should keep its row.
        for (CTabPageItem* item : items_)
            if (item->shown)
                shown = item;
        // A shown tab beyond the last place takes the row just above "More" and uses up one place.
        // In the example above, tab 7 goes to y = 140 and tabs 0 to 2 get y = 0, 40 and 80.
        if (shown && shown->index >= places && places > 0) {
            shown->SetRect(QRect(0, clientH - m - h, clientW, h));
            shown->visible = true;
            --places;
        } else {
            shown = nullptr;
        }
        for (CTabPageItem* item : items_) {
            if (item == shown)
                continue;
            if (item->index < places) {
                item->SetRect(QRect(0, item->index * h, clientW, h));
                item->visible = true;
            } else {
                item->SetRect(QRect());
                item->visible = false;
            }
        }
    }
    update();
}

CTabPageItem* CTabPageTitle::ItemAt(QPoint point) const
{
    // The visible test is needed besides the rectangle: while the popup is in use, hidden tabs
    // carry popup coordinates that could also match a point in the strip.
    for (CTabPageItem* item : items_)
        if (item->visible && item->rect.contains(point))
            return item;
    return nullptr;
}

bool CTabPageTitle::MoreAt(QPoint point) const
{
    return more_.visible && more_.rect.contains(point);
}

// Brings the recorder's pane in line with its tab's selected flag. It runs after each selection
// made here, even when the recorder's state did not change, so the pane gets repeated Deactivate
// calls, for instance when going from Media to Text.
void CTabPageTitle::UpdateRecorderActivation()
{
    for (CTabPageItem* item : items_) {
        if (item->id != LibraryPane::AudioRecorder || !item->pane)
            continue;
        if (item->selected)
            item->pane->Activate();
        else
            item->pane->Deactivate();
    }
}

void CTabPageTitle::SelectTab(CTabPageItem* item)
{
    if (!item)
        return;
    const bool was = item->selected;
    for (CTabPageItem* tab : items_)
        tab->selected = false;
    item->selected = true;
    // showPane goes out before Layout, so that a directly connected receiver can update the shown
    // flags Layout reads. A tab that was already selected skips this signal, but the container is
    // still asked to show.
    if (!was)
        emit showPane(item);
    Layout();
    update();
    emit showTabContainer(true);
    UpdateRecorderActivation();
}

bool CTabPageTitle::onEdge(QPoint point) const
{
    return point.x() >= width() - CDpiHelper::ScaleXStep(kEdgeWidth);
}

void CTabPageTitle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    // A further left press during a drag or a tracked click must not replace the state that the
    // pending release will use.
    if (tracking_ || edgeDrag_)
        return;
    // The edge zone lies over the right end of the tabs, so it is tested first; a press there
    // starts a resize and selects nothing.
    if (onEdge(at)) {
        edgeDrag_ = true;
        edgeStartX_ = at.x();
        return;
    }
    if (CTabPageItem* item = ItemAt(at)) {
        pressedItem_ = item;
        item->pressed = true;
        tracking_ = true;
    } else if (MoreAt(at)) {
        more_.pressed = true;
        tracking_ = true;
    }
    update();
}

void CTabPageTitle::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Nothing follows the mouse during an edge drag; the new width is worked out once, on release.
    if (edgeDrag_)
        return;
    setCursor(onEdge(at) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    CTabPageItem* under = ItemAt(at);
    // Only a change of tab restarts the timer, so moving about inside one tab does not ask for its
    // tooltip again.
    if (under != lastHovered_) {
        lastHovered_ = under;
        hoverAt_ = at;
        hoverTimer_.start();
    }
    // While the button is down only the entry that was pressed can look pressed: it loses the look
    // when the mouse leaves it and regains it on return. The hot flags are left alone meanwhile.
    if (tracking_) {
        if (pressedItem_)
            pressedItem_->pressed = under == pressedItem_;
        else
            more_.pressed = MoreAt(at);
    } else {
        for (CTabPageItem* item : items_)
            item->hot = false;
        more_.hot = false;
        if (under)
            under->hot = true;
        else
            more_.hot = MoreAt(at);
    }
    update();
}

void CTabPageTitle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (edgeDrag_) {
        edgeDrag_ = false;
        const int lo = CDpiHelper::ScaleXStep(CTabPage::kTitleMinWidth);
        const int hi = CDpiHelper::ScaleXStep(CTabPage::kTitleMaxWidth);
        // The width is clamped first and the difference taken after. At 96 DPI, a strip 100 wide
        // dragged from x = 98 to x = 198 would become 200, is held at 160, and reports 60.
        const int dx = std::clamp(width() + at.x() - edgeStartX_, lo, hi) - width();
        if (dx != 0)
            emit titleResized(dx);
        return;
    }
    // The release after a double click ends here, because the double-click handler has already
    // stopped the tracking.
    if (!tracking_)
        return;
    for (CTabPageItem* item : items_)
        item->pressed = false;
    if (rect().contains(at)) {
        CTabPageItem* under = ItemAt(at);
        // A click counts only if it is released on the tab where it began.
        if (under && under == pressedItem_) {
            // Clicking the selected tab hides the container. No tab is selected afterwards, so the
            // next click on the same tab takes the other branch and shows it again.
            if (under->selected) {
                under->selected = false;
                emit showTabContainer(false);
            } else {
                for (CTabPageItem* tab : items_)
                    tab->selected = false;
                under->selected = true;
                emit showPane(under);
                emit showTabContainer(true);
            }
            Layout();
            // The popup is offered only if the press began on "More" too; a tab pressed and
            // released there does nothing.
            UpdateRecorderActivation();
        } else if (!under && !pressedItem_ && more_.pressed && MoreAt(at)) {
            more_.pressed = false;
            TogglePopup();
        }
    } else {
        more_.hot = more_.pressed = false;
    }
    more_.pressed = false;
    pressedItem_ = nullptr;
    tracking_ = false;
    update();
}

void CTabPageTitle::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second click of a double click is no click of its own.
    for (CTabPageItem* item : items_)
        item->pressed = false;
    more_.pressed = false;
    pressedItem_ = nullptr;
    tracking_ = false;
    update();
}

// pressedItem_ and tracking_ survive, so a press that left the strip can get its look back from
// the next move over the same entry.
void CTabPageTitle::clearHot()
{
    for (CTabPageItem* item : items_) {
        item->hot = false;
        if (tracking_)
            item->pressed = false;
    }
    more_.hot = false;
}

void CTabPageTitle::leaveEvent(QEvent*)
{
    clearHot();
    // Forgetting the tab lets its tooltip come up again when the mouse returns to it, and stopping
    // the timer keeps a pending hover from showing one after the mouse has left.
    lastHovered_ = nullptr;
    hoverTimer_.stop();
    HideTooltipWindow(tip_);
    update();
}

void CTabPageTitle::OnMouseHover(QPoint point)
{
    // The tab is looked up anew because the layout may have changed since the timer was started.
    CTabPageItem* item = ItemAt(point);
    if (!item) {
        HideTooltipWindow(tip_);
        return;
    }
    const QPoint at = mapToGlobal(QPoint(width(), item->rect.top()));
    ShowTooltipWindow(tip_, at, item->tooltip, item->shortcutName, 1500, 3000);
}

void CTabPageTitle::closePopup()
{
    if (popup_) {
        CTabPageTitlePopupWnd* p = popup_;
        // The member is cleared before the delete, so a call back into closePopup during
        // destruction finds nothing to delete twice.
        popup_ = nullptr;
        delete p;
    }
}

void CTabPageTitle::TogglePopup()
{
    // A press outside closes the popup but leaves the object alive and hidden. Such a leftover
    // does not count as open; it is deleted below and a new popup built from the tabs now hidden.
    if (popup_ && popup_->isVisible()) {
        closePopup();
        return;
    }
    closePopup();
    std::vector<CTabPageItem*> hidden;
    for (CTabPageItem* item : items_)
        if (!item->visible)
            hidden.push_back(item);
    if (hidden.empty())
        return;
    auto* popup = new CTabPageTitlePopupWnd(hidden, this);
    // The popup starts 10 scaled pixels above the entry. Its arrow tip is 20 below the popup's
    // top, so it points 10 below the top of "More".
    const QPoint at = mapToGlobal(QPoint(more_.rect.left() + more_.rect.width(),
                                         more_.rect.top() - CDpiHelper::ScaleYStep(10)));
    popup->setGeometry(QRect(at, QSize(CDpiHelper::ScaleXStep(160), int(hidden.size()) * rowHeight())));
    // The connection must be queued: OnPopupPick deletes the popup, while picked is emitted from
    // the popup's own release handler, which goes on to use its members.
    connect(popup, &CTabPageTitlePopupWnd::picked, this, &CTabPageTitle::OnPopupPick, Qt::QueuedConnection);
    popup_ = popup;
    popup->show();
}

void CTabPageTitle::OnPopupPick(int index)
{
    closePopup();
    // The pick arrives through the event queue, and the list may have been replaced by a shorter
    // one in between.
    if (index < 0 || index >= int(items_.size()))
        return;
    // The popup's rows set hot and pressed on these same objects, so those flags are cleared along
    // with the old selection.
    for (CTabPageItem* item : items_)
        item->hot = item->pressed = item->selected = false;
    CTabPageItem* item = items_[size_t(index)];
    item->selected = true;
    emit showPane(item);
    Layout();
    update();
    emit showTabContainer(true);
    UpdateRecorderActivation();
}

void CTabPageTitle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::TabTitleBack()));
    const int line = std::max(1, CDpiHelper::ScaleXStep(1));
    p.fillRect(QRect(width() - line, 0, line, height()), LibraryColors::Separator());
    if (more_.visible) {
        QColor back = themeColor(CColorScheme::TabTitleBack());
        if (more_.pressed)
            back = themeColor(CColorScheme::TabItemSelectedBack());
        else if (more_.hot)
            back = themeColor(CColorScheme::TabItemHoverBack());
        p.fillRect(more_.rect.adjusted(0, 0, -line, 0), back);
        p.fillRect(QRect(more_.rect.left(), more_.rect.top(), more_.rect.width(),
                         std::max(1, CDpiHelper::ScaleYStep(1))),
                   LibraryColors::Separator());
        p.setFont(CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleX(15)));
        p.setPen(LibraryColors::LabelText());
        p.drawText(more_.rect, Qt::AlignCenter | Qt::TextSingleLine,
                   LoadLangString(QStringLiteral("TabPage"), QStringLiteral("IDS_TABPAGE_MORE"),
                                  QStringLiteral("More")));
    }
    const int stripBottom = height() - moreHeight();
    // Hidden tabs may hold popup coordinates, so without this test they could be painted over the
    // strip.
    for (CTabPageItem* item : items_)
        if (item->visible)
            DrawTabItem(p, *item, stripBottom);
}

void CTabPageTitle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

CTabPageTitlePopupWnd::CTabPageTitlePopupWnd(std::vector<CTabPageItem*> items, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), items_(std::move(items))
{
    setObjectName(QStringLiteral("PixaltoTabPagePopupWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The press that closes the balloon is not handed on, so a second
    // click on "More" only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    setMouseTracking(true);
}

CTabPageTitlePopupWnd::~CTabPageTitlePopupWnd() = default;

CTabPageItem* CTabPageTitlePopupWnd::ItemAt(QPoint point) const
{
    for (CTabPageItem* item : items_)
        if (item->rect.contains(point))
            return item;
    return nullptr;
}

void CTabPageTitlePopupWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int a = CDpiHelper::ScaleXStep(10);
    // With a = 10, a width of 160 and a height of 80, the body spans x = 10 to 160 and the arrow
    // runs from (10, 10) through its tip (0, 20) to (10, 30). The mask cuts off the rest of the
    // left margin.
    const int l = 0, r = width(), b = height();
    // A balloon whose arrow points left at the "More" entry.
    const QPolygon balloon({QPoint(l + a, 0), QPoint(l + a, a), QPoint(l, 2 * a), QPoint(l + a, 3 * a),
                            QPoint(l + a, b), QPoint(r, b), QPoint(r, 0)});
    setMask(QRegion(balloon, Qt::WindingFill));
    const int h = rowHeight();
    for (size_t i = 0; i < items_.size(); ++i) {
        // Only the place: the strip's visible flags stay as they are.
        items_[i]->SetRect(QRect(l + a, int(i) * h, r - l - a, h));
    }
}

void CTabPageTitlePopupWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::TabTitleBack()));
    for (CTabPageItem* item : items_)
        DrawTabItem(p, *item, -1);
}

void CTabPageTitlePopupWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!rect().contains(at)) {
        // A press outside the balloon closes it.
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Null when no row is hit, as in the arrow's margin; the release then picks nothing.
        pressed_ = ItemAt(at);
        if (pressed_)
            pressed_->pressed = true;
        update();
    }
}

void CTabPageTitlePopupWnd::mouseMoveEvent(QMouseEvent* event)
{
    CTabPageItem* under = ItemAt(event->position().toPoint());
    // With no row under the mouse, under is null and every hot flag is cleared.
    for (CTabPageItem* item : items_)
        item->hot = item == under;
    update();
}

void CTabPageTitlePopupWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CTabPageItem* under = ItemAt(event->position().toPoint());
    if (pressed_)
        pressed_->pressed = false;
    // The index sent is the tab's place in the whole strip, not its row in the popup: with tabs 4
    // to 10 hidden, the first row sends 4.
    if (under && under == pressed_)
        emit picked(under->index);
    pressed_ = nullptr;
    update();
}

void CTabPageTitlePopupWnd::leaveEvent(QEvent*)
{
    for (CTabPageItem* item : items_)
        item->hot = false;
    update();
}
