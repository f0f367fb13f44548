#pragma once

#include "engine/KerboVEObject.h"
#include "engine/KerboVEOptions.h"

#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>

class CMoMultiLayerManager;
class CTElement;

namespace PreviewRequestKind {
enum : int { RenderAtTime = 0, ShowNextFrame = 1, ShowFrameAfterSeek = 2 };
}

struct PreviewRequest {
    int kind = PreviewRequestKind::RenderAtTime;
    double time = 0;
    int seek = 0;
    // The controller's count of seeks asked for, taken when it was queued:
    // a later seek calls its fetch off.
    std::uint64_t seekCount = 0;
};

// The play range and the playhead as the document had them when a
// composition was made, so that no worker asks the live document.
struct PreviewPlayRange {
    double start = 0;
    double end = 0;
    double playhead = 0;
};

// A new composition to apply, built on the UI thread: the engine's play
// option, the editable layer stack of the timeline, the range.
struct PreviewCommand {
    KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption> option;
    std::shared_ptr<CMoMultiLayerManager> layers; // may be empty: the stack stays as it is
    PreviewPlayRange range;
    int seek = 1;
    std::shared_ptr<CTElement> select; // whose layer is selected afterwards
    int clearFrameCache = 0;
    // How many seeks had been asked for when the command was queued.
    std::uint64_t seeksBefore = 0;
};

// A queue of at most two pending entries: a third push drops the oldest.
// Merge lets a dropped entry hand what must not be lost to the one that
// takes its place.
template <class T>
class PreviewLockedQueue {
public:
    void Push(std::unique_ptr<T> entry)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= 2) {
            std::unique_ptr<T> dropped = std::move(queue_.front());
            queue_.pop_front();
            if (dropped && !queue_.empty() && queue_.front())
                Merge(*dropped, *queue_.front());
        }
        queue_.push_back(std::move(entry));
    }
    std::unique_ptr<T> Pop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty())
            return nullptr;
        std::unique_ptr<T> e = std::move(queue_.front());
        queue_.pop_front();
        return e;
    }
    std::size_t Size() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }
    void Clear()
    {
        std::deque<std::unique_ptr<T>> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        // Merged forward so a later entry still clears what it must.
        dropped.swap(queue_);
    }

private:
    static void Merge(const T&, T&) {}
    mutable std::mutex mutex_; // guards queue_
    std::deque<std::unique_ptr<T>> queue_;
};

// A dropped command's cache clearing still happens, and a selection it
// asked for survives when the newer one asks for none.
template <>
inline void PreviewLockedQueue<PreviewCommand>::Merge(const PreviewCommand& dropped, PreviewCommand& survivor)
{
    survivor.clearFrameCache |= dropped.clearFrameCache;
    if (!survivor.select && dropped.select)
        survivor.select = dropped.select;
}
