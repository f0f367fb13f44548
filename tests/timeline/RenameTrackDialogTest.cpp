/*
 * Drives the rename dialog through key presses and mouse clicks, then checks its result code, its
 * name and its opening state. Each test sets the name before the dialog runs and passes RunWith a
 * callback that ends the dialog. The OK paths must bring back exactly what the box holds, the
 * cancel paths the name set at the start.
 */
#include "TimelineTestSupport.h"

#include "timeline/CRenameTrackDlg.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the dialog modally and acts on it once it shows.
int RunWith(CRenameTrackDlg& dlg, std::function<void(CRenameTrackDlg&)> act)
{
    // The timer is queued before DoModal blocks and fires once the modal event loop runs. The
    // callback must close the dialog, or DoModal never returns and the test hangs. Capturing act
    // by reference works because DoModal returns before act goes out of scope.
    QTimer::singleShot(0, &dlg, [&] { act(dlg); });
    return dlg.DoModal();
}

TEST(RenameTrackDialog, OkPathsReturnTheText)
{
    struct Case {
        const char* what;
        std::function<void(CRenameTrackDlg&)> act;
        const char* expected;
    };
    const Case cases[] = {
        {"Enter at once", [](CRenameTrackDlg& d) { QTest::keyClick(d.OkButton(), Qt::Key_Return); }, "Track 2"},
        {"cleared box and OK",
         [](CRenameTrackDlg& d) {
             d.NameEdit()->clear();
             QTest::mouseClick(d.OkButton(), Qt::LeftButton);
         },
         ""},
        {"typed name and Enter in the box",
         [](CRenameTrackDlg& d) {
             d.NameEdit()->setFocus();
             // selectAll() makes the typing replace "Track 2" instead of adding to it. The spaces
             // typed at both ends must come back, so the dialog may not trim the name.
             d.NameEdit()->selectAll();
             QTest::keyClicks(d.NameEdit(), "  Voice 2 ");
             d.NameEdit()->insert(QStringLiteral("\u00fc"));
             QTest::keyClick(d.NameEdit(), Qt::Key_Return);
         },
         "  Voice 2 \u00fc"},
    };
    for (const Case& c : cases) {
        CRenameTrackDlg dlg;
        dlg.name = QStringLiteral("Track 2");
        EXPECT_EQ(RunWith(dlg, c.act), dialogresult::IDOK) << c.what;
        EXPECT_EQ(dlg.name.toStdString(), c.expected) << c.what;
    }
}

TEST(RenameTrackDialog, CancelPathsKeepTheName)
{
    struct Case {
        const char* what;
        std::function<void(CRenameTrackDlg&)> act;
    };
    // The box is changed first in each case, so a dialog that stored its text on the way out would
    // fail the name check below.
    const Case cases[] = {
        {"Escape",
         [](CRenameTrackDlg& d) {
             d.NameEdit()->setText("changed");
             QTest::keyClick(&d, Qt::Key_Escape);
         }},
        {"Cancel",
         [](CRenameTrackDlg& d) {
             d.NameEdit()->setText("changed");
             QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
         }},
        {"Enter on Cancel",
         [](CRenameTrackDlg& d) {
             d.NameEdit()->setText("changed");
             d.CancelButton()->setFocus();
             QTest::keyClick(d.CancelButton(), Qt::Key_Return);
         }},
        {"close button",
         [](CRenameTrackDlg& d) {
             d.NameEdit()->setText("changed");
             QTest::mouseClick(d.closeButton(), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        CRenameTrackDlg dlg;
        dlg.name = QStringLiteral("Music");
        EXPECT_EQ(RunWith(dlg, c.act), dialogresult::IDCANCEL) << c.what;
        EXPECT_EQ(dlg.name, QStringLiteral("Music")) << c.what;
    }
}

TEST(RenameTrackDialog, OpensWithTheNameAndFocusOnOk)
{
    CRenameTrackDlg dlg;
    dlg.name = QStringLiteral("Track 1");
    bool focused = false;
    QString shown, title;
    int mode = -1;
    RunWith(dlg, [&](CRenameTrackDlg& d) {
        // focusWidget() gives the child that holds focus within the dialog, even when the window
        // system has not made the dialog active.
        focused = d.focusWidget() == d.OkButton();
        shown = d.NameEdit()->text();
        title = d.windowTitle();
        mode = d.NameEdit()->mode();
        d.grab().save(TimelineArtifactDir() + "/rename-track.png");
        d.reject();
    });
    EXPECT_TRUE(focused);
    EXPECT_EQ(shown, "Track 1");
    EXPECT_EQ(title, "Rename Track");
    EXPECT_EQ(mode, CMoNumberEdit::FreeText);
}

} // namespace
