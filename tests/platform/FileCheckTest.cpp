#include "platform/FileCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeCheckedFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each kind of path gets the answer QFileInfo and QFile gave it, and a
// readable one the facts of the file it reaches.
TEST(FileCheck, AnswersAsQtsChecksDidWithTheFactsOfTheFileReached)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeCheckedFile(file, QByteArray(1234, 'x')));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = dir.filePath(QStringLiteral("link.mp4"));
    ASSERT_TRUE(QFile::link(file, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.mp4"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.mp4")), dangling));
    const QString folderLink = dir.filePath(QStringLiteral("folderlink"));
    ASSERT_TRUE(QFile::link(folder, folderLink));
    // Opened without waiting for a writer, so the check returns.
    const QString pipe = dir.filePath(QStringLiteral("pipe.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const struct Case {
        QString path;
        platform::FileCheck answer;
        bool link;
    } cases[] = {
        {file, platform::FileCheck::Readable, false},
        {link, platform::FileCheck::Readable, true},
        {dir.filePath(QStringLiteral("folderlink/../clip.mp4")), platform::FileCheck::Readable, false},
        {dir.filePath(QStringLiteral("none.mp4")), platform::FileCheck::Missing, false},
        {dangling, platform::FileCheck::Missing, true},
        {file + QStringLiteral("/inside"), platform::FileCheck::Missing, false},
        {QString(), platform::FileCheck::Missing, false},
        {folder, platform::FileCheck::NotAFile, false},
        {folderLink, platform::FileCheck::NotAFile, true},
        {pipe, platform::FileCheck::NotAFile, false},
    };
    const QFileInfo target(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        platform::FileFacts facts;
        facts.size = 7;
        EXPECT_EQ(platform::CheckReadableFile(c.path, &facts), c.answer);
        if (c.answer != platform::FileCheck::Missing) {
            EXPECT_EQ(facts.link, c.link);
        }
        if (c.answer != platform::FileCheck::Readable) {
            EXPECT_EQ(facts.size, 0u) << "no facts of a file not read";
            EXPECT_EQ(platform::LookAtFile(c.path, &facts), c.answer);
            continue;
        }
        EXPECT_EQ(facts.size, 1234u);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(facts.modifiedMs, Qt::UTC), target.lastModified());
        // The look without the open finds the same, and only a regular file.
        platform::FileFacts looked;
        EXPECT_EQ(platform::LookAtFile(c.path, &looked), platform::FileCheck::Regular);
        EXPECT_EQ(looked.link, facts.link);
        EXPECT_EQ(looked.size, facts.size);
        EXPECT_EQ(looked.modifiedMs, facts.modifiedMs);
    }
}

// A file without read permission is there but cannot be read (the check
// means nothing to root, who reads it anyway).
TEST(FileCheck, AFileWithoutReadPermissionIsUnreadable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("locked.mp4"));
    ASSERT_TRUE(writeCheckedFile(file, "x"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    platform::FileFacts facts;
    EXPECT_EQ(platform::CheckReadableFile(file, &facts), platform::FileCheck::Unreadable);
    EXPECT_EQ(facts.size, 0u) << "no facts of a file not read";
    // Only an open tells: the look finds a regular file.
    EXPECT_EQ(platform::LookAtFile(file, &facts), platform::FileCheck::Regular);
    const QString hidden = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(hidden));
    ASSERT_TRUE(writeCheckedFile(hidden + QStringLiteral("/clip.mp4"), "x"));
    ASSERT_TRUE(QFile::setPermissions(hidden, QFileDevice::WriteOwner));
    // QFileInfo::exists said no for a file in a folder that cannot be searched.
    EXPECT_EQ(platform::CheckReadableFile(hidden + QStringLiteral("/clip.mp4"), &facts), platform::FileCheck::Missing);
    QFile::setPermissions(hidden, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
