#include "app/EditorShell.h"
#include "app/RecoveryCopyLocks.h"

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

#include <algorithm>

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

namespace {
// The copy the last recovery question was answered for.
QString g_answeredCopy;

bool sameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// The copies to offer, the newest first: those of editors that did not end
// normally (their names' locks are free), and the one the settings name,
// as older versions left it; that one only under the unexpected-exit mark
// when marked is set.
QStringList recoveryCandidates(bool marked)
{
    QString folder;
    QString named;
    bool exitUnexpected = false;
    {
        auto advanced = LockOptions<CAdvancedOptions>();
        folder = advanced->autoSaveFolder;
        exitUnexpected = advanced->exitUnexpected != 0;
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !advanced->autoSaveFile.isEmpty())
            named = QDir(folder).filePath(advanced->autoSaveFile);
    }
    QStringList copies = RecoveryCopyLocks::LeftOver(folder);
    if (!named.isEmpty() && QFileInfo(named).isFile() && (exitUnexpected || !marked)
        && !RecoveryCopyLocks::HeldByAnotherEditor(named)
        && std::none_of(copies.begin(), copies.end(), [&](const QString& c) { return sameFile(c, named); }))
        copies.append(named);
    return copies;
}
} // namespace

QString GetRecoveryProjectPath()
{
    if (!g_answeredCopy.isEmpty() && QFileInfo(g_answeredCopy).isFile())
        return g_answeredCopy;
    const QStringList copies = recoveryCandidates(false);
    return copies.isEmpty() ? QString() : copies.first();
}

int AskRecoverLastProject(const RecoveryAsker& ask, const std::function<bool()>& ending)
{
    g_answeredCopy.clear();
    const QStringList copies = recoveryCandidates(true);
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QString& path = copies[i];
        ProjectMessage message;
        message.text = montaro("IDS_PROJECT_CLOSED_UNEXPECTEDLY", "Your last project closed unexpectedly.") +
                       QStringLiteral("\n\n\n") +
                       montaro("IDS_PROJECT_RECOVER_OPEN",
                               "Would you like Pixalto Velmora to attempt to recover and open "
                               "the auto-saved version of your last project?");
        // Editors that ran side by side each left their own copy.
        if (const qsizetype more = copies.size() - 1 - i; more == 1)
            message.text += QStringLiteral("\n\n") +
                            montaro("IDS_PROJECT_RECOVER_ONE_MORE",
                                    "Unsaved work of 1 more project was kept; it is offered next.");
        else if (more > 1)
            message.text += QStringLiteral("\n\n") +
                            montaro("IDS_PROJECT_RECOVER_MORE",
                                    "Unsaved work of %1 more projects was kept; each is offered in its turn.")
                                .arg(more);
        message.buttonSet = CCustomMsgBox::MsgBoxYesNo;
        message.picture = MessagePicture::Help;
        message.sizeOption = 1;
        if (ask && ask(message) == dialogresult::IDYES) {
            g_answeredCopy = path;
            // Another start asks about it no more.
            RecoveryCopyLocks::Hold(path);
            return 1;
        }
        // Nobody answered: the program is ending, and the copies are all
        // there is of the last work.
        if (ending && ending()) {
            g_answeredCopy = path;
            return kRecoveryKeptForNextStart;
        }
        // Declined: the copy goes, so no later start asks about it; unless
        // another start has taken it up meanwhile.
        if (!RecoveryCopyLocks::Hold(path))
            continue;
        QFile::remove(path);
        RecoveryCopyLocks::Forget(path);
    }
    return 0;
}

QString RunCommandLineRequest(CMontaroFrame& frame, const CParameterInfo& request, int recoverAnswer)
{
    // A Yes opens the copy whatever else the start asked; the project on
    // the command line then stays closed, and media and packs go into the
    // recovered project.
    QString untaken;
    bool recovered = false;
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
    // Named once the files that are there are on their way: the box does
    // not hold them back.
    frame.ReportMissingFiles(request.missingFiles);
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
