#include "capture/CRecorderView.h"

#include "capture/VorcapTrace.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEStreamInfo.h"
#include "engine/RecordingSound.h"
#include "engine/KerboVETypes.h"
#include "engine/PictureToYuv.h"
#include "outside/VorcapInterface.h"
#include "platform/MessageEvent.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/resource.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

using namespace KerboVE;

namespace vorcap {

namespace {

// Larger regions than this are refused before any allocation.
constexpr std::int32_t kMaxSide = 16384;
// Consecutive failed capture steps after which the recording ends.
constexpr int kMaxFailedSteps = 50;
// What the frames waiting for the encoder may hold as whole pictures.
constexpr std::size_t kQueueBytes = std::size_t(256) << 20;
// Whole pictures in the pool while frames are converted as they are queued:
// the one being copied, the one held to the end of its slot, the one being
// converted and one to spare.
constexpr int kConvertSlots = 4;
// What the pool and the converted frames waiting for the encoder hold
// together at the most. Beside them the encoder keeps frames of its own (at
// 4K some 45 MB for each of its frame threads, 190 MB at 60 frames a
// second). A 4K recording's pool of four whole pictures (133 MB) leaves
// room for ten converted frames (12 MB each, a sixth of a second at 60),
// on top of the balancing that slows the capture as the queue fills, and
// keeps the recorder under 600 MB; a 1080p one keeps its 50.
constexpr std::size_t kRecordingBytes = std::size_t(256) << 20;

// The converted frames' bound: what the pool leaves of the recording's
// bytes, at least two frames (the queue's own floor).
std::size_t ConvertedQueueBytes(std::uint32_t pictureBytes)
{
    const std::size_t pool = std::size_t(kConvertSlots) * pictureBytes;
    return pool < kRecordingBytes ? kRecordingBytes - pool : 0;
}
// How long an idle worker waits for a frame before it looks at the flags.
constexpr std::chrono::milliseconds kIdleWait{10};
// How long the end of a recording waits for the encoder's end before it
// tells that it still waits.
constexpr std::chrono::seconds kEncoderDrainReport{5};

std::string utf8(const char16_t* text)
{
    return QString::fromUtf16(text, qsizetype(RecordStringLength(text))).toStdString();
}

// How far the capture thread may stand above the encoder's threads, where
// the process's nice limit allows: the copies must start on time, while the
// encoder has the pool's 50 frames to catch up.
constexpr int kCaptureNiceSteps = 5;

int threadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    return errno == 0 ? nice : 0;
}

// Raises the calling thread's priority by up to `steps`, only as far as
// the process's nice limit lets one without privileges go; the steps taken.
int raiseThreadPriority(int steps)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0)
        return 0;
    const int lowest = 20 - int(std::min<rlim_t>(limit.rlim_cur, 40));
    const int now = threadNice();
    const int wanted = std::max(lowest, now - steps);
    if (wanted >= now || ::setpriority(PRIO_PROCESS, id_t(::gettid()), wanted) != 0)
        return 0;
    return now - wanted;
}

std::int64_t microsecondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(b - a).count();
}

// The first layout of the kernel's scheduling attributes, which glibc
// declares no call for.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
};
static_assert(sizeof(SchedulingAttributes) == 48);

// A fair-share thread that asks for a short time slice gets an early
// deadline: the scheduler runs it soon after it wakes, ahead of busy
// threads of the same priority, with no more of the processor than its
// share. The capture runs a millisecond or two a frame, so 1 ms slices
// cost it little. Older kernels refuse the request, and nothing changes.
// A slice of 0 is the scheduler's own again.
bool setTimeSlice(std::chrono::nanoseconds slice)
{
    SchedulingAttributes a{};
    a.size = sizeof a;
    a.policy = SCHED_OTHER;
    a.nice = threadNice();
    a.runtime = std::uint64_t(slice.count());
    return ::syscall(SYS_sched_setattr, 0, &a, 0u) == 0;
}
constexpr std::chrono::milliseconds kCaptureSlice{1};

void assign(RecordString* slot, const std::string& text)
{
    const std::u16string u = QString::fromStdString(text).toStdU16String();
    AssignRecordString(slot, u.data(), u.size());
}

class SteadyCaptureClock final : public ICaptureClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }
};

