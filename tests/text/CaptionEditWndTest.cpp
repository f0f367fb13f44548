/*
 * Drives the caption editor with synthetic key, mouse, wheel and input method events and checks
 * what it then shows, stores and records for undo. A test typically loads text with start(),
 * clears the command history so that only its own edits count, sends events, and compares
 * describe(), the caret place and the history. After an undo the text is read from the caption
 * element, which holds the stored content. Steps within a test build on each other, since the
 * editor, the caption options and the history keep their state between them.
 */
#include "CaptionEditorFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QWheelEvent>

namespace {
// Both markers are negative so they can't meet an edit kind; the kinds expected in these tests run
// from 0 to 6.
constexpr int kNoEdit = -1;
constexpr int kAny = -2; // the key may or may not edit; not checked
} // namespace

// Presses one key per case from a known text, caret and selection, then checks the text with its
// selection, the caret and the edit recorded. The cases share one editor, so each one reloads the
// text and empties the history first.
TEST_F(CaptionEditorFixture, KeyTables)
{
    struct Sel {
        // Paragraph and position of both ends, counted from 1. The end position is exclusive: {1,
        // 2, 1, 4} on "abcd" covers b and c. All zeros mean no selection.
        int p1 = 0, c1 = 0, p2 = 0, c2 = 0;
    };
    struct Case {
        const char* label;
        const char* text;
        // A place is a paragraph and a caret position, both from 1; position n lies before the nth
        // character, so "abc" has positions 1 to 4.
        CaptionPlace start;
        Sel selection;
        int key;
        Qt::KeyboardModifiers mods;
        const char* expected;
        CaptionPlace place;
        // The kind depends on the key and on whether text was selected. A plain Backspace gives 1
        // and a plain Delete 6, but over a selection Backspace gives 6 and Delete 2. Ctrl+X gives
        // 3, and Enter gives 0 with or without a selection.
        int kind; // the edit recorded, or kNoEdit
    };
    const auto none = Qt::NoModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto both = Qt::ControlModifier | Qt::ShiftModifier;
    // Texts use the notation of describe(): "/" parts paragraphs and capitals are selected, so
    // "aBC/DE" is a selection from b to the end. Note where the caret lands: Shift+Home and
    // Shift+End move it, while Ctrl+A, Ctrl+Shift+Home, Ctrl+Shift+End and Shift with Page Up or
    // Page Down select text and leave it in place. Shift+Right over an already selected character
    // deselects it.
    const Case cases[] = {
        // Ctrl+Shift
        {"ctrl+shift+end", "abc/de", {1, 2}, {}, Qt::Key_End, both, "aBC/DE", {1, 2}, kNoEdit},
        {"ctrl+shift+home", "abc/de", {2, 2}, {}, Qt::Key_Home, both, "ABC/De", {2, 2}, kNoEdit},
        {"ctrl+shift+right", "ab cd", {1, 1}, {}, Qt::Key_Right, both, "AB cd", {1, 4}, kNoEdit},
        {"ctrl+shift+left back", "ab cd", {1, 4}, {1, 1, 1, 4}, Qt::Key_Left, both, "ab cd", {1, 1}, kNoEdit},
        {"ctrl+shift+down", "abc/de", {1, 2}, {}, Qt::Key_Down, both, "aBC/de", {2, 1}, kNoEdit},
        // Ctrl
        {"ctrl+backspace", "ab cd", {1, 6}, {}, Qt::Key_Backspace, ctrl, "ab ", {1, 4}, 1},
        {"ctrl+backspace at the start", "ab", {1, 1}, {}, Qt::Key_Backspace, ctrl, "ab", {1, 1}, kNoEdit},
        {"ctrl+delete", "ab cd", {1, 1}, {}, Qt::Key_Delete, ctrl, "cd", {1, 1}, 2},
        {"ctrl+end", "abc/de", {1, 1}, {}, Qt::Key_End, ctrl, "abc/de", {2, 3}, kNoEdit},
        {"ctrl+home", "abc/de", {2, 2}, {1, 1, 1, 3}, Qt::Key_Home, ctrl, "abc/de", {1, 1}, kNoEdit},
        {"ctrl+right with a selection", "abcd", {1, 2}, {1, 2, 1, 4}, Qt::Key_Right, ctrl, "abcd", {1, 4}, kNoEdit},
        {"ctrl+left with a selection", "abcd", {1, 4}, {1, 2, 1, 4}, Qt::Key_Left, ctrl, "abcd", {1, 2}, kNoEdit},
        {"ctrl+right", "ab cd", {1, 1}, {}, Qt::Key_Right, ctrl, "ab cd", {1, 4}, kNoEdit},
        {"ctrl+down", "ab/cd", {1, 2}, {}, Qt::Key_Down, ctrl, "ab/cd", {2, 1}, kNoEdit},
        {"ctrl+a", "ab/c", {1, 2}, {}, Qt::Key_A, ctrl, "AB/C", {1, 2}, kNoEdit},
        {"ctrl+x", "abc", {1, 3}, {1, 2, 1, 3}, Qt::Key_X, ctrl, "ac", {1, 2}, 3},
        {"ctrl+x without a selection", "abc", {1, 3}, {}, Qt::Key_X, ctrl, "abc", {1, 3}, kNoEdit},
        // Shift
        {"shift+left", "abc", {1, 3}, {}, Qt::Key_Left, shift, "aBc", {1, 2}, kNoEdit},
        {"shift+right twice over", "abc", {1, 1}, {1, 1, 1, 2}, Qt::Key_Right, shift, "abc", {1, 2}, kNoEdit},
        {"shift+home", "abc", {1, 3}, {}, Qt::Key_Home, shift, "ABc", {1, 1}, kNoEdit},
        {"shift+end", "abc", {1, 2}, {}, Qt::Key_End, shift, "aBC", {1, 4}, kNoEdit},
        {"shift+page down", "abc/de", {1, 2}, {}, Qt::Key_PageDown, shift, "aBC/DE", {1, 2}, kNoEdit},
        {"shift+page up", "abc/de", {2, 2}, {}, Qt::Key_PageUp, shift, "ABC/De", {2, 2}, kNoEdit},
        // No modifier
        {"left", "abc", {1, 3}, {}, Qt::Key_Left, none, "abc", {1, 2}, kNoEdit},
        {"left with a selection", "abcd", {1, 4}, {1, 2, 1, 4}, Qt::Key_Left, none, "abcd", {1, 2}, kNoEdit},
        {"right with a selection", "abcd", {1, 2}, {1, 2, 1, 4}, Qt::Key_Right, none, "abcd", {1, 4}, kNoEdit},
        {"home", "abc", {1, 3}, {}, Qt::Key_Home, none, "abc", {1, 1}, kNoEdit},
        {"end", "abc", {1, 2}, {}, Qt::Key_End, none, "abc", {1, 4}, kNoEdit},
        {"page up", "abc/de", {2, 2}, {}, Qt::Key_PageUp, none, "abc/de", {1, 1}, kNoEdit},
        {"page down", "abc/de", {1, 2}, {}, Qt::Key_PageDown, none, "abc/de", {2, 3}, kNoEdit},
        {"down", "abc/de", {1, 2}, {}, Qt::Key_Down, none, "abc/de", {2, 2}, kNoEdit},
        {"up", "abc/de", {2, 2}, {}, Qt::Key_Up, none, "abc/de", {1, 2}, kNoEdit},
        {"delete", "abc", {1, 2}, {}, Qt::Key_Delete, none, "ac", {1, 2}, 6},
        {"delete at the end", "ab/cd", {2, 3}, {}, Qt::Key_Delete, none, "ab/cd", {2, 3}, kNoEdit},
        {"delete a selection", "abcd", {1, 2}, {1, 2, 1, 4}, Qt::Key_Delete, none, "ad", {1, 2}, 2},
        {"backspace", "abc", {1, 3}, {}, Qt::Key_Backspace, none, "ac", {1, 2}, 1},
        {"backspace joins", "ab/cd", {2, 1}, {}, Qt::Key_Backspace, none, "abcd", {1, 3}, 1},
        {"backspace at the start", "ab", {1, 1}, {}, Qt::Key_Backspace, none, "ab", {1, 1}, kNoEdit},
        {"backspace a selection", "abcd", {1, 2}, {1, 2, 1, 4}, Qt::Key_Backspace, none, "ad", {1, 2}, 6},
        {"enter", "ab", {1, 2}, {}, Qt::Key_Return, none, "a/b", {2, 1}, 0},
        {"enter keeps a selection", "abc", {1, 2}, {1, 2, 1, 3}, Qt::Key_Return, none, "a/Bc", {2, 1}, 0},
        {"insert with a selection", "abc", {1, 2}, {1, 2, 1, 3}, Qt::Key_Insert, none, "aBc", {1, 2}, kAny},
    };
    for (const Case& c : cases) {
        start(QString::fromUtf8(c.text), c.start);
        // The history is global, so edits of the preceding case would otherwise be counted in this
        // one.
        CCommandHistory::Release();
        // Comes after start(), which loads new content and sets the caret. Zero is no valid
        // paragraph, so an empty Sel skips the call.
        if (c.selection.p1 > 0)
            editor->Caption()->SelectRange(c.selection.p1, c.selection.c1, c.selection.p2, c.selection.c2, 1);
        press(c.key, c.mods);
        EXPECT_EQ(describe(), QString::fromUtf8(c.expected)) << c.label;
        EXPECT_EQ(editor->Caption()->GetCurrentPlace(), c.place)
            << c.label << ": (" << editor->Caption()->currentParagraph << ", " << editor->Caption()->caretPosition
            << ")";
        if (c.kind == kNoEdit)
            EXPECT_EQ(history().UndoCount(), 0) << c.label;
        else if (c.kind != kAny) {
            // Exactly one step, even where a key removes several characters: Ctrl+Backspace takes
            // "cd" off "ab cd" as a single edit.
            EXPECT_EQ(history().UndoCount(), 1) << c.label;
            EXPECT_EQ(lastKind(), c.kind) << c.label;
        }
        // Insert toggles overwrite mode only when nothing is selected, so the "insert with a
        // selection" case must leave it off too. A mode left on would change the selection shown
        // in later cases.
        EXPECT_FALSE(editor->OverwriteMode()) << c.label;
    }
}

