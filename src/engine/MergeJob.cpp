#include "engine/CellPictureDecoder.h"
#include "engine/JobContext.h"
#include "engine/KerboVEOptions.h"
#include "engine/OutputFile.h"
#include "engine/TimelineAudioMixer.h"
#include "engine/VideoFrameReader.h"
#include "platform/LargeBlockMemory.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace KerboVE {

namespace {

double timelineEnd(const KerboVELayerList& layers)
{
    double end = 0;
    for (const auto& l : layers.GetLayers()) {
        end = std::max(end, l->GetDuration());
        for (const auto& c : l->GetCells())
            end = std::max(end, c->GetBegin() + c->GetDuration());
    }
    return end;
}

// Frames of about 4K and more: their decoders get fewer threads, and the
// heaps their threads free into are worth giving back as the run goes.
bool largeFrames(int width, int height)
{
    constexpr std::int64_t k4K = std::int64_t(3840) * 2160;
    return std::int64_t(width) * height * 4 >= k4K * 3;
}

// What a decoder opened ahead of its cut may hold with its threads, beside
// the decoder of the cut before: a 4K 10-bit stream keeps two threads (the
// produce of 4K phone cuts peaked about 170 MB above one decoder's, not
// 300 MB with three), an 8-bit 4K one the produce's own two.
constexpr std::int64_t kAheadDecoderBytes = std::int64_t(300) << 20;

// A decoder gives its first frame only once each of its frame threads
// has one: one per core held the first frame, and each clip's opening,
// back long enough to leave the encoder waiting.  Four keep well ahead of
// the encoder's pace up to 1440p; a 4K encoder goes at a quarter of
// 1080p's, two keep ahead of it, and each thread fewer holds a picture or
// two fewer (13 MB each at 4K).
int produceDecoderThreads(int width, int height)
{
    return std::min(platform::usableProcessors(), largeFrames(width, height) ? 2 : 4);
}

} // namespace

std::size_t composedFramesWaiting(int width, int height)
{
    // About 64 MB of 32-bit frames with the one being composed (seven
    // waiting at 1080p, a quarter second at 30 fps), never more than
    // twelve.  No floor above one: at 4K a waiting frame holds its decoded
    // planes as well (45 MB), and x264 keeps dozens of frames of its own
    // ahead, so one frame waiting keeps its threads fed.
    constexpr std::int64_t kBytes = std::int64_t(64) << 20;
    const std::int64_t frame = std::int64_t(std::max(1, width)) * std::max(1, height) * 4;
    return std::size_t(std::clamp<std::int64_t>(kBytes / frame - 1, 1, 12));
}

namespace {

using Layers = std::vector<KerboVERef<KerboVELayer>>;

// The part of the timeline the produce covers: from its start, its length
// or else up to the timeline's end.  False when that is empty.
bool produceRange(KerboVELayerMergeOption& option, double* start, double* length)
{
    *start = std::max(0.0, std::isfinite(option.GetStart()) ? option.GetStart() : 0.0);
    *length = std::isfinite(option.GetLength()) ? option.GetLength() : 0.0;
    if (*length <= 0)
        *length = (option.GetDuration() > 0 ? option.GetDuration() : timelineEnd(option)) - *start;
    return *length > 0;
}

VideoOutputSettings videoSettingsOf(KerboVELayerMergeOption& option, KerboVEVideoStreamInfo& vinfo)
{
    VideoOutputSettings vs;
    vs.codecId = vinfo.GetCodec();
    vs.width = vinfo.GetDisplayWidth() > 0 ? vinfo.GetDisplayWidth()
               : vinfo.GetWidth() > 0      ? vinfo.GetWidth()
                                           : option.GetWidth();
    vs.height = vinfo.GetDisplayHeight() > 0 ? vinfo.GetDisplayHeight()
                : vinfo.GetHeight() > 0      ? vinfo.GetHeight()
                                             : option.GetHeight();
    vs.frameRate = vinfo.GetFrameRate() > 0 ? vinfo.GetFrameRate() : option.GetFrameRate();
    if (!(vs.frameRate >= 1 && vs.frameRate <= 240))
        vs.frameRate = 30;
    vs.bitRate = vinfo.GetBitRate();
    vs.parameter = vinfo.GetCodecParameter();
    vs.useGpu = option.GetUseGpu();
    vs.gpuType = option.GetGpuType();
    return vs;
}

AudioOutputSettings audioSettingsOf(KerboVEAudioStreamInfo& ainfo)
{
    AudioOutputSettings as;
    as.codecId = ainfo.GetCodec();
    as.sampleRate = ainfo.GetSampleRate();
    as.channels = ainfo.GetChannels();
    as.bitRate = ainfo.GetBitRate();
    return as;
}

// The timeline's sound for the output, mixed and written in blocks up to
// the sample asked for: by the encoder's thread after each frame, then by
// the job for what is left.
class ProduceSound {
public:
    ProduceSound(KerboVELayerMergeOption& option, OutputFile& out, double start, double length)
        : out_(out), rate_(out.audioRate()), total_(out.hasAudio() ? int64_t(std::llround(length * rate_)) : 0)
    {
        if (out.hasAudio())
            mixer_ = std::make_unique<TimelineAudioMixer>(option, rate_, out.audioChannels(), start);
    }

