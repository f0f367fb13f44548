#pragma once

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
// The text as the canvas's text layer draws it, on a transparent ground,
// fitted into fit keeping its aspect (an empty fit: its own size).  Null
// when there is nothing to draw.
QImage RenderTextPicture(const CTextProperty& property, QSize fit = QSize());
