/*
 * Checks the editing model of a caption: typing, deleting, selecting, caret moves, hit testing,
 * copying and the list layout. Most tests build a caption from a short string with makeCaption,
 * run operations on it and compare its text and caret place. Places are pairs of paragraph and
 * position, both counted from 1, and position Count() + 1 lies after the last character.
 * Operations that work with points need character boxes, which gridLayout supplies in fixed sizes
 * so that those results do not depend on a font. The list layout test measures a real font
 * instead.
 */
#include "model/elements/CCaptionInfo.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// "ab/cd" is the two paragraphs "ab" and "cd"; selected characters are
// written in capitals by describe().
std::shared_ptr<CCaptionInfo> makeCaption(const QString& paragraphs)
{
    auto caption = std::make_shared<CCaptionInfo>();
    QString text;
    for (const QString& p : paragraphs.split(u'/'))
        text += p + QStringLiteral("\r\n");
    caption->SetText(text);
    return caption;
}

// Selection shows only on characters that have a capital form, so the test strings use lower-case
// letters. A caption without paragraphs and one with a single empty paragraph both give an empty
// string.
QString describe(const CCaptionInfo& caption)
{
    QStringList out;
    for (const ParagraphPtr& p : caption.Paragraphs()) {
        QString s;
        for (const CharacterPtr& c : p->Characters())
            s += c->selected ? c->text.toUpper() : c->text;
        out << s;
    }
    return out.join(u'/');
}

// A fixed grid in place of measured text: every character 10 wide and 20
// high, lines of perLine characters, paragraphs stacked.
void gridLayout(CCaptionInfo& caption, int perLine)
{
    int y = 0;
    for (const ParagraphPtr& p : caption.Paragraphs()) {
        const int n = p->Count();
        // Rounds up, and an empty paragraph still takes one line: 10 characters at 4 per line give
        // (10 + 3) / 4 = 3 lines.
        const int lines = std::max(1, (n + perLine - 1) / perLine);
        for (int i = 0; i < n; ++i) {
            CaptionBox& b = p->CharacterAt(i)->layoutBox;
            b.left = float(i % perLine * 10);
            b.top = float(y + i / perLine * 20);
            b.right = b.left + 10;
            b.bottom = b.top + 20;
        }
        // An empty paragraph has no characters to take a width from, so its box gets a width of
        // 500.
        p->box = TRect(0, y, n > 0 ? std::min(n, perLine) * 10 : 500, y + lines * 20);
        y += lines * 20;
    }
    caption.layoutPreset = 1;
}

// Checks the rule that must hold after any edit, whatever place a case expects. The paragraph is
// asserted first because CurrentParagraph() is used for the upper limit of the position. A caption
// without paragraphs has paragraph 0.
void expectValidPlace(const CCaptionInfo& caption, const std::string& label)
{
    if (caption.GetParagraphCount() == 0) {
        EXPECT_EQ(caption.currentParagraph, 0) << label;
        return;
    }
    ASSERT_GE(caption.currentParagraph, 1) << label;
    ASSERT_LE(caption.currentParagraph, caption.GetParagraphCount()) << label;
    EXPECT_GE(caption.caretPosition, 1) << label;
    EXPECT_LE(caption.caretPosition, caption.CurrentParagraph()->Count() + 1) << label;
}

} // namespace

