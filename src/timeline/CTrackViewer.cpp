/*
 * Shows a document's tracks, ruler and markers, and connects the document to a timeline that
 * converts between time and pixels. It registers as the document's viewer and observer, and
 * answers notices with a new layout, a repaint or both. Horizontal scrolling and wheel steps are
 * passed to the owner through service callbacks, while vertical scrolling is handled here by the
 * scroll bar. The scroll helpers work out a wanted position and leave the final limits to
 * SetVerticalScroll. Track heights must therefore be up to date in the document before those
 * helpers run.
 */
#include "timeline/CTrackViewer.h"

#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "document/CDocking.h"
#include "model/CTDocument.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CPropertyLayer.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/RulerItems.h"
#include "timeline/TimelineDrawingHelpers.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoScrollControl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using KerboTimeline::CTimeline;
using KerboTimeline::ITimelineUnit;

CTrackViewer::CTrackViewer(std::shared_ptr<CTDocument> document, TrackViewerServices services, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoTrackViewer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);

    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("TrackViewerScroll"));
    CXeScrollBarBase::ScrollInfo info;
    // With the page as large as the range there is nothing to scroll until SetVerticalScroll
    // stores the real heights.
    info.range = std::make_pair(0, 100);
    info.page = 100u;
    info.pos = 0;
    info.disableNoScroll = true;
    scrollBar_->SetScrollInfo(info, true);
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, [this](int code, int pos) { OnVScroll(code, pos); });

    if (document_) {
        // Registration comes before the timeline is created, so the conversion methods have to
        // cope with a null timeline_.
        document_->SetViewer(this);
        document_->Attach(this);
    }

    dropTarget_ = new CDropTargetEx(this);
    dropTarget_->onEnter = [this](QDragEnterEvent* e) { return OnDropEnter(e); };
    dropTarget_->onOver = [this](QDragMoveEvent* e) { return OnDropOver(e); };
    dropTarget_->onDrop = [this](QDropEvent* e) { return OnDropExecute(e); };
    dropTarget_->onLeave = [this] { OnDropLeave(); };
    dropTarget_->Register(this);

    int status = 0;
    auto timeline = KerboTimeline::CreateTimeline(QString::fromLatin1(kTimelineName), &status);
    if (timeline) {
        SetTimeline(timeline);
        // Remembers that this window made the named timeline, so that the destructor removes only
        // a name it created.
        ownsTimelineName_ = true;
        int level = 60;
        if (services_.options) {
            // The lock ends with this block, so Init, which receives the zoomApplied callback,
            // does not run while the options are held.
            COptionsGroupLock<CGenericOptions> generic(services_.options->GetGenericOptions());
            if (CGenericOptions* g = generic.Get()) {
                // The unsigned cast turns a negative value into a huge one, so a single test
                // covers both ends: 40 stays 40, while 100 and -1 both become 99. The corrected
                // value is written back to the options as well.
                const unsigned stored = unsigned(g->timelineZoomFactor);
                if (stored >= 100)
                    g->timelineZoomFactor = 99;
                level = int(std::min(stored, 99u));
            }
        }
        timeline_->Init(services_.zoomApplied, 100, level, true);
    }
}

CTrackViewer::~CTrackViewer()
{
    if (document_)
        document_->Detach(this);
    // Another window may have become the viewer in the meantime, and its registration must stay.
    if (document_ && document_->GetViewer() == this)
        document_->SetViewer(nullptr);
    if (ownsTimelineName_ && timeline_)
        CFrameRateTable::Instance().RemoveTimeline(QString::fromLatin1(kTimelineName), timeline_.get());
}

void CTrackViewer::Notify(CObservable*, CObserverNotificationData* data)
{
    if (!data || !document_)
        return;
    switch (data->code) {
    case Notification::TimelineRelayout:
        // The layout comes first because the marker and alignment steps work from the new
        // positions. The scroll is relative: a position of 300 with a scrollBy of 40 asks for 340.
        Layout();
        if (services_.scrollTo)
            services_.scrollTo(document_->GetScrollX()
                               + Notification::read<Notification::Payload::TimelineRelayout>(*data).scrollBy);
        document_->UpdateMarkerPositions();
        document_->RebuildAlignments();
        document_->AfterResize(1);
        update();
        break;
    case Notification::TimelineChanged:
    case Notification::DocumentReset:
        // Tracks, elements or the length changed, or the project was
        // replaced: the window lays out and shows it now, whether or not
        // some other observer asks for it.
        Layout();
        document_->UpdateMarkerPositions();
        update();
        break;
    default:
        // Every other change of the document may change what the tracks
        // show (a text's label, a caption, a selection, a playhead): one
        // coalesced repaint.
        update();
        break;
    }
}

