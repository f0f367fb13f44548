#include "FrameFixture.h"

#include "app/EditorShell.h"
#include "common/TempDir.h"
#include "platform/CrashHandler.h"
#include "core/CAdvancedOptions.h"
#include "core/CCommandLineManager.h"
#include "core/CGenericOptions.h"
#include "document/CProject.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace dialogresult;

namespace {

class Recovery : public FrameTest {
protected:
    // The copy a run that died left behind, as auto-save writes it.
    QString leaveCopy(int exitUnexpected = 1)
    {
        const QString name = QStringLiteral("last.autosave.vmpx");
        const QString path = Fixtures::Write(autoSaveFolder() + u'/' + name,
                                             Fixtures::Mutated(Fixtures::ProjectBytes(), [](Json::Value& root) {
                                                 root["projecttype"]["isautosave"] = 1;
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
    EXPECT_EQ(current()->fullPath, copy);
    EXPECT_TRUE(current()->openedFromAutoSave);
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
    EXPECT_EQ(current()->fullPath, copy);
    EXPECT_TRUE(current()->openedFromAutoSave);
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

TEST_F(Recovery, NoToSavingTheRecoveredProjectDeclinesTheCopy)
{
    makeFrame();
    const QString copy = leaveCopy();
    CParameterInfo nothing;
    RunCommandLineRequest(frame(), nothing, 1);
    ASSERT_EQ(current()->fullPath, copy);
    dialogs().messageAnswers = {IDNO};
    EXPECT_TRUE(frame().QuerySaveProject());
    EXPECT_FALSE(QFileInfo::exists(copy));
}
