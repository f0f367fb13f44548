/*
 * Turns a mouse position or a view x into new places for the playhead and the two selection
 * markers. A drag step finds the snapped document x, changes the document's width or scroll if
 * that x needs it, and then hands a view x to one of the single moves, which place the marker and
 * report what to repaint. The width changes before the scroll, because the scroll range is worked
 * out from the width. The marker is placed last, because its view x depends on the scroll that
 * resulted.
 */
#include "model/MarkerDrags.h"

#include "core/CDpiHelper.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"

#include <algorithm>
#include <cstdlib>

namespace MarkerDrags {

namespace {

// The marker groupings: which markers share the playhead's x.
constexpr int kAllTogether = 7;
constexpr int kPlayheadOnStart = 5;
constexpr int kPlayheadOnEnd = 6;

bool playheadOnStart(int grouping)
{
    return grouping == kPlayheadOnStart || grouping == kAllTogether;
}

bool playheadOnEnd(int grouping)
{
    return grouping == kPlayheadOnEnd || grouping == kAllTogether;
}

// The marker's own move to a view x: its document x, its handle and the
// frame time of that x.
void placeAt(const CTDocument& doc, CTimelineMarkerItem& m, int viewX)
{
    // The time is taken from the clamped document x, so it must come after this line. With a
    // scroll of 300, view x 50 gives document x 350.
    m.x = std::max(0, viewX + doc.GetScrollX());
    m.PlaceAtViewX(viewX);
    if (IViewer* viewer = doc.GetViewer())
        m.time = viewer->PixelsToTime(m.x, true);
}

// Laid out again from its time after a scroll.
void placeFromTime(const CTDocument& doc, CTimelineMarkerItem& m)
{
    // The time is the fixed value here and x follows from it, so repeated scrolling adds no
    // rounding drift to the time.
    IViewer* viewer = doc.GetViewer();
    m.x = viewer ? viewer->TimeToPixels(m.time, true, 1) : 0;
    m.PlaceAtViewX(m.x - doc.GetScrollX());
}

TRect playheadRects(const CTimelinePlayheadItem& p)
{
    return p.rect.United(p.labelRect);
}

// After a scroll everything below the ruler and the ruler itself repaint.
TRect wholeArea(const CTDocument& doc)
{
    TRect r = doc.GetViewer() ? doc.GetViewer()->GetClientArea() : TRect();
    r.top = 0;
    return r;
}

void sendScroll(CTDocument& doc, const Drag& drag, int scrollX)
{
    if (drag.sendScroll) {
        drag.sendScroll(scrollX);
        return;
    }
    const int page = doc.GetViewer() ? doc.GetViewer()->GetClientArea().Width() : 0;
    // A document narrower than the page would give a negative limit, and std::clamp needs a low
    // bound no greater than its high one. A width of 2000 with a page of 800 allows scrolls from 0
    // to 1200.
    const int most = std::max(0, doc.GetWidth() - page);
    doc.SetScroll(std::clamp(scrollX, 0, most), doc.GetScrollY());
    doc.UpdateMarkerPositions();
}

// Only the document's own width: the tracks follow at the next layout.
void widenTo(CTDocument& doc, int width)
{
    doc.CTElement::SetWidth(width);
}

void relayout(const CTDocument& doc)
{
    if (IViewer* viewer = doc.GetViewer())
        viewer->Invalidate(TRect(), false);
}

enum class Which { Playhead, Start, End };

CTimelineMarkerItem* markerOf(const CTDocument& doc, Which which)
{
    switch (which) {
    case Which::Playhead: return doc.GetPlayheadItem();
    case Which::Start: return doc.GetLeftMarker();
    case Which::End: return doc.GetRightMarker();
    }
    return nullptr;
}

bool moveMarker(CTDocument& doc, Which which, bool keepScroll, int viewX, TRect* out)
{
    switch (which) {
    case Which::Playhead: MovePlayheadMarker(doc, keepScroll, viewX, out); return true;
    case Which::Start: return MoveSelectionStartMarker(doc, keepScroll, viewX, out);
    case Which::End: return MoveSelectionEndMarker(doc, keepScroll, viewX, out);
    }
    return false;
}

// The cases of a drag step, the same for the three markers.  False when
// nothing moved or (selection markers) the playhead stayed.
bool dragTo(CTDocument& doc, Which which, const Drag& drag, TRect* out)
{
    CTimelineMarkerItem* marker = markerOf(doc, which);
    IViewer* viewer = doc.GetViewer();
    if (!marker || !viewer || !doc.GetPlayheadItem() || !doc.GetLeftMarker() || !doc.GetRightMarker())
        return false;
    const int s = doc.GetScrollX();
    const int w = doc.GetWidth();
    const TRect client = viewer->GetClientArea();
    const int margin = CDpiHelper::ScaleX(45);
    const int extension = CDpiHelper::ScaleX(90);

    // The start marker adds its grab offset where the other two subtract theirs, so the offset's
    // sign depends on which marker was grabbed.
    int x = which == Which::Start ? drag.mouse.x() + drag.grabOffset + s : drag.mouse.x() - drag.grabOffset + s;
    x = std::max(0, x);
    const int d = viewer->SnapX(x);
    const int e = d - s;

    if (e < client.left) {
        if (s <= 0)
            return false;
        // With scroll 100 and e at -30 the new scroll is 70. When the document is wider than it
        // needs to be, its width shrinks by the same 30 instead and the old scroll is sent again,
        // for the receiver to clamp to the shorter range.
        const int k = std::abs(e);
        int scroll = s - k;
        if (w > doc.GetRequiredWidth(client)) {
            doc.SetWidth(w - k);
            scroll = s;
        }
        sendScroll(doc, drag, scroll);
        return moveMarker(doc, which, false, 0, out);
    }
    // A move to the left within the view needs no new room and no scroll, even inside the right
    // margin.
    if (d < marker->x)
        return moveMarker(doc, which, true, e, out);
    if (e <= client.right - margin) {
        if (w >= d + extension)
            return moveMarker(doc, which, true, e, out);
        widenTo(doc, d + extension);
        sendScroll(doc, drag, s);
        // The scroll is read back rather than reusing e, because the receiver may have clamped
        // what was sent.
        const bool moved = moveMarker(doc, which, false, d - doc.GetScrollX(), out);
        relayout(doc);
        return moved;
    }
    if (d + extension <= w) {
        // Scrolls by the overshoot into the margin: with a right edge of 800, a margin of 45 and e
        // at 775, the view moves on by 20.
        sendScroll(doc, drag, s + std::abs(e - (client.right - margin)));
        return moveMarker(doc, which, false, d - doc.GetScrollX(), out);
    }
    const int widened = d + extension;
    widenTo(doc, widened);
    // The view moves on by as much as the document grew: a width of 1000 with d at 950 and an
    // extension of 90 becomes 1040, so 40 pixels.
    sendScroll(doc, drag, s + std::abs(widened - w));
    const bool moved = moveMarker(doc, which, false, d - doc.GetScrollX(), out);
    relayout(doc);
    return moved;
}

} // namespace

bool DragPlayheadTo(CTDocument& doc, const Drag& drag, TRect* out)
{
    // The step's result is dropped, so true also comes back when nothing moved; out is then left
    // as the caller set it.
    dragTo(doc, Which::Playhead, drag, out);
    return true;
}

bool DragSelectionStartTo(CTDocument& doc, const Drag& drag, TRect* out)
{
    return dragTo(doc, Which::Start, drag, out);
}

bool DragSelectionEndTo(CTDocument& doc, const Drag& drag, TRect* out)
{
    return dragTo(doc, Which::End, drag, out);
}

void MovePlayheadMarker(CTDocument& doc, bool keepScroll, int viewX, TRect* out)
{
    CTimelinePlayheadItem* p = doc.GetPlayheadItem();
    CTimelineMarkerItem* l = doc.GetLeftMarker();
    CTimelineMarkerItem* r = doc.GetRightMarker();
    if (!p || !l || !r)
        return;
    // Only this grouping takes the selection markers along. A playhead sharing its x with just one
    // of them leaves that marker behind.
    const bool together = doc.GetMarkerMode() == kAllTogether;
    auto area = [&] {
        TRect u = playheadRects(*p);
        return together ? u.United(l->rect).United(r->rect) : u;
    };
    const TRect before = area();
    placeAt(doc, *p, viewX);
    if (together) {
        placeAt(doc, *l, viewX);
        placeAt(doc, *r, viewX);
    } else if (!keepScroll) {
        placeFromTime(doc, *l);
        placeFromTime(doc, *r);
    }
    if (out)
        *out = keepScroll ? before.United(area()) : wholeArea(doc);
}

namespace {

// The start marker's and the end marker's moves mirror each other: the
// moved one, the one laid out after a scroll, and whether the playhead
// sits on the moved one.
bool moveSelectionMarker(CTDocument& doc, CTimelineMarkerItem& moved, CTimelineMarkerItem& other, bool playheadOn,
                         bool keepScroll, int viewX, TRect* out)
{
    CTimelinePlayheadItem* p = doc.GetPlayheadItem();
    // Taken before any marker moves, since the old places must be repainted too. The other
    // selection marker stays at its time even when all three share one x.
    const TRect before = playheadOn ? moved.rect.United(playheadRects(*p)) : moved.rect;
    placeAt(doc, moved, viewX);
    if (playheadOn)
        placeAt(doc, *p, viewX);
    else if (!keepScroll)
        placeFromTime(doc, *p);
    if (!keepScroll)
        placeFromTime(doc, other);
    if (out) {
        const TRect after = playheadOn ? moved.rect.United(playheadRects(*p)) : moved.rect;
        *out = keepScroll ? before.United(after) : wholeArea(doc);
    }
    return playheadOn;
}

} // namespace

bool MoveSelectionStartMarker(CTDocument& doc, bool keepScroll, int viewX, TRect* out)
{
    if (!doc.GetPlayheadItem() || !doc.GetLeftMarker() || !doc.GetRightMarker())
        return false;
    return moveSelectionMarker(doc, *doc.GetLeftMarker(), *doc.GetRightMarker(), playheadOnStart(doc.GetMarkerMode()),
                               keepScroll, viewX, out);
}

bool MoveSelectionEndMarker(CTDocument& doc, bool keepScroll, int viewX, TRect* out)
{
    if (!doc.GetPlayheadItem() || !doc.GetLeftMarker() || !doc.GetRightMarker())
        return false;
    return moveSelectionMarker(doc, *doc.GetRightMarker(), *doc.GetLeftMarker(), playheadOnEnd(doc.GetMarkerMode()),
                               keepScroll, viewX, out);
}

} // namespace MarkerDrags
