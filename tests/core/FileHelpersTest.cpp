/*
 * Covers helpers for folders, paths, file details, links and JSON, then window placement, an
 * owning pointer table and a labelled timer. File tests work inside a TempHome of their own, so
 * they share no files. The helpers report failure through their return value and hand results back
 * through pointers.
 */
#include "common/TempDir.h"
#include "core/DebugTrace.h"
#include "core/FileHelpers.h"
#include "core/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <json/json.h>

// Missing parents are created on the way, and a folder that already exists counts as success;
// doubled and trailing slashes do not matter.
TEST(FileHelpers, CreateDirectoryRecursive)
{
    TempHome home;
    EXPECT_TRUE(CreateDirectoryRecursive(home.file("a/b/c")));
    EXPECT_TRUE(QFileInfo(home.file("a/b/c")).isDir());
    EXPECT_TRUE(CreateDirectoryRecursive(home.file("a/b/c/"))); // trailing slash, already there
    EXPECT_TRUE(CreateDirectoryRecursive(home.file("a//b//d")));
    EXPECT_TRUE(QFileInfo(home.file("a/b/d")).isDir());

    // A file where a folder must go makes the whole call fail.
    ASSERT_TRUE(writeTestFile(home.file("blocked"), "x"));
    EXPECT_FALSE(CreateDirectoryRecursive(home.file("blocked")));
    EXPECT_FALSE(CreateDirectoryRecursive(home.file("blocked/inner")));
    EXPECT_FALSE(CreateDirectoryRecursive(QString()));

    // Long paths are fine: nothing is cut at a fixed buffer size.
    QString deep = home.path();
    // Thirty levels of 21 characters add 630 to the path, while each single name stays at 20, well
    // within the limit for one file name.
    for (int i = 0; i < 30; ++i)
        deep += "/" + QString(20, QChar(u'a' + i % 26));
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
}

TEST(FileHelpers, DeleteDirectoryTreeNeverFollowsLinks)
{
    TempHome home;
    // A tree that is not there counts as deleted, so callers need not check first.
    EXPECT_TRUE(DeleteDirectoryTree(home.file("missing")));

    ASSERT_TRUE(writeTestFile(home.file("outside/keep.txt"), "keep"));
    ASSERT_TRUE(writeTestFile(home.file("tree/sub/file.txt"), "x"));
    // One link leads to a folder and one to a file, both outside the tree. Deletion has to remove
    // the links themselves; descending through the first would take keep.txt with it.
    ASSERT_TRUE(QFile::link(home.file("outside"), home.file("tree/sub/link-to-outside")));
    ASSERT_TRUE(QFile::link(home.file("outside/keep.txt"), home.file("tree/file-link")));

    EXPECT_TRUE(DeleteDirectoryTree(home.file("tree")));
    EXPECT_FALSE(QFileInfo::exists(home.file("tree")));
    EXPECT_TRUE(QFileInfo(home.file("outside/keep.txt")).isFile());
}