// Returns true only when the playhead moved to the right and stayed in view without a scroll
// request. Every other case returns false, including a stop, a missing playhead and a move within
// the same pixel.
bool CTrackViewer::OnPlaybackPosition(int frame, bool stopped)
{
    CTimelineMarkerItem* head = document_ ? document_->GetPlayheadItem() : nullptr;
    if (stopped || !head)
        return false;
    const int before = head->x;
    // The frame number becomes seconds here: frame 90 at 30 frames per second is 3.0.
    document_->SetPlayheadTime(double(frame) / GetFrameRate());
    const int x = head->x;
    // When zoomed out, several frames share one pixel, so the head often stays where it is while
    // the time still advances.
    if (x == before) {
        update(); // the time text only
        return false;
    }
    // A move to the left means playback jumped back, so the view returns to the start.
    if (x < before) {
        if (services_.scrollTo)
            services_.scrollTo(0);
        update();
        return false;
    }
    const int left = document_->GetScrollX();
    const bool held = services_.scrollBarPressed && services_.scrollBarPressed();
    // Positions are in document pixels. With a left edge of 1000 and a width of 800, x from 1001
    // to 1799 counts as visible and 1800 makes the view jump. While the user holds the scroll bar
    // the view is left alone.
    if (!held && (x >= left + width() || x <= left)) {
        // The playhead becomes the left edge.
        if (services_.scrollTo)
            services_.scrollTo(x);
        update();
        return false;
    }
    update();
    return true;
}

void CTrackViewer::RepaintWaveform(std::int32_t elementId)
{
    const ElementPtr e = document_ ? document_->FindById(elementId) : nullptr;
    if (!e)
        return;
    TRect r = e->GetViewRect();
    if (const CPropertyController* c = e->GetController()) {
        int layers = 0;
        // Counts only layers that have properties. When the rows are shown, 17 scaled pixels for
        // each such layer are cut from the bottom, so two layers remove 34 before scaling and the
        // rows are not repainted.
        for (const LayerPtr& layer : c->GetLayers())
            layers += layer && !layer->GetProperties().empty() ? 1 : 0;
        if (layers)
            r.bottom -= c->rowsShown ? CDpiHelper::ScaleYStep(17) * layers : 0;
    }
    // The area grows by one scaled pixel on each side to take in the element's border.
    QRect area(r.left - CDpiHelper::ScaleX(1), r.top - CDpiHelper::ScaleY(1), r.Width() + 2 * CDpiHelper::ScaleX(1),
               r.Height() + 2 * CDpiHelper::ScaleY(1));
    // An element scrolled partly under the ruler must not cause the ruler to be repainted. If it
    // lies wholly under it, the area becomes empty.
    area.setTop(std::max(area.top(), CDpiHelper::ScaleYStep(kRulerHeight)));
    update(area);
}

double CTrackViewer::GetFrameRate() const
{
    return KerboTimeline::CurrentTimelineFps();
}

TRect CTrackViewer::GetViewRect() const
{
    return TRect(0, CDpiHelper::ScaleYStep(kRulerHeight), width(), height());
}

