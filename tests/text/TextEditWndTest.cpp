// The text box driven by synthetic keys, mouse and clipboard, on a real
// document and history.
#include "TextFixture.h"

#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

namespace {

using TextEdit = TextBoxFixture;

// Positions() gives the caret, then the selection's anchor, then its active end, the order
// Select() takes them in. Two lots of typing frame a run of Backspaces, so the test can tell edits
// that join the step before them from edits that start a new one.
TEST_F(TextEdit, TypingIsOneStepAndUndoPutsBackContentAndSelection)
{
    Type(QStringLiteral("Hello"));
    EXPECT_EQ(content(), "Hello");
    EXPECT_EQ(history.UndoCount(), 1) << "typing at the end merges into one step";
    // Three equal numbers mean an empty selection: the caret and both ends stand after the fifth
    // character.
    EXPECT_EQ(Positions(), (std::array<int, 3>{5, 5, 5}));
    ASSERT_EQ(style().textFontName.size(), 1u);
    EXPECT_EQ(style().textFontName[0].fontName, "Arial");
    EXPECT_EQ(style().textFontSize[0].fontSize, 210) << "an empty text types in the default size";
    // Style ranges include both ends, so the five characters of "Hello" are {0, 4}. Caret and
    // selection positions count the gaps between characters instead, which is why the caret beside
    // this range is at 5.
    EXPECT_EQ(style().textFontColor[0].index, (TextRangeList{{0, 4}}));
    // Every key was its own edit announced with the box as originator, and
    // the box did not reload on them.
    ASSERT_FALSE(recorder.records.empty());
    EXPECT_EQ(recorder.records.back().code, Notification::TextContentChanged);
    EXPECT_EQ(recorder.records.back().extra, box);

    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(content(), "Hel");
    EXPECT_EQ(history.UndoCount(), 2) << "a run of Backspaces is one more step";
    // The first undo takes back both Backspaces, the second all five letters. Each also has to
    // restore the caret, so Positions() is compared after both.
    history.Undo();
    EXPECT_EQ(content(), "Hello");
    EXPECT_EQ(Positions(), (std::array<int, 3>{5, 5, 5}));
    history.Undo();
    EXPECT_EQ(content(), "");
    EXPECT_EQ(Positions(), (std::array<int, 3>{0, 0, 0}));
    // One of the two undone steps is redone, so the history stands at one step when the typing
    // below begins.
    history.Redo();
    EXPECT_EQ(content(), "Hello");
    EXPECT_EQ(box->CaretIndex(), 5);

    // Typing in the middle does not merge.
    box->Select(2, 2, 2);
    Type(QStringLiteral("XY"));
    EXPECT_EQ(content(), "HeXYllo");
    // The redone step plus one each for X and Y makes 1 + 2 = 3. Had the two letters merged, the
    // count would be 2.
    EXPECT_EQ(history.UndoCount(), 3);
}

// One text is carried through the whole test, so each expected string builds on the edit before
// it, and an inserted step changes what follows.
TEST_F(TextEdit, EnterDeleteOverwriteAndComposedText)
{
    Bind(QStringLiteral("abcd"));
    box->Select(2, 2, 2);
    Type(QStringLiteral("\n"));
    EXPECT_EQ(content(), "ab\ncd");
    // The line break left the caret at 3, in front of the c, so Delete takes the c and leaves the
    // break alone.
    Key(Qt::Key_Delete);
    EXPECT_EQ(content(), "ab\nd");
    // Both keys are sent with the text they would carry from a keyboard. The box therefore has to
    // turn them down by key and modifier, as the text by itself could be inserted.
    Key(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"));
    Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(content(), "ab\nd") << "Ctrl+Enter and Tab insert nothing";

    box->Select(0, 0, 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(content(), "ab\nd") << "Backspace at the start";

    // Switching to overwrite at caret 0 moves the active end to 1 while the caret and anchor stay,
    // which is how the block over one character shows up in Positions().
    Key(Qt::Key_Insert);
    EXPECT_TRUE(box->IsOverwrite());
    EXPECT_EQ(Positions(), (std::array<int, 3>{0, 0, 1})) << "the block over the next character";
    Type(QStringLiteral("X"));
    EXPECT_EQ(content(), "Xb\nd") << "overwrite replaces the character at the caret";
    // "Xb\nd" is four characters long, so 4 is its end and there is no next character to replace.
    // The positions after the "!" are equal again, with no block.
    box->Select(4, 4, 4);
    Type(QStringLiteral("!"));
    EXPECT_EQ(content(), "Xb\nd!") << "at the end it appends";
    EXPECT_EQ(Positions(), (std::array<int, 3>{5, 5, 5}));
    Key(Qt::Key_Insert);
    EXPECT_FALSE(box->IsOverwrite());
    EXPECT_EQ(Positions(), (std::array<int, 3>{5, 5, 5}));

    // The number of steps so far depends on how the edits above merged, so the check below is made
    // relative to it.
    const int before = history.UndoCount();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("日本語"));
    // sendEvent delivers the event before it returns, so the content can be compared at once. The
    // three characters come in one commit string with no key press behind them.
    QApplication::sendEvent(box, &composed);
    EXPECT_EQ(content(), "Xb\nd!日本語");
    EXPECT_EQ(history.UndoCount(), before + 1) << "a composed string is one edit";
}

// Copy, cut and two pastes run on one text and one history, and the step counts are totals since
// Bind().
TEST_F(TextEdit, ClipboardCopyCutAndPaste)
{
    Bind(QStringLiteral("one two"));
    // The selection's end is exclusive: 4 to 7 covers characters 4, 5 and 6, which are "two".
    box->Select(4, 4, 7);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "two");
    // Copying left the selection in place, so the cut works on the same three characters. The
    // count of 1 after it also shows that the copy recorded nothing.
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(content(), "one ");
    EXPECT_EQ(history.UndoCount(), 1);

    // The clipboard text mixes two kinds of line break. Six characters shrink to five, as \r\n and
    // the lone \r each become one \n, and this is why the caret ends at 5.
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc"));
    // Selects "one" without the space after it, so that space closes the expected strings below.
    box->Select(0, 0, 3);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(content(), "a\nb\nc ") << "line breaks become \\n; the selection is replaced";
    EXPECT_EQ(box->CaretIndex(), 5);
    EXPECT_EQ(history.UndoCount(), 2) << "paste over a selection is its own step";
    // Shift+Insert is a second key for paste. It inserts at caret 5 with nothing selected, between
    // the first pasted text and the remaining space.
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(content(), "a\nb\nca\nb\nc ");
    // Two undos take back the two pastes and stop at the text the cut left, so the second paste
    // did not merge into the first.
    history.Undo();
    history.Undo();
    EXPECT_EQ(content(), "one ");
    EXPECT_EQ(box->SelectionStart(), 0);
    EXPECT_EQ(box->SelectionEnd(), 3) << "undo puts back the replaced selection";
}

// A table of navigation keys. Each row starts from its own text and positions, so rows can be
// added or reordered without touching the others.
TEST_F(TextEdit, KeyMap)
{
    // Positions are indexes into a QString, that is UTF-16 units, and not bytes of the UTF-8 text
    // stored in the row.
    struct KeyCase {
        const char* what;
        const char* text;
        std::array<int, 3> start; // caret, anchor, active
        int key;
        Qt::KeyboardModifiers mods;
        std::array<int, 3> expected;
    };
    const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, N = Qt::NoModifier;
    const auto CS = Qt::ControlModifier | Qt::ShiftModifier;
    // The caret and the selection ends are separate values, so a key may move one and leave the
    // others: plain Home turns {4, 3, 5} into {3, 3, 5}. After extending to the left the anchor is
    // the larger number, as in {6, 11, 6}. In "a😀b" the emoji fills indexes 1 and 2, so Left from
    // 3 has to land on 1. Ctrl+Down with a selection first collapses to its end at 1, then keeps
    // that column on the next line, giving 4 and not the paragraph start 3.
    const KeyCase cases[] = {
        {"Ctrl+A on empty text", "", {0, 0, 0}, Qt::Key_A, C, {0, 0, 0}},
        {"Ctrl+A keeps the caret", "hello world", {3, 3, 3}, Qt::Key_A, C, {3, 0, 11}},
        {"Ctrl+Left to the word start", "hello world", {8, 8, 8}, Qt::Key_Left, C, {6, 6, 6}},
        {"Ctrl+Left over a line break", "ab\ncd", {3, 3, 3}, Qt::Key_Left, C, {2, 2, 2}},
        {"Ctrl+Right past the word and spaces", "hello  world", {1, 1, 1}, Qt::Key_Right, C, {7, 7, 7}},
        {"Ctrl+Right stops at a line break", "ab\ncd", {0, 0, 0}, Qt::Key_Right, C, {2, 2, 2}},
        {"Ctrl+Left collapses a selection", "hello world", {2, 2, 8}, Qt::Key_Left, C, {2, 2, 2}},
        {"Ctrl+Up to the paragraph start", "ab\ncd\nef", {7, 7, 7}, Qt::Key_Up, C, {6, 6, 6}},
        {"Ctrl+Up at a paragraph start", "ab\ncd\nef", {6, 6, 6}, Qt::Key_Up, C, {3, 3, 3}},
        {"Ctrl+Down to the next paragraph", "ab\ncd\nef", {1, 1, 1}, Qt::Key_Down, C, {3, 3, 3}},
        {"Ctrl+Down with a selection collapses, then moves a line", "ab\ncd\nef", {0, 0, 1}, Qt::Key_Down, C,
         {4, 4, 4}},
        {"Ctrl+Home and End", "abc", {1, 1, 1}, Qt::Key_End, C, {3, 3, 3}},
        {"Ctrl+Shift+Home selects to the start, caret stays", "hello", {3, 3, 3}, Qt::Key_Home, CS, {3, 0, 3}},
        {"Ctrl+Shift+End selects to the end", "hello", {2, 2, 2}, Qt::Key_End, CS, {2, 2, 5}},
        {"Ctrl+Shift+Left extends by a word", "hello world", {11, 11, 11}, Qt::Key_Left, CS, {6, 11, 6}},
        {"Shift+Right extends by a character", "hello", {1, 1, 1}, Qt::Key_Right, S, {2, 1, 2}},
        {"Shift+Left at the start does nothing", "hello", {0, 0, 0}, Qt::Key_Left, S, {0, 0, 0}},
        {"Shift+PgUp selects to the start", "hello", {3, 3, 3}, Qt::Key_PageUp, S, {3, 0, 3}},
        {"Shift+PgDn selects to the end", "hello", {3, 3, 3}, Qt::Key_PageDown, S, {3, 3, 5}},
        {"Shift+End to the line's end", "ab\ncd", {0, 0, 0}, Qt::Key_End, S, {2, 0, 2}},
        {"Left collapses to the selection start", "hello", {4, 1, 4}, Qt::Key_Left, N, {1, 1, 1}},
        {"Right collapses to the selection end", "hello", {1, 1, 4}, Qt::Key_Right, N, {4, 4, 4}},
        {"Left steps over a surrogate pair whole", "a😀b", {3, 3, 3}, Qt::Key_Left, N, {1, 1, 1}},
        {"Up with a selection only collapses to its end", "ab\ncd", {4, 3, 4}, Qt::Key_Up, N, {4, 4, 4}},
        {"Down moves a line", "ab\ncd", {1, 1, 1}, Qt::Key_Down, N, {4, 4, 4}},
        {"Up moves a line", "ab\ncd", {4, 4, 4}, Qt::Key_Up, N, {1, 1, 1}},
        {"Home leaves the selection ends", "ab\ncd", {4, 3, 5}, Qt::Key_Home, N, {3, 3, 5}},
        {"End moves the caret only", "ab\ncd", {3, 3, 3}, Qt::Key_End, N, {5, 3, 3}},
        {"PgUp to the start", "hello", {3, 3, 3}, Qt::Key_PageUp, N, {0, 0, 0}},
        {"PgDn to the end", "hello", {3, 3, 3}, Qt::Key_PageDown, N, {5, 5, 5}},
    };
    for (const KeyCase& c : cases) {
        // Binding anew for each row removes the text and selection that the previous row left
        // behind.
        Bind(QString::fromUtf8(c.text));
        box->Select(c.start[0], c.start[1], c.start[2]);
        Key(c.key, c.mods);
        EXPECT_EQ(Positions(), c.expected) << c.what;
        // Moving the caret or the selection is not an edit, so no row may leave a step to undo.
        EXPECT_EQ(history.UndoCount(), 0) << c.what;
    }
}

// Ctrl+Backspace and Ctrl+Delete remove up to the place where Ctrl+Left and Ctrl+Right would stop,
// unless a selection exists, which is then what goes.
TEST_F(TextEdit, WordDeletionsAndTheirKinds)
{
    // The caret alone is compared afterwards; start holds caret, anchor and active end as in the
    // key table above.
    struct DeleteCase {
        const char* what;
        const char* text;
        std::array<int, 3> start;
        int key;
        const char* after;
        int caret;
    };
    // In "hello world" the w is character 6, so Ctrl+Backspace from 11 stops there and keeps the
    // space. Behind a line break the stop is the break itself, so one character goes and the lines
    // join. With 2 to 8 selected, "he" and "rld" remain, whichever of the two keys is pressed and
    // whichever end the caret is on.
    const DeleteCase cases[] = {
        {"Ctrl+Backspace deletes the word before", "hello world", {11, 11, 11}, Qt::Key_Backspace, "hello ", 6},
        {"Ctrl+Backspace after a line break deletes it", "ab\ncd", {3, 3, 3}, Qt::Key_Backspace, "abcd", 2},
        {"Ctrl+Backspace with a selection deletes the selection", "hello world", {8, 2, 8}, Qt::Key_Backspace,
         "herld", 2},
        {"Ctrl+Delete deletes to the next word", "hello world", {0, 0, 0}, Qt::Key_Delete, "world", 0},
        {"Ctrl+Delete with a selection deletes the selection", "hello world", {2, 2, 8}, Qt::Key_Delete, "herld",
         2},
        {"Ctrl+Delete at the end deletes nothing", "hello", {5, 5, 5}, Qt::Key_Delete, "hello", 5},
    };
    for (const DeleteCase& c : cases) {
        Bind(QString::fromUtf8(c.text));
        box->Select(c.start[0], c.start[1], c.start[2]);
        Key(c.key, Qt::ControlModifier);
        EXPECT_EQ(content(), QString::fromUtf8(c.after)) << c.what;
        EXPECT_EQ(box->CaretIndex(), c.caret) << c.what;
        // Whether a step is due follows from the row: when the text before and after is the same,
        // an empty step in the history would be an error.
        const bool changed = QString::fromUtf8(c.after) != QString::fromUtf8(c.text);
        // The count is compared with 1 or 0 and not with a running total, which relies on Bind()
        // starting from an empty history.
        EXPECT_EQ(history.UndoCount(), changed ? 1 : 0) << c.what;
    }
}

// Mouse positions are computed from the box's own layout, so the test does not depend on the width
// of the font's letters.
TEST_F(TextEdit, MouseSelectsAndDoubleClickTakesTheWord)
{
    Bind(QStringLiteral("alpha beta gamma"));
    const QTextLayout* layout = box->Layout();
    // The layout is used on the next line, so a missing one has to end the test here.
    ASSERT_TRUE(layout);
    const QTextLine line = layout->lineAt(0);
    // cursorToX gives the edge in front of character p. One pixel further right lies on that
    // character's near side, so a hit test that picks the nearest gap returns p and not p - 1,
    // even after the cast has cut off the fraction.
    auto xAt = [&](int p) { return int(line.cursorToX(p)) + 1; };
    const int y = int(line.height() / 2);

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(7), y));
    EXPECT_EQ(box->CaretIndex(), 7);
    // Without Shift this click would put the anchor at 12 too; with it the anchor of the first
    // click is kept and the active end moves alone.
    QTest::mouseClick(box, Qt::LeftButton, Qt::ShiftModifier, QPoint(xAt(12), y));
    EXPECT_EQ(box->AnchorIndex(), 7) << "Shift+click extends from the old anchor";
    EXPECT_EQ(box->ActiveIndex(), 12);

    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(1), y));
    // In a move event no button is the cause, but the left one must be reported as held, otherwise
    // the box could not tell a drag from plain hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(xAt(4), y), box->mapToGlobal(QPointF(xAt(4), y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(4), y));
    EXPECT_EQ(box->SelectionStart(), 1);
    EXPECT_EQ(box->SelectionEnd(), 4);
    // The drag left characters 1 to 3 selected, and the caret is not shown while a selection
    // exists.
    EXPECT_FALSE(box->IsCaretVisible());

    // A release beyond the text's end keeps the moving end where the press put it.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(2), y));
    // The x is the same as for the press; the added 150 pixels take the release below the text. A
    // box that took the nearest position there could jump to the end, 16.
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(2), y + 150));
    EXPECT_EQ(box->ActiveIndex(), 2);

    // Position 7 is inside "beta", which fills 6 to 9. The space behind it is character 10, so the
    // exclusive end of the selection is 11.
    QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(7), y));
    EXPECT_EQ(box->SelectionStart(), 6);
    EXPECT_EQ(box->SelectionEnd(), 11) << "the word with its trailing space";
    // This release is at position 2, far from the word, so a box still dragging would move the
    // selection's end there.
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(xAt(2), y));
    EXPECT_EQ(box->SelectionEnd(), 11) << "the button-up after a double click changes nothing";
    // The clicks above may send these messages several times, so just their presence is checked.
    EXPECT_GT(parent.count(WM_TEXTEDIT_FORMAT_CHANGED), 0);
    EXPECT_GT(parent.count(WM_TEXTEDIT_SCROLL_TO), 0);

    QImage picture(box->size(), QImage::Format_ARGB32);
    // The box is rendered without its window background, so the fill stays visible where nothing
    // is painted. Its red of 40 is far below the 150 asked for below, which means a bright pixel
    // must come from the box.
    picture.fill(QColor(40, 40, 48));
    box->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(picture.save(ArtifactFolder() + QStringLiteral("/text-box-selection.png")));
    // The selection highlight is drawn over the selected word.
    const QColor under = picture.pixelColor(xAt(8), y);
    EXPECT_GT(under.red(), 150);
    EXPECT_GT(under.green(), 100);
}

