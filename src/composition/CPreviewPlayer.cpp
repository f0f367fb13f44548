/*
 * Plays one media source by splitting the work between the host's thread, a command worker, two
 * decode workers and the sound thread. SetSource, Seek and Play queue commands; the command worker
 * carries them out one by one and posts the results back to the host. While playing, the decode
 * workers fill bounded queues and a timer tick takes the picture that is due by the sound clock,
 * or by the wall clock without sound. A generation number voids a start that a later pause has
 * overtaken. Nothing queued is carried out before Open has started the command worker.
 */
#include "composition/CPreviewPlayer.h"

#include "engine/AudioOutput.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaInfo.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEPlayer.h"
#include "platform/Trace.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr double kPreviewPlayerEpsilon = 1e-6;
constexpr int kMaxSide = 2880;
// Counts per thread: pause() waits for two decode workers in turn, so the host's thread can stand
// still for up to 1.6 seconds.
constexpr auto kJoinBound = std::chrono::milliseconds(800);
constexpr auto kDecodeRest = std::chrono::milliseconds(10);
constexpr auto kPrimeBound = std::chrono::milliseconds(2000);

using Clock = std::chrono::steady_clock;

// One decoded picture (upright) or, without one, a timing marker.
struct QueuedFrame {
    QImage image;
    double time = 0;
};

// Open reads only path, Seek only frame and Prime only generation; the other fields keep their
// defaults.
struct PlayerCommand {
    enum Kind { Open, Seek, Prime } kind = Open;
    QString path;
    int frame = 0;
    unsigned generation = 0;
};

// A sample that is not 32 bits deep, has no size or claims more rows than its buffer holds gives a
// null image, which refresh() then takes for a timing marker.
QImage uprightImage(const KerboVE::KerboVEMediaSample& s)
{
    const int w = s.GetWidth(), h = s.GetHeight();
    if (w <= 0 || h <= 0 || s.GetBitsPerPixel() != 32 || std::int64_t(s.GetStride()) * h > s.GetLength())
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    // The two strides can differ, so rows are copied singly, and the smaller width keeps each copy
    // inside both the source row and the image row.
    const std::size_t bytes = std::size_t(std::min<std::int64_t>(std::int64_t(w) * 4, s.GetStride()));
    for (int r = 0; r < h; ++r)
        std::memcpy(image.scanLine(s.IsBottomUp() ? h - 1 - r : r), s.Row(r), bytes);
    return image;
}

// Ends a thread within a bound; one that is stuck in an engine call is
// left to end on its own (it holds the core it uses).
void joinBounded(std::thread& thread, std::future<void>& done)
{
    if (!thread.joinable())
        return;
    // The future gives the wait a limit that join() lacks. Once it is ready only the thread's last
    // steps remain, so join() returns almost at once; without a valid future the join has no
    // limit.
    if (!done.valid() || done.wait_for(kJoinBound) == std::future_status::ready) {
        thread.join();
        return;
    }
    platform::traceWarning(QStringLiteral("A clip player thread did not end in time and was left running"));
    thread.detach();
}

} // namespace

// The texture size follows the turn and keeps the aspect, while option stays unturned with each
// side capped on its own. 3840x2160 at 90 degrees becomes 2160x3840, is scaled by 0.75 and gives a
// texture of 1620x2880, an option of 2880x2160 and 12 frames a second.
ClipPlayerFormat ClipPlayerFormatFor(QSize video, int rotation, bool hasVideo, bool hasAudio, double videoDuration,
                                     double audioDuration)
{
    ClipPlayerFormat f;
    f.hasVideo = hasVideo && video.width() > 0 && video.height() > 0;
    f.hasAudio = hasAudio;
    if (f.hasVideo) {
        const bool turned = rotation == 90 || rotation == 270;
        int w = turned ? video.height() : video.width();
        int h = turned ? video.width() : video.height();
        const float s = std::min(float(kMaxSide) / float(w), float(kMaxSide) / float(h));
        if (s < 1.0f) {
            // Adding 0.5 rounds to the nearest pixel, and the floor of 1 keeps a very narrow
            // picture from vanishing.
            w = std::max(1, int(float(w) * s + 0.5f));
            h = std::max(1, int(float(h) * s + 0.5f));
        }
        f.texture = QSize(w, h);
        f.option = QSize(std::min(video.width(), kMaxSide), std::min(video.height(), kMaxSide));
        f.frameRate = f.option.width() > 1920 || f.option.height() > 1920 ? 12 : 30;
        f.large = video.width() > 1280 || video.height() > 720;
    } else if (f.hasAudio) {
        f.frameRate = 20;
    }
    f.duration = std::max(f.hasVideo ? videoDuration : 0.0, f.hasAudio ? audioDuration : 0.0);
    // The 0.01 saves a frame when the product lands just under a whole number. 10 seconds at 30
    // frames give 300 frames and a last index of 299; a duration of zero gives -1.
    f.lastFrame = int(f.frameRate * f.duration + 0.01) - 1;
    return f;
}

