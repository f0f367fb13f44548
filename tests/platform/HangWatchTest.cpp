#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// The hang watch every test program has, as a hung test meets it: this
// program run again on one test that outlasts a bound of a second.  Its
// stacks are written once, by gdb where there is one and from the kernel's
// view of the threads where there is none, and the test runs on to its end.
TEST(HangWatch, ATestPastItsBoundWritesEveryThreadsStackOnceAndRunsOn)
{
    const bool haveGdb = !QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty();
    for (const bool withGdb : {true, false}) {
        SCOPED_TRACE(withGdb ? "with gdb" : "without gdb");
        if (withGdb && !haveGdb)
            continue;
        // The fixture runs on until the stacks are written (gdb has let go
        // of it), so that its own frame is in them however slowly gdb reads.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString written = dir.filePath(QStringLiteral("written"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_TEST_HANG_SECONDS"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELMORA_HANG_WATCH_FIXTURE"), written);
        if (!withGdb)
            env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=HangWatchFixture.RunsPastItsBound")});
        ASSERT_TRUE(run.waitForStarted(30000));
        const QString heading = QStringLiteral("== HangWatchFixture.RunsPastItsBound has run 1 s: every thread's stack follows");
        const QString last = withGdb ? QStringLiteral("detached]") : QStringLiteral(" waits in ");
        QString out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (run.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < end) {
            run.waitForReadyRead(100);
            out += QString::fromUtf8(run.readAll());
            if (out.contains(heading) && out.indexOf(last, out.indexOf(heading)) >= 0 && !QFileInfo::exists(written)) {
                QFile flag(written);
                ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
            }
        }
        ASSERT_TRUE(run.state() == QProcess::NotRunning || run.waitForFinished(30000)) << "the program did not end\n" << out.toStdString();
        out += QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << "the test ran on and passed\n" << out.toStdString();
        EXPECT_EQ(out.count(heading), 1) << out.toStdString();
        if (withGdb) {
            EXPECT_TRUE(out.contains(QStringLiteral("HangWatchFixture_RunsPastItsBound_Test::TestBody")))
                << "the hung test's own frame is in the stacks\n" << out.toStdString();
        } else {
            EXPECT_TRUE(out.contains(QStringLiteral(" waits in "))) << out.toStdString();
        }
    }
}

// Run only by the test above: a test that runs past the watch's bound,
// until the test above has seen its stacks written.
TEST(HangWatchFixture, RunsPastItsBound)
{
    const char* written = std::getenv("VELMORA_HANG_WATCH_FIXTURE");
    if (!written)
        GTEST_SKIP() << "run by HangWatch.ATestPastItsBoundWritesEveryThreadsStackOnceAndRunsOn";
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!QFileInfo::exists(QString::fromLocal8Bit(written)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(written))) << "the stacks were never written";
}
