/*
 * Lists the document's visible, enabled captions as scrollable rows and offers buttons to add and
 * remove captions. The list widget collects and sorts the captions, lays out their rows, sets the
 * scroll range and then paints. That order matters, since the content height is read from the last
 * row's rectangle. Row rectangles are stored in the captions themselves, in unscrolled
 * coordinates, and scrollPos_ is applied when painting and when testing clicks. The surrounding
 * pane asks the list to read the document again after each add or remove and whenever it is shown.
 */
#include "library/CCaptionLibraryWnd.h"

#include "commands/DocumentOperations.h"
#include "commands/SelectionRangeOperations.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "document/EditModeQueries.h"
#include "library/CLibraryItemGrid.h"
#include "library/LibraryGridGeometry.h"
#include "model/CTDocument.h"
#include "model/NotificationCodes.h"
#include "model/elements/CCaptionInfo.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTTrack.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CSkinResources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

int Xs(int v) { return CDpiHelper::ScaleXStep(v); }
int CaptionLibraryYs(int v) { return CDpiHelper::ScaleYStep(v); }

QString captionText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("LibraryCaption"), QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

CCaptionLibrarySubWnd::CCaptionLibrarySubWnd(const LibraryServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("CCaptionLibrarySubWnd"));
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    font_ = QFont(QStringLiteral("Tahoma"));
    // QFont needs a pixel size above zero, whatever the scaling returns.
    font_.setPixelSize(std::max(1, CDpiHelper::ScaleX(14)));
    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    scrollBar_->SetRange(0, 100, false);
    SkinLibraryScrollBar(scrollBar_);
    scrollBar_->setEnabled(false);
    scrollBar_->hide();
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, [this](int code, int position) {
        // A negative result means the bar's code has no matching scroll request, and it is
        // dropped.
        if (const int request = ScrollRequestOfBarCode(code); request >= 0)
            Scroll(request, position);
    });
}

// Null when the services have no document callback or the callback returns none; callers check for
// it.
CTDocument* CCaptionLibrarySubWnd::document() const
{
    return services_.document ? services_.document() : nullptr;
}

void CCaptionLibrarySubWnd::Clear()
{
    captions_.clear();
    update();
}

// Rebuilds the list from the document. Without a document, or with no caption to show, the bar is
// hidden and the position returns to 0; otherwise the old scroll position is kept as far as the
// new content allows.
void CCaptionLibrarySubWnd::Reload()
{
    captions_.clear();
    if (CTDocument* doc = document()) {
        // Visibility is brought up to date before the loop below asks each caption for it.
        DocumentQueries::UpdateCaptionVisibility(*doc);
        ElementList all;
        doc->CollectByType(all, ElementTypeCode::Caption, false);
        for (const ElementPtr& e : all)
            if (auto caption = std::dynamic_pointer_cast<CTCaption>(e);
                caption && caption->IsCaptionVisible() && caption->IsEnabled()) {
                // Stored with the caption because a click later moves the playhead to this time.
                caption->listTime = caption->GetFirstVisibleTime();
                captions_.push_back(std::move(caption));
            }
    }
    // The stable sort leaves captions that compare equal in the order they were collected.
    std::stable_sort(captions_.begin(), captions_.end(), CaptionShownEarlier);
    if (!captions_.empty()) {
        layoutRows();
        setScrollRange(scrollPos_);
        ensureSelectedVisible();
    } else {
        scrollBar_->hide();
        scrollBar_->setEnabled(false);
        scrollPos_ = 0;
    }
    update();
}

// Stacks the rows from top to bottom. In unscaled units, a text measuring 50 gives d = 56 and a
// cell 62 high, while short or empty text gets the minimum of 36 and a cell of 42. The first cell
// then runs from 20 to 62 and the next starts at 72.
void CCaptionLibrarySubWnd::layoutRows()
{
    // The scroll bar's strip is left out whether or not the bar shows, so the text width, and with
    // it the row heights, do not depend on the bar.
    const QRect client = rect().adjusted(0, 0, -Xs(17), 0);
    // QRect::right() is the last pixel inside; adding one gives the exclusive edge the cells use.
    const int left = client.left(), right = client.right() + 1;
    int y = client.top() + CaptionLibraryYs(20);
    for (const auto& caption : captions_) {
        int d = 0;
        if (const CaptionInfoPtr& content = caption->GetContent(); content && !content->GetText().isEmpty()) {
            int h = 0;
            // The box has the text's width but no height; measuring delivers the height in h.
            const TRect box{left + Xs(87) + Xs(13), y + CaptionLibraryYs(6), right - Xs(9) - Xs(13), y + CaptionLibraryYs(6)};
            content->MeasureForList(h, box, font_);
            d = h + CaptionLibraryYs(6);
        }
        d = std::max(d, CaptionLibraryYs(36));
        caption->textCellRect = TRect{left + Xs(87), y, right - Xs(9), y + d + CaptionLibraryYs(6)};
        caption->timeCellRect = TRect{left + Xs(11), y, left + Xs(11) + Xs(72), y + CaptionLibraryYs(19)};
        y = caption->textCellRect.bottom + CaptionLibraryYs(10);
    }
}

