/*
 * Exercises the number and duration fields through keys, clicks, the clipboard and focus changes,
 * inside a window that has a second field to take the focus. Typed characters are filtered at
 * once, whereas the range is applied to text only on commit, by Return or by losing the focus.
 * Setting the text from code skips the filter, which is how unusual input reaches the commit step.
 * The duration field also keeps a numeric value apart from its text, so its tests check both.
 */
#include "ControlInput.h"

#include "uicontrols/CMoDurationEdit.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QClipboard>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace controlinput;

namespace {

// A shown window holding the field under test and a second field to move
// the focus to.
template <typename Edit>
struct EditWindow {
    // Owns both fields: the layout makes them children of the window, so the raw pointers below
    // are valid for as long as it lives.
    QWidget window;
    Edit* edit;
    QLineEdit* other;
    int enters = 0;

    EditWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new Edit;
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        window.resize(200, 80);
        window.show();
        window.activateWindow();
        // activateWindow is only a request to the window system. Setting the active window in Qt
        // as well lets the fields really receive focus, on which the commit tests depend.
        QApplication::setActiveWindow(&window);
        QObject::connect(edit, &CMoFlatEdit::numberEditEnter, edit, [this](QWidget* w) {
            EXPECT_EQ(w, edit);
            ++enters;
        });
        settle();
    }
    // Commits the field by moving the focus away. Without the focus the field gets no focus-out
    // event and nothing is committed, so tests give it the focus first.
    void leave()
    {
        other->setFocus(Qt::TabFocusReason);
        settle();
    }
};

QColor pixel(QWidget* w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

} // namespace

TEST(CMoNumberEdit, StepsInsideTheRange)
{
    EditWindow<CMoNumberEdit> f;
    f.edit->SetIntRange(52, 4096, true, true);
    f.edit->SetText(QStringLiteral("4096"));
    key(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), u"4096");
    f.edit->SetText(QStringLiteral("52"));
    key(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->text(), u"52");
    key(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), u"53");
    // With both flags false the same limits no longer stop the steps, and 4096 goes on to 4097.
    f.edit->SetIntRange(52, 4096, false, false);
    f.edit->SetText(QStringLiteral("4096"));
    key(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), u"4097");
    f.edit->SetText(QStringLiteral("2147483647"));
    key(f.edit, Qt::Key_Up); // no overflow
    EXPECT_EQ(f.edit->text(), u"2147483647");

    f.edit->SetMode(CMoNumberEdit::Decimals);
    f.edit->SetDecimalDigits(0);
    f.edit->SetRange(0, 100, true, true);
    f.edit->SetText(QStringLiteral("7"));
    key(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), u"7"); // 7.1 with no digits
    f.edit->SetDecimalDigits(1);
    f.edit->SetThousandsGrouping(true);
    // The limit has to rise from 100 before 1234.5 can be stepped. The step reads the text past
    // its comma, adds 0.1 and groups the result again, while GetPlainText leaves the comma out.
    f.edit->SetRange(0, 1e7, true, true);
    f.edit->SetText(QStringLiteral("1,234.5"));
    key(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), u"1,234.6");
    EXPECT_EQ(f.edit->GetPlainText(), u"1234.6");
}