// A 200x100 stream in a 400x400 window has aspect 2 and is limited by the width: 400x200, placed
// at y 100. Turned by 90 degrees its aspect is 0.5, so the height limits it: 200x400 at x 100.
QRect ClipPlayerDestination(QSize window, QSize stream, int rotation)
{
    if (window.isEmpty() || stream.isEmpty())
        return {};
    const bool turned = rotation == 90 || rotation == 270;
    const double a = turned ? double(stream.height()) / stream.width() : double(stream.width()) / stream.height();
    int w = window.width(), h = window.height();
    if (double(window.width()) / window.height() >= a)
        w = int(window.height() * a);
    else
        h = int(window.width() / a);
    return QRect((window.width() - w) / 2, (window.height() - h) / 2, w, h);
}

// State shared by the host and the workers. Thread bodies and posted calls hold shared pointers to
// it, so a thread left running past its bound still finds its queues and mutexes alive.
struct ClipPlayerCore : std::enable_shared_from_this<ClipPlayerCore> {
    ClipPlayerHooks hooks;
    std::function<void(bool run, int frameRate)> runTimer; // on the host's thread

    std::mutex linkMutex; // guards host
    QObject* host = nullptr;

    KerboVE::IKerboVideoEngine* engine = nullptr;
    KerboVE::KerboVERef<KerboVE::KerboVESinglePlayer> player;
    int decodeVideo = 1;
    int rotation = 0;

    mutable std::mutex formatMutex; // guards format
    ClipPlayerFormat format;

    std::mutex commandMutex; // guards commands
    std::condition_variable commandWake;
    std::deque<PlayerCommand> commands;
    std::atomic<bool> quit{false};
    std::thread worker;
    std::future<void> workerDone;

    bool opening = false;     // host thread only: an open is on its way
    bool playAfterOpen = false; // host thread only: Play came during the open
    // Starts out true so that the first play() is not taken for a repeated one.
    std::atomic<bool> paused{true};
    std::atomic<bool> decodeStop{true};
    // Raised by play() and by pause(), so a number handed to prime() stays current only while that
    // same run goes on.
    std::atomic<unsigned> playGeneration{0};
    std::thread videoThread, audioThread;
    std::future<void> videoDone, audioDone;
    std::mutex restMutex; // with restWake: the decode workers' rests and the priming wait
    std::condition_variable restWake;

    mutable std::mutex videoMutex; // guards video and markerTime
    std::deque<QueuedFrame> video;
    // Time of the newest queued picture or marker in this run; 0 means that no picture has come
    // yet.
    double markerTime = 0;
    mutable std::mutex audioMutex; // guards audioTimes
    std::deque<double> audioTimes; // the queued blocks' times, oldest first

    std::atomic<bool> videoDecodeDone{false}, audioDecodeDone{false};
    std::atomic<bool> videoEnded{false}, audioEnded{false}, endNotified{false};
    std::atomic<int> seeksDone{0};
    std::atomic<int> threadsRunning{0}; // the command and the decode workers

    KerboVE::AudioOutput output;
    std::atomic<bool> soundOpen{false};
    bool timerRunning = false;     // host thread only
    Clock::time_point wallStart{}; // host thread only
    // Media time that belongs to wallStart; clockTime() adds the seconds elapsed since then.
    double videoBase = 0;          // host thread only

    mutable std::mutex imageMutex; // guards current and position
    QImage current;
    double position = 0;

    ClipPlayerFormat Format() const
    {
        std::lock_guard<std::mutex> lock(formatMutex);
        return format;
    }

