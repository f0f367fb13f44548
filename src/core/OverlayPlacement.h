#pragma once

#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QString>

// Where the recorder and the capture library put an overlay: the top-left
// point of a w x h overlay in a frame of frameW x frameH for a position code
// 1 (top left) to 9 (bottom right), row by row, 5 pixels from the edges.
// Any other code gives (0, 0).
QPoint OverlayTopLeft(int positionCode, int w, int h, int frameW, int frameH);

// The time stamp's text: "yyyy-MM-dd hh:mm:ss" of the given local time.
QString FormatTimeStampText(const QDateTime& localTime);

// The box a one-line overlay text is drawn in: its width plus one "A", its
// height.  The text is centred in it.
QSize OverlayTextBoxSize(int textWidth, int textHeight, int letterAWidth);