    bool present() const { return mixer_ != nullptr; }
    int rate() const { return rate_; }
    int64_t done() const { return done_; }
    int64_t total() const { return total_; }

    bool writeUpTo(int64_t until, std::string* error)
    {
        until = std::min(until, total_);
        while (done_ < until) {
            const int n = int(std::min<int64_t>(4096, until - done_));
            mixer_->mix(done_, n, &mixed_);
            if (!out_.writeAudio(mixed_.data(), n, error))
                return false;
            done_ += n;
        }
        return true;
    }

private:
    OutputFile& out_;
    const int rate_;
    const int64_t total_;
    std::unique_ptr<TimelineAudioMixer> mixer_;
    int64_t done_ = 0;
    std::vector<float> mixed_;
};

// The settings of the produce's decoder of the layers' pictures.
void setUpProduceDecoder(CellPictureDecoder& decoder, const OutputFile& out, const KerboVEFrameCallback& cb,
                         int composeW, int composeH)
{
    decoder.setDecoderThreads(produceDecoderThreads(composeW, composeH));
    decoder.setDecoderBytes(kCellDecoderBytes);
    decoder.setKeepSourcePlanes(out.takesYuv420());
    // The compositor pays the rows it draws on; the encoder takes the
    // planes of all others.
    decoder.setOweRows(out.takesYuv420() && cb.function);
    decoder.setKeepSparePictures(false);
    // A compositor that draws the stills at the size it draws them needs
    // no full-size decode of each photo here as well.
    decoder.setSkipStills(cb.function && cb.drawsStills);
}

// The pictures of one output frame.
struct FramePictures {
    std::vector<KerboVERef<KerboVEMediaSample>> samples, masks;
};

// The pictures of each output frame, decoded on a thread of their own one
// frame ahead while the job composes and encodes the frame before.  One
// thread decodes for the whole produce: with a thread started for each
// frame (its start, its end, its stack's pages each time) a 1080p produce
// took some 2 % longer.  It decodes a frame only once the one before is
// taken, so no more pictures are held than one frame ahead.
class FramesDecodedAhead {
public:
    FramesDecodedAhead(CellPictureDecoder& decoder, std::shared_ptr<DecoderShelf> shelf, const Layers& layers,
                       double start, double fps, int64_t frames, int composeW, int composeH)
        : decoder_(decoder), shelf_(std::move(shelf)), layers_(layers), start_(start), fps_(fps), frames_(frames),
          composeW_(composeW), composeH_(composeH)
    {
        if (frames_ > 0)
            thread_ = std::thread([this] { run(); });
    }

    // Every way out ends the decoding first: it reads the decoders, the
    // cut opened ahead and the layers of this frame.
    ~FramesDecodedAhead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    FramesDecodedAhead(const FramesDecodedAhead&) = delete;
    FramesDecodedAhead& operator=(const FramesDecodedAhead&) = delete;

    // The next frame's pictures.  After the cells opened ahead: waiting for
    // the frame's decode waits for the opening it may have begun.
    FramePictures take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_; });
        if (error_)
            std::rethrow_exception(error_);
        FramePictures p = std::move(next_);
        next_ = FramePictures();
        ready_ = false;
        lock.unlock();
        changed_.notify_all();
        return p;
    }

