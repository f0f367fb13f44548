#include "platform/EndDeadline.h"

#include "platform/ProgramLog.h"

#include <unistd.h>

namespace platform {

EndDeadline::~EndDeadline() { Cancel(); }

void EndDeadline::Arm(std::chrono::milliseconds within)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An earlier arming was either cancelled (its watcher joined) or is
    // still counting.
    if (armed_)
        return;
    armed_ = true;
    watcher_ = std::thread([this, until = std::chrono::steady_clock::now() + within] {
        std::unique_lock<std::mutex> wait(mutex_);
        if (changed_.wait_until(wait, until, [this] { return !armed_; }))
            return;
        // Only system calls: the program's locks may be held by the very
        // threads that keep it from ending.
        LogLastWords("the end request was not answered in time; ended with the recovery copy kept");
        ::_exit(0);
    });
}

void EndDeadline::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }
    changed_.notify_all();
    if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id())
        watcher_.join();
}

bool EndDeadline::Armed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return armed_;
}

} // namespace platform
