// A full caption layout and drawing pass on a long caption, against the
// least Qt can do for the same text: one QTextLayout with the same font and
// wrap width, laid out and drawn.  Typing stays smooth while the ratio
// stays small.
#include "BenchClock.h"
#include "text/CCaptionLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cstdio>

namespace {

QString captionText()
{
    // 20 paragraphs of 100 characters: words of four to eight letters.
    const QString words[] = {QStringLiteral("caption"), QStringLiteral("text"), QStringLiteral("layout"),
                             QStringLiteral("wraps"), QStringLiteral("frames"), QStringLiteral("subtitle")};
    QString all;
    for (int p = 0; p < 20; ++p) {
        // Paragraph p starts at word p modulo 6, so neighbouring paragraphs differ. Words are
        // added until the line has at least 100 characters and the rest is cut off, if need be
        // inside a word, which makes 2000 characters without the line ends.
        QString line;
        for (int w = 0; line.size() < 100; ++w)
            line += words[(p + w) % 6] + u' ';
        all += line.left(100) + QStringLiteral("\r\n");
    }
    return all;
}

// The clock is checked between passes, so the last pass runs to its end and is counted with its
// full time: 400 passes in 2.004 s give 5.01 ms.
template <typename F>
double msPerPass(F pass, double seconds)
{
    pass(); // measures and caches settle
    int n = 0;
    const double start = bench::now();
    while (bench::now() - start < seconds) {
        pass();
        ++n;
    }
    return (bench::now() - start) * 1000.0 / n;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double seconds = bench::benchSeconds(2.0, 0.2);

    CaptionLayoutStyle style;
    style.fontName = QStringLiteral("DejaVu Sans");
    style.fontSize = 36;
    style.canvas = QSize(1920, 1080);
    CCaptionLayout layout(style);
    CCaptionInfo caption;
    caption.SetText(captionText());
    caption.SetScale(1.0f);
    const TRect r(0, 0, 1920, 1080);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);

    // Clearing the image and opening a painter are part of the pass here and in the reference
    // below, so both sides carry that cost.
    const double full = msPerPass(
        [&] {
            layout.Layout(caption, r);
            target.fill(Qt::black);
            QPainter p(&target);
            layout.Draw(p, caption, 0, target.rect(), QColor(0x4C, 0x4C, 0x4C));
        },
        seconds);

    // A QTextLayout holds a single paragraph. The line separators make it break where the
    // caption's paragraphs end, so the reference keeps the same 20 pieces of text.
    QString joined;
    for (const ParagraphPtr& para : caption.Paragraphs())
        joined += para->GetContentText() + QChar(QChar::LineSeparator);
    const QFont font = layout.FontFor(false, false, 1.0f);
    const double single = msPerPass(
        [&] {
            QTextLayout text(joined, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            text.setTextOption(option);
            text.beginLayout();
            qreal y = 0;
            // createLine gives an invalid line once the text is used up. The width, 1536 pixels,
            // has to be set before the height is read, since it decides what the line holds; the
            // heights add up in y to stack the lines.
            for (QTextLine line = text.createLine(); line.isValid(); line = text.createLine()) {
                line.setLineWidth(1920 * 0.8);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            text.endLayout();
            target.fill(Qt::black);
            QPainter p(&target);
            p.setPen(Qt::white);
            text.draw(&p, QPointF(0, 0));
        },
        seconds);

    std::printf("caption layout and draw, 2000 characters in 20 paragraphs at 1920x1080: %.3f ms per pass\n", full);
    std::printf("one QTextLayout of the same text: %.3f ms per pass\n", single);
    // A ratio above 1 means the caption takes longer than plain Qt: 3.0 ms against 2.0 ms prints
    // 1.50. The target is just printed, and the exit status is 0 whatever the ratio.
    std::printf("ratio %.2f (target within 2), load %.2f\n", full / single, bench::loadAverage());
    return 0;
}
