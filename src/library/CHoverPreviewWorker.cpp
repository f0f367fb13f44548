/*
 * Plays the wanted item's clip on a thread of its own and turns decoded samples into images for
 * the grid. The public calls only replace wanted_ under mutex_ and raise its generation; run()
 * copies that request, and play() delivers frames until changed() sees another generation. A
 * non-null slot makes a clip start, a new generation ends it. The slot's mutex and mutex_ are
 * taken one after the other, never nested.
 */
#include "library/CHoverPreviewWorker.h"

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEPlayer.h"
#include "library/CMoMiniVideoPreviewCtrl.h"
#include "platform/Trace.h"

#include <cstring>

QImage VideoSampleToImage(const KerboVE::KerboVEMediaSample& s)
{
    const int w = s.GetWidth(), h = s.GetHeight();
    // Rows may be padded: 100 x 50 pixels need a stride of at least 400, and at a stride of 416
    // the sample must hold 20800 bytes. The product is taken in 64 bits so that it cannot wrap
    // past the check.
    if (s.GetKind() != KerboVE::SampleKind::Video || w <= 0 || h <= 0 || s.GetBitsPerPixel() != 32 ||
        s.GetStride() < w * 4 || std::int64_t(s.GetStride()) * h > s.GetLength())
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int memoryRow = 0; memoryRow < h; ++memoryRow) {
        // A bottom-up sample starts with the lowest row: with h of 4, memory row 0 goes to shown
        // row 3.
        const int shownRow = s.IsBottomUp() ? h - 1 - memoryRow : memoryRow;
        std::memcpy(image.scanLine(shownRow), s.Row(memoryRow), size_t(w) * 4);
    }
    return image;
}

namespace {

class EngineHoverPlayer final : public IHoverPreviewPlayer {
public:
    bool Open(const QString& path, QSize size, double frameRate, double duration) override
    {
        player_ = KerboVE::KerboVERef<KerboVE::KerboVESinglePlayer>::adopt(KerboVE::CreateSinglePlayer());
        auto option = KerboVE::KerboVERef<KerboVE::KerboVESinglePlayOption>::adopt(KerboVE::CreateSinglePlayOption());
        option->SetPath(path.toStdU16String());
        option->SetWidth(size.width());
        option->SetHeight(size.height());
        // VideoSampleToImage takes 32-bit samples only, and copies them unconverted because
        // Format_RGB32 has this byte order on little-endian machines.
        option->SetFormat(KerboVE::PixelFormat::BGRA32);
        option->SetFrameRate(frameRate);
        option->SetStreams(1);
        option->SetDuration(duration);
        return player_ && player_->Open(option.get());
    }
    QImage NextFrame() override
    {
        KerboVE::KerboVESampleRecord record;
        if (player_ && player_->NextVideoSample(&record) && record.sample)
            return VideoSampleToImage(*record.sample);
        return {};
    }
    void SeekToStart() override
    {
        if (player_)
            player_->Seek(0.0);
    }
    void Stop() override
    {
        if (player_)
            player_->Stop();
    }

private:
    KerboVE::KerboVERef<KerboVE::KerboVESinglePlayer> player_;
};

} // namespace

CHoverPreviewWorker::CHoverPreviewWorker(HoverPreviewPlayerFactory makePlayer) : makePlayer_(std::move(makePlayer))
{
    if (!makePlayer_)
        makePlayer_ = [] { return std::make_unique<EngineHoverPlayer>(); };
    thread_ = std::thread([this] { run(); });
}

CHoverPreviewWorker::~CHoverPreviewWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the thread cannot miss it between testing its wait condition and
        // going to sleep.
        stopping_ = true;
        ++wanted_.generation;
    }
    wake_.notify_all();
    // The engine's calls are bounded, so the thread ends promptly.
    if (thread_.joinable())
        thread_.join();
}

void CHoverPreviewWorker::Start(CMoMiniVideoPreviewCtrl& item)
{
    item.previewing.store(true);
    {
        // The last preview's frame is not shown again: the thumbnail stays
        // until the new clip's first frame.
        std::lock_guard<std::mutex> lock(item.FrameSlot()->mutex);
        item.FrameSlot()->frame = QImage();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counting on from the last request makes even a second Start of the same item end the
        // running play().
        const unsigned next = wanted_.generation + 1;
        wanted_ = Request{next, item.index, item.previewPath, item.thumbRect.size(), item.previewDuration,
                          item.FrameSlot()};
    }
    wake_.notify_all();
}

void CHoverPreviewWorker::Stop(CMoMiniVideoPreviewCtrl& item)
{
    item.previewing.store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A late Stop for an item already replaced must not end its successor's clip.
        if (wanted_.slot != item.FrameSlot())
            return;
        // The number survives the reset; starting again at 0, a later request could match one
        // still playing.
        const unsigned next = wanted_.generation + 1;
        wanted_ = Request{};
        wanted_.generation = next;
    }
    wake_.notify_all();
}

void CHoverPreviewWorker::StopAll()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const unsigned next = wanted_.generation + 1;
        wanted_ = Request{};
        wanted_.generation = next;
    }
    wake_.notify_all();
}

int CHoverPreviewWorker::CurrentIndex() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return wanted_.slot ? wanted_.index : -1;
}

// The caller must hold mutex_; the wait predicates that call this run with it locked.
bool CHoverPreviewWorker::changed(unsigned generation) const
{
    return stopping_ || wanted_.generation != generation;
}

void CHoverPreviewWorker::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || wanted_.slot; });
            if (stopping_)
                return;
            // The copy lets play() read the request without mutex_ and keeps the slot alive even
            // if its item goes.
            request = wanted_;
        }
        try {
            play(request);
        } catch (const std::exception& e) {
            platform::traceWarning(QStringLiteral("A hover preview failed: %1").arg(QString::fromUtf8(e.what())));
            // One failing clip is not tried again until it is asked for anew.
            std::unique_lock<std::mutex> lock(mutex_);
            // The failed request still stands in wanted_, so without this wait the loop would take
            // it up again at once.
            wake_.wait(lock, [&] { return changed(request.generation); });
        }
    }
}

void CHoverPreviewWorker::play(const Request& request)
{
    const std::unique_ptr<IHoverPreviewPlayer> player = makePlayer_();
    const bool opened = player && player->Open(request.path, request.size, kFrameRate, request.duration);
    if (!opened)
        failedOpens_.fetch_add(1);

    // A clip that did not open stays here too, merely pausing; returning would make run() play the
    // same request again immediately.
    for (;;) {
        // Kept when no image comes, so a finished clip restarts after about half a second.
        int pauseMs = kRetryPauseMs;
        if (opened) {
            QImage image = player->NextFrame();
            if (!image.isNull()) {
                {
                    std::lock_guard<std::mutex> lock(request.slot->mutex);
                    request.slot->frame = std::move(image);
                }
                delivered_.fetch_add(1);
                emit frameReady(request.index);
                pauseMs = kFramePauseMs;
            } else {
                // The end of the clip, or a frame that does not convert: from the start.
                player->SeekToStart();
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(pauseMs), [&] { return changed(request.generation); }))
            break;
    }
    if (player)
        player->Stop();
}
