/*
 * Runs one procedure on its own thread and limits how long disposal waits for it. The thread holds
 * its own share of the state, so the flag and the event outlive this object when Dispose detaches.
 */
#include "document/CLutCheckWorker.h"

CLutCheckWorker::CLutCheckWorker(Procedure procedure, bool waitOnDispose, std::uint32_t timeoutMs,
                                 std::uint32_t graceMs)
    : waitOnDispose_(waitOnDispose), timeoutMs_(timeoutMs), graceMs_(graceMs)
{
    thread_ = std::thread([state = state_, procedure = std::move(procedure)] {
        if (procedure)
            procedure(state->cancel);
        state->done.Set();
    });
}

CLutCheckWorker::~CLutCheckWorker()
{
    Dispose();
}

bool CLutCheckWorker::Dispose()
{
    if (disposed_)
        return !thread_.joinable();
    disposed_ = true;
    bool finished = !waitOnDispose_ || state_->done.Wait(timeoutMs_);
    if (!finished || !waitOnDispose_) {
        state_->cancel = true;
        // A grace of 0 only looks at the event, because Wait takes 0 as no limit.
        finished = graceMs_ == 0 ? state_->done.IsSet() : state_->done.Wait(graceMs_);
    }
    if (finished) {
        thread_.join();
        return true;
    }
    // The thread keeps the shared state alive for itself.
    thread_.detach();
    return false;
}
