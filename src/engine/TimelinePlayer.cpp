#include "engine/CellPictureDecoder.h"
#include "engine/DecoderShelf.h"
#include "engine/KerboVEPlayer.h"
#include "engine/PlayerGate.h"
#include "engine/PlayingPlayers.h"
#include "engine/ThreadCounts.h"
#include "engine/TimelineAudioMixer.h"
#include "platform/LargeBlockMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <thread>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace KerboVE {

namespace {

constexpr int kBoxSide = 4096;
constexpr std::int64_t kStillBudgetBytes = std::int64_t(256) << 20;
constexpr int kTimelinePlayerAudioRate = 44100;
constexpr int kTimelinePlayerAudioChannels = 2;
constexpr int kTimelinePlayerBlockFrames = 2048;
// Frames each layer decodes ahead of the caller.
constexpr int64_t kAheadFrames = 4;
// Frames taken since a seek or a rest before the clip after a cut is
// opened ahead: the first is the one a stopped preview shows.
constexpr int64_t kPlayingFrames = 2;
// How far ahead of a layer's decoding a cut's next clip is opened and its
// first picture decoded: a video's decoder opens and goes from its key
// frame to the cut's first frame, a photo is decoded, before the cut is
// reached rather than when it is.
constexpr double kPrerollSeconds = 1.0;
// How far past the frame a skip asks for it goes on to the next key frame
// of the clip shown there, or to the first frame of the cut after it,
// rather than decode the frames before the frame asked for from their key
// frame: frames the clock has passed, decoded only to be left out.
constexpr double kMostKeyFrameLead = 1.0;
// Readers of ended cells each layer keeps for a later cut of the same
// file, the frames their decoders may hold, and for how long (timeline
// seconds): a layer that cuts between a few files goes on in each where
// its last cut stopped (two 4K 8-bit files fill it, counted at about 112
// MiB each; a 4K 10-bit reader, 250 MB and more, is not kept: beside the
// one playing and the one opened ahead it would take the preview past
// 1.5 GB).
constexpr std::size_t kIdleReaders = 4;
constexpr std::int64_t kIdleBytes = std::int64_t(240) << 20;
constexpr double kIdleSeconds = 5.0;

double compositionEnd(const KerboVELayerPlayOption& option)
{
    if (option.GetDuration() > 0)
        return option.GetDuration();
    double end = 0;
    for (const auto& l : option.GetLayers()) {
        end = std::max(end, l->GetDuration());
        for (const auto& c : l->GetCells())
            end = std::max(end, c->GetBegin() + c->GetDuration());
    }
    return end;
}

// Whether a cell shows a video's pictures (a still's are decoded once).
bool showsVideo(const KerboVECell& cell)
{
    const KerboVECellMedia* media = cell.GetCellMedia();
    return media && media->HasPicture() && media->GetMediaType() != CellMediaType::StillPicture;
}

// Whether a layer has a video cell.
bool decodesVideo(const KerboVELayer& layer)
{
    return std::any_of(layer.GetCells().begin(), layer.GetCells().end(), [](const auto& c) { return showsVideo(*c); });
}

// Whether the layer has a video cell of the file that begins within
// `keep` seconds after `ended`: only then is an ended cell's reader worth
// its frames (two 4K readers kept for nothing are a quarter of a GB).
IdleReaderPool::Wanted laterCutOf(const KerboVERef<KerboVELayer>& layer)
{
    return [layer](const std::u16string& path, double ended, double keep) {
        return std::any_of(layer->GetCells().begin(), layer->GetCells().end(), [&](const auto& c) {
            const KerboVECellMedia* media = c->GetCellMedia();
            return media && media->GetMediaType() != CellMediaType::StillPicture && media->GetPath() == path
                   && c->GetBegin() >= ended - 1e-6 && c->GetBegin() <= ended + keep;
        });
    };
}

class TimelinePlayer final : public KerboVEPlayer {
public:
    TimelinePlayer(StillPictureDecode stillDecode, TimelinePlayerTimes times)
        : stillDecode_(std::move(stillDecode)), times_(times)
    {
    }
    ~TimelinePlayer() override { Close(); }

    void Close() override
    {
        {
            std::lock_guard<std::mutex> life(lifeMutex_);
            closeAll();
        }
        // The layers' frames and decoders are gone with the composition.
        platform::ReturnFreedMemory();
    }

