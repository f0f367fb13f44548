#include "app/EditorShell.h"

#include "app/CMontaroFrame.h"
#include "app/MediaImport.h"

#include "core/CAdvancedOptions.h"
#include "core/CCommandLineManager.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "platform/CrashHandler.h"
#include "platform/Folders.h"
#include "platform/ProgramLog.h"
#include "platform/ProgramVersion.h"
#include "platform/Trace.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString montaro(const char* key, const char* fallback)
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

const QString kRecordingArgument = QStringLiteral("--import-recording");
} // namespace

platform::CrashHandlerSetup EditorCrashHandlerSetup()
{
    platform::CrashHandlerSetup setup;
    setup.version = QString::fromLatin1(platform::kProgramVersion);
    setup.noticeProgram = QCoreApplication::applicationFilePath();
    return setup;
}

void InstallEditorCrashHandler()
{
    if (!platform::InstallCrashHandler(EditorCrashHandlerSetup()))
        platform::traceWarning(QStringLiteral("editor: the crash report folder %1 is not private; no reports")
                            .arg(platform::DefaultCrashFolder()));
}

bool IsCrashNoticeStart(const QStringList& arguments)
{
    return platform::IsCrashNoticeStart(arguments);
}

QString CrashNoticeText(const QString& reportPath, const QString& logPath)
{
    QString headline = montaro("IDS_PROJECT_SYSTEM_ERROR", "%s has encountered a system error and will close now.");
    headline.replace(QLatin1String("%s"), QStringLiteral("Pixalto Velmora"));
    return platform::ComposeCrashNotice(headline, montaro("IDS_PROJECT_CRASH_REPORT", "Its report is in %1."),
                                        montaro("IDS_PROJECT_CRASH_LOG", "Details are in %1."), reportPath, logPath);
}

QString CrashReportArgument(const QStringList& arguments)
{
    return platform::CrashReportArgument(arguments);
}

int RunCrashNotice(const QStringList& arguments)
{
    // The language file only: no settings, no skin, no single instance.
    auto language = std::make_shared<CMultiLanguage>();
    language->InitLanguageFolder();
    language->FinishStartup();
    CMultiLanguage::SetInstance(language);
    const QString report = CrashReportArgument(arguments);
    platform::traceFailure(QStringLiteral("editor: the program crashed; its report is %1")
                               .arg(report.isEmpty() ? QStringLiteral("not written") : report));
    // The skin's pictures and colours only, read from the program's folder,
    // so the notice looks like every other box of the program.
    CSkinResources::SetThemeFolder(platform::programFolder() + QStringLiteral("/theme"));
    CSkinResources::Initialize(0);
    CCustomMsgBox box;
    FillCrashNotice(box, report);
    box.DoModal();
    CMultiLanguage::SetInstance(nullptr);
    return 0;
}

void FillCrashNotice(CCustomMsgBox& box, const QString& reportPath)
{
    box.caption = QStringLiteral("Velmora");
    box.text = CrashNoticeText(reportPath, platform::LogFilePath());
    box.buttonSet = CCustomMsgBox::MsgBoxOk;
    if (SkinPicture* warning = CSkinResources::MsgWarning(); warning && !warning->bitmap.isNull())
        box.icon = &warning->bitmap;
}

QString GetRecoveryProjectPath()
{
    auto advanced = LockOptions<CAdvancedOptions>();
    if (advanced->autoSaveFolder.isEmpty() || !QFileInfo(advanced->autoSaveFolder).isDir() ||
        advanced->autoSaveFile.isEmpty())
        return QString();
    const QString path = QDir(advanced->autoSaveFolder).filePath(advanced->autoSaveFile);
    return QFileInfo(path).isFile() ? path : QString();
}

int AskRecoverLastProject(const RecoveryAsker& ask, const std::function<bool()>& ending)
{
    if (LockOptions<CAdvancedOptions>()->exitUnexpected == 0)
        return 0;
    const QString path = GetRecoveryProjectPath();
    if (path.isEmpty())
        return 0;
    ProjectMessage message;
    message.text = montaro("IDS_PROJECT_CLOSED_UNEXPECTEDLY", "Your last project closed unexpectedly.") +
                   QStringLiteral("\n\n\n") +
                   montaro("IDS_PROJECT_RECOVER_OPEN", "Would you like Pixalto Velmora to attempt to recover and open "
                                                       "the auto-saved version of your last project?");
    message.buttonSet = CCustomMsgBox::MsgBoxYesNo;
    message.picture = MessagePicture::Help;
    message.sizeOption = 1;
    if (ask && ask(message) == dialogresult::IDYES)
        return 1;
    // Nobody answered: the program is ending, and the copy is all there is
    // of the last work.
    if (ending && ending())
        return kRecoveryKeptForNextStart;
    // Declined: the copy goes, so the next start asks nothing.
    QFile::remove(path);
    return 0;
}

QString RunCommandLineRequest(CMontaroFrame& frame, const CParameterInfo& request, int recoverAnswer)
{
    // A Yes opens the copy whatever else the start asked; the project on
    // the command line then stays closed, and media and packs go into the
    // recovered project.
    QString untaken;
    bool recovered = false;
    frame.ReportMissingFiles(request.missingFiles);
    if (recoverAnswer == 1) {
        const QString copy = GetRecoveryProjectPath();
        if (!copy.isEmpty()) {
            recovered = frame.OpenProjectPath(copy, true);
            if (!recovered)
                untaken = copy;
        }
    }
    switch (request.kind) {
    case CParameterInfo::OpenProject:
        if (!recovered)
            frame.OpenProjectPath(request.projectPath, true);
        break;
    case CParameterInfo::ImportMedia:
        frame.Importer().ImportMediaFiles(request.mediaFiles, MediaImport::High, false, true);
        break;
    case CParameterInfo::OpenProjectAndImport:
        if (recovered || frame.OpenProjectPath(request.projectPath, true))
            frame.Importer().ImportMediaFiles(request.mediaFiles, MediaImport::High, false, true);
        break;
    case CParameterInfo::InstallPacks:
        frame.ImportContentPackFiles(request.contentPacks);
        break;
    default:
        break;
    }
    return untaken;
}

QStringList WithoutRecordingArgument(const QStringList& arguments)
{
    QStringList rest = arguments;
    const qsizetype at = rest.indexOf(kRecordingArgument);
    if (at >= 0)
        rest.remove(at, std::min<qsizetype>(2, rest.size() - at));
    return rest;
}