// Two things that move the selection without a key or click in the box: the focus going away and a
// content change reported by somebody else.
TEST_F(TextEdit, FocusLossAndForeignNotifications)
{
    Bind(QStringLiteral("hello"));
    box->Select(2, 2, 2);
    box->clearFocus();
    // clearFocus sends no event when the widget never had the focus, so a focus-out event is also
    // sent by hand to make the handler run.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(box->CaretIndex(), 5) << "losing focus with nothing selected moves the caret to the end";

    // A change made elsewhere reloads the box with the given selection.
    box->OnTextContentChanged(1, 3, nullptr);
    EXPECT_EQ(box->SelectionStart(), 1);
    EXPECT_EQ(box->SelectionEnd(), 3);
    EXPECT_FALSE(box->IsCaretVisible());
    // Both ends lie beyond "hello" and are cut to its length, 5. As they become equal, nothing is
    // selected.
    box->OnTextContentChanged(99, 99, nullptr);
    EXPECT_EQ(Positions(), (std::array<int, 3>{5, 5, 5})) << "clamped to the text";
}

// Both keys exist as actions of the window. Qt first asks the focused widget whether it wants such
// a key as ordinary input; the box must say yes to Ctrl+B and leave Ctrl+Z alone.
TEST_F(TextEdit, TheBoxTakesItsKeysBeforeTheWindowsShortcuts)
{
    Bind(QStringLiteral("abc"));
    QAction bold(&parent);
    bold.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    bold.setShortcutContext(Qt::WindowShortcut);
    parent.addAction(&bold);
    QAction undo(&parent);
    // No context is set for this action, since Qt's default is already the window.
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    parent.addAction(&undo);
    int boldFired = 0, undoFired = 0;
    QObject::connect(&bold, &QAction::triggered, [&] { ++boldFired; });
    QObject::connect(&undo, &QAction::triggered, [&] { ++undoFired; });
    parent.activateWindow();
    // Window shortcuts fire just in the active window. Without this the counters could stay at 0
    // for the wrong reason and the Ctrl+Z check would fail.
    QApplication::setActiveWindow(&parent);
    box->setFocus();
    box->Select(0, 0, 3);
    QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(boldFired, 0);
    // Selecting 0 to 3 covers three characters, which is {0, 2} as an inclusive style range.
    EXPECT_EQ(style().textBold, (TextRangeList{{0, 2}})) << "Ctrl+B restyled the selection";
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undoFired, 1) << "Ctrl+Z is left to the window";
}

