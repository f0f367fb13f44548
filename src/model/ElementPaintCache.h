// The shapes and labels every clip of a timeline view repeats, drawn from
// what an earlier clip of the same size or name left, pixel for pixel as
// drawing them afresh.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace ElementPaint {

// An antialiased rounded rectangle of corner radii rx, ry filled with
// colour; with squareTop its top corners are square.
void FillRoundedBar(QPainter& dc, const QRect& r, qreal rx, qreal ry, const QColor& colour, bool squareTop);

// One line of text, left-aligned and centred vertically in r and cut at its
// edges, as QPainter::drawText draws it with AlignLeft | AlignVCenter |
// TextSingleLine, in the painter's font and pen; nothing when r is empty or
// inside out.
void DrawLabel(QPainter& dc, const QRect& r, const QString& text);

} // namespace ElementPaint
