#pragma once

#include "gfx/Bitmap.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QTextLayout>

class CTextProperty;
class CTextStyleData;

// The style's colour runs as draw-time formats over a layout of the given
// length: colours leave the laid-out lines as they are.
QList<QTextLayout::FormatRange> TextColourFormats(const CTextStyleData& style, int length);
// The extent of the laid-out lines (the layout's own box is as wide as its
// unwrapped line width).
QRectF TextLinesBox(const QTextLayout& layout);

// The colour of characters no colour run covers.
constexpr unsigned kDefaultTextRgb = 0xFF008000u;

// What a text looks like in its frame box at a scale: the box (the style's
// frame at the transform's scale times the scale), the ink box of the text
// in it after any shrinking, and the factor the sizes were shrunk by.
struct TextPictureLayout {
    QSize box;
    QRectF ink;         // where the text's ink box lies in the picture
    float shrink = 1.0f; // 1 when the text fits at its own sizes
};

// The style's frame box at the transform's scale times scale, in whole
// pixels (raised), within the frame limit; empty for a frame never measured.
QSize TextFrameBox(const CTextProperty& property, float scale = 1.0f);

// The text drawn as the canvas, the preview and produce show it: laid out
// at scale, shrunk (never enlarged) to fit its frame box, placed in the box
// by the alignment and the position, on a transparent ground of the box's
// size (top-down, premultiplied).  An empty text is measured on "T" and
// draws nothing; a frame never measured takes the text's own box.  Null when nothing can be laid out (no style, no fonts on
// this thread).  layout, when given, receives the geometry.
QImage DrawTextLayerPicture(const CTextProperty& property, float scale, TextPictureLayout* layout = nullptr);

// The text's picture fitted into fit keeping its aspect (an empty fit: its
// own size): the preset pictures.  Null when there is nothing to draw.
QImage RenderTextPicture(const CTextProperty& property, QSize fit = QSize());

// The rows and columns with any alpha of an 8-bit BGRA bitmap (empty when
// it is all transparent); the whole bitmap for other formats.
QRect InkBounds(const gfx::Bitmap& bitmap);

// A top-down picture's rows copied into a new bitmap (32-bit pictures as
// they are, others converted to premultiplied first); null for a null one.
gfx::BitmapPtr BitmapFromPicture(const QImage& picture, gfx::AlphaMode alpha);
