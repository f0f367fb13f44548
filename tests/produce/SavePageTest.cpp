/*
 * Checks how the save page accepts a file name and folder, what it asks or warns about on the way,
 * and which folder it remembers. The tests put a folder into CGenericOptions, build a page on
 * those options, fill its fields and call ValidateAndPrepare, while FakeProduceDialogs gives a
 * preset answer and records the questions and warnings. Page and options share the folder both
 * ways: the page takes it when built and leaves its own there when destroyed, so the options must
 * be set before each page is built.
 */
#include "common/TempDir.h"

#include "core/CGenericOptions.h"
#include "produce/CProduceSavePage.h"
#include "FakeProduceDialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

} // namespace

TEST(SavePage, NamesAndPathsAreCheckedAndNothingIsDeleted)
{
    TempHome home;
    COptions options;
    const QString folder = home.file(QStringLiteral("films"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The lock lives in a block of its own so that it is released before the page works with
        // the same options.
        COptionsGroupLock<CGenericOptions> generic(options.Get<CGenericOptions>());
        generic->outputFolder = folder;
    }
    const QString existing = QDir(folder).filePath(QStringLiteral("old.mp4"));
    ASSERT_TRUE(writeTestFile(existing, "the older film"));
    // A folder that bears a video's name: the name "dir" plus ".mp4" lands on it, and saying yes
    // to replacing it must still fail.
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("dir.mp4"))));

    const QString invalid = QStringLiteral("A file name can't contain any of the following characters:\n");
    const QString tooLong = QStringLiteral("The file name and path is too long. Try again with a shorter name or path.");
    const QString inUse = QStringLiteral("The file you are trying to overwrite is currently in use, and therefore, cannot "
                                         "be overwritten.");
    // Tells apart a plain refusal, a question, and a question whose yes leads to a warning.
    enum Said { Nothing, Warned, Asked, AskedThenWarned };
    struct Case {
        const char* what;
        QString name;
        QString folder; // empty: the remembered one
        bool answer;
        bool passes;
        Said said;
        QString warning; // the start of the warning
    };
    const QString missing = home.file(QStringLiteral("new/deeper"));
    const QString blocked = existing + QStringLiteral("/below"); // a file stands where a folder should be
    // The rows run in order against one set of files. "Missing folder refused" has to come before
    // "missing folder made", since after the latter the folder exists and no question would come.
    // The name limit counts encoded bytes with the extension: 251 letters and ".mp4" make 255 and
    // pass, 252 make 256 and fail, while 125 two-byte letters make 250 + 4 = 254 and pass.
    const Case cases[] = {
        {"empty", QString(), {}, true, false, Warned, QStringLiteral("The file name cannot be empty!")},
        {"blanks", QStringLiteral("   "), {}, true, true, Nothing, {}},
        {"colon", QStringLiteral("a:b"), {}, true, false, Warned, invalid},
        {"slash", QStringLiteral("a/b"), {}, true, false, Warned, invalid},
        {"255 bytes", QString(251, u'n'), {}, true, true, Nothing, {}},
        {"256 bytes", QString(252, u'n'), {}, true, false, Warned, tooLong},
        {"two-byte letters", QString(125, QChar(0x00E9)), {}, true, true, Nothing, {}},
        {"path too long", QStringLiteral("x"), folder + QString(20, u'/') + QString(4100, u'd').replace(200, 1, u'/'), true,
         false, Warned, tooLong},
        {"missing folder refused", QStringLiteral("clip"), missing, false, false, Asked, {}},
        {"missing folder made", QStringLiteral("clip"), missing, true, true, Asked, {}},
        {"folder cannot be made", QStringLiteral("clip"), blocked, true, false, AskedThenWarned,
         QStringLiteral("Unable to create folder:")},
        {"existing kept", QStringLiteral("old"), {}, false, false, Asked, {}},
        {"existing replaced later", QStringLiteral("old"), {}, true, true, Asked, {}},
        {"a folder at the path", QStringLiteral("dir"), {}, true, false, AskedThenWarned, inUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New dialogs for each case, so questions and warnings left by an earlier row can't
        // satisfy this one.
        FakeProduceDialogs dialogs;
        dialogs.answer = c.answer;
        {
            // The page before kept its folder; each case starts in the same one.
            COptionsGroupLock<CGenericOptions> generic(options.Get<CGenericOptions>());
            generic->outputFolder = folder;
        }
        CProduceSavePage page(&options, &dialogs);
        page.SetFolder(c.folder.isEmpty() ? folder : c.folder);
        // The name goes in before the extension, because SetExtension puts "Untitled" into an
        // empty field. The empty case therefore has to clear the field again afterwards.
        page.NameEdit()->setText(c.name);
        page.SetExtension(QStringLiteral(".mp4"));
        if (c.name.isEmpty())
            page.NameEdit()->clear(); // past the "Untitled" the page fills in
        EXPECT_EQ(page.ValidateAndPrepare(), c.passes);
        // Only whether something was asked is compared, not how often or in which words.
        EXPECT_EQ(!dialogs.questions.isEmpty(), c.said == Asked || c.said == AskedThenWarned);
        EXPECT_EQ(!dialogs.warnings.isEmpty(), c.said == Warned || c.said == AskedThenWarned);
        // front() needs a warning to be there; if one is missing, the check above has already
        // reported it.
        if (!c.warning.isEmpty() && !dialogs.warnings.isEmpty()) {
            EXPECT_TRUE(dialogs.warnings.front().startsWith(c.warning)) << dialogs.warnings.front().toStdString();
        }
    }
    // Only the case that answered yes can have made this folder, both levels of it.
    EXPECT_TRUE(QFileInfo(missing).isDir());
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The "existing replaced later" case passed with a yes, yet the old content must still be
    // there: agreeing to overwrite doesn't touch the file at this stage.
    EXPECT_EQ(old.readAll(), QByteArray("the older film")) << "nothing is deleted before the produce";
}

