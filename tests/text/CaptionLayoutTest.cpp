/*
 * Lays captions out in memory and checks the boxes, fit flags and hit places that come back, then
 * compares a painted caption with the same text drawn by Qt. The helpers build a caption and a
 * style; a layout made from the style writes its geometry into the caption's characters and
 * paragraphs, where the assertions read it, so Layout runs before any box, hit test or selection
 * rectangle is used. The last two tests leave layout aside: one checks how font families are
 * listed and matched, the other how caption options store, load and copy a font name.
 */
#include "common/TempDir.h"
#include "model/CCaptionOptions.h"
#include "text/CCaptionLayout.h"
#include "text/CFontFamilyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QString kFont = QStringLiteral("DejaVu Sans");

QString artifactPath(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/text");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

std::shared_ptr<CCaptionInfo> caption(const QString& text, float scale = 1.0f)
{
    auto c = std::make_shared<CCaptionInfo>();
    c->SetText(text);
    c->SetScale(scale);
    return c;
}

CaptionLayoutStyle style(int size, int preset = 1, QSize canvas = {1920, 1080})
{
    CaptionLayoutStyle s;
    s.fontName = kFont;
    s.fontSize = size;
    s.alignmentPreset = preset;
    s.canvas = canvas;
    return s;
}

// Characters of one paragraph grouped into lines by their tops.
std::vector<QString> lines(const CParagraphInfo& p)
{
    std::vector<QString> out;
    float top = -1;
    for (int i = 0; i < p.Count(); ++i) {
        const CCharacterInfo& c = *p.CharacterAt(i);
        // Exact comparison works because characters on one line share the same top value. The
        // empty() test opens the first line whatever its top is, so the start value of top is
        // never relied on.
        if (out.empty() || c.layoutBox.top != top)
            out.emplace_back();
        top = c.layoutBox.top;
        out.back() += c.text;
    }
    return out;
}

} // namespace

TEST(CaptionLayout, WrapsAtTheLastSpaceOrBreaksALongWord)
{
    // 500 canvas pixels wide: lines end by 400.
    CCaptionLayout layout(style(40, 1, {500, 1080}));
    auto words = caption(QStringLiteral("one two three four five six seven\r\n"));
    layout.Layout(*words, TRect(0, 0, 500, 1000));
    const ParagraphPtr p = words->Paragraphs()[0];
    const std::vector<QString> got = lines(*p);
    ASSERT_GE(got.size(), 2u);
    for (const QString& line : got) {
        EXPECT_FALSE(line.startsWith(u' ')) << line.toStdString() << ": a line starts with a word";
        // A line may keep the space it was broken at, as in "one two ". Splitting that gives an
        // empty last piece, which is not in the word list, so empty pieces are skipped.
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(QStringLiteral("one two three four five six seven").split(u' ').contains(word))
                << word.toStdString() << " was split";
    }
    for (int i = 0; i < p->Count(); ++i)
        EXPECT_LE(p->CharacterAt(i)->layoutBox.right, 400.f);

    auto longWord = caption(QString(40, u'm') + QStringLiteral("\r\n"));
    layout.Layout(*longWord, TRect(0, 0, 500, 1000));
    const std::vector<QString> broken = lines(*longWord->Paragraphs()[0]);
    ASSERT_GE(broken.size(), 2u) << "a word without a space breaks where it does not fit";
    // The length of the first line is also the index of the first character on the second: if ten
    // letters fit, index 10 starts the next line, at the left edge.
    EXPECT_EQ(longWord->Paragraphs()[0]->CharacterAt(broken[0].size())->layoutBox.left, 0.f);
    // Index 39 is the last of the 40 letters. The paragraph box uses whole pixels, so the
    // fractional bottom is rounded to the nearest one: 93.6 would give 94.
    EXPECT_EQ(longWord->Paragraphs()[0]->box.bottom, int(longWord->Paragraphs()[0]->CharacterAt(39)->layoutBox.bottom + 0.5f));
}

