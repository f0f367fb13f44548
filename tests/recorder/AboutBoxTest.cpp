#include "RecorderTestSupport.h"

#include "recorder/CAboutDlg.h"
#include "recorder/RecorderControls.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace recorder;

TEST(AboutBox, NoticeShowsTheYear)
{
    EXPECT_EQ(AboutNoticeText("Copyright (C) %Y Kerbo Systems", QDate(2031, 5, 1)), "Copyright (C) 2031 Kerbo Systems");
    EXPECT_EQ(AboutNoticeText("no year", QDate(2031, 5, 1)), "no year");
    // A notice longer than 128 characters is cut: 300 go in, 128 come out.
    EXPECT_EQ(AboutNoticeText(QString(300, 'x'), QDate(2031, 5, 1)).size(), 128);
}

TEST(AboutBox, OnlyWebAddressesOpen)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://ffmpeg.org", true},        {"http://example.com/a", true},  {"file:///usr/bin/xterm", false},
        {"/usr/bin/xterm", false},            {"javascript:alert(1)", false}, {"ftp://example.com", false},
        {"https://", false},
    };
    for (auto [text, openable] : cases)
        EXPECT_EQ(IsOpenableWebAddress(QUrl(QString::fromLatin1(text))), openable) << text;
}

TEST(AboutBox, SizeFollowsTheDpi)
{
    RecorderFixture fixture;
    // The fraction of a pixel is dropped: at 144 DPI the width 491 * 144 / 96 = 736.5 becomes 736.
    for (auto [dpi, size] : {std::pair{96, QSize(491, 332)}, std::pair{144, QSize(736, 498)}}) {
        CDpiHelper::SetDpiForTesting(dpi, dpi);
        CAboutDlg box(nullptr, QString(), fixture.home.path());
        box.EnsureInitialised();
        EXPECT_EQ(box.size(), size) << dpi;
        EXPECT_EQ(box.okButton()->text(), "OK");
        EXPECT_FALSE(box.OpenLicence()); // no licence file in the test's folder
        EXPECT_EQ(box.LicencePath(), fixture.home.file("Pixalto Velmora EULA.html"));
        if (dpi == 144)
            SaveArtifact(box.grab().toImage(), QStringLiteral("about-box-144dpi"));
        else
            SaveArtifact(box.grab().toImage(), QStringLiteral("about-box"));
    }
}

// Return and Enter close the box as OK, sent to the box or to its OK
// button, where the focus stands when it opens.
TEST(AboutBox, ReturnAndEnterCloseIt)
{
    RecorderFixture fixture;
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)})
        for (bool toButton : {false, true}) {
            // A key press closes the box, so each combination of key and target gets a new one.
            CAboutDlg box(nullptr, QString(), fixture.home.path());
            box.show();
            QTest::keyClick(toButton ? static_cast<QWidget*>(box.okButton()) : &box, Qt::Key(key));
            EXPECT_FALSE(box.isVisible()) << key << (toButton ? " to the button" : " to the box");
            EXPECT_EQ(box.result(), dialogresult::IDOK) << key << (toButton ? " to the button" : " to the box");
        }
}
