#pragma once

#include <memory>
#include <mutex>

// An immutable value published by one thread and read by others: a writer
// swaps in a whole new snapshot, a reader copies the pointer and keeps a set
// of values that belong together for as long as it holds it.
//
// The pointer is guarded by a plain mutex rather than kept in
// std::atomic<std::shared_ptr>: that library form hides its lock in the
// control block's pointer bits, which the thread checker cannot follow and
// reports as a race on every concurrent load and store.  The lock is held
// only to copy or swap the pointer; an old snapshot is released after it.
template <class T>
class SharedSnapshot {
public:
    using Ptr = std::shared_ptr<T>;

    SharedSnapshot() = default;
    explicit SharedSnapshot(Ptr value) : value_(std::move(value)) {}
    SharedSnapshot(const SharedSnapshot&) = delete;
    SharedSnapshot& operator=(const SharedSnapshot&) = delete;

    Ptr load() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void store(Ptr value)
    {
        {
            std::lock_guard lock(mutex_);
            value_.swap(value);
        }
        // value now holds the old snapshot and drops it here, unlocked.
    }

    // Publishes desired when the current snapshot is still expected;
    // otherwise loads the current one into expected, as the atomic does.
    bool compareExchange(Ptr& expected, Ptr desired)
    {
        std::lock_guard lock(mutex_);
        if (value_ == expected) {
            value_.swap(desired);
            return true;
        }
        expected = value_;
        return false;
    }

private:
    mutable std::mutex mutex_; // guards value_
    Ptr value_;
};