TEST(CaptionEditing, OperationsTable)
{
    using Op = std::function<void(CCaptionInfo&)>;
    // One row: the caption and caret to start from, the operation, then the text as describe()
    // writes it and the caret place expected afterwards.
    struct Case {
        const char* label;
        const char* text;
        CaptionPlace start;
        Op op;
        const char* expected;
        CaptionPlace place;
    };
    // Turns a string into an operation that inserts one character at a time, as typing does. It
    // goes byte by byte, so it suits ASCII only. The lambda keeps just the pointer, which is
    // enough for string literals.
    auto typed = [](const char* s) {
        return [s](CCaptionInfo& c) {
            for (const char* p = s; *p; ++p) {
                CCharacterInfo t;
                t.text = QString(QChar(*p));
                c.InsertCharacter(t);
            }
        };
    };
    // DeleteRange takes character numbers and includes both ends: (1, 2, 2, 1) on "abc/def"
    // removes b, c and d and joins the rest to "aef". SelectRange and ToggleSelection take caret
    // places, in either order, and stop before the later one: 3 to 1 selects characters 1 and 2.
    // Backspace that empties a paragraph leaves it standing, and only the next one removes it.
    // Word moves stop at the start of a word, so from the end of "ab  cd" the caret goes from 7 to
    // 5.
    const Case cases[] = {
        {"typing", "", {1, 1}, typed("ab"), "ab", {1, 3}},
        {"typing in the middle", "ad", {1, 2}, typed("bc"), "abcd", {1, 4}},
        {"break between", "ab", {1, 2}, [](CCaptionInfo& c) { c.InsertParagraphBreak(); }, "a/b", {2, 1}},
        {"two breaks", "ab", {1, 2}, [](CCaptionInfo& c) { c.InsertParagraphBreak(); c.SetCaret(2, 1); c.InsertParagraphBreak(); }, "a//b", {3, 1}},
        {"break at the end", "ab", {1, 3}, [](CCaptionInfo& c) { c.InsertParagraphBreak(); }, "ab/", {2, 1}},
        {"backspace one", "abc", {1, 3}, [](CCaptionInfo& c) { c.Backspace(); }, "ac", {1, 2}},
        {"backspace joins", "ab/cd", {2, 1}, [](CCaptionInfo& c) { c.Backspace(); }, "abcd", {1, 3}},
        {"backspace at the start", "ab/cd", {1, 1}, [](CCaptionInfo& c) { c.Backspace(); }, "ab/cd", {1, 1}},
        {"backspace removes an empty paragraph", "ab/", {2, 1}, [](CCaptionInfo& c) { c.Backspace(); }, "ab", {1, 3}},
        {"backspace keeps an emptied paragraph", "ab/c", {2, 2}, [](CCaptionInfo& c) { c.Backspace(); }, "ab/", {2, 1}},
        {"delete forward", "abc", {1, 2}, [](CCaptionInfo& c) { c.DeleteForward(); }, "ac", {1, 2}},
        {"delete forward never joins", "ab/cd", {1, 3}, [](CCaptionInfo& c) { c.DeleteForward(); }, "ab/cd", {1, 3}},
        {"range across", "abc/def", {1, 1}, [](CCaptionInfo& c) { c.DeleteRange(1, 2, 2, 1); }, "aef", {1, 2}},
        {"range empties a later paragraph", "abc/def", {2, 4}, [](CCaptionInfo& c) { c.DeleteRange(2, 1, 2, 3); }, "abc", {1, 4}},
        {"range empties the first", "abc", {1, 4}, [](CCaptionInfo& c) { c.DeleteRange(1, 1, 1, 3); }, "", {1, 1}},
        {"range over three", "ab/cd/ef", {3, 1}, [](CCaptionInfo& c) { c.DeleteRange(1, 2, 3, 1); }, "af", {1, 2}},
        {"range below 1", "ab", {1, 1}, [](CCaptionInfo& c) { c.DeleteRange(0, 1, 1, 1); }, "ab", {1, 1}},
        {"select backwards", "abc", {1, 1}, [](CCaptionInfo& c) { c.SelectRange(1, 3, 1, 1, 1); }, "ABc", {1, 1}},
        {"toggle", "abc", {1, 1}, [](CCaptionInfo& c) { c.SelectRange(1, 3, 1, 1, 1); c.ToggleSelection(1, 2, 1, 4); }, "AbC", {1, 1}},
        {"select across paragraphs", "ab/cd/ef", {1, 1}, [](CCaptionInfo& c) { c.SelectRange(1, 2, 3, 2, 1); }, "aB/CD/Ef", {1, 1}},
        {"delete selection", "ab/cd", {1, 1}, [](CCaptionInfo& c) { c.SelectRange(1, 2, 2, 2, 1); c.DeleteSelection(); }, "ad", {1, 2}},
        {"word right over spaces", "ab  cd", {1, 1}, [](CCaptionInfo& c) { c.MoveWordRight(); }, "ab  cd", {1, 5}},
        {"word left over spaces", "ab  cd", {1, 7}, [](CCaptionInfo& c) { c.MoveWordLeft(); }, "ab  cd", {1, 5}},
        {"word left after a space", "ab c", {1, 4}, [](CCaptionInfo& c) { c.MoveWordLeft(); }, "ab c", {1, 1}},
        {"word right to the next paragraph", "ab/cd", {1, 3}, [](CCaptionInfo& c) { c.MoveWordRight(); }, "ab/cd", {2, 1}},
        {"word right at the end", "ab/cd", {2, 3}, [](CCaptionInfo& c) { c.MoveWordRight(); }, "ab/cd", {2, 3}},
        {"word left to the previous paragraph", "ab/cd", {2, 1}, [](CCaptionInfo& c) { c.MoveWordLeft(); }, "ab/cd", {1, 3}},
        {"word right without a space", "abc", {1, 2}, [](CCaptionInfo& c) { c.MoveWordRight(); }, "abc", {1, 4}},
        {"right at the very end", "ab/cd", {2, 3}, [](CCaptionInfo& c) { c.MoveRight(); }, "ab/cd", {2, 3}},
        {"left at the very start", "ab/cd", {1, 1}, [](CCaptionInfo& c) { c.MoveLeft(); }, "ab/cd", {1, 1}},
        {"right to the next paragraph", "ab/cd", {1, 3}, [](CCaptionInfo& c) { c.MoveRight(); }, "ab/cd", {2, 1}},
        {"left to the previous paragraph", "ab/cd", {2, 1}, [](CCaptionInfo& c) { c.MoveLeft(); }, "ab/cd", {1, 3}},
        {"paragraph up to its start", "ab/cd", {2, 2}, [](CCaptionInfo& c) { c.MoveParagraph(true); }, "ab/cd", {2, 1}},
        {"paragraph up again", "ab/cd", {2, 1}, [](CCaptionInfo& c) { c.MoveParagraph(true); }, "ab/cd", {1, 1}},
        {"paragraph down in the last", "ab/cd", {2, 1}, [](CCaptionInfo& c) { c.MoveParagraph(false); }, "ab/cd", {2, 3}},
        {"to end", "ab/cde", {1, 1}, [](CCaptionInfo& c) { c.MoveToEnd(); }, "ab/cde", {2, 4}},
        {"to start", "ab/cde", {2, 2}, [](CCaptionInfo& c) { c.MoveToStart(); }, "ab/cde", {1, 1}},
        // Lines of four characters: "abcd" / "efgh" / "ij".
        {"line home on a wrapped line", "abcdefghij", {1, 7}, [](CCaptionInfo& c) { c.MoveLineHome(c.GetCaretPoint({0, 0, 500, 500})); }, "abcdefghij", {1, 5}},
        {"line end on a wrapped line", "abcdefghij", {1, 6}, [](CCaptionInfo& c) { c.MoveLineEnd(c.GetCaretPoint({0, 0, 500, 500})); }, "abcdefghij", {1, 9}},
        {"down on wrapped lines", "abcdefghij", {1, 3}, [](CCaptionInfo& c) { c.MoveDown(c.GetCaretPoint({0, 0, 500, 500})); }, "abcdefghij", {1, 7}},
        {"up on wrapped lines", "abcdefghij", {1, 7}, [](CCaptionInfo& c) { c.MoveUp(c.GetCaretPoint({0, 0, 500, 500})); }, "abcdefghij", {1, 3}},
        {"up on the first line", "abcdefghij", {1, 3}, [](CCaptionInfo& c) { c.MoveUp(c.GetCaretPoint({0, 0, 500, 500})); }, "abcdefghij", {1, 3}},
        {"down past the last line", "abcdefghij", {1, 10}, [](CCaptionInfo& c) { c.MoveDown(c.GetCaretPoint({0, 0, 500, 500})); }, "abcdefghij", {1, 10}},
        {"down into the next paragraph", "ab/cd", {1, 2}, [](CCaptionInfo& c) { c.MoveDown(c.GetCaretPoint({0, 0, 500, 500})); }, "ab/cd", {2, 2}},
        {"up into the previous paragraph", "ab/cd", {2, 2}, [](CCaptionInfo& c) { c.MoveUp(c.GetCaretPoint({0, 0, 500, 500})); }, "ab/cd", {1, 2}},
    };
    for (const Case& c : cases) {
        auto caption = makeCaption(QString::fromUtf8(c.text));
        // The boxes are laid once, before the operation, and are not laid again after an edit. The
        // line and up or down cases therefore only move the caret and leave the text alone.
        gridLayout(*caption, 4);
        caption->SetCaret(c.start.paragraph, c.start.position);
        c.op(*caption);
        EXPECT_EQ(describe(*caption), QString::fromUtf8(c.expected)) << c.label;
        EXPECT_EQ(caption->GetCurrentPlace(), c.place)
            << c.label << ": (" << caption->currentParagraph << ", " << caption->caretPosition << ")";
        expectValidPlace(*caption, c.label);
    }
}

