/*
 * Runs media decodes and import checks on worker threads fed from an urgent and a normal list.
 * Enqueueing adds a request and wakes the workers; each worker loops taking a request, finding its
 * item through the owner, running it and finishing its ticket. Decode reports wait for every
 * earlier ticket, while check results go out directly. One mutex covers the lists, the running ids
 * and the report order, and it is released around decodes, checks and owner callbacks.
 */
#include "media/CMediaDecodeQueue.h"

#include "platform/Trace.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <exception>

namespace {
bool holds(const std::deque<MediaDecodeRequest>& list, std::int32_t id)
{
    return std::any_of(list.begin(), list.end(), [id](const MediaDecodeRequest& r) { return r.mediaId == id; });
}
} // namespace

CMediaDecodeQueue::CMediaDecodeQueue(Owner owner, int workers) : owner_(std::move(owner))
{
    // Zero or a negative count still gives one worker, and 20 gives kMaxWorkers, 8.
    const int count = std::clamp(workers, 1, kMaxWorkers);
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { run(); });
    accepting_.store(true);
}

int CMediaDecodeQueue::DefaultWorkerCount()
{
    // Half the usable processors, from 1 to 4: 1 gives 0 and is raised to 1, 6 gives 3, and 16
    // gives 8 and is cut to 4.
    const int cores = platform::usableProcessors();
    return std::clamp(cores / 2, 1, 4);
}

CMediaDecodeQueue::~CMediaDecodeQueue()
{
    Stop();
}

void CMediaDecodeQueue::Enqueue(const std::vector<MediaItemPtr>& items)
{
    enqueue(items, false);
}

void CMediaDecodeQueue::EnqueueChecks(const std::vector<MediaItemPtr>& items)
{
    enqueue(items, true);
}

// Skips null items and ids that already have a request, whichever kind it is, so a pending check
// also keeps out a decode of the same item. The test and the push share one lock, so two callers
// cannot both add the same id, and a duplicate within `items` is caught too.
void CMediaDecodeQueue::enqueue(const std::vector<MediaItemPtr>& items, bool check)
{
    if (!accepting_.load())
        return;
    bool added = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const MediaItemPtr& item : items) {
            if (!item || hasRequestLocked(item->id))
                continue;
            // A decode only of what is still to be decoded; a check of any.
            if (!check && (item->IsProcessed() || item->GetState() != MediaState::NotChecked))
                continue;
            (item->decodePriority ? urgent_ : normal_).push_back(MediaDecodeRequest{item->id, item->fullPath, check});
            added = true;
        }
    }
    if (added)
        wake_.notify_all();
}

bool CMediaDecodeQueue::hasRequestLocked(std::int32_t mediaId) const
{
    return holds(urgent_, mediaId) || holds(normal_, mediaId)
        || std::find(running_.begin(), running_.end(), mediaId) != running_.end();
}

void CMediaDecodeQueue::Promote(const std::vector<MediaItemPtr>& items)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : items) {
        if (!item)
            continue;
        // Only the normal list is searched: urgent or running requests stay where they are. Each
        // match goes to the very front, so promoting A and then B leaves B ahead of A.
        auto found = std::find_if(normal_.begin(), normal_.end(),
                                  [&](const MediaDecodeRequest& r) { return r.mediaId == item->id; });
        if (found == normal_.end())
            continue;
        // Moved out before the erase, which destroys the element and invalidates `found`.
        MediaDecodeRequest request = std::move(*found);
        normal_.erase(found);
        urgent_.push_front(std::move(request));
    }
}

// Touches waiting requests only. An item a worker has already taken runs to its end and is not
// among the returned ids.
std::vector<std::int32_t> CMediaDecodeQueue::Remove(const std::vector<MediaItemPtr>& items,
                                                    std::vector<std::int32_t>* checks)
{
    std::vector<std::int32_t> removed;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MediaItemPtr& item : items) {
        if (!item)
            continue;
        for (auto* list : {&urgent_, &normal_}) {
            auto found = std::find_if(list->begin(), list->end(),
                                      [&](const MediaDecodeRequest& r) { return r.mediaId == item->id; });
            if (found != list->end()) {
                if (checks && found->check)
                    checks->push_back(item->id);
                list->erase(found);
                removed.push_back(item->id);
                // An id has at most one waiting request, so the other list need not be searched.
                break;
            }
        }
    }
    return removed;
}

// False for an item being decoded or checked at the moment: taking a request removes it from both
// lists.
bool CMediaDecodeQueue::IsQueued(std::int32_t mediaId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return holds(urgent_, mediaId) || holds(normal_, mediaId);
}

int CMediaDecodeQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(urgent_.size() + normal_.size());
}

