#pragma once

#include "pimage/CDIB.h"
#include "platform/Colorref.h"

#include <QByteArray>
#include <QImage>
#include <QVector>

class QPainter;

namespace pimage {

using platform::COLORREF;

// Interchange with Qt images as raw memory.  Rows are copied straight:
// memory row 0 of the image (the picture's bottom row) is scan line 0 of the
// QImage, the same rule as the render layer's upload and readback; callers
// that show or read a picture through Qt mirror it themselves.
CDIBRef GetDIBFromQImage(const QImage& image);
// A QImage over the image's own rows where the layouts agree (it keeps the
// image alive), else a converted copy; a null QImage on failure.
QImage QImageFromDIB(const CDIBRef& dib);

// The clipboard's packed-DIB form: header, colour table, rows.  Reading
// checks every size against the data and always copies.
CDIBRef GetDIBFromPackedDIB(const QByteArray& packed);
// Writing reduces our own row codes to plain ones (32-bit rows packed, 48-
// and 80-format images reduced to 24 bits).
QByteArray PackedDIBFromDIB(const CDIBRef& dib);

// The palette of an image of up to 8 bits, through a gamma table when the
// gamma is not 1.0; empty for deeper images.
QVector<QRgb> CreateDIBPalette(const CDIBRef& dib, double gamma);

// Draws into a painter upright (the bottom-up rows are flipped on the way);
// 32-bit images are first flattened on the background
// colour, 48 and 80 reduced to 24 bits.  Smooth selects filtered stretching.
bool DrawDIB(const CDIBRef& dib, QPainter& painter, const QRect& destination, bool smooth, const COLORREF* background);

CDIBRef FlattenDIBOnColor(const CDIBRef& dib, COLORREF color);

} // namespace pimage
