// Hover marks, cursors and the timeline window's tooltips.
#include "timeline/CTrackViewer.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "model/CTDocument.h"
#include "model/properties/CAudioProperty.h"
#include "timeline/RulerItems.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/CToolTipDlg.h"

#include <QCursor>

namespace {

// Leaves out the element itself: UpdateHover calls this after it has found both hits on the same
// element, so these fields just tell one spot of that element from another.
bool SameHover(const CursorHitInfo& a, const CursorHitInfo& b)
{
    return a.overToggle == b.overToggle && a.property == b.property && a.transition == b.transition &&
           a.cursorKind == b.cursorKind && a.overRows == b.overRows && a.overControlPoint == b.overControlPoint &&
           a.animation == b.animation && a.behavior == b.behavior;
}

} // namespace

void CTrackViewer::HideHoverTip()
{
    if (services_.tipWindow && services_.tipWindow->isPending())
        services_.tipWindow->HideTipWindow();
}

void CTrackViewer::Unmark()
{
    if (document_)
        document_->SetDragging(0);
}

// Runs for moves without the left button. The cases are tried in order of precedence: ruler, empty
// space, clip that is not editable, animation bar, rows and volume points, then the clip itself.
// Each of them returns, so an earlier case wins over those below it.
void CTrackViewer::UpdateHover(QPoint pt)
{
    if (!document_)
        return;
    auto clear = [&] {
        HideHoverTip();
        Unmark();
        lastHover_ = CursorHitInfo();
        justDropped_.reset();
    };
    if (pt.y() < CDpiHelper::ScaleYStep(kRulerHeight)) {
        clear();
        return;
    }
    const QPoint q = DocumentPoint(pt);
    CTElement* hit = document_->HitTest(q);
    if (!hit || dynamic_cast<CTContainer*>(hit)) {
        clear();
        update();
        return;
    }
    if (!hit->IsEditable()) {
        clear();
        return;
    }
    CursorHitInfo s;
    hit->GetCursorHit(q, s);
    if (!s.element) {
        clear();
        update();
        return;
    }
    // Unmark comes first so that the mark does not stay on the clip the pointer has left. A clip
    // just dropped stays unmarked while the pointer rests on it: after dropping A, hovering A sets
    // no mark, hovering B forgets A and marks B, and going back to A marks it.
    auto mark = [&] {
        Unmark();
        if (s.element == justDropped_.lock())
            return;
        justDropped_.reset();
        s.element->SetDragging(1);
    };
    if (s.animation) {
        HideHoverTip();
        mark();
        SetCursorKind(s.cursorKind);
        lastHover_ = s;
        return;
    }
    if ((s.overRows && s.cursorKind == 0) || s.overControlPoint) {
        HideHoverTip();
        mark();
        SetCursorKind(0);
        lastHover_ = s;
        return;
    }
    // lastHover_ must still hold the previous hit when SameHover runs; storing s earlier would
    // make the two equal, and no new tooltip would come up within the clip.
    if (s.element == lastHover_.element) {
        mark();
        SetCursorKind(s.cursorKind);
        if (s.cursorKind == 0) {
            // The same place shows its tooltip once.
            if (!SameHover(s, lastHover_)) {
                HideHoverTip();
                ShowHoverTip(s, q);
            }
        } else {
            HideHoverTip();
        }
        lastHover_ = s;
        update();
        return;
    }
    HideHoverTip();
    mark();
    SetCursorKind(s.cursorKind);
    lastHover_ = s;
    if (s.cursorKind == 0)
        ShowHoverTip(s, q);
    update();
}

// Expects a document point, as UpdateHover has already converted the mouse position. The filter
// toggle's text wins over the hit's own tooltip, and the element's general text is the last
// choice.
void CTrackViewer::ShowHoverTip(const CursorHitInfo& s, QPoint documentPoint)
{
    if (!services_.tipWindow || menuOpen_ || !s.element)
        return;
    QString text;
    if (s.overToggle)
        text = s.element->RowsShown()
                   ? LoadLangString(QStringLiteral("MediaElement"), QStringLiteral("IDS_MEDIA_ELEMENT_HIDE_FILTER"),
                                    QStringLiteral("Hide Filters"))
                   : LoadLangString(QStringLiteral("MediaElement"), QStringLiteral("IDS_MEDIA_ELEMENT_SHOW_FILTER"),
                                    QStringLiteral("Show Filters"));
    else if (!s.tooltip.isEmpty())
        text = s.tooltip;
    else
        text = s.element->GetTooltipText();
    if (text.isEmpty())
        return;
    // Back to window coordinates: take the scroll off and add the ruler. Document point (500, 100)
    // with scroll (200, 40) becomes (300, 60 + r).
    const int r = CDpiHelper::ScaleYStep(kRulerHeight);
    const QPoint client(documentPoint.x() - document_->GetScrollX(), documentPoint.y() - document_->GetScrollY() + r);
    const QPoint at = mapToGlobal(client) + QPoint(CDpiHelper::ScaleX(20), 0);
    services_.tipWindow->SetTipText(QString(), text);
    services_.tipWindow->ShowTipWindow(at, 1, 500, 4000);
}

void CTrackViewer::leaveEvent(QEvent*)
{
    const bool tipUp = services_.tipWindow && services_.tipWindow->isPending();
    if (tipUp) {
        const TRect v = GetViewRect();
        const QRect view(mapToGlobal(QPoint(v.left, v.top)), QSize(v.Width(), v.Height()));
        // The pointer went onto the tooltip, which lies over the tracks.
        if (view.contains(QCursor::pos())) {
            update();
            return;
        }
    }
    HideHoverTip();
    Unmark();
    update();
}