// Follows one history through a typing run, a Backspace run and a replacement, then takes the
// three steps back one by one.
TEST_F(CaptionEditorFixture, TypingAndBackspaceRunsMergeReplacingDoesNot)
{
    start(QStringLiteral(""));
    type(QStringLiteral("abc"));
    EXPECT_EQ(describe(), "abc");
    EXPECT_EQ(history().UndoCount(), 1) << "one step for the typing run";
    EXPECT_EQ(lastKind(), 0);
    // Enter at the end of "abc" opens an empty second paragraph. The first Backspace below removes
    // that paragraph again and the second one takes the c, which leaves "ab".
    press(Qt::Key_Return);
    EXPECT_EQ(lastKind(), 0) << "Enter is typing";
    EXPECT_EQ(history().UndoCount(), 1) << "and folds into the run";
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(describe(), "ab");
    EXPECT_EQ(history().UndoCount(), 2) << "a Backspace run is one step";
    // Selects all of "ab", so the x replaces it. A replacement opens a step of its own with kind 5
    // rather than joining a run.
    editor->Caption()->SelectRange(1, 1, 1, 3, 1);
    type(QStringLiteral("x"));
    EXPECT_EQ(describe(), "x");
    EXPECT_EQ(history().UndoCount(), 3);
    EXPECT_EQ(lastKind(), 5) << "typing over a selection";

    // Undo goes back newest first: the replacement, the Backspace run, then the typing run with
    // its Enter. The stored text ends each paragraph with "\r\n", so "abc" plus an empty paragraph
    // reads "abc\r\n\r\n", and an empty caption is still one "\r\n".
    history().Undo();
    EXPECT_EQ(caption->GetContent()->GetText(), "ab\r\n");
    history().Undo();
    EXPECT_EQ(caption->GetContent()->GetText(), "abc\r\n\r\n");
    history().Undo();
    EXPECT_EQ(caption->GetContent()->GetText(), "\r\n");
    EXPECT_FALSE(history().CanUndo());

    // A character outside the basic plane comes as one event: one edit,
    // and Backspace takes both halves.
    start(QStringLiteral("a"));
    CCommandHistory::Release();
    // The character takes two UTF-16 units, so the whole string goes into one key event; type()
    // would send each unit by itself.
    press(0, Qt::NoModifier, QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(editor->Caption()->Paragraphs()[0]->Count(), 3);
    EXPECT_EQ(history().UndoCount(), 1);
    press(Qt::Key_Backspace);
    EXPECT_EQ(describe(), "a");

    // Composed text arrives from the input method as one edit.
    CCommandHistory::Release();
    // An input method delivers its commit string in an event of its own class, not as key presses,
    // so this goes into the editor by another way than press() and must still leave one undo step.
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"));
    QApplication::sendEvent(editor, &composed);
    EXPECT_EQ(editor->Caption()->GetContentText(), QString::fromUtf8("a\xe6\x97\xa5\xe6\x9c\xac"));
    EXPECT_EQ(history().UndoCount(), 1);
}

// Checks how key sequences split into undo steps. Typing at the end of the text joins the running
// step, typing before the end makes a step per character, and a Backspace run is one step. Each
// case then undoes everything and redoes it.
TEST_F(CaptionEditorFixture, UndoStepsOfKeySequences)
{
    // Keys: a character types itself, "~" is Enter, "<" Backspace, "{" and
    // "}" the caret left and right, "^" selects the first two characters,
    // "@" types a character outside the basic plane.
    struct Case {
        const char* text;
        CaptionPlace start;
        const char* keys;
        const char* after;
        // Listed newest undo first, and its size is also the number of steps expected. For "d{{x"
        // on "abc", d makes "abcd", the caret goes back two places and x makes "abxcd"; the first
        // Undo gives "abcd" and the second "abc".
        std::vector<const char*> undone; // the text after each Undo, the last one the start
    };
    // The two "^xy" cases differ only in what follows the selection. In "abc" the x replaces "ab"
    // and stands before the c, so the y is a second step. In "ab" the x replaces everything and
    // stands at the end, so the y joins it. Enter follows the same rule: "~~" at the end of "ab"
    // is one step, but "~x" after its a is two.
    const Case cases[] = {
        {"", {}, "abc", "abc", {""}},
        // A new paragraph keeps the plain text, so it stays in the run.
        {"", {}, "abc~d", "abc/d", {""}},
        {"ab", {1, 3}, "~~", "ab//", {"ab"}},
        {"ab", {1, 2}, "~x", "a/xb", {"a/b", "ab"}},
        // Typing before the end of the text: a step for every character.
        {"ac", {1, 2}, "bxy", "abxyc", {"abxc", "abc", "ac"}},
        {"ab/cd", {2, 2}, "xy", "ab/cxyd", {"ab/cxd", "ab/cd"}},
        {"abc", {1, 4}, "d{{x", "abxcd", {"abcd", "abc"}},
        {"abc", {1, 2}, "x}y", "axbyc", {"axbc", "abc"}},
        {"abc", {1, 4}, "<<", "a", {"abc"}},
        {"abc", {1, 4}, "<<x", "ax", {"a", "abc"}},
        {"abc", {1, 4}, "^xy", "xyc", {"xc", "abc"}},
        {"ab", {1, 3}, "^xy", "xy", {"ab"}}, // a run begun over a selection
        {"ab", {1, 2}, "@x", "a@xb", {"a@b", "ab"}},
    };
    // Stands in the text wherever a case writes "@"; the expected strings get the same replacement
    // before they are compared.
    const QString wide = QString::fromUcs4(U"\U0001F600");
    for (const Case& c : cases) {
        start(QString::fromUtf8(c.text), c.start);
        CCommandHistory::Release();
        for (const char* k = c.keys; *k; ++k) {
            switch (*k) {
            case '~': press(Qt::Key_Return); break;
            case '<': press(Qt::Key_Backspace); break;
            case '{': press(Qt::Key_Left); break;
            case '}': press(Qt::Key_Right); break;
            // Calls the selection directly instead of pressing keys; the exclusive end 3 covers
            // the first two characters.
            case '^': editor->Caption()->SelectRange(1, 1, 1, 3, 1); break;
            case '@': press(0, Qt::NoModifier, wide); break;
            default: press(0, Qt::NoModifier, QString(QChar(*k)));
            }
        }
        const QString label = QStringLiteral("%1 + %2").arg(QString::fromUtf8(c.text), QString::fromUtf8(c.keys));
        EXPECT_EQ(describe(), QString::fromUtf8(c.after).replace(u'@', wide)) << label.toStdString();
        // Must stop here on a mismatch: the loop below calls Undo once per listed text and would
        // otherwise run out of step with the history.
        ASSERT_EQ(history().UndoCount(), int(c.undone.size())) << label.toStdString();
        // Reads the caption element rather than the editor, and joins its paragraphs with "/" so
        // the result compares with the notation of the cases.
        const auto stored = [this] {
            QStringList paragraphs;
            for (const ParagraphPtr& p : caption->GetContent()->Paragraphs())
                paragraphs << p->GetContentText();
            return paragraphs.join(u'/');
        };
        for (const char* expected : c.undone) {
            history().Undo();
            EXPECT_EQ(stored(), QString::fromUtf8(expected).replace(u'@', wide)) << label.toStdString();
        }
        // Redo brings the last state back in as many steps.
        while (history().CanRedo())
            history().Redo();
        EXPECT_EQ(stored(), QString::fromUtf8(c.after).replace(u'@', wide)) << label.toStdString();
    }
}

// In overwrite mode the character after the caret is shown selected, and typing replaces it. The
// test also covers Backspace and the return to insert mode.
TEST_F(CaptionEditorFixture, OverwriteModeSelectsTheNextCharacter)
{
    start(QStringLiteral("abc"), {1, 2});
    press(Qt::Key_Insert);
    EXPECT_TRUE(editor->OverwriteMode());
    EXPECT_EQ(describe(), "aBc");
    // From here on the count covers the typed x and the first Backspace, which makes the 2
    // expected further down.
    CCommandHistory::Release();
    type(QStringLiteral("x"));
    EXPECT_EQ(describe(), "axC") << "replaced, and the next one shown selected";
    EXPECT_EQ(lastKind(), 5);
    // Takes the x before the caret, not the c shown selected after it, so the caret moves from 3
    // to 2. Still, it is recorded as 6, the same kind as Backspace over a selection.
    press(Qt::Key_Backspace);
    EXPECT_EQ(describe(), "aC");
    EXPECT_EQ(editor->Caption()->GetCurrentPlace(), (CaptionPlace{1, 2}));
    EXPECT_EQ(lastKind(), 6);
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    EXPECT_EQ(describe(), "Ac");
    EXPECT_EQ(history().UndoCount(), 2) << "nothing before the caret: no edit";
    // A second Insert leaves the mode and drops the highlight with it, so the a is no longer shown
    // selected.
    press(Qt::Key_Insert);
    EXPECT_FALSE(editor->OverwriteMode());
    EXPECT_EQ(describe(), "ac");
}

// Copies and cuts across a paragraph break, then pastes mixed line endings and a single character.
TEST_F(CaptionEditorFixture, CopyCutAndPasteThroughTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    start(QStringLiteral("ab/cd"));
    // Runs from before the b to before the d, so it covers b, the paragraph break and c. The break
    // is copied as "\r\n", and cutting it joins the rest into one paragraph, "ad".
    editor->Caption()->SelectRange(1, 2, 2, 2, 1);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "b\r\nc");
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(describe(), "ad");

    // Every line ending breaks the paragraph once.
    clipboard->setText(QStringLiteral("x\ny\rz\r\nw"));
    CCommandHistory::Release();
    press(Qt::Key_V, Qt::ControlModifier);
    // LF, CR and CRLF make three breaks, hence four paragraphs between a and d. Counting CRLF
    // twice would leave an empty paragraph between z and w. The caret ends after the w, at
    // position 2 of paragraph 4.
    EXPECT_EQ(describe(), "ax/y/z/wd");
    EXPECT_EQ(editor->Caption()->GetCurrentPlace(), (CaptionPlace{4, 2}));
    EXPECT_EQ(lastKind(), 4);
    history().Undo();
    EXPECT_EQ(caption->GetContent()->GetText(), "ad\r\n");

    clipboard->setText(QStringLiteral("q"));
    // Position 3 is the end of "ad", where the q is to be added.
    editor->Caption()->SetCaret(1, 3);
    CCommandHistory::Release();
    // Pastes like Ctrl+V, but this press records kind 0, the kind of typing, where the Ctrl+V
    // above recorded 4.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(describe(), "adq");
    EXPECT_EQ(lastKind(), 0) << "Shift+Insert without a selection";
}

