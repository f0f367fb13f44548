/*
 * Threads take units of a count guarded by one mutex and sleep on a condition variable while it is
 * zero.
 */
#include "core/WaitObject.h"

#include <algorithm>
#include <chrono>

void WaitObject::Init(int initialCount, int maximumCount)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The maximum is fixed first because clamp needs a valid upper bound: Init(5, 0) gives maximum
    // 1 and count 1.
    maximum_ = std::max(1, maximumCount);
    initial_ = std::clamp(initialCount, 0, maximum_);
    count_ = initial_;
}

bool WaitObject::Signal()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ >= maximum_)
            return false;
        ++count_;
    }
    // One unit serves one waiter, and notifying after the unlock spares it from waking into a held
    // mutex.
    wake_.notify_one();
    return true;
}

bool WaitObject::Wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return count_ > 0; });
    --count_;
    return true;
}

bool WaitObject::WaitFor(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}