TEST(CaptionEditing, TypingStyleSelectionQueriesAndAnchor)
{
    auto caption = makeCaption(QStringLiteral(""));
    caption->SetCaret(1, 1);
    caption->typingBold = 1;
    CCharacterInfo t;
    t.text = QStringLiteral("a");
    t.italic = 1; // the typing flags decide, not the template's
    caption->InsertCharacter(t);
    caption->InsertCharacter(t);
    for (const CharacterPtr& c : caption->Paragraphs()[0]->Characters()) {
        EXPECT_EQ(c->bold, 1);
        EXPECT_EQ(c->italic, 0);
    }
    // The caret has moved on to position 3 by now, while the anchor still marks where it was set.
    EXPECT_EQ(caption->anchorParagraph, 1) << "typing leaves the anchor";
    EXPECT_EQ(caption->anchorPosition, 1);

    auto words = makeCaption(QStringLiteral("abc/de"));
    // With nothing selected the first paragraph is 2 and the last is 0. First greater than last
    // therefore means no selection, and a loop from first to last does not run.
    EXPECT_EQ(words->FirstSelectedParagraph(), 2) << "the count when nothing is selected";
    EXPECT_EQ(words->LastSelectedParagraph(), 0);
    // From before "c" to after "d": one character in each paragraph, numbers 3 and 1.
    words->SelectRange(1, 3, 2, 2, 1);
    EXPECT_EQ(words->FirstSelectedParagraph(), 1);
    EXPECT_EQ(words->FirstSelectedCharacter(), 3);
    EXPECT_EQ(words->LastSelectedParagraph(), 2);
    EXPECT_EQ(words->LastSelectedCharacter(), 1);
    EXPECT_EQ(words->IsCharacterSelected(2, 1), 1);
    // Position 5 lies beyond the two characters of "de" and counts as not selected.
    EXPECT_EQ(words->IsCharacterSelected(2, 5), 0);
    EXPECT_TRUE(words->SelectionHasNonBold());
    words->SetBold(1);
    EXPECT_FALSE(words->SelectionHasNonBold());
    std::vector<int> bold;
    words->GetBoldPositions(bold);
    // Positions run through the whole caption from 1 and skip the paragraph break: c is 3 and d,
    // the first character of the second paragraph, is 4.
    EXPECT_EQ(bold, (std::vector<int>{3, 4})) << "only the selected characters";
    EXPECT_EQ(words->GetSelectedText(), "c\r\nd");
    EXPECT_EQ(words->GetEndPlace(), (CaptionPlace{2, 3}));
    EXPECT_TRUE(words->IsEndPlace(2, 3));
    // Position 4 ends the first paragraph, but only the end of the last paragraph is the end of
    // the caption.
    EXPECT_FALSE(words->IsEndPlace(1, 4));
}

