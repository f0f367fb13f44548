#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? (s.st_mode & 0777) : 0;
}

} // namespace

TEST(AtomicFile, ReplacesTheTargetKeepingItsPermissionsAndLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/a.txt"));
    QString error;
    ASSERT_TRUE(platform::writeFileAtomically(path, "first", &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), "first");
    // A new file is readable as one made by open() would be, not private
    // like the temporary file it came from.
    EXPECT_EQ(modeOf(path) & 0600, 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(platform::writeFileAtomically(path, QByteArray(100000, 'x'), &error));
    EXPECT_EQ(readAll(path), QByteArray(100000, 'x'));
    EXPECT_EQ(modeOf(path), 0640u);

    // Through a link the file it names is written; the link stays a link.
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(platform::writeFileAtomically(link, "through", &error));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), "through");
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, APrivateFileAndTheFoldersMadeForItAreTheUsersAlone)
{
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath(QStringLiteral("made/for/it/copy.vmpx"));
    QString error;
    ASSERT_TRUE(platform::writePrivateFileAtomically(path, "copy", &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), "copy");
    EXPECT_EQ(modeOf(path), 0600u);
    for (const char* folder : {"made", "made/for", "made/for/it"})
        EXPECT_EQ(modeOf(dir.filePath(QString::fromLatin1(folder))), 0700u) << folder;
    // The folder that was there keeps the mode its owner gave it.
    EXPECT_EQ(modeOf(dir.path()), 0755u);
}

TEST(AtomicFile, AFailureLeavesNothingBehindAndSaysWhy)
{
    QTemporaryDir dir;
    // A folder where the file should be: everything is written, the rename
    // is refused.
    const QString folder = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    QString error;
    EXPECT_FALSE(platform::writeFileAtomically(folder, "bytes", &error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken")});
    // A file where a folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(platform::writeFileAtomically(blocker, "x", &error));
    error.clear();
    EXPECT_FALSE(platform::writeFileAtomically(blocker + QStringLiteral("/a.txt"), "bytes", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(blocker), "x");
}

TEST(AtomicFile, AProcessKilledMidWriteLeavesAWholeFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("project.autosave.vmpx"));
    // Two whole versions, each of one letter, large enough that a kill
    // lands inside a write.
    const QByteArray first(4 << 20, 'A');
    const QByteArray second(4 << 20, 'B');
    QString error;
    ASSERT_TRUE(platform::writeFileAtomically(target, first, &error)) << error.toStdString();
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            // Writes on until it is killed.
            for (int i = 0;; ++i) {
                QString why;
                platform::writeFileAtomically(target, i % 2 ? first : second, &why);
            }
        }
        ASSERT_GT(child, 0);
        ::usleep(useconds_t(2000 + round * 3700));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const QByteArray now = readAll(target);
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

namespace {

// The hidden entries beside the target, sorted.
QStringList hiddenEntries(const QString& folder)
{
    QStringList hidden;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.startsWith(u'.'))
            hidden << name;
    return hidden;
}

std::string listed(const QStringList& names) { return names.join(u' ').toStdString(); }

void makeOld(const QString& path)
{
    struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace

// Saves killed before their rename leave their partial copies; the next
// save of the same file removes them, and only them: a live writer's
// file, other targets' files and the user's own hidden files stay.
TEST(AtomicFile, TheNextWriteRemovesTheLeftoversOfKilledWritesOfTheSameFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("project.vmpx"));
    QString error;
    // Killed writers, each stopped inside a write of its own.
    for (int round = 0; round < 4; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            const QByteArray part(1 << 20, 'K');
            platform::writeFileAtomicallyWith(
                target,
                [&](QFile& temp, QString*) {
                    temp.write(part);
                    for (;;)
                        ::pause();
                    return true;
                },
                nullptr);
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        for (int i = 0; i < 500 && hiddenEntries(dir.path()).size() <= qsizetype(round); ++i)
            ::usleep(10000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    QStringList left = hiddenEntries(dir.path());
    ASSERT_EQ(left.size(), 4) << left.join(u' ').toStdString();

    // A writer that is still at work, and names that are not this file's.
    const pid_t live = ::fork();
    if (live == 0) {
        for (;;)
            ::pause();
    }
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QString liveTemp = QStringLiteral(".project.vmpx.%1-Ab12Cd").arg(live);
    const QStringList kept = {liveTemp,
                              QStringLiteral(".project.vmpx.notes"),
                              QStringLiteral(".project.vmpx2.%1-Ab12Cd").arg(ended),
                              QStringLiteral(".project.vmpx.%1-Ab12C").arg(ended),
                              QStringLiteral(".other.vmpx.%1-Ab12Cd").arg(ended)};
    for (const QString& name : kept)
        ASSERT_TRUE(platform::writeFileAtomically(dir.filePath(name), "keep", &error));
    for (const QString& name : left + kept)
        makeOld(dir.filePath(name));

    ASSERT_TRUE(platform::writeFileAtomically(target, "saved", &error)) << error.toStdString();
    EXPECT_EQ(readAll(target), "saved");
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(listed(hiddenEntries(dir.path())), listed(expected));

    // Once its writer has ended, the live one's file goes too.
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    ASSERT_TRUE(platform::writeFileAtomically(target, "again", &error));
    expected.removeOne(liveTemp);
    EXPECT_EQ(listed(hiddenEntries(dir.path())), listed(expected));
}
