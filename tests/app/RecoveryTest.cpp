#include "FrameFixture.h"

#include "app/AutoSave.h"
#include "app/EditorShell.h"
#include "app/RecoveryCopyLocks.h"
#include "common/TempDir.h"
#include "platform/CrashHandler.h"
#include "core/CAdvancedOptions.h"
#include "dialogs/CHelpAboutDlg.h"
#include "document/ProjectFileReader.h"
#include "uicontrols/CMoStatic.h"
#include "core/CCommandLineManager.h"
#include "core/CGenericOptions.h"
#include "document/CProject.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace dialogresult;

namespace {

class Recovery : public FrameTest {
protected:
    // The copy a run that died left behind, as auto-save writes it; of a
    // project saved as original, when one is given.
    QString leaveCopy(int exitUnexpected = 1, const QString& original = QString(),
                      const QString& name = QStringLiteral("last.autosave.vmpx"))
    {
        const QString path = Fixtures::Write(autoSaveFolder() + u'/' + name,
                                             Fixtures::Mutated(Fixtures::ProjectBytes(), [&](Json::Value& root) {
                                                 root["projecttype"]["isautosave"] = 1;
                                                 if (!original.isEmpty())
                                                     root["projecttype"]["originalpath"] = original.toStdString();
                                             }));
        auto advanced = LockOptions<CAdvancedOptions>();
        advanced->autoSaveFile = name;
        advanced->exitUnexpected = exitUnexpected;
        return path;
    }
    int ask(int answer)
    {
        return AskRecoverLastProject([this, answer](const ProjectMessage& m) {
            asked.push_back(m);
            return answer;
        });
    }
    // Another start's question, asked in a process of its own and ended
    // unanswered (so it deletes nothing): how many copies it offers.
    static int forkedAsk()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            RecoveryCopyLocks::LetGoAll();
            int offered = 0;
            AskRecoverLastProject(
                [&offered](const ProjectMessage& m) {
                    offered = 1;
                    for (int more = 1; more < 10; ++more)
                        if (m.text.contains(QStringLiteral("%1 more project").arg(more)))
                            offered = 1 + more;
                    return IDNO;
                },
                [] { return true; });
            ::_exit(offered);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<ProjectMessage> asked;
};

} // namespace

TEST_F(Recovery, NothingIsAskedAfterANormalExitOrWithoutACopy)
{
    struct Case {
        const char* name;
        int exitUnexpected;
        bool fileNamed;
        bool fileOnDisk;
    };
    for (const Case c : {Case{"normal exit", 0, true, true}, Case{"auto-save off", 1, false, false},
                         Case{"copy gone", 1, true, false}}) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const QString path = leaveCopy(c.exitUnexpected);
        if (!c.fileNamed)
            LockOptions<CAdvancedOptions>()->autoSaveFile.clear();
        if (!c.fileOnDisk)
            QFile::remove(path);
        EXPECT_EQ(ask(IDYES), 0);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(QFileInfo::exists(path), c.fileOnDisk);
    }
}