TEST(FileHelpers, PathsAndFiles)
{
    QString folder, name;
    SplitPath("/x/y.cso", &folder, &name);
    EXPECT_EQ(folder, "/x");
    EXPECT_EQ(name, "y.cso");
    // Without a slash the whole text is the name, and the folder from the call before must be
    // cleared.
    SplitPath("y.cso", &folder, &name);
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(name, "y.cso");

    // Exactly one slash joins the parts, whichever side brings it; an empty second part adds none.
    EXPECT_EQ(CopyAndAppendPath("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(CopyAndAppendPath("/a/b", "/c"), "/a/b/c");
    EXPECT_EQ(CopyAndAppendPath("/a", ""), "/a");

    QString parent;
    EXPECT_TRUE(RemoveFileSpec("/a/b/c.txt", &parent));
    EXPECT_EQ(parent, "/a/b");
    // The parent of a top-level entry keeps its slash, since the root has no other spelling; the
    // root itself has no parent and gives false.
    EXPECT_TRUE(RemoveFileSpec("/a", &parent));
    EXPECT_EQ(parent, "/");
    EXPECT_FALSE(RemoveFileSpec("/", &parent));

    TempHome home;
    ASSERT_TRUE(writeTestFile(home.file("f.bin"), QByteArray(1234, 'z')));
    qint64 size = 0;
    QDateTime when;
    EXPECT_TRUE(GetFileTimeAndSize(home.file("f.bin"), &when, &size));
    EXPECT_EQ(size, 1234);
    EXPECT_TRUE(when.isValid());
    EXPECT_FALSE(GetFileTimeAndSize(home.file("none"), nullptr, nullptr));

    ASSERT_TRUE(QFile::link(home.file("f.bin"), home.file("f.lnk")));
    QString target;
    EXPECT_EQ(ResolveShortcut(home.file("f.lnk"), &target), ShortcutResult::Ok);
    EXPECT_EQ(target, home.file("f.bin"));
    // An ordinary file is told apart from a link by the result code, not by the target.
    EXPECT_EQ(ResolveShortcut(home.file("f.bin"), &target), ShortcutResult::NoTarget);
}

TEST(FileHelpers, LoadJsonFile)
{
    TempHome home;
    Json::Value root;
    ASSERT_TRUE(writeTestFile(home.file("ok.json"), R"({"a": [1, 2]})"));
    // A bare null is valid JSON but holds nothing to load, so it is refused just like the
    // truncated text in bad.json.
    ASSERT_TRUE(writeTestFile(home.file("null.json"), "null"));
    ASSERT_TRUE(writeTestFile(home.file("bad.json"), "{\"a\": "));
    EXPECT_TRUE(LoadJsonFile(home.file("ok.json"), &root));
    EXPECT_EQ(root["a"].size(), 2u);
    EXPECT_FALSE(LoadJsonFile(home.file("null.json"), &root));
    EXPECT_FALSE(LoadJsonFile(home.file("bad.json"), &root));
    EXPECT_FALSE(LoadJsonFile(home.file("missing.json"), &root));
}

// The window's middle is put on the parent's, then the position is limited to the screen. QRect's
// corner points are inclusive, so the parent's middle is (100 + 899) / 2 = 499, and 499 - 100 =
// 399.
TEST(FileHelpers, CenteredWindowPositionStaysOnScreen)
{
    // For the window too wide to fit, the left limit has to win: 1920 - 2500 would be -580. Near
    // the right edge, 1859 - 200 = 1659 would reach 2059, so x becomes 1920 - 400 = 1520.
    const QSize screen(1920, 1080);
    // A 200x100 window over a parent at (100,100)-(899,699).
    EXPECT_EQ(CenteredWindowPosition(QRect(0, 0, 200, 100), QRect(QPoint(100, 100), QPoint(899, 699)), screen),
              QPoint(399, 349));
    // Wider than the screen: x lands at 0.
    EXPECT_EQ(CenteredWindowPosition(QRect(0, 0, 2500, 100), QRect(0, 0, 1920, 1080), screen).x(), 0);
    // Near the right edge: pulled back inside.
    EXPECT_EQ(CenteredWindowPosition(QRect(0, 0, 400, 100), QRect(QPoint(1800, 0), QPoint(1919, 99)), screen).x(), 1520);
}

TEST(Table, GrowsAndOwns)
{
    // The first 32 entries fit the initial capacity; the 33rd makes it 96.
    Table<int> table;
    EXPECT_EQ(table.Capacity(), 32);
    for (int i = 0; i < 32; ++i)
        table.Add(new int(i));
    EXPECT_EQ(table.Capacity(), 32);
    table.Add(new int(32));
    EXPECT_EQ(table.Capacity(), 96);
    // A null pointer is not stored, so the count stays at 33 and index 33 is out of range, which
    // At answers with null.
    table.Add(nullptr);
    EXPECT_EQ(table.Count(), 33);
    EXPECT_EQ(*table.At(32), 32);
    EXPECT_EQ(table.At(33), nullptr);

    int deleted = 0;
    table.SetOwns(true);
    // The deleter takes over the freeing, so it must delete the pointer itself besides counting
    // it.
    table.SetDeleter([&](int* p) { ++deleted; delete p; });
    // Emptying returns the capacity to 32 but keeps the ownership setting for later entries.
    table.RemoveAll();
    EXPECT_EQ(deleted, 33);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Capacity(), 32);
    EXPECT_TRUE(table.Owns());
}

TEST(DeltaTimer, LabelledTimersPrint)
{
    DeltaTimer silent;
    EXPECT_TRUE(silent.Text().isEmpty());
    DeltaTimer named(QStringLiteral("CDemosaik::Run"));
    EXPECT_TRUE(named.Text().startsWith("CDemosaik::Run: "));
    EXPECT_TRUE(named.Text().endsWith(" ms"));
    // Only the sign can be tested, as the elapsed time differs from run to run.
    EXPECT_GE(named.ElapsedMs(), 0.0);
}
