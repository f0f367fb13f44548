#include "model/ElementPaintCache.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <cmath>
#include <memory>
#include <vector>

namespace ElementPaint {
namespace {

// The kept pictures and layouts belong to the thread that paints windows,
// and live to the end of the program: fonts and layouts outlive the
// application object, whose font engines they would otherwise release late.
bool keeps()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

QPainterPath barPath(const QRectF& r, qreal rx, qreal ry, bool squareTop)
{
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    if (squareTop)
        path.addRect(QRectF(r.left(), r.top(), r.width(), std::min<qreal>(r.height(), ry + 1)));
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

// A picture of the shape laid over the target is the same as filling it
// there when the picture holds colour times coverage and lands on whole
// pixels of a premultiplied target, the colour opaque and nothing faded.
bool drawsAsPicture(const QPainter& dc, const QColor& colour)
{
    const QImage* target = dynamic_cast<const QImage*>(dc.device());
    if (!target || target->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (colour.alpha() != 255 || dc.opacity() != 1.0 || dc.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& t = dc.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

struct BarKey {
    int w, h;
    qreal rx, ry;
    bool squareTop;
    QRgb rgb;
    bool operator==(const BarKey& o) const
    {
        return w == o.w && h == o.h && rx == o.rx && ry == o.ry && squareTop == o.squareTop && rgb == o.rgb;
    }
};

size_t qHash(const BarKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.w, k.h, k.rx, k.ry, k.squareTop, k.rgb);
}

// Bars wider than this are few in a view and are filled in place.
constexpr int kMaxPictureWidth = 1024;
constexpr qsizetype kMaxPictureBytes = 16 << 20;

const QImage& barPicture(const BarKey& key, const QColor& colour)
{
    static auto* const pictures = new QHash<BarKey, QImage>;
    static qsizetype bytes = 0;
    if (const auto it = pictures->constFind(key); it != pictures->constEnd())
        return *it;
    if (bytes > kMaxPictureBytes) {
        pictures->clear();
        bytes = 0;
    }
    QImage picture(key.w, key.h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(barPath(QRectF(0, 0, key.w, key.h), key.rx, key.ry, key.squareTop), colour);
    }
    bytes += picture.sizeInBytes();
    return *pictures->insert(key, std::move(picture));
}

struct LabelLayout {
    QFont font;
    int dpi = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::shared_ptr<QTextLayout> layout;
};

constexpr qsizetype kMaxLabels = 4096;

// The painter's own single-line layout of text, made once per text and font.
const QTextLayout& labelLayout(const QString& text, const QFont& font, int dpi, Qt::LayoutDirection direction)
{
    static auto* const labels = new QHash<QString, std::vector<LabelLayout>>;
    static qsizetype count = 0;
    if (const auto it = labels->constFind(text); it != labels->constEnd())
        for (const LabelLayout& l : *it)
            if (l.dpi == dpi && l.direction == direction && l.font == font)
                return *l.layout;
    if (count >= kMaxLabels) {
        labels->clear();
        count = 0;
    }
    QString shown = text;
    shown.replace(u'\r', u' ').replace(u'\n', u' ');
    auto layout = std::make_shared<QTextLayout>(shown, font);
    QTextOption option(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    ++count;
    std::vector<LabelLayout>& slot = (*labels)[text];
    slot.push_back(LabelLayout{font, dpi, direction, std::move(layout)});
    return *slot.back().layout;
}

// Text the painter's own layout would break or treat specially.
bool plainSingleLine(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0x9C)
            return false;
    return true;
}

} // namespace

void FillRoundedBar(QPainter& dc, const QRect& r, qreal rx, qreal ry, const QColor& colour, bool squareTop)
{
    if (r.width() > 0 && r.height() > 0 && r.width() <= kMaxPictureWidth && r.height() <= kMaxPictureWidth &&
        keeps() && drawsAsPicture(dc, colour)) {
        dc.drawImage(r.topLeft(), barPicture(BarKey{r.width(), r.height(), rx, ry, squareTop, colour.rgba()}, colour));
        return;
    }
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.fillPath(barPath(QRectF(r), rx, ry, squareTop), colour);
    dc.restore();
}

void DrawLabel(QPainter& dc, const QRect& r, const QString& text)
{
    constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // A box turned inside out, a clip narrower than its label's inset, has
    // no room for any of the text.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Right to left, the painter's left alignment turns to the right.
    if (text.isEmpty() || dc.layoutDirection() == Qt::RightToLeft || !plainSingleLine(text) || !dc.device() ||
        !keeps()) {
        dc.drawText(r, kFlags, text);
        return;
    }
    const QTextLayout& layout = labelLayout(text, dc.font(), dc.device()->logicalDpiY(), dc.layoutDirection());
    if (layout.lineCount() != 1) {
        dc.drawText(r, kFlags, text);
        return;
    }
    const QTextLine line = layout.lineAt(0);
    const QRectF box(r);
    const qreal height = line.ascent() + line.descent();
    const qreal yoff = (box.height() - height) / 2;
    const QRectF bounds(box.x(), box.y() + yoff, line.naturalTextWidth(), height);
    const bool cut = !box.contains(bounds);
    if (cut) {
        dc.save();
        dc.setClipRect(box, Qt::IntersectClip);
    }
    line.draw(&dc, QPointF(box.x(), box.y() + yoff));
    if (cut)
        dc.restore();
}

} // namespace ElementPaint