TEST_F(Recovery, YesKeepsTheCopyAndNoDeletesItSoTheNextStartAsksNothing)
{
    const QString path = leaveCopy();
    EXPECT_EQ(GetRecoveryProjectPath(), path);
    EXPECT_EQ(ask(IDYES), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("Your last project closed unexpectedly.\n\n\nWould you like")));
    EXPECT_EQ(asked[0].buttonSet, 2);
    EXPECT_EQ(asked[0].sizeOption, 1);
    EXPECT_TRUE(QFileInfo::exists(path));

    EXPECT_EQ(ask(IDNO), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    asked.clear();
    EXPECT_EQ(ask(IDYES), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Recovery, TheDeferredStartOpensTheCopyUnlistedOnlyAfterAYes)
{
    makeFrame();
    const QString copy = leaveCopy();
    CParameterInfo nothing;
    EXPECT_TRUE(RunCommandLineRequest(frame(), nothing, 0).isEmpty());
    EXPECT_NE(current()->fullPath, copy);

    EXPECT_TRUE(RunCommandLineRequest(frame(), nothing, 1).isEmpty());
    EXPECT_EQ(current()->recoveredCopy, copy);
    EXPECT_TRUE(recentList().isEmpty());
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(Recovery, StartedWithAProjectAYesOpensTheCopyAndANoTheProject)
{
    const QString project = Fixtures::Write(projects() + QStringLiteral("/asked.vmpx"), Fixtures::ProjectBytes());
    setRecentList({projects() + QStringLiteral("/older.vmpx")});
    CParameterInfo open;
    open.kind = CParameterInfo::OpenProject;
    open.projectPath = project;
    makeFrame();
    const QString copy = leaveCopy();
    EXPECT_TRUE(RunCommandLineRequest(frame(), open, 1).isEmpty());
    EXPECT_EQ(current()->recoveredCopy, copy);
    EXPECT_EQ(recentList(), QStringList{projects() + QStringLiteral("/older.vmpx")});
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(Recovery, ACopyThatCannotBeOpenedIsHandedBackAndTheCommandLineProjectOpens)
{
    makeFrame();
    const QString copy = leaveCopy();
    ASSERT_TRUE(Fixtures::Write(copy, QByteArray("{ not a project")) == copy);
    const QString project = Fixtures::Write(projects() + QStringLiteral("/asked.vmpx"), Fixtures::ProjectBytes());
    CParameterInfo open;
    open.kind = CParameterInfo::OpenProject;
    open.projectPath = project;
    EXPECT_EQ(RunCommandLineRequest(frame(), open, 1), copy);
    EXPECT_EQ(current()->fullPath, project);
    EXPECT_EQ(recentList().value(0), project);
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST(RecordingArgument, IsTakenOutOfTheOrdinaryRequest)
{
    EXPECT_EQ(WithoutRecordingArgument({"editor", "a.vmpx", "--import-recording", "/r.mp4", "b.mp4"}),
              (QStringList{"editor", "a.vmpx", "b.mp4"}));
    EXPECT_EQ(WithoutRecordingArgument({"editor", "--import-recording"}), QStringList{"editor"});
}

// The notice of a crash says where its report and the program's log are;
// a report argument from elsewhere is not named.
TEST(CrashNotice, NamesTheReportAndTheLog)
{
    TempHome home;
    const QString report = QDir(platform::DefaultCrashFolder())
                               .filePath(QStringLiteral("Pixalto Velmora_5.0.0.1_2026-12-29_10-00-00_7_7.crash.txt"));
    const QStringList arguments{QStringLiteral("velmora-editor"), QStringLiteral("--crash-notice"), report};
    EXPECT_EQ(CrashReportArgument(arguments), report);
    EXPECT_EQ(CrashReportArgument({QStringLiteral("velmora-editor"), QStringLiteral("--crash-notice"),
                                   QStringLiteral("/etc/passwd")}),
              QString());
    EXPECT_EQ(CrashReportArgument({QStringLiteral("velmora-editor"), QStringLiteral("--crash-notice")}), QString());
    const QString log = QStringLiteral("/home/u/.local/state/Kerbo Systems/Pixalto Velmora/Logs/velmora-editor.log");
    EXPECT_EQ(CrashNoticeText(report, log),
              QStringLiteral("Pixalto Velmora has encountered a system error and will close now.\n\nIts report is in ")
                  + report + QStringLiteral(".\n\nDetails are in ") + log + u'.');
    EXPECT_EQ(CrashNoticeText(), QStringLiteral("Pixalto Velmora has encountered a system error and will close now."));
}

// One version everywhere: a crash report is named with the version the
// About box shows, which is the one project files are written with.
TEST_F(Recovery, TheCrashReportIsNamedWithTheVersionAboutShows)
{
    CHelpAboutDlg about(CHelpAboutDlg::Services{});
    const QString shown = about.versionText()->GetText();
    EXPECT_EQ(shown.count(u'.'), 3) << shown.toStdString();
    const QString report = platform::CrashReportName(EditorCrashHandlerSetup().version,
                                                     QDateTime(QDate(2026, 12, 30), QTime(9, 0)), 1, 1);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Pixalto Velmora_") + shown + u'_')) << report.toStdString();
    makeFrame();
    const QString saved = projects() + QStringLiteral("/versioned.vmpx");
    ASSERT_TRUE(frame().SaveProjectTo(saved));
    Json::Value root;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(saved, &root));
    EXPECT_EQ(QString::fromStdString(root["appclient"]["version"].asString()), shown);
}

TEST_F(Recovery, NoToSavingTheRecoveredProjectDeclinesTheCopy)
{
    makeFrame();
    const QString copy = leaveCopy();
    CParameterInfo nothing;
    RunCommandLineRequest(frame(), nothing, 1);
    ASSERT_EQ(current()->recoveredCopy, copy);
    dialogs().messageAnswers = {IDNO};
    EXPECT_TRUE(frame().QuerySaveProject());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// After a Yes the recovered work is the user's project with unsaved
// changes: named after its own file, Save writes that file without asking,
// and the copy goes once it is saved.
TEST_F(Recovery, SaveWritesTheRecoveredProjectToItsOwnFileAndTheCopyGoes)
{
    const QString own = Fixtures::Write(projects() + QStringLiteral("/proj1.vmpx"), Fixtures::ProjectBytes());
    CParameterInfo open;
    open.kind = CParameterInfo::OpenProject;
    open.projectPath = own;
    makeFrame();
    const QString copy = leaveCopy(1, own, QStringLiteral("proj1.autosave.vmpx"));
    EXPECT_TRUE(RunCommandLineRequest(frame(), open, 1).isEmpty());
    EXPECT_EQ(current()->fullPath, own);
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("proj1.vmpx - Velmora"));
    EXPECT_TRUE(frame().IsProjectModified());
    EXPECT_EQ(QFileInfo(AutoSave::CopyPath(*current())).fileName(), QStringLiteral("proj1.autosave.vmpx"));

    EXPECT_TRUE(frame().OnSaveProject());
    EXPECT_TRUE(dialogs().saveCalls.empty());
    Json::Value root;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(own, &root));
    EXPECT_EQ(root["projecttype"]["isautosave"].asInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(frame().IsProjectModified());
    EXPECT_EQ(current()->fullPath, own);
}

// Without a file of its own (a project never saved, its copy under its own
// name or the numbered one of an editor beside another, a copy of an
// earlier version, or a marked file from outside the auto-save folder,
// whose named file is never written over) Save asks once, proposing the
// project's name; the copy goes once the project is saved.
TEST_F(Recovery, WithoutATrustedFileOfItsOwnSaveAsksOnceWithTheOriginalName)
{
    const QString elsewhere = Fixtures::Write(projects() + QStringLiteral("/keep.vmpx"), Fixtures::ProjectBytes());
    QFile kept(elsewhere);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray elsewhereBytes = kept.readAll();
    kept.close();
    struct Case {
        const char* what;
        bool inAutoSaveFolder;
        QString original;
        const char* proposed;
        const char* copyName = "last.autosave.vmpx";
    };
    const Case cases[] = {
        {"never saved", true, QString(), "last.vmpx"},
        {"never saved, a numbered copy", true, QString(), "last.vmpx", "last.autosave.12.vmpx"},
        {"outside the auto-save folder", false, elsewhere, "marked.vmpx"},
    };
    makeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().saveCalls.clear();
        QString copy = leaveCopy(1, c.original, QString::fromLatin1(c.copyName));
        if (!c.inAutoSaveFolder) {
            const QString moved = projects() + QStringLiteral("/marked.autosave.vmpx");
            ASSERT_TRUE(QFile::rename(copy, moved));
            copy = moved;
            ASSERT_TRUE(frame().OpenProjectPath(copy));
        } else {
            RunCommandLineRequest(frame(), CParameterInfo{}, 1);
        }
        EXPECT_TRUE(frame().IsProjectModified());
        const QString saved = projects() + QStringLiteral("/chosen-") + QString::number(int(&c - cases))
                            + QStringLiteral(".vmpx");
        dialogs().saveAnswers = {saved};
        EXPECT_TRUE(frame().OnSaveProject());
        ASSERT_EQ(dialogs().saveCalls.size(), 1u);
        EXPECT_EQ(dialogs().saveCalls[0].proposedName, QString::fromLatin1(c.proposed));
        EXPECT_TRUE(QFileInfo(saved).isFile());
        EXPECT_EQ(current()->fullPath, saved);
        // Only the program's own copies are removed.
        EXPECT_EQ(QFileInfo::exists(copy), !c.inAutoSaveFolder);
    }
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), elsewhereBytes) << "the file a foreign copy names was written over";
}

