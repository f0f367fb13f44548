#pragma once

#include "media/CMediaFrameCacheManager.h"
#include "model/elements/CTElement.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// What the decode thread works with, handed over by the main window.
struct LayerDecodeThreadServices {
    // The main window's frame cache; the thread keeps it alive while it runs.
    MediaFrameCachePtr frames;
    // Read once per list.  Default: the current project's proxy choice.
    std::function<float()> proxyFactor;
    // Default: the project's frame rate.
    std::function<double()> frameRate;
    // Called on the worker after a boundary frame was stored or found; it
    // must only post (MakeQueuedRepaint).
    std::function<void()> repaint;
    // How long a stop waits for a decode that does not come back.
    std::chrono::milliseconds joinBound{5000};
};

// A repaint hook for the worker: a queued call that reaches the window on
// its own thread, and nothing once the window is gone.
std::function<void()> MakeQueuedRepaint(QObject* window, std::function<void()> repaint);

// Decodes the boundary frames the transitions of a list of elements need
// (the last frame of the clip before, the first frame of the clip after)
// into the frame cache ahead of the preview.  One worker at a time: a new
// list cancels the one in progress, and the owner's destruction stops and
// joins it before the cache or the windows go.
class CLayerDecodeThread {
public:
    explicit CLayerDecodeThread(LayerDecodeThreadServices services);
    ~CLayerDecodeThread();
    CLayerDecodeThread(const CLayerDecodeThread&) = delete;
    CLayerDecodeThread& operator=(const CLayerDecodeThread&) = delete;

    // Reads the list's boundary frames on the calling thread (the
    // document's) and returns; the worker decodes them.
    void StartTransitionFrameCaching(const ElementList& elements);
    // Cancels the list in progress and waits for the worker (bounded).
    void Stop();
    // Tests: waits until the current list is done; false on time-out.
    bool WaitUntilDone(std::chrono::milliseconds bound);
    bool IsRunning() const;

private:
    // What one run shares with its thread; outlives the owner when a stop
    // gives up on a thread that does not end.
    struct Run {
        std::atomic<bool> stop{false};
        std::mutex mutex; // guards done
        std::condition_variable finished;
        bool done = false;
    };
    struct BoundaryFrame {
        MediaFrameKey key;
        QSize size;
    };
    std::vector<BoundaryFrame> boundaryFramesOf(const ElementList& elements) const;
    static void DecodeMediaThread(std::vector<BoundaryFrame> frames, LayerDecodeThreadServices services,
                                  std::shared_ptr<Run> run);
    void stopLocked();

    const LayerDecodeThreadServices services_;
    mutable std::mutex mutex_; // guards thread_ and run_; held by the UI thread only, never by the worker
    std::thread thread_;
    std::shared_ptr<Run> run_;
};
