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
#include <functional>
#include <future>
#include <limits>
#include <map>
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

JobStatus::Enum runMergeJob(KerboVELayerMergeOption& option, JobContext& job)
{
    KerboVEVideoStreamInfo* vinfo = option.GetVideoInfo();
    KerboVEAudioStreamInfo* ainfo = option.GetAudioInfo();
    if (!vinfo && !ainfo)
        return job.fail("the produce has neither a picture nor sound");
    const double start = std::max(0.0, std::isfinite(option.GetStart()) ? option.GetStart() : 0.0);
    double length = std::isfinite(option.GetLength()) ? option.GetLength() : 0.0;
    if (length <= 0)
        length = (option.GetDuration() > 0 ? option.GetDuration() : timelineEnd(option)) - start;
    if (!(length > 0))
        return job.fail("the produce range is empty");

    VideoOutputSettings vs;
    if (vinfo) {
        vs.codecId = vinfo->GetCodec();
        vs.width = vinfo->GetDisplayWidth() > 0 ? vinfo->GetDisplayWidth()
                   : vinfo->GetWidth() > 0      ? vinfo->GetWidth()
                                                : option.GetWidth();
        vs.height = vinfo->GetDisplayHeight() > 0 ? vinfo->GetDisplayHeight()
                    : vinfo->GetHeight() > 0      ? vinfo->GetHeight()
                                                  : option.GetHeight();
        vs.frameRate = vinfo->GetFrameRate() > 0 ? vinfo->GetFrameRate() : option.GetFrameRate();
        if (!(vs.frameRate >= 1 && vs.frameRate <= 240))
            vs.frameRate = 30;
        vs.bitRate = vinfo->GetBitRate();
        vs.parameter = vinfo->GetCodecParameter();
        vs.useGpu = option.GetUseGpu();
        vs.gpuType = option.GetGpuType();
    }
    AudioOutputSettings as;
    if (ainfo) {
        as.codecId = ainfo->GetCodec();
        as.sampleRate = ainfo->GetSampleRate();
        as.channels = ainfo->GetChannels();
        as.bitRate = ainfo->GetBitRate();
    }
    OutputFile out;
    if (!out.open(option.GetOutputPath(), vinfo ? &vs : nullptr, ainfo ? &as : nullptr, &job.error))
        return JobStatus::Failed;

    const int composeW = option.GetWidth() > 0 ? option.GetWidth() : out.videoWidth();
    const int composeH = option.GetHeight() > 0 ? option.GetHeight() : out.videoHeight();
    const AVRational rate = out.frameRate();
    const double fps = av_q2d(rate);
    const int64_t frames = out.hasVideo() ? std::max<int64_t>(1, int64_t(std::ceil(length * fps - 1e-6))) : 0;
    const int audioRate = out.audioRate();
    const int64_t audioTotal = out.hasAudio() ? int64_t(std::llround(length * audioRate)) : 0;
    std::unique_ptr<TimelineAudioMixer> mixer;
    if (out.hasAudio())
        mixer = std::make_unique<TimelineAudioMixer>(option, audioRate, out.audioChannels(), start);
    int64_t audioDone = 0;
    std::vector<float> mixed;
    auto writeAudioUpTo = [&](int64_t until, std::string* error) {
        until = std::min(until, audioTotal);
        while (audioDone < until) {
            const int n = int(std::min<int64_t>(4096, until - audioDone));
            mixer->mix(audioDone, n, &mixed);
            if (!out.writeAudio(mixed.data(), n, error))
                return false;
            audioDone += n;
        }
        return true;
    };

    const auto& layers = option.GetLayers();
    const KerboVEFrameCallback& cb = option.GetFrameCallback();
    CellPictureDecoder decoder(composeW, composeH);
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
    // The decoder of a cut that ended is taken by the cut opened next, as
    // in a play: a timeline cutting between a phone's 4K clips opened a
    // decoder at each cut, whose frame buffers (zeroed, faulted in afresh)
    // kept the kernel busy for a twelfth of an HLG produce's processor time.
    const auto shelf = std::make_shared<DecoderShelf>(std::max<std::size_t>(1, layers.size()), DecoderShelf::Miss::LetGo);
    decoder.setDecoderShelf(shelf);
    KerboVERef<KerboVEMediaSample> black;
    KerboVEFrameInput input;

    // The pictures of one output frame, decoded on a helper thread one
    // frame ahead while this thread composes and encodes the frame before.
    struct FramePictures {
        std::vector<KerboVERef<KerboVEMediaSample>> samples, masks;
    };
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
    OpenedAhead opened;
    const auto openNextCut = [&](int64_t n) {
        const double t = start + double(n) / fps;
        double next = std::numeric_limits<double>::infinity();
        for (const auto& l : layers)
            for (const auto& c : l->GetCells())
                if (c->GetBegin() > t + 1e-9)
                    next = std::min(next, c->GetBegin());
        const int64_t m = std::isfinite(next) ? int64_t(std::ceil((next - start) * fps - 1e-6)) : frames;
        // No cut opens from here on: the decoders of the cuts still to end
        // have no taker and go as they end.
        if (m >= frames)
            shelf->setOpen(false);
        if (m <= n || m >= frames)
            return;
        const double tm = start + double(m) / fps;
        std::vector<KerboVERef<KerboVECell>> cells;
        for (const auto& l : layers) {
            KerboVECell* cell = l->PictureCellAt(tm);
            if (cell && cell != l->PictureCellAt(t) && cell->GetCellMedia()
                && cell->GetCellMedia()->GetMediaType() != CellMediaType::StillPicture)
                cells.push_back(KerboVERef<KerboVECell>::share(cell));
        }
        if (cells.empty())
            return;
        auto ahead = std::make_unique<CellPictureDecoder>(composeW, composeH);
        ahead->setSettingsOf(decoder);
        ahead->setDecoderBytes(std::min(kAheadDecoderBytes, kCellDecoderBytes));
        opened.frame = m;
        opened.cells = std::async(std::launch::async, [ahead = std::move(ahead), cells, tm, shelf]() mutable {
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
    };
    auto decodeFrame = [&](int64_t n) {
        const double t = start + double(n) / fps;
        if (opened.cells.valid() && n >= opened.frame) {
            std::unique_ptr<CellPictureDecoder> cells = opened.cells.get();
            // What the cut's opening did not take would wait for nothing
            // but the next cut of a file alike, holding its frames: the
            // cut ending now gives the decoder the next opening takes.
            shelf->clear();
            decoder.dropEnded(t);
            decoder.takeCells(*cells);
        } else {
            decoder.dropEnded(t);
        }
        if (!opened.cells.valid())
            openNextCut(n);
        FramePictures p;
        decoder.frameAt(layers, t, &p.samples, &p.masks);
        return p;
    };
    // One thread decodes the next frame while this one composes the frame
    // before, for the whole produce: with a thread started for each frame
    // (its start, its end, its stack's pages each time) a 1080p produce
    // took some 2 % longer.  It decodes a frame only once the one before
    // is taken, so no more pictures are held than one frame ahead.
    std::mutex aheadMutex; // guards nextPictures, nextReady, stopAhead, aheadError
    std::condition_variable aheadChanged;
    FramePictures nextPictures;
    bool nextReady = false, stopAhead = false;
    std::exception_ptr aheadError;
    std::thread aheadThread;
    if (frames > 0)
        aheadThread = std::thread([&] {
            for (int64_t n = 0; n < frames; ++n) {
                {
                    std::unique_lock<std::mutex> lock(aheadMutex);
                    aheadChanged.wait(lock, [&] { return stopAhead || !nextReady; });
                    if (stopAhead)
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
                    std::lock_guard<std::mutex> lock(aheadMutex);
                    nextPictures = std::move(p);
                    nextReady = true;
                    aheadError = error;
                }
                aheadChanged.notify_all();
                if (error)
                    return;
            }
        });
    // Every way out ends the decoding first: it reads the decoders, the
    // cut opened ahead and the layers of this frame.
    struct StopAhead {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        std::thread& thread;
        ~StopAhead()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            changed.notify_all();
            if (thread.joinable())
                thread.join();
        }
    } stopAheadOnReturn{aheadMutex, aheadChanged, stopAhead, aheadThread};
    // After the cells opened ahead: waiting for the frame's decode waits for
    // the opening it may have begun.
    auto takeDecoded = [&] {
        std::unique_lock<std::mutex> lock(aheadMutex);
        aheadChanged.wait(lock, [&] { return nextReady; });
        if (aheadError)
            std::rethrow_exception(aheadError);
        FramePictures p = std::move(nextPictures);
        nextPictures = FramePictures();
        nextReady = false;
        lock.unlock();
        aheadChanged.notify_all();
        return p;
    };

    // Composed frames go to the encoder on a thread of its own: the colour
    // conversion, the encoder's intake and the sound of frame n run while
    // frame n + 1 is composed here.  A few frames at most wait, in order.
    struct Composed {
        KerboVERef<KerboVEMediaSample> picture;
        int64_t n = 0;
    };
    const std::size_t kWaiting = composedFramesWaiting(composeW, composeH);
    const bool returnsFreed = largeFrames(composeW, composeH);
    std::mutex encodeMutex; // guards waiting, noMore, encodeFailed, encodeError
    std::condition_variable encodeChanged;
    std::deque<Composed> waiting;
    bool noMore = false;
    bool encodeFailed = false;
    std::string encodeError;
    std::thread encoder;
    if (frames > 0)
        encoder = std::thread([&] {
            for (;;) {
                Composed c;
                {
                    std::unique_lock<std::mutex> lock(encodeMutex);
                    encodeChanged.wait(lock, [&] { return noMore || !waiting.empty(); });
                    if (waiting.empty())
                        return;
                    c = std::move(waiting.front());
                    waiting.pop_front();
                }
                encodeChanged.notify_all();
                std::string error;
                bool ok = out.writeVideo(*c.picture, c.n, &error);
                c.picture = KerboVERef<KerboVEMediaSample>();
                // The decoders' and the encoder's threads free their small
                // blocks into heaps of their own, which keep the pages: given
                // back every third of a second, some 70 MB less at 4K.  Below
                // that they keep a few megabytes, and each return cost the
                // encoder's threads those pages faulted in again (huge pages,
                // zeroed), some 3 % of a 1080p produce.
                if (returnsFreed && c.n % 10 == 9)
                    platform::ReturnFreedMemory();
                if (ok && mixer)
                    ok = writeAudioUpTo(int64_t(std::llround(double(c.n + 1) / fps * audioRate)), &error);
                if (!ok) {
                    {
                        std::lock_guard<std::mutex> lock(encodeMutex);
                        encodeFailed = true;
                        encodeError = error;
                        waiting.clear();
                    }
                    encodeChanged.notify_all();
                    return;
                }
            }
        });
    // Every way out of the loop ends the encoder first; frames still
    // waiting are dropped unless the loop finished.
    auto stopEncoder = [&](bool drain) {
        {
            std::lock_guard<std::mutex> lock(encodeMutex);
            if (!drain)
                waiting.clear();
            noMore = true;
        }
        encodeChanged.notify_all();
        if (encoder.joinable())
            encoder.join();
    };
    struct StopEncoder {
        const std::function<void(bool)> stop;
        ~StopEncoder() { stop(false); }
    } stopOnReturn{stopEncoder};
    auto encoderFailed = [&] {
        std::lock_guard<std::mutex> lock(encodeMutex);
        return encodeFailed;
    };
    for (int64_t n = 0; n < frames; ++n) {
        const double t = start + double(n) / fps;
        FramePictures pictures = takeDecoded();
        if (job.shouldStop())
            return JobStatus::Cancelled;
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
            if (rc != 0 || !composed)
                return job.fail("composing frame " + std::to_string(n) + " failed");
        } else {
            // Without a compositor the top picture is the frame.
            for (size_t i = layers.size(); i-- > 0 && !composed;)
                if (input.samples[i])
                    composed = KerboVERef<KerboVEMediaSample>::share(input.samples[i]);
            if (!any || !composed) {
                if (!black) {
                    black = KerboVERef<KerboVEMediaSample>::adopt(
                        KerboVEMediaSample::makePicture(composeW, composeH, 32, false));
                    if (!black)
                        return job.fail("out of memory");
                }
                composed = black;
            }
        }
        {
            std::unique_lock<std::mutex> lock(encodeMutex);
            encodeChanged.wait(lock, [&] { return encodeFailed || waiting.size() < kWaiting; });
            if (encodeFailed)
                break;
            waiting.push_back({std::move(composed), n});
        }
        encodeChanged.notify_all();
        job.progress(double(n + 1), double(frames));
    }
    stopEncoder(true);
    if (encoderFailed()) {
        std::lock_guard<std::mutex> lock(encodeMutex);
        return job.fail(encodeError);
    }
    if (mixer) {
        while (audioDone < audioTotal) {
            if (job.shouldStop())
                return JobStatus::Cancelled;
            if (!writeAudioUpTo(audioDone + audioRate / 2, &job.error))
                return JobStatus::Failed;
            if (!out.hasVideo())
                job.progress(double(audioDone), double(audioTotal));
        }
    }
    if (job.shouldStop())
        return JobStatus::Cancelled;
    if (!out.finish(&job.error))
        return JobStatus::Failed;
    return JobStatus::Finished;
}

} // namespace KerboVE