// The engine's encoder, writing one sample that keeps the last picture.
class EngineFrameEncoder final : public IFrameEncoder {
public:
    EngineFrameEncoder(KerboVERef<KerboVEVideoEncoder> encoder, KerboVERef<KerboVEMediaSample> sample)
        : encoder_(std::move(encoder)), sample_(std::move(sample))
    {
    }
    // The frame's slot stays taken until Write returns and the encoder has
    // converted the picture by then, so it is shown in place, not copied. A
    // repeat reuses the encoder's conversion and reads no pixels, unless the
    // frame was refused unconverted: that one is copied while it is still
    // there, for the repeats that may follow it.
    bool Write(const std::uint8_t* pixels, std::uint32_t size, double seconds) override
    {
        sample_->SetData(pixels, size, false);
        sample_->SetTime(seconds);
        if (encoder_->WriteSample(0, sample_.get()))
            return true;
        sample_->SetData(pixels, size, true);
        return false;
    }
    bool TakesPlanes() const override { return true; }
    // The planes are shown in place as well; the sample's bytes are the
    // frame's, shorter than a whole picture, so the encoder takes the planes.
    bool WritePlanes(const YuvFrame& frame, double seconds) override
    {
        const int width = sample_->GetWidth(), height = sample_->GetHeight();
        const std::size_t bytes = std::size_t(frame.strides[0]) * std::size_t(height) +
                                  2 * std::size_t(frame.strides[1]) * std::size_t((height + 1) / 2);
        sample_->SetData(frame.planes[0], std::int64_t(bytes), false);
        auto planes = std::make_shared<SourcePlanes>();
        for (int i = 0; i < 3; ++i) {
            planes->data[i] = frame.planes[i];
            planes->stride[i] = frame.strides[i];
        }
        planes->width = width;
        planes->height = height;
        sample_->SetSourcePlanes(planes);
        sample_->SetTime(seconds);
        if (encoder_->WriteSample(0, sample_.get()))
            return true;
        // Refused unconverted: kept for the repeats that may follow, as the
        // frame's buffer goes back to the queue.
        kept_.assign(frame.planes[0], frame.planes[0] + bytes);
        sample_->SetData(kept_.data(), std::int64_t(bytes), false);
        for (int i = 0; i < 3; ++i)
            planes->data[i] = kept_.data() + (frame.planes[i] - frame.planes[0]);
        sample_->SetSourcePlanes(planes);
        return false;
    }
    bool Repeat(double seconds) override
    {
        sample_->SetTime(seconds);
        return encoder_->WriteSample(0, sample_.get());
    }
    bool Finish() override { return encoder_->Finish(); }
    int WriteError() override { return encoder_->GetWriteError(); }

private:
    KerboVERef<KerboVEVideoEncoder> encoder_;
    KerboVERef<KerboVEMediaSample> sample_;
    std::vector<std::uint8_t> kept_;
};

} // namespace

bool OpenRecordingEncoder(KerboVEVideoEncoder& encoder, const VideoRecordSettings& v)
{
    auto option = KerboVERef<KerboVEEncoderOption>::adopt(CreateEncoderOption());
    auto in = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    auto out = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    option->SetInputVideoInfo(in.get());
    option->SetOutputVideoInfo(out.get());
    option->SetOutputPath(QString::fromUtf16(v.TempVideoPath, qsizetype(RecordStringLength(v.TempVideoPath)))
                              .toStdU16String());
    option->SetModeValue(0);
    option->SetModeFlag(true);
    option->SetUseGpu(v.UseGpu != 0);
    option->SetGpuType(std::int32_t(v.GpuType));
    for (KerboVEVideoStreamInfo* info : {in.get(), out.get()}) {
        info->SetFrameRate(double(v.FramesPerSecond > 0 ? v.FramesPerSecond : 30));
        info->SetWidth(v.Width);
        info->SetHeight(v.Height);
        info->SetDisplayWidth(v.Width);
        info->SetDisplayHeight(v.Height);
    }
    in->SetBitRate(0);
    in->SetCodec(codecs::RawVideo32);
    in->SetSampleFormat(PixelFormat::BGRA32);
    out->SetBitRate(4000000);
    out->SetCodec(codecs::H264);
    out->SetCodecParameter(13);
    return encoder.Initialize(option.get());
}

CRecorderView::CRecorderView(RecordingSettings* settings, const CaptureServices& services)
    : settings_(settings),
      steadyClock_(services.clock ? nullptr : std::make_unique<SteadyCaptureClock>()),
      clock_(services.clock ? services.clock : steadyClock_.get()),
      source_(services.screen ? services.screen : &screen_),
      injectedEncoder_(services.encoder),
      overlays_(settings),
      queueBytes_(services.queueBytes)
{
}

CRecorderView::~CRecorderView() { Release(); }

Rect CRecorderView::region()
{
    VideoRecordSettings* v = settings_->Video;
    Rect r{0, 0, v->Width, v->Height};
    pthread_mutex_lock(&v->RegionLock);
    r.left = v->RegionLeft;
    r.top = v->RegionTop;
    pthread_mutex_unlock(&v->RegionLock);
    return r;
}

