// Typing into a long styled text through the text box: each key is the
// edit of the style copy, the content command through the history, and the
// box's new layout.  Beside it, in the same run, a bare QTextLayout of the
// same content with the same format ranges: the least Qt does for that
// text.  Figures are microseconds per edit; compare the ratio (target: the
// edit within 2x of the bare layout).
#include "BenchClock.h"

#include "commands/CCommandHistory.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "model/ModelFixtures.h"
#include "model/elements/CTText.h"
#include "text/CTextEditWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextLayout>
#include <cstdio>

namespace {

constexpr int kLength = 5000;
constexpr int kRuns = 500;
constexpr int kEdits = 200;

std::shared_ptr<CTextStyleData> longStyle()
{
    auto style = std::make_shared<CTextStyleData>();
    QString content;
    for (int i = 0; i < kLength; ++i)
        content += (i % 9 == 8) ? QChar(u' ') : QChar(u'a' + i % 26);
    style->InsertText(0, content, QStringLiteral("Arial"), 0xFFFFFF, 60, 60, 60, 0, 0, 0, 0);
    // 500 colour runs of 10 characters each.
    for (int r = 0; r < kRuns; ++r)
        style->SetFontColorRange({std::uint32_t(r % 2 ? 0x0000FF : 0x00FF00), {{r * 10, r * 10 + 9}}});
    style->horizontal = 1;
    style->xScale = style->yScale = 1;
    return style;
}

double bareLayout(const CTextStyleData& style, int edits)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    QList<QTextLayout::FormatRange> formats;
    for (const FontColorRun& run : style.textFontColor)
        for (const TextRange& r : run.index) {
            QTextLayout::FormatRange f;
            f.start = r.startIndex;
            f.length = r.endIndex - r.startIndex + 1;
            f.format.setForeground(QColor(int(run.color & 0xFF), int((run.color >> 8) & 0xFF), 0));
            formats.append(f);
        }
    QString text = style.content;
    const double start = bench::now();
    for (int i = 0; i < edits; ++i) {
        text.insert(kLength / 2, QChar(u'x'));
        QTextLayout layout(text, font);
        layout.setFormats(formats);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(583);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    }
    return (bench::now() - start) / edits * 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DocumentFixture f;
    auto project = std::make_shared<CProject>();
    CProject::SetCurrent(project);
    const auto style = longStyle();
    auto text = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(f.doc, f.track, style));
    text->SetBeginTime(0);
    text->SetEndTime(10);
    f.track->AddChild(text);

    CTextEditWnd box;
    box.resize(600, 200);
    box.BindElement(text);
    box.Select(kLength / 2, kLength / 2, kLength / 2);

    const double start = bench::now();
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < kEdits; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&box, &key);
    }
    const double ours = (bench::now() - start) / kEdits * 1e6;
    const double cpu = (bench::cpuSeconds(RUSAGE_SELF) - cpu0) / kEdits * 1e6;
    const double bare = bareLayout(*style, kEdits);
    std::printf("text of %d characters, %d colour runs, %d typed characters (load %.1f)\n", kLength, kRuns, kEdits,
                bench::loadAverage());
    std::printf("box edit     %9.1f us/edit (CPU %.1f us)\n", ours, cpu);
    std::printf("bare layout  %9.1f us/edit\n", bare);
    std::printf("ratio        %9.2f\n", bare > 0 ? ours / bare : 0.0);
    CCommandHistory::Release();
    CProject::SetCurrent(nullptr);
    return 0;
}