// The copy names the project's own file, so that the next start can give
// the recovered work back to it; a project never saved names none.
TEST_F(Recovery, TheRecoveryCopyNamesTheProjectsOwnFile)
{
    makeFrame();
    const QString own = Fixtures::Write(projects() + QStringLiteral("/named.vmpx"), Fixtures::ProjectBytes());
    ASSERT_TRUE(frame().OpenProjectPath(own));
    edit();
    const QString copy = frame().WriteRecoveryCopyNow();
    ASSERT_FALSE(copy.isEmpty());
    Json::Value root;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(copy, &root));
    EXPECT_EQ(root["projecttype"]["isautosave"].asInt(), 1);
    EXPECT_EQ(QString::fromStdString(root["projecttype"]["originalpath"].asString()), own);

    dialogs().messageAnswers = {IDNO};
    frame().OnNewProject();
    edit();
    const QString untitled = frame().WriteRecoveryCopyNow();
    ASSERT_FALSE(untitled.isEmpty());
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(untitled, &root));
    EXPECT_FALSE(root["projecttype"].isMember("originalpath"));
}

// A project or a file named on the command line that is not there is said
// so in the program's box; the editor starts with its new project.
TEST_F(Recovery, ACommandLineFileThatIsNotThereIsSaidSo)
{
    makeFrame();
    const QString gone = projects() + QStringLiteral("/gone.vmpx");
    CParameterInfo request;
    CCommandLineManager::Classify(request, gone, {QStringLiteral("velmora-editor"), gone});
    EXPECT_EQ(request.missingFiles, QStringList{gone});
    RunCommandLineRequest(frame(), request, 0);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.contains(QStringLiteral("cannot be found")));
    EXPECT_TRUE(dialogs().messages[0].text.contains(gone));
    EXPECT_TRUE(current()->untitled);
}