std::int32_t CRecorderView::Initialize()
{
    if (!settings_ || !settings_->Video)
        return VorcapBadSettings;
    VideoRecordSettings* v = settings_->Video;
    const std::string folder = utf8(settings_->TempFolder);
    if (v->Width <= 0 || v->Height <= 0 || v->Width > kMaxSide || v->Height > kMaxSide || folder.empty())
        return VorcapBadSettings;
    // Made even here, before the frame size is fixed, so every frame fits
    // the pool's slots: trimmed, as the width is, so a region at the
    // screen's bottom edge stays on the screen.
    if (settings_->UseEngineEncoder && (v->Height & 1))
        v->Height += v->Height > 1 ? -1 : 1;
    if (!source_->Open())
        return VorcapNoScreen;

    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm_ss")).toStdString();
    const std::string path = MakeTempVideoFile(folder, stamp, settings_->UseEngineEncoder ? "mp4" : "avi");
    if (path.empty())
        return VorcapBadSettings;
    tempPath_ = path;
    assign(&v->TempVideoPath, path);
    v->StopReason.store(0);
    v->StopTickMs.store(0);
    captureStarted_ = false;

    source_->UseSharedMemory(region());

    frameSize_ = std::uint32_t(v->Width) * std::uint32_t(v->Height) * 4;
    // Queued frames are held as the encoder takes them: an encoder of 4:2:0
    // planes gets them converted as they are queued, the others as they
    // were captured, as many as the bound holds.
    planar_ = settings_->UseEngineEncoder && (!injectedEncoder_ || injectedEncoder_->TakesPlanes()) &&
              yuv_.Open(v->Width, v->Height, queueBytes_ ? queueBytes_ : ConvertedQueueBytes(frameSize_));
    const int poolSlots = planar_ ? kConvertSlots
                              : int(std::clamp<std::uint64_t>((queueBytes_ ? queueBytes_ : kQueueBytes) / frameSize_,
                                                              CFramePool::kFewestSlots, CFramePool::kSlots));
    // Where the server can write into the pool itself, the pool is a memory
    // file it maps too, and each frame is copied from the screen once, into
    // its slot.
    bool inPlace = false;
    if (source_->CanShareFrameMemory() && pool_.CreateInMemory(frameSize_, poolSlots)) {
        inPlace = source_->ShareFrameMemory(pool_.Descriptor(), pool_.Memory(), pool_.Bytes());
        if (!inPlace)
            pool_.Close();
    }
    if (!inPlace && !pool_.Create(folder, frameSize_, poolSlots)) {
        singleThread_ = true;
        planar_ = false;
        yuv_.Close();
        Frame f;
        f.pixels = static_cast<std::uint8_t*>(std::calloc(frameSize_, 1));
        if (!f.pixels)
            return VorcapBadSettings;
        f.id = nextFrameId_++;
        f.size = frameSize_;
        f.owned = true;
        freeFrames_.push_back(f);
    }
    queueCapacity_ = planar_ ? yuv_.Capacity() : pool_.SlotCount();
    Trace("recorder ready: %dx%d, %s, %s; up to %d frames queued%s", v->Width, v->Height,
          singleThread_ ? "one thread" : planar_ ? "three threads" : "two threads",
          inPlace                         ? "shared memory, straight into the pool"
          : source_->SharedMemoryInUse() ? "shared memory"
                                          : "plain copy",
          queueCapacity_, planar_ ? ", converted for the encoder" : "");
    return VorcapOk;
}

std::int32_t CRecorderView::Start()
{
    if (released_)
        return VorcapStartFailed;
    if (captureStarted_)
        return VorcapOk;
    captureStarted_ = true;
    // Named, so that a look at the process tells the threads apart.
    capture_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "vorcap-capture");
        captureThread();
    });
    if (!singleThread_)
        encode_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "vorcap-encode");
            encodeThread();
        });
    if (!singleThread_ && planar_)
        convert_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "vorcap-convert");
            convertThread();
        });
    // The encoder is set up on the capture thread; the start returns once
    // the first frame is due, so the sound started next lines up with the
    // picture instead of running ahead by the encoder's set-up time.
    std::unique_lock<std::mutex> lock(endLock_);
    endSignal_.wait_for(lock, std::chrono::seconds(10), [this] { return loopReady_ || captureEnded_; });
    return VorcapOk;
}

std::int32_t CRecorderView::TogglePause()
{
    std::atomic<std::int32_t>& s = settings_->Video->State;
    std::int32_t expected = 1;
    if (!s.compare_exchange_strong(expected, 2) && expected == 2)
        s.compare_exchange_strong(expected, 1);
    return VorcapDone;
}

void CRecorderView::Stop()
{
    // When the stop came decides whether the frame of the slot running then
    // is kept; the first request counts.
    std::int64_t none = 0;
    stopRequestedAt_.compare_exchange_strong(none, clock_->Now().time_since_epoch().count());
    settings_->Video->State.store(3);
}

std::int32_t CRecorderView::WaitForEnd()
{
    if (!captureStarted_)
        return result_;
    {
        std::unique_lock<std::mutex> lock(endLock_);
        // Finishing a long file takes a while; past the bound the stop is
        // asked for again, since nothing else ends the thread.
        while (!endSignal_.wait_for(lock, std::chrono::seconds(60), [this] { return captureEnded_; }))
            settings_->Video->State.store(3);
    }
    if (capture_.joinable())
        capture_.join();
    if (encode_.joinable())
        encode_.join();
    if (convert_.joinable())
        convert_.join();
    return result_;
}

void CRecorderView::Release()
{
    // Once only: at unload the record may already be gone.
    if (released_)
        return;
    released_ = true;
    if (captureStarted_) {
        settings_->Video->State.store(3);
        WaitForEnd();
    }
    // A recording prepared but never run leaves no empty video behind.
    if (encoded_.load() == 0 && !tempPath_.empty())
        ::unlink(tempPath_.c_str());
    frames_ = nullptr;
    engineEncoder_.reset();
    source_->StopSharingFrameMemory();
    pool_.Close();
    yuv_.Close();
    std::lock_guard<std::mutex> guard(freeLock_);
    for (const Frame& f : freeFrames_)
        if (f.owned)
            std::free(f.pixels);
    freeFrames_.clear();
}

std::int32_t CRecorderView::prepareAvi()
{
    const VideoRecordSettings* v = settings_->Video;
    AviWriter::Settings s;
    s.width = v->Width;
    s.height = v->Height;
    s.fourcc = v->AviCompressor;
    // A record without a time unit gets the recorder's 200 per second.
    s.scale = v->AviScale && v->AviRate ? v->AviScale : 1;
    s.rate = v->AviScale && v->AviRate ? v->AviRate : 200;
    s.quality = std::min<std::uint32_t>(v->AviQuality, 10000);
    s.keyInterval = int(std::min<std::uint32_t>(s.rate, 100000));
    avi_ = std::make_unique<AviWriter>();
    std::string error;
    if (!avi_->Open(utf8(v->TempVideoPath), s, &error)) {
        TraceFailure("the AVI file cannot be written: %s", error.c_str());
        avi_.reset();
        return VorcapEncoderRefused;
    }
    return VorcapOk;
}

