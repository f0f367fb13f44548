/*
 * Draws a text property into a transparent picture, and turns pictures into bitmaps and measures
 * their visible area. DrawTextLayerPicture runs the main path: it gets a QTextLayout from the
 * property, lets arrange place the lines and measure them, shrinks by laying out again if the
 * result exceeds TextFrameBox, then paints. Horizontal text is painted by the layout itself,
 * vertical text one character at a time by drawVertical. verticalColumns and cellSize serve both
 * measuring and painting of vertical text, so a change to either moves both together. Colours are
 * applied at draw time through TextColourFormats and never affect the measurements.
 */
#include "composition/TextPicture.h"

#include "gfx/Parallel.h"
#include "model/properties/CTextProperty.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Red sits in the lowest byte and blue in the third: 0x0080FF gives red 255, green 128, blue 0.
// The top byte is ignored, so the colour is opaque.
QColor textPictureFromColorref(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// One character of a vertical column: its first UTF-16 unit and length.
struct ColumnChar {
    int start = 0, length = 1;
};

// Gives exactly one column per layout line, empty ones included, because drawVertical uses a
// column's index to fetch its line. Line separators and zero-width spaces get no cell.
std::vector<std::vector<ColumnChar>> verticalColumns(const QTextLayout& layout)
{
    std::vector<std::vector<ColumnChar>> columns;
    const QString& text = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        std::vector<ColumnChar> column;
        const int end = std::min(int(text.size()), line.textStart() + line.textLength());
        for (int c = line.textStart(); c < end; ++c) {
            const QChar ch = text[c];
            if (ch == QChar::LineSeparator || ch == QChar(0x200B))
                continue;
            // A surrogate pair is one character of two units and takes one cell; a high surrogate
            // that ends the line counts as a single unit.
            const int n = ch.isHighSurrogate() && c + 1 < end ? 2 : 1;
            column.push_back({c, n});
            c += n - 1;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// The tallest line sets the cell for all columns, so mixed sizes still share one grid. A layout
// without lines gives 0.
qreal cellSize(const QTextLayout& layout)
{
    qreal cell = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        cell = std::max(cell, layout.lineAt(i).height());
    return cell;
}

// Lines of horizontal text are aligned against the widest one; the ink box
// of the result.  Vertical text has one column per line, the first at the
// right, each character in a square cell a line high.
QRectF arrange(QTextLayout& layout, const CTextStyleData& style)
{
    // Nothing is moved for vertical text, only measured: columns of 3 and 5 characters with a cell
    // of 20 give a box of 40 x 100. An empty column still counts as one cell high.
    if (!style.horizontal) {
        const auto columns = verticalColumns(layout);
        std::size_t longest = 1;
        for (const auto& column : columns)
            longest = std::max(longest, column.size());
        const qreal cell = cellSize(layout);
        return QRectF(0, 0, qreal(std::max<std::size_t>(columns.size(), 1)) * cell, qreal(longest) * cell);
    }
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).horizontalAdvance());
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const qreal gap = widest - line.horizontalAdvance();
        // With a widest line of 100, a line of 60 has a gap of 40 and starts at 40 for alignment
        // 1, at 20 for alignment 2 and at 0 otherwise.
        const qreal x = style.alignment == 1 ? gap : style.alignment == 2 ? gap / 2 : 0;
        line.setPosition(QPointF(x, line.y()));
    }
    // Measured only after the loop above has moved the lines, since both rectangles depend on
    // their positions.
    return TextLinesBox(layout) | GlyphInkRect(layout);
}

// The first range that covers the index wins. Ranges are half open: start 2 with length 3 covers
// 2, 3 and 4.
QColor colourAt(const QList<QTextLayout::FormatRange>& colours, int index)
{
    for (const QTextLayout::FormatRange& f : colours)
        if (index >= f.start && index < f.start + f.length)
            return f.format.foreground().color();
    return QColor::fromRgba(kDefaultTextRgb);
}