void CTrackViewer::Invalidate(const TRect& rect, bool)
{
    // An empty rectangle stands for the whole window. update() only queues the paint, so several
    // calls merge into one.
    if (rect.IsEmpty())
        update();
    else
        update(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

double CTrackViewer::PixelsToTime(int x, bool nearest) const
{
    const auto unit = timeline_ ? timeline_->GetUnit() : nullptr;
    // A negative x has to stop here, since the cast to an unsigned type would turn it into a huge
    // position.
    if (!unit || x < 0)
        return 0.0;
    return unit->PixelToTime(uint64_t(x), nearest);
}

double CTrackViewer::XToTimeExact(int x) const
{
    const auto unit = timeline_ ? timeline_->GetUnit() : nullptr;
    if (!unit || x < 0)
        return 0.0;
    return unit->PixelToTimeRaw(uint64_t(x));
}

// The selector picks the zoom to measure at: 0 the coarsest stop, 1 the current unit, 2 the finest
// stop. Any other value gives 0, as does a missing unit.
int CTrackViewer::TimeToPixels(double time, bool nearest, int unitSelector) const
{
    if (!timeline_)
        return 0;
    std::shared_ptr<ITimelineUnit> unit;
    switch (unitSelector) {
    case 0: unit = timeline_->GetCoarsestStopUnit(); break;
    case 1: unit = timeline_->GetUnit(); break;
    case 2: unit = timeline_->GetFinestStopUnit(); break;
    default: return 0;
    }
    if (!unit)
        return 0;
    // Moves the time to the closer of its two neighbouring frames before converting. At 30 fps a
    // time of 0.06 lies between 0.0333 and 0.0667 and becomes 0.0667; an exact tie takes the later
    // frame. The 0.01 keeps a time just under a frame through rounding from falling to the frame
    // before.
    if (nearest) {
        const double fps = GetFrameRate();
        const double f = std::floor(time * fps + 0.01) / fps;
        const double n = f + 1.0 / fps;
        time = (n - time > time - f) ? f : n;
    }
    return int(uint32_t(unit->TimeToPixel(time, nearest)));
}

int CTrackViewer::SnapX(int x) const
{
    const auto unit = timeline_ ? timeline_->GetUnit() : nullptr;
    // Without a unit the position comes back unchanged, unlike the time conversions, which return
    // 0.
    if (!unit || x < 0)
        return x;
    return int(unit->SnapPixelToFrame(uint64_t(x)));
}

double CTrackViewer::GetTimelineScale() const
{
    const auto unit = timeline_ ? timeline_->GetUnit() : nullptr;
    // The fallback is one frame per pixel, which a caller can still divide by.
    return unit ? unit->GetFramesPerPixel() : 1.0;
}

void CTrackViewer::Layout()
{
    if (document_)
        document_->Layout(GetViewRect());
}

int CTrackViewer::ScrollPos() const
{
    return scrollBar_->GetPos();
}

// This is the upper end of the bar's range, which SetVerticalScroll sets to the content height.
// The last reachable position is this value minus the page.
int CTrackViewer::ScrollMax() const
{
    int lo = 0, hi = 0;
    scrollBar_->GetRange(&lo, &hi);
    return hi;
}

int CTrackViewer::ViewHeight() const
{
    return GetViewRect().Height();
}

void CTrackViewer::SetVerticalScroll(int pos)
{
    const int H = document_ ? document_->GetHeight() : 0;
    const int h = ViewHeight();
    // The bottom limit is applied before the zero limit. With a content of 1000 and a view of 400,
    // a wish for 700 becomes 600; with a content of 300 the first step gives -100 and the second
    // makes it 0.
    if (pos + h > H)
        pos = H - h;
    pos = std::max(pos, 0);
    int lo = 0, hi = 0;
    scrollBar_->GetRange(&lo, &hi);
    // The bar and the document's scroll are written together, and only if the range, page or
    // position differs, so repeated calls cost little.
    if (lo != 0 || hi != H || int(scrollBar_->page()) != h || scrollBar_->GetPos() != pos) {
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, H);
        info.page = unsigned(std::max(h, 0));
        info.pos = pos;
        info.disableNoScroll = true;
        scrollBar_->SetScrollInfo(info, true);
        if (document_)
            document_->SetScroll(document_->GetScrollX(), pos);
    }
    scrollBar_->setVisible(H > h);
}

void CTrackViewer::OnVScroll(int code, int pos)
{
    setFocus(Qt::OtherFocusReason);
    const int P = scrollBar_->GetPos();
    const int page = int(scrollBar_->page());
    // M is the last position that still fills the page: a range of 1000 with a page of 400 gives
    // 600.
    const int M = ScrollMax() - page;
    int next = P;
    switch (code) {
    case CXeScrollBarBase::SB_LINEUP: next = P - CDpiHelper::ScaleY(20); break;
    case CXeScrollBarBase::SB_LINEDOWN: next = P + CDpiHelper::ScaleY(20); break;
    case CXeScrollBarBase::SB_PAGEUP: next = P - page; break;
    case CXeScrollBarBase::SB_PAGEDOWN: next = P + page; break;
    case CXeScrollBarBase::SB_THUMBPOSITION:
    case CXeScrollBarBase::SB_THUMBTRACK: next = pos; break;
    case CXeScrollBarBase::SB_TOP: next = 0; break;
    case CXeScrollBarBase::SB_BOTTOM: next = M; break;
    default: break;
    }
    // The zero limit is applied last, so content shorter than the page, where M is negative, ends
    // at 0.
    next = std::max(std::min(next, M), 0);
    scrollBar_->SetPos(next, true);
    if (document_)
        document_->SetScroll(document_->GetScrollX(), next);
    update();
    // Called after the document has its new scroll position, because the track headers read it
    // from there when they paint.
    if (services_.headersScrolled)
        services_.headersScrolled();
}

// Sends one step for each full 120 units, Qt's value for one wheel notch, and then a single
// closing call with 8. A delta of -300 sends step 1 twice, drops the remaining 60 and closes; a
// delta below 120 sends nothing.
void CTrackViewer::OnMouseWheel(int delta, Qt::KeyboardModifiers keys)
{
    const int step = delta > 0 ? 0 : 1;
    int left = std::abs(delta);
    bool sent = false;
    while (left >= 120) {
        if (services_.wheelStep)
            services_.wheelStep(step, keys);
        left -= 120;
        sent = true;
    }
    if (sent && services_.wheelStep)
        services_.wheelStep(8, keys);
}

void CTrackViewer::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->angleDelta().y(), event->modifiers());
    event->accept();
}

void CTrackViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (width() < 1 || height() < 1)
        return;
    // The old position and bar height must be read before setGeometry changes the bar.
    const int p = scrollBar_->GetPos();
    const int h0 = scrollBar_->height();
    const TRect v = GetViewRect();
    const int barWidth = CDpiHelper::ScaleXStep(17);
    scrollBar_->setGeometry(v.right - barWidth, CDpiHelper::ScaleYStep(kRulerHeight), barWidth, v.Height());
    // The document gets its new height first, because SetVerticalScroll takes its limits from it.
    if (document_)
        document_->SetHeight(document_->GetRequiredHeight(v));
    // Keeps the bottom edge of the view in place. Position 200 with an old height of 400 ends at
    // 600, so a new height of 300 needs position 300.
    SetVerticalScroll(p + h0 - v.Height());
    Layout();
    update();
}

void CTrackViewer::ScrollAfterTrackAdded()
{
    if (!document_)
        return;
    const int H = document_->GetHeight();
    const int h = ViewHeight();
    // T is the content height without a virtual first track, so H - T below is that track's
    // height. With a content of 1000, a view of 400 and a virtual track of 100, the view moves to
    // 100 less 15 scaled pixels. With no virtual track the result is negative and
    // SetVerticalScroll makes it 0.
    int T = H;
    if (TrackPtr first = document_->GetTrack(0); first && first->isVirtual)
        T = H - first->GetHeight();
    int pos;
    if (h >= H)
        pos = 0;
    else if (T < h)
        pos = H - h;
    else
        pos = H - T - CDpiHelper::ScaleY(15);
    SetVerticalScroll(pos);
}

void CTrackViewer::ScrollAfterTrackInserted(bool keep, int height)
{
    const int P = ScrollPos();
    if (keep) {
        // Setting the same position again is still useful, as it gives the bar the new content
        // height.
        SetVerticalScroll(P);
        return;
    }
    const int H = document_ ? document_->GetHeight() : 0;
    SetVerticalScroll(std::min(H - ViewHeight(), P + height));
}

void CTrackViewer::ScrollKeepBottom()
{
    const int H = document_ ? document_->GetHeight() : 0;
    // The bar still holds the content height from before the change, and this method depends on
    // that. An old height of 800, a new one of 900 and a position of 200 give 300, so the distance
    // to the bottom stays the same.
    const int M0 = ScrollMax();
    SetVerticalScroll(std::min(H - ViewHeight(), std::max(0, H + ScrollPos() - M0)));
}

void CTrackViewer::ScrollByHeightChange(int delta)
{
    const int H = document_ ? document_->GetHeight() : 0;
    SetVerticalScroll(std::min(std::max(ScrollPos() + delta, 0), H - ViewHeight()));
}