bool CRecorderView::finishFile()
{
    if (avi_)
        return avi_->Finish();
    return frames_->Finish();
}

std::int32_t CRecorderView::prepareEncoder()
{
    VideoRecordSettings* v = settings_->Video;
    // The recorder hands its reference over with the record, also when the
    // AVI mode does not use it.
    KerboVERef<KerboVEVideoEncoder> encoder;
    if (settings_->Encoder)
        encoder = KerboVERef<KerboVEVideoEncoder>::adopt(static_cast<KerboVEVideoEncoder*>(settings_->Encoder));
    if (!settings_->UseEngineEncoder)
        return prepareAvi();
    if (injectedEncoder_) {
        frames_ = injectedEncoder_;
        return VorcapOk;
    }
    if (!encoder)
        return VorcapNoEncoder;
    if (!OpenRecordingEncoder(*encoder, *v))
        return VorcapEncoderRefused;
    auto sample = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(v->Width, v->Height, 32, EngineModel::Encoder));
    if (!sample)
        return VorcapEncoderRefused;
    engineEncoder_ = std::make_unique<EngineFrameEncoder>(std::move(encoder), std::move(sample));
    frames_ = engineEncoder_.get();
    return VorcapOk;
}

void CRecorderView::captureThread()
{
    const int raised = raiseThreadPriority(kCaptureNiceSteps);
    const bool shortSlices = setTimeSlice(kCaptureSlice);
    std::int32_t result = VorcapOk;
    // The encoder starts its own threads as it is set up, with the priority
    // of the thread that sets it up: the process's, not the capture's.
    std::thread setUp([this, &result, raised, shortSlices] {
        pthread_setname_np(pthread_self(), "vorcap-encoder");
        if (raised > 0)
            ::setpriority(PRIO_PROCESS, id_t(::gettid()), threadNice() + raised);
        if (shortSlices)
            setTimeSlice(std::chrono::nanoseconds(0));
        result = prepareEncoder();
    });
    setUp.join();
    {
        std::lock_guard<std::mutex> guard(endLock_);
        loopReady_ = true;
    }
    endSignal_.notify_all();
    if (result == VorcapOk) {
        recordLoop();
        fillTail();
        if (encoded_.load() > 0) {
            if (!finishFile())
                result = VorcapEncoderRefused;
        } else {
            // Dropping an unfinished encoder leaves no broken file behind.
            result = VorcapNothingRecorded;
        }
    } else {
        markEncodeEnded();
    }
    frames_ = nullptr;
    engineEncoder_.reset();
    avi_.reset();
    source_->StopSharingFrameMemory();
    const std::size_t poolBytes = pool_.Bytes();
    const std::size_t queueBound = planar_ ? std::size_t(yuv_.Capacity()) * yuv_.FrameBytes() : 0;
    pool_.Close();
    yuv_.Close();
    // Nothing was written: the placeholder made with the name goes too, so
    // no empty video is handed on.
    if (encoded_.load() == 0)
        ::unlink(tempPath_.c_str());
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    // The losses a user would miss go to the log; the trace's tally below
    // counts them among the rest.
    if (drops_.failed.load() > 0 || drops_.refused.load() > 0)
        TraceWarning("the recording lost %lld frames whose screen copy failed and %lld the encoder refused",
                     (long long)drops_.failed.load(), (long long)drops_.refused.load());
    Trace("capture ended: result %d, %lld frames, dropped late %lld, pool full %lld, copy lost %lld, passed over %lld; "
          "capture thread %.3f s of processor time; repeated %lld, left empty %lld; slowest step %.1f ms (%lld over 8 ms), latest wake %.1f ms "
          "(%lld over 4 ms)",
          result, (long long)encoded_.load(), (long long)drops_.late.load(), (long long)drops_.poolFull.load(),
          (long long)drops_.failed.load(), (long long)drops_.refused.load(), double(cpu.tv_sec) + cpu.tv_nsec / 1e9,
          (long long)drops_.repeated.load(), (long long)drops_.unfilled.load(),
          slowestStepUs_ / 1000.0, (long long)slowSteps_, latestWakeUs_ / 1000.0, (long long)slowWakes_);
    auto mean = [](std::int64_t us, std::int64_t n) { return n > 0 ? double(us) / double(n) / 1000.0 : 0.0; };
    Trace("capture thread: %d nice steps up, %s time slices", raised, shortSlices ? "short" : "ordinary");
    Trace("per frame: copy %.2f ms, pointer %.2f ms, overlays %.2f ms; conversion %.2f ms; encoder intake %.2f ms",
          mean(grabUs_, grabbed_), mean(pointerUs_, grabbed_), mean(overlayUs_, grabbed_), mean(convertUs_, converted_),
          mean(writeUs_, written_));
    Trace("copied from the screen straight into the pool: %lld of %lld", (long long)source_->CopiesInPlace(),
          (long long)grabbed_);
    Trace("memory: pool %.1f MB, converted frames at most %.1f MB of %.1f MB", double(poolBytes) / 1048576.0,
          double(queuedBytesPeak_.load()) / 1048576.0, double(queueBound) / 1048576.0);
    std::lock_guard<std::mutex> guard(endLock_);
    result_ = result;
    captureEnded_ = true;
    endSignal_.notify_all();
}

