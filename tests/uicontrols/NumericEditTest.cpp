/*
 * Checks numeric and integer edits, and the select-all key of a plain edit, by setting text,
 * sending keys and moving the focus away. NumericWindow supplies an active window with the tested
 * edit and a second field that can take the focus. Text is filtered as it is set, typed or pasted,
 * while the range and padding rules are applied on stepping or on focus loss, so those tests must
 * call leave() before reading the text again.
 */
#include "ControlInput.h"

#include "uicontrols/CAMSEdit.h"

#include <QClipboard>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace controlinput;
using Behavior = CAMSEdit::NumericBehavior;

namespace {

template <typename Edit>
struct NumericWindow {
    QWidget window;
    // Both edits are heap objects that the layout hands to the window as children, so they die
    // with it and must not be deleted here.
    Edit* edit;
    QLineEdit* other;

    template <typename... Args>
    explicit NumericWindow(Args... args)
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new Edit(args...);
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Focus changes need an active window, so activation is settled before the edit receives
        // the focus.
        QApplication::setActiveWindow(&window);
        settle();
        edit->setFocus();
    }
    void leave()
    {
        // Moving the focus to the second edit is what triggers the KillFocus flags; settle() lets
        // that handling finish before a test reads the result.
        other->setFocus(Qt::TabFocusReason);
        settle();
    }
};

} // namespace

TEST(CAMSNumericEdit, ValidTextCutsWhatDoesNotFit)
{
    NumericWindow<CAMSNumericEdit> f(9, 2);
    f.edit->SetText(QStringLiteral("1,234.567"));
    // The comma is dropped, and the third decimal is cut rather than rounded: 1234.567 becomes
    // 1234.56, not 1234.57.
    EXPECT_EQ(f.edit->text(), u"1234.56");
    QApplication::clipboard()->setText(QStringLiteral("9,876.543"));
    f.edit->selectAll();
    key(f.edit, Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), u"9876.54");

    NumericWindow<CAMSIntegerEdit> g(5);
    g.edit->SetText(QStringLiteral("3.7"));
    EXPECT_EQ(g.edit->text(), u"3");
    g.edit->setCursorPosition(1);
    type(g.edit, QStringLiteral("."));
    EXPECT_EQ(g.edit->text(), u"3");
    g.edit->SetText(QStringLiteral("1234567"));
    EXPECT_EQ(g.edit->text(), u"12345");
}

TEST(CAMSNumericEdit, TypingTogglesTheSignAndLimitsDigits)
{
    NumericWindow<CAMSNumericEdit> f(3, 1);
    f.edit->SetText(QStringLiteral("12"));
    // The caret stands between 1 and 2, yet the minus sign goes to the front; a second one removes
    // it again.
    f.edit->setCursorPosition(1);
    type(f.edit, QStringLiteral("-"));
    EXPECT_EQ(f.edit->text(), u"-12");
    type(f.edit, QStringLiteral("-"));
    EXPECT_EQ(f.edit->text(), u"12");

    f.edit->clear();
    type(f.edit, QStringLiteral("12x34.56"));
    EXPECT_EQ(f.edit->text(), u"123.5"); // the fourth whole digit and second decimal are dropped

    f.edit->behavior().AllowNegative(false);
    f.edit->setCursorPosition(0);
    type(f.edit, QStringLiteral("-"));
    EXPECT_EQ(f.edit->text(), u"123.5");
}

TEST(CAMSNumericEdit, StepsStayInTheRange)
{
    NumericWindow<CAMSNumericEdit> f(3, 2);
    f.edit->behavior().SetRange(0, 5);
    f.edit->SetText(QStringLiteral("5"));
    key(f.edit, Qt::Key_Up);
    // A step up from 5 is held at the upper bound, but the text is still rewritten with both
    // decimals. The integer edit below has none to add.
    EXPECT_EQ(f.edit->text(), u"5.00");
    f.edit->SetText(QStringLiteral("0"));
    key(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->text(), u"0.00");

    NumericWindow<CAMSIntegerEdit> g(3);
    g.edit->behavior().SetRange(0, 5);
    g.edit->SetText(QStringLiteral("5"));
    key(g.edit, Qt::Key_Up);
    EXPECT_EQ(g.edit->text(), u"5");
    g.edit->SetText(QStringLiteral("2"));
    key(g.edit, Qt::Key_Up);
    EXPECT_EQ(g.edit->text(), u"3");
}

