/*
 * Checks how a subject passes notifications to its observers: duplicates, an observer that throws,
 * list changes during a pass, and detaching from another thread. Recorder plays the observer in
 * all tests; its hook lets a test act from inside a running Notify call. Trace lines go to a
 * shared list through the process-wide sink, which is installed only around the passes that need
 * it.
 */
#include "core/CObservable.h"
#include "platform/Trace.h"

#include <atomic>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <semaphore>
#include <stdexcept>
#include <thread>

class CTElement {
public:
    // The int belongs to the test and must outlive the element. Only this constructor counts up,
    // so elements are made in place and not copied.
    explicit CTElement(int* alive) : alive_(alive) { ++*alive_; }
    ~CTElement() { --*alive_; }

private:
    int* alive_;
};

namespace {

QStringList g_observerTraces;
void keepTraced(const QString& line)
{
    g_observerTraces << line;
}

struct Recorder : CObserver {
    std::vector<int> codes;
    std::function<void(CObservable*)> onNotify;
    bool throws = false;
    void Notify(CObservable* subject, CObserverNotificationData* data) override
    {
        // The code is stored before the hook and the throw, so a call that fails or notifies again
        // is still on record, and in the order the calls began.
        codes.push_back(data->code);
        if (onNotify)
            onNotify(subject);
        if (throws)
            throw std::runtime_error("observer failed");
    }
};

} // namespace

TEST(Observer, DuplicatesDetachAndEmptySubject)
{
    CObservable subject;
    Recorder a;
    CObserverNotificationData data(7);
    subject.Notify(&data); // nobody attached

    subject.Attach(&a);
    // Attaching twice makes two entries, and one pass then calls the observer twice.
    subject.Attach(&a);
    subject.Notify(&data);
    EXPECT_EQ(a.codes, (std::vector<int>{7, 7}));

    subject.Detach(&a); // removes both entries
    Recorder never;
    // Detaching an observer that was not attached does nothing.
    subject.Detach(&never);
    subject.Notify(&data);
    EXPECT_EQ(a.codes.size(), 2u);
    EXPECT_EQ(subject.ObserverCount(), 0);
}

TEST(Observer, AThrowingObserverIsTracedAndThePassGoesOn)
{
    CObservable subject;
    Recorder first, second, third;
    // The thrower is attached first, so the codes of the other two show that the pass went on
    // after it.
    first.throws = true;
    subject.Attach(&first);
    subject.Attach(&second);
    subject.Attach(&third);
    g_observerTraces.clear();
    platform::setTraceSink(&keepTraced);
    // Declared outside the block so that it can still be read once the record is gone.
    int alive = 0;
    {
        CObserverNotificationData data(3);
        data.elements.push_back(std::make_shared<CTElement>(&alive));
        EXPECT_NO_THROW(subject.Notify(&data));
        EXPECT_EQ(alive, 1);
    }
    platform::setTraceSink(nullptr);
    EXPECT_EQ(alive, 0); // the record released its elements though an observer threw
    EXPECT_EQ(first.codes, std::vector<int>{3});
    EXPECT_EQ(second.codes, std::vector<int>{3});
    EXPECT_EQ(third.codes, std::vector<int>{3});
    ASSERT_EQ(g_observerTraces.size(), 1);
    EXPECT_TRUE(g_observerTraces.front().contains(QStringLiteral("notification 3")));
    EXPECT_TRUE(g_observerTraces.front().contains(QStringLiteral("observer failed")));

    // The thrower is still attached and called (and traced) on the next pass.
    CObserverNotificationData next(4);
    platform::setTraceSink(&keepTraced);
    subject.Notify(&next);
    platform::setTraceSink(nullptr);
    EXPECT_EQ(third.codes, (std::vector<int>{3, 4}));
    // The list was not cleared between the passes: one line came from each.
    EXPECT_EQ(g_observerTraces.size(), 2);
}

TEST(Observer, ObserversMayChangeTheListDuringAPass)
{
    CObservable subject;
    Recorder self, other, later;
    // Detaching itself and the next one from inside Notify neither deadlocks
    // nor calls the detached observer afterwards.
    self.onNotify = [&](CObservable* s) {
        s->Detach(&self);
        s->Detach(&other);
        s->Attach(&later);
    };
    subject.Attach(&self);
    subject.Attach(&other);
    CObserverNotificationData data(1);
    subject.Notify(&data);
    EXPECT_EQ(self.codes.size(), 1u);
    EXPECT_TRUE(other.codes.empty());
    EXPECT_TRUE(later.codes.empty()); // attached during the pass: from the next one on
    // Only later is attached now, so the hook in self does not run a second time.
    subject.Notify(&data);
    EXPECT_EQ(later.codes.size(), 1u);
    EXPECT_EQ(self.codes.size(), 1u);

    // A nested notification from inside Notify is allowed too.
    Recorder nester;
    int depth = 0;
    nester.onNotify = [&](CObservable* s) {
        // Only the outermost call notifies again. The inner one finds depth at 1 and stops, which
        // gives the codes 1, then 2; without the test the calls would nest without end.
        if (depth++ == 0) {
            CObserverNotificationData inner(2);
            s->Notify(&inner);
        }
    };
    subject.Attach(&nester);
    subject.Notify(&data);
    EXPECT_EQ(nester.codes, (std::vector<int>{1, 2}));
}

TEST(Observer, DetachFromAnotherThreadWaitsForTheRunningCall)
{
    CObservable subject;
    Recorder slow;
    // entered reports that the call is running, and release keeps it there until the main thread
    // lets go.
    std::binary_semaphore entered{0}, release{0};
    std::atomic<bool> callEnded{false};
    slow.onNotify = [&](CObservable*) {
        entered.release();
        release.acquire();
        callEnded = true;
    };
    subject.Attach(&slow);
    std::thread notifier([&] {
        CObserverNotificationData data(5);
        subject.Notify(&data);
    });
    entered.acquire();
    // Detach may start before or after the release below; either way callEnded must be set by the
    // time it returns.
    std::thread detacher([&] {
        subject.Detach(&slow);
        EXPECT_TRUE(callEnded.load()); // returned only after the call was over
    });
    // This has to come before the joins: Detach may be waiting for the call, and the call waits
    // for this.
    release.release();
    detacher.join();
    notifier.join();
}