void CRecorderView::recordLoop()
{
    std::atomic<std::int32_t>& s = settings_->Video->State;
    std::int32_t prepared = 0;
    if (!s.compare_exchange_strong(prepared, 1) && prepared == 3) {
        markEncodeEnded();
        return;
    }
    s.store(1);
    startTick_ = currentTick_ = -1;
    const std::int32_t fps = settings_->Video->FramesPerSecond;
    nominalInterval_ = realTimeInterval_ = NominalFrameInterval(fps);
    using Clock = ICaptureClock;
    // Frames are due at the start plus n / fps; the integer intervals only
    // count while balancing has slowed the capture down.
    const auto exact = fps > 0 ? std::chrono::nanoseconds(1000000000LL / fps) : std::chrono::nanoseconds(33000000);
    auto period = [&] {
        return realTimeInterval_ > nominalInterval_ ? std::chrono::nanoseconds(std::chrono::milliseconds(realTimeInterval_))
                                                    : exact;
    };
    Clock::TimePoint due = clock_->Now();
    // Where slot 0 of the file lies, moved on by the pauses.
    Clock::TimePoint origin = due;
    bool slowed = false;
    int failures = 0;
    // A frame goes to the encoder once its slot is over, so that a stop
    // within the slot leaves it out: N seconds hold N × the rate frames.
    Frame held;
    bool holding = false;
    Clock::TimePoint heldUntil{};
    auto handOverHeld = [&] {
        if (!std::exchange(holding, false))
            return;
        try {
            handOver(held);
        } catch (const std::exception& e) {
            TraceWarning("handing a frame over failed: %s", e.what());
        }
    };
    while (s.load() != 3) {
        // The frame carries the time it was due, so no two frames share a
        // slot of the file and none pushes the later ones on.
        currentTick_ = std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count();
        const Clock::TimePoint stepStart = clock_->Now();
        const std::int64_t wake = std::chrono::duration_cast<std::chrono::microseconds>(stepStart - due).count();
        latestWakeUs_ = std::max(latestWakeUs_, wake);
        slowWakes_ += wake > 4000;
        handOverHeld();
        try {
            holding = captureStep(&held);
            heldUntil = due + period();
            failures = 0;
        } catch (const std::exception& e) {
            TraceWarning("capture step failed: %s", e.what());
            if (++failures >= kMaxFailedSteps)
                s.store(3);
        }
        due += period();
        if (slowed && realTimeInterval_ <= nominalInterval_) {
            // Back at the frame rate after balancing's whole milliseconds:
            // the next frame is due at the next slot of the file. Off the
            // slots, stamps in whole milliseconds round now up, now down,
            // and two frames a slot apart can land in one slot.
            const auto slotsSoFar = (due - origin + exact - std::chrono::nanoseconds(1)) / exact;
            due = origin + slotsSoFar * exact;
        }
        slowed = realTimeInterval_ > nominalInterval_;
        const Clock::TimePoint now = clock_->Now();
        const std::int64_t step = std::chrono::duration_cast<std::chrono::microseconds>(now - stepStart).count();
        slowestStepUs_ = std::max(slowestStepUs_, step);
        slowSteps_ += step > 8000;
        if (due > now) {
            clock_->SleepUntil(due);
        } else {
            // Slots wholly missed are dropped and counted, the current one
            // is taken at once.
            while (due + period() <= now) {
                due += period();
                ++drops_.late;
            }
        }
        if (s.load() == 2) {
            handOverHeld();
            const Clock::TimePoint noted = clock_->Now();
            while (s.load() == 2)
                clock_->SleepUntil(clock_->Now() + std::chrono::milliseconds(50));
            // Time stamps go on from where the pause began.
            const auto paused = clock_->Now() - noted;
            due += paused;
            origin += paused;
            if (startTick_ >= 0)
                startTick_ += std::chrono::duration_cast<std::chrono::milliseconds>(paused).count();
        }
    }
    // Ended by failed copies, the frame taken last is kept; a file that
    // takes no more would refuse it.
    const std::int64_t stopped = stopRequestedAt_.load();
    const bool fileFull = settings_->Video->StopReason.load() != 0;
    if (holding && (fileFull || (stopped != 0 && stopped < heldUntil.time_since_epoch().count()))) {
        returnFrame(held);
        holding = false;
    }
    handOverHeld();
    if (!singleThread_) {
        captureLoopDone_.store(true);
        // The encoder takes what is queued and ends; its end wakes this
        // wait. A long backlog (4K on a busy machine) may take a while: each
        // bound passed is told, so a stuck encoder shows in the log.
        std::unique_lock<std::mutex> lock(encodeEndLock_);
        while (!encodeEndSignal_.wait_for(lock, kEncoderDrainReport, [this] { return encodeEnded_.load(); }))
            TraceWarning("the encoder still has %d frames to take", queue_.Length() + (planar_ ? yuv_.Length() : 0));
    }
}

void CRecorderView::markEncodeEnded()
{
    {
        std::lock_guard<std::mutex> guard(encodeEndLock_);
        encodeEnded_.store(true);
    }
    encodeEndSignal_.notify_all();
}

