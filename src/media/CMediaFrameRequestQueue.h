#pragma once

#include "media/CMediaFrameCacheManager.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CTElement;
class QObject;

struct MediaFrameRequest {
    std::int32_t mediaId = -1;
    std::int32_t elementId = -1;
    double time = 0;
    int width = 0;
    int height = 0;
};

// Renders the thumbnails timeline elements show into a frame cache, one
// request at a time, and tells the main window which element to repaint
// (WM_THUMBNAIL_READY, wParam the element id).
class CMediaFrameRequestQueue {
public:
    explicit CMediaFrameRequestQueue(std::weak_ptr<CMediaFrameCacheManager> cache);
    ~CMediaFrameRequestQueue();
    CMediaFrameRequestQueue(const CMediaFrameRequestQueue&) = delete;
    CMediaFrameRequestQueue& operator=(const CMediaFrameRequestQueue&) = delete;

    // The element's thumbnail at its source-begin time, at the thumbnail
    // size.  Urgent requests (what is on screen) go to the front.
    void Enqueue(const CTElement& element, bool urgent = false);
    void Enqueue(const MediaFrameRequest& request, bool urgent = false);
    // Who hears of finished thumbnails; the receiver clears itself before it
    // goes.  Null: the application's main window.
    void SetReceiver(QObject* receiver);
    int PendingCount() const;
    // How many times the worker found a request waiting and held it back
    // for a playing timeline.
    int WaitsForPlay() const { return waitsForPlay_.load(); }
    void Stop();

private:
    void run();
    void report(std::int32_t elementId);

    std::weak_ptr<CMediaFrameCacheManager> cache_;
    mutable std::mutex mutex_; // guards requests_
    std::condition_variable wake_;
    std::deque<MediaFrameRequest> requests_;
    std::mutex receiverMutex_; // guards receiver_ and hasReceiver_ while a message is posted
    QObject* receiver_ = nullptr;
    bool hasReceiver_ = false;
    std::atomic<bool> accepting_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> waitsForPlay_{0};
    std::thread thread_;
};
