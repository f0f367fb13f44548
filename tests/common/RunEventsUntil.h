#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Runs the event loop until the condition holds or the time is up, and says
// which. Assert on the answer: Qt's QTRY macros return from a gtest body
// without failing the test.
template <class Condition>
bool RunEventsUntil(Condition&& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
