#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// The last word of an end request: once armed, the process ends (status 0)
// when the time passes without a Cancel, whatever its threads are doing —
// a question nobody answers, a dialog that does not close, a loop that
// waits for something that never comes.  Whatever must survive is written
// before arming; the end itself runs nothing of the program.
class EndDeadline {
public:
    EndDeadline() = default;
    ~EndDeadline();
    EndDeadline(const EndDeadline&) = delete;
    EndDeadline& operator=(const EndDeadline&) = delete;

    // Starts the clock; an armed deadline keeps its first time.
    void Arm(std::chrono::milliseconds within);
    // Stops the clock; the process goes on.
    void Cancel();
    bool Armed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    std::thread watcher_;
};

} // namespace platform
