#include "recorder/RecorderCrash.h"

#include "core/CDpiHelper.h"
#include "platform/CrashHandler.h"
#include "platform/Folders.h"
#include "platform/ProgramLog.h"
#include "platform/Trace.h"
#include "recorder/CAboutDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderTexts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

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

void FillRecorderCrashNotice(CMyMessageBox& box, const QString& reportPath, const QString& skinFolder)
{
    box.SetStyle(CMyMessageBox::OkOnly, CMyMessageBox::WarningIcon);
    // Nothing of the recorder runs, but its skin lies beside it: the notice
    // shows the warning picture its column is kept for, and its close
    // picture.
    const QString skin =
        skinFolder.isEmpty() ? CPixaltoCaptureApp::DefaultSkinFolder(platform::programFolder()) : skinFolder;
    box.SetWarningIcon(CPixaltoCaptureApp::ReadSkinPicture(skin + QStringLiteral("Msg_Warning.png"), 1).bitmap);
    box.SetCloseButtonImage(CPixaltoCaptureApp::ReadSkinPicture(skin + QStringLiteral("Dialog_Close.png"), 2));
    // The report's and the log's paths do not break at spaces: the box is as
    // wide as its longest line, up to most of the screen, a longer path is
    // broken after one of its slashes, and the box is as tall as all of its
    // lines, in the font and margins it draws its text with.
    const auto sx = [](int v) { return CDpiHelper::ScaleXStep(v); };
    const auto sy = [](int v) { return CDpiHelper::ScaleYStep(v); };
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(sx(15));
    const QFontMetrics metrics(font);
    const int beside = 2 * sx(10) + sx(64) + sx(20);
    const QStringList lines = RecorderCrashNoticeText(QString(), reportPath, platform::LogFilePath()).split(u'\n');
    int longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() * 9 / 10 : sx(1200);
    const int width = std::clamp(longest + beside + sx(8), sx(366), std::max(sx(366), widest));
    const int room = width - beside - sx(8);
    // A run without spaces wider than the text's room (a path) is broken
    // after one of its slashes; the label breaks the rest at its spaces.
    QStringList shown;
    for (const QString& line : lines) {
        QStringList words;
        for (QString word : line.split(u' ')) {
            QString broken;
            while (metrics.horizontalAdvance(word) > room && word.size() > 1) {
                int cut = int(word.size()) - 1;
                while (cut > 1 && metrics.horizontalAdvance(word.left(cut)) > room)
                    --cut;
                const int slash = int(word.left(cut).lastIndexOf(u'/'));
                if (slash > 0)
                    cut = slash + 1;
                broken += word.left(cut) + u'\n';
                word = word.mid(cut);
            }
            words << broken + word;
        }
        shown << words.join(u' ');
    }
    const QString text = shown.join(u'\n');
    box.SetText(text);
    const int textHeight = metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
    box.SetSize(width, std::max(sy(154), textHeight + 2 * sy(15) + sy(47) + sy(22) + sy(6)));
}

} // namespace recorder
