#include "composition/PreviewControllerCore.h"

using namespace preview_core;

void PreviewControllerCore::Tick()
{
    bool ended = false;
    {
        Lock lock(presentLock_);
        if (!IsStopped())
            presentFrame(0, 1, nullptr, nullptr, &ended);
    }
    if (ended)
        stopAtEnd(1);
}

void PreviewControllerCore::stopAtEnd(int source)
{
    const bool wasPlaying = !IsStopped();
    double end = 0;
    {
        Lock lock(frameMutex_);
        end = range_.end;
    }
    Stop(0, 1);
    // The end is told after the stop, so that the window always takes it
    // as a stopped preview's: the playhead stays on the last frame shown,
    // whose picture the canvas keeps, rather than moving to the end's
    // time, where no clip is left to draw. Told before the stop, it found
    // the play still running as often as not on a busy machine.
    if (wasPlaying && services_.hooks.position)
        services_.hooks.position(end, source, 1);
    if (services_.hooks.invalidate)
        services_.hooks.invalidate();
}

void PreviewControllerCore::noteDrop(int cause, double frameTime, double clock, std::size_t queued)
{
    std::lock_guard<std::mutex> drops(dropMutex_);
    ++(cause == PreviewDropCause::Late ? drops_.late : drops_.empty);
    ++(cause == PreviewDropCause::Late ? play_.late : play_.empty);
    if (drops_.first.size() < PreviewDropCounts::kKept)
        drops_.first.push_back(PreviewDrop{cause, frameTime, clock, queued});
}

void PreviewControllerCore::clockLoop(const std::atomic<bool>& ended)
{
    auto next = std::chrono::steady_clock::now();
    const std::uint64_t seen = clockWake_.seen();
    while (!ended.load()) {
        dueAgain_.store(false);
        Tick();
        // The present step's own time comes off the period.
        next += kTick;
        const auto now = std::chrono::steady_clock::now();
        // A tick that came late (the machine was busy) finds the next frame
        // due already: it is shown a quarter period later rather than a
        // whole one, so that the lag does not stay until frames have to be
        // left out.
        if (dueAgain_.load())
            next = std::min(next, now + kTick / 4);
        if (next < now)
            next = now;
        else // the close ends the wait
            clockWake_.waitFor(seen, next - now);
    }
}

