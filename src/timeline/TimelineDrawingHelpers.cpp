/*
 * Paints the small shapes of the timeline: notched and rounded rectangles, frames, markers, and
 * figures clipped to a rounded rectangle. The painting functions return at once on a null painter
 * and otherwise work under a Saved guard, so the caller gets its pen, brush, clip and render hints
 * back unchanged. Rounded outlines are built by AddRoundedRectPath and then filled or stroked as
 * one path, while the notched and one-sided shapes are put together from rectangles and quarter
 * pies. Colours pass through ToColor, which adds the alpha.
 */
#include "timeline/TimelineDrawingHelpers.h"

#include "core/CDpiHelper.h"

#include <QPainter>
#include <QPolygon>

namespace TimelineDrawing {
namespace {

QColor ToColor(COLORREF c, int alpha)
{
    // Only the low byte of alpha counts: 255 is opaque, but 256 wraps to 0.
    return platform::colorFromColorref(c, alpha & 0xFF);
}

// Angles as the shapes are written, clockwise on screen, in Qt's counter-clockwise terms.
void ArcTo(RoundedRectPath* holder, int x, int y, int w, int h, int start, int sweep)
{
    // A refused arc leaves the path as it was and records the first error only. With radii of 0
    // all four arcs are refused and the straight edges alone still form a square-cornered
    // rectangle.
    if (w <= 0 || h <= 0) {
        if (holder->status == 0)
            holder->status = kInvalidParameter;
        return;
    }
    holder->path.arcTo(QRectF(x, y, w, h), -start, -sweep);
}

void LineTo(RoundedRectPath* holder, int x1, int y1, int x2, int y2)
{
    // An empty path has to start at the first point. Otherwise the line joins on from the current
    // position, which keeps the outline in one piece.
    if (holder->path.isEmpty() && holder->path.elementCount() == 0)
        holder->path.moveTo(x1, y1);
    else
        holder->path.lineTo(x1, y1);
    holder->path.lineTo(x2, y2);
}

void Pie(QPainter* p, int x, int y, int w, int h, int start, int sweep)
{
    // Qt counts pie angles in sixteenths of a degree, so a sweep of 90 becomes -1440; the minus
    // turns clockwise into Qt's direction.
    p->drawPie(QRect(x, y, w, h), -start * 16, -sweep * 16);
}

// Win32's rounded region of a rectangle with corner ellipses of X(3).
QPainterPath RoundClip(const TRect& clip)
{
    // The 3 is the full width of the corner ellipse, so the radius is half of it, 1.5 before
    // scaling.
    const double r = CDpiHelper::ScaleXStep(3) / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(clip.left, clip.top, clip.Width(), clip.Height()), r, r);
    return path;
}

// Ties restore to the end of the scope, so each save gets exactly one restore. A copy would
// restore twice, hence no copying. The painter must not be null, so callers test it first.
class Saved {
public:
    explicit Saved(QPainter* p) : p_(p) { p_->save(); }
    ~Saved() { p_->restore(); }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    QPainter* p_;
};

} // namespace

void AddRoundedRectPath(RoundedRectPath* holder, int x, int y, int w, int h, int rx, int ry)
{
    if (!holder)
        return;
    // Runs clockwise from the left side, each edge starting where the arc before it ends. For 100
    // by 40 at the origin with radii 5, the first arc ends at (5, 0), the top edge runs to (95, 0)
    // and the next arc ends at (100, 5). The radii are not clamped; the shape expects 2 * rx
    // within w and 2 * ry within h.
    ArcTo(holder, x, y, 2 * rx, 2 * ry, 180, 90);
    LineTo(holder, x + rx, y, x + w - rx, y);
    ArcTo(holder, x + w - 2 * rx, y, 2 * rx, 2 * ry, 270, 90);
    LineTo(holder, x + w, y + ry, x + w, y + h - ry);
    ArcTo(holder, x + w - 2 * rx, y + h - 2 * ry, 2 * rx, 2 * ry, 0, 90);
    LineTo(holder, x + w - rx, y + h, x + rx, y + h);
    ArcTo(holder, x, y + h - 2 * ry, 2 * rx, 2 * ry, 90, 90);
    LineTo(holder, x, y + h - ry, x, y + ry);
}

void FillNotchedRect(QPainter* p, COLORREF colour, const TRect& r)
{
    if (!p)
        return;
    Saved saved(p);
    p->setPen(Qt::NoPen);
    p->setBrush(ToColor(colour, 255));
    const int w = r.Width(), h = r.Height();
    // The two rectangles overlap in all but the four corner pixels: in a 10 by 10 area one fills
    // rows 1 to 8, the other columns 1 to 8. The colour is opaque, so the overlap doesn't show.
    p->drawRect(QRect(r.left, r.top + 1, w, h - 2));
    p->drawRect(QRect(r.left + 1, r.top, w - 2, h));
    Pie(p, r.left, r.top, 2, 2, 180, 90);
    Pie(p, r.right - 3, r.bottom - 3, 2, 2, 360, 90);
    Pie(p, r.right - 3, r.top, 2, 2, 270, 90);
    Pie(p, r.left, r.bottom - 3, 2, 2, 90, 90);
}