void CMediaDecodeQueue::Stop()
{
    // Set before the lists are cleared, so a worker that wakes sees the stop first. Taking mutex_
    // next matters as well: a worker between its stop test and its wait holds that lock, so the
    // notification below cannot fall into the gap and be missed. A second call finds no joinable
    // thread and does nothing more. It must not run on a worker thread, which would then join
    // itself.
    stop_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        urgent_.clear();
        normal_.clear();
        accepting_.store(false);
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

void CMediaDecodeQueue::HoldFor(std::chrono::milliseconds bound)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A hold can be lengthened but not shortened here: with 500 ms left, HoldFor of 100 ms changes
    // nothing.
    heldUntil_ = std::max(heldUntil_, std::chrono::steady_clock::now() + bound);
}

void CMediaDecodeQueue::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heldUntil_ = {};
    }
    wake_.notify_all();
}

bool CMediaDecodeQueue::IsHeld() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heldUntil_ > std::chrono::steady_clock::now();
}

// Blocks until a request may start; false means stop. Every wake-up goes through all the tests
// again, so a spurious wake or a hold set during the wait is handled.
bool CMediaDecodeQueue::takeNext(MediaDecodeRequest* request, std::uint64_t* ticket)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_.load())
            return false;
        // A hold ends at its bound or when released, a stop ends the wait.
        if (heldUntil_ > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, heldUntil_);
            continue;
        }
        if (!urgent_.empty() || !normal_.empty())
            break;
        wake_.wait(lock);
    }
    // Pop, running id and ticket belong to one locked step: ticket order is then the order of
    // taking, and the item is never seen as neither queued nor running.
    auto& list = urgent_.empty() ? normal_ : urgent_;
    *request = std::move(list.front());
    list.pop_front();
    running_.push_back(request->mediaId);
    *ticket = nextTicket_++;
    return true;
}

void CMediaDecodeQueue::finished(std::int32_t id, std::uint64_t ticket, bool report)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = std::find(running_.begin(), running_.end(), id);
    if (it != running_.end())
        running_.erase(it);
    // Every taken ticket must arrive here while the queue runs, even with nothing to report, or
    // all later reports would wait forever. If ticket 1 ends before 0, it stays in done_; when 0
    // ends, that worker reports 0 and then 1.
    done_[ticket] = report ? id : -1;
    // Another worker is reporting: it reaches this one in its turn.
    if (reporting_)
        return;
    reporting_ = true;
    // Looked up afresh each round, because other workers may add to done_ while the lock is open
    // for the callback.
    for (auto next = done_.find(nextReport_); next != done_.end() && !stop_.load(); next = done_.find(nextReport_)) {
        const std::int32_t due = next->second;
        done_.erase(next);
        ++nextReport_;
        if (due < 0 || !owner_.decoded)
            continue;
        lock.unlock();
        try {
            owner_.decoded(due);
        } catch (const std::exception& e) {
            platform::traceWarning(QStringLiteral("media decode report: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        lock.lock();
    }
    reporting_ = false;
}

void CMediaDecodeQueue::run()
{
    MediaDecodeRequest request;
    std::uint64_t ticket = 0;
    while (takeNext(&request, &ticket)) {
        if (request.check) {
            runCheck(request, ticket);
            continue;
        }
        // Stays false when the item is gone or the decode throws; the ticket is still finished
        // below.
        bool report = false;
        try {
            MediaItemPtr item = owner_.find ? owner_.find(request.mediaId) : nullptr;
            if (item) {
                item->RunDecode(false);
                if (stop_.load())
                    return;
            }
            report = item != nullptr;
        } catch (const std::exception& e) {
            platform::traceWarning(QStringLiteral("media decode: %1").arg(QString::fromLocal8Bit(e.what())));
        }
        // The item may be queued again from here on: it is processed
        // before its report goes out.
        finished(request.mediaId, ticket, report);
    }
}

// Its ticket is finished with nothing to report, which keeps the decode order free of gaps, and
// the outcome then goes straight to the owner.
void CMediaDecodeQueue::runCheck(const MediaDecodeRequest& request, std::uint64_t ticket)
{
    int outcome = CheckDropped;
    try {
        // An item that left its bin while it waited is not looked at.
        if (MediaItemPtr item = owner_.find ? owner_.find(request.mediaId) : nullptr)
            outcome = item->CheckFileForImport() ? CheckPassed : CheckFailed;
    } catch (const std::exception& e) {
        // Refused like a file that does not read.
        outcome = CheckFailed;
        platform::traceWarning(QStringLiteral("media check of %1: %2").arg(request.path, QString::fromLocal8Bit(e.what())));
    }
    // Off the running list first, so that the report may queue the decode.
    finished(request.mediaId, ticket, false);
    if (stop_.load() || !owner_.checked)
        return;
    try {
        owner_.checked(request.mediaId, outcome);
    } catch (const std::exception& e) {
        platform::traceWarning(QStringLiteral("media check report: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
