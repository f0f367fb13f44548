#include "FrameFixture.h"

#include "app/AutoSave.h"
#include "core/CAdvancedOptions.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class AutoSaveTest : public FrameTest {};

TEST_F(AutoSaveTest, AnUntouchedProjectIsNeverWrittenAndAnEditedOneAtEveryTick)
{
    makeFrame();
    const QString copy = autoSaveFolder() + QStringLiteral("/Untitled.autosave.vmpx");
    EXPECT_FALSE(frame().OnAutoSaveTimer());
    EXPECT_FALSE(QFile::exists(copy));

    edit();
    const QString title = frame().windowTitle();
    EXPECT_TRUE(frame().OnAutoSaveTimer());
    Json::Value root;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(copy, &root));
    EXPECT_EQ(root["projecttype"]["isautosave"].asInt(), 1);
    EXPECT_EQ(root["projecttype"]["iszip"].asInt(), 0);
    EXPECT_EQ(LockOptions<CAdvancedOptions>()->autoSaveFile, QStringLiteral("Untitled.autosave.vmpx"));
    // The tick touches no flag and no title.
    EXPECT_EQ(current()->modified, 1);
    EXPECT_EQ(current()->untitled, 1);
    EXPECT_EQ(current()->openedFromAutoSave, 0);
    EXPECT_EQ(frame().windowTitle(), title);

    // Saved or not, an edited project is written again.
    dialogs().saveAnswers = {saveFolder() + QStringLiteral("/cut.vmpx")};
    ASSERT_TRUE(frame().OnSaveProject());
    EXPECT_TRUE(frame().OnAutoSaveTimer());
    EXPECT_TRUE(QFile::exists(autoSaveFolder() + QStringLiteral("/cut.autosave.vmpx")));
    EXPECT_FALSE(QFile::exists(copy));
}

// A copy names the user's media and lies in a folder others may list: only
// the user reads it, the one an older build left readable to all too.  A
// saved project keeps the mode a file of the user's umask gets.
TEST_F(AutoSaveTest, TheCopyIsPrivateToTheUser)
{
    makeFrame();
    edit();
    const auto modeOf = [](const QString& path) {
        struct stat s {};
        return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? (s.st_mode & 0777) : 0777u;
    };
    const mode_t before = ::umask(022);
    const QString copy = AutoSave::CopyPath(*current());
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    EXPECT_EQ(modeOf(copy), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0644), 0);
    EXPECT_FALSE(frame().WriteRecoveryCopyNow().isEmpty());
    EXPECT_EQ(modeOf(copy), 0600u);

    dialogs().saveAnswers = {saveFolder() + QStringLiteral("/shared.vmpx")};
    ASSERT_TRUE(frame().OnSaveProject());
    EXPECT_EQ(modeOf(saveFolder() + QStringLiteral("/shared.vmpx")), 0644u);
    ::umask(before);
}

TEST_F(AutoSaveTest, TheTimerFollowsTheOptions)
{
    makeFrame();
    edit();
    struct Case {
        int enable;
        int minutes;
        int interval; // 0: not running
    };
    const Case cases[] = {{1, 5, 300000}, {1, 2, 120000}, {1, 60, 3600000}, {0, 5, 0}};
    for (const Case& c : cases) {
        {
            auto advanced = LockOptions<CAdvancedOptions>();
            advanced->autoSaveEnable = c.enable;
            advanced->autoSaveInterval = c.minutes;
        }
        frame().RestartAutoSaveTimer();
        EXPECT_EQ(frame().AutoSaveTimer().isActive(), c.interval != 0) << c.minutes;
        if (c.interval) {
            EXPECT_EQ(frame().AutoSaveTimer().interval(), c.interval);
        }
    }
    // A tick that still arrives while auto-save is off writes nothing.
    EXPECT_FALSE(frame().OnAutoSaveTimer());
    EXPECT_FALSE(QFile::exists(AutoSave::CopyPath(*current())));
    EXPECT_FALSE(frame().AutoSaveTimer().isActive());
}

TEST_F(AutoSaveTest, AFailedWriteChangesNothing)
{
    makeFrame();
    edit();
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    LockOptions<CAdvancedOptions>()->autoSaveFile = QStringLiteral("earlier.autosave.vmpx");
    // The folder's place is taken by a file.
    const QString blocked = home.file(QStringLiteral("taken"));
    ASSERT_TRUE(writeTestFile(blocked, "not a folder"));
    LockOptions<CAdvancedOptions>()->autoSaveFolder = blocked;
    QString error;
    EXPECT_FALSE(AutoSaveProject(*frame().Document(), *current(), frame().CaptionOptions(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(frame().OnAutoSaveTimer());
    EXPECT_EQ(LockOptions<CAdvancedOptions>()->autoSaveFile, QStringLiteral("earlier.autosave.vmpx"));
    EXPECT_EQ(current()->modified, 1);
    // The timer keeps running for the next try.
    EXPECT_TRUE(frame().AutoSaveTimer().isActive());
}

} // namespace
