/*
 * Places each character of a caption in a box, wraps and aligns the lines, and paints the result.
 * Layout sends the paragraphs top to bottom through layoutParagraph, each starting where the last
 * one ended, and then shifts the boxes sideways for the alignment preset. Draw only reads those
 * boxes and the fits flags, so Layout must have run with the present style first. Both take fonts
 * and metrics from cache_, which fills on demand and is emptied when the family or size changes.
 */
#include "text/CCaptionLayout.h"

#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "platform/Colorref.h"

#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cmath>

// Copies the values while the lock is held. When no options are to be had the struct's defaults
// stay, apart from the canvas.
CaptionLayoutStyle CaptionLayoutStyle::FromOptions(QSize canvas)
{
    CaptionLayoutStyle s;
    s.canvas = canvas;
    auto lock = LockOptions<CCaptionOptions>();
    if (const CCaptionOptions* o = lock.Get()) {
        s.fontName = o->fontName;
        s.fontSize = o->fontSize;
        s.alignmentPreset = o->alignmentPreset;
        s.textColor = o->textColor;
    }
    return s;
}

CCaptionLayout::CCaptionLayout(CaptionLayoutStyle style) : style_(std::move(style)) {}

// The cache key has no family in it, so a new family must empty the cache or the old widths would
// be served for it. Colour, alignment and canvas do not affect a measure. The boxes in the model
// stay as they were until the next Layout.
void CCaptionLayout::SetStyle(const CaptionLayoutStyle& style)
{
    if (style.fontName != style_.fontName || style.fontSize != style_.fontSize)
        cache_.clear();
    style_ = style;
}

namespace {
// Size 64 gives 32 at scale 2 and 128 at scale 0.5. The floor on the scale keeps zero from
// dividing, and the result is at least 1.
int pixelSize(int fontSize, float scale)
{
    return std::max(1, int(std::lround(fontSize / std::max(scale, 1e-3f))));
}
} // namespace

QFont CCaptionLayout::FontFor(bool bold, bool italic, float scale) const
{
    QFont font(style_.fontName);
    font.setPixelSize(pixelSize(style_.fontSize, scale));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setStretch(QFont::Unstretched);
    // Each character is placed on its own: no kerning across them.
    font.setKerning(false);
    return font;
}

CCaptionLayout::Measures& CCaptionLayout::measures(bool bold, bool italic, float scale)
{
    // Size in the upper bits, bold in bit 1, italic in bit 0: 32 pixels bold gives 32 * 4 + 2 =
    // 130.
    const quint64 key =
        (quint64(pixelSize(style_.fontSize, scale)) << 2) | (bold ? 2u : 0u) | (italic ? 1u : 0u);
    // The measures sit behind a pointer so that their address survives the hash growing: Draw
    // keeps one in runFont while further entries are added.
    std::shared_ptr<Measures>& slot = cache_[key];
    if (!slot) {
        slot = std::make_shared<Measures>();
        slot->font = FontFor(bold, italic, scale);
        slot->metrics = QFontMetricsF(slot->font);
        slot->raw = QRawFont::fromFont(slot->font);
    }
    return *slot;
}

qreal CCaptionLayout::width(Measures& m, const QString& text)
{
    auto it = m.widths.constFind(text);
    if (it != m.widths.constEnd())
        return it.value();
    // The advance counts a space's own width too.
    const qreal w = m.metrics.horizontalAdvance(text);
    m.widths.insert(text, w);
    return w;
}

// The text a character stands for on screen: both halves of a surrogate
// pair at the first, nothing at the second.
QString CCaptionLayout::glyphText(const CParagraphInfo& p, int index) const
{
    // The empty text gives a second half no width in the layout and makes Draw pass over it. A
    // half without its partner keeps its own text.
    const CCharacterInfo* c = p.CharacterAt(index);
    if (c->IsHighSurrogate()) {
        const CCharacterInfo* next = p.CharacterAt(index + 1);
        if (next && next->IsLowSurrogate())
            return c->text + next->text;
    } else if (c->IsLowSurrogate()) {
        const CCharacterInfo* prev = p.CharacterAt(index - 1);
        if (prev && prev->IsHighSurrogate())
            return QString();
    }
    return c->text;
}

int CCaptionLayout::LetterHeight(float scale)
{
    const Measures& m = measures(false, true, scale);
    return int(m.metrics.height() + 0.5);
}