TEST(CMoNumberEdit, GroupsEveryThreeDigits)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Sign and fraction stay outside the grouping, six digits get no leading comma, and text that
    // already has a comma comes back unchanged.
    const Case cases[] = {
        {u"", u""}, {u"123", u"123"}, {u"1234", u"1,234"}, {u"1234567", u"1,234,567"},
        {u"-1234567.891", u"-1,234,567.891"}, {u"1,5", u"1,5"}, {u"123456", u"123,456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMoNumberEdit::InsertThousandsSeparator(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(CMoNumberEdit, FiltersKeysAndCharactersByMode)
{
    EditWindow<CMoNumberEdit> f;
    f.edit->setFocus();
    type(f.edit, QStringLiteral("12a-3.4"));
    EXPECT_EQ(f.edit->text(), u"1234"); // mode 0: no letters, no '-', no '.'
    // The key code is that of a digit but the text is '%', so a filter that looked at the code
    // alone would let it through.
    key(f.edit, Qt::Key_5, QStringLiteral("%"), Qt::ShiftModifier);
    key(f.edit, Qt::Key_Delete);
    // Home must not move the caret. The Backspace below removes the 4, whereas from position 0 it
    // would remove nothing.
    key(f.edit, Qt::Key_Home);
    EXPECT_EQ(f.edit->text(), u"1234");
    key(f.edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(f.edit->text(), u"123");

    f.edit->clear();
    f.edit->SetAllowNegative(true);
    type(f.edit, QStringLiteral("-5"));
    EXPECT_EQ(f.edit->text(), u"-5");

    f.edit->clear();
    f.edit->SetMode(CMoNumberEdit::Decimals);
    type(f.edit, QStringLiteral("2.5x"));
    EXPECT_EQ(f.edit->text(), u"2.5");

    f.edit->clear();
    f.edit->SetMode(CMoNumberEdit::FreeText);
    type(f.edit, QStringLiteral("ab-1"));
    EXPECT_EQ(f.edit->text(), u"ab-1");

    f.edit->clear();
    f.edit->SetMode(7); // unknown modes take no characters
    type(f.edit, QStringLiteral("12"));
    EXPECT_TRUE(f.edit->text().isEmpty());
}

TEST(CMoNumberEdit, ClipboardWorksInEveryModeAndPastesAreClampedOnCommit)
{
    EditWindow<CMoNumberEdit> f;
    f.edit->SetIntRange(52, 4096, true, true);
    f.edit->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("99999"));
    key(f.edit, Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), u"99999"); // pasted text is not filtered...
    // Return commits without a focus change and brings 99999 down to the maximum.
    key(f.edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(f.edit->text(), u"4096"); // ...but the committed value is in range
    settle();
    EXPECT_EQ(f.enters, 1);

    f.edit->setFocus();
    f.edit->setText(QStringLiteral("7"));
    f.leave();
    EXPECT_EQ(f.edit->text(), u"52");
    // Reading the exponent would give 100000 and a result of 4096; ending at 52 shows that only
    // the 1 was read.
    f.edit->setText(QStringLiteral("1e5x"));
    f.edit->setFocus();
    f.leave();
    EXPECT_EQ(f.edit->text(), u"52"); // leading number 1, brought into range

    f.edit->setFocus();
    f.edit->setText(QStringLiteral("300"));
    // Control shortcuts have to pass the filter even though the letters A, X and V do not. The cut
    // relies on the selection made here.
    key(f.edit, Qt::Key_A, QString(), Qt::ControlModifier);
    EXPECT_EQ(f.edit->selectedText(), u"300");
    key(f.edit, Qt::Key_X, QString(), Qt::ControlModifier);
    EXPECT_TRUE(f.edit->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), u"300");
    f.leave();
    EXPECT_TRUE(f.edit->text().isEmpty()); // an empty field stays empty

    // Without a range nothing is clamped.
    EditWindow<CMoNumberEdit> g;
    g.edit->setText(QStringLiteral("123456"));
    g.edit->setFocus();
    g.leave();
    EXPECT_EQ(g.edit->text(), u"123456");
}

TEST(CMoNumberEdit, FirstClickSelectsAllAndRightClickNeverOpensAMenu)
{
    EditWindow<CMoNumberEdit> f;
    f.edit->setText(QStringLiteral("1234"));
    const QPoint mid = f.edit->rect().center();
    click(f.edit, mid);
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.edit->selectedText(), u"1234");
    // The click that brings the focus also stores the text as it was before editing.
    EXPECT_TRUE(f.edit->IsStored());
    EXPECT_EQ(f.edit->GetStoredText(), u"1234");
    click(f.edit, mid);
    EXPECT_TRUE(f.edit->selectedText().isEmpty()); // the second click places the caret

    // The focus has to go away first, so that the right click counts as a first click again.
    f.leave();
    click(f.edit, mid, Qt::RightButton);
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.edit->selectedText(), u"1234");
    click(f.edit, mid, Qt::RightButton);
    EXPECT_TRUE(f.edit->selectedText().isEmpty());
    // The second right click puts the caret behind the last of the four characters, not at the
    // mouse position.
    EXPECT_EQ(f.edit->cursorPosition(), 4);
    // Gives a menu opened through the event queue time to appear before its absence is checked.
    settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(CMoNumberEdit, BorderAndTextColours)
{
    EditWindow<CMoNumberEdit> f;
    const QColor border = platform::colorFromColorref(CMoFlatEdit::kBorderColor);
    const QColor focus = platform::colorFromColorref(CMoFlatEdit::kFocusBorderColor);
    const QColor back = platform::colorFromColorref(CMoFlatEdit::kBackColor);
    EXPECT_EQ(pixel(f.edit, {0, 0}), border);
    EXPECT_EQ(pixel(f.edit, {f.edit->width() - 1, f.edit->height() / 2}), border);
    // Inside the border and, as the field is empty, free of glyph pixels.
    EXPECT_EQ(pixel(f.edit, {f.edit->width() - 4, 3}), back);
    click(f.edit, f.edit->rect().center());
    EXPECT_EQ(pixel(f.edit, {0, 0}), focus);
    f.edit->setReadOnly(true);
    EXPECT_EQ(pixel(f.edit, {0, 0}), border); // read-only keeps the plain border
    // The palette is checked instead of pixels, because the shape of drawn text depends on the
    // font.
    EXPECT_EQ(f.edit->palette().color(QPalette::Active, QPalette::Text),
              platform::colorFromColorref(CMoFlatEdit::kGrayTextColor));
    f.edit->setReadOnly(false);
    EXPECT_EQ(f.edit->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    f.leave();
    EXPECT_EQ(pixel(f.edit, {0, 0}), border);
}

TEST(CMoDurationEdit, FormatsStepsAndClamps)
{
    EditWindow<CMoDurationEdit> f;
    f.edit->SetFrameRate(30);
    double lo = 1.0 / 30, hi = 60;
    f.edit->SetRange(lo, hi);
    double v = 0.5;
    f.edit->SetValue(v);
    f.edit->UpdateText();
    // The text is hours:minutes:seconds;frames, so half a second at 30 frames a second is frame
    // 15.
    EXPECT_EQ(f.edit->text(), u"0:00:00;15");
    // 3725.1 is 3600 + 120 + 5.1 seconds, and the last 0.1 second is 3 frames.
    f.edit->SetValue(3725.1);
    f.edit->UpdateText();
    EXPECT_EQ(f.edit->text(), u"1:02:05;03");

    f.edit->SetValue(60);
    f.edit->StepUp(1);
    EXPECT_EQ(f.edit->GetValue(), 60);
    f.edit->SetValue(60 + 5e-7); // within the tolerance: not pulled back
    f.edit->StepDown(0);
    EXPECT_EQ(f.edit->GetValue(), 60 + 5e-7);
    f.edit->SetValue(1.0);
    key(f.edit, Qt::Key_Up);
    EXPECT_NEAR(f.edit->GetValue(), 1 + 1 / 30.0, 1e-9);
    EXPECT_EQ(f.edit->text(), u"0:00:01;01");
    // Shift does not change the step: from frame 31 the two Down keys lead to frame 29.
    key(f.edit, Qt::Key_Down, QString(), Qt::ShiftModifier);
    key(f.edit, Qt::Key_Down);
    EXPECT_NEAR(f.edit->GetValue(), 1 - 1 / 30.0, 1e-9);
    f.edit->SetValue(lo);
    f.edit->StepDown(3);
    // Exact equality holds because a step past the minimum ends on the limit itself, not on a sum
    // near it.
    EXPECT_EQ(f.edit->GetValue(), lo);
}

TEST(CMoDurationEdit, WithoutAFrameRateNothingDivides)
{
    EditWindow<CMoDurationEdit> f;
    f.edit->SetRange(0, 100);
    f.edit->SetValue(2.5);
    // No frame rate has been set, so a step has no length and the value stays. The text shows
    // whole seconds and frame 00.
    f.edit->StepUp(1);
    EXPECT_EQ(f.edit->GetValue(), 2.5);
    EXPECT_EQ(f.edit->text(), u"0:00:02;00");
    f.edit->setFocus();
    f.edit->setText(QStringLiteral("90"));
    // Typed text cannot be turned into frames either, so leaving the field keeps 2.5.
    f.leave();
    EXPECT_EQ(f.edit->GetValue(), 2.5);
}

TEST(CMoDurationEdit, CommitsTypedTextOnLeaveAndEnter)
{
    EditWindow<CMoDurationEdit> f;
    f.edit->SetFrameRate(30);
    f.edit->SetRange(1.0 / 30, 60 * 60 * 24);
    f.edit->SetValue(2);
    f.edit->UpdateText();

    struct Case {
        const char* typed;
        const char16_t* shown;
    };
    // Groups count from the right, frames first: "90" is 90 frames, 3 seconds at 30 a second, and
    // "1:30" is 1 second plus 30 frames, so 2 seconds. "0" is raised to the minimum of one frame.
    const Case cases[] = {
        {"90", u"0:00:03;00"},
        {"123456789", u"6:00:00;00"},
        {"1:30", u"0:00:02;00"},
        {"abc", u"0:00:02;00"},       // restored
        {"1:2:3:4:5", u"0:00:02;00"}, // five groups: restored
        {"0", u"0:00:00;01"},         // below the minimum
    };
    for (const auto& c : cases) {
        f.edit->setFocus();
        f.edit->setText(QStringLiteral("0:00:02;00"));
        f.edit->SetValue(2);
        // Takes the text now in the field as the one to restore, so it has to run before the typed
        // text is put in.
        f.edit->StoreText();
        f.edit->setText(QString::fromLatin1(c.typed));
        f.leave();
        EXPECT_EQ(f.edit->text(), QString::fromUtf16(c.shown)) << c.typed;
    }

    f.edit->SetRange(0, 10);
    f.edit->setFocus();
    f.edit->selectAll();
    // The range is not applied while typing: 99 seconds stays visible until Return brings it down
    // to 10.
    type(f.edit, QStringLiteral("0:00:99;00"));
    EXPECT_EQ(f.edit->text(), u"0:00:99;00"); // ':' typed with Shift passes
    key(f.edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(f.edit->GetValue(), 10); // committed before the owner hears of Enter
    EXPECT_EQ(f.edit->text(), u"0:00:10;00");
    settle();
    EXPECT_EQ(f.enters, 1);

    // Letters are keys the field swallows.
    f.edit->selectAll();
    // Everything is selected, so an accepted letter would have replaced the whole text.
    type(f.edit, QStringLiteral("x"));
    EXPECT_EQ(f.edit->text(), u"0:00:10;00");
}

TEST(CMoDurationEdit, SnapsToFramesAtFractionalRates)
{
    EditWindow<CMoDurationEdit> f;
    f.edit->SetFrameRate(29.97);
    f.edit->SetRange(0, 60);
    f.edit->setFocus();
    f.edit->setText(QStringLiteral("0:00:05;00"));
    f.leave();
    // At 29.97 the text still counts 30 frames to a second, so 0:00:05;00 is frame 150, at 150 /
    // 29.97 or about 5.005 seconds.
    EXPECT_NEAR(f.edit->GetValue(), 150 / 29.97, 1e-6);
    EXPECT_EQ(f.edit->text(), u"0:00:05;00");
}