// Valid only after layoutRows has placed the current captions.
int CCaptionLibrarySubWnd::contentHeight() const
{
    return captions_.empty() ? 0 : captions_.back()->textCellRect.bottom + CaptionLibraryYs(10);
}

// Pulls the wanted position back when it would leave space below the last row: content 500, page
// 200 and position 400 give 300. Content that just fits the page needs no bar and goes back to
// position 0.
void CCaptionLibrarySubWnd::setScrollRange(int p)
{
    const int e = contentHeight(), page = height();
    if (page < e && e < p + page)
        p = e - page;
    if (page < e) {
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, e);
        info.page = unsigned(page);
        info.pos = p;
        scrollBar_->SetScrollInfo(info, true);
        scrollPos_ = std::max(0, p);
        scrollBar_->setEnabled(true);
        scrollBar_->show();
    } else {
        scrollBar_->hide();
        scrollBar_->setEnabled(false);
        scrollPos_ = 0;
    }
}

// Moves as little as needed to bring the first selected row into view. With page 200 at position
// 0, a row from 250 to 312 ends at 322 with its gap, so the position becomes 122.
void CCaptionLibrarySubWnd::ensureSelectedVisible()
{
    if (captions_.empty() || !scrollBar_->isVisible())
        return;
    const auto selected = std::find_if(captions_.begin(), captions_.end(), [](const auto& c) { return c->IsSelected(); });
    if (selected == captions_.end())
        return;
    const int a = (*selected)->textCellRect.top, b = (*selected)->textCellRect.bottom + CaptionLibraryYs(10);
    const int page = height();
    int p = scrollPos_;
    if (p + page < b)
        p = b - page;
    // The top edge is tested last, so a row taller than the page shows its beginning.
    if (a < p)
        p = a;
    if (p != scrollPos_) {
        scrollPos_ = std::clamp(p, 0, std::max(0, contentHeight() - page));
        scrollBar_->SetPos(scrollPos_, true);
    }
}

void CCaptionLibrarySubWnd::Scroll(int request, int trackPos)
{
    // A hidden bar means there is nothing to scroll, and the focus stays where it was.
    if (!scrollBar_->isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    scrollPos_ = ScrolledPosition(request, scrollPos_, trackPos, contentHeight(), height(), CDpiHelper::ScaleY(20));
    scrollBar_->SetPos(scrollPos_, true);
    update();
}

void CCaptionLibrarySubWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::LibraryGridBack()));
    for (const auto& caption : captions_) {
        // Rows keep their unscrolled rectangles; the offset is handed over just before each one is
        // drawn.
        caption->listScrollOffset = scrollPos_;
        caption->DrawListRow(p);
    }
}

void CCaptionLibrarySubWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scrollBar_->setGeometry(width() - Xs(17), 0, Xs(17), height());
    if (captions_.empty())
        return;
    // A new width can wrap the texts differently, so the heights are measured again before the
    // range is set from them.
    layoutRows();
    setScrollRange(scrollPos_);
    ensureSelectedVisible();
    update();
}

void CCaptionLibrarySubWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    CTDocument* doc = document();
    if (captions_.empty() || !doc)
        return;
    const ElementPtr editing = EditModeQueries::GetElementInEditMode(*doc);
    // Turns the click into content coordinates: y = 30 with the list scrolled by 100 tests against
    // 130.
    const QPoint at = event->position().toPoint() + QPoint(0, scrollPos_);
    std::shared_ptr<CTCaption> hit;
    // Only the text and time cells count; the gaps between them are beside the rows.
    for (const auto& caption : captions_)
        if (caption->textCellRect.ToQRect().contains(at) || caption->timeCellRect.ToQRect().contains(at)) {
            hit = caption;
            break;
        }
    if (!hit || hit->IsLocked()) {
        // Beside the rows (or on a locked caption) the editing stops.
        if (editing && editing->IsSelected()) {
            doc->Select(0);
            Notification::send(*doc, Notification::Payload::SelectionChanged{});
            doc->NotifyRedraw();
            update();
        }
        return;
    }
    doc->Select(0);
    EditModeQueries::StartCaptionEdit(*doc, hit);
    doc->SetPlayheadTime(hit->listTime);
    doc->RebuildAlignments();
    // Searches for the selected caption, so it has to follow the selection change and the start of
    // editing.
    ensureSelectedVisible();
    update();
    // Sent last, when the playhead and the alignments already match the caption being edited.
    NotifyCaptionEditStarted(*doc, hit);
}

