#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace KerboVE {

// Lets fetches run side by side and gives exclusive calls (seek, open,
// close) the player alone: an exclusive call raises the cancel flag so
// that fetches in progress give up, waits for them to leave, and keeps new
// ones out until it is done. Waiting exclusive calls go first.
class PlayerGate {
public:
    class Fetch {
    public:
        explicit Fetch(PlayerGate& g) : g_(g)
        {
            std::unique_lock<std::mutex> lock(g_.mutex_);
            g_.wake_.wait(lock, [&] { return g_.exclusive_ == 0; });
            ++g_.active_;
        }
        ~Fetch()
        {
            std::lock_guard<std::mutex> lock(g_.mutex_);
            if (--g_.active_ == 0)
                g_.wake_.notify_all();
        }
        Fetch(const Fetch&) = delete;
        Fetch& operator=(const Fetch&) = delete;

    private:
        PlayerGate& g_;
    };

    class Exclusive {
    public:
        explicit Exclusive(PlayerGate& g) : g_(g), serial_(g.serial_)
        {
            std::unique_lock<std::mutex> lock(g_.mutex_);
            ++g_.exclusive_;
            g_.cancel_.store(true, std::memory_order_release);
            g_.wake_.wait(lock, [&] { return g_.active_ == 0; });
            // Every fetch has left; the call's own reads (an open) must not
            // be interrupted.
            g_.cancel_.store(false, std::memory_order_release);
        }
        ~Exclusive()
        {
            std::lock_guard<std::mutex> lock(g_.mutex_);
            if (--g_.exclusive_ == 0)
                g_.wake_.notify_all();
        }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;

    private:
        PlayerGate& g_;
        std::lock_guard<std::mutex> serial_; // one exclusive call at a time
    };

    // Raised while an exclusive call waits for the fetches; bound to the inputs'
    // interrupt callbacks and tested by the decode loops.
    const std::atomic<bool>* cancelFlag() const { return &cancel_; }
    bool cancelled() const { return cancel_.load(std::memory_order_acquire); }

private:
    std::mutex serial_;           // held through an exclusive call
    std::mutex mutex_;            // guards active_, exclusive_
    std::condition_variable wake_;
    int active_ = 0;
    int exclusive_ = 0;
    std::atomic<bool> cancel_{false};
};

} // namespace KerboVE