    bool OpenComposition(KerboVELayerPlayOption* option) override
    {
        std::lock_guard<std::mutex> life(lifeMutex_);
        closeAll();
        if (!option)
            return false;
        PlayerGate::Exclusive only(gate_);
        std::scoped_lock lock(audioMutex_, aheadMutex_);
        option_ = KerboVERef<KerboVELayerPlayOption>::share(option);
        fps_ = option->GetFrameRate() >= 1 && option->GetFrameRate() <= 240 ? option->GetFrameRate() : 30.0;
        const float scale = option->GetPreviewScale();
        const float proxy = std::isfinite(scale) && scale > 0 ? std::min(scale, 1.0f) : 1.0f;
        const int boxW = option->GetWidth() > 0 ? std::min(option->GetWidth(), kBoxSide) : kBoxSide;
        const int boxH = option->GetHeight() > 0 ? std::min(option->GetHeight(), kBoxSide) : kBoxSide;
        base_ = 0;
        consumed_ = 0;
        restingSince_ = 0;
        nextSample_ = 0;
        end_ = endOf(*option_);
        stopping_ = false;
        open_ = true;
        ++generation_;
        ++changes_;
        // One decoder and one thread per layer: the layers decode side by
        // side, each a few frames ahead of the caller.
        // The layers share their still pictures: a slideshow of one photo
        // decodes it once, and of many photos holds a few at a time.
        stills_ = std::make_shared<StillPictureCache>(kStillBudgetBytes);
        boxW_ = boxW;
        boxH_ = boxH;
        proxy_ = proxy;
        videoLayers_ = int(std::count_if(option_->GetLayers().begin(), option_->GetLayers().end(),
                                         [](const auto& l) { return decodesVideo(*l); }));
        // A decoder a layer's ended cut leaves is taken by the cut opened
        // next (the preroll's, a cut of another file alike): one a layer.
        shelf_ = std::make_shared<DecoderShelf>(std::size_t(std::max(1, videoLayers_)));
        shelf_->setOpen(false);
        for (const auto& layer : option_->GetLayers()) {
            auto pipe = std::make_unique<Pipe>();
            pipe->layer = layer;
            pipe->idle = std::make_shared<IdleReaderPool>(kIdleReaders, kIdleBytes, kIdleSeconds, laterCutOf(layer));
            pipe->decoder = makeDecoder(*pipe);
            pipes_.push_back(std::move(pipe));
        }
        for (auto& pipe : pipes_) {
            pipe->thread = std::thread([this, p = pipe.get()] { decodeAhead(*p); });
            pipe->prerollThread = std::thread([this, p = pipe.get()] { prerollAhead(*p); });
        }
        return true;
    }

    bool Seek(double seconds) override
    {
        PlayerGate::Exclusive only(gate_);
        std::scoped_lock lock(audioMutex_, aheadMutex_);
        if (!open_ || !std::isfinite(seconds) || seconds < 0 || seconds >= end_)
            return false;
        base_ = seconds;
        nextSample_ = std::llround(seconds * kTimelinePlayerAudioRate);
        restartPipes();
        return true;
    }

    bool NextVideoFrame(KerboVEPlayRecord* record) override { return NextVideoFrameUnless(record, {}); }

    bool NextVideoFrameUnless(KerboVEPlayRecord* record, const std::function<bool()>& giveUp) override
    {
        if (!record)
            return false;
        std::lock_guard<std::mutex> serial(videoMutex_);
        std::unique_lock<std::mutex> lock(aheadMutex_);
        if (!open_)
            return false;
        const auto givenUp = [&] { return giveUp && giveUp(); };
        if (givenUp()) {
            ++fetchesGivenUp_;
            return false;
        }
        const uint64_t generation = generation_;
        int64_t k = consumed_;
        // From the count, not by adding 1/fps up: 29.97 would drift.
        double t = base_ + double(k) / fps_;
        if (t >= end_ - 1e-9) {
            playing_.set(false);
            return false;
        }
        bool woken = false;
        for (auto& p : pipes_)
            woken |= std::exchange(p->dormant, false);
        if (woken)
            wakeLayers();
        // While a fetch waits no layer rests: one whose frames are ready
        // keeps them however long another takes over its first picture.
        ++fetchesWaiting_;
        const auto allReady = [&] {
            return std::all_of(pipes_.begin(), pipes_.end(), [](const auto& p) { return !p->ready.empty(); });
        };
        const auto until = std::chrono::steady_clock::now() + times_.fetch;
        bool came = false;
        for (;;) {
            came = ahead_.wait_until(lock, until, [&] {
                return stopping_ || generation != generation_ || allReady() || givenUp() || enteredAt(k) > k;
            });
            if (!came || stopping_ || generation != generation_ || allReady() || givenUp())
                break;
            // A cut the machine cannot decode to its first frame in time is
            // entered at its key frame; the frames before it are left out
            // undecoded, as a skip leaves them.
            leaveOutUpTo(enteredAt(k));
            k = consumed_;
            t = base_ + double(k) / fps_;
        }
        --fetchesWaiting_;
        if (stopping_ || generation != generation_)
            return false; // a seek or a close came first
        if (came && !allReady()) {
            // The caller stopped or moved on: the layers go on decoding
            // ahead, and the frame is the next fetch's.
            ++fetchesGivenUp_;
            return false;
        }
        if (!came) {
            // A layer's decode that does not end must not hold the caller
            // (and the locks it holds) for good; the frame is asked again.
            ++fetchesTimedOut_;
            return false;
        }
        KerboVEPlayRecord out;
        out.time = t;
        out.samples.reserve(pipes_.size());
        out.masks.reserve(pipes_.size());
        for (auto& p : pipes_) {
            out.samples.push_back(std::move(p->ready.front().sample));
            out.masks.push_back(std::move(p->ready.front().mask));
            out.missing += p->ready.front().missing ? 1 : 0;
            p->ready.pop_front();
        }
        ++consumed_;
        playing_.set(consumed_ >= restingSince_ + kPlayingFrames);
        // Only a play going on keeps decoders for its next cuts.
        if (shelf_ && consumed_ >= restingSince_ + kPlayingFrames)
            shelf_->setOpen(true);
        wakeLayers();
        lock.unlock();
        *record = std::move(out);
        return true;
    }