TEST(CaptionEditing, SurrogatePairsMoveAndDeleteWhole)
{
    // "a", one character outside the basic plane (two code units), "b".
    const QString text = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
    auto caption = makeCaption(text);
    // Positions count UTF-16 code units: a is 1, the pair takes 2 and 3, b is 4. Position 3 would
    // split the pair, so a caret move or a deletion has to pass over it.
    ASSERT_EQ(caption->Paragraphs()[0]->Count(), 4);
    caption->SetCaret(1, 2);
    caption->MoveRight();
    EXPECT_EQ(caption->caretPosition, 4) << "over both halves";
    caption->MoveLeft();
    EXPECT_EQ(caption->caretPosition, 2);
    caption->SetCaret(1, 4);
    caption->Backspace();
    EXPECT_EQ(caption->GetText(), "ab\r\n");
    EXPECT_EQ(caption->caretPosition, 2);

    caption = makeCaption(text);
    caption->SetCaret(1, 2);
    caption->DeleteForward();
    EXPECT_EQ(caption->GetText(), "ab\r\n");
}

TEST(CaptionEditing, HitTestCaretAndSelectionGeometry)
{
    auto caption = makeCaption(QStringLiteral("abcdefghij/"));
    // The ten characters fill three lines at y 0, 20 and 40, and the empty second paragraph takes
    // the line from 60 to 80.
    gridLayout(*caption, 4);
    struct Case {
        QPoint point;
        CaptionPlace place;
        QPoint caret;
    };
    // The middle of a character decides the side: b spans 10 to 20, so x = 17 gives the place
    // after it and x = 13 the place before. At the end of a wrapped line the place stays 4 while
    // the caret point goes to the right edge, 40. On a later line the caret after a character is
    // one above the character's top, 39 for 40.
    const Case cases[] = {
        {{2, 5}, {1, 1}, {0, 0}},       // left half of the first character
        {{17, 5}, {1, 3}, {20, 0}},     // right half of "b"
        {{13, 5}, {1, 2}, {10, 0}},     // left half of "b"
        {{36, 5}, {1, 4}, {40, 0}},     // right half of the last of a wrapped line
        {{15, 50}, {1, 11}, {20, 39}},  // right half of the last character
        {{5, 70}, {2, 1}, {0, 60}},     // the empty paragraph
        {{5, 400}, {2, 1}, {0, 60}},    // below the caption: its end
    };
    for (const Case& c : cases) {
        const CaptionHit hit = caption->HitTest(c.point);
        EXPECT_EQ(hit.place, c.place) << c.point.x() << "," << c.point.y() << " -> " << hit.place.paragraph << ","
                                      << hit.place.position;
        EXPECT_EQ(hit.caretPoint, c.caret) << c.point.x() << "," << c.point.y();
    }

    caption->SetCaret(1, 1);
    EXPECT_EQ(caption->GetCaretPoint({0, 0, 500, 500}), QPoint(0, 0)) << "the first character's left edge";
    caption->SetCaret(1, 6);
    EXPECT_EQ(caption->GetCaretPoint({0, 0, 500, 500}), QPoint(10, 19));
    caption->SetCaret(2, 1);
    EXPECT_EQ(caption->GetCaretPoint({0, 0, 500, 500}), QPoint(0, 60)) << "left preset: empty line at the left";

    // Selects c to f. The line breaks after d, so the first box covers c and d at 20 to 40, and
    // the second covers e and f at 0 to 20.
    caption->SelectRange(1, 3, 1, 7, 1);
    std::vector<CaptionBox> rects;
    caption->GetSelectionRects(rects);
    ASSERT_EQ(rects.size(), 2u) << "one per line";
    EXPECT_EQ(rects[0].left, 20);
    EXPECT_EQ(rects[0].right, 40);
    EXPECT_EQ(rects[1].left, 0);
    EXPECT_EQ(rects[1].right, 20);
    EXPECT_EQ(caption->GetContentBottom(), 80);
    // Four characters of 10. The empty paragraph's box, 500 wide, does not count.
    EXPECT_EQ(caption->GetWidestLine(), 40);

    // A click takes the style of the character before the caret, or at a
    // paragraph's start the style buttons' flags.
    caption->Paragraphs()[0]->CharacterAt(1)->bold = 1;
    caption->styleItalic = 1;
    // The caret lands after b, which is CharacterAt(1) because that index starts at 0. Bold comes
    // from b, and styleItalic has no effect here. Unlike typing, a click also moves the anchor.
    caption->PlaceCaretAt({17, 5});
    EXPECT_EQ(caption->typingBold, 1);
    EXPECT_EQ(caption->typingItalic, 0);
    EXPECT_EQ(caption->anchorPosition, 3);
    // Nothing stands before position 1, so the flags come from styleItalic and the unset bold, and
    // b's style is dropped again.
    caption->PlaceCaretAt({2, 5});
    EXPECT_EQ(caption->typingBold, 0);
    EXPECT_EQ(caption->typingItalic, 1);
}

