// The recorder's crash notice says where its report and the program's log
// are; a report argument from elsewhere is not named.
#include "common/TempDir.h"
#include "platform/CrashHandler.h"
#include "platform/ProgramLog.h"
#include "platform/Colorref.h"
#include "recorder/CCustomBaseDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/RecorderCrash.h"
#include "recorder/RecorderControls.h"
#include "uicontrols/CMoStatic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>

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
    const QColor client = platform::colorFromColorref(recorder::dialogcolour::kClient);
    EXPECT_EQ(shot.pixelColor(4, shot.height() - 4), client);
    // The column kept for the icon shows the skin's warning picture.
    int drawn = 0;
    const QRect icon = box.iconRect();
    ASSERT_FALSE(icon.isEmpty());
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x)
            drawn += shot.pixelColor(x, y) != client;
    EXPECT_GT(drawn, icon.width() * icon.height() / 8) << "the icon column is empty";

    // A long report path and the log's are shown whole: the text's label
    // holds every line, none cut at the side or the bottom.
    const QString report = QDir(platform::DefaultCrashFolder())
                               .filePath(QStringLiteral("Pixalto Velmora_5.0.0.1278_2026-12-29_10-00-00_7_7.crash.txt"));
    recorder::CMyMessageBox long_;
    recorder::FillRecorderCrashNotice(long_, report);
    long_.show();
    QCoreApplication::processEvents();
    CMoStatic* label = long_.findChild<CMoStatic*>();
    ASSERT_TRUE(label);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    const QFontMetrics metrics(font);
    const QString text = label->GetText();
    // Broken into lines (and after its slashes, where the box may wrap
    // a path), but nothing of it lost.
    EXPECT_EQ(QString(text).remove(u'\n').remove(QChar(0x200B)),
              recorder::RecorderCrashNoticeText(QString(), report, platform::LogFilePath()).remove(u'\n'));
    for (const QString& line : text.split(u'\n'))
        for (const QString& word : line.split(u' '))
            EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
    EXPECT_LE(metrics.boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, text).height(),
              label->height());
}