void FillRoundedCorners(QPainter* p, COLORREF colour, const TRect& r, int flags, int rx, int ry)
{
    if (!p)
        return;
    Saved saved(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(ToColor(colour, 255));
    const int l = r.left, t = r.top, rr = r.right, b = r.bottom, w = r.Width(), h = r.Height();
    // Bit 1 rounds the left corners, 2 the right, 4 the top and 8 the bottom; 0 draws nothing.
    // Each bit paints the whole shape with its other corners square, so combined bits leave round
    // only the corners they share: 1 | 4 keeps just the top-left one.
    if (flags & 1) {
        p->drawRect(QRect(l, t + ry, rx, h - 2 * ry));
        p->drawRect(QRect(l + rx, t, w - rx, h));
        Pie(p, l, t, 2 * rx, 2 * ry, 180, 90);
        Pie(p, l, b - 2 * ry, 2 * rx, 2 * ry, 90, 90);
    }
    if (flags & 2) {
        p->drawRect(QRect(rr - rx, t + ry, rx, h - 2 * ry));
        p->drawRect(QRect(l, t, w - rx, h));
        Pie(p, rr - 2 * rx, b - 2 * ry, 2 * rx, 2 * ry, 360, 90);
        Pie(p, rr - 2 * rx, t, 2 * rx, 2 * ry, 270, 90);
    }
    if (flags & 4) {
        p->drawRect(QRect(l + rx, t, w - 2 * rx, ry));
        p->drawRect(QRect(l, t + ry, w, h - ry));
        Pie(p, l, t, 2 * rx, 2 * ry, 180, 90);
        Pie(p, rr - 2 * rx, t, 2 * rx, 2 * ry, 270, 90);
    }
    if (flags & 8) {
        p->drawRect(QRect(l + rx, b - ry, w - 2 * rx, ry));
        p->drawRect(QRect(l, t, w, h - ry));
        Pie(p, rr - 2 * rx, b - 2 * ry, 2 * rx, 2 * ry, 360, 90);
        Pie(p, l, b - 2 * ry, 2 * rx, 2 * ry, 90, 90);
    }
}

void DrawFrameRect(QPainter* p, const TRect& r, COLORREF colour, int penWidth)
{
    if (!p)
        return;
    Saved saved(p);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBrush(Qt::NoBrush);
    // The frame has a fixed alpha of 100 out of 255. Qt adds the pen to the rectangle's size, so a
    // 1 pixel pen on an area from 0 to 10 draws its right side in column 10.
    p->setPen(QPen(ToColor(colour, 100), penWidth));
    p->drawRect(QRect(r.left, r.top, r.Width(), r.Height()));
}

void FillMarker(QPainter* p, const TRect& r, COLORREF colour, int alpha)
{
    if (!p)
        return;
    Saved saved(p);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(Qt::NoPen);
    p->setBrush(ToColor(colour, alpha));
    const QPoint pts[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    p->drawPolygon(pts, 4, Qt::OddEvenFill);
}

void FillRoundedRectAlpha(QPainter* p, const TRect& r, int rx, int ry, COLORREF colour, int alpha)
{
    if (!p)
        return;
    RoundedRectPath holder;
    AddRoundedRectPath(&holder, r.left, r.top, r.Width(), r.Height(), rx, ry);
    Saved saved(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    // One path filled once gives a translucent colour the same strength all over, which
    // overlapping pieces would not.
    p->fillPath(holder.path, ToColor(colour, alpha));
}

void DrawRoundedRect(QPainter* p, const TRect& r, int rx, int ry, COLORREF colour, int penWidth)
{
    if (!p)
        return;
    RoundedRectPath holder;
    AddRoundedRectPath(&holder, r.left, r.top, r.Width(), r.Height(), rx, ry);
    Saved saved(p);
    p->setRenderHint(QPainter::Antialiasing, true);
    // The pen is centred on the outline, so half its width falls outside r.
    p->strokePath(holder.path, QPen(ToColor(colour, 255), penWidth));
}

void FillPolygonInRoundClip(QPainter* p, const TRect& clip, COLORREF colour, const QPoint* points, int count,
                            int alpha, Qt::FillRule fillRule)
{
    if (!p || !points || count <= 0)
        return;
    Saved saved(p);
    // This replaces any clip the painter had; the guard brings that one back. The points are in
    // the same coordinates as the clip rectangle, not relative to it.
    p->setClipPath(RoundClip(clip));
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(Qt::NoPen);
    p->setBrush(ToColor(colour, alpha));
    // The fill rule matters only where the outline crosses itself or winds more than once.
    p->drawPolygon(points, count, fillRule);
}

void DrawLineInRoundClip(QPainter* p, const TRect& clip, COLORREF colour, int penWidth, QPoint from, QPoint to)
{
    if (!p)
        return;
    Saved saved(p);
    p->setClipPath(RoundClip(clip));
    // Smoothing keeps slanted lines from showing steps.
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(ToColor(colour, 255), penWidth, Qt::SolidLine));
    p->drawLine(from, to);
}

void FillEllipseInRoundClip(QPainter* p, const TRect& clip, COLORREF colour, int x, int y, int w, int h, int alpha)
{
    if (!p)
        return;
    Saved saved(p);
    p->setClipPath(RoundClip(clip));
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(ToColor(colour, alpha));
    p->drawEllipse(QRect(x, y, w, h));
}

void FillPolygonInRoundClipSoft(QPainter* p, const TRect& clip, COLORREF colour, const QPoint* points, int count)
{
    if (!p || !points || count <= 0)
        return;
    Saved saved(p);
    p->setClipPath(RoundClip(clip));
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    // 179 of 255 is about 70 percent opacity.
    p->setBrush(ToColor(colour, 179));
    p->drawPolygon(points, count, Qt::OddEvenFill);
}

} // namespace TimelineDrawing