namespace {

// Other editors of the same user, as separate processes: each takes the
// copy name of an untitled project, writes its copy with its own mark, says
// so, and runs until told to end (or is ended together with the others).
struct OtherEditor {
    pid_t pid = -1;
    int toChild = -1;
    QString copy;
};

OtherEditor startOtherEditor(const QString& folder, const QString& mark)
{
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        const QString name = RecoveryCopyLocks::Claim(folder, QStringLiteral("Untitled.autosave.vmpx"));
        Fixtures::Write(QDir(folder).filePath(name), Fixtures::Mutated(Fixtures::ProjectBytes(), [&](Json::Value& root) {
                            root["projecttype"]["isautosave"] = 1;
                            root["projecttype"]["mark"] = mark.toStdString();
                        }));
        const QByteArray said = QFile::encodeName(name) + '\n';
        [[maybe_unused]] const ssize_t w = ::write(up[1], said.constData(), size_t(said.size()));
        char go = 0;
        [[maybe_unused]] const ssize_t r = ::read(down[0], &go, 1);
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    OtherEditor editor;
    editor.pid = pid;
    editor.toChild = down[1];
    char buffer[256] = {};
    ssize_t got = 0;
    for (ssize_t n = 0; got < ssize_t(sizeof buffer - 1) && (n = ::read(up[0], buffer + got, 1)) == 1; got += n)
        if (buffer[got] == '\n')
            break;
    ::close(up[0]);
    editor.copy = QDir(folder).filePath(QString::fromLocal8Bit(buffer, got).trimmed());
    return editor;
}

void endTogether(std::vector<OtherEditor>& editors)
{
    for (OtherEditor& e : editors)
        ::close(e.toChild);
    for (OtherEditor& e : editors)
        ::waitpid(e.pid, nullptr, 0);
}

QString markOf(const QString& copy)
{
    Json::Value root;
    return ProjectFileReader::ParseProjectFile(copy, &root)
               ? QString::fromStdString(root["projecttype"]["mark"].asString())
               : QString();
}

} // namespace

