#pragma once

#include "pimage/CFilterParams.h"

#include <QPoint>
#include <QSize>

namespace pimage {

// Copies of an image mirrored left-right and/or flipped top-bottom, or
// turned by 0, 90, 180 or 270 degrees (90 turns a bottom-up picture
// clockwise), into a destination the caller made in the source's format
// (sides swapped for 90 and 270).  1, 4, 8, 16, 24, 32 and 64 bits per
// pixel.  Progress goes to the callback as whole percentages of [start,
// end]; false for another depth or shape, another angle, or a cancel.
bool CopyDIBFlipped(const CDIB& source, CDIB& destination, bool mirror, bool flip, FilterProgressCallback callback,
                    void* context, double start, double end);
bool RotateDIBInto(const CDIB& source, CDIB& destination, int angle, FilterProgressCallback callback, void* context,
                   double start, double end);

// The size after a turn, and points of the unrotated image (row 0 at the
// top) mapped in place.  Angles are taken as (angle + 360) % 360, so one
// below -360 matches no turn.
QSize GetRotatedSize90(QSize size, int angle);
void RotatePoints90(QSize size, int angle, QPoint* points, int count);

// The develop engine's logarithmic gain: v in 0..1 brightened by a gain g
// above 1 or darkened below it; g = 1 gives v back.
double ApplyLogGainCurve(double v, double g);

} // namespace pimage
