#include "recorder/RecorderCrash.h"

#include "platform/CrashHandler.h"
#include "platform/ProgramLog.h"
#include "platform/Trace.h"
#include "recorder/CAboutDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/RecorderTexts.h"

#include <QCoreApplication>

namespace recorder {

void InstallRecorderCrashHandler()
{
    platform::CrashHandlerSetup setup;
    setup.version = QString::fromLatin1(CAboutDlg::kVersion);
    setup.noticeProgram = QCoreApplication::applicationFilePath();
    if (!platform::InstallCrashHandler(setup))
        platform::traceWarning(QStringLiteral("recorder: the crash report folder %1 is not private; no reports")
                                   .arg(platform::DefaultCrashFolder()));
}

QString RecorderCrashNoticeText(const QString& languageFile, const QString& reportPath, const QString& logPath)
{
    const QString section = QStringLiteral("PixaltoCapture");
    auto text = [&](const char* key, const char* fallback) {
        return LoadLanguageString(section, QString::fromLatin1(key), QString::fromUtf8(fallback), languageFile);
    };
    QString headline = text("IDS_SYSTEM_ERROR", "%s has encountered a system error and will close now.");
    headline.replace(QLatin1String("%s"), QStringLiteral("Pixalto Velmora Video Recorder"));
    return platform::ComposeCrashNotice(headline, text("IDS_CRASH_REPORT", "Its report is in %1."),
                                        text("IDS_CRASH_LOG", "Details are in %1."), reportPath, logPath);
}

int RunRecorderCrashNotice(const QStringList& arguments)
{
    // Nothing of the recorder starts: its settings, and with them the
    // language chosen, are not read; the texts are the English ones.
    const QString report = platform::CrashReportArgument(arguments);
    platform::traceFailure(QStringLiteral("recorder: the program crashed; its report is %1")
                               .arg(report.isEmpty() ? QStringLiteral("not written") : report));
    CMyMessageBox box;
    FillRecorderCrashNotice(box, report);
    // Shown first, so its title stays the short name the notice has always
    // had rather than the box's own.
    box.show();
    box.setWindowTitle(QStringLiteral("Velmora"));
    box.exec();
    return 0;
}

void FillRecorderCrashNotice(CMyMessageBox& box, const QString& reportPath)
{
    box.SetText(RecorderCrashNoticeText(QString(), reportPath, platform::LogFilePath()));
    box.SetStyle(CMyMessageBox::OkOnly, CMyMessageBox::WarningIcon);
}

} // namespace recorder