void CCaptionLibrarySubWnd::wheelEvent(QWheelEvent* event)
{
    const int lines = WheelLines(event->angleDelta().y());
    // Each line is a scroll request of its own, limited at the ends like one from the bar;
    // negative counts go up.
    for (int i = 0; i < std::abs(lines); ++i)
        Scroll(lines < 0 ? GridScroll::LineUp : GridScroll::LineDown);
    // Accepted even when nothing moved, so the wheel does not pass on to the parent widget.
    event->accept();
}

// The pane ------------------------------------------------------------------

CCaptionLibraryWnd::CCaptionLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services)
{
    add_ = MakePaneBarButton(this, 2103, CSkinResources::MediaAdd(),
                             captionText("IDS_LIBRARY_CAPTION_ADD", "Add Caption") + QStringLiteral(" (Shift+C)"));
    add_->setObjectName(QStringLiteral("Add Caption"));
    remove_ = MakePaneBarButton(this, 2104, CSkinResources::MediaRemove(),
                                captionText("IDS_LIBRARY_CAPTION_REMOVE", "Remove Caption"));
    remove_->setObjectName(QStringLiteral("Remove Caption"));
    list_ = new CCaptionLibrarySubWnd(services_, this);
    connect(add_, &CMoButton::clicked, this, [this] { OnAddCaption(); });
    connect(remove_, &CMoButton::clicked, this, [this] { OnRemoveCaption(); });
}

void CCaptionLibraryWnd::Refresh()
{
    // Only repaints; captions added to or removed from the document appear after Reload.
    list_->update();
}

void CCaptionLibraryWnd::Reload()
{
    list_->Reload();
}

void CCaptionLibraryWnd::Clear()
{
    list_->Clear();
}

void CCaptionLibraryWnd::Layout(const QRect& r)
{
    bottomBar_ = PaneBottomBar(r);
    const int t0 = bottomBar_.top(), h = bottomBar_.height();
    // Both buttons are squares: the icon frame plus a margin of 4 on either side. With equal
    // frames of 24 they are 32 wide, Remove ending 10 from the right edge and Add 8 to the left of
    // it.
    const int s = remove_->GetFrameHeight() + 2 * Xs(4);
    const int t = add_->GetFrameHeight() + 2 * Xs(4);
    remove_->setGeometry(r.right() + 1 - s - CDpiHelper::ScaleX(10), t0 + (h - s) / 2, s, s);
    add_->setGeometry(r.right() + 1 - 2 * t - CDpiHelper::ScaleX(10) - CDpiHelper::ScaleX(8), t0 + (h - t) / 2, t, t);
    const int header = HeaderHeight();
    list_->setGeometry(r.left(), header, r.width(), std::max(0, t0 - header));
}

void CCaptionLibraryWnd::paintEvent(QPaintEvent* event)
{
    CTabPageItemBaseWnd::paintEvent(event);
    QPainter p(this);
    // Uses the rectangle Layout stored last.
    DrawPaneBottomBar(p, bottomBar_);
}

void CCaptionLibraryWnd::showEvent(QShowEvent* event)
{
    CTabPageItemBaseWnd::showEvent(event);
    list_->Reload();
}

bool CCaptionLibraryWnd::OnAddCaption()
{
    CTDocument* doc = services_.document ? services_.document() : nullptr;
    if (!doc)
        return false;
    TrackPtr track;
    // Without a playhead item the caption goes to time 0.
    double time = doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
    bool movePlayhead = false;
    const ElementPtr editing = EditModeQueries::GetElementInEditMode(*doc);
    if (editing && !editing->IsLocked() && editing->IsEnabled()) {
        // If the edited element's parent is no track, the cast leaves track null, as when neither
        // branch applies, and AddCaption receives no track. A locked or disabled element is not
        // followed; the playhead time stands.
        track = std::dynamic_pointer_cast<CTTrack>(editing->GetParent());
        time = editing->GetEndTime();
        movePlayhead = true;
    } else if (TrackPtr first = doc->GetTrack(1); first && !first->isVirtual && !first->IsLocked() && first->IsEnabled()) {
        track = first;
    }
    const bool added = DocumentOperations::AddCaption(*doc, track, time, movePlayhead);
    // The list is read again whether or not a caption was added.
    list_->Reload();
    return added;
}

bool CCaptionLibraryWnd::OnRemoveCaption()
{
    CTDocument* doc = services_.document ? services_.document() : nullptr;
    if (!doc)
        return false;
    // Returns whether anything was removed; without a document it never gets this far.
    const bool removed = SelectionRangeOperations::RemoveAllCaptions(*doc, true);
    list_->Reload();
    return removed;
}
