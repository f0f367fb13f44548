/*
 * A mutex-guarded flag paired with a condition variable: Set writes it, and IsSet and Wait read it
 * under the same lock.
 */
#include "document/CompletionEvent.h"

#include <chrono>

void CompletionEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
    }
    condition_.notify_all();
}

bool CompletionEvent::IsSet() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return done_;
}

bool CompletionEvent::Wait(std::uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (timeoutMs == 0) {
        condition_.wait(guard, [this] { return done_; });
        return true;
    }
    // One fixed deadline, so a spurious wake-up loops back without lengthening the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done_)
        if (condition_.wait_until(guard, deadline) == std::cv_status::timeout)
            return done_;
    return true;
}