void CRecorderView::fillTail()
{
    // The last frames before a stop on a busy machine (4K at 60 frames a
    // second beside other work) find the pool or the converted frames full
    // and are dropped; a slot missed within the recording shows the
    // picture before once the next frame comes, but after the last one no
    // frame comes. The slots from it to the stop show it too, so the
    // picture lasts as long as the sound whatever the encoder left behind.
    // A file that takes no more, or a recording ended without a stop (its
    // copies failed), ends where its frames end.
    const std::int64_t stopped = stopRequestedAt_.load();
    if (!frames_ || avi_ || stopped == 0 || startTick_ < 0 || lastSlot_ < 0 ||
        settings_->Video->StopReason.load() != 0)
        return;
    const ICaptureClock::TimePoint stopAt{ICaptureClock::TimePoint::duration(stopped)};
    const double stampMs =
        std::chrono::duration<double, std::milli>(stopAt.time_since_epoch()).count() - double(startTick_);
    const std::int32_t fps = std::max(1, settings_->Video->FramesPerSecond);
    // A slot is the file's once it is over by the stop, as the capture
    // loop keeps the frame it holds.
    const auto end = std::int64_t(std::floor(stampMs * fps / 1000.0 + 1e-9));
    std::int64_t filled = 0;
    for (std::int64_t slot = lastSlot_ + 1; slot < end; ++slot, ++filled) {
        if (frames_->Repeat(double(slot) / fps))
            ++drops_.repeated;
        else
            ++drops_.unfilled;
    }
    if (filled > 0)
        Trace("the %lld slots from the last frame to the stop show the last picture", (long long)filled);
    lastSlot_ = std::max(lastSlot_, end - 1);
}

bool CRecorderView::takeFrame(Frame* frame)
{
    if (!singleThread_) {
        if (pool_.Take(frame))
            return true;
        ++drops_.poolFull;
        return false;
    }
    std::lock_guard<std::mutex> guard(freeLock_);
    if (!freeFrames_.empty()) {
        *frame = freeFrames_.front();
        freeFrames_.pop_front();
        return true;
    }
    frame->pixels = static_cast<std::uint8_t*>(std::calloc(frameSize_, 1));
    if (!frame->pixels)
        return false;
    frame->id = nextFrameId_++;
    frame->size = frameSize_;
    frame->owned = true;
    return true;
}

void CRecorderView::returnFrame(const Frame& frame)
{
    if (!singleThread_) {
        pool_.Give(frame.id);
        return;
    }
    std::lock_guard<std::mutex> guard(freeLock_);
    freeFrames_.push_back(frame);
}

bool CRecorderView::captureStep(Frame* taken)
{
    Frame frame;
    if (!takeFrame(&frame))
        return false;
    // The slot goes back whatever happens below, unless it is taken.
    struct Guard {
        CRecorderView* view;
        Frame* frame;
        bool keep = false;
        ~Guard()
        {
            if (!keep)
                view->returnFrame(*frame);
        }
    } guard{this, &frame};

    const Rect r = region();
    using Steady = std::chrono::steady_clock;
    const auto t0 = Steady::now();
    source_->RequestPointer();
    if (!source_->Grab(r, frame.pixels)) {
        ++drops_.failed;
        return false;
    }
    const auto t1 = Steady::now();
    source_->DrawPointer(r, frame.pixels);
    const auto t2 = Steady::now();
    overlays_.Draw(frame.pixels, r.width, r.height);
    const auto t3 = Steady::now();
    grabUs_ += microsecondsBetween(t0, t1);
    pointerUs_ += microsecondsBetween(t1, t2);
    overlayUs_ += microsecondsBetween(t2, t3);
    ++grabbed_;
    if (startTick_ < 0) {
        startTick_ = currentTick_;
        frame.stampMs = 0;
    } else {
        frame.stampMs = currentTick_ - startTick_;
    }
    VideoRecordSettings* v = settings_->Video;
    if (settings_->FrameCallbackEnabled && settings_->FrameCallback)
        settings_->FrameCallback(frame.pixels, v->Width, v->Height, 32, settings_->FrameCallbackUser);
    guard.keep = true;
    *taken = frame;
    return true;
}

void CRecorderView::handOver(const Frame& frame)
{
    if (!singleThread_) {
        if (planar_)
            ++toConvert_;
        queue_.EnqueueFrame(frame);
        const int backlog = scaledBacklog();
        const int level = QueueWarningLevel(backlog, std::exchange(lastBacklog_, backlog));
        realTimeInterval_ = BalancedFrameInterval(realTimeInterval_, nominalInterval_, level);
        return;
    }
    struct Guard {
        CRecorderView* view;
        const Frame& frame;
        ~Guard() { view->returnFrame(frame); }
    } guard{this, frame};
    encodeFrame(frame);
}