private:
    // The video cells that begin at the next cut are opened on a thread of
    // their own while the cells before it decode: a cut inside a file
    // decodes from the key frame before its first frame, which cost each
    // cut of a second almost a second's decoding of its own with the
    // decoders of the frames around it waiting.  A decoder more is open
    // meanwhile, held to a little less (kAheadDecoderBytes).
    struct OpenedAhead {
        int64_t frame = -1; // the first frame of the cut
        std::future<std::unique_ptr<CellPictureDecoder>> cells;
    };

    void openNextCut(int64_t n)
    {
        const double t = start_ + double(n) / fps_;
        double next = std::numeric_limits<double>::infinity();
        for (const auto& l : layers_)
            for (const auto& c : l->GetCells())
                if (c->GetBegin() > t + 1e-9)
                    next = std::min(next, c->GetBegin());
        const int64_t m = std::isfinite(next) ? int64_t(std::ceil((next - start_) * fps_ - 1e-6)) : frames_;
        // No cut opens from here on: the decoders of the cuts still to end
        // have no taker and go as they end.
        if (m >= frames_)
            shelf_->setOpen(false);
        if (m <= n || m >= frames_)
            return;
        const double tm = start_ + double(m) / fps_;
        std::vector<KerboVERef<KerboVECell>> cells;
        for (const auto& l : layers_) {
            KerboVECell* cell = l->PictureCellAt(tm);
            if (cell && cell != l->PictureCellAt(t) && cell->GetCellMedia()
                && cell->GetCellMedia()->GetMediaType() != CellMediaType::StillPicture)
                cells.push_back(KerboVERef<KerboVECell>::share(cell));
        }
        if (cells.empty())
            return;
        auto ahead = std::make_unique<CellPictureDecoder>(composeW_, composeH_);
        ahead->setSettingsOf(decoder_);
        ahead->setDecoderBytes(std::min(kAheadDecoderBytes, kCellDecoderBytes));
        opened_.frame = m;
        opened_.cells = std::async(std::launch::async, [ahead = std::move(ahead), cells, tm, shelf = shelf_]() mutable {
            for (const KerboVERef<KerboVECell>& cell : cells)
                (void)ahead->picture(cell.get(), tm, false);
            // The decoder of the cut that ended, where the opening did not
            // take it (a stream unlike the next cut's, as between a phone's
            // HLG and 60-fps clips), would be let go at the next cut: it
            // goes now, not after holding its frames beside the two
            // decoders at work for a cut's length.
            shelf->clear();
            return std::move(ahead);
        });
    }

    FramePictures decodeFrame(int64_t n)
    {
        const double t = start_ + double(n) / fps_;
        if (opened_.cells.valid() && n >= opened_.frame) {
            std::unique_ptr<CellPictureDecoder> cells = opened_.cells.get();
            // What the cut's opening did not take would wait for nothing
            // but the next cut of a file alike, holding its frames: the
            // cut ending now gives the decoder the next opening takes.
            shelf_->clear();
            decoder_.dropEnded(t);
            decoder_.takeCells(*cells);
        } else {
            decoder_.dropEnded(t);
        }
        if (!opened_.cells.valid())
            openNextCut(n);
        FramePictures p;
        decoder_.frameAt(layers_, t, &p.samples, &p.masks);
        return p;
    }

    void run()
    {
        for (int64_t n = 0; n < frames_; ++n) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !ready_; });
                if (stop_)
                    return;
            }
            FramePictures p;
            std::exception_ptr error;
            try {
                p = decodeFrame(n);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                next_ = std::move(p);
                ready_ = true;
                error_ = error;
            }
            changed_.notify_all();
            if (error)
                return;
        }
    }

    CellPictureDecoder& decoder_;
    const std::shared_ptr<DecoderShelf> shelf_;
    const Layers& layers_;
    const double start_, fps_;
    const int64_t frames_;
    const int composeW_, composeH_;
    OpenedAhead opened_; // the decoding thread's only
    std::mutex mutex_;   // guards next_, ready_, stop_, error_
    std::condition_variable changed_;
    FramePictures next_;
    bool ready_ = false, stop_ = false;
    std::exception_ptr error_;
    std::thread thread_; // last: started once the rest is made
};

