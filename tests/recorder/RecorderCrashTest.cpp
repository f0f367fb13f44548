// The recorder's crash notice says where its report and the program's log
// are; a report argument from elsewhere is not named.
#include "common/TempDir.h"
#include "platform/CrashHandler.h"
#include "platform/Colorref.h"
#include "recorder/CCustomBaseDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/RecorderCrash.h"
#include "recorder/RecorderControls.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(RecorderCrashNotice, NamesTheReportAndTheLog)
{
    TempHome home;
    const QString report = QDir(platform::DefaultCrashFolder())
                               .filePath(QStringLiteral("Pixalto Velmora_5.0.0.1278_2026-12-29_10-00-00_7_7.crash.txt"));
    const QStringList arguments{QStringLiteral("velmora-recorder"), QStringLiteral("--crash-notice"), report};
    EXPECT_TRUE(platform::IsCrashNoticeStart(arguments));
    EXPECT_FALSE(platform::IsCrashNoticeStart({QStringLiteral("velmora-recorder")}));
    EXPECT_EQ(platform::CrashReportArgument(arguments), report);
    EXPECT_EQ(platform::CrashReportArgument({QStringLiteral("velmora-recorder"), QStringLiteral("--crash-notice"),
                                             QStringLiteral("/etc/passwd")}),
              QString());
    const QString log = QStringLiteral("/home/u/.local/state/Kerbo Systems/Pixalto Velmora/Logs/velmora-recorder.log");
    const QString headline =
        QStringLiteral("Pixalto Velmora Video Recorder has encountered a system error and will close now.");
    EXPECT_EQ(recorder::RecorderCrashNoticeText(QString(), report, log),
              headline + QStringLiteral("\n\nIts report is in ") + report + QStringLiteral(".\n\nDetails are in ") + log +
                  u'.');
    // No report written: the log is still named.
    EXPECT_EQ(recorder::RecorderCrashNoticeText(QString(), QString(), log),
              headline + QStringLiteral("\n\nDetails are in ") + log + u'.');
}

// The notice is the recorder's own dark box with OK alone, not the toolkit's.
TEST(RecorderCrashNotice, IsTheRecordersOwnBox)
{
    TempHome home;
    recorder::CMyMessageBox box;
    recorder::FillRecorderCrashNotice(box, QString());
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.buttonSet(), recorder::CMyMessageBox::OkOnly);
    EXPECT_TRUE(box.okButton()->isVisible());
    EXPECT_FALSE(box.cancelButton()->isVisible());
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(4, shot.height() - 4), platform::colorFromColorref(recorder::dialogcolour::kClient));
}
