/*
 * Loads JSON descriptions of library media into a media bin manager, first from a shipped folder
 * and then one by one from a pack folder. Each accepted description adds an item carrying a group
 * number, and refused ones must leave the manager's count unchanged. The media and descriptions
 * are made in a temporary home, so the test needs ffmpeg.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryContents.h"
#include "media/CMediaBinManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

TEST(LibraryContents, ShippedAndPackDescriptionsBecomeLibraryItems)
{
    LibraryFixture fixture;
    TempHome home;
    const QString shipped = home.file(QStringLiteral("Library"));
    const QString sound = shipped + QStringLiteral("/chime.wav");
    QDir().mkpath(shipped);
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=500:d=0.3", sound});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
    QImage thumb(300, 300, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    ASSERT_TRUE(thumb.save(shipped + QStringLiteral("/chime.png")));
    ASSERT_TRUE(writeTestFile(shipped + "/chime.json",
                              R"({"path": "chime.wav", "caption": "Chime", "thumbnail": "chime.png"})"));
    // Three refusals: a path that is not a string, no path at all, and an array at the top level.
    // With them in the folder the load below still returns 1, for the chime alone.
    ASSERT_TRUE(writeTestFile(shipped + "/bad1.json", R"({"path": 5, "caption": "Bad"})"));
    ASSERT_TRUE(writeTestFile(shipped + "/bad2.json", R"({"caption": "No path"})"));
    ASSERT_TRUE(writeTestFile(shipped + "/bad3.json", "[]"));

    auto manager = std::make_shared<CMediaBinManager>(true);
    EXPECT_EQ(LoadDefaultLibrary(*manager, shipped), 1);
    ASSERT_EQ(manager->Count(), 1);
    MediaItemPtr item = manager->GetItem(0);
    // The relative path in the description is resolved against the folder that holds it.
    EXPECT_EQ(item->fullPath, sound);
    EXPECT_EQ(item->GetLibraryGroup(), 1);

    // A pack's description: paths inside the pack only, with its content id.
    const QString pack = home.file(QStringLiteral("pack"));
    ASSERT_TRUE(QDir().mkpath(pack));
    ASSERT_TRUE(QFile::copy(sound, pack + "/bell.wav"));
    ASSERT_TRUE(writeTestFile(pack + "/bell.json", R"({"path": "./bell.wav", "caption": "Bell", "id": 4})"));
    // Library lies beside the pack, so this path leads to an existing file: the refusal is about
    // leaving the pack, not about a missing sound. The absolute path below names the same file.
    ASSERT_TRUE(writeTestFile(pack + "/escape.json", R"({"path": "../Library/chime.wav", "caption": "Out"})"));
    ASSERT_TRUE(writeTestFile(pack + "/absolute.json", QStringLiteral(R"({"path": "%1", "caption": "Abs"})")
                                                           .arg(sound)
                                                           .toUtf8()));
    EXPECT_TRUE(LoadLibraryContents(*manager, pack + "/bell.json", 30));
    EXPECT_FALSE(LoadLibraryContents(*manager, pack + "/escape.json", 30));
    EXPECT_FALSE(LoadLibraryContents(*manager, pack + "/absolute.json", 30));
    EXPECT_FALSE(LoadLibraryContents(*manager, pack + "/missing.json", 30));
    ASSERT_EQ(manager->Count(), 2);
    // The leading "./" is gone from the stored path, so the plain path finds the item.
    MediaItemPtr bell = manager->FindItemByPath(pack + "/bell.wav");
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->GetLibraryGroup(), 30);
    EXPECT_EQ(bell->contentId, 4);
    manager->StopWorkers();
}