// Sums the font's own advances, the same ones drawVertical steps by, so centring and drawing
// agree.
qreal runWidth(const QGlyphRun& run)
{
    qreal width = 0;
    for (const QPointF& a : run.rawFont().advancesForGlyphIndexes(run.glyphIndexes()))
        width += a.x();
    return width;
}

// Underline and strike-out of a vertical column run down it: the text is
// turned a quarter clockwise from a line, so what lies under a line lies
// left of the column, beside its widest character; the strike-out runs
// down the column's middle.  Each character's cell gets its piece, so
// pieces of neighbours join.
void drawColumnDecorations(QPainter& painter, const QGlyphRun& run, QColor colour, qreal left, qreal top, qreal cell,
                           qreal widest)
{
    if (!run.underline() && !run.strikeOut())
        return;
    const qreal thickness = std::max<qreal>(1.0, run.rawFont().lineThickness());
    const qreal gap = std::max<qreal>(1.0, run.rawFont().underlinePosition());
    // With a cell of 20, a widest character of 12, and gap and thickness of 1, the strip starts at
    // left + 2 and ends one pixel before the text at left + 4. The floor of 0 keeps it inside its
    // own cell when the text fills the cell.
    if (run.underline())
        painter.fillRect(QRectF(left + std::max<qreal>(0, (cell - widest) / 2 - gap - thickness), top, thickness, cell),
                         colour);
    if (run.strikeOut())
        painter.fillRect(QRectF(left + (cell - thickness) / 2, top, thickness, cell), colour);
}

void drawVertical(QPainter& painter, const QTextLayout& layout, const CTextStyleData& style, QPointF origin)
{
    const auto columns = verticalColumns(layout);
    const qreal cell = cellSize(layout);
    const QList<QTextLayout::FormatRange> colours = TextColourFormats(style, int(layout.text().size()));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const QTextLine line = layout.lineAt(int(k));
        // The first column stands furthest right: of three columns with a cell of 20, they start
        // at 40, 20 and 0 from the origin.
        const qreal left = origin.x() + qreal(columns.size() - 1 - k) * cell;
        // Found over the whole column before any drawing, so that the underline pieces of narrow
        // and wide characters lie on one straight line.
        qreal widest = 0;
        for (const ColumnChar& c : columns[k])
            for (const QGlyphRun& run : line.glyphRuns(c.start, c.length))
                widest = std::max(widest, runWidth(run));
        for (std::size_t j = 0; j < columns[k].size(); ++j) {
            const ColumnChar& c = columns[k][j];
            const qreal top = origin.y() + qreal(j) * cell;
            const qreal baseline = top + line.ascent();
            for (QGlyphRun run : line.glyphRuns(c.start, c.length)) {
                // A glyph run would draw its lines across the character.
                drawColumnDecorations(painter, run, colourAt(colours, c.start), left, top, cell, widest);
                // drawColumnDecorations reads these flags, so they are cleared only after it has
                // run.
                run.setUnderline(false);
                run.setStrikeOut(false);
                run.setOverline(false);
                const QList<quint32> glyphs = run.glyphIndexes();
                if (glyphs.isEmpty())
                    continue;
                const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(glyphs);
                // The run's positions from the horizontal line are replaced by ones centred in the
                // cell. They are already picture coordinates, which is why the run is drawn at (0,
                // 0).
                qreal x = left + (cell - runWidth(run)) / 2;
                QList<QPointF> positions;
                for (qsizetype g = 0; g < glyphs.size(); ++g) {
                    positions.append(QPointF(x, baseline));
                    x += g < advances.size() ? advances[g].x() : 0;
                }
                run.setPositions(positions);
                painter.setPen(colourAt(colours, c.start));
                painter.drawGlyphRun(QPointF(0, 0), run);
            }
        }
    }
}

} // namespace