// Composed frames go to the encoder on a thread of their own: the colour
// conversion, the encoder's intake and the sound of frame n run while
// frame n + 1 is composed.  A few frames at most wait, in order.
class FramesEncodedBehind {
public:
    FramesEncodedBehind(OutputFile& out, ProduceSound& sound, double fps, int64_t frames, int composeW, int composeH)
        : out_(out), sound_(sound), fps_(fps), waitingBound_(composedFramesWaiting(composeW, composeH)),
          returnsFreed_(largeFrames(composeW, composeH))
    {
        if (frames > 0)
            thread_ = std::thread([this] { run(); });
    }

    // Every way out of the job ends the encoder first; frames still waiting
    // are dropped unless the frames were all handed over (finish).
    ~FramesEncodedBehind() { stop(false); }

    FramesEncodedBehind(const FramesEncodedBehind&) = delete;
    FramesEncodedBehind& operator=(const FramesEncodedBehind&) = delete;

    // Queues the frame behind those waiting, once there is room; false when
    // the encoder has failed.
    bool push(KerboVERef<KerboVEMediaSample> picture, int64_t n)
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return failed_ || waiting_.size() < waitingBound_; });
            if (failed_)
                return false;
            waiting_.push_back({std::move(picture), n});
        }
        changed_.notify_all();
        return true;
    }

    // Encodes what waits and ends the thread; false with *error when the
    // encoder failed.
    bool finish(std::string* error)
    {
        stop(true);
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_)
            *error = error_;
        return !failed_;
    }

private:
    struct Composed {
        KerboVERef<KerboVEMediaSample> picture;
        int64_t n = 0;
    };

    void stop(bool drain)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!drain)
                waiting_.clear();
            noMore_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void run()
    {
        for (;;) {
            Composed c;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return noMore_ || !waiting_.empty(); });
                if (waiting_.empty())
                    return;
                c = std::move(waiting_.front());
                waiting_.pop_front();
            }
            changed_.notify_all();
            std::string error;
            bool ok = out_.writeVideo(*c.picture, c.n, &error);
            c.picture = KerboVERef<KerboVEMediaSample>();
            // The decoders' and the encoder's threads free their small
            // blocks into heaps of their own, which keep the pages: given
            // back every third of a second, some 70 MB less at 4K.  Below
            // that they keep a few megabytes, and each return cost the
            // encoder's threads those pages faulted in again (huge pages,
            // zeroed), some 3 % of a 1080p produce.
            if (returnsFreed_ && c.n % 10 == 9)
                platform::ReturnFreedMemory();
            if (ok && sound_.present())
                ok = sound_.writeUpTo(int64_t(std::llround(double(c.n + 1) / fps_ * sound_.rate())), &error);
            if (!ok) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    failed_ = true;
                    error_ = error;
                    waiting_.clear();
                }
                changed_.notify_all();
                return;
            }
        }
    }

    OutputFile& out_;
    ProduceSound& sound_;
    const double fps_;
    const std::size_t waitingBound_;
    const bool returnsFreed_;
    std::mutex mutex_; // guards waiting_, noMore_, failed_, error_
    std::condition_variable changed_;
    std::deque<Composed> waiting_;
    bool noMore_ = false;
    bool failed_ = false;
    std::string error_;
    std::thread thread_; // last: started once the rest is made
};

// Output frame n from its layers' pictures: the compositor's, or without
// one the top picture (black when there is none).  Null when the
// compositor failed or there was no memory, with *why.
KerboVERef<KerboVEMediaSample> composeFrame(JobContext& job, const KerboVEFrameCallback& cb, const Layers& layers,
                                            const FramePictures& pictures, int64_t n, double t, int composeW,
                                            int composeH, KerboVEFrameInput& input,
                                            KerboVERef<KerboVEMediaSample>& black, std::string* why)
{
    input.samples.assign(layers.size(), nullptr);
    input.masks.assign(layers.size(), nullptr);
    input.time = t;
    bool any = false;
    for (size_t i = 0; i < layers.size(); ++i) {
        input.samples[i] = pictures.samples[i].get();
        input.masks[i] = pictures.masks[i].get();
        any = any || input.samples[i];
    }
    KerboVERef<KerboVEMediaSample> composed;
    if (cb.function) {
        KerboVEMediaSample* produced = nullptr;
        const int rc = cb.function(job.model, &produced, &input, composeW, composeH, cb.context);
        composed = KerboVERef<KerboVEMediaSample>::adopt(produced);
        if (rc != 0 || !composed) {
            *why = "composing frame " + std::to_string(n) + " failed";
            return KerboVERef<KerboVEMediaSample>();
        }
        return composed;
    }
    // Without a compositor the top picture is the frame.
    for (size_t i = layers.size(); i-- > 0 && !composed;)
        if (input.samples[i])
            composed = KerboVERef<KerboVEMediaSample>::share(input.samples[i]);
    if (!any || !composed) {
        if (!black) {
            black = KerboVERef<KerboVEMediaSample>::adopt(KerboVEMediaSample::makePicture(composeW, composeH, 32, false));
            if (!black) {
                *why = "out of memory";
                return KerboVERef<KerboVEMediaSample>();
            }
        }
        composed = black;
    }
    return composed;
}

} // namespace

