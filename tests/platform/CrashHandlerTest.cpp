/*
 * Checks the crash handler from outside: a helper program is spawned, told by its arguments where
 * reports go, which notice to start and how to die, and the tests then look at what it left
 * behind. The fixture supplies a fresh temporary folder and a shell script that plays the notice.
 * The evidence is the child's wait status, the report files and the text the script wrote. The
 * child is waited for first and the notice after it, since the notice may outlive the child. The
 * report's file name is checked without a child.
 */
#include "platform/CrashHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A file that cannot be opened and an empty one both give an empty array, so a missing report
// shows up as a failed text comparison.
QByteArray readReport(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ChildEnd {
    bool signalled = false;
    int signal = 0;
};

// Runs the crashing child to its end and says how it ended.
ChildEnd runChild(const QStringList& arguments)
{
    std::vector<QByteArray> bytes{QByteArray(VELMORA_BIN_DIR "/velmora-test-crashchild")};
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    // argv holds bare pointers into the arrays of bytes, so bytes is filled first and has to live
    // until posix_spawn has returned.
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ChildEnd end;
    // A failed spawn returns the defaults, signalled false and signal 0, which no expected signal
    // matches.
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return end;
    int status = 0;
    ::waitpid(child, &status, 0);
    end.signalled = WIFSIGNALED(status);
    // WTERMSIG has a meaning only for a child ended by a signal; after a normal exit the field
    // stays 0.
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    return end;
}

// The notice is started by the dying child and may come a little later.
QByteArray waitForFile(const QString& path)
{
    // Gives up after 400 waits of 50 ms, about 20 s, and then returns an empty array.
    for (int i = 0; i < 400 && !QFileInfo::exists(path); ++i)
        QThread::msleep(50);
    return readReport(path);
}

class CrashReport : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers take the fatal signals first and end the child
        // themselves; the handler is checked in the plain build.
        GTEST_SKIP() << "the sanitizers own the fatal signals";
#endif
        ASSERT_TRUE(dir_.isValid());
        // The folder is only named here, not created: one test expects it to appear with mode
        // 0700, the others put a folder or a plain file there first. The blanks in the path also
        // test that it travels as one argument.
        folder_ = dir_.filePath(QStringLiteral("state/Kerbo Systems/Pixalto Velmora/CrashDumps"));
        notice_ = dir_.filePath(QStringLiteral("notice.sh"));
        noticeOut_ = dir_.filePath(QStringLiteral("notice.txt"));
        QFile script(notice_);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Written beside and renamed into place: once there, it is whole.
        const QByteArray out = QFile::encodeName(noticeOut_);
        // printf repeats its format for each argument, so the output has one line per argument and
        // an empty argument still gives a blank line.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList reports() const
    {
        // System keeps dangling links and pipes in the list, so a stray entry of that sort is
        // counted too. A folder that does not exist gives an empty list.
        return QDir(folder_).entryList({QStringLiteral("*.crash.txt")}, QDir::Files | QDir::System);
    }

    QTemporaryDir dir_;
    QString folder_, notice_, noticeOut_;
};

// One way to die and the traces it must leave; reason is null where no reason text is expected in
// the report.
struct Case {
    const char* how;
    int signal;
    const char* function;
    const char* reason;
};

} // namespace

TEST(CrashReportName, KeepsTheProductBlankAndPadsTheDate)
{
    const QDateTime when(QDate(2021, 3, 3), QTime(14, 5, 9));
    EXPECT_EQ(platform::CrashReportName(QStringLiteral("5.0.0.1278"), when, 4242, 77),
              QStringLiteral("Pixalto Velmora_5.0.0.1278_2021-03-03_14-05-09_4242_77.crash.txt"));
}

TEST_F(CrashReport, EachWayOfDyingLeavesOneReportStartsTheNoticeAndEndsBySignal)
{
    const Case cases[] = {
        {"null", SIGSEGV, "velmoraCrashByNull", nullptr},
        {"abort", SIGABRT, "velmoraCrashByAbort", nullptr},
        {"throw", SIGABRT, "velmoraCrashByThrow", "exception not caught: nobody catches this"},
        {"fatal", SIGABRT, "velmoraCrashByFatal", "fatal: the child gives up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Both leftovers have to go before each round: an old report would break the count of one,
        // and an old notice file would end the wait at once with the previous round's text.
        QDir(folder_).removeRecursively();
        QFile::remove(noticeOut_);
        const ChildEnd end = runChild({folder_, notice_, QString::fromLatin1(c.how)});
        EXPECT_TRUE(end.signalled);
        EXPECT_EQ(end.signal, c.signal);

        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder_).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        const QStringList found = reports();
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found[0].startsWith(QStringLiteral("Pixalto Velmora_5.0.0.1278_")));
        const QString report = QDir(folder_).filePath(found[0]);
        EXPECT_EQ(QFileInfo(report).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        const QByteArray text = readReport(report);
        EXPECT_TRUE(text.contains("signal: " + QByteArray::number(c.signal))) << text.constData();
        EXPECT_TRUE(text.contains("backtrace:\n"));
        EXPECT_TRUE(text.contains(c.function)) << text.constData();
        EXPECT_TRUE(text.contains("pid: "));
        if (c.reason) {
            EXPECT_TRUE(text.contains(c.reason)) << text.constData();
        }
        // Of the four cases only "null" ends by SIGSEGV, and its faulting address is the null
        // pointer, printed with 16 digits.
        if (c.signal == SIGSEGV) {
            EXPECT_TRUE(text.contains("address: 0x0000000000000000"));
        }

        // The exact comparison also shows that the report path, which contains blanks, arrived
        // whole: split at a blank it would fill more lines.
        EXPECT_EQ(waitForFile(noticeOut_), "--crash-notice\n" + QFile::encodeName(report) + '\n');
    }
}

TEST_F(CrashReport, APlantedLinkIsNotFollowed)
{
    const QString target = dir_.filePath(QStringLiteral("victim.txt"));
    // Opening for writing creates the file empty, and the temporary QFile closes it again; size 0
    // is what the later check relies on.
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkpath(folder_));
    const ChildEnd end = runChild({folder_, notice_, QStringLiteral("link"), target});
    EXPECT_EQ(end.signal, SIGSEGV);
    EXPECT_EQ(QFileInfo(target).size(), 0);
    int written = 0;
    // The link itself may still be listed, so it is skipped, and exactly one real file must hold
    // the report.
    for (const QString& name : reports()) {
        const QFileInfo info(QDir(folder_).filePath(name));
        if (!info.isSymLink()) {
            ++written;
            EXPECT_TRUE(readReport(info.filePath()).contains("velmoraCrashByNull"));
        }
    }
    EXPECT_EQ(written, 1);
    // The result is not needed; the wait lets the script finish before the temporary folder is
    // removed.
    waitForFile(noticeOut_);
}

TEST_F(CrashReport, AFolderOfAnotherKindIsRefusedAndTheProcessStillEnds)
{
    // A file where the folder should be: no report, but the notice and the
    // signal still come.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder_).path()));
    ASSERT_TRUE(QFile(folder_).open(QIODevice::WriteOnly));
    const ChildEnd end = runChild({folder_, notice_, QStringLiteral("abort")});
    EXPECT_EQ(end.signal, SIGABRT);
    // The second line is blank because the notice still gets two arguments, the path being empty;
    // with one argument there would be a single newline.
    EXPECT_EQ(waitForFile(noticeOut_), "--crash-notice\n\n");
}