TEST(CaptionLayout, StackedFallbackEmptyParagraphsAndOverflow)
{
    // A letter wider than 80 percent of a 50-pixel canvas: one per line.
    CCaptionLayout narrow(style(100, 1, {50, 1080}));
    auto wide = caption(QStringLiteral("WW\r\nx\r\n"));
    narrow.Layout(*wide, TRect(0, 0, 50, 1000));
    const ParagraphPtr first = wide->Paragraphs()[0];
    EXPECT_EQ(first->CharacterAt(0)->layoutBox.left, 0.f);
    EXPECT_EQ(first->CharacterAt(1)->layoutBox.left, 0.f);
    EXPECT_EQ(first->CharacterAt(1)->layoutBox.top, first->CharacterAt(0)->layoutBox.bottom);
    EXPECT_EQ(first->CharacterAt(0)->fits, 0);
    EXPECT_EQ(first->CharacterAt(1)->fits, 0);
    EXPECT_GE(float(wide->Paragraphs()[1]->box.top), first->CharacterAt(1)->layoutBox.bottom - 1.5f)
        << "the next paragraph starts below the stacked letters";

    CCaptionLayout layout(style(40));
    // Each line end closes a paragraph, so this text has three: an empty one, "ab", and another
    // empty one.
    auto empties = caption(QStringLiteral("\r\nab\r\n\r\n"));
    layout.Layout(*empties, TRect(0, 0, 800, 1000));
    const int h = layout.LetterHeight(1.0f);
    EXPECT_GT(h, 30);
    EXPECT_EQ(empties->Paragraphs()[0]->box, TRect(0, 0, 800, h)) << "an empty paragraph spans the width";
    EXPECT_EQ(empties->Paragraphs()[2]->box.Height(), h);
    EXPECT_NEAR(empties->Paragraphs()[1]->box.top, h, 1) << "the next paragraph starts below it";

    // The allowed height: (1080 × 0.8 − 40) ÷ 1 = 824.
    EXPECT_DOUBLE_EQ(layout.MaxHeight(1.0f), 824.0);
    QString many;
    for (int i = 0; i < 30; ++i)
        many += QStringLiteral("x\r\n");
    auto tall = caption(many);
    // The rectangle is 1000 high, yet the limit tested below is 824: it comes from the style's
    // canvas, not from the rectangle.
    layout.Layout(*tall, TRect(0, 0, 800, 1000));
    int fitting = 0;
    for (const ParagraphPtr& p : tall->Paragraphs()) {
        const CCharacterInfo& c = *p->CharacterAt(0);
        EXPECT_EQ(c.fits, c.layoutBox.bottom <= 824.f ? 1 : 0);
        fitting += c.fits;
    }
    EXPECT_GT(fitting, 0);
    // Letters are at least 31 pixels high, as checked above, so thirty lines take 930 pixels or
    // more and some must pass 824.
    EXPECT_LT(fitting, 30);
    EXPECT_GT(tall->GetContentBottom(), 824);
}

TEST(CaptionLayout, AlignmentPresets)
{
    struct Case {
        int preset;
        bool block; // preset 0: both lines start where the widest does
    };
    const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, false}};
    for (const Case& c : cases) {
        CCaptionLayout layout(style(40, c.preset));
        auto two = caption(QStringLiteral("mmm\r\nm\r\n"));
        layout.Layout(*two, TRect(0, 0, 500, 1000));
        const auto ps = two->Paragraphs();
        const float w0 = ps[0]->CharacterAt(2)->layoutBox.right - ps[0]->CharacterAt(0)->layoutBox.left;
        const float w1 = ps[1]->CharacterAt(0)->layoutBox.Width();
        const float left0 = ps[0]->CharacterAt(0)->layoutBox.left;
        const float left1 = ps[1]->CharacterAt(0)->layoutBox.left;
        switch (c.preset) {
        case 0:
            // The width is rounded first and the halving drops the remainder: a width of 117.6
            // becomes 118, and (500 - 118) / 2 gives 191.
            EXPECT_EQ(left0, float((500 - int(w0 + 0.5f)) / 2));
            // The short line is not centred by itself; it takes the left edge of the widest one.
            EXPECT_EQ(left1, left0);
            break;
        case 1:
            EXPECT_EQ(left0, 0.f);
            EXPECT_EQ(left1, 0.f);
            break;
        case 2:
            EXPECT_EQ(left0, float((500 - int(w0 + 0.5f)) / 2));
            EXPECT_EQ(left1, float((500 - int(w1 + 0.5f)) / 2));
            break;
        case 3:
            EXPECT_EQ(left0, float(500 - int(w0 + 0.5f)));
            EXPECT_EQ(left1, float(500 - int(w1 + 0.5f)));
            break;
        }
        EXPECT_EQ(two->layoutPreset, c.preset);
    }
}