// Checks the bold and underline toggles, the font size steps with their limits, and that setting a
// value already in force records no edit.
TEST_F(CaptionEditorFixture, StyleKeysAndFontSizeLimits)
{
    start(QStringLiteral("abc"));
    editor->Caption()->SelectRange(1, 1, 1, 3, 1);
    // Makes only the first of the two selected characters bold, so Ctrl+B meets a mixed selection.
    // CharacterAt counts from 0, while SelectRange counts from 1.
    editor->Caption()->Paragraphs()[0]->CharacterAt(0)->bold = 1;
    CCommandHistory::Release();
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->Caption()->Paragraphs()[0]->CharacterAt(1)->bold, 1) << "a non-bold one: all bold";
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->Caption()->Paragraphs()[0]->CharacterAt(0)->bold, 0) << "all bold: none";
    EXPECT_EQ(history().UndoCount(), 2);
    // Changes the style for text typed next as well; italic must stay untouched.
    press(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(editor->Caption()->typingUnderline, 1);
    EXPECT_EQ(editor->Caption()->typingItalic, 0);

    // Period and Comma step the size by 1, Greater and Less by 2. The limits are 254 and 8: from
    // 253 Period gives 254 with an edit, and from 254 it changes nothing and records nothing.
    struct Case {
        int from, key, to;
        bool recorded;
    };
    const Case cases[] = {
        {253, Qt::Key_Period, 254, true}, {254, Qt::Key_Period, 254, false}, {250, Qt::Key_Greater, 252, true},
        {9, Qt::Key_Comma, 8, true},      {8, Qt::Key_Comma, 8, false},      {20, Qt::Key_Less, 18, true},
    };
    for (const Case& c : cases) {
        CCommandHistory::Release();
        // Written straight into the options, so setting up a case adds nothing to the history.
        style().fontSize = c.from;
        press(c.key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(style().fontSize, c.to) << c.from;
        EXPECT_EQ(history().UndoCount(), c.recorded ? 1 : 0) << c.from;
    }
    // The last case leaves the size at 18; this restores the value SetUp chose.
    style().fontSize = 64;

    CCommandHistory::Release();
    press(Qt::Key_R, Qt::ControlModifier);
    // SetUp starts with preset 1, so the first Ctrl+R is a real change and the second one finds 3
    // already set.
    EXPECT_EQ(style().alignmentPreset, 3);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(history().UndoCount(), 1) << "the alignment in force is no edit";
}

// Fills the caption past the allowed height, checks the report, the scroll bar and the wheel, then
// empties it and expects the report to go back.
TEST_F(CaptionEditorFixture, OverHeightReportAndScrollingToTheCaret)
{
    // At scale 2 the allowed height is (1080 × 0.8 − 40) ÷ 2 = 412.
    start(QStringLiteral("a"));
    // back() on an empty vector is undefined, so the test ends here if the editor has reported
    // nothing yet.
    ASSERT_FALSE(overHeight.empty());
    EXPECT_EQ(overHeight.back(), 0);
    // Adds fifteen paragraphs to the first one; each Enter and x keeps the caret on the last line,
    // which the view has to follow.
    for (int i = 0; i < 15; ++i) {
        press(Qt::Key_Return);
        type(QStringLiteral("x"));
    }
    EXPECT_GT(editor->Caption()->GetContentBottom(), 412);
    EXPECT_EQ(overHeight.back(), 1);
    EXPECT_TRUE(editor->ScrollBarVisible());
    EXPECT_GT(editor->ScrollOffset(), 0);
    // The caret rectangle is in content coordinates; subtracting the scroll offset gives its place
    // in the 200 pixel high window.
    const TRect line = editor->Caption()->GetCaretRect();
    EXPECT_GE(line.top - editor->ScrollOffset(), 0);
    EXPECT_LE(line.bottom - editor->ScrollOffset(), editor->height()) << "the caret line is in view";

    // Overflowing text is drawn in the overflow colour.
    QImage picture = editor->grab().toImage();
    picture.save(artifact(QStringLiteral("caption-editor-overflow.png")));

    const int offset = editor->ScrollOffset();
    // Qt counts 120 units of angle delta as one wheel notch, so 100 is less than one.
    QWheelEvent small(QPointF(10, 10), editor->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 100), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &small);
    EXPECT_EQ(editor->ScrollOffset(), offset) << "less than a notch scrolls nothing";
    QWheelEvent two(QPointF(10, 10), editor->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &two);
    // 240 units are two notches, and a positive delta scrolls towards the top, so the offset
    // shrinks by two lines. Carrying over the earlier 100 would give 340, which is still two whole
    // notches.
    EXPECT_EQ(editor->ScrollOffset(), offset - 2 * CCaptionEditWnd::kScrollLine);

    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Delete);
    EXPECT_EQ(overHeight.back(), 0) << "back under the limit";
    EXPECT_FALSE(editor->ScrollBarVisible());
}

