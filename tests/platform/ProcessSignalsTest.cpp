#include "common/RunEventsUntil.h"

#include "platform/ProcessEndWatch.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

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

TEST(ProcessEndWatch, TellsOnceWhenADetachedProgramEndsHoweverItEnds)
{
    for (const char* script : {"exit 0", "exit 7", "kill -9 $$"}) {
        SCOPED_TRACE(script);
        qint64 pid = 0;
        // Started detached: the watcher is not the process's parent.
        ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/sh"),
                                            {QStringLiteral("-c"), QStringLiteral("sleep 0.3; %1").arg(script)},
                                            QString(), &pid));
        platform::ProcessEndWatch watch(pid);
        QSignalSpy ended(&watch, &platform::ProcessEndWatch::ended);
        EXPECT_FALSE(watch.Ended());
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