QList<QTextLayout::FormatRange> TextColourFormats(const CTextStyleData& style, int length)
{
    QList<QTextLayout::FormatRange> colours;
    for (const FontColorRun& run : style.textFontColor)
        for (const TextRange& r : run.index) {
            // endIndex is inclusive and is cut to the text: 2 to 9 over a length of 5 becomes
            // start 2, length 3. With a length of 0, last is -1 and every range drops out.
            const int first = std::max(r.startIndex, 0), last = std::min(r.endIndex, length - 1);
            if (first > last)
                continue;
            QTextLayout::FormatRange f;
            f.start = first;
            f.length = last - first + 1;
            f.format.setForeground(textPictureFromColorref(run.color));
            colours.append(f);
        }
    return colours;
}

QRectF TextLinesBox(const QTextLayout& layout)
{
    QRectF box;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A blank line has no width, but its height still extends the box.
        box |= QRectF(line.x(), line.y(), line.horizontalAdvance(), line.height());
        box |= line.naturalTextRect();
    }
    return box;
}

// Returns an empty size, which DrawTextLayerPicture takes as "no frame", when there is no style or
// a side is below one pixel or not finite. Otherwise sides are rounded up: 200.3 gives 201, while
// 200.00005 stays 200.
QSize TextFrameBox(const CTextProperty& property, float scale)
{
    const CTextStyleData* style = property.GetStyle().get();
    if (!style)
        return QSize();
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0f;
    const ImagePropertyPtr& transform = property.GetTransform();
    const double sx = transform ? double(transform->transform.xScale) : 1.0;
    const double sy = transform ? double(transform->transform.yScale) : 1.0;
    const double w = double(style->editFrameWidth) * sx * double(scale);
    const double h = double(style->editFrameHeight) * sy * double(scale);
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1)
        return QSize();
    // A hair over a whole number from float scales stays that number.
    return QSize(std::min(int(std::ceil(w - 1e-4)), kMaxTextFrameSide), std::min(int(std::ceil(h - 1e-4)), kMaxTextFrameSide));
}

QImage DrawTextLayerPicture(const CTextProperty& property, float scale, TextPictureLayout* out)
{
    const CTextStyleData* style = property.GetStyle().get();
    if (!style)
        return QImage();
    // The same fallback as in TextFrameBox, so the layout and the frame are computed at one scale.
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0f;
    std::unique_ptr<QTextLayout> layout = property.CreateTextLayout(scale);
    if (!layout)
        return QImage();
    QRectF ink = arrange(*layout, *style);

    const QSize frame = TextFrameBox(property, scale);
    // A frame never measured (or a damaged one) takes the text's own box.
    const double W = frame.isEmpty() ? std::clamp(std::ceil(ink.width()), 1.0, double(kMaxTextFrameSide)) : frame.width();
    const double H = frame.isEmpty() ? std::clamp(std::ceil(ink.height()), 1.0, double(kMaxTextFrameSide)) : frame.height();

    // Text wider or taller than the box shrinks, every run by one factor;
    // it never grows to fill the box.
    float shrink = 1.0f;
    if (ink.width() > W || ink.height() > H) {
        // The tighter side decides: ink of 400 x 120 in a box of 200 x 100 gives min(0.5, 0.83) =
        // 0.5. The small floors prevent a division by zero.
        const double t = std::min(W / std::max(ink.width(), 1e-6), H / std::max(ink.height(), 1e-6));
        shrink = float(t);
        if (std::unique_ptr<QTextLayout> smaller = property.CreateTextLayout(scale * shrink)) {
            layout = std::move(smaller);
            // The new layout has its own line positions, so it must be arranged and measured again
            // before it is placed below.
            ink = arrange(*layout, *style);
        }
    }

    const double nw = ink.width(), nh = ink.height();
    double x = 0, y = 0;
    // The two settings swap axes with the direction: alignment works along the line or column,
    // position across them. Their codes differ too, as the far end is 1 for alignment but 2 for
    // position. For vertical text, position 0 is the right edge, where the first column stands.
    if (style->horizontal) {
        x = style->alignment == 0 ? 0 : style->alignment == 1 ? W - nw : (W - nw) / 2;
        y = style->position == 0 ? 0 : style->position == 2 ? H - nh : (H - nh) / 2;
    } else {
        x = style->position == 0 ? W - nw : style->position == 2 ? 0 : (W - nw) / 2;
        y = style->alignment == 0 ? 0 : style->alignment == 1 ? H - nh : (H - nh) / 2;
    }

    QImage image(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    // A new QImage has undefined pixels, so it must be cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    // The ink box need not start at 0. If a glyph reaches 3 pixels left of its line, ink.left() is
    // -3 and the origin moves right by 3 to keep it in the picture.
    const QPointF origin(x - ink.left(), y - ink.top());
    if (!style->content.isEmpty()) {
        // The painter lives only in this block, so painting has ended before the image is
        // returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (style->horizontal) {
            painter.setPen(QColor::fromRgba(kDefaultTextRgb));
            layout->draw(&painter, origin, TextColourFormats(*style, int(layout->text().size())));
        } else {
            drawVertical(painter, *layout, *style, origin);
        }
    }
    // Filled only on success; the early returns leave the caller's structure as it was.
    if (out) {
        out->box = image.size();
        out->ink = QRectF(x, y, nw, nh);
        out->shrink = shrink;
    }
    return image;
}

