#pragma once

#include "gfx/Bitmap.h"

#include <QTransform>

namespace gfx {

struct Brush;

// Drawing with premultiplied RGBA 16-bit surfaces: a 16-bit target with an
// 8- or 16-bit source, or an 8-bit target with a 16-bit source.  Each pixel
// takes the general path's float steps in the same order, four channels at
// once, so the pixels are the general path's to the bit; what goes is the
// per-texel format dispatch, the row buffers and the per-pixel calls.

// Whether source and target are a pair these paths draw.
bool drawsWide(const Bitmap& source, const Bitmap& target);

// Source-over of source pixels (sx, sy).. onto target pixels (tx, ty).., n
// of them.
void sourceOverRowWide(const Bitmap& source, int sx, int sy, Bitmap& target, int tx, int ty, int n);

// The bilinear draw of the source rectangle through the inverse mapping
// (target pixel centre to source position) over the target box
// [x0, x1) x [y0, y1), which lies inside the target.
void drawBitmapWide(const Bitmap& source, const RectF& src, const QTransform& total, const QTransform& inverse,
                    float opacity, Bitmap& target, int x0, int y0, int x1, int y1);

// A masked fill (mask null: a rectangle fill) of a 16-bit target with a 1:1
// mask at a whole-pixel translation, the brush solid or an 8- or 16-bit
// image tiled over whole pixels.  False when the case is not one of these.
bool fillOpacityMaskWide(const Bitmap* mask, const Brush& brush, const Matrix3x2F& transform, const RectF& src,
                         const RectF& dst, Bitmap& target, int x0, int y0, int x1, int y1);

} // namespace gfx