// Checks by pixels when the hint and the highlight are drawn, and selects text by dragging and by
// a double click. The pictures saved along the way are for looking at.
TEST_F(CaptionEditorFixture, HintSelectionAndMousePictures)
{
    // Counts the pixels in r brighter than mid grey. QRect::bottom() and right() are the last row
    // and column inside the rectangle, hence the <= in both loops. The rectangle has to lie within
    // the picture.
    auto inkIn = [](const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) > 128;
        return n;
    };
    start(QStringLiteral(""));
    // The hint needs both an empty caption and an editor without the focus, and start() gives it
    // the focus.
    editor->clearFocus();
    QImage hint = editor->grab().toImage();
    hint.save(artifact(QStringLiteral("caption-editor-hint.png")));
    EXPECT_GT(inkIn(hint, QRect(0, 0, 300, 40)), 20) << "\"Enter Caption Text\" without the focus";
    editor->setFocus();
    QImage focused = editor->grab().toImage();
    EXPECT_LT(inkIn(focused, QRect(20, 0, 300, 40)), 5) << "no hint with the focus";

    start(QStringLiteral("/"));
    editor->clearFocus();
    EXPECT_LT(inkIn(editor->grab().toImage(), QRect(20, 0, 300, 40)), 5) << "two empty paragraphs: no hint";

    start(QStringLiteral("Caption words"));
    // The letters at indexes 0 and 4 of "Caption words", the C and the i, bound the drag. Their
    // boxes are used directly as editor coordinates.
    const CaptionBox first = editor->Caption()->Paragraphs()[0]->CharacterAt(0)->layoutBox;
    const CaptionBox fifth = editor->Caption()->Paragraphs()[0]->CharacterAt(4)->layoutBox;
    const int y = int(first.top + first.Height() / 2);
    // Pressing one pixel inside the left edge of the C puts the start before it, and letting go
    // one pixel inside the right edge of the i puts the end after it, so five letters are
    // selected.
    QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, QPoint(int(first.left + 1), y));
    QTest::mouseMove(editor, QPoint(int(fifth.right - 1), y));
    QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, QPoint(int(fifth.right - 1), y));
    EXPECT_EQ(describe(), "CAPTIon words");
    QImage selected = editor->grab().toImage();
    selected.save(artifact(QStringLiteral("caption-editor-selection.png")));
    const QColor highlight = selected.pixelColor(int((first.left + fifth.right) / 2), int(first.top + 2));
    EXPECT_GT(highlight.red(), highlight.blue()) << "the orange highlight over the selection";

    // Index 9 is the o of "words", inside the word rather than at its edge. The new selection
    // replaces the dragged one, so "Capti" goes back to its own case.
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier,
                       QPoint(int(editor->Caption()->Paragraphs()[0]->CharacterAt(9)->layoutBox.left + 2), y));
    EXPECT_EQ(describe(), "Caption WORDS") << "a double click selects the word";
}
