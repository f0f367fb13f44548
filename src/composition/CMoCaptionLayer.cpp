/*
 * Turns a caption's characters into a picture with a rounded background box and keeps the
 * resulting bitmap until something in its key changes. DrawCaptionPicture works in two passes: the
 * first breaks paragraphs into lines and sums up the block's size, the second walks the same
 * characters again and places them by those lines. Both passes take their advances from the same
 * per-thread font cache, which keeps the drawn text in step with the layout.
 * CMoCaptionLayer::Render builds the key, asks for the picture and stores the bitmap.
 */
#include "composition/CMoCaptionLayer.h"

#include "composition/TextPicture.h"
#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "model/elements/CCaptionInfo.h"
#include "model/elements/CTCaption.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

CaptionLayerStyle CaptionLayerStyle::FromOptions()
{
    CaptionLayerStyle s;
    // The fields are copied while the lock object lives; when it yields no options, the style
    // keeps its defaults.
    auto lock = LockOptions<CCaptionOptions>();
    if (const CCaptionOptions* o = lock.Get()) {
        s.fontName = o->fontName;
        s.fontSize = o->fontSize;
        s.alignmentPreset = o->alignmentPreset;
        s.backgroundColor = o->backgroundColor;
        s.opacity = o->opacity;
        s.textColor = o->textColor;
    }
    return s;
}

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor moCaptionLayerFromColorref(std::uint32_t c, int alpha = 255)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), alpha);
}

// Fonts and the advances measured in them, per thread (fonts are not
// shared across threads): a caption pass measures every character.
struct Measures {
    QFont font;
    QFontMetricsF metrics{QFont()};
    QHash<QString, qreal> advances;
};

// One entry per font name, size, bold and italic, with a key such as "Name|40|b-". Underline is
// not part of it, because the caller sets that on a copy. The returned object lives on the heap,
// so the reference survives a rehash of the cache.
Measures& measuresFor(const CaptionLayerStyle& style, bool bold, bool italic)
{
    thread_local QHash<QString, std::shared_ptr<Measures>> cache;
    const QString key = QStringLiteral("%1|%2|%3%4")
                            .arg(style.fontName)
                            .arg(style.fontSize)
                            .arg(bold ? QLatin1Char('b') : QLatin1Char('-'))
                            .arg(italic ? QLatin1Char('i') : QLatin1Char('-'));
    std::shared_ptr<Measures>& slot = cache[key];
    if (!slot) {
        slot = std::make_shared<Measures>();
        slot->font = QFont(style.fontName);
        // Qt accepts only pixel sizes above zero, hence the lower bound.
        slot->font.setPixelSize(std::clamp(style.fontSize, 1, 1000));
        slot->font.setWeight(bold ? QFont::Bold : QFont::Normal);
        slot->font.setItalic(italic);
        slot->font.setStretch(QFont::Unstretched);
        // Characters are measured and drawn one at a time, so a line's width has to be the plain
        // sum of its advances.
        slot->font.setKerning(false);
        slot->metrics = QFontMetricsF(slot->font);
    }
    return *slot;
}

struct Measured {
    qreal advance = 0, height = 0;
};

// The height is that of the whole font, not of the glyph; it differs between characters only when
// their bold or italic setting does.
Measured measure(const CaptionLayerStyle& style, const CCharacterInfo& c)
{
    Measures& m = measuresFor(style, c.bold != 0, c.italic != 0);
    auto it = m.advances.constFind(c.text);
    if (it == m.advances.constEnd())
        it = m.advances.insert(c.text, m.metrics.horizontalAdvance(c.text));
    return {it.value(), m.metrics.height()};
}

// Both halves of a surrogate pair are drawn at the first.
QString drawnText(const std::vector<CharacterPtr>& chars, std::size_t i)
{
    const CCharacterInfo& c = *chars[i];
    if (c.IsLowSurrogate())
        return QString();
    if (c.IsHighSurrogate() && i + 1 < chars.size())
        return c.text + chars[i + 1]->text;
    return c.text;
}

} // namespace