    std::int64_t SkipVideoFramesBefore(double seconds) override
    {
        std::lock_guard<std::mutex> serial(videoMutex_);
        std::lock_guard<std::mutex> lock(aheadMutex_);
        if (!open_ || !std::isfinite(seconds))
            return 0;
        // The last frame before the end stays: a play goes on to it.
        const int64_t last = std::max<int64_t>(0, int64_t(std::ceil((end_ - base_) * fps_ - 1e-6)) - 1);
        int64_t k = std::min(last, int64_t(std::ceil((seconds - base_) * fps_ - 1e-6)));
        if (k <= consumed_)
            return 0;
        k = std::min(last, cheapestFrameFrom(k));
        const int64_t skipped = k - consumed_;
        leaveOutUpTo(k);
        return skipped;
    }

    bool NextAudioBlock(KerboVEPlayRecord* record) override
    {
        if (!record)
            return false;
        PlayerGate::Fetch fetch(gate_);
        std::lock_guard<std::mutex> lock(audioMutex_);
        if (!option_)
            return false;
        const int64_t last = std::llround(end_ * kTimelinePlayerAudioRate);
        if (nextSample_ >= last)
            return false;
        const int frames = int(std::min<int64_t>(kTimelinePlayerBlockFrames, last - nextSample_));
        if (!mixer_)
            mixer_ = std::make_unique<TimelineAudioMixer>(*option_, kTimelinePlayerAudioRate, kTimelinePlayerAudioChannels, 0.0,
                                                          gate_.cancelFlag());
        mixer_->mix(nextSample_, frames, &mixed_);
        if (gate_.cancelled()) {
            mixer_.reset(); // its readers stopped somewhere unknown
            return false;
        }
        KerboVERef<KerboVEMediaSample> block = KerboVERef<KerboVEMediaSample>::adopt(
            KerboVEMediaSample::makeSound(kTimelinePlayerAudioRate, kTimelinePlayerAudioChannels, 16, int64_t(frames) * kTimelinePlayerAudioChannels * 2));
        if (!block)
            return false;
        auto* dst = reinterpret_cast<int16_t*>(block->GetBuffer());
        for (size_t i = 0; i < mixed_.size(); ++i)
            dst[i] = static_cast<int16_t>(std::lround(std::clamp(mixed_[i], -1.0f, 1.0f) * 32767.0f));
        block->SetTime(double(nextSample_) / kTimelinePlayerAudioRate);
        nextSample_ += frames;
        // The record's reference is made here, under the lock, so nothing
        // the player does afterwards can touch the block the caller has.
        record->samples.assign(1, block);
        record->masks.clear();
        record->time = block->GetTime();
        return true;
    }

    void SetPlayLength(double seconds) override
    {
        PlayerGate::Exclusive only(gate_);
        std::scoped_lock lock(audioMutex_, aheadMutex_);
        playLength_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
        if (option_)
            end_ = endOf(*option_);
        wakeLayers();
    }

    std::size_t FramesAhead() const override
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        std::size_t n = 0;
        for (const auto& p : pipes_)
            n += p->ready.size();
        return n;
    }

    std::uint64_t DecodesStarted() const override { return decodesStarted_.load(); }

    bool DecodingSettled() const override
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        return std::all_of(pipes_.begin(), pipes_.end(), [this](const auto& p) {
            return p->layerIdleAt == changes_ && p->prerollIdleAt == changes_;
        });
    }

    std::uint64_t RestWaitsEnded() const override { return restWaitsEnded_.load(); }

    std::uint64_t FetchesTimedOut() const override { return fetchesTimedOut_.load(); }

    std::uint64_t FetchesGivenUp() const override { return fetchesGivenUp_.load(); }

    void WakeVideoFetches() override
    {
        // Under the lock, so that a fetch that asked its caller before the
        // change and did not wait yet cannot miss the wake.
        std::lock_guard<std::mutex> lock(aheadMutex_);
        ahead_.notify_all();
    }

    std::uint64_t DecodersReused() const override
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        return shelf_ ? shelf_->reused() : 0;
    }

    std::size_t DecodersKept() const override
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        return shelf_ ? shelf_->size() : 0;
    }

    void Rest() override
    {
        // The pools lock themselves; their decoders close without
        // aheadMutex_, which the layer threads wait on.
        std::vector<std::shared_ptr<IdleReaderPool>> pools;
        std::vector<std::unique_ptr<CellPictureDecoder>> prepared;
        {
            std::lock_guard<std::mutex> lock(aheadMutex_);
            for (auto& p : pipes_) {
                pools.push_back(p->idle);
                // The layer thread lets go of its own spare pictures; the
                // cells opened ahead are nobody's yet, and are opened again
                // when playing goes on.
                p->shed = true;
                for (auto& d : p->prepared)
                    prepared.push_back(std::move(d));
                p->prepared.clear();
                p->tried.clear();
                p->entries.clear();
            }
            restingSince_ = consumed_;
            playing_.set(false);
            if (shelf_)
                shelf_->setOpen(false);
            wakeLayers();
        }
        prepared.clear();
        for (const auto& pool : pools)
            pool->dropFarFrom(std::numeric_limits<double>::infinity());
        platform::ReturnFreedMemory();
    }