    // Runs the call on the host's thread; nothing once the host has gone.
    void post(std::function<void(ClipPlayerCore&)> call)
    {
        // Held across the check and the queuing, so Close() cannot clear the host between them.
        std::lock_guard<std::mutex> lock(linkMutex);
        if (!host)
            return;
        // Queued, so the calling worker never waits for the host's thread, which may itself be
        // waiting in pause() for that worker to end. The host is checked again on arrival because
        // Close() may have come first.
        QMetaObject::invokeMethod(host, [self = shared_from_this(), call = std::move(call)] {
            {
                std::lock_guard<std::mutex> lock(self->linkMutex);
                if (!self->host)
                    return;
            }
            // Runs with linkMutex released: a hook may call Close() or Open(), and both take that
            // mutex.
            call(*self);
        }, Qt::QueuedConnection);
    }

    template <class F>
    void startThread(std::thread& thread, std::future<void>& done, F body)
    {
        // The thread passed in must not be joinable, since assigning over a joinable std::thread
        // terminates the program. pause() and Close() see to that through joinBounded().
        auto finished = std::make_shared<std::promise<void>>();
        done = finished->get_future();
        // Raised before the thread exists, so a worker that has been started is never missed by
        // the count.
        ++threadsRunning;
        thread = std::thread([body = std::move(body), finished, self = shared_from_this()] {
            try {
                body();
            } catch (...) {
                platform::traceException(QStringLiteral("clip player thread"));
            }
            // The count drops before the promise is set, so whoever has waited on the future
            // already sees the lower number.
            --self->threadsRunning;
            finished->set_value();
        });
    }

    // Seeks to frames 10, 11 and 12 that arrive during a long open leave just the one to 12. A
    // seek already being carried out is not touched, and Open and Prime commands keep their order.
    void push(PlayerCommand command)
    {
        {
            std::lock_guard<std::mutex> lock(commandMutex);
            // Only the newest seek is worth carrying out.
            if (command.kind == PlayerCommand::Seek)
                std::erase_if(commands, [](const PlayerCommand& c) { return c.kind == PlayerCommand::Seek; });
            commands.push_back(std::move(command));
        }
        commandWake.notify_all();
    }

    void commandLoop()
    {
        for (;;) {
            PlayerCommand command;
            {
                std::unique_lock<std::mutex> lock(commandMutex);
                commandWake.wait(lock, [&] { return quit.load() || !commands.empty(); });
                // Checked before the queue, so commands still waiting at Close() are not started.
                if (quit.load())
                    return;
                // Taken out under the lock but carried out after its release, so the host can push
                // more commands during a slow open.
                command = std::move(commands.front());
                commands.pop_front();
            }
            switch (command.kind) {
            case PlayerCommand::Open: openSource(command.path); break;
            case PlayerCommand::Seek: seekExecute(command.frame); break;
            case PlayerCommand::Prime: prime(command.generation); break;
            }
        }
    }

    // Each mutex is taken in its own turn, so callers must hold neither. audioMutex is released
    // before the output is called because blockUsed() takes it on the sound thread.
    void clearQueues()
    {
        {
            std::lock_guard<std::mutex> lock(audioMutex);
            audioTimes.clear();
        }
        output.clearQueue();
        std::lock_guard<std::mutex> lock(videoMutex);
        video.clear();
    }

