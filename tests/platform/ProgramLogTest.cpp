#include "platform/ProgramLog.h"
#include "platform/Trace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QString readLog(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct LogFixture : ::testing::Test {
    QTemporaryDir dir;
    bool start(qint64 maxBytes = 512 * 1024, int olderFiles = 2)
    {
        platform::ProgramLogSetup setup;
        setup.program = QStringLiteral("velmora-test");
        setup.folder = dir.filePath(QStringLiteral("state/Logs"));
        setup.maxBytes = maxBytes;
        setup.olderFiles = olderFiles;
        return platform::StartProgramLog(setup);
    }
    QString logPath() const { return dir.filePath(QStringLiteral("state/Logs/velmora-test.log")); }
    void TearDown() override { platform::StopProgramLog(); }
};

} // namespace

// Warnings and failures land in the file with their reasons; developer
// traces stay out of it, and the path is known only while the log runs.
TEST_F(LogFixture, KeepsWarningsAndFailuresOnly)
{
    EXPECT_TRUE(platform::LogFilePath().isEmpty());
    EXPECT_TRUE(platform::LogDetailsSentence().isEmpty());
    ASSERT_TRUE(start());
    EXPECT_EQ(platform::LogFilePath(), logPath());
    EXPECT_EQ(platform::LogDetailsSentence(), QStringLiteral("Details are in %1.").arg(logPath()));
    platform::trace(QStringLiteral("frame 12 took 3 ms"));
    platform::traceWarning(QStringLiteral("the microphone is muted"));
    platform::traceFailure(QStringLiteral("cannot write the output file: No space left on device"));
    try {
        throw std::runtime_error("bad frame");
    } catch (...) {
        platform::traceException(QStringLiteral("encoding"));
    }
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    const QString text = readLog(logPath());
    EXPECT_FALSE(text.contains(QStringLiteral("frame 12")));
    EXPECT_TRUE(text.contains(QStringLiteral("WARNING the microphone is muted\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("FAILURE cannot write the output file: No space left on device\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("FAILURE encoding: bad frame\n")));
    // It names the user's files: only its owner reads it.
    EXPECT_FALSE(QFile(logPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    platform::StopProgramLog();
    EXPECT_TRUE(platform::LogFilePath().isEmpty());
    // Off, a failure goes nowhere and nothing waits for it.
    platform::traceFailure(QStringLiteral("after the end"));
    EXPECT_FALSE(readLog(logPath()).contains(QStringLiteral("after the end")));
}

// Qt's own warnings and worse are the program's too: they reach the log at
// their level, and go on to stderr as before; its debug lines do not.
TEST_F(LogFixture, TakesQtsWarningsAtTheirLevels)
{
    ASSERT_TRUE(start());
    qDebug("a Qt debug line");
    qWarning("QFile::open: a Qt warning");
    qCritical("a Qt critical line");
    platform::logAt(platform::LogLevel::Warning, QStringLiteral("by the levelled call"));
    platform::logAt(platform::LogLevel::Debug, QStringLiteral("a levelled debug line"));
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    const QString text = readLog(logPath());
    EXPECT_TRUE(text.contains(QStringLiteral("WARNING Qt: QFile::open: a Qt warning\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("FAILURE Qt: a Qt critical line\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("WARNING by the levelled call\n"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("debug line"))) << qPrintable(text);
}

// A restarted program continues its file; a full file is rotated and only
// a few older ones are kept, each within the size.
TEST_F(LogFixture, ContinuesAndRotatesBySize)
{
    ASSERT_TRUE(start(2000, 2));
    platform::traceFailure(QStringLiteral("first run"));
    platform::StopProgramLog();
    ASSERT_TRUE(start(2000, 2));
    platform::traceFailure(QStringLiteral("second run"));
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    const QString both = readLog(logPath());
    EXPECT_TRUE(both.contains(QStringLiteral("first run")) && both.contains(QStringLiteral("second run")));

    for (int i = 0; i < 200; ++i)
        platform::traceWarning(QStringLiteral("line %1 of the flood").arg(i));
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    for (const QString& suffix : {QString(), QStringLiteral(".1"), QStringLiteral(".2")}) {
        QFile f(logPath() + suffix);
        ASSERT_TRUE(f.exists()) << qPrintable(suffix);
        EXPECT_LE(f.size(), 2000) << qPrintable(suffix);
    }
    EXPECT_FALSE(QFile::exists(logPath() + QStringLiteral(".3")));
    EXPECT_TRUE(readLog(logPath()).contains(QStringLiteral("line 199 of the flood\n")));
    // No temporary files of the writer are left behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("state/Logs"))).entryList(QDir::Files).size(), 3);
}

// Lines from several threads all arrive whole.
TEST_F(LogFixture, TakesLinesFromManyThreads)
{
    ASSERT_TRUE(start());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                platform::traceWarning(QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
        });
    for (auto& th : threads)
        th.join();
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    const QString text = readLog(logPath());
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(text.contains(QStringLiteral("thread %1 line %2 end\n").arg(t).arg(i))) << t << ' ' << i;
}

struct RedactCase {
    const char* in;
    const char* out;
};
const RedactCase kRedactions[] = {
    {"POST https://api.example.invalid/upload?access_token=ya29.abc&part=1",
     "POST https://api.example.invalid/upload?access_token=<redacted>&part=1"},
    {"Authorization: Bearer eyJhbGciOi.J9.x", "Authorization: <redacted> <redacted>"},
    {"{\"refresh_token\": \"1//0gabc\", \"expires_in\": 3599}",
     "{\"refresh_token\": \"<redacted>\", \"expires_in\": 3599}"},
    {"redirect http://127.0.0.1:5000/cb?state=x&code=4/0Aabc", "redirect http://127.0.0.1:5000/cb?state=x&code=<redacted>"},
    {"client_secret=s3cr3t; password=hunter2", "client_secret=<redacted>; password=<redacted>"},
    {"proxy https://user:pw@proxy.invalid/ refused", "proxy https://<redacted>@proxy.invalid/ refused"},
    {"cannot write /home/u/Videos/Recorder.mp4: No space left on device",
     "cannot write /home/u/Videos/Recorder.mp4: No space left on device"},
    {"exit code 3, token count 2", "exit code 3, token count 2"},
};

TEST(ProgramLog, RedactsSecrets)
{
    for (const auto& c : kRedactions)
        EXPECT_EQ(platform::RedactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// What is logged is redacted, too.
TEST_F(LogFixture, WritesNoSecrets)
{
    ASSERT_TRUE(start());
    platform::traceFailure(QStringLiteral("upload refused: https://x.invalid/v?upload_token=T0K3N"));
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    const QString text = readLog(logPath());
    EXPECT_TRUE(text.contains(QStringLiteral("upload_token=<redacted>")));
    EXPECT_FALSE(text.contains(QStringLiteral("T0K3N")));
}

// Two processes of the program share its log (a second start handing its
// files to the running editor, which logs meanwhile): each one's lines stay,
// whichever writes last.  A process that wrote the file as it read it at
// its start undid the other's lines written since.
TEST_F(LogFixture, KeepsTheLinesOfAnotherProcessWrittenMeanwhile)
{
    for (const bool childSaysSomething : {false, true}) {
        SCOPED_TRACE(childSaysSomething ? "the other process logs a line" : "the other process logs nothing");
        ASSERT_TRUE(start());
        platform::traceWarning(QStringLiteral("before either"));
        ASSERT_TRUE(platform::FlushProgramLog(5000));
        platform::StopProgramLog();
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Its log starts while the file holds the first line only.
            char byte = 0;
            const bool started = start();
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                ::_exit(3);
            if (childSaysSomething)
                platform::traceWarning(QStringLiteral("from the other process"));
            platform::StopProgramLog(5000);
            ::_exit(started ? 0 : 2);
        }
        ASSERT_GT(child, 0);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_TRUE(start());
        platform::traceWarning(QStringLiteral("from this process"));
        ASSERT_TRUE(platform::FlushProgramLog(5000));
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
        // Read before this process's own end writes again.
        const QString text = readLog(logPath());
        platform::StopProgramLog();
        EXPECT_TRUE(text.contains(QStringLiteral("WARNING before either\n"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("WARNING from this process\n"))) << qPrintable(text);
        EXPECT_EQ(text.contains(QStringLiteral("WARNING from the other process\n")), childSaysSomething)
            << qPrintable(text);
        QFile::remove(logPath());
    }
}

// A process ended at once by its own deadline says why in its log, as a
// failure line of the log's form after what the log held, and the writer's
// next lines keep it; with no log running the words go to stderr only.
TEST_F(LogFixture, TakesTheLastWordsOfAForcedEnd)
{
    platform::LogLastWords("said with no log running");
    ASSERT_TRUE(start(2000, 2));
    platform::traceWarning(QStringLiteral("before the end"));
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    platform::LogLastWords("the end request was not carried out in time; ended");
    const QString text = readLog(logPath());
    EXPECT_TRUE(text.startsWith(QStringLiteral("20"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("WARNING before the end\n"))) << qPrintable(text);
    const QRegularExpression line(QStringLiteral("\\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[%1\\] "
                                                 "FAILURE the end request was not carried out in time; ended\\n$")
                                      .arg(::getpid()));
    EXPECT_TRUE(line.match(text).hasMatch()) << qPrintable(text);
    // Its stamp is the clock's, as the writer's are.
    const QDateTime stamp = QDateTime::fromString(text.section(u'\n', -2, -2).left(24), Qt::ISODateWithMs);
    ASSERT_TRUE(stamp.isValid()) << qPrintable(text);
    EXPECT_LE(std::abs(stamp.msecsTo(QDateTime::currentDateTimeUtc())), 60000);
    EXPECT_FALSE(text.contains(QStringLiteral("no log running")));

    platform::traceWarning(QStringLiteral("after the words"));
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    const QString after = readLog(logPath());
    EXPECT_TRUE(after.contains(QStringLiteral("in time; ended\n"))) << qPrintable(after);
    EXPECT_TRUE(after.contains(QStringLiteral("WARNING after the words\n"))) << qPrintable(after);

    // A full file gives way at its oldest lines and stays within its size.
    for (int i = 0; i < 30; ++i)
        platform::LogLastWords("a forced end of a line of some length, said again and again");
    QFile file(logPath());
    EXPECT_LE(file.size(), 2000);
    EXPECT_TRUE(readLog(logPath()).endsWith(QStringLiteral("FAILURE a forced end of a line of some length, said again and again\n")));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("state/Logs"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
