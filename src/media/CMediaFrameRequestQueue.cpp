/*
 * Fills the frame cache on one background thread and posts a message with the element id once a
 * frame is there. Enqueue puts a request at either end of the list and wakes the thread, which
 * takes from the front, asks the cache for the frame and reports success. Requests wait while a
 * timeline plays. The cache is held weakly, so this queue does not keep it alive.
 */
#include "media/CMediaFrameRequestQueue.h"

#include "core/AppWindows.h"
#include "engine/PlayingPlayers.h"
#include "media/MediaMessages.h"
#include "media/MediaServices.h"
#include "model/elements/CTElement.h"
#include "platform/MessageEvent.h"

#include <chrono>

CMediaFrameRequestQueue::CMediaFrameRequestQueue(std::weak_ptr<CMediaFrameCacheManager> cache)
    : cache_(std::move(cache))
{
    thread_ = std::thread([this] { run(); });
    accepting_.store(true);
}

CMediaFrameRequestQueue::~CMediaFrameRequestQueue()
{
    Stop();
}

void CMediaFrameRequestQueue::Enqueue(const CTElement& element, bool urgent)
{
    // The element is read here, on the caller's thread; the worker sees only the copied values.
    const QSize box = MediaServices::ThumbnailBox();
    Enqueue(MediaFrameRequest{element.GetMediaId(), element.GetId(), element.GetSourceBegin(), box.width(),
                              box.height()},
            urgent);
}

void CMediaFrameRequestQueue::Enqueue(const MediaFrameRequest& request, bool urgent)
{
    if (!accepting_.load())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The latest urgent request runs first: urgent A and then B gives B, A. Repeats are not
        // filtered: a second request for the same frame finds it cached and still reports its own
        // element id.
        if (urgent)
            requests_.push_front(request);
        else
            requests_.push_back(request);
    }
    wake_.notify_one();
}

void CMediaFrameRequestQueue::SetReceiver(QObject* receiver)
{
    std::lock_guard<std::mutex> lock(receiverMutex_);
    receiver_ = receiver;
    // Tells no receiver chosen, where messages go to the main window, from a chosen one that has
    // since become null, where nothing is posted.
    hasReceiver_ = receiver != nullptr;
}

int CMediaFrameRequestQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(requests_.size());
}

void CMediaFrameRequestQueue::Stop()
{
    stop_.store(true);
    {
        // Taking the lock after setting stop_ means the worker is either waiting or yet to test
        // the flag, so the notification is not lost.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
        accepting_.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CMediaFrameRequestQueue::report(std::int32_t elementId)
{
    // Posting only queues the event; holding the lock keeps the receiver
    // from going away between the check and the post.
    std::lock_guard<std::mutex> lock(receiverMutex_);
    if (!hasReceiver_)
        AppWindows::PostToMainWindow(media::msg::WM_THUMBNAIL_READY, elementId, 0);
    else if (receiver_)
        platform::postMessage(receiver_, media::msg::WM_THUMBNAIL_READY, elementId, 0);
}

void CMediaFrameRequestQueue::run()
{
    for (;;) {
        MediaFrameRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_.load() || !requests_.empty(); });
            if (stop_.load())
                return;
            // A 4K decoder for a thumbnail would take the memory and the
            // processors the playing preview needs: the thumbnails wait.
            if (KerboVE::anyTimelinePlaying()) {
                ++waitsForPlay_;
                // The request stays in the list, and the lock is open during the wait, so an
                // urgent one arriving meanwhile goes ahead of it. Only a stop ends the 100 ms
                // early; new requests do not.
                wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_.load(); });
                continue;
            }
            request = requests_.front();
            requests_.pop_front();
        }
        MediaFrameCachePtr cache = cache_.lock();
        // With the cache gone the request is dropped without a message, as is one whose decode
        // fails below.
        if (!cache)
            continue;
        QSize size(request.width, request.height);
        const int result = cache->CacheFrame(MakeMediaFrameKey(request.mediaId, request.time), &size);
        if (result == 0)
            continue;
        // A stop may have come during the decode; nothing is posted then.
        if (stop_.load())
            return;
        report(request.elementId);
    }
}
