#pragma once

#include <condition_variable>
#include <mutex>

// A counting semaphore with a maximum count, used as a lock of count one or
// as a completion signal.  Not tied to a thread and not re-entrant.
class WaitObject {
public:
    WaitObject() { Init(0, 1); }
    WaitObject(int initialCount, int maximumCount) { Init(initialCount, maximumCount); }
    WaitObject(const WaitObject&) = delete;
    WaitObject& operator=(const WaitObject&) = delete;

    // Only before the object is shared with other threads.
    void Init(int initialCount, int maximumCount);

    // False when the count is already at its maximum.
    bool Signal();
    bool Wait();
    // False when the time ran out.
    bool WaitFor(int milliseconds);

    int initialCount() const { return initial_; }
    int maximumCount() const { return maximum_; }

private:
    std::mutex mutex_; // guards count_
    std::condition_variable wake_;
    int count_ = 0;
    int initial_ = 0;
    int maximum_ = 1;
};