void CRecorderView::encodeFrame(const Frame& frame)
{
    if (avi_) {
        const std::int64_t index = AviFrameIndex(frame.stampMs, settings_->Video->AviFramePeriod, aviLastIndex_);
        if (index <= aviLastIndex_)
            return;
        if (!avi_->WriteFrame(frame.pixels, index)) {
            // A file that takes no more frames ends the recording.
            TraceFailure("the AVI file refused the frame at index %lld", (long long)index);
            settings_->Video->State.store(3);
            return;
        }
        aviLastIndex_ = index;
        ++encoded_;
        return;
    }
    // A slot the capture missed (it woke too late, a copy stalled, the pool
    // or the converted frames were full) shows the picture before, as a
    // screen that showed it a little longer would. However long the gap and
    // however far behind the encoder is: the sound runs on through it, and a
    // picture with gaps is short of its sound by every slot left empty
    // wherever its frames are counted rather than timed. A repeat reuses
    // the encoder's conversion, and every slot costs one encode either way.
    const std::int32_t fps = std::max(1, settings_->Video->FramesPerSecond);
    // The slot as the encoder places the frame by its time, the same
    // arithmetic, so a stamp halfway between two slots is in the same one
    // for both and no repeat takes the frame's own slot.
    const double seconds = double(frame.stampMs) / 1000.0;
    const std::int64_t slot = std::llround(seconds * fps);
    if (lastSlot_ >= 0)
        for (std::int64_t missed = lastSlot_ + 1; missed < slot; ++missed) {
            if (frames_->Repeat(double(missed) / fps))
                ++drops_.repeated;
            else
                ++drops_.unfilled;
        }
    const auto t0 = std::chrono::steady_clock::now();
    const bool taken = frame.yuv ? frames_->WritePlanes(*frame.yuv, seconds) : frames_->Write(frame.pixels, frame.size, seconds);
    writeUs_ += microsecondsBetween(t0, std::chrono::steady_clock::now());
    ++written_;
    // A refused frame's slot is counted as refused, so the gap before the
    // next frame starts after it.
    lastSlot_ = std::max(lastSlot_, slot);
    if (taken) {
        ++encoded_;
        return;
    }
    ++drops_.refused;
    const int why = frames_->WriteError();
    if (why == 0) {
        TraceWarning("a frame at %lld ms was refused", (long long)frame.stampMs);
        return;
    }
    // The file takes no more (the disk is full): the recording ends here,
    // and what the file holds is closed and kept.
    VideoRecordSettings* v = settings_->Video;
    std::int32_t none = 0;
    const std::int64_t tick = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
    if (v->StopTickMs.load() == 0)
        v->StopTickMs.store(tick);
    if (v->StopReason.compare_exchange_strong(none, why)) {
        TraceFailure("the file takes no more frames after %lld ms: %s", (long long)frame.stampMs, std::strerror(why));
        v->State.store(3);
    }
}

int CRecorderView::scaledBacklog() const
{
    return ScaledQueueLength(queue_.Length() + (planar_ ? yuv_.Length() : 0), queueCapacity_);
}

void CRecorderView::convertThread()
{
    const VideoRecordSettings* v = settings_->Video;
    for (;;) {
        Frame frame;
        if (!queue_.WaitFront(&frame, kIdleWait)) {
            // The last frames are queued before the loop says it is done.
            if ((captureLoopDone_.load() && queue_.Length() == 0) || encodeEnded_.load())
                break;
            continue;
        }
        if (YuvFrame* planes = yuv_.Acquire()) {
            const auto t0 = std::chrono::steady_clock::now();
            KerboVE::convertBgraToYuv420(frame.pixels, std::ptrdiff_t(v->Width) * 4, v->Width, v->Height, planes->planes,
                                         planes->strides, 0, KerboVE::yuv420RowPairs(v->Height));
            planes->stampMs = frame.stampMs;
            convertUs_ += microsecondsBetween(t0, std::chrono::steady_clock::now());
            ++converted_;
            yuv_.Push(planes);
            const std::size_t held = yuv_.BytesHeld();
            if (held > queuedBytesPeak_.load())
                queuedBytesPeak_.store(held);
        } else {
            // The encoder is the whole bound behind.
            ++drops_.poolFull;
        }
        pool_.Give(frame.id);
        --toConvert_;
    }
    convertEnded_.store(true);
}

void CRecorderView::encodeThread()
{
    for (;;) {
        Frame frame;
        YuvFrame* planes = nullptr;
        if (planar_) {
            planes = yuv_.WaitPop(kIdleWait);
            if (!planes) {
                // Frames converted before the converter ended are still
                // taken.
                if (convertEnded_.load() && yuv_.Length() == 0)
                    break;
                continue;
            }
            frame.yuv = planes;
            frame.stampMs = planes->stampMs;
        } else if (!queue_.WaitFront(&frame, kIdleWait)) {
            // The last frames are queued before the loop says it is done.
            if ((captureLoopDone_.load() && queue_.Length() == 0) || encodeEnded_.load())
                break;
            continue;
        }
        try {
            // The encoder is made on the capture thread before the first
            // frame is queued.
            if (frames_ || avi_)
                encodeFrame(frame);
        } catch (const std::exception& e) {
            TraceWarning("encoding a frame failed: %s", e.what());
        }
        if (planes)
            yuv_.Release(planes);
        else
            pool_.Give(frame.id);
    }
    markEncodeEnded();
}


namespace {

// Posts a job's progress as a share of the whole join.
class JoinProgress final : public KerboVETranscoderCallback {
public:
    JoinProgress(QObject* receiver, int from, int to) : receiver_(receiver), from_(from), to_(to) {}
    void OnProgress(double done, double total) override
    {
        if (!(total > 0))
            return;
        const int percent = from_ + int(std::clamp(done / total, 0.0, 1.0) * (to_ - from_));
        if (percent != last_)
            platform::postMessage(receiver_, kSaveProgressMessage, 0, percent);
        last_ = percent;
    }
    void OnStatus(int32_t) override {}
    bool ShouldContinue() override { return true; }

private:
    QObject* receiver_;
    int from_, to_, last_ = -1;
};

} // namespace