TEST(SavePage, ThePathTheUntitledNameAndTheRememberedFolder)
{
    TempHome home;
    COptions options;
    FakeProduceDialogs dialogs;
    const QString gone = home.file(QStringLiteral("gone/again"));
    {
        COptionsGroupLock<CGenericOptions> generic(options.Get<CGenericOptions>());
        generic->outputFolder = gone;
    }
    {
        // The page gets a block of its own because its destruction is part of the test: the
        // options are read again only once it has gone.
        CProduceSavePage page(&options, &dialogs);
        EXPECT_EQ(page.Folder(), gone);
        EXPECT_TRUE(QFileInfo(gone).isDir()) << "a remembered folder that has gone is made again";
        page.SetExtension(QStringLiteral(".webm"));
        EXPECT_EQ(page.NameEdit()->text(), QStringLiteral("Untitled"));
        // The filled-in name is selected, so the first key typed replaces it.
        EXPECT_EQ(page.NameEdit()->selectedText(), QStringLiteral("Untitled"));
        // A name already in the field survives a change of extension; only the output path follows
        // the new one.
        page.NameEdit()->setText(QStringLiteral("clip"));
        page.SetExtension(QStringLiteral(".mp4"));
        EXPECT_EQ(page.NameEdit()->text(), QStringLiteral("clip"));
        // A trailing slash must not double the separator: "v" and "v/" both give "v/clip.mp4".
        for (const QString& f : {home.file(QStringLiteral("v")), home.file(QStringLiteral("v/"))}) {
            page.SetFolder(f);
            EXPECT_EQ(page.GetOutputPath(), home.file(QStringLiteral("v/clip.mp4")));
        }
        // The fake hands this folder back as the user's choice when OnBrowse asks for one.
        dialogs.picked = home.file(QStringLiteral("picked"));
        page.OnBrowse();
        EXPECT_EQ(page.Folder(), dialogs.picked);
        page.resize(640, 430);
        KeepScreenshot(page, QStringLiteral("save_page"));
    }
    // The folder is kept when the page goes, whatever the wizard's end.
    COptionsGroupLock<CGenericOptions> generic(options.Get<CGenericOptions>());
    // The last folder chosen wins, over both the one remembered at the start and the "v" set in
    // between.
    EXPECT_EQ(generic->outputFolder, home.file(QStringLiteral("picked")));
}

TEST(SavePage, ATypedFolderIsCheckedBeforeItIsUsed)
{
    TempHome home;
    COptions options;
    const QString file = home.file(QStringLiteral("a file"));
    ASSERT_TRUE(writeTestFile(file, "x"));
    const QString locked = home.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Read and enter, but no write: the folder is there and can be opened, so only a check for
    // writing can turn it down.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        const char* what;
        QString typed;
        QString warning; // the start of the warning; empty: passes
    };
    const Case cases[] = {
        {"nothing typed", QStringLiteral("   "), QStringLiteral("Choose the folder to produce into.")},
        {"relative", QStringLiteral("films/new"), QStringLiteral("Type the full path of the folder")},
        {"a file", file, QStringLiteral("%1 is not a folder.").arg(file)},
        {"read-only", locked, QStringLiteral("The folder %1 cannot be written.").arg(locked)},
        {"typed and present", home.path(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Where the permissions do not hold (a superuser writes anywhere) the
        // read-only case cannot be made.
        if (c.typed == locked && QFileInfo(locked).isWritable())
            continue;
        FakeProduceDialogs dialogs;
        dialogs.answer = true;
        CProduceSavePage page(&options, &dialogs);
        page.SetExtension(QStringLiteral(".mp4"));
        // With the old text selected, the first key replaces it. The keys go through the field
        // itself, as a user's would, rather than through SetFolder.
        page.FolderEdit()->selectAll();
        QTest::keyClicks(page.FolderEdit(), c.typed);
        EXPECT_EQ(page.ValidateAndPrepare(), c.warning.isEmpty());
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(dialogs.warnings.isEmpty());
            // No name was typed, so the path ends in the "Untitled" that SetExtension filled in.
            EXPECT_EQ(page.GetOutputPath(), QDir(home.path()).filePath(QStringLiteral("Untitled.mp4")));
        } else {
            // Exactly one warning: the first problem found ends the check. It is an ASSERT because
            // front() below needs an entry.
            ASSERT_EQ(dialogs.warnings.size(), 1);
            EXPECT_TRUE(dialogs.warnings.front().startsWith(c.warning)) << dialogs.warnings.front().toStdString();
        }
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
