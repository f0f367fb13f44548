/*
 * Drives the small modal dialogs directly and checks the result code, the returned value and the
 * layout. The duration tests build a dialog with a force flag, a starting value, a minimum and a
 * maximum, type or step a new time, then run OnOK and read result() and value(). The clip speed
 * test goes through its blocking helper and answers the dialog from a queued callback. The tests
 * share a frame rate chosen in the fixture constructor, because the time codes depend on it.
 */
#include "OptionPageTestSupport.h"

#include "core/CFrameRateTable.h"
#include "dialogs/CClipSpeedExceptionDlg.h"
#include "dialogs/CDurationSettingDlg.h"
#include "uicontrols/CMoDurationEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dialogresult;

namespace {

struct SmallDialogs : ::testing::Test {
    // The rate table is a global instance, so it is set before each test body. The expected values
    // count 30 frames a second: one step is 1/30 s.
    SmallDialogs() { CFrameRateTable::Instance().SetCurrentByFlag(64); }
    SkinAtDpi skin;
};

// This replaces only the text. The number behind it follows when the text is committed, through
// CommitText, OnOK or Enter.
void typeDuration(CDurationSettingDlg& dialog, const QString& text)
{
    dialog.edit()->setText(text);
}

} // namespace

TEST_F(SmallDialogs, DurationUnchangedCancelsUnlessForced)
{
    for (bool force : {false, true}) {
        CDurationSettingDlg dialog(force, 5.0, 1.0 / 30, 10.0);
        dialog.title = "Duration";
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Duration");
        EXPECT_EQ(dialog.edit()->text(), "0:00:05;00");
        dialog.OnOK();
        // Without the force flag, OK on an unchanged value reports cancel, so a caller can tell
        // that nothing changed. With it, the same value counts as a real answer.
        EXPECT_EQ(dialog.result(), force ? IDOK : IDCANCEL) << force;
        EXPECT_DOUBLE_EQ(dialog.value(), 5.0);
    }
    CDurationSettingDlg changed(false, 5.0, 1.0 / 30, 10.0);
    changed.show();
    changed.StepSpin(1);
    changed.OnOK();
    EXPECT_EQ(changed.result(), IDOK);
    // One spin step adds a single frame, and that difference is enough to turn the result into
    // IDOK.
    EXPECT_NEAR(changed.value(), 5.0 + 1.0 / 30, 1e-9);
}

TEST_F(SmallDialogs, DurationBelowTheMinimumGivesTheMinimum)
{
    CDurationSettingDlg dialog(false, 5.0, 1.0, 10.0);
    dialog.show();
    saveArtifact(dialog, "duration-dialog");
    // Ten frames are 10/30 s, about 0.33, which is below the minimum of 1.0. OK raises the value
    // instead of refusing it.
    typeDuration(dialog, "0:00:00;10");
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_DOUBLE_EQ(dialog.value(), 1.0);
}

TEST_F(SmallDialogs, RippleOffPullsTheValueToTheCallersMaximum)
{
    CDurationSettingDlg dialog(false, 8.0, 1.0, 10.0);
    dialog.show();
    ASSERT_TRUE(dialog.rippleCheck()->isChecked());
    // While ripple is on, the caller's maximum of 10 is set aside for six hours, 6 x 3600 = 21600
    // s.
    EXPECT_DOUBLE_EQ(dialog.currentMaximum(), 21600.0);
    typeDuration(dialog, "1:00:00;00");
    dialog.edit()->CommitText();
    EXPECT_DOUBLE_EQ(dialog.edit()->GetValue(), 3600.0);
    // Turning ripple off brings the caller's maximum back and clamps at once: 3600 becomes 10, and
    // the text is rewritten to match without waiting for OK.
    dialog.rippleCheck()->click();
    EXPECT_FALSE(dialog.ripple);
    EXPECT_DOUBLE_EQ(dialog.currentMaximum(), 10.0);
    EXPECT_DOUBLE_EQ(dialog.edit()->GetValue(), 10.0);
    EXPECT_EQ(dialog.edit()->text(), "0:00:10;00");
    dialog.rippleCheck()->click();
    typeDuration(dialog, "7:00:00;00"); // beyond six hours
    // Seven hours are 25200 s, so OK has to parse the pending text itself and clamp it to 21600.
    dialog.OnOK();
    EXPECT_DOUBLE_EQ(dialog.value(), 21600.0);
    EXPECT_TRUE(dialog.ripple);
}

