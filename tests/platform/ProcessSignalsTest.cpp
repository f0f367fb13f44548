#include "common/RunEventsUntil.h"

#include "platform/EndDeadline.h"
#include "platform/ProcessEndWatch.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The child's exit status once it has ended by itself within the hundredths
// of a second given; -1 when it did not (it is killed then) or was ended
// by a signal.
int exitStatusWithin(pid_t child, int hundredths)
{
    int status = -1;
    pid_t ended = 0;
    for (int i = 0; i < hundredths && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i)
        ::usleep(10000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(TerminationSignals, TermAndIntArriveOnTheEventLoopAndTheProcessLivesOn)
{
    platform::TerminationSignals termination;
    ASSERT_TRUE(termination.Installed());
    QSignalSpy requested(&termination, &platform::TerminationSignals::requested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(RunEventsUntil([&] { return requested.size() >= 2; }));
    EXPECT_EQ(requested[0][0].toInt(), SIGTERM);
    EXPECT_EQ(requested[1][0].toInt(), SIGINT);
}

// A loop that never comes back to read the request (a call that hangs on
// the UI thread) still ends within the bound; without a request nothing
// ends, and a program that ended its own way keeps its status.
TEST(TerminationSignals, EndsWithinTheBoundWhenTheLoopNeverReadsTheRequest)
{
    struct Case {
        const char* what;
        bool signal;
        int status;
    };
    for (const Case c : {Case{"stuck after a request", true, 0}, Case{"no request", false, 7},
                         Case{"ended by itself first", true, 9}}) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        if (child == 0) {
            if (c.status == 9) {
                // The program ends by itself before the bound: the watch
                // goes with the object and ends nothing later.
                {
                    platform::TerminationSignals termination;
                    termination.EndWithin(std::chrono::milliseconds(300));
                    ::raise(SIGTERM);
                }
                ::usleep(900000);
                ::_exit(9);
            }
            platform::TerminationSignals termination;
            termination.EndWithin(std::chrono::milliseconds(100));
            if (c.signal)
                ::raise(SIGTERM);
            // The loop is never entered again.
            ::usleep(c.signal ? 20000000 : 400000);
            ::_exit(7);
        }
        ASSERT_GT(child, 0);
        EXPECT_EQ(exitStatusWithin(child, 1000), c.status);
    }
}

TEST(ProcessEndWatch, TellsOnceWhenADetachedProgramEndsHoweverItEnds)
{
    QTemporaryDir marks;
    ASSERT_TRUE(marks.isValid());
    for (const char* script : {"exit 0", "exit 7", "kill -9 $$"}) {
        SCOPED_TRACE(script);
        qint64 pid = 0;
        // Started detached: the watcher is not the process's parent.  It
        // ends once the watch is there and says so.
        const QString watching = marks.filePath(QString::fromLatin1(script).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("while [ ! -e \"$0\" ]; do sleep 0.01; done; %1").arg(script), watching},
            QString(), &pid));
        platform::ProcessEndWatch watch(pid);
        QSignalSpy ended(&watch, &platform::ProcessEndWatch::ended);
        EXPECT_FALSE(watch.Ended());
        QFile(watching).open(QIODevice::WriteOnly);
        ASSERT_TRUE(RunEventsUntil([&] { return watch.Ended(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(ended.size(), 1);
    }
    // A process that has gone already, or none at all.
    for (qint64 pid : {qint64(0), qint64(-5)}) {
        platform::ProcessEndWatch watch(pid);
        EXPECT_TRUE(RunEventsUntil([&] { return watch.Ended(); }));
    }
    platform::ProcessEndWatch self(QCoreApplication::applicationPid());
    QCoreApplication::processEvents();
    EXPECT_FALSE(self.Ended());
}

// Once armed, the process ends within the time however stuck its threads
// are; a cancelled deadline ends nothing.
TEST(EndDeadline, EndsAStuckProcessAndACancelledOneLivesOn)
{
    struct Case {
        const char* what;
        bool cancel;
        int status;
    };
    for (const Case c : {Case{"stuck", false, 0}, Case{"cancelled", true, 7}}) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        if (child == 0) {
            {
                platform::EndDeadline deadline;
                deadline.Arm(std::chrono::milliseconds(c.cancel ? 600000 : 100));
                if (c.cancel) {
                    deadline.Cancel();
                    ::_exit(deadline.Armed() ? 8 : 7);
                }
                // The thread that should end the process waits for
                // nothing that will ever come.
                for (;;)
                    ::pause();
            }
        }
        ASSERT_GT(child, 0);
        EXPECT_EQ(exitStatusWithin(child, 3000), c.status);
    }
}
