#pragma once

#include "model/TRect.h"
#include "platform/Colorref.h"

#include <QPainterPath>
#include <QPoint>

class QPainter;

// Translucent and rounded shapes of the timeline and its elements.  Each
// function saves the painter's state, draws and restores it; none reports.
namespace TimelineDrawing {

using platform::COLORREF;

// A path with the status of the first failed step added to it (0 none).
struct RoundedRectPath {
    QPainterPath path;
    int status = 0;

    RoundedRectPath() { path.setFillRule(Qt::OddEvenFill); }
};

// The status a step with an empty box leaves.
constexpr int kInvalidParameter = 2;

// Appends the open outline of a rounded rectangle; an arc with an empty
// corner box fails and records that, the other steps still run.
void AddRoundedRectPath(RoundedRectPath* holder, int x, int y, int w, int h, int rx, int ry);

void FillNotchedRect(QPainter* p, COLORREF colour, const TRect& rect);
// flags: 1 left, 2 right, 4 top, 8 bottom corners rounded.
void FillRoundedCorners(QPainter* p, COLORREF colour, const TRect& rect, int flags, int rx, int ry);
// The outline at alpha 100 whatever the caller's colour.
void DrawFrameRect(QPainter* p, const TRect& rect, COLORREF colour, int penWidth);
// Hard-edged at any alpha.
void FillMarker(QPainter* p, const TRect& rect, COLORREF colour, int alpha);
void FillRoundedRectAlpha(QPainter* p, const TRect& rect, int rx, int ry, COLORREF colour, int alpha);
void DrawRoundedRect(QPainter* p, const TRect& rect, int rx, int ry, COLORREF colour, int penWidth);

// These four draw only inside the clip rectangle rounded by X(3).
void FillPolygonInRoundClip(QPainter* p, const TRect& clip, COLORREF colour, const QPoint* points, int count,
                            int alpha, Qt::FillRule fillRule);
void DrawLineInRoundClip(QPainter* p, const TRect& clip, COLORREF colour, int penWidth, QPoint from, QPoint to);
void FillEllipseInRoundClip(QPainter* p, const TRect& clip, COLORREF colour, int x, int y, int w, int h, int alpha);
// At alpha 179.
void FillPolygonInRoundClipSoft(QPainter* p, const TRect& clip, COLORREF colour, const QPoint* points, int count);

} // namespace TimelineDrawing