TEST(CaptionEditing, CopyFromKeepsTheTargetsOwnFields)
{
    auto source = makeCaption(QStringLiteral("ab/cd"));
    source->SetCaret(2, 2);
    source->anchorParagraph = 1;
    source->typingBold = 1;
    source->scale = 3;
    auto sc = source->Paragraphs()[0]->CharacterAt(0);
    sc->bold = sc->styleFlag = sc->selected = 1;
    sc->styleFace = QStringLiteral("Face");
    sc->styleSize = 30;
    sc->fits = 0;
    sc->layoutBox.right = 9;

    CCaptionInfo target;
    // Values that differ from the source's 1 and 3, so a copied field would show.
    target.anchorParagraph = 7;
    target.scale = 2;
    target.CopyFrom(*source);
    EXPECT_EQ(target.GetText(), "ab\r\ncd\r\n");
    EXPECT_EQ(target.GetCurrentPlace(), (CaptionPlace{2, 2}));
    EXPECT_EQ(target.anchorParagraph, 7);
    EXPECT_EQ(target.typingBold, 0);
    EXPECT_EQ(target.scale, 2);
    const CCharacterInfo* tc = target.Paragraphs()[0]->CharacterAt(0);
    EXPECT_EQ(tc->bold, 1);
    EXPECT_EQ(tc->styleFlag, 1);
    EXPECT_EQ(tc->styleFace, "Face");
    EXPECT_EQ(tc->styleSize, 30);
    EXPECT_EQ(tc->selected, 0) << "selection stays the target's";
    // The source has fits at 0 and a box with right at 9. Both are layout results, and the copy
    // starts with its own values.
    EXPECT_EQ(tc->fits, 1);
    EXPECT_EQ(tc->layoutBox.right, 0);
    // A copied character must point to its new paragraph. Keeping the source's pointer would tie
    // it to a paragraph that another caption owns.
    EXPECT_EQ(tc->parent, target.Paragraphs()[0].get());

    CParagraphInfo para;
    para.box = TRect(1, 2, 3, 4);
    para.CopyFrom(*source->Paragraphs()[1]);
    EXPECT_EQ(para.GetContentText(), "cd");
    EXPECT_EQ(para.box.right, 3) << "the box is the target's";
    target.CopyFrom(para); // another class: nothing
    EXPECT_EQ(target.GetParagraphCount(), 2);
}