namespace {

std::u16string u16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

// The engine mode's MP4: its picture copied, the sound made AAC first.
bool joinThroughEngine(QObject* receiver, const std::string& folder, const std::string& video,
                       const std::string& sound, const std::string& target)
{
    const std::string aac = MakeTempVideoFile(
        folder, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm_ss")).toStdString() + "-sound", "aac");
    bool ok = !aac.empty();
    if (ok) {
        auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Preview)->GetJobRunner());
        JoinProgress progress(receiver, 0, 30);
        runner->SetCallback(&progress);
        auto option = KerboVERef<KerboVEMixAudioOption>::adopt(CreateMixAudioOption());
        auto info = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateRecordingSoundInfo());
        option->SetInputFiles({u16(sound)});
        option->SetAudioInfo(info.get());
        option->SetSourceCodec(codecs::MP3);
        option->SetOutputPath(u16(aac));
        ok = runner->Run(option.get());
        if (!ok)
            TraceFailure("the sound cannot be made AAC: %s", runner->GetLastError().c_str());
    }
    if (ok) {
        auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->GetJobRunner());
        JoinProgress progress(receiver, 30, 100);
        runner->SetCallback(&progress);
        auto option = KerboVERef<KerboVEMuxVideoAudioOption>::adopt(CreateMuxVideoAudioOption());
        auto vinfo = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        auto ainfo = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
        vinfo->SetCodec(codecs::H264);
        ainfo->SetCodec(codecs::AAC);
        option->SetVideoFile(u16(video));
        option->SetVideoCodec(codecs::H264);
        option->SetAudioFile(u16(aac));
        option->SetAudioCodec(codecs::AAC);
        option->SetVideoInfo(vinfo.get());
        option->SetAudioInfo(ainfo.get());
        option->SetContainer(codecs::MP4);
        // The engine writes beside the target and renames over it when whole.
        option->SetOutputPath(u16(target));
        ok = runner->Run(option.get());
        if (!ok)
            TraceFailure("the video and its sound cannot be joined: %s", runner->GetLastError().c_str());
    }
    if (!aac.empty())
        ::unlink(aac.c_str());
    return ok;
}

// The AVI mode's file: its first picture stream and the sound's first
// stream copied as they are into the target's kind of file, where they fit.
bool joinStreams(QObject* receiver, const std::string& video, const std::string& sound, const std::string& target)
{
    auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->GetJobRunner());
    JoinProgress progress(receiver, 0, 100);
    runner->SetCallback(&progress);
    auto option = KerboVERef<KerboVEMuxVideoAudioOption>::adopt(CreateMuxVideoAudioOption());
    option->SetVideoFile(u16(video));
    option->SetAudioFile(u16(sound));
    option->SetOutputPath(u16(target));
    const bool ok = runner->Run(option.get());
    if (!ok)
        TraceFailure("the streams cannot be joined: %s", runner->GetLastError().c_str());
    return ok;
}

} // namespace

std::int32_t CRecorderView::JoinToTarget(void* progressReceiver)
{
    // The microphone first; when it cannot be joined, the system sound;
    // when neither, the picture alone is moved.
    const AudioRecordSettings* a = settings_->Audio;
    std::vector<std::string> sounds;
    if (settings_->AudioEnabled && a) {
        if (a->Microphone && RecordStringLength(a->MicrophoneFile))
            sounds.push_back(utf8(a->MicrophoneFile));
        if (a->SystemAudio && !a->SystemAudioUnusable && RecordStringLength(a->SystemAudioFile))
            sounds.push_back(utf8(a->SystemAudioFile));
    }
    auto* receiver = static_cast<QObject*>(progressReceiver);
    const std::string video = utf8(settings_->Video->TempVideoPath);
    const std::string target = utf8(settings_->TargetPath);
    for (const std::string& sound : sounds) {
        struct stat st;
        // A sound file of no more than its header has nothing to join.
        if (video.empty() || target.empty() || ::stat(sound.c_str(), &st) != 0 || st.st_size <= 44)
            continue;
        const bool joined = settings_->UseEngineEncoder
                                ? joinThroughEngine(receiver, utf8(settings_->TempFolder), video, sound, target)
                                : joinStreams(receiver, video, sound, target);
        if (joined) {
            platform::postMessage(receiver, kSaveProgressMessage, 0, 100);
            ::unlink(video.c_str());
            return VorcapDone;
        }
    }
    return MoveToTarget(progressReceiver);
}

std::int32_t CRecorderView::MoveToTarget(void* progressReceiver)
{
    auto* receiver = static_cast<QObject*>(progressReceiver);
    auto progress = [&](int percent) { platform::postMessage(receiver, kSaveProgressMessage, 0, percent); };
    const std::string from = utf8(settings_->Video->TempVideoPath);
    const std::string to = utf8(settings_->TargetPath);
    if (from.empty() || to.empty())
        return VorcapMoveFailed;
    if (::rename(from.c_str(), to.c_str()) == 0) {
        progress(100);
        return VorcapDone;
    }
    if (errno != EXDEV)
        return VorcapMoveFailed;
    // Another volume: copy beside the target, then rename over it, so a
    // failed copy never leaves a half file under the target's name.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return VorcapMoveFailed;
    struct stat st;
    const std::int64_t total = ::fstat(in, &st) == 0 ? std::int64_t(st.st_size) : 0;
    const std::string part = to + ".part";
    const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    std::int64_t done = 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        ok = n > 0 && ::write(out, buffer.data(), std::size_t(n)) == n;
        done += n;
        if (ok && total > 0)
            progress(int(double(done) * 100.0 / double(total)));
    }
    ::close(in);
    if (out >= 0)
        ok = ::fsync(out) == 0 && ::close(out) == 0 && ok;
    if (ok)
        ok = ::rename(part.c_str(), to.c_str()) == 0;
    if (!ok) {
        ::unlink(part.c_str());
        return VorcapMoveFailed;
    }
    ::unlink(from.c_str());
    return VorcapDone;
}

} // namespace vorcap
