#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A done flag that other threads wait for: set once by the worker when its
// work is over, never cleared, so a wait that starts late returns at once
// and one broadcast wakes every waiter.
class CompletionEvent {
public:
    CompletionEvent() = default;
    CompletionEvent(const CompletionEvent&) = delete;
    CompletionEvent& operator=(const CompletionEvent&) = delete;

    void Set();
    bool IsSet() const;
    // timeoutMs 0 waits without limit; otherwise until the deadline on the
    // steady clock, and the result is whether the flag was set by then.
    bool Wait(std::uint32_t timeoutMs);

private:
    std::condition_variable condition_;
    mutable std::mutex lock_;
    bool done_ = false;
};
