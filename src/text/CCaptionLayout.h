#pragma once

#include "model/elements/CCaptionInfo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>

class QPainter;

// What laying out and drawing a caption reads of the caption options and
// the project: one family, size and colour for all captions.
struct CaptionLayoutStyle {
    QString fontName = QStringLiteral("Tahoma");
    int fontSize = 64; // canvas pixels
    int alignmentPreset = 2;
    std::uint32_t textColor = 0x00FFFFFF;
    QSize canvas{1920, 1080};

    // The caption options' values (under their lock) for a canvas.
    static CaptionLayoutStyle FromOptions(QSize canvas);
    bool operator==(const CaptionLayoutStyle&) const = default;
};

// Lays a caption out one character at a time with word wrap inside 80
// percent of the canvas width, places its paragraphs by the alignment
// preset, marks what passes the allowed height, and draws it.  Results
// stay in the model (character boxes, paragraph boxes, fits).  Font
// metrics are kept per weight, style and pixel size, so a pass measures
// each distinct character once.
class CCaptionLayout {
public:
    explicit CCaptionLayout(CaptionLayoutStyle style = {});

    const CaptionLayoutStyle& Style() const { return style_; }
    // A new style drops the measures of the old one.
    void SetStyle(const CaptionLayoutStyle& style);

    // r: the layout rectangle, left and top 0, in editor pixels.
    void Layout(CCaptionInfo& caption, const TRect& r);
    // Height of the letter "A" in the caption font (normal weight, italic)
    // at the given scale, rounded.
    int LetterHeight(float scale);
    // The font a character is drawn with.
    QFont FontFor(bool bold, bool italic, float scale) const;
    // Draws every character within the clip (vertically), moved up by
    // offset, in the text colour or, below the allowed height, overflow.
    void Draw(QPainter& painter, const CCaptionInfo& caption, int offset, const QRect& clip,
              const QColor& overflowColour);

    double MaxWidth(float scale) const { return style_.canvas.width() * 0.8 / scale; }
    double MaxHeight(float scale) const { return (style_.canvas.height() * 0.8 - 40) / scale; }

private:
    struct Measures {
        QFont font;
        QFontMetricsF metrics{QFont()};
        QHash<QString, qreal> widths;
        QRawFont raw;
        QHash<QString, quint32> glyphs;
    };
    // The font's own glyph for a text, 0 when it has none.
    quint32 glyph(Measures& m, const QString& text);
    Measures& measures(bool bold, bool italic, float scale);
    qreal width(Measures& m, const QString& text);
    QString glyphText(const CParagraphInfo& p, int index) const;
    void layoutParagraph(CParagraphInfo& p, float& y, const TRect& r);
    void alignLines(CParagraphInfo& p, const TRect& r, bool right);

    CaptionLayoutStyle style_;
    QHash<quint64, std::shared_ptr<Measures>> cache_;
};