void CTrackViewer::ScrollAfterPropertyRows(int kind, int amount)
{
    if (kind == 0 || !document_)
        return;
    const int H = document_->GetHeight();
    const int h = ViewHeight();
    int F = ScrollPos();
    if (document_->GetElementWithPropertyRows()) {
        // G is the height needed without the property rows, but at least the window height. With a
        // view of 400, tracks of 700 and a content of 760, kinds 2 and 3 scroll down by 60. Kind 4
        // moves by the given amount instead, and other kinds keep the position apart from the
        // limits.
        const int G = std::max(h, document_->GetTracksHeight());
        if (G < H) {
            if (kind == 2 || kind == 3)
                F += H - G;
            else if (kind == 4)
                F += amount;
        }
    }
    SetVerticalScroll(std::min(H - h, std::max(F, 0)));
}

bool CTrackViewer::SelectionHasImageProperty() const
{
    if (!document_)
        return false;
    ElementList selected;
    document_->CollectSelected(selected);
    for (const ElementPtr& e : selected)
        if (e && e->HasImageProperty())
            return true;
    return false;
}

QCursor CTrackViewer::CursorForKind(int kind)
{
    switch (kind) {
    case 1: return QCursor(Qt::PointingHandCursor);
    case 2: return QCursor(Qt::SizeHorCursor);
    case 3: return QCursor(Qt::SizeVerCursor);
    case 4: return QCursor(Qt::SplitHCursor);
    case 5: return QCursor(Qt::ForbiddenCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

void CTrackViewer::SetCursorKind(int kind)
{
    if (kind < 0 || kind > 5)
        kind = 0;
    // Skips the setCursor call when the kind is unchanged. This works only while cursorKind_
    // matches the cursor really set, so changes should go through here.
    if (kind == cursorKind_)
        return;
    cursorKind_ = kind;
    setCursor(CursorForKind(kind));
}

void CTrackViewer::paintEvent(QPaintEvent* event)
{
    const QRect u = event->rect();
    if (u.isEmpty())
        return;
    // One off-screen picture of the update rectangle, then one copy.
    QImage buffer(u.size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(devicePixelRatio());
    buffer.fill(themeColor(CColorScheme::TrackViewerBack()));
    {
        QPainter p(&buffer);
        // Lets PaintArea draw in widget coordinates: with an update rectangle at (100, 50), that
        // point lands at the buffer's origin.
        p.translate(-u.topLeft());
        PaintArea(p, u);
    }
    QPainter screen(this);
    screen.drawImage(u.topLeft(), buffer);
}

void CTrackViewer::PaintArea(QPainter& p, const QRect& update)
{
    // QRect::right() is the last pixel inside, while TRect uses an exclusive right edge, so the
    // edges are built from left plus width.
    const TRect u(update.left(), update.top(), update.left() + update.width(), update.top() + update.height());
    const TRect a = GetViewRect();
    const TRect i = a.Intersected(u);
    if (!i.IsEmpty()) {
        p.fillRect(QRect(i.left, i.top, i.Width(), i.Height()), themeColor(CColorScheme::TrackViewerBack()));
        if (document_) {
            p.save();
            // The clip keeps tracks that are scrolled upwards from being drawn over the ruler.
            p.setClipRect(QRect(i.left, i.top, i.Width(), i.Height()));
            document_->Draw(p, QPoint(0, 0));
            p.restore();
        }
    }
    // The band is painted before the ruler, so the ruler covers any part of it that reaches above
    // the tracks.
    PaintRubberBand(p, u);
    PaintRuler(p, u);

    if (document_) {
        const int sx = document_->GetLeftMarker() ? document_->GetLeftMarker()->viewX : 0;
        const int ex = document_->GetRightMarker() ? document_->GetRightMarker()->viewX : 0;
        // A missing marker counts as 0. With both missing, the rectangle runs from 1 to 0, is
        // empty and draws nothing.
        const TRect s(sx + 1, a.top, ex, a.bottom);
        if (!s.IsEmpty() && s.Intersects(u))
            TimelineDrawing::FillMarker(&p, s, kSelectionOverlayColor, kSelectionOverlayAlpha);

        using RulerItems::Kind;
        // The order decides what lies on top: the time text comes first, then the two selection
        // markers, and the playhead covers them all.
        if (document_->GetPlayheadItem())
            RulerItems::DrawTimeText(p, *document_->GetPlayheadItem(), u);
        if (document_->GetLeftMarker())
            RulerItems::Draw(p, Kind::SelectionStart, *document_->GetLeftMarker(), u, a);
        if (document_->GetRightMarker())
            RulerItems::Draw(p, Kind::SelectionEnd, *document_->GetRightMarker(), u, a);
        if (document_->GetPlayheadItem())
            RulerItems::Draw(p, Kind::Playhead, *document_->GetPlayheadItem(), u, a);

        // The guide lines of the points an edge is docked or snapping to.
        const QColor accent = themeColor(CColorScheme::TimelineAccent());
        for (const CAlignment& point : document_->GetAlignmentManager().Points()) {
            if (!CDockingSnapper::IsHighlighted(point))
                continue;
            // Alignment points are in document pixels. A point at 500 with a scroll of 200 gives
            // 300, and the guide fills the pixels 299 and 300.
            const int x = point.x - document_->GetScrollX();
            p.fillRect(QRect(x - 1, u.top, 2, u.Height()), accent);
        }
    }
}

void CTrackViewer::PaintRuler(QPainter& p, const TRect& u)
{
    const int r = CDpiHelper::ScaleYStep(kRulerHeight);
    const TRect band(0, 0, width(), r);
    const TRect i = band.Intersected(u);
    if (i.IsEmpty())
        return;
    p.fillRect(QRect(i.left, i.top, i.Width(), i.Height()), themeColor(CColorScheme::TrackViewerHeaderBack()));
    const int one = CDpiHelper::ScaleYStep(1);
    // Only the lowest 30 scaled pixels of the ruler hold the tick scale; the strip above keeps the
    // plain header colour.
    const TRect scale(0, r - CDpiHelper::ScaleYStep(30), width(), r);
    p.fillRect(QRect(i.left, scale.top, i.Width(), scale.Height()), themeColor(CColorScheme::TrackViewerHeaderBand()));
    const QColor separator = themeColor(CColorScheme::TrackSeparator());
    p.fillRect(QRect(i.left, scale.top - one, i.Width(), one), separator);
    p.fillRect(QRect(i.left, scale.bottom - one, i.Width(), one), separator);
    if (timeline_ && document_) {
        // The ruler draws with its origin at the update rectangle's left.
        p.save();
        p.translate(u.left, 0);
        timeline_->DrawRuler(&p, u, scale, document_->GetScrollX());
        p.restore();
    }
    if (document_ && document_->GetLeftMarker() && document_->GetRightMarker()) {
        const int sx = document_->GetLeftMarker()->viewX;
        const int ex = document_->GetRightMarker()->viewX;
        // Drawn after the ticks so that it stays visible over them. An empty or reversed range
        // draws no strip.
        if (ex > sx)
            p.fillRect(QRect(sx, scale.bottom - CDpiHelper::ScaleYStep(3), ex - sx, CDpiHelper::ScaleYStep(3)),
                       platform::colorFromColorref(kSelectionStripColor));
    }
}

void CTrackViewer::PaintRubberBand(QPainter& p, const TRect& u)
{
    if (band_.IsEmpty() || !document_)
        return;
    // The band is stored in document coordinates that start below the ruler. An x of 500 with a
    // scroll of 200 becomes 300, and y also has the ruler height added.
    const TRect k = band_.Offset(-document_->GetScrollX(),
                                 -document_->GetScrollY() + CDpiHelper::ScaleYStep(kRulerHeight));
    if (!k.Intersects(u))
        return;
    const QColor accent = themeColor(CColorScheme::TimelineAccent());
    // The inside is filled with a translucent accent so that the elements show through, and the
    // four edges follow in the plain accent colour.
    p.fillRect(QRect(k.left, k.top, k.Width(), k.Height()), themeColor(CColorScheme::TimelineAccent(), 30));
    const int t = CDpiHelper::ScaleXStep(1);
    p.fillRect(QRect(k.left, k.top, k.Width(), t), accent);
    p.fillRect(QRect(k.left, k.top, t, k.Height()), accent);
    p.fillRect(QRect(k.left, k.bottom - 1, k.Width(), t), accent);
    p.fillRect(QRect(k.right, k.top, t, k.Height()), accent);
}
