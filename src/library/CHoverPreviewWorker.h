#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CMoMiniVideoPreviewCtrl;
struct PreviewFrameSlot;

namespace KerboVE {
class KerboVEMediaSample;
}

// What the worker plays a clip with: open at an output size, 30 frames a
// second, for a play duration; the next frame (null at the end or when it
// does not convert); back to the start; stop.  Used on the worker's thread
// only.
class IHoverPreviewPlayer {
public:
    virtual ~IHoverPreviewPlayer() = default;
    virtual bool Open(const QString& path, QSize size, double frameRate, double duration) = 0;
    virtual QImage NextFrame() = 0;
    virtual void SeekToStart() = 0;
    virtual void Stop() = 0;
};
using HoverPreviewPlayerFactory = std::function<std::unique_ptr<IHoverPreviewPlayer>()>;

// The hover previews of one pane: one thread owns the pane's player and
// plays at most one item at a time.  Start and Stop only leave a request
// and return; the thread stops the old clip before it opens the next, so
// two items never drive the player together.  Frames go into the item's
// frame slot under its lock and reach the grid by frameReady (queued).
class CHoverPreviewWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kFramePauseMs = 30;
    static constexpr int kRetryPauseMs = 500;
    static constexpr double kFrameRate = 30.0;

    // Without a factory the engine's single-play player.
    explicit CHoverPreviewWorker(HoverPreviewPlayerFactory makePlayer = {});
    ~CHoverPreviewWorker() override;

    // Plays the item's clip in its thumbnail's size, looping.
    void Start(CMoMiniVideoPreviewCtrl& item);
    // Ends the item's preview (nothing when another item plays).
    void Stop(CMoMiniVideoPreviewCtrl& item);
    void StopAll();
    // The item whose preview is wanted; -1 for none.
    int CurrentIndex() const;
    // Frames delivered since the worker was made (tests and the benchmark).
    long long FramesDelivered() const { return delivered_.load(); }
    // Clips that did not open, since the worker was made (tests).
    long long FailedOpens() const { return failedOpens_.load(); }

signals:
    void frameReady(int index);

private:
    struct Request {
        unsigned generation = 0;
        int index = -1;
        QString path;
        QSize size;
        double duration = 0;
        std::shared_ptr<PreviewFrameSlot> slot;
    };
    void run();
    void play(const Request& request);
    bool changed(unsigned generation) const;

    mutable std::mutex mutex_; // guards wanted_ and stopping_
    std::condition_variable wake_;
    Request wanted_;
    bool stopping_ = false;
    std::atomic<long long> delivered_{0};
    std::atomic<long long> failedOpens_{0};
    HoverPreviewPlayerFactory makePlayer_;
    std::thread thread_;
};

// The engine's 32-bit picture upright in a QImage; null when its size or
// rows do not add up.
QImage VideoSampleToImage(const KerboVE::KerboVEMediaSample& sample);