TEST(CaptionEditing, ListLayoutWrapsAtWordsAndAddsHeights)
{
    auto caption = makeCaption(QStringLiteral("aaa bbb/"));
    caption->SetListFont(QStringLiteral("DejaVu Sans"));
    caption->SetListFontSize(20);
    // Read after the list font and size are set, so the metrics below belong to the font the
    // layout uses. If the family is not installed, Qt picks a substitute and the expected values
    // follow it.
    const QFont font = caption->Paragraphs()[0]->CharacterAt(0)->ListFont();
    const QFontMetricsF metrics(font);
    auto width = [&](const QString& s) {
        int w = 0;
        for (const QChar c : s)
            w += int(std::ceil(metrics.horizontalAdvance(QString(c))));
        return w;
    };
    const int h = int(std::ceil(metrics.height()));
    // Room for "aaa b" but not for "aaa bbb".
    const TRect r(10, 5, 10 + width(QStringLiteral("aaa b")) + 1, 500);
    int height = 0;
    // Fills the listBox of the characters inside r, starting at its top left corner, and returns
    // the total height through the first argument.
    caption->MeasureForList(height, r, font);
    const ParagraphPtr p = caption->Paragraphs()[0];
    EXPECT_EQ(p->CharacterAt(0)->listBox.left, 10);
    EXPECT_EQ(p->CharacterAt(0)->listBox.top, 5);
    // Index 4 is the first b. It would still fit on the first line, but the line breaks at the
    // space so that the word stays whole.
    EXPECT_EQ(p->CharacterAt(4)->listBox.left, 10) << "the word moves to the next line";
    EXPECT_EQ(p->CharacterAt(4)->listBox.top, 5 + h);
    EXPECT_EQ(p->CharacterAt(6)->listBox.top, 5 + h);
    EXPECT_EQ(height, 2 * h + h) << "two lines and an empty paragraph";

    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    caption->Paragraphs()[0]->CharacterAt(0)->dimmed = 1;
    {
        // The inner block ends the painter before the pixels are read. The two colours are pure
        // blue and pure red, so the channels tell which one was used.
        QPainter painter(&image);
        caption->DrawList(painter, 0, 0x000000FF, 0x00FF0000);
    }
    // A glyph covers only part of its box and its edges blend with the black ground, so the
    // reddest pixel stands for the text colour. If nothing red was drawn the result stays black
    // and the check on red fails.
    const QColor dimmed = [&] {
        const TRect& b = p->CharacterAt(0)->listBox;
        QColor strongest(Qt::black);
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (image.pixelColor(x, y).red() > strongest.red())
                    strongest = image.pixelColor(x, y);
        return strongest;
    }();
    EXPECT_GT(dimmed.red(), 128) << "a dimmed character in the dim colour";
    EXPECT_LT(dimmed.blue(), 64);
}