void CCaptionLayout::Layout(CCaptionInfo& caption, const TRect& r)
{
    const int preset = style_.alignmentPreset;
    caption.layoutPreset = preset;
    float y = 0;
    for (const ParagraphPtr& p : caption.Paragraphs()) {
        if (p->Count() > 0) {
            layoutParagraph(*p, y, r);
        } else {
            const int h = LetterHeight(caption.scale);
            p->box = TRect(0, int(y), r.right, int(y) + h);
            y = float(p->box.bottom);
        }
    }
    // Preset 1 keeps the lines at x 0, where layoutParagraph put them; 3 aligns right, 0 moves the
    // whole block, and other values centre each line.
    if (preset == 1)
        return;
    if (preset != 0) {
        for (const ParagraphPtr& p : caption.Paragraphs())
            alignLines(*p, r, preset == 3);
        return;
    }
    // Normal: the block of lines centred as a whole, lines left-aligned.
    const int d = (r.right - caption.GetWidestLine()) / 2;
    for (const ParagraphPtr& p : caption.Paragraphs()) {
        p->box.left += d;
        p->box.right += d;
        for (int i = 0; i < p->Count(); ++i) {
            CaptionBox& b = p->CharacterAt(i)->layoutBox;
            b.left += float(d);
            b.right += float(d);
        }
    }
}

// Moves a pen at x, y along the characters; one that would pass the width limit starts the next
// line. On return runningY is the paragraph's rounded bottom, where the next paragraph begins.
void CCaptionLayout::layoutParagraph(CParagraphInfo& p, float& runningY, const TRect&)
{
    const int n = p.Count();
    float x = 0, y = runningY, lineBottom = runningY;
    TRect box(0, int(y - 0.5f), 0, int(y - 0.5f));
    int lastSpace = -1;
    bool spaceSeen = false;
    int placed = 0;
    for (int k = 0; k < n;) {
        CCharacterInfo& c = *p.CharacterAt(k);
        if (y < float(box.top))
            box.top = int(y - 0.5f);
        if (x < float(box.left))
            box.left = int(x - 0.5f);
        if (c.IsSpace()) {
            lastSpace = k;
            spaceSeen = true;
        }
        Measures& m = measures(c.bold, c.italic, c.scale);
        const float w = float(width(m, glyphText(p, k)));
        const float h = float(m.metrics.height());
        const float penY = y;
        CaptionBox b{x, y, x + w, y + h};
        // The limit shrinks as the scale grows: a canvas 1920 wide allows 1536 at scale 1 and 768
        // at scale 2. The step down is this character's own height.
        if (b.right > float(MaxWidth(c.scale)))
            b = CaptionBox{0, y + h, w, y + 2 * h};
        c.layoutBox = b;
        // A canvas 1080 high allows 1080 * 0.8 - 40 = 824 at scale 1. A character below that is
        // still placed, only marked for the overflow colour.
        c.fits = b.bottom <= float(MaxHeight(c.scale)) ? 1 : 0;
        x = b.right;
        y = b.top;
        lineBottom = b.bottom;
        if (x > float(box.right))
            box.right = int(x + 0.5f);
        if (lineBottom > float(box.bottom))
            box.bottom = int(lineBottom + 0.5f);
        ++placed;
        if (y != penY) {
            if (placed == 1) {
                // Not even the first character fits a line: one per line.
                float sy = runningY;
                for (int i = 0; i < n; ++i) {
                    CCharacterInfo& s = *p.CharacterAt(i);
                    Measures& sm = measures(s.bold, s.italic, s.scale);
                    const float sw = float(width(sm, glyphText(p, i)));
                    s.layoutBox = CaptionBox{0, sy, sw, sy + float(sm.metrics.height())};
                    s.fits = 0;
                    sy = s.layoutBox.bottom;
                    box.right = std::max(box.right, int(sw + 0.5f));
                }
                // The paragraph holds its stacked characters, so the next
                // one starts below them.
                box.bottom = std::max(box.bottom, int(sy + 0.5f));
                break;
            }
            // On true the loop goes on from k without stepping past it, at the left edge of the
            // line just opened, whose top y already holds. On false the character stays at the
            // start of the new line.
            if (WrapWordFromLastSpace(p, k, lastSpace, spaceSeen)) {
                x = 0;
                continue;
            }
        }
        ++k;
    }
    p.box = box;
    runningY = float(box.bottom);
}

