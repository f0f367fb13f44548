#pragma once

#include "media/CMediaItem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct MediaDecodeRequest {
    std::int32_t mediaId = -1;
    QString path;
    // An import's check of the file (CMediaItem::CheckFileForImport) in
    // place of the decode.
    bool check = false;
};

// Decodes media items in the background, urgent requests first.  Several
// workers take the requests in the queue's order (each item is decoded by
// one of them), and the decodes are reported in that same order, whichever
// worker ends first: thumbnails appear urgent ones first, each list first in
// first out.  Requests carry media ids; a worker finds the item through its
// owner when it takes a request, so an item that left the bin meanwhile is
// simply skipped.
class CMediaDecodeQueue {
public:
    struct Owner {
        // The item of an id, or null (under the owner's own lock).
        std::function<MediaItemPtr(std::int32_t mediaId)> find;
        // After each decode unless stopping, in the order the requests were
        // taken; on a worker thread, one report at a time, no lock held.
        std::function<void(std::int32_t mediaId)> decoded;
        // After each import check unless stopping, as soon as it ends (not in
        // the queue's order); on a worker thread, no lock held.  The item is
        // no longer queued or running then, so it may be queued again.
        std::function<void(std::int32_t mediaId, int outcome)> checked;
    };
    // What became of an import check.
    enum CheckOutcome : int { CheckPassed = 0, CheckFailed = 1, CheckDropped = 2 };

    // `workers` is bounded to 1 ... kMaxWorkers.
    explicit CMediaDecodeQueue(Owner owner, int workers = 1);
    static constexpr int kMaxWorkers = 8;
    // What a media bin uses: a few workers, leaving cores to the UI and the
    // preview.
    static int DefaultWorkerCount();
    int WorkerCount() const { return int(threads_.size()); }
    ~CMediaDecodeQueue();
    CMediaDecodeQueue(const CMediaDecodeQueue&) = delete;
    CMediaDecodeQueue& operator=(const CMediaDecodeQueue&) = delete;

    // Queues the items in state 0 that are not processed and not queued yet:
    // urgent when their decode priority is nonzero.
    void Enqueue(const std::vector<MediaItemPtr>& items);
    // Queues the import checks of the items that have no request yet:
    // urgent when their decode priority is nonzero.
    void EnqueueChecks(const std::vector<MediaItemPtr>& items);
    // Moves the items' normal requests to the front of the urgent list.
    void Promote(const std::vector<MediaItemPtr>& items);
    // Drops the items' pending requests; returns the ids that had one, and
    // in `checks` (optional) those whose request was an import check.
    std::vector<std::int32_t> Remove(const std::vector<MediaItemPtr>& items, std::vector<std::int32_t>* checks = nullptr);
    bool IsQueued(std::int32_t mediaId) const;
    int PendingCount() const;
    // Workers start no request until Release or until `bound` has passed,
    // whichever comes first: what the user waits for (a reopened project's
    // first picture) is decoded before the bin's thumbnails and checks.
    // Requests are queued meanwhile; the decodes running go on.
    void HoldFor(std::chrono::milliseconds bound);
    void Release();
    bool IsHeld() const;
    // Ends the workers after the decodes they are running (engine calls are
    // bounded by the engine's own time limits); pending requests are dropped.
    void Stop();
    bool IsAccepting() const { return accepting_.load(); }

private:
    void run();
    bool takeNext(MediaDecodeRequest* request, std::uint64_t* ticket);
    void enqueue(const std::vector<MediaItemPtr>& items, bool check);
    void runCheck(const MediaDecodeRequest& request, std::uint64_t ticket);
    // Whether a request of the item is queued or running (lock held).
    bool hasRequestLocked(std::int32_t mediaId) const;
    // The request of that ticket is done (reported when `report`); the
    // reports due are made in ticket order.
    void finished(std::int32_t id, std::uint64_t ticket, bool report);

    Owner owner_;
    mutable std::mutex mutex_; // guards the lists, running_ and the report order
    std::condition_variable wake_;
    std::deque<MediaDecodeRequest> urgent_;
    std::deque<MediaDecodeRequest> normal_;
    // Taken by a worker and not yet reported: such an item is not queued
    // again, so no two workers ever decode it at once.
    std::vector<std::int32_t> running_;
    // Tickets in the order requests are taken; the finished ones wait in
    // `done_` (media id, or -1 for nothing to report) until every earlier
    // one is reported by the one worker whose turn `reporting_` marks.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t nextReport_ = 0;
    std::map<std::uint64_t, std::int32_t> done_;
    bool reporting_ = false;
    // Under mutex_: no request is taken before this time (HoldFor).
    std::chrono::steady_clock::time_point heldUntil_{};
    std::atomic<bool> accepting_{false};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};