// Formatting -------------------------------------------------------------------

TEST_F(TextEdit, FlagsFamilyAndColourOfTheSelection)
{
    // The edits below build on each other, so the ranges and step counts expected later depend on
    // the ones before.
    Bind(QStringLiteral("abcdef"));
    // Written straight into the style, so it records no step. Two of the four characters selected
    // next are bold, which makes the selection mixed.
    style().textBold = {{0, 1}};
    box->Select(0, 0, 4);
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(style().textBold, (TextRangeList{{0, 3}})) << "partly bold becomes wholly bold";
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: EDIT_TEXT_PROPERTY");
    EXPECT_EQ(box->CurrentBold(), 1);
    // Covers characters 1 and 2, the middle of the bold range {0, 3}, so one character is left on
    // either side.
    box->Select(1, 1, 3);
    box->SetSelectionBold(0);
    EXPECT_EQ(style().textBold, (TextRangeList{{0, 0}, {3, 3}})) << "removing a part splits the range";
    history.Undo();
    EXPECT_EQ(style().textBold, (TextRangeList{{0, 3}}));

    box->Select(2, 2, 4);
    box->SetSelectionFontName(QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(style().textFontName.size(), 2u);
    // The list holds one entry per family with the characters it covers. Selecting 2 to 4 gives
    // {2, 3}, and the other family's entry remains beside it.
    EXPECT_EQ(style().textFontName[1].index, (TextRangeList{{2, 3}}));
    box->SetSelectionFontName(QString());
    EXPECT_EQ(style().textFontName.size(), 2u) << "no family chosen: the characters keep theirs";

    const int steps = history.UndoCount();
    // Clears the recorded notifications, because the comparison below expects exactly the two live
    // changes.
    Reset();
    // A second argument of 0 marks a live change, 1 the final one. The first live change keeps a
    // snapshot of the style, and the final one records a single step from that snapshot, so undo
    // skips the colours in between.
    box->SetSelectionColor(0x0000FF, 0);
    box->SetSelectionColor(0x00FF00, 0);
    EXPECT_EQ(history.UndoCount(), steps) << "live changes record nothing";
    EXPECT_EQ(recorder.codes, (std::vector<int>{Notification::TextStyleChanged, Notification::TextStyleChanged}));
    box->SetSelectionColor(0x00FF00, 1);
    EXPECT_EQ(history.UndoCount(), steps + 1);
    history.Undo();
    ASSERT_EQ(style().textFontColor.size(), 1u) << "undo goes back to before the first live change";
    EXPECT_EQ(style().textFontColor[0].color, 0xFFFFFFu);

    // A selection change between live and final drops the snapshot.
    box->SetSelectionColor(0x0000FF, 0);
    // The live colour stays on characters 2 and 3, but its snapshot is gone. The final change then
    // records character 0 alone, and undoing it still leaves two colours in the text.
    box->Select(0, 0, 1);
    box->SetSelectionColor(0x0000FF, 1);
    history.Undo();
    EXPECT_EQ(style().textFontColor.size(), 2u) << "the last command covers the new selection only";

    box->Select(0, 0, 0);
    box->SetSelectionColor(0x123456, 1);
    EXPECT_EQ(box->CurrentColor(), 0x123456u) << "no selection: only the format for typing";
}

// Sizes are changed per character, by key and by value; alignment, position and direction then
// each record a step of their own.
TEST_F(TextEdit, SizesLayoutAndDirection)
{
    Bind(QStringLiteral("ab cd"));
    // Two very different sizes in one selection show that each character steps from its own size:
    // 500 becomes 498, while 1 is already the lowest and stays.
    style().SetFontSizeRange({1, 1, 1, {{0, 0}}});
    style().SetFontSizeRange({500, 500, 500, {{1, 1}}});
    box->Select(0, 0, 2);
    Key(Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(style().GetFontSizeAt(0), 1) << "never below 1";
    EXPECT_EQ(style().GetFontSizeAt(1), 498);
    EXPECT_EQ(history.UndoCount(), 1);
    // Position 4 is inside "cd", so characters 3 and 4 grow. Character 1 is in the other word and
    // must keep its 498.
    box->Select(4, 4, 4);
    Key(Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(style().GetFontSizeAt(3), 102) << "no selection: the word at the caret";
    EXPECT_EQ(style().GetFontSizeAt(4), 102);
    EXPECT_EQ(style().GetFontSizeAt(1), 498);

    box->Select(0, 0, 5);
    const int steps = history.UndoCount();
    box->SetSelectionFontSize(60, 0);
    box->SetSelectionFontSize(80, 0);
    // The final size equals the last live one, so the style does not change here. A step is
    // recorded all the same, because it is measured from the state before the 60.
    box->SetSelectionFontSize(80, 1);
    EXPECT_EQ(history.UndoCount(), steps + 1);
    EXPECT_EQ(style().GetFontSizeAt(2), 80);
    EXPECT_FLOAT_EQ(style().fontSizeScale, 1.0f);
    EXPECT_EQ(box->GetDisplayFontSize(), 80);
    history.Undo();
    // 102 is what the key left on this character; 60 or 80 here would mean that the undo stopped
    // at a live value.
    EXPECT_EQ(style().GetFontSizeAt(3), 102) << "back to before the first live change";

    const int before = history.UndoCount();
    Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(style().alignment, 2);
    Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(history.UndoCount(), before + 1) << "Ctrl+E on a centred text records nothing";
    // Position and direction add one step each to the single one from Ctrl+E, which gives before +
    // 3.
    box->SetPosition(2);
    EXPECT_EQ(style().position, 2);
    box->SetDirection(0);
    EXPECT_EQ(style().horizontal, 0);
    EXPECT_EQ(history.UndoCount(), before + 3);
    history.Undo();
    EXPECT_EQ(style().horizontal, 1);

    // The frame fit rounds up and keeps the frame when a scale is 0.
    text->GetController()->GetTextProperty()->GetTransform()->transform.xScale = 0;
    const int width = style().editFrameWidth;
    box->FitTextFrame();
    EXPECT_EQ(style().editFrameWidth, width);
    EXPECT_GT(style().editFrameHeight, 0);
}

} // namespace