TEST(CaptionLayout, HitTestsAfterLayoutAndSelectionOverTwoLines)
{
    CCaptionLayout layout(style(40, 1, {500, 1080}));
    auto text = caption(QStringLiteral("one two three four five\r\n"));
    layout.Layout(*text, TRect(0, 0, 500, 1000));
    const ParagraphPtr p = text->Paragraphs()[0];
    const CaptionBox b = p->CharacterAt(1)->layoutBox; // "n"
    const int y = int(b.top + b.Height() / 2);
    // Places count paragraphs and characters from 1. The letter at index 1 is the second, so its
    // left half gives the place before it, 2, and its right half the place after it, 3.
    EXPECT_EQ(text->HitTest({int(b.left + b.Width() * 0.25f), y}).place, (CaptionPlace{1, 2}));
    EXPECT_EQ(text->HitTest({int(b.left + b.Width() * 0.75f) + 1, y}).place, (CaptionPlace{1, 3}));
    EXPECT_EQ(text->HitTest({5, 990}).place, (CaptionPlace{1, p->Count() + 1})) << "below: the end";

    text->SelectRange(1, 1, 1, p->Count() + 1, 1);
    std::vector<CaptionBox> rects;
    text->GetSelectionRects(rects);
    // The selection runs over the whole paragraph, and each wrapped line gives one rectangle.
    EXPECT_EQ(rects.size(), lines(*p).size());
    EXPECT_GE(rects.size(), 2u);
}

TEST(CaptionLayout, DrawsLikeTheSameTextDrawnWhole)
{
    CFontFamilyList::Instance();
    CCaptionLayout layout(style(48, 1));
    auto text = caption(QStringLiteral("Caption text\r\n"));
    layout.Layout(*text, TRect(0, 0, 900, 400));
    // The underline is set after Layout, so Draw has to read it from the character itself.
    text->Paragraphs()[0]->CharacterAt(0)->underline = 1;

    QImage drawn(900, 120, QImage::Format_ARGB32);
    drawn.fill(Qt::black);
    {
        // The inner scope ends the painter before the image is saved and measured.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::TextAntialiasing);
        layout.Draw(painter, *text, 0, drawn.rect(), QColor(0x4C, 0x4C, 0x4C));
    }
    drawn.save(artifactPath(QStringLiteral("caption-layout.png")));

    QImage reference(900, 120, QImage::Format_ARGB32);
    reference.fill(Qt::black);
    {
        QPainter painter(&reference);
        QFont font = layout.FontFor(false, false, 1.0f);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // drawText takes the baseline, so adding the ascent puts the top of the line at 0, where
        // the layout puts it.
        painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), QStringLiteral("Caption text"));
        font.setUnderline(true);
        painter.setFont(font);
        // The C is drawn a second time to underline it alone, which makes its soft edges slightly
        // heavier; the tolerance below allows for that.
        painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), QStringLiteral("C"));
    }
    reference.save(artifactPath(QStringLiteral("caption-layout-reference.png")));

    // Ink amount and extent agree within a few percent.
    auto ink = [](const QImage& img, QRect& bounds) {
        long sum = 0;
        bounds = QRect();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int v = qGray(img.pixel(x, y));
                sum += v;
                // Faint edge pixels count towards the sum but not the extent, so smoothing does
                // not widen the box.
                if (v > 64)
                    bounds |= QRect(x, y, 1, 1);
            }
        return sum;
    };
    QRect a, b;
    const long inkA = ink(drawn, a), inkB = ink(reference, b);
    ASSERT_GT(inkB, 0);
    EXPECT_NEAR(double(inkA) / double(inkB), 1.0, 0.05);
    EXPECT_NEAR(a.left(), b.left(), 2);
    // Small differences in letter spacing add up along the line, so the right edge gets the widest
    // tolerance.
    EXPECT_NEAR(a.right(), b.right(), 6);
    EXPECT_NEAR(a.top(), b.top(), 1);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);
}