JobStatus::Enum runMergeJob(KerboVELayerMergeOption& option, JobContext& job)
{
    KerboVEVideoStreamInfo* vinfo = option.GetVideoInfo();
    KerboVEAudioStreamInfo* ainfo = option.GetAudioInfo();
    if (!vinfo && !ainfo)
        return job.fail("the produce has neither a picture nor sound");
    double start = 0, length = 0;
    if (!produceRange(option, &start, &length))
        return job.fail("the produce range is empty");

    const VideoOutputSettings vs = vinfo ? videoSettingsOf(option, *vinfo) : VideoOutputSettings();
    const AudioOutputSettings as = ainfo ? audioSettingsOf(*ainfo) : AudioOutputSettings();
    OutputFile out;
    if (!out.open(option.GetOutputPath(), vinfo ? &vs : nullptr, ainfo ? &as : nullptr, &job.error))
        return JobStatus::Failed;

    const int composeW = option.GetWidth() > 0 ? option.GetWidth() : out.videoWidth();
    const int composeH = option.GetHeight() > 0 ? option.GetHeight() : out.videoHeight();
    const double fps = av_q2d(out.frameRate());
    const int64_t frames = out.hasVideo() ? std::max<int64_t>(1, int64_t(std::ceil(length * fps - 1e-6))) : 0;
    ProduceSound sound(option, out, start, length);

    const Layers& layers = option.GetLayers();
    const KerboVEFrameCallback& cb = option.GetFrameCallback();
    CellPictureDecoder decoder(composeW, composeH);
    setUpProduceDecoder(decoder, out, cb, composeW, composeH);
    // The decoder of a cut that ended is taken by the cut opened next, as
    // in a play: a timeline cutting between a phone's 4K clips opened a
    // decoder at each cut, whose frame buffers (zeroed, faulted in afresh)
    // kept the kernel busy for a twelfth of an HLG produce's processor time.
    const auto shelf =
        std::make_shared<DecoderShelf>(std::max<std::size_t>(1, layers.size()), DecoderShelf::Miss::LetGo);
    decoder.setDecoderShelf(shelf);
    KerboVERef<KerboVEMediaSample> black;
    KerboVEFrameInput input;

    FramesDecodedAhead decoded(decoder, shelf, layers, start, fps, frames, composeW, composeH);
    FramesEncodedBehind encoded(out, sound, fps, frames, composeW, composeH);
    for (int64_t n = 0; n < frames; ++n) {
        const double t = start + double(n) / fps;
        const FramePictures pictures = decoded.take();
        if (job.shouldStop())
            return JobStatus::Cancelled;
        std::string why;
        KerboVERef<KerboVEMediaSample> composed =
            composeFrame(job, cb, layers, pictures, n, t, composeW, composeH, input, black, &why);
        if (!composed)
            return job.fail(why);
        if (!encoded.push(std::move(composed), n))
            break;
        job.progress(double(n + 1), double(frames));
    }
    std::string encodeError;
    if (!encoded.finish(&encodeError))
        return job.fail(encodeError);
    if (sound.present()) {
        while (sound.done() < sound.total()) {
            if (job.shouldStop())
                return JobStatus::Cancelled;
            if (!sound.writeUpTo(sound.done() + sound.rate() / 2, &job.error))
                return JobStatus::Failed;
            if (!out.hasVideo())
                job.progress(double(sound.done()), double(sound.total()));
        }
    }
    if (job.shouldStop())
        return JobStatus::Cancelled;
    if (!out.finish(&job.error))
        return JobStatus::Failed;
    return JobStatus::Finished;
}

} // namespace KerboVE