TEST_F(SmallDialogs, FreezeFrameFormShowsOkAlone)
{
    CDurationSettingDlg dialog(true, 2.0, 1.0 / 30, 5.0);
    dialog.rippleHidden = true;
    dialog.ripple = false;
    dialog.title = "Freeze Frame";
    dialog.show();
    saveArtifact(dialog, "duration-dialog-freeze-frame");
    EXPECT_EQ(dialog.height(), 116);
    // 210 wide at the least, wider where the label and the whole time need it.
    EXPECT_GE(dialog.width(), 210);
    EXPECT_FALSE(dialog.rippleCheck()->isVisible());
    EXPECT_FALSE(dialog.cancelButton()->isVisible());
    EXPECT_TRUE(dialog.okButton()->isVisible());
    // Half of the button's 70 pixels is 35, so this places the lone button in the centre at
    // whatever width the dialog took.
    EXPECT_EQ(dialog.okButton()->geometry(), QRect(dialog.width() / 2 - 35, 80, 70, 20));
    // Hidden and off: the caller's maximum holds.
    typeDuration(dialog, "0:00:09;00");
    dialog.OnOK();
    EXPECT_DOUBLE_EQ(dialog.value(), 5.0);
    CDurationSettingDlg full(false, 2.0, 1.0 / 30, 5.0);
    full.show();
    EXPECT_EQ(full.height(), 145);
}

TEST_F(SmallDialogs, DurationEnterOnTheEditRunsOk)
{
    CDurationSettingDlg dialog(false, 2.0, 1.0 / 30, 5.0);
    dialog.show();
    typeDuration(dialog, "0:00:03;00");
    // Enter must commit the typed text before the dialog closes, otherwise value() would still be
    // 2.0.
    pressKey(dialog.edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_DOUBLE_EQ(dialog.value(), 3.0);
}

TEST_F(SmallDialogs, ClipSpeedOkWithoutTouchingGivesPushBack)
{
    struct Case {
        bool chooseNewTrack;
        bool ok;
        int expectedChoice;
    };
    const Case cases[] = {{false, true, 1}, {true, true, 0}, {true, false, 42}};
    for (const Case& c : cases) {
        // 42 is neither of the two answers, so finding it afterwards proves that cancel leaves the
        // caller's variable untouched.
        int choice = 42;
        // The call below blocks until the dialog closes, so the clicks are queued first and run
        // inside its event loop. The references captured here stay valid because the loop body
        // outlives that call.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CClipSpeedExceptionDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Clip Speed Option");
            EXPECT_TRUE(dialog->pushBackRadio()->isChecked());
            if (c.chooseNewTrack)
                dialog->newTrackRadio()->click();
            if (!c.chooseNewTrack && c.ok)
                saveArtifact(*dialog, "clip-speed-dialog");
            (c.ok ? dialog->okButton() : dialog->cancelButton())->click();
        });
        const int result = AskClipSpeedException(nullptr, &choice);
        EXPECT_EQ(result, c.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(choice, c.expectedChoice);
    }
}

// The field shows the whole time, its first digit too, whatever the label.
TEST_F(SmallDialogs, TheDurationFieldShowsTheWholeTime)
{
    for (bool rippleHidden : {true, false}) {
        SCOPED_TRACE(rippleHidden);
        CDurationSettingDlg dialog(true, 2.0, 1.0 / 30, 5.0);
        dialog.rippleHidden = rippleHidden;
        dialog.show();
        // Pending show and layout events are handled first, so that the geometry read below is
        // settled.
        QCoreApplication::processEvents();
        CMoDurationEdit* edit = dialog.edit();
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom fills only the general widget state. The frame width must be added by hand, or
        // the style would compute the contents rectangle for another frame.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        // The line edit keeps two pixels free on each side of its text.
        EXPECT_GE(contents.width() - 4, edit->fontMetrics().horizontalAdvance(edit->text()))
            << edit->text().toStdString() << " in " << edit->width();
        EXPECT_LE(edit->geometry().right(), dialog.width() - 1);
    }
}