// Returns a null image when there is nothing to draw. The geometry in out is filled even if the
// block turns out empty, but is left untouched when there are no paragraphs or the frame has no
// area.
QImage DrawCaptionPicture(const CCaptionInfo& caption, const CaptionLayerStyle& style, QSize frame,
                          CaptionLayerGeometry* out)
{
    const std::vector<ParagraphPtr> paragraphs = caption.Paragraphs();
    if (paragraphs.empty() || frame.width() <= 0 || frame.height() <= 0)
        return QImage();
    // A tenth of the width stays free on each side: a 1920 x 1080 frame gives L = 192, R = 1728, A
    // = 1536 and a height limit of 824.
    const float m = float(frame.width()) * 0.1f;
    const int L = int(m), R = int(float(frame.width()) - m), A = R - L;
    const int Hmax = int(double(frame.height()) * 0.8 - 20) - 20;

    CaptionLayerGeometry geo;
    geo.areaLeft = L;
    geo.areaRight = R;
    geo.heightLimit = Hmax;
    // h is the first measured character's height, s the height of the finished paragraphs, g the
    // widest line, and q the advance of the first italic character, which later widens the box.
    double h = 0, s = 0, g = 0, q = 0;
    bool stopped = false;
    std::vector<std::vector<std::size_t>> paragraphLines(paragraphs.size());

    for (std::size_t pi = 0; pi < paragraphs.size() && !stopped; ++pi) {
        if (h + s > Hmax)
            break;
        const std::vector<CharacterPtr> chars = paragraphs[pi]->Characters();
        auto openLine = [&](int first) {
            paragraphLines[pi].push_back(geo.lines.size());
            // A last index below the first marks a line that holds no character yet.
            geo.lines.push_back({int(pi), first, first - 1, 0, 0});
        };
        openLine(0);
        // p is this paragraph's height so far and t the current line's width; p stays 0 until a
        // first character has been accepted.
        double p = 0, t = 0;
        int candidate = -1;
        double candidateWidth = 0;
        std::size_t i = 0;
        while (i < chars.size()) {
            const CCharacterInfo& c = *chars[i];
            if (!c.fits)
                break;
            const Measured w = measure(style, c);
            if (h == 0)
                h = w.height;
            if (c.italic && q == 0)
                q = w.advance;
            if (p == 0) {
                if (Hmax < w.height + s || A < w.advance + t) {
                    stopped = true;
                    break;
                }
                p = w.height;
            }
            // The break point is noted before the width test, so a space that itself reaches the
            // edge still closes its own line.
            if (c.IsSpace()) {
                candidate = int(i);
                candidateWidth = double(int(t + w.advance));
            }
            t += w.advance;
            // This reference points into geo.lines and must not be used after openLine, which may
            // reallocate the vector.
            CaptionLayerGeometry::Line& line = geo.lines.back();
            if (t < A) {
                line.last = int(i);
                line.width = t;
                g = std::max(g, t);
                ++i;
                continue;
            }
            // With A = 100 and characters 10 wide, "aaaa bbbbbbb" reaches the limit at index 9.
            // The line then ends at the space, index 4, with width 50, and layout resumes at index
            // 5, measuring the b's again.
            std::size_t resume = i;
            if (candidate < 0) {
                // A character alone wider than the area can never be
                // placed: the layout ends rather than open empty lines.
                if (line.last < line.first) {
                    stopped = true;
                    break;
                }
                // With no space to break at, the line ends before this character, which opens the
                // next one.
                t -= w.advance;
            } else {
                line.last = candidate;
                t = candidateWidth;
                resume = std::size_t(candidate) + 1;
                candidate = -1;
            }
            line.width = t;
            g = std::max(g, t);
            if (Hmax < w.height + s) {
                stopped = true;
                break;
            }
            p += w.height;
            openLine(int(resume));
            t = 0;
            i = resume;
        }
        // A layout stopped before the paragraph's first line adds nothing.
        if (stopped && p == 0)
            break;
        // An empty paragraph takes the height of one line, or none if no character has been
        // measured yet.
        if (p == 0)
            p = h;
        s += p;
    }
    // Lines that kept nothing (an empty paragraph's) stay, for the spacing.
    const int align = style.alignmentPreset;
    const double l = align == 3 ? R - g : align == 1 ? L : L + (A - g) * 0.5;
    for (CaptionLayerGeometry::Line& line : geo.lines) {
        const int tw = int(line.width + 0.5);
        line.start = align == 3 ? R - tw : align == 2 ? L + (A - tw) / 2 : 0;
    }
    geo.blockLeft = l;
    geo.blockWidth = g;
    geo.blockHeight = s;
    geo.italicWidth = q;
    if (out)
        *out = geo;
    if (g <= 0 || s <= 0)
        return QImage();

    const int S = int(s + 0.5);
    // The picture is as wide as the frame, and the text block has 20 pixels above and below it.
    QImage image(int(2 * m + float(A)), S + 40, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath box;
    // The box reaches 8 pixels past the text on each side, plus room for slanted glyphs: q = 12
    // adds 4 on the left and 10 on the right.
    box.addRoundedRect(QRectF(QPointF(l - (q / 3 + 8), 12), QPointF(l + g + q / 3 + 8 + q * 0.5, s + 28)), 8, 8);
    painter.fillPath(box, moCaptionLayerFromColorref(style.backgroundColor, std::clamp(style.opacity, 0, 100) * 255 / 100));
    painter.setPen(moCaptionLayerFromColorref(style.textColor));

    double y = 20, v = 0;
    bool done = false;
    for (std::size_t pi = 0; pi < paragraphs.size() && !done; ++pi) {
        const std::vector<std::size_t>& lines = paragraphLines[pi];
        if (lines.empty())
            break;
        std::size_t li = 0;
        auto lineStart = [&](std::size_t k) {
            const double start = geo.lines[lines[k]].start;
            return start == 0 ? l : start;
        };
        double x = lineStart(0);
        const std::vector<CharacterPtr> chars = paragraphs[pi]->Characters();
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const CCharacterInfo& c = *chars[i];
            if (!c.fits)
                break;
            const Measured w = measure(style, c);
            if (v == 0)
                v = w.height;
            // Lines that would end below the measured block are not drawn; the tolerance absorbs
            // rounding in the sums.
            if (y + v - (20 + s) > 0.001) {
                done = true;
                break;
            }
            // The lines cover consecutive index ranges, so passing the last index of one is enough
            // to move to the next.
            if (int(i) > geo.lines[lines[li]].last || x + w.advance > l + g + 0.5) {
                if (li + 1 >= lines.size())
                    break;
                ++li;
                y += v;
                x = lineStart(li);
                if (y + v - (20 + s) > 0.001) {
                    done = true;
                    break;
                }
            }
            const QString text = drawnText(chars, i);
            if (!text.isEmpty()) {
                Measures& font = measuresFor(style, c.bold != 0, c.italic != 0);
                QFont drawn = font.font;
                // Set on a copy, since the cached font is shared with characters that are not
                // underlined.
                drawn.setUnderline(c.underline != 0);
                painter.setFont(drawn);
                painter.drawText(QPointF(x, y + font.metrics.ascent()), text);
            }
            // A low surrogate draws nothing but still moves x, because the layout counted its
            // advance too.
            x += w.advance;
        }
        y += v;
    }
    painter.end();
    // The caption pass takes straight alpha.
    return image.convertToFormat(QImage::Format_ARGB32);
}

