// The clip bars and labels a view draws from its kept pictures and layouts
// match, pixel for pixel, what filling the shape and laying out the text
// afresh draws: over an uneven background, cut by the target's edges and by
// a clip, in a shifted painter and a scaled one.
#include "model/ElementPaintCache.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <functional>

namespace {

QImage background(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, ((x ^ y) * 29) & 0xFF));
    return image;
}

// The bar as the timeline filled it before it kept pictures.
void freshBar(QPainter& dc, const QRect& r, qreal rx, qreal ry, const QColor& colour, bool squareTop)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), rx, ry);
    if (squareTop)
        path.addRect(QRectF(r.left(), r.top(), r.width(), std::min<qreal>(r.height(), ry + 1)));
    path.setFillRule(Qt::WindingFill);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.fillPath(path.simplified(), colour);
    dc.restore();
}

struct Setup {
    const char* name;
    QTransform transform;
    QRect clip; // empty: none
    qreal ratio;
    Qt::LayoutDirection direction;
};

const Setup kSetups[] = {
    {"plain", QTransform(), QRect(), 1.0, Qt::LayoutDirectionAuto},
    {"shifted and clipped", QTransform::fromTranslate(-37, -12), QRect(10, 5, 150, 70), 1.0, Qt::LeftToRight},
    {"scaled", QTransform(), QRect(), 2.0, Qt::LayoutDirectionAuto},
    {"right to left", QTransform(), QRect(), 1.0, Qt::RightToLeft},
};

// Paints with each setup twice, once each way, and expects the same pixels.
void expectSame(const std::function<void(QPainter&, bool kept)>& paint, const std::string& what)
{
    for (const Setup& s : kSetups) {
        QImage a = background(QSize(200, 100) * s.ratio);
        a.setDevicePixelRatio(s.ratio);
        QImage b = a;
        for (QImage* image : {&a, &b}) {
            QPainter p(image);
            p.setTransform(s.transform);
            p.setLayoutDirection(s.direction);
            if (!s.clip.isEmpty())
                p.setClipRect(s.clip);
            paint(p, image == &b);
        }
        EXPECT_TRUE(a == b) << what << ", " << s.name;
    }
}

} // namespace

TEST(ElementPaint, BarsMatchAFreshFill)
{
    struct Bar {
        QRect r;
        qreal rx, ry;
        bool squareTop;
        QColor colour;
    };
    const Bar bars[] = {
        {QRect(4, 6, 22, 51), 3, 3, false, QColor(0x3A, 0x6E, 0x8F)},
        {QRect(30, 6, 3, 51), 2, 2, false, QColor(0x3A, 0x6E, 0x8F)},
        {QRect(40, 6, 6, 51), 2, 2, false, QColor(0x55, 0x55, 0x55)},
        {QRect(1, 70, 160, 20), 3, 3, false, QColor(0xC0, 0x20, 0x20)},
        {QRect(50, 60, 16, 7), 3, 3, true, QColor(0x20, 0xC0, 0x20)},
        {QRect(60, 2, 1, 40), 2, 2, false, QColor(0xFF, 0xFF, 0xFF)},
        {QRect(-9, 20, 30, 40), 3, 3, false, QColor(0x10, 0x20, 0x30)},  // off the left edge
        {QRect(180, 80, 40, 40), 3, 3, true, QColor(0x10, 0x20, 0x30)},  // off the bottom right
        {QRect(-40, 30, 1400, 45), 3, 3, false, QColor(0x80, 0x40, 0x90)}, // wider than a kept picture
        {QRect(70, 10, 50, 50), 3, 3, false, QColor(0x80, 0x40, 0x90, 120)}, // see-through
    };
    for (const Bar& bar : bars) {
        // Twice with the kept picture: the first makes it, the second reuses it.
        for (int round = 0; round < 2; ++round)
            expectSame(
                [&bar](QPainter& p, bool kept) {
                    if (kept)
                        ElementPaint::FillRoundedBar(p, bar.r, bar.rx, bar.ry, bar.colour, bar.squareTop);
                    else
                        freshBar(p, bar.r, bar.rx, bar.ry, bar.colour, bar.squareTop);
                },
                "bar " + std::to_string(bar.r.x()) + "," + std::to_string(bar.r.width()));
    }
    // One picture, faded: drawn as a fill.
    const Bar& first = bars[0];
    expectSame(
        [&first](QPainter& p, bool kept) {
            p.setOpacity(0.34);
            if (kept)
                ElementPaint::FillRoundedBar(p, first.r, first.rx, first.ry, first.colour, false);
            else
                freshBar(p, first.r, first.rx, first.ry, first.colour, false);
        },
        "faded bar");
}

TEST(ElementPaint, LabelsMatchAFreshLayout)
{
    QFont bold;
    bold.setPixelSize(13);
    bold.setBold(true);
    QFont italic;
    italic.setPointSize(9);
    italic.setItalic(true);
    const QFont fonts[] = {QFont(), bold, italic};
    const QString texts[] = {
        QStringLiteral("pic.png"),
        QStringLiteral("A much longer file name than the clip has room for.mp4"),
        QStringLiteral("  spaced  "),
        QStringLiteral("Ünïcødé \u0645\u0644\u0641.png"),
        QStringLiteral("\u0645\u0644\u0641 first.png"),
        QStringLiteral("two\nlines\r\nof text"),
        QStringLiteral("tab\there"),
        QString(),
    };
    const QRect rects[] = {
        QRect(14, 10, 12, 45), // room for a letter
        QRect(20, 30, 300, 45),
        QRect(5, 60, 60, 9),   // lower than the text
        QRect(40, 3, 1, 30),
        QRect(90, 20, 0, 30),  // empty
        QRect(-30, 70, 80, 44), // past the left edge
    };
    for (const QFont& font : fonts)
        for (const QString& text : texts)
            for (const QRect& r : rects)
                expectSame(
                    [&](QPainter& p, bool kept) {
                        p.setFont(font);
                        p.setPen(QColor(0xC8, 0xC8, 0xC8));
                        if (kept)
                            ElementPaint::DrawLabel(p, r, text);
                        else
                            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
                    },
                    text.toStdString() + " in " + std::to_string(r.width()) + "x" + std::to_string(r.height()) +
                        ", font " + font.key().toStdString());
}

// A clip narrower than its label's inset turns the label's box inside out;
// the painter would still show slivers of the first letters beside it.
TEST(ElementPaint, AnInsideOutLabelShowsNothing)
{
    QImage image = background(QSize(200, 100));
    const QImage before = image;
    QPainter p(&image);
    p.setPen(Qt::white);
    for (const QRect& r : {QRect(90, 20, -20, 30), QRect(90, 20, -65, 30), QRect(10, 60, 50, -4)})
        ElementPaint::DrawLabel(p, r, QStringLiteral("A much longer file name than the clip has room for.mp4"));
    p.end();
    EXPECT_TRUE(image == before);
}