QImage RenderTextPicture(const CTextProperty& property, QSize fit)
{
    QImage image = DrawTextLayerPicture(property, 1.0f);
    if (image.isNull() || fit.isEmpty())
        return image;
    // This scales finished pixels, up as well as down: a 400 x 100 picture fitted into 100 x 100
    // becomes 100 x 25.
    return image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// alpha is only handed to the new bitmap and changes no pixel, so the caller must pass the mode
// that matches the picture's data.
gfx::BitmapPtr BitmapFromPicture(const QImage& picture, gfx::AlphaMode alpha)
{
    if (picture.isNull())
        return nullptr;
    const QImage argb = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    gfx::BitmapPtr bitmap = gfx::Bitmap::Create({std::uint32_t(argb.width()), std::uint32_t(argb.height())},
                                                gfx::DxgiFormat::B8G8R8A8_UNorm, alpha, gfx::BITMAP_OPTIONS_TARGET);
    if (!bitmap)
        return nullptr;
    // Copied row by row because the two sides may pad their rows differently.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(bitmap->row(y), argb.constScanLine(y), std::size_t(argb.width()) * 4);
    return bitmap;
}

QRect InkBounds(const gfx::Bitmap& b)
{
    if (b.GetFormat() != gfx::DxgiFormat::B8G8R8A8_UNorm)
        return QRect(0, 0, b.width(), b.height());
    const int w = b.width(), h = b.height();
    std::vector<int> first(std::size_t(std::max(h, 0)), -1), last(std::size_t(std::max(h, 0)), -1);
    // Rows are scanned in parallel, and each writes only its own slots of first and last, so no
    // lock is needed. A row left at -1 has no alpha.
    gfx::parallelMemoryRows(h, [&](int y) {
        const std::uint8_t* row = b.row(y);
        int x = 0;
        while (x < w && row[4 * x + 3] == 0)
            ++x;
        if (x == w)
            return;
        int r = w - 1;
        // Needs no lower bound, as the scan from the left has already found a pixel with alpha in
        // this row.
        while (row[4 * r + 3] == 0)
            --r;
        first[std::size_t(y)] = x;
        last[std::size_t(y)] = r;
    });
    int left = w, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        if (first[std::size_t(y)] < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first[std::size_t(y)]);
        right = std::max(right, last[std::size_t(y)]);
    }
    // QRect's two corners are inclusive: left 2 and right 5 make a width of 4.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