CMoCaptionLayer::CMoCaptionLayer(std::function<CaptionLayerStyle()> style) : style_(std::move(style)) {}

// Null when the owner is gone or is not a caption.
std::shared_ptr<CCaptionInfo> CMoCaptionLayer::GetCaptionInfo() const
{
    const auto* caption = dynamic_cast<const CTCaption*>(GetOwner().get());
    return caption ? caption->GetContent() : nullptr;
}

gfx::BitmapPtr CMoCaptionLayer::Render(const LayerDrawContext& context, float)
{
    const std::shared_ptr<CCaptionInfo> caption = GetCaptionInfo();
    if (!caption)
        return nullptr;
    const CaptionLayerStyle style = style_ ? style_() : CaptionLayerStyle::FromOptions();
    // What the picture shows: a caption edited in place is drawn anew.
    QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|%7|%8|%9|")
                      .arg(context.projectSize.width())
                      .arg(context.projectSize.height())
                      .arg(style.fontName)
                      .arg(style.fontSize)
                      .arg(style.alignmentPreset)
                      .arg(style.backgroundColor)
                      .arg(style.opacity)
                      .arg(style.textColor)
                      .arg(caption->GetParagraphCount());
    // Each character adds its text and one flag symbol: bold 1, italic 2, underline 4, fits 8.
    // Bold, underlined and fitting make 13, which is '='.
    for (const ParagraphPtr& p : caption->Paragraphs())
        for (const CharacterPtr& c : p->Characters())
            key += c->text + QChar(u'0' + ((c->bold ? 1 : 0) | (c->italic ? 2 : 0) | (c->underline ? 4 : 0)
                                          | (c->fits ? 8 : 0)));
    if (gfx::BitmapPtr cached = GetImage(); cached && key == drawnKey_)
        return cached;

    const QImage picture = DrawCaptionPicture(*caption, style, context.projectSize);
    if (picture.isNull()) {
        // Image and key are dropped together, so an emptied caption does not keep showing its old
        // text.
        ClearImage();
        drawnKey_.clear();
        return nullptr;
    }
    gfx::BitmapPtr bitmap = BitmapFromPicture(picture, gfx::AlphaMode::Straight);
    // The old image and key are left alone here, so the next call tries again.
    if (!bitmap)
        return nullptr;
    SetImage(bitmap);
    drawnKey_ = key;
    return bitmap;
}