    void openSource(const QString& path)
    {
        bool ok = false;
        ClipPlayerFormat f;
        if (!path.isEmpty() && engine && player) {
            player->Close();
            const std::u16string name = path.toStdU16String();
            auto info = KerboVE::KerboVERef<KerboVE::KerboVEMediaInfo>::adopt(engine->OpenMediaInfo(name, true));
            if (info) {
                KerboVE::KerboVEMediaVideoStream* v = info->GetVideoStream();
                KerboVE::KerboVEMediaAudioStream* a = info->GetAudioStream();
                // A still picture does not count as video here, so a source with nothing else
                // fails to open.
                const bool still = v && v->IsStillPicture();
                f = ClipPlayerFormatFor(v ? QSize(v->GetWidth(), v->GetHeight()) : QSize(), rotation,
                                        v && !still && decodeVideo, a != nullptr, v ? v->GetDuration() : 0,
                                        a ? a->GetDuration() : 0);
                if (f.hasAudio && !soundOpen.load()) {
                    // No device: the pictures play silent on the wall clock.
                    std::string error;
                    // The device is opened for the first source with sound and kept for later
                    // ones; after a failure the next such source tries again.
                    soundOpen.store(output.open(&error));
                    output.setVolume(128);
                }
                if (f.hasVideo || f.hasAudio) {
                    auto option = KerboVE::KerboVERef<KerboVE::KerboVESinglePlayOption>::adopt(
                        KerboVE::CreateSinglePlayOption());
                    option->SetPath(name);
                    if (f.hasVideo) {
                        option->SetWidth(f.option.width());
                        option->SetHeight(f.option.height());
                        option->SetRotation(rotation);
                        option->SetFormat(KerboVE::PixelFormat::BGRA32);
                    }
                    option->SetFrameRate(f.frameRate);
                    option->SetBitsPerSample(16);
                    option->SetChannels(2);
                    option->SetSampleRate(44100);
                    option->SetDuration(f.duration);
                    option->SetStreams(f.hasVideo && f.hasAudio ? 3 : f.hasVideo ? 1 : 2);
                    ok = player->Open(option.get());
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(formatMutex);
            // Stored before the call is posted, so a play() started from there reads the new
            // format. A failed open stores the empty format, which makes seekExecute() return
            // early.
            format = ok ? f : ClipPlayerFormat{};
        }
        post([ok, f](ClipPlayerCore& c) {
            // Cleared before the hooks run, so a Play from within opened starts directly instead
            // of being put off again.
            c.opening = false;
            if (ok && c.hooks.range)
                c.hooks.range(0, std::max(1, f.lastFrame));
            if (c.hooks.opened)
                c.hooks.opened(ok ? 1 : 0);
            // The exchange uses up the remembered Play even when the open failed, so it cannot
            // start a later source.
            if (std::exchange(c.playAfterOpen, false) && ok)
                c.play();
        });
    }

    // Skips samples that are not pictures until one arrives or the player has no more. The old
    // queues are dropped only once the new picture is there.
    bool fetchOneFrame()
    {
        KerboVE::KerboVESampleRecord record;
        while (player->NextVideoSample(&record)) {
            if (record.sample && record.sample->GetKind() == KerboVE::SampleKind::Video) {
                QImage image = uprightImage(*record.sample);
                // Must come before the lock below, since clearQueues() takes videoMutex itself.
                clearQueues();
                std::lock_guard<std::mutex> lock(videoMutex);
                video.push_back({image, record.time});
                return true;
            }
        }
        return false;
    }

    // Runs on the command worker. It leaves the wanted picture alone in the queue and the player
    // one frame further on, so a following play() starts with that picture and does not decode it
    // twice.
    void seekExecute(int frame)
    {
        const ClipPlayerFormat f = Format();
        if (!player || (!f.hasVideo && !f.hasAudio))
            return;
        const double t = double(frame) / f.frameRate;
        if (!player->Seek(t))
            return;
        seeksDone.fetch_add(1);
        // Sound alone has no picture to fetch; at its 20 frames a second, t * 20 is the frame
        // number again.
        if (!f.hasVideo) {
            clearQueues();
            post([t](ClipPlayerCore& c) {
                if (c.hooks.position)
                    c.hooks.position(int(t * 20 + 0.01), 1);
                if (c.hooks.time)
                    c.hooks.time(t);
            });
            return;
        }
        // Any seek takes back an end already reported, and the check below may report it anew at
        // once.
        if (endNotified.exchange(false))
            post([](ClipPlayerCore& c) {
                if (c.hooks.resumed)
                    c.hooks.resumed();
            });
        // True when no whole frame follows. With 10 seconds at 30 frames, frame 299 ends at 10.0
        // and reports the end, while frame 298 still has one frame left.
        if (!(f.duration - (t + 1.0 / f.frameRate) >= kPreviewPlayerEpsilon)) {
            endNotified.store(true);
            post([](ClipPlayerCore& c) {
                if (c.hooks.ended)
                    c.hooks.ended();
            });
        }
        if (!fetchOneFrame())
            return;
        post([frame, t](ClipPlayerCore& c) {
            if (c.hooks.position)
                c.hooks.position(frame, 0);
            if (c.hooks.time)
                c.hooks.time(t);
            c.refresh();
        });
        // The picture at t is already queued, so decoding has to go on from the one after it.
        player->Seek(t + 1.0 / f.frameRate);
    }

    // prime() calls this with restMutex held, so code that holds videoMutex or audioMutex must not
    // take restMutex. A stream that has run out counts as primed, or a very short one would always
    // wait for the full bound.
    bool primed(const ClipPlayerFormat& f) const
    {
        const std::size_t need = f.duration > 1.0 ? 2 : 1;
        bool ok = true;
        if (f.hasVideo) {
            std::lock_guard<std::mutex> lock(videoMutex);
            ok = ok && (video.size() >= need || videoDecodeDone.load());
        }
        if (f.hasAudio) {
            std::lock_guard<std::mutex> lock(audioMutex);
            ok = ok && (audioTimes.size() >= need || audioDecodeDone.load());
        }
        return ok;
    }

    // Waits, off the host's thread, until the queues hold enough to start.
    void prime(unsigned generation)
    {
        const ClipPlayerFormat f = Format();
        {
            std::unique_lock<std::mutex> lock(restMutex);
            restWake.wait_for(lock, kPrimeBound, [&] {
                return quit.load() || playGeneration.load() != generation || primed(f);
            });
        }
        // Posted after a timeout as well: playing then starts with whatever is queued, and
        // startPlaying() sorts out overtaken runs.
        post([generation](ClipPlayerCore& c) { c.startPlaying(generation); });
    }

    // On the host's thread, once the queues are primed.
    void startPlaying(unsigned generation)
    {
        // Play, pause and play again give generations 1, 2 and 3; the start posted for 1 arrives
        // while 3 is current and is dropped here.
        if (paused.load() || playGeneration.load() != generation)
            return;
        const ClipPlayerFormat f = Format();
        double base = 0;
        {
            std::lock_guard<std::mutex> lock(videoMutex);
            if (!video.empty())
                base = video.front().time;
        }
        {
            std::lock_guard<std::mutex> lock(audioMutex);
            // With both streams the first picture sets the base; the first sound block does so
            // only for sound alone.
            if (!f.hasVideo && !audioTimes.empty())
                base = audioTimes.front();
        }
        videoBase = base;
        wallStart = Clock::now();
        if (f.hasAudio && soundOpen.load())
            output.play(base);
        if (runTimer)
            runTimer(true, f.frameRate);
        timerRunning = true;
        if (hooks.started)
            hooks.started();
    }

    // An open sound device leads, so pictures follow what is heard. Otherwise the wall clock
    // counts: with a base of 4.0, 1.5 seconds after the start it reads 5.5.
    double clockTime() const
    {
        if (Format().hasAudio && soundOpen.load())
            return output.clockTime();
        return videoBase + std::chrono::duration<double>(Clock::now() - wallStart).count();
    }

    // New samples do not cut this short, as only decodeStop ends the wait early; pause() relies on
    // that to stop a resting worker quickly.
    void rest()
    {
        std::unique_lock<std::mutex> lock(restMutex);
        restWake.wait_for(lock, kDecodeRest, [&] { return decodeStop.load(); });
    }

    void audioLoop()
    {
        const ClipPlayerFormat f = Format();
        // Seconds of sound allowed to wait, measured from the oldest to the newest block; large
        // videos get the smaller reserve.
        const double limit = f.large ? 1.0 : 6.0;
        while (!decodeStop.load()) {
            bool full = false;
            {
                std::lock_guard<std::mutex> lock(audioMutex);
                // Without a device nothing is used up: the oldest goes.
                if (!soundOpen.load() && audioTimes.size() > 1 && audioTimes.back() - audioTimes.front() > limit)
                    audioTimes.pop_front();
                full = audioTimes.size() > 1 && audioTimes.back() - audioTimes.front() > limit;
            }
            if (full || audioDecodeDone.load()) {
                rest();
                continue;
            }
            KerboVE::KerboVESampleRecord record;
            if (!player->NextAudioSample(&record)) {
                // The worker does not end here but goes on resting, so a play() call that clears
                // this flag during the run makes it ask the player again.
                audioDecodeDone.store(true);
                restWake.notify_all();
                continue;
            }
            if (!record.sample || record.sample->GetKind() != KerboVE::SampleKind::Audio)
                continue;
            {
                // The time is listed before the block reaches the output. The other way round, the
                // block could be used up first and blockUsed() would find no entry for it.
                std::lock_guard<std::mutex> lock(audioMutex);
                audioTimes.push_back(record.time);
            }
            if (soundOpen.load())
                output.queue(record.sample.get());
            restWake.notify_all();
        }
    }

    void videoLoop()
    {
        const ClipPlayerFormat f = Format();
        // The test is "more than", so up to 31 or 51 entries can wait. This bounds memory: a
        // 1920x1080 picture takes about 8.3 MB, so 31 of them hold some 257 MB.
        const std::size_t most = f.large ? 30 : 50;
        while (!decodeStop.load()) {
            bool full = false;
            {
                std::lock_guard<std::mutex> lock(videoMutex);
                full = video.size() > most || (video.size() > 1 && video.back().time - video.front().time > 3.0);
            }
            if (full || videoDecodeDone.load()) {
                rest();
                continue;
            }
            KerboVE::KerboVESampleRecord record;
            if (player->NextVideoSample(&record)) {
                if (record.sample && record.sample->GetKind() == KerboVE::SampleKind::Video) {
                    QImage image = uprightImage(*record.sample);
                    std::lock_guard<std::mutex> lock(videoMutex);
                    video.push_back({image, record.time});
                    markerTime = record.time;
                }
            } else {
                // A video shorter than its sound: markers carry the
                // position on to the duration.
                std::lock_guard<std::mutex> lock(videoMutex);
                // With pictures up to 8.0 seconds, sound up to 10.0 and 30 frames a second, about
                // 60 markers follow, one per pass. Without any picture in this run markerTime is 0
                // and the stream is done at once.
                if (markerTime > kPreviewPlayerEpsilon && f.duration - markerTime >= kPreviewPlayerEpsilon) {
                    markerTime += 1.0 / f.frameRate;
                    video.push_back({QImage(), markerTime});
                } else {
                    videoDecodeDone.store(true);
                }
            }
            restWake.notify_all();
        }
    }

    // On the sound thread: a block was played out.
    void blockUsed(double t)
    {
        {
            // The list may be empty already, since clearQueues() can run while a block is still
            // being played.
            std::lock_guard<std::mutex> lock(audioMutex);
            if (!audioTimes.empty())
                audioTimes.pop_front();
        }
        restWake.notify_all();
        // For t = 2.35 the hook gets 2 seconds and 47 twentieths, the latter counted from the
        // start and not from the last whole second.
        if (!Format().hasVideo)
            post([t](ClipPlayerCore& c) {
                if (c.hooks.audioPosition)
                    c.hooks.audioPosition(unsigned(t), int(t * 20 + 0.01));
            });
    }

    // Runs on the host's thread. A stream the source lacks counts as ended, and endNotified keeps
    // the hook to one call until a play or a seek clears it.
    void checkEnd()
    {
        const ClipPlayerFormat f = Format();
        const bool ended = (!f.hasVideo || videoEnded.load()) && (!f.hasAudio || audioEnded.load());
        if (!endNotified.load() && ended && (f.hasVideo || f.hasAudio)) {
            endNotified.store(true);
            if (hooks.ended)
                hooks.ended();
        }
    }

    void show(const QueuedFrame& frame)
    {
        std::lock_guard<std::mutex> lock(imageMutex);
        current = frame.image;
        position = frame.time;
    }

    // The host's tick: the picture due now becomes the current one.
    void refresh()
    {
        const ClipPlayerFormat f = Format();
        // Sound has ended only when decoding is done and the device has played out its queue, so
        // the last blocks are still heard. While paused, an empty queue says nothing about the
        // end.
        if (f.hasAudio && audioDecodeDone.load() && (!soundOpen.load() || output.queuedBlocks() == 0) &&
            !paused.load()) {
            audioEnded.store(true);
            checkEnd();
        }
        if (!f.hasVideo)
            return;
        std::unique_lock<std::mutex> lock(videoMutex);
        // One entry may remain, because the last picture can stay in the queue to be shown.
        if (videoDecodeDone.load() && video.size() < 2 && !paused.load()) {
            videoEnded.store(true);
            // The ended hook may pause or clear the queues, which needs videoMutex or waits for a
            // worker that wants it. The queue is therefore looked at afresh after locking again.
            lock.unlock();
            checkEnd();
            lock.lock();
        }
        if (video.empty())
            return;
        QueuedFrame head = video.front();
        // A marker moves the position and leaves the last picture standing. One is used per tick
        // without asking the clock; at 30 frames a marker at 10.0 reports frame 299.
        if (head.image.isNull()) {
            video.pop_front();
            lock.unlock();
            {
                std::lock_guard<std::mutex> image(imageMutex);
                position = head.time;
            }
            if (hooks.position)
                hooks.position(int(f.frameRate * head.time + 0.01) - 1, 1);
            if (hooks.time)
                hooks.time(f.duration);
            return;
        }
        // The head is shown but not removed, so the picture a seek fetched is still there as the
        // first one of the next run.
        if (paused.load()) {
            lock.unlock();
            show(head);
            if (hooks.repaint)
                hooks.repaint();
            return;
        }
        const double clock = clockTime();
        // While sound is still running, pictures more than half a second late are skipped to catch
        // up with it. On sources without sound every picture is shown, however late.
        if (f.hasAudio && !audioEnded.load()) {
            while (clock - head.time > 0.5) {
                video.pop_front();
                if (video.empty()) {
                    lock.unlock();
                    if (hooks.position)
                        hooks.position(int(f.frameRate * f.duration + 0.01) - 1, 1);
                    if (hooks.time)
                        hooks.time(f.duration);
                    return;
                }
                head = video.front();
            }
        }
        // Not due yet: it stays at the head for a later tick.
        if (head.time > clock)
            return;
        // A product of 6.9999 still counts as frame 7.
        const int frame = int(f.frameRate * head.time + 0.01);
        // A frame past the last index stays while nothing follows it.
        if (timerRunning && (frame <= f.lastFrame || video.size() > 1))
            video.pop_front();
        // From here on only the copied head is used, so the hooks are free to call back into the
        // player.
        lock.unlock();
        show(head);
        if (hooks.position)
            hooks.position(frame, 1);
        if (hooks.time)
            hooks.time(head.time);
        if (hooks.repaint)
            hooks.repaint();
    }

    // Runs on the host's thread. Stopping the decode workers here is what lets Seek and SetSource
    // pass the player on to the command worker afterwards.
    void pause()
    {
        // Done before the early return: during an open the player is already paused, yet a
        // remembered Play still has to be cancelled.
        playAfterOpen = false;
        if (paused.exchange(true))
            return;
        // Voids a start that is still being primed; the notify below wakes prime() along with the
        // resting workers.
        playGeneration.fetch_add(1);
        output.stop();
        if (runTimer)
            runTimer(false, 0);
        timerRunning = false;
        decodeStop.store(true);
        restWake.notify_all();
        joinBounded(audioThread, audioDone);
        joinBounded(videoThread, videoDone);
        if (hooks.paused)
            hooks.paused();
    }

    void play()
    {
        if (opening) {
            playAfterOpen = true;
            return;
        }
        // After a reported end the rest of the queue belongs to the finished run. Otherwise it is
        // kept, so playing resumes with the picture that is being shown.
        if (endNotified.load())
            clearQueues();
        // These flags are cleared even when playback is already running, before the check that
        // makes a second Play do nothing more.
        videoEnded.store(false);
        audioEnded.store(false);
        videoDecodeDone.store(false);
        audioDecodeDone.store(false);
        endNotified.store(false);
        if (!paused.load() || !player)
            return;
        const ClipPlayerFormat f = Format();
        paused.store(false);
        // Has to be false before the threads start, or their loops would end on the first test.
        decodeStop.store(false);
        const unsigned generation = playGeneration.fetch_add(1) + 1;
        auto self = shared_from_this();
        if (f.hasVideo) {
            {
                std::lock_guard<std::mutex> lock(videoMutex);
                markerTime = 0;
            }
            startThread(videoThread, videoDone, [self] { self->videoLoop(); });
        }
        if (f.hasAudio)
            startThread(audioThread, audioDone, [self] { self->audioLoop(); });
        // Priming goes through the command queue, so it waits behind an open or a seek and never
        // blocks the host's thread.
        PlayerCommand prime;
        prime.kind = PlayerCommand::Prime;
        prime.generation = generation;
        push(prime);
    }
};

CPreviewPlayer::CPreviewPlayer(ClipPlayerHooks hooks) : core_(std::make_shared<ClipPlayerCore>())
{
    core_->hooks = std::move(hooks);
}

CPreviewPlayer::~CPreviewPlayer()
{
    Close();
}

int CPreviewPlayer::Open(QObject* host, KerboVE::IKerboVideoEngine* engine, int decodeVideo, int rotation)
{
    if (!host || !engine)
        return 0;
    core_->engine = engine;
    core_->decodeVideo = decodeVideo;
    core_->rotation = rotation;
    {
        std::lock_guard<std::mutex> lock(core_->linkMutex);
        core_->host = host;
    }
    // Made once; a second Open keeps the player, its sound hook and the timer and only replaces
    // the settings above.
    if (!core_->player) {
        core_->player = KerboVE::KerboVERef<KerboVE::KerboVESinglePlayer>::adopt(engine->CreatePlayer());
        // The output is closed before the core goes, so the sound thread
        // may hold it plainly.
        KerboVE::AudioOutput::Hooks sound;
        ClipPlayerCore* core = core_.get();
        sound.blockUsed = [core](double t) { core->blockUsed(t); };
        core_->output.setHooks(sound);
    }
    if (!core_->player)
        return 0;
    if (!timer_) {
        // As a child of the host the timer ticks on the host's thread and is deleted along with
        // it.
        timer_ = new QTimer(host);
        // Weak, since the timer belongs to the host and may outlast this player.
        std::weak_ptr<ClipPlayerCore> weak = core_;
        QObject::connect(timer_, &QTimer::timeout, host, [weak] {
            if (auto c = weak.lock())
                c->refresh();
        });
        // Turns null when the host deletes the timer, which the core can outlive.
        QPointer<QTimer> timer = timer_;
        core_->runTimer = [timer](bool run, int frameRate) {
            if (!timer)
                return;
            // Whole milliseconds: 33 for 30 frames a second, 83 for 12 and 50 for sound alone.
            if (run)
                timer->start(1000 / std::max(1, frameRate));
            else
                timer->stop();
        };
    }
    // After Close() has joined the worker, another Open starts a fresh one; quit must be false by
    // then or its loop would return at once.
    if (!core_->worker.joinable()) {
        core_->quit.store(false);
        auto self = core_;
        core_->startThread(core_->worker, core_->workerDone, [self] { self->commandLoop(); });
    }
    return 1;
}

void CPreviewPlayer::SetSource(const QString& path)
{
    // Pausing comes first, as running decode workers would refill the queues cleared next.
    Pause();
    core_->clearQueues();
    {
        std::lock_guard<std::mutex> lock(core_->imageMutex);
        core_->current = QImage();
        core_->position = 0;
    }
    // Stays true until the result arrives on the host's thread; a Play in between is only
    // remembered.
    core_->opening = true;
    core_->playAfterOpen = false;
    PlayerCommand open;
    open.kind = PlayerCommand::Open;
    open.path = path;
    core_->push(open);
}

void CPreviewPlayer::Play()
{
    core_->play();
}

void CPreviewPlayer::Pause()
{
    core_->pause();
}

void CPreviewPlayer::Seek(int frame)
{
    // A seek always leaves the player paused; the picture arrives later through a posted call.
    Pause();
    PlayerCommand seek;
    seek.kind = PlayerCommand::Seek;
    seek.frame = frame;
    core_->push(seek);
}

void CPreviewPlayer::Refresh()
{
    core_->refresh();
}

// May be called repeatedly, and the destructor calls it again. The order matters: the decode
// workers stop first, then the command worker is told to quit, and the sound output goes last.
int CPreviewPlayer::Close()
{
    if (!core_)
        return 1;
    Pause();
    core_->quit.store(true);
    core_->commandWake.notify_all();
    core_->restWake.notify_all();
    {
        // From here on posted calls are dropped, including those already waiting in the host's
        // event queue.
        std::lock_guard<std::mutex> lock(core_->linkMutex);
        core_->host = nullptr;
    }
    // An open or a seek in the engine ends early.
    if (core_->player)
        core_->player->Stop();
    joinBounded(core_->worker, core_->workerDone);
    core_->clearQueues();
    // The sound hook holds a plain pointer to the core, so the output has to be closed while the
    // core is still alive.
    core_->output.close();
    core_->soundOpen.store(false);
    if (timer_)
        timer_->stop();
    return 1;
}

bool CPreviewPlayer::IsPaused() const
{
    return core_->paused.load();
}

bool CPreviewPlayer::HasSoundOutput() const
{
    return core_->soundOpen.load();
}

ClipPlayerFormat CPreviewPlayer::Format() const
{
    return core_->Format();
}

double CPreviewPlayer::Position() const
{
    std::lock_guard<std::mutex> lock(core_->imageMutex);
    return core_->position;
}

// QImage shares its pixels, so the copy is cheap and stays valid when the next tick replaces the
// current picture.
QImage CPreviewPlayer::CurrentImage() const
{
    std::lock_guard<std::mutex> lock(core_->imageMutex);
    return core_->current;
}

int CPreviewPlayer::SeeksDone() const
{
    return core_->seeksDone.load();
}

// A detached thread is counted until its body ends.
int CPreviewPlayer::ThreadsRunning() const
{
    return core_->threadsRunning.load();
}