// Three untitled editors running side by side each keep their own copy; all
// ended together, each one's copy is offered at the next start, the newest
// first, and a No goes on to the next.
TEST_F(Recovery, EditorsSideBySideKeepTheirOwnCopiesAndEachIsOffered)
{
    const QString folder = autoSaveFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<OtherEditor> editors;
    for (const char* mark : {"first", "second", "third"}) {
        editors.push_back(startOtherEditor(folder, QString::fromLatin1(mark)));
        ASSERT_GT(editors.back().pid, 0);
        // Apart in time, so that newest first is one order.
        QFile(editors.back().copy).setFileTime(QDateTime::currentDateTime().addSecs(int(editors.size()) * 10),
                                               QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(QFileInfo(editors[0].copy).fileName(), QStringLiteral("Untitled.autosave.vmpx"));
    EXPECT_EQ(QFileInfo(editors[1].copy).fileName(), QStringLiteral("Untitled.autosave.2.vmpx"));
    EXPECT_EQ(QFileInfo(editors[2].copy).fileName(), QStringLiteral("Untitled.autosave.3.vmpx"));
    // While they run, nothing of theirs is offered, and this editor's own
    // copy takes the next name.
    LockOptions<CAdvancedOptions>()->exitUnexpected = 1;
    LockOptions<CAdvancedOptions>()->autoSaveFile = QStringLiteral("Untitled.autosave.3.vmpx");
    EXPECT_EQ(ask(IDNO), 0);
    EXPECT_TRUE(asked.empty());
    makeFrame();
    EXPECT_EQ(QFileInfo(AutoSave::CopyPath(*current())).fileName(), QStringLiteral("Untitled.autosave.4.vmpx"));
    DeleteAutoSaveFile(*current());
    for (const OtherEditor& e : editors)
        EXPECT_TRUE(QFileInfo::exists(e.copy)) << e.copy.toStdString();

    endTogether(editors);
    for (const OtherEditor& e : editors)
        EXPECT_TRUE(QFileInfo::exists(e.copy)) << e.copy.toStdString();
    QStringList offered;
    std::vector<int> answers = {IDNO, IDYES};
    const int answer = AskRecoverLastProject([&](const ProjectMessage& m) {
        asked.push_back(m);
        offered << GetRecoveryProjectPath();
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("2 more projects"))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[1].text.contains(QStringLiteral("1 more project was kept"))) << asked[1].text.toStdString();
    // The declined copy goes; the chosen one is what the start opens; the
    // one not asked about yet waits for the next start.
    EXPECT_FALSE(QFileInfo::exists(editors[2].copy));
    EXPECT_EQ(markOf(GetRecoveryProjectPath()), QStringLiteral("second"));
    EXPECT_TRUE(QFileInfo::exists(editors[0].copy));
    // Taken up, the chosen copy is offered by no other start while this
    // one runs.
    asked.clear();
    EXPECT_EQ(forkedAsk(), 1);
    EXPECT_TRUE(QFileInfo::exists(editors[0].copy));
    EXPECT_TRUE(QFileInfo::exists(editors[1].copy));
    // This start ends without opening it: the next start offers both.
    RecoveryCopyLocks::LetGoAll();
    EXPECT_EQ(ask(IDNO), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(editors[0].copy));
    EXPECT_FALSE(QFileInfo::exists(editors[1].copy));
    // Nothing is left to offer, not even a lock file.
    asked.clear();
    EXPECT_EQ(ask(IDNO), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".*.lock")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A copy left by an older version (its name in the settings, no lock file)
// is still offered once, and one a running editor holds is never deleted by
// another editor's end.
TEST_F(Recovery, AnOlderVersionsCopyIsOfferedAndARunningEditorsIsLeftAlone)
{
    const QString old = leaveCopy(1, QString(), QStringLiteral("Untitled.autosave.vmpx"));
    EXPECT_EQ(ask(IDNO), 0);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(old));

    std::vector<OtherEditor> running = {startOtherEditor(autoSaveFolder(), QStringLiteral("running"))};
    ASSERT_GT(running[0].pid, 0);
    makeFrame();
    // This editor never wrote a copy: its end deletes nobody's.
    DeleteAutoSaveFile(*current());
    EXPECT_EQ(markOf(running[0].copy), QStringLiteral("running"));
    asked.clear();
    EXPECT_EQ(ask(IDYES), 0);
    EXPECT_TRUE(asked.empty());
    endTogether(running);
}

// A copy left by an editor that ended (a logout, a crash) belongs to the
// next start's question: an editor running meanwhile neither deletes it at
// its end, whether it wrote a copy of its own or not, nor writes over it.
TEST_F(Recovery, ACopyLeftByAnEndedEditorIsNoRunningEditorsToDeleteOrWriteOver)
{
    const QString folder = autoSaveFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<OtherEditor> ended = {startOtherEditor(folder, QStringLiteral("crashed"))};
    ASSERT_GT(ended[0].pid, 0);
    endTogether(ended);
    const QString left = ended[0].copy;
    ASSERT_EQ(QFileInfo(left).fileName(), QStringLiteral("Untitled.autosave.vmpx"));

    makeFrame();
    DeleteAutoSaveFile(*current());
    EXPECT_EQ(markOf(left), QStringLiteral("crashed"));

    edit();
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    const QString own = AutoSave::CopyPath(*current());
    EXPECT_EQ(QFileInfo(own).fileName(), QStringLiteral("Untitled.autosave.2.vmpx"));
    EXPECT_EQ(markOf(left), QStringLiteral("crashed"));
    DeleteAutoSaveFile(*current());
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_EQ(markOf(left), QStringLiteral("crashed"));
    // Still offered.
    EXPECT_EQ(forkedAsk(), 1);
}
