/*
 * Checks how errno values turn into the caption and text shown for the temporary folder, and that
 * the folder check makes a missing folder or returns such a message. An empty caption means there
 * is nothing to report. Real folders lie in a temporary home, while the full disk is simulated by
 * a function passed as second argument.
 */
#include "common/TempDir.h"
#include "recorder/TempFolderCheck.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace recorder;

TEST(TempFolderCheck, MessagesByCause)
{
    EXPECT_TRUE(TempFolderMessageOf(0).caption.isEmpty());
    const TempFolderMessage full = TempFolderMessageOf(ENOSPC);
    EXPECT_EQ(full.caption, "Warning");
    EXPECT_TRUE(full.text.startsWith("Your temporary storage folder is either full or unavailable."));
    const TempFolderMessage missing = TempFolderMessageOf(ENOENT);
    EXPECT_EQ(missing.caption, "Warning");
    EXPECT_TRUE(missing.text.contains("can not be found"));
    const TempFolderMessage other = TempFolderMessageOf(EACCES);
    EXPECT_EQ(other.caption, "Error");
    // The number is built from EACCES itself, so the expected text follows the platform's value.
    EXPECT_TRUE(other.text.startsWith(QStringLiteral("Failed with error %1: ").arg(EACCES)));
}

TEST(TempFolderCheck, MakesAMissingFolderAndReportsAFailure)
{
    TempHome home;
    const QString folder = home.file("temp");
    EXPECT_TRUE(CheckTempFolder(folder).caption.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A folder below a plain file cannot be made, even as root.
    ASSERT_TRUE(writeTestFile(home.file("file"), "x"));
    EXPECT_EQ(CheckTempFolder(home.file("file/temp")).caption, "Warning");
    // A full disk, as the system would say it.
    EXPECT_TRUE(CheckTempFolder(home.file("other"), [](const QString&) { return ENOSPC; }).text.contains("full"));
}