int PreviewControllerCore::presentFrame(int immediate, int source, PreviewFrame* fetched,
                                        std::unique_lock<std::mutex>* fetching, bool* ended)
{
    double t = 0;
    double clock = 0;
    int reachedEnd = 0;
    bool presented = false;
    bool behind = false; // the next frame is due as well
    if (fetched)
        immediate = 1;
    {
        Lock lock(frameMutex_);
        if (fetched) {
            // What was queued came before the fetched frame; it never passes
            // through the queue, where the clock thread would show it as one
            // of the play's.
            frames_.clear();
        } else if (frames_.empty()) {
            if (immediate)
                return 0;
            // The player gives nothing past the timeline's end: a range that
            // ends there ends when its last frame was shown.
            if (lastPresented_ >= 0 && lastPresented_ + 1.0 / frameRate() >= range_.end - 1e-6) {
                t = range_.end;
                reachedEnd = 1;
            } else {
                noteDrop(PreviewDropCause::Empty, lastPresented_, GetClockTime(), 0);
                return 0;
            }
        }
        if (!reachedEnd && !immediate) {
            clock = GetClockTime();
            // Only a frame more than kLate behind the clock is left out, and
            // only while more than three are queued: one that is merely due
            // with its successor is shown, and the clock thread comes back
            // early for the next (see clockLoop).
            while (frames_.size() > 3 && clock - frames_.front().time > kLate) {
                noteDrop(PreviewDropCause::Late, frames_.front().time, clock, frames_.size());
                frames_.pop_front();
            }
            if (clock < frames_.front().time)
                return 1;
            behind = frames_.size() > 1 && frames_[1].time <= clock;
            dueAgain_.store(behind);
        }
        if (!reachedEnd) {
            PreviewFrame head;
            if (fetched) {
                head = std::move(*fetched);
            } else {
                head = std::move(frames_.front());
                frames_.pop_front();
            }
            applyFrame(head);
            presented = true;
            t = head.time;
            if (!immediate) {
                std::lock_guard<std::mutex> drops(dropMutex_);
                if (play_.presented() == 0) {
                    play_.from = t;
                    play_.firstFrameDelay =
                        play_.startDelay
                        + std::chrono::duration<double>(std::chrono::steady_clock::now() - playBegan_).count();
                }
                play_.to = t;
                // A frame the decoding could not make in time, or made
                // without a layer's picture, was not shown as it should
                // have been.
                if (head.missing > 0) {
                    ++play_.missing;
                    ++play_.empty;
                } else if (clock - t > kLate) {
                    ++play_.shownLate;
                    ++play_.late;
                } else {
                    ++play_.shown;
                }
            }
            lastPresented_ = t;
            if (!(range_.end - t >= 1e-6)) {
                t = range_.end;
                reachedEnd = 1;
            }
        }
        if (reachedEnd)
            lastPresented_ = -1;
    }
    if (fetching)
        fetching->unlock();
    // A frame left the queue: the prefetch has room.
    if (presented || reachedEnd)
        prefetchWake_.notify();
    // The composition, the observers and the stop run without the frame
    // queue's lock: the prefetch goes on meanwhile.
    if (presented) {
        // A frame whose successor is due already is shown for no time: the
        // clock thread's time goes to the successor's composition.
        if (!behind)
            composeCanvas(t);
        if (services_.hooks.invalidate)
            services_.hooks.invalidate();
    }
    if (!reachedEnd && !IsStopped() && services_.hooks.position)
        services_.hooks.position(t, source, 0);
    if (reachedEnd) {
        if (ended)
            *ended = true;
        else
            stopAtEnd(source);
    }
    return 1;
}

void PreviewControllerCore::applyFrame(const PreviewFrame& frame)
{
    if (manager_)
        for (const PreviewLayerImage& layer : frame.layers)
            if (!layer.image.IsEmpty())
                manager_->SetLayerImages(layer.image, layer.mask, layer.index, frame.time);
}

void PreviewControllerCore::composeCanvas(double time)
{
    const std::shared_ptr<const CanvasFrameLayout> layout = canvasLayout_.load();
    if (!layout)
        return;
    // The play this frame belongs to, taken before asking whether it goes
    // on: a stop that comes after makes the frame one nobody is handed.
    const std::uint64_t serial = playSerial_.load();
    if (IsStopped())
        return;
    if (canvasUnseen_.load() >= kMaxUnseenCanvasFrames) {
        // What the view would be handed now is older than the layers: it
        // composes its own when it paints again.
        canvasFrame_.store(nullptr);
        return;
    }
    std::shared_ptr<const ComposedCanvasFrame> frame;
    {
        std::lock_guard<std::mutex> lock(canvasMutex_);
        frame = ComposeCanvasFrame(*canvasRenderer_, canvasWrapper_, *layout, time);
    }
    if (frame) {
        {
            std::lock_guard<std::mutex> drops(dropMutex_);
            ++play_.composed;
        }
        ++canvasUnseen_;
        canvasFrame_.store(std::make_shared<const std::pair<std::uint64_t, std::shared_ptr<const ComposedCanvasFrame>>>(
            serial, std::move(frame)));
    }
}

std::shared_ptr<const ComposedCanvasFrame> PreviewControllerCore::CanvasFrame()
{
    canvasUnseen_.store(0);
    const auto tagged = canvasFrame_.load();
    if (!tagged || tagged->first != playSerial_.load() || IsStopped())
        return nullptr;
    return tagged->second;
}
