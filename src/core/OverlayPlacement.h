#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

// Where the recorder and the capture library put an overlay: the top-left
// point of a w x h overlay in a frame of frameW x frameH for a position code
// 1 (top left) to 9 (bottom right), row by row, 5 pixels from the edges.
// Any other code gives (0, 0).
QPoint OverlayTopLeft(int positionCode, int w, int h, int frameW, int frameH);

// One overlay of a frame: its position code and size.
struct OverlayBox {
    int positionCode = 0;
    int w = 0, h = 0;
};
// The top-left points of several overlays, given in drawing order.  One
// alone at its code is where OverlayTopLeft puts it; overlays that share a
// code (all three default to the centre) are stacked, each 5 pixels below
// the one before, and the stack as a whole is placed by the code, so none
// covers another.  Empty boxes take no room.  A stack taller than the
// frame's room at its code lies flush with the frame's edge or, taller than
// the frame, from its top edge down, cut at the bottom; an overlay taller
// than the frame by itself is placed as one alone (cut at the edges its
// code faces) and takes no room in the stack.
std::vector<QPoint> StackedOverlayOrigins(const std::vector<OverlayBox>& boxes, int frameW, int frameH);

// The time stamp's text: "yyyy-MM-dd hh:mm:ss" of the given local time.
QString FormatTimeStampText(const QDateTime& localTime);

// The box a one-line overlay text is drawn in: its width plus one "A", its
// height.  The text is centred in it.
QSize OverlayTextBoxSize(int textWidth, int textHeight, int letterAWidth);