TEST(CAMSNumericEdit, FocusLossFixesAndReports)
{
    NumericWindow<CAMSIntegerEdit> f(5);
    Behavior& b = f.edit->behavior();
    b.SetRange(1, 10);
    // The first argument lists flags to add, the second flags to remove.
    b.ModifyFlags(Behavior::KillFocusFixIfInvalid | Behavior::KillFocusFixIfEmpty, 0);
    f.edit->SetText(QStringLiteral("25"));
    f.leave();
    EXPECT_EQ(f.edit->text(), u"10");
    f.edit->setFocus();
    f.edit->clear();
    f.leave();
    // The empty text becomes 1, the lower bound of the range 1 to 10, just as 25 became 10 above.
    EXPECT_EQ(f.edit->text(), u"1");

    EXPECT_EQ(b.ErrorMessage(), u"Please specify a numeric value between 1 and 10.");
    std::vector<QString> reports;
    b.SetErrorHandler([&](CAMSEdit* edit, const QString& message) {
        EXPECT_EQ(edit, f.edit);
        reports.push_back(message);
    });
    // The refocus flag is set next, but this switch overrides it, so the focus stays on the other
    // edit.
    b.SetRefocus(false);
    b.ModifyFlags(Behavior::KillFocusMessageIfInvalid | Behavior::KillFocusRefocusIfInvalid,
                  Behavior::KillFocusFixIfInvalid);
    f.edit->setFocus();
    f.edit->SetText(QStringLiteral("99"));
    f.leave();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(f.edit->text(), u"99"); // reported, not fixed
    EXPECT_FALSE(f.edit->hasFocus()); // the refocus switch is off

    // The largest finite double on either side means no bound there, so the message names only the
    // side that is limited, or neither.
    b.SetRange(2.5, 1.7976931348623157e308);
    EXPECT_EQ(b.ErrorMessage(), u"Please specify a numeric value greater than or equal to 2.5.");
    b.SetRange(-1.7976931348623157e308, 5.0);
    EXPECT_EQ(b.ErrorMessage(), u"Please specify a numeric value less than or equal to 5.");
    b.SetRange(-1.7976931348623157e308, 1.7976931348623157e308);
    EXPECT_EQ(b.ErrorMessage(), u"Please specify a valid numeric value.");
}

TEST(CAMSNumericEdit, PadsAndTrimsOnFocusLoss)
{
    NumericWindow<CAMSNumericEdit> f(4, 2);
    f.edit->behavior().ModifyFlags(Behavior::KillFocusPadWholeZeros | Behavior::KillFocusPadDecimalZeros, 0);
    f.edit->SetText(QStringLiteral("7.5"));
    f.leave();
    // Padding fills up to the edit's limits of four whole digits and two decimals, so 7.5 gains
    // three zeros in front and one behind.
    EXPECT_EQ(f.edit->text(), u"0007.50");

    NumericWindow<CAMSNumericEdit> g(4, 2);
    g.edit->behavior().ModifyFlags(Behavior::KillFocusTrimLeadingZeros, 0);
    g.edit->SetText(QStringLiteral("007.5"));
    g.leave();
    EXPECT_EQ(g.edit->text(), u"7.5");
    g.edit->setFocus();
    g.edit->SetText(QStringLiteral("00.5"));
    g.leave();
    // Trimming leaves one zero before the decimal point: 00.5 becomes 0.5, not .5.
    EXPECT_EQ(g.edit->text(), u"0.5");
}

TEST(CKerboEdit, CtrlShiftADoesNotSelectAll)
{
    NumericWindow<CKerboEdit> f;
    f.edit->setText(QStringLiteral("abc"));
    f.edit->setCursorPosition(1);
    key(f.edit, Qt::Key_A, QString(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(f.edit->selectedText(), u"abc");
    key(f.edit, Qt::Key_A, QString(), Qt::ControlModifier);
    EXPECT_EQ(f.edit->selectedText(), u"abc");
}