TEST(FontFamilyList, NamesOnceExactLettersAndMatchingFonts)
{
    const CFontFamilyList twice(QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Alpha")});
    EXPECT_EQ(twice.GetNames().size(), 2);
    // 0 is a valid index, so a miss has to be an empty result and not a number.
    EXPECT_EQ(twice.FindFamily(QStringLiteral("Alpha")), 0) << "the lower index keeps the name";
    EXPECT_FALSE(twice.FindFamily(QStringLiteral("alpha"))) << "letters count";

    const CFontFamilyList empty(QStringList{});
    EXPECT_TRUE(empty.GetNames().isEmpty());
    EXPECT_FALSE(empty.FindFamily(QStringLiteral("Alpha")));

    const CFontFamilyList& installed = CFontFamilyList::Instance();
    const QStringList names = installed.GetNames();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    ASSERT_TRUE(installed.FindFamily(kFont));
    EXPECT_TRUE(installed.FindFamily(QStringLiteral("Tahoma"))) << "the skin's face counts once registered";
    for (const auto& [weight, style] : {std::pair{400, QFont::StyleNormal}, std::pair{700, QFont::StyleItalic}}) {
        const auto font = installed.GetFirstMatchingFont(kFont, weight, QFont::Unstretched, style);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->weight(), weight);
        EXPECT_EQ(font->style(), style);
    }
    EXPECT_FALSE(installed.GetFirstMatchingFont(QStringLiteral("No Such Family 123"), 400, 100, QFont::StyleNormal));
}

TEST(CaptionOptionsFonts, StoredNamesAgainstTheInstalledFamilies)
{
    // The skin's faces are installed families once the list is read.
    CFontFamilyList::Instance();
    TempHome home;
    const QString key = QStringLiteral("Software/Test/CaptionFonts");
    struct Case {
        const char* stored;
        const char* loaded;
    };
    const Case cases[] = {
        {"dejavu sans", "dejavu sans"}, // other letter case: taken with the letters read
        {"No Such Family 123", "Tahoma"},
        {"Tahoma", "Tahoma"},
    };
    for (const Case& c : cases) {
        {
            // The writer is gone before the reader is made, so the name read back comes from what
            // Save stored under the key.
            CCaptionOptions writer(key);
            writer.fontName = QString::fromUtf8(c.stored);
            ASSERT_TRUE(writer.Save());
        }
        CCaptionOptions reader(key);
        EXPECT_TRUE(reader.IsFontInstalled(QStringLiteral("Tahoma")));
        EXPECT_EQ(reader.fontName, QString::fromUtf8(c.loaded)) << c.stored;
    }

    // A project's record copied in: its font only when installed here.
    CCaptionOptions app(key);
    CCaptionOptions project;
    project.fontName = QStringLiteral("No Such Family 123");
    project.fontSize = 300;
    project.opacity = 150;
    // app starts with Tahoma, the name stored by the last case of the loop. The unknown family
    // does not replace it, while size and opacity are copied as they are.
    app.CopyValuesFrom(project);
    EXPECT_EQ(app.fontName, "Tahoma");
    EXPECT_EQ(app.fontSize, 300);
    EXPECT_EQ(app.opacity, 150);
    project.fontName = QStringLiteral("DejaVu Sans");
    app.CopyValuesFrom(project);
    EXPECT_EQ(app.fontName, "DejaVu Sans");
}