// The point is in window coordinates. With a null anchor the tip stays at the point even near the
// screen's lower edge; follow moves a visible tip without hiding it, which suits the repeated
// calls of a drag.
void CTrackViewer::ShowTipAt(const QString& text, QPoint pt, const TRect* anchor, bool follow)
{
    CToolTipDlg* tip = services_.sharedTip;
    if (!tip)
        return;
    tip->SetTipText(text);
    const int h = tip->tipSize().height();
    QPoint screen = mapToGlobal(pt);
    const QRect monitor = CToolTipDlg::MonitorRectAt(screen);
    // QRect::bottom is one less than the true edge, hence the + 1. With a monitor from 0 to 1080,
    // a tip 30 high and a scaled gap of 8, the limit is 1072: a tip at 1042 goes above the anchor,
    // one at 1041 stays.
    if (anchor && screen.y() + h >= monitor.bottom() + 1 - CDpiHelper::ScaleX(8))
        screen = mapToGlobal(QPoint(pt.x(), anchor->top - h - CDpiHelper::ScaleX(8)));
    if (follow && tip->isVisible()) {
        tip->MoveTo(screen);
        return;
    }
    tip->hide();
    tip->ShowAt(screen);
}

void CTrackViewer::ShowTip(const QString& text, QPoint documentPoint)
{
    if (!document_)
        return;
    const int r = CDpiHelper::ScaleYStep(kRulerHeight);
    ShowTipAt(text, QPoint(documentPoint.x() - document_->GetScrollX(), documentPoint.y() - document_->GetScrollY() + r),
              nullptr, false);
}

void CTrackViewer::ShowSelectionTip(bool follow)
{
    if (!document_ || !services_.sharedTip)
        return;
    const CTimelineMarkerItem* playhead = document_->GetPlayheadItem();
    const CTimelineMarkerItem* left = document_->GetLeftMarker();
    const CTimelineMarkerItem* right = document_->GetRightMarker();
    if (!playhead || !left || !right || playhead->pressed)
        return;
    using RulerItems::Kind;
    const CTimelineMarkerItem* item = left->pressed ? left : right->pressed ? right : nullptr;
    if (!item) {
        services_.sharedTip->hide();
        return;
    }
    const Kind kind = item == left ? Kind::SelectionStart : Kind::SelectionEnd;
    // The markers may be crossed during the drag and are put in order at the release, so the
    // length is taken as a distance: 5.0 and 3.0 give 2.0 either way.
    const double duration = left->time - right->time >= 1e-6 ? left->time - right->time : right->time - left->time;
    const TRect head = RulerItems::HeadRect(kind, item->viewX, RulerItems::PictureSize(RulerItems::PictureOf(kind)));
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QPoint at(origin.x() + (kind == Kind::SelectionStart ? head.right : head.left),
                    origin.y() - CDpiHelper::ScaleY(40));
    CToolTipDlg* tip = services_.sharedTip;
    tip->SetTipText(RulerItems::TooltipText(kind, item->time, duration));
    if (follow && tip->isVisible()) {
        tip->MoveTo(at);
        return;
    }
    tip->hide();
    tip->ShowAt(at);
}

void CTrackViewer::ShowVolumeTips(const ElementPtr& e, const CAudioControlPoint* point,
                                  const CAudioControlPoint* segmentLeft, const CAudioControlPoint* segmentRight)
{
    CToolTipDlg* a = services_.volumeTipA;
    CToolTipDlg* b = services_.volumeTipB;
    if (!a || !b || !document_)
        return;
    const TRect v = GetViewRect();
    const int r = CDpiHelper::ScaleYStep(kRulerHeight);
    auto place = [&](CToolTipDlg* tip, const CAudioControlPoint& p) {
        // A point in the trimmed-off part of the source gets no tip; the tolerance keeps one that
        // lies exactly on the trim edge.
        if (p.timestamp < e->GetSourceBegin() - 1e-6 || p.timestamp > e->GetSourceEnd() + 1e-6)
            return false;
        // Without the clamp a negative percent would turn into a huge number in the unsigned cast.
        tip->SetTipText(QString::asprintf("%u%%", unsigned(std::max(p.percent, 0))));
        const TRect E = e->GetRect();
        const int width = tip->tipSize().width();
        // The point's position counts from the start of the source, so the trimmed part is taken
        // off. Clip left 300, insets 5 and 3, point 120, source begin 40 and scroll 100 give 288.
        int x = E.left + CDpiHelper::ScaleX(5) + CDpiHelper::ScaleX(3) + p.position.x() - e->GetSourceBeginX() -
                document_->GetScrollX();
        const int y = E.top + CDpiHelper::ScaleX(5) + CDpiHelper::ScaleY(9) + p.position.y() - document_->GetScrollY() + r;
        // A point left of the view puts the tip wholly outside, ending at the window's left edge;
        // one past the right is pulled inside. View width 1000 and tip width 40 give 957 with a
        // gap of 3.
        if (x < 0)
            x = -width;
        else if (x > v.Width())
            x = v.Width() - width - CDpiHelper::ScaleX(3);
        tip->ShowAt(mapToGlobal(QPoint(x, y)));
        return true;
    };
    if (e && point) {
        place(a, *point);
        return;
    }
    if (e && segmentLeft) {
        place(a, *segmentLeft);
        if (segmentRight)
            place(b, *segmentRight);
        return;
    }
    a->hide();
    b->hide();
}
