#include "FrameFixture.h"

#include "app/AutoSave.h"
#include "core/CAdvancedOptions.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dialogresult;

namespace {

class ProjectSave : public FrameTest {
protected:
    QString saveFolderOption() const { return LockOptions<CAdvancedOptions>()->saveFolder; }
};

TEST_F(ProjectSave, NewProjectIsSavedUnderTheDefaultNameInTheSaveFolder)
{
    makeFrame();
    edit();
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    const QString untitledCopy = autoSaveFolder() + QStringLiteral("/Untitled.autosave.vmpx");
    ASSERT_TRUE(QFile::exists(untitledCopy));

    dialogs().saveAnswers = {saveFolder() + QStringLiteral("/typed")};
    EXPECT_TRUE(frame().OnSaveProject());
    ASSERT_EQ(dialogs().saveCalls.size(), 1u);
    EXPECT_EQ(dialogs().saveCalls[0].folder, saveFolder());
    EXPECT_EQ(dialogs().saveCalls[0].proposedName, QStringLiteral("Untitled.vmpx"));

    const QString saved = saveFolder() + QStringLiteral("/typed.vmpx");
    Json::Value root;
    EXPECT_TRUE(ProjectFileReader::ParseProjectFile(saved, &root));
    EXPECT_EQ(root["projecttype"]["isautosave"].asInt(), 0);
    EXPECT_EQ(current()->fullPath, saved);
    EXPECT_EQ(current()->untitled, 0);
    EXPECT_EQ(current()->modified, 0);
    EXPECT_EQ(frame().windowTitle(), QStringLiteral("typed.vmpx - Velmora"));
    EXPECT_EQ(recentList(), QStringList{saved});
    EXPECT_FALSE(QFile::exists(untitledCopy));

    // The next copy carries the new name; a save without changes does nothing.
    EXPECT_TRUE(frame().OnAutoSaveTimer());
    EXPECT_TRUE(QFile::exists(autoSaveFolder() + QStringLiteral("/typed.autosave.vmpx")));
    EXPECT_FALSE(frame().OnSaveProject());
    EXPECT_EQ(dialogs().saveCalls.size(), 1u);
}

TEST_F(ProjectSave, TypedNamesGetTheCurrentExtension)
{
    makeFrame();
    struct Case {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {
        {"plain", "plain.vmpx"},
        {"old.mtrpx", "old.mtrpx.vmpx"},
        {"done.vmpx", "done.vmpx"},
        {"v1.2/clip", "v1.2/clip.vmpx"},
    };
    QDir().mkpath(saveFolder() + QStringLiteral("/v1.2"));
    for (const Case& c : cases) {
        dialogs().saveAnswers = {saveFolder() + u'/' + QString::fromLatin1(c.typed)};
        EXPECT_TRUE(frame().OnSaveProjectAs()) << c.typed;
        const QString expected = saveFolder() + u'/' + QString::fromLatin1(c.saved);
        EXPECT_EQ(current()->fullPath, expected);
        EXPECT_TRUE(QFileInfo(expected).isFile()) << c.saved;
    }
    // Save as always asks; cancelling changes nothing.
    const QString before = current()->fullPath;
    dialogs().saveAnswers = {QString()};
    EXPECT_FALSE(frame().OnSaveProjectAs());
    EXPECT_EQ(current()->fullPath, before);
    EXPECT_EQ(dialogs().saveCalls.size(), 5u);
}

TEST_F(ProjectSave, SaveFolderFollowsOnlyASaveIntoAnotherFolder)
{
    makeFrame();
    const QString other = home.file(QStringLiteral("other"));
    QDir().mkpath(other);
    dialogs().saveAnswers = {other + QStringLiteral("/a")};
    ASSERT_TRUE(frame().OnSaveProjectAs());
    EXPECT_EQ(saveFolderOption(), other);

    // Saving again into the project's own folder leaves the option alone.
    LockOptions<CAdvancedOptions>()->saveFolder = saveFolder();
    dialogs().saveAnswers = {other + QStringLiteral("/b")};
    ASSERT_TRUE(frame().OnSaveProjectAs());
    EXPECT_EQ(saveFolderOption(), saveFolder());
    edit();
    ASSERT_TRUE(frame().OnSaveProject());
    EXPECT_EQ(saveFolderOption(), saveFolder());
}

// A folder nothing can be written into, even by root: a small file system
// mounted read-only when the test may mount, else a folder without write
// permission.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        if (geteuid() == 0)
            mounted_ = mount("tmpfs", path_.constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~ReadOnlyFolder()
    {
        if (mounted_)
            umount2(path_.constData(), MNT_DETACH);
        else
            chmod(path_.constData(), 0755);
    }
    // True when writes now fail.
    bool Lock()
    {
        if (mounted_)
            return mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") == 0;
        return geteuid() != 0 && chmod(path_.constData(), 0555) == 0;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};

TEST_F(ProjectSave, SaveOntoAReadOnlyFolderFailsCleanly)
{
    makeFrame();
    const QString folder = home.file(QStringLiteral("locked"));
    ReadOnlyFolder locked(folder);
    const QString path = folder + QStringLiteral("/film.vmpx");
    dialogs().saveAnswers = {path};
    ASSERT_TRUE(frame().OnSaveProjectAs());
    edit();
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    const QString copy = AutoSave::CopyPath(*current());
    ASSERT_TRUE(QFile::exists(copy));
    if (!locked.Lock())
        GTEST_SKIP() << "no folder can be made read-only here";

    const QByteArray old = Fixtures::Read(path);
    const QStringList recent = recentList();
    const QString title = frame().windowTitle();
    EXPECT_FALSE(frame().OnSaveProject());
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.startsWith(QStringLiteral("The project could not be saved as ") + path))
        << dialogs().messages[0].text.toStdString();
    EXPECT_GT(dialogs().messages[0].text.count(u'\n'), 0); // and why
    EXPECT_EQ(dialogs().messages[0].picture, MessagePicture::Error);
    EXPECT_EQ(dialogs().messages[0].buttonSet, int(CCustomMsgBox::MsgBoxOk));
    EXPECT_EQ(current()->fullPath, path);
    EXPECT_EQ(current()->modified, 1);
    EXPECT_EQ(current()->untitled, 0);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(Fixtures::Read(path), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("film.vmpx")});
    EXPECT_EQ(recentList(), recent);
    EXPECT_EQ(frame().windowTitle(), title);

    // A Yes to the save-changes prompt whose save fails goes no further.
    const QString other = Fixtures::Write(projects() + QStringLiteral("/other.vmpx"), Fixtures::ProjectBytes());
    dialogs().messages.clear();
    dialogs().messageAnswers = {IDYES, IDOK};
    dialogs().openAnswers = {other};
    frame().OnOpenProject();
    EXPECT_EQ(dialogs().messages.size(), 2u);
    EXPECT_EQ(current()->fullPath, path);
    EXPECT_EQ(current()->modified, 1);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_FALSE(frame().QuerySaveProject()); // answered IDOK: neither yes nor no
}

TEST_F(ProjectSave, AnUntitledProjectThatCannotBeSavedStaysUntitled)
{
    makeFrame();
    edit();
    const QString blocker = home.file(QStringLiteral("blocker"));
    ASSERT_TRUE(writeTestFile(blocker, "a file where a folder should be"));
    dialogs().saveAnswers = {blocker + QStringLiteral("/film")};
    EXPECT_FALSE(frame().OnSaveProject());
    EXPECT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(current()->untitled, 1);
    EXPECT_EQ(current()->modified, 1);
    EXPECT_EQ(current()->fileName, QStringLiteral("Untitled.vmpx"));
    EXPECT_EQ(saveFolderOption(), saveFolder());
    EXPECT_TRUE(recentList().isEmpty());
}

} // namespace