private:
    // Pictures a layer decoded ahead, frame k after k - 1.
    struct Decoded {
        KerboVERef<KerboVEMediaSample> sample, mask;
        bool missing = false; // the layer's picture could not be made
    };
    struct Pipe {
        KerboVERef<KerboVELayer> layer;
        std::unique_ptr<CellPictureDecoder> decoder; // the layer thread's own
        std::shared_ptr<IdleReaderPool> idle;         // its decoders' ended readers
        std::deque<Decoded> ready;                    // under aheadMutex_
        int64_t nextK = 0;                            // under aheadMutex_
        std::thread thread;
        // Cells opened ahead of their cut by the preroll thread, waiting
        // for the layer thread to take them (under aheadMutex_), and the
        // cells tried since the last seek (under aheadMutex_).
        std::vector<std::unique_ptr<CellPictureDecoder>> prepared;
        std::set<const KerboVECell*> tried;
        // Under aheadMutex_: the cell the preroll thread is opening now. The
        // layer thread that reaches it waits for it rather than opening it
        // beside the preroll: on a machine that cannot keep up, the two
        // decoding one clip at once would halve what either makes.
        const KerboVECell* opening = nullptr;
        std::thread prerollThread;
        bool shed = false; // under aheadMutex_: the layer thread drops its spare pictures
        // Under aheadMutex_: the source times of the key frames of the
        // video cells the layer's threads opened, for the skips.
        std::map<const KerboVECell*, std::vector<double>> keys;
        // Under aheadMutex_: the frame at which a cut is entered, its first
        // key frame, where the preroll found that the frames from the key
        // frame before the cut would not be decoded before the play reaches
        // them (see entryFrame).
        std::map<const KerboVECell*, int64_t> entries;
        // Under aheadMutex_: what the layer's decodes take, learnt as they
        // go: a frame after the one before it, and the first picture of a
        // decoder just opened over the frames decoded on the way to it.
        double frameSeconds = 0, firstSeconds = 0;
        // The layer thread's own: the frame and the cell it decoded last.
        int64_t lastK = -1;
        const KerboVECell* lastCell = nullptr;
        // Under aheadMutex_: nothing is decoded until a frame is asked for.
        // A seek only moves the place (a paused preview's queue let go
        // seeks back without decoding anything), and a player left resting
        // lets go of what it decoded ahead.
        bool dormant = true;
        // Under aheadMutex_: the count of the player's changes each thread
        // last found nothing to do at (see DecodingSettled).
        std::uint64_t layerIdleAt = 0, prerollIdleAt = 0;
    };

    // Under aheadMutex_, after a change that may give the layers' threads
    // work (or the caller its frame): they look again.
    void wakeLayers()
    {
        ++changes_;
        ahead_.notify_all();
    }

    std::unique_ptr<CellPictureDecoder> makeDecoder(const Pipe& p) const
    {
        auto decoder = std::make_unique<CellPictureDecoder>(boxW_, boxH_, proxy_, gate_.cancelFlag());
        decoder->setStillCache(stills_);
        decoder->setStillDecode(stillDecode_);
        decoder->setIdleReaders(p.idle);
        decoder->setDecoderShelf(shelf_);
        // With the clip after a cut open ahead and three readers kept, a
        // layer holds six decoders: their threads follow the picture size.
        decoder->setDecoderThreadsFor([layers = videoLayers_](const AVCodecParameters& stream) {
            return layerDecoderThreads(VideoFrameReader::pictureBytesOf(stream), layers);
        });
        decoder->setDecoderBytes(kCellDecoderBytes);
        decoder->setColourThreads(colourGraphThreads(videoLayers_));
        return decoder;
    }

    // Under aheadMutex_: the next cell of the layer that begins within the
    // preroll of where its decoding is and was not opened ahead yet.
    KerboVECell* nextToPrepare(Pipe& p) const
    {
        // Only while frames are taken one after another: a player showing
        // the frame it was moved to keeps no clip open ahead.
        if (consumed_ < restingSince_ + kPlayingFrames)
            return nullptr;
        const double at = base_ + double(p.nextK) / fps_;
        KerboVECell* next = nullptr;
        for (const auto& c : p.layer->GetCells()) {
            const double begin = c->GetBegin();
            if (!(begin > at && begin <= at + kPrerollSeconds && begin < end_ - 1e-9) || p.tried.count(c.get()))
                continue;
            if (!next || begin < next->GetBegin())
                next = c.get();
        }
        // Only the cell that will show there: an earlier one on top of it
        // hides it.
        if (next && p.layer->PictureCellAt(next->GetBegin()) != next) {
            p.tried.insert(next);
            return nullptr;
        }
        return next;
    }

    // Under aheadMutex_: whether frame k of the layer lies in a cut before
    // the key frame the play enters it at: never decoded.
    bool beforeEntry(const Pipe& p, int64_t k) const
    {
        const KerboVECell* cell = p.layer->PictureCellAt(base_ + double(k) / fps_);
        const auto e = cell ? p.entries.find(cell) : p.entries.end();
        return e != p.entries.end() && k < e->second;
    }

    // Under aheadMutex_: the frame a fetch of frame k goes on to where a
    // layer with no frame ready shows a cut entered at its key frame
    // after k; else k.
    int64_t enteredAt(int64_t k) const
    {
        const double t = base_ + double(k) / fps_;
        int64_t to = k;
        for (const auto& p : pipes_) {
            if (!p->ready.empty())
                continue;
            const KerboVECell* cell = p->layer->PictureCellAt(t);
            if (const auto e = cell ? p->entries.find(cell) : p->entries.end(); e != p->entries.end())
                to = std::max(to, e->second);
        }
        const int64_t last = std::max<int64_t>(0, int64_t(std::ceil((end_ - base_) * fps_ - 1e-6)) - 1);
        return std::min(to, std::max(k, last));
    }

    // Under aheadMutex_: the frames from consumed_ to k are left out.
    void leaveOutUpTo(int64_t k)
    {
        if (k <= consumed_)
            return;
        const int64_t skipped = k - consumed_;
        consumed_ = k;
        for (auto& p : pipes_) {
            // The queue's front is frame consumed_ before the skip; a
            // decode of an earlier frame in progress is not queued.
            const int64_t drop = std::min<int64_t>(skipped, int64_t(p->ready.size()));
            p->ready.erase(p->ready.begin(), p->ready.begin() + drop);
            p->nextK = std::max(p->nextK, k);
        }
        wakeLayers();
    }

    // Under aheadMutex_: the frames a decoder opened at `source` decodes
    // from the key frame before it (of a stream at `rate`), or -1 when no
    // key frame comes before it.
    static double framesFromKey(const std::vector<double>& keys, double source, double rate)
    {
        const auto after = std::upper_bound(keys.begin(), keys.end(), source + 1e-6);
        if (after == keys.begin())
            return -1;
        return std::max(0.0, source - *std::prev(after)) * rate;
    }

    // Under aheadMutex_: the frame at which the play is to enter the video
    // cell with these key frames (of a stream at `rate`): -1 for its first
    // frame, which the preroll then decodes from the key frame before the
    // cut; the frame of its first key frame inside the cut where that
    // decode would not end before the play reaches the cut (the machine
    // cannot keep up), so that the frames the clock will have passed are
    // not decoded only to be left out.
    int64_t entryFrame(const Pipe& p, const KerboVECell& cell, const std::vector<double>& keys, double rate) const
    {
        return entryFrom(p, cell, keys, rate, int64_t(std::ceil((cell.GetBegin() - base_) * fps_ - 1e-6)));
    }

    // Under aheadMutex_: what a video frame's decode is reckoned to take.
    double frameCost(const Pipe& p) const
    {
        return std::max(p.frameSeconds, std::chrono::duration<double>(times_.leastFrameCost).count());
    }

    // Under aheadMutex_: the same for a cell entered at frame `first` (a
    // layer that reaches a cut its preroll did not open), or -1.
    int64_t entryFrom(const Pipe& p, const KerboVECell& cell, const std::vector<double>& keys, double rate,
                      int64_t first) const
    {
        const double begin = cell.GetBegin();
        const double at = base_ + double(first) / fps_;
        const double source = cell.SourceTimeAt(at) + 1e-7;
        const double before = framesFromKey(keys, source, rate > 0 ? rate : fps_);
        if (before <= 0.5)
            return -1; // the cut begins on its key frame, or before any
        const double cost = p.firstSeconds + before * frameCost(p);
        const double slack = at - (base_ + double(consumed_) / fps_);
        if (cost <= slack)
            return -1;
        const auto next = std::upper_bound(keys.begin(), keys.end(), source + 1e-6);
        if (next == keys.end())
            return -1;
        const double speed = cell.GetSpeed() > 0 && std::isfinite(cell.GetSpeed()) ? cell.GetSpeed() : 1.0;
        const double guess = at + (*next - source) / speed;
        const double end = begin + cell.GetDuration();
        // Only a key frame inside the cut, not far on, where the clip runs
        // on without a frozen stretch.
        if (guess - at > kMostKeyFrameLead || guess >= std::min(end, end_) - 1.0 / fps_
            || cell.SourceTimeAt(guess + 1e-7) < *next - 1e-6)
            return -1;
        return int64_t(std::ceil((guess - base_) * fps_ - 1e-6));
    }

    // Under aheadMutex_: the first frame from frame k on that every layer
    // showing a video there reaches without decoding a frame before it: k,
    // or the next key frame of its clip, or the first frame of the cut
    // after it, as far as kMostKeyFrameLead on; k when a layer's key
    // frames are not known yet.
    int64_t cheapestFrameFrom(int64_t k) const
    {
        const double t = base_ + double(k) / fps_;
        double to = t;
        for (const auto& p : pipes_) {
            KerboVECell* cell = p->layer->PictureCellAt(t);
            if (!cell || !showsVideo(*cell))
                continue;
            const auto known = p->keys.find(cell);
            if (known == p->keys.end())
                return k;
            const double source = cell->SourceTimeAt(t) + 1e-7;
            const std::vector<double>& keys = known->second;
            const auto next = std::lower_bound(keys.begin(), keys.end(), source - 1e-6);
            const double end = cell->GetBegin() + cell->GetDuration();
            double at = end; // no key frame before the cut: its next clip's first frame
            if (next != keys.end() && std::abs(*next - source) < 1e-6) {
                at = t;
            } else if (next != keys.end()) {
                const double speed = cell->GetSpeed() > 0 && std::isfinite(cell->GetSpeed()) ? cell->GetSpeed() : 1.0;
                const double guess = t + (*next - source) / speed;
                // Only where the clip runs on without a frozen stretch.
                if (guess < end && cell->SourceTimeAt(guess + 1e-7) >= *next - 1e-6)
                    at = std::min(end, guess);
                else if (guess < end)
                    return k;
            }
            to = std::max(to, at);
        }
        if (to - t > kMostKeyFrameLead || to <= t)
            return k;
        return std::max(k, int64_t(std::ceil((to - base_) * fps_ - 1e-6)));
    }

    double endOf(const KerboVELayerPlayOption& option) const
    {
        const double end = compositionEnd(option);
        return playLength_ > 0 ? std::min(end, playLength_) : end;
    }

    // Under aheadMutex_: the pipes start again at frame 0 of the position.
    void restartPipes()
    {
        ++generation_;
        consumed_ = 0;
        restingSince_ = 0;
        playing_.set(false);
        for (auto& p : pipes_) {
            p->ready.clear();
            p->nextK = 0;
            p->tried.clear();
            p->entries.clear();
            p->dormant = true;
        }
        // A seek starts from rest: a play after it opens the shelf again.
        if (shelf_)
            shelf_->setOpen(false);
        wakeLayers();
    }

    enum class Pick { Go, Again, Stop };
    // Under a fetch: whether work picked at `generation` is still wanted
    // (Again after a seek or an open, Stop when closing); when it is and
    // `from` is given, the cells its preroll opened meanwhile go to `taken`.
    Pick stillPicked(uint64_t generation, Pipe* from = nullptr,
                     std::vector<std::unique_ptr<CellPictureDecoder>>* taken = nullptr)
    {
        std::lock_guard<std::mutex> lock(aheadMutex_);
        if (stopping_)
            return Pick::Stop;
        if (generation != generation_)
            return Pick::Again;
        if (from && taken)
            taken->swap(from->prepared);
        return Pick::Go;
    }

    // The preroll thread of a layer: opens the clip after each cut ahead
    // of the layer thread, with a decoder of its own that the layer thread
    // takes over.
    void prerollAhead(Pipe& p)
    {
        for (;;) {
            uint64_t generation = 0;
            KerboVECell* cell = nullptr;
            {
                std::unique_lock<std::mutex> lock(aheadMutex_);
                const bool picked = ahead_.wait_for(lock, times_.rest, [&] {
                    if (stopping_ || (cell = nextToPrepare(p)) != nullptr)
                        return true;
                    p.prerollIdleAt = changes_;
                    return false;
                });
                if (!picked)
                    continue;
                if (stopping_)
                    return;
                p.tried.insert(cell);
                p.opening = cell;
                generation = generation_;
            }
            std::unique_ptr<CellPictureDecoder> decoder;
            std::vector<double> keys;
            bool learned = false;
            double took = -1, before = -1;
            {
                PlayerGate::Fetch fetch(gate_);
                const Pick pick = stillPicked(generation);
                if (pick == Pick::Go) {
                    decoder = makeDecoder(p);
                    ++decodesStarted_;
                    double target = cell->GetBegin();
                    // A video's key frames are known once it is open: where
                    // the play enters the cut follows from them.
                    const double rate = decoder->open(cell, target) ? decoder->frameRateOf(cell) : 0;
                    if (rate > 0 && decoder->keyFramesOf(cell, &keys)) {
                        learned = true;
                        std::lock_guard<std::mutex> lock(aheadMutex_);
                        if (generation == generation_) {
                            if (const int64_t entry = entryFrame(p, *cell, keys, rate); entry >= 0) {
                                p.entries[cell] = entry;
                                target = base_ + double(entry) / fps_;
                                wakeLayers(); // a fetch waiting at the cut goes on to it
                            }
                            before = framesFromKey(keys, cell->SourceTimeAt(target) + 1e-7, rate);
                        }
                    }
                    const auto began = std::chrono::steady_clock::now();
                    (void)decoder->picture(cell, target, false);
                    took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                    // An interrupted decoder is somewhere unknown: the layer
                    // thread opens the cell itself.
                    if (gate_.cancelled() || decoder->openCells() == 0)
                        decoder.reset();
                }
            }
            std::lock_guard<std::mutex> lock(aheadMutex_);
            p.opening = nullptr;
            if (learned && decoder && before >= 0) {
                const double first = std::max(0.0, took - before * p.frameSeconds);
                p.firstSeconds = p.firstSeconds > 0 ? (p.firstSeconds + first) / 2 : first;
            }
            if (learned)
                p.keys.emplace(cell, std::move(keys));
            // A rest meanwhile wants no clip open ahead.
            if (decoder && generation == generation_ && !stopping_ && consumed_ >= restingSince_ + kPlayingFrames)
                p.prepared.push_back(std::move(decoder));
            wakeLayers(); // a layer thread waiting for the cell
            if (stopping_)
                return;
        }
    }

    void decodeAhead(Pipe& p)
    {
        for (;;) {
            uint64_t generation = 0;
            int64_t k = 0;
            double t = 0, next = 0;
            bool playing = false;
            const KerboVECell* shown = nullptr; // whose key frames are to learn
            {
                std::unique_lock<std::mutex> lock(aheadMutex_);
                const auto wanted = [&] {
                    if (stopping_ || p.shed)
                        return true;
                    const double at = base_ + double(p.nextK) / fps_;
                    if (!p.dormant && p.nextK < consumed_ + kAheadFrames && at < end_ - 1e-9
                        && !(p.opening && p.layer->PictureCellAt(at) == p.opening) && !beforeEntry(p, p.nextK))
                        return true;
                    p.layerIdleAt = changes_;
                    return false;
                };
                // The decoder is this thread's own.
                if (p.decoder->openCells() == 0 && p.ready.empty()) {
                    // Nothing to let go of: the bound only has the thread
                    // look again.
                    if (!ahead_.wait_for(lock, times_.rest, wanted))
                        continue;
                } else if (!ahead_.wait_for(lock, times_.rest, wanted)) {
                    // A resting player left alone lets its layers' decoders
                    // and the frames they decoded ahead go too: a stopped
                    // preview then holds no more than the picture it shows,
                    // and the next frame is decoded again from its clip.
                    // Not while a fetch waits for the other layers: only a
                    // fetch wakes a dormant layer, and this one would never
                    // give it its frame.
                    if (consumed_ < restingSince_ + kPlayingFrames && fetchesWaiting_ == 0) {
                        std::deque<Decoded> dropped;
                        dropped.swap(p.ready);
                        p.nextK = consumed_;
                        p.dormant = true;
                        lock.unlock();
                        dropped.clear();
                        p.decoder->clear();
                        platform::ReturnFreedMemory();
                    }
                    ++restWaitsEnded_;
                    continue;
                }
                if (stopping_)
                    return;
                if (p.shed) {
                    // What it took over from the preroll goes too.
                    p.shed = false;
                    const double at = base_ + double(p.nextK) / fps_;
                    lock.unlock();
                    p.decoder->dropSparePictures();
                    p.decoder->dropLaterThan(at);
                    continue;
                }
                generation = generation_;
                k = p.nextK;
                t = base_ + double(k) / fps_;
                next = base_ + double(k + 1) / fps_;
                playing = consumed_ >= restingSince_ + kPlayingFrames;
                shown = p.layer->PictureCellAt(t);
                if (shown && p.keys.count(shown))
                    shown = nullptr; // known already
            }
            // Counted as a fetch: seeks and closes interrupt it and wait for it.
            PlayerGate::Fetch fetch(gate_);
            std::vector<std::unique_ptr<CellPictureDecoder>> prepared;
            if (const Pick pick = stillPicked(generation, &p, &prepared); pick != Pick::Go) {
                if (pick == Pick::Stop)
                    return;
                continue;
            }
            p.decoder->dropEnded(t);
            for (auto& d : prepared)
                p.decoder->takeCells(*d);
            // A cut reached that its preroll did not open (it was busy with
            // another, or a skip came to it): weighed as the preroll
            // weighs one.
            if (KerboVECell* cell = playing ? p.layer->PictureCellAt(t) : nullptr;
                cell && showsVideo(*cell) && !p.decoder->holds(cell) && p.decoder->open(cell, t)) {
                std::vector<double> cellKeys;
                const double rate = p.decoder->frameRateOf(cell);
                if (rate > 0 && p.decoder->keyFramesOf(cell, &cellKeys)) {
                    std::lock_guard<std::mutex> lock(aheadMutex_);
                    // Only where the layer decodes the stream slower than it
                    // plays: else the frames after a late first one come in
                    // time again, and the cut is better shown from there.
                    const int64_t entry = generation == generation_ && p.nextK == k && frameCost(p) * rate > 1.0
                                              ? entryFrom(p, *cell, cellKeys, rate, k)
                                              : -1;
                    p.keys.emplace(cell, std::move(cellKeys));
                    if (entry > k) {
                        p.entries[cell] = entry;
                        wakeLayers(); // the fetch waiting for frame k goes on to it
                        continue;
                    }
                }
            }
            Decoded d;
            ++decodesStarted_;
            const auto began = std::chrono::steady_clock::now();
            d.missing = !p.decoder->layerAt(*p.layer, t, &d.sample, &d.mask);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            if (gate_.cancelled()) {
                p.decoder->clear(); // interrupted decoders are somewhere unknown
                p.lastK = -1;
                continue;
            }
            const KerboVECell* decodedCell = p.layer->PictureCellAt(t);
            const bool onwards = decodedCell && decodedCell == p.lastCell && k == p.lastK + 1 && showsVideo(*decodedCell);
            p.lastK = k;
            p.lastCell = decodedCell;
            std::vector<double> keys;
            const bool learned = shown && p.decoder->keyFramesOf(shown, &keys);
            // A play that leaves a cut with this frame lets its decoder go
            // to the shelf now, before the frame wakes the preroll for the
            // cut after the next one: there it is taken over rather than
            // kept beside a new one for a cut's length.
            if (playing)
                p.decoder->dropEnded(next);
            std::lock_guard<std::mutex> lock(aheadMutex_);
            if (learned)
                p.keys.emplace(shown, std::move(keys));
            if (onwards)
                p.frameSeconds = p.frameSeconds > 0 ? 0.8 * p.frameSeconds + 0.2 * took : took;
            if (generation == generation_ && p.nextK == k) {
                p.ready.push_back(std::move(d));
                ++p.nextK;
                wakeLayers(); // the caller, and the preroll further on
            }
        }
    }

    // Under lifeMutex_.
    void closeAll()
    {
        std::vector<std::thread> threads;
        {
            PlayerGate::Exclusive only(gate_);
            std::scoped_lock lock(audioMutex_, aheadMutex_);
            stopping_ = true;
            open_ = false;
            playing_.set(false);
            ++generation_;
            for (auto& p : pipes_) {
                threads.push_back(std::move(p->thread));
                threads.push_back(std::move(p->prerollThread));
            }
            wakeLayers();
            mixer_.reset();
            option_ = {};
            if (shelf_)
                shelf_->setOpen(false);
        }
        // Outside the exclusive call, so that threads waiting to decode can
        // see the stop; a decode in progress was interrupted.
        for (auto& t : threads)
            if (t.joinable())
                t.join();
        std::lock_guard<std::mutex> lock(aheadMutex_);
        pipes_.clear();
        shelf_.reset();
        base_ = 0;
        consumed_ = 0;
        nextSample_ = 0;
    }

    const StillPictureDecode stillDecode_;
    const TimelinePlayerTimes times_;
    PlayerGate gate_;
    std::mutex lifeMutex_; // held through open and close, joins included
    KerboVERef<KerboVELayerPlayOption> option_; // changed under the gate, audioMutex_ and aheadMutex_
    double playLength_ = 0;                     // changed under the gate

    std::mutex videoMutex_; // one video caller at a time
    mutable std::mutex aheadMutex_; // guards the fields below and the pipes' queues
    std::condition_variable ahead_;
    std::vector<std::unique_ptr<Pipe>> pipes_;
    bool open_ = false;
    bool stopping_ = false;
    uint64_t generation_ = 0; // moves at every seek, open and close
    double fps_ = 30;
    // The decoders' settings, for the preroll's own.
    int boxW_ = kBoxSide, boxH_ = kBoxSide;
    float proxy_ = 1.0f;
    int videoLayers_ = 1; // layers with a video cell, decoding side by side
    std::shared_ptr<StillPictureCache> stills_;
    // The layers' decoders of ended cuts, for the cuts after them while a
    // play goes on: made by the open before the layers' threads start,
    // let go by the close after they end.
    std::shared_ptr<DecoderShelf> shelf_;
    double base_ = 0;
    double end_ = 0;
    int64_t consumed_ = 0; // frames handed out since the seek
    int64_t restingSince_ = 0; // consumed_ at the last rest (0 after a seek)
    int fetchesWaiting_ = 0;   // video fetches waiting for the layers' frames
    PlayingMark playing_;      // set under aheadMutex_
    std::uint64_t changes_ = 0; // under aheadMutex_: calls that may have given the layers' threads work
    std::atomic<std::uint64_t> decodesStarted_{0};
    std::atomic<std::uint64_t> restWaitsEnded_{0};
    std::atomic<std::uint64_t> fetchesTimedOut_{0};
    std::atomic<std::uint64_t> fetchesGivenUp_{0};

    std::mutex audioMutex_; // guards mixer_, nextSample_, mixed_
    std::unique_ptr<TimelineAudioMixer> mixer_;
    int64_t nextSample_ = 0;
    std::vector<float> mixed_;
};

} // namespace

KerboVEPlayer* CreateTimelinePlayer(StillPictureDecode stillDecode, TimelinePlayerTimes times)
{
    return new TimelinePlayer(std::move(stillDecode), times);
}

} // namespace KerboVE