// Relies on layoutParagraph having started each line at x 0 with its characters side by side, so
// one offset moves a whole line. In a rectangle 1536 wide, a line of 500 moves by 518 to be
// centred and by 1036 to sit at the right.
void CCaptionLayout::alignLines(CParagraphInfo& p, const TRect& r, bool right)
{
    const int n = p.Count();
    bool first = true;
    for (int start = 0; start < n;) {
        const float top = p.CharacterAt(start)->layoutBox.top;
        int end = start;
        float sum = 0;
        // The characters of a line have the same y copied into their tops, whatever their heights,
        // so an exact comparison finds its end.
        while (end < n && p.CharacterAt(end)->layoutBox.top == top) {
            sum += p.CharacterAt(end)->layoutBox.Width();
            ++end;
        }
        const int w = int(sum + 0.5f);
        const int offset = right ? r.right - w : (r.right - w) / 2;
        float lineLeft = 0, lineRight = 0;
        for (int i = start; i < end; ++i) {
            CaptionBox& b = p.CharacterAt(i)->layoutBox;
            b.left += float(offset);
            b.right += float(offset);
            lineLeft = i == start ? b.left : std::min(lineLeft, b.left);
            lineRight = std::max(lineRight, b.right);
        }
        // The box spans the placed lines.
        if (first) {
            p.box.left = int(lineLeft);
            p.box.right = int(lineRight + 0.5f);
            first = false;
        } else {
            p.box.left = std::min(p.box.left, int(lineLeft));
            p.box.right = std::max(p.box.right, int(lineRight + 0.5f));
        }
        start = end;
    }
}

// Also gives 0 for an invalid raw font or a text that maps to several glyphs. The 0 is cached too,
// so a failed search is not repeated.
quint32 CCaptionLayout::glyph(Measures& m, const QString& text)
{
    auto it = m.glyphs.constFind(text);
    if (it != m.glyphs.constEnd())
        return it.value();
    quint32 index = 0;
    if (m.raw.isValid()) {
        const QList<quint32> indexes = m.raw.glyphIndexesForString(text);
        if (indexes.size() == 1)
            index = indexes.front();
    }
    m.glyphs.insert(text, index);
    return index;
}

void CCaptionLayout::Draw(QPainter& painter, const CCaptionInfo& caption, int offset, const QRect& clip,
                          const QColor& overflowColour)
{
    const QColor text = platform::colorFromColorref(style_.textColor);
    painter.save();
    // Characters of one line and style go out as one run of glyphs at the
    // places the layout gave them; a character the font lacks is drawn on
    // its own, so the font system may take it from another face.
    QList<quint32> indexes;
    QList<QPointF> positions;
    const Measures* runFont = nullptr;
    bool runUnderline = false;
    QColor runColour;
    // Must run before runFont, runUnderline or runColour change, since it paints the collected
    // glyphs with them. With nothing collected it returns before touching runFont, which is null
    // at first.
    auto flush = [&] {
        if (indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(runFont->raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        run.setUnderline(runUnderline);
        painter.setPen(runColour);
        painter.drawGlyphRun(QPointF(0, 0), run);
        indexes.clear();
        positions.clear();
    };
    for (const ParagraphPtr& p : caption.Paragraphs()) {
        for (int i = 0; i < p->Count(); ++i) {
            const CCharacterInfo& c = *p->CharacterAt(i);
            const CaptionBox& b = c.layoutBox;
            // With offset 100, a box from 90 to 120 lands at -10 to 20 and still shows in a clip
            // that starts at 0.
            if (float(clip.top()) > b.bottom - float(offset) || b.top - float(offset) > float(clip.bottom()))
                continue;
            const QString glyphs = glyphText(*p, i);
            if (glyphs.isEmpty())
                continue;
            Measures& m = measures(c.bold, c.italic, c.scale);
            const QColor colour = c.fits ? text : overflowColour;
            // Text and glyph runs are placed by their baseline, one ascent below the box's top.
            const QPointF at(b.left, b.top - float(offset) + m.metrics.ascent());
            const quint32 index = glyph(m, glyphs);
            if (index == 0) {
                flush();
                QFont font = m.font;
                font.setUnderline(c.underline != 0);
                painter.setFont(font);
                painter.setPen(colour);
                painter.drawText(at, glyphs);
                continue;
            }
            // Each size, weight and slant has one Measures, so comparing addresses compares fonts.
            if (runFont != &m || runUnderline != (c.underline != 0) || runColour != colour)
                flush();
            runFont = &m;
            runUnderline = c.underline != 0;
            runColour = colour;
            indexes.push_back(index);
            positions.push_back(at);
        }
    }
    flush();
    painter.restore();
}
