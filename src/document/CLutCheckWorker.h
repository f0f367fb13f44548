#pragma once

#include "document/CompletionEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// The colour look-up-table panel's background check: one thread running the
// panel's procedure with a cancel flag it must look at.  Disposing waits for
// the procedure (up to the time-out); one still running then is asked to
// stop and given a short grace.  Nothing ends a thread from outside: a
// procedure that ignores the request is left to finish on its own, owning
// its share of the state.
class CLutCheckWorker {
public:
    using Procedure = std::function<void(const std::atomic<bool>& cancel)>;
    static constexpr std::uint32_t kCancelGraceMs = 2000;

    // timeoutMs 0: the dispose waits without limit.  graceMs: how long a
    // procedure asked to stop is waited for before it is left to itself
    // (0: not at all).
    explicit CLutCheckWorker(Procedure procedure, bool waitOnDispose = true, std::uint32_t timeoutMs = 0,
                             std::uint32_t graceMs = kCancelGraceMs);
    ~CLutCheckWorker();
    CLutCheckWorker(const CLutCheckWorker&) = delete;
    CLutCheckWorker& operator=(const CLutCheckWorker&) = delete;

    // True when the procedure had ended (joined); false when it was left
    // running after the cancel request and its grace.
    bool Dispose();
    // Asks the procedure to stop without waiting for it.
    void RequestCancel() { state_->cancel = true; }
    bool IsDone() const { return state_->done.IsSet(); }
    bool CancelRequested() const { return state_->cancel.load(); }

private:
    struct State {
        CompletionEvent done;
        std::atomic<bool> cancel{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool waitOnDispose_;
    std::uint32_t timeoutMs_;
    std::uint32_t graceMs_;
    std::thread thread_;
    bool disposed_ = false;
};
