// The audio-recording library: each switched-on input (the chosen
// microphone, the system sound's monitor) is recorded through a sound
// server connection of its own into a PCM WAV file in the recording's
// folder. What arrives while paused is dropped, so the sound stays in step
// with the picture.

#include "capture/TempVideoName.h"
#include "outside/RecordingSettings.h"
#include "platform/AudioSources.h"
#include "platform/PulseContext.h"
#include "platform/Trace.h"
#include "recorder/mervox/SoundClockKeeper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QString>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#define MERVOX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A WAV file's sizes are 32-bit: writing stops before they would overflow.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFD0u;
// Deliveries of sound (about 20 ms each) between two questions whether the
// microphone is gone.
constexpr int kReadsPerLostQuery = 5;
// How long the inputs together may take to deliver their first sound.
constexpr auto kFirstSoundWait = std::chrono::seconds(3);
// An output that comes (back) delivers its first sound in a lump: a new
// output renders up to its longest latency (seconds) before its monitor
// hears any, and then hands all of it over at once. What comes within this
// long of the first delivery is held, so the gap's silence ends where that
// sound began, not where it arrived.
constexpr auto kReturnSettle = std::chrono::milliseconds(250);
// How long after its stream is ready a followed output's monitor may give
// nothing before its rendering is started over (microseconds): a few of
// the stream's 20 ms fragments.
constexpr pa_usec_t kFollowKickDelay = 40000;
// The most held so: a lump longer than this is written as it comes.
constexpr std::size_t kMaxReturnBytes = std::size_t(16) << 20;

// The owner's question whether the microphone is gone. It is asked on the
// program's UI thread, where the owner's windows live, and never on the
// sound server's thread with the server's lock held; the answer comes
// back through `gone`. Shared with the posted question, which may run
// after the recorder has ended (it then asks nothing).
struct LostQuestion {
    RecordDeviceLostQuery query = nullptr;
    void* user = nullptr;
    std::atomic<bool> open{true};
    std::atomic<bool> pending{false};
    std::atomic<bool> gone{false};

    // On the sound server's thread: one question at a time.
    static void post(const std::shared_ptr<LostQuestion>& q)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || q->pending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            app,
            [q] {
                if (q->open.load()) {
                    std::int32_t lost = 0;
                    q->query(&lost, q->user);
                    if (lost)
                        q->gone.store(true);
                }
                q->pending.store(false);
            },
            Qt::QueuedConnection);
    }
};

std::string utf8(const char16_t* s) { return QString::fromUtf16(s, qsizetype(RecordStringLength(s))).toStdString(); }

void assign(RecordString* slot, const std::string& text)
{
    const std::u16string u = QString::fromStdString(text).toStdU16String();
    AssignRecordString(slot, u.data(), u.size());
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

struct Format {
    int rate = 48000, channels = 2, bits = 16;
    int frameBytes() const { return channels * bits / 8; }
};

// The 44-byte header of a PCM WAV file holding dataBytes.
void wavHeader(std::uint8_t* h, const Format& f, std::uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, std::uint16_t(f.channels));
    put32(h + 24, std::uint32_t(f.rate));
    put32(h + 28, std::uint32_t(f.rate * f.frameBytes()));
    put16(h + 32, std::uint16_t(f.frameBytes()));
    put16(h + 34, std::uint16_t(f.bits));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

pa_sample_format_t sampleFormat(int bits)
{
    switch (bits) {
    case 8: return PA_SAMPLE_U8; // WAV keeps 8-bit samples unsigned
    case 24: return PA_SAMPLE_S24LE;
    case 32: return PA_SAMPLE_S32LE;
    default: return PA_SAMPLE_S16LE;
    }
}

enum class Phase { Prepared, Recording, Paused, Stopped };

// How long the recording has run, pauses left out: the length the sound
// keeps through a gap in its input. Set on the recorder's thread, read on
// the sound server's.
class RecordingTime {
public:
    using Clock = std::chrono::steady_clock;
    void set(bool running)
    {
        std::lock_guard<std::mutex> lock(m_);
        const Clock::time_point now = Clock::now();
        if (running && !since_)
            since_ = now;
        else if (!running && since_) {
            total_ += now - *since_;
            since_.reset();
        }
    }
    Clock::duration elapsed() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return total_ + (since_ ? Clock::now() - *since_ : Clock::duration::zero());
    }

private:
    mutable std::mutex m_;
    Clock::duration total_{};
    std::optional<Clock::time_point> since_;
};

// One input recorded into one file. The sound server's thread writes the
// file as the sound arrives, in fragments of 20 ms, and drops what comes
// while paused. The stream is never corked: a corked stream lets the server
// go back to long latencies, and a resumed one would then wait seconds for
// its first sound.
class InputRecorder {
public:
    // path: the placeholder the finished file replaces; the sound goes to a
    // name beside it until the end.
    // follow: the input is the monitor of the server's default output, and
    // follows it (the output changed, gone and back) instead of ending;
    // with no device, the server has no output yet, and the sound is
    // silence until one comes.
    bool open(const std::string& device, const std::string& path, const Format& format, RecordDeviceLostQuery lost,
              void* lostUser, bool follow, std::string* why)
    {
        format_ = format;
        follow_ = follow;
        path_ = path;
        part_ = path + ".part";
        if (lost) {
            question_ = std::make_shared<LostQuestion>();
            question_->query = lost;
            question_->user = lostUser;
        }
        // The user's alone, as the recording's other files.
        const int fd = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (fd >= 0 && !file_)
            ::close(fd);
        std::uint8_t header[44];
        wavHeader(header, format_, 0);
        if (!file_ || std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
            *why = "cannot write " + part_;
            return false;
        }
        QString error;
        if (!pulse_.connect(QString(), &error)) {
            *why = error.toStdString();
            return false;
        }
        if (follow_ && device.empty())
            return waitForOutput();
        return connectStream(device, why);
    }

    // Some inputs deliver their first sound only after their previous, long
    // latency has run out: the recording starts once it flows, so its first
    // second is not lost. Bounded, since a quiet input may deliver nothing.
    void waitForFirstSound(std::chrono::steady_clock::time_point until) const
    {
        // Without an output nothing can come before the start.
        if (noOutputAtOpen_)
            return;
        while (!delivered_.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    bool connectStream(const std::string& device, std::string* why)
    {
        platform::PulseLock lock(pulse_);
        if (!newStream(device, why))
            return false;
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state)) {
                *why = pulse_.lastError().toStdString();
                return false;
            }
            pulse_.wait();
        }
        if (follow_) {
            deviceIndex_ = pa_stream_get_device_index(stream_);
            followDefaultOutput();
        }
        return true;
    }

    // An output plugged in once the recording runs (a headset, a display
    // with speakers) brings the system sound into it, as one that comes
    // back does: the time before it is silence.
    bool waitForOutput()
    {
        platform::PulseLock lock(pulse_);
        noOutputAtOpen_ = true;
        device_ = "the system sound's output";
        followDefaultOutput();
        startGap(true);
        // One may have come since the server was asked.
        findDefaultOutput();
        return true;
    }
    ~InputRecorder()
    {
        finish();
        // Set up but never finished: nothing of it stays.
        if (!finished_) {
            std::remove(part_.c_str());
            std::remove(path_.c_str());
        }
    }

    // Where the gap the input is in now began, in seconds of recording
    // time; false when sound is flowing. Safe on any thread.
    bool inGap(double* since) const
    {
        const double at = gapSince_.load();
        if (at < 0)
            return false;
        *since = at;
        return true;
    }
    // Where in the recording the sound came back after its last gap, in
    // seconds; false when there was none. Safe on any thread.
    bool lastReturn(double* at) const
    {
        const double back = gapEndedAt_.load();
        if (back < 0)
            return false;
        *at = back;
        return true;
    }

    void setPhase(Phase p)
    {
        Phase current = phase_.load();
        // A stopped input stays stopped.
        while (current != Phase::Stopped && !phase_.compare_exchange_weak(current, p)) {
        }
        recorded_.set(phase_.load() == Phase::Recording);
    }

    // Ends the stream and its thread, completes the file's header and gives
    // the file its name. Safe to call more than once.
    void finish()
    {
        phase_.store(Phase::Stopped);
        recorded_.set(false);
        if (question_)
            question_->open.store(false);
        if (pulse_.context()) {
            platform::PulseLock lock(pulse_);
            finishing_ = true;
            pa_context_set_subscribe_callback(pulse_.context(), nullptr, nullptr);
            cancelKick();
            dropStream();
            releaseDropped();
            // Still without an output at the end: the sound lasts as long
            // as the picture all the same.
            fillGap();
            traceKept();
        }
        pulse_.disconnect();
        if (closeFile() && std::rename(part_.c_str(), path_.c_str()) == 0)
            finished_ = true;
    }

private:
    // Inside the lock: the server tells of changes to its outputs and to
    // its default one.
    void followDefaultOutput()
    {
        pa_context_set_subscribe_callback(pulse_.context(), &InputRecorder::onServerEvent, this);
        if (pa_operation* o = pa_context_subscribe(
                pulse_.context(), pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
                nullptr, nullptr))
            pa_operation_unref(o);
    }

    // Writes the final sizes; true when the file is complete.
    bool closeFile()
    {
        if (!file_)
            return false;
        std::uint8_t header[44];
        wavHeader(header, format_, std::uint32_t(bytes_));
        bool ok = !writeFailed_;
        ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header && ok;
        ok = std::fflush(file_) == 0 && ok;
        ok = ::fsync(fileno(file_)) == 0 && ok;
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

    // Inside the context's lock: a record stream of the input, connected
    // but perhaps not yet ready.
    bool newStream(const std::string& device, std::string* why)
    {
        const Format& format = format_;
        const pa_sample_spec spec{sampleFormat(format.bits), std::uint32_t(format.rate), std::uint8_t(format.channels)};
        stream_ = pa_stream_new(pulse_.context(), "Recording", &spec, nullptr);
        if (!stream_) {
            *why = pulse_.lastError().toStdString();
            return false;
        }
        device_ = device;
        pa_stream_set_state_callback(stream_, &InputRecorder::onState, this);
        pa_stream_set_read_callback(stream_, &InputRecorder::onRead, this);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr); // the server's defaults but for the fragment
        // Small fragments, so a pause or a stop is seen within a few
        // milliseconds of sound.
        attr.fragsize = std::uint32_t(std::max(1, format.rate / 50) * format.frameBytes());
        // Not moved to another input when this one goes: a microphone that
        // goes is lost, not replaced, and a monitor moved would record the
        // server's default input; the system sound finds its output itself.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(stream_, device.empty() ? nullptr : device.c_str(), &attr, flags) < 0) {
            *why = pulse_.lastError().toStdString();
            dropStream();
            return false;
        }
        return true;
    }

    // Inside the lock: the stream is let go of, no more of its callbacks
    // run. Its last reference goes outside its own callbacks.
    void dropStream()
    {
        if (!stream_)
            return;
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
            pa_stream_disconnect(stream_);
        dropped_.push_back(stream_);
        stream_ = nullptr;
    }
    void releaseDropped()
    {
        for (pa_stream* s : dropped_)
            pa_stream_unref(s);
        dropped_.clear();
    }

    // Inside the lock: the microphone is gone. Its sound ends here, and the
    // rest of the recording is silence, so that the file lasts as long as
    // the picture whenever the stop comes.
    void loseInput()
    {
        if (lost_.exchange(true))
            return;
        if (phase_.load() != Phase::Prepared)
            startGap(true);
    }

    // Inside the lock: from here the input delivers nothing until it is
    // found again; the recording's time from now on is kept as silence.
    // told: there is nothing to take the sound from, which the owner hears
    // of; the moment a switch to another output takes is silence as well,
    // but the sound goes on, and no one is told of a loss.
    void startGap(bool told)
    {
        if (!gapFrom_)
            gapFrom_ = recorded_.elapsed();
        if (told && gapSince_.load() < 0)
            gapSince_.store(std::chrono::duration<double>(*gapFrom_).count());
    }
    // Inside the lock: the system sound's stream went, and the server has
    // no output for it in its place.
    void loseOutput()
    {
        if (!stream_ && !finishing_)
            startGap(true);
    }
    // Inside the lock, on the server's thread or at the end: the silence
    // of the gap, as long as the recording ran through it less the sound
    // held since it came back, then that sound.
    void fillGap()
    {
        if (!gapFrom_)
            return;
        const auto gap = recorded_.elapsed() - *gapFrom_;
        const double from = std::chrono::duration<double>(*gapFrom_).count();
        gapFrom_.reset();
        const double held = double(returning_.size() / std::size_t(format_.frameBytes())) / format_.rate;
        const double seconds = std::max(0.0, std::chrono::duration<double>(gap).count() - held);
        // A return is one from a loss the owner was told of.
        if (!returning_.empty() && gapSince_.load() >= 0)
            gapEndedAt_.store(from + seconds);
        gapSince_.store(-1);
        if (seconds > 0) {
            platform::traceWarning(
                QStringLiteral("mervox: %1 s without sound from %2, kept as silence")
                    .arg(seconds, 0, 'f', 2)
                    .arg(QString::fromStdString(device_.empty() ? std::string("the default input") : device_)));
            writeSilence(std::uint64_t(seconds * format_.rate));
        }
        if (!returning_.empty()) {
            platform::traceWarning(QStringLiteral("mervox: the sound of %1 is back from %2 s of the recording")
                                       .arg(QString::fromStdString(device_))
                                       .arg(from + seconds, 0, 'f', 3));
            writeBytes(returning_.data(), returning_.size());
        }
        returning_.clear();
        returningSince_.reset();
    }

    // Inside the lock: the first sound after a gap is held until its lump
    // is in. Waiting: held; Complete: held, and the lump is in; TooMuch:
    // not held, the lump being in already.
    enum class Hold { Waiting, Complete, TooMuch };
    Hold holdReturning(const void* data, size_t bytes)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!returningSince_)
            returningSince_ = now;
        if (returning_.size() + bytes > kMaxReturnBytes)
            return Hold::TooMuch;
        const auto* p = static_cast<const std::uint8_t*>(data);
        returning_.insert(returning_.end(), p, p + bytes);
        return now - *returningSince_ < kReturnSettle ? Hold::Waiting : Hold::Complete;
    }

    // The server's default output: its monitor is looked up, and recorded
    // when it is another than the one recorded now or none is.
    void findDefaultOutput()
    {
        if (finishing_)
            return;
        if (pa_operation* o = pa_context_get_server_info(pulse_.context(), &InputRecorder::onServerInfo, this))
            pa_operation_unref(o);
        else
            loseOutput();
    }
    static void onServerEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* user)
    {
        static_cast<InputRecorder*>(user)->findDefaultOutput();
    }
    static void onServerInfo(pa_context* c, const pa_server_info* info, void* user)
    {
        auto* self = static_cast<InputRecorder*>(user);
        if (self->finishing_)
            return;
        pa_operation* o = info && info->default_sink_name
                              ? pa_context_get_sink_info_by_name(c, info->default_sink_name, &InputRecorder::onSinkInfo, self)
                              : nullptr;
        if (o)
            pa_operation_unref(o);
        else
            self->loseOutput();
    }
    // Once with the default output, then once more at the end (eol), or
    // only at the end when the server has none by that name.
    static void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto* self = static_cast<InputRecorder*>(user);
        if (self->finishing_)
            return;
        if (eol || !info || !info->monitor_source_name) {
            // Without a stream by now, the output went and none took its
            // place.
            if (eol)
                self->loseOutput();
            return;
        }
        // By its number: an output back under its old name is another one,
        // and a stream to the monitor of one being removed is no good.
        const std::string monitor = info->monitor_source_name;
        if (self->stream_ && info->monitor_source == self->deviceIndex_)
            return;
        // The sound goes on from the new output; what the switch misses is
        // silence in its place.
        self->dropStream();
        self->releaseDropped();
        self->startGap(false);
        std::string why;
        self->deviceIndex_ = info->monitor_source;
        self->followedSink_ = info->index;
        self->soundSinceFollow_ = false;
        self->kickArmed_ = true;
        if (self->newStream(monitor, &why))
            platform::traceWarning(QStringLiteral("mervox: the system sound is now taken from %1")
                                       .arg(QString::fromStdString(monitor)));
        else
            platform::traceWarning(QStringLiteral("mervox: the system sound cannot be taken from %1: %2")
                                       .arg(QString::fromStdString(monitor), QString::fromStdString(why)));
    }

    // Inside the lock: an output that has just come renders its first
    // seconds at once, in one block, before any monitor stream asked for
    // short ones, and its monitor then gives nothing until that block has
    // run out: seconds of its sound lost, and a player's queued sound
    // behind by as much for good. When the followed output's monitor has
    // given nothing a little after its stream is ready, the output is
    // suspended and resumed, which starts its rendering over at the short
    // blocks the stream asks for. An output that renders in short blocks
    // already (one that was there) has given sound by then and is left be.
    void armKick()
    {
        if (!kickArmed_ || kick_)
            return;
        kickArmed_ = false;
        kick_ = pa_context_rttime_new(pulse_.context(), pa_rtclock_now() + kFollowKickDelay, &InputRecorder::onKick,
                                      this);
    }
    void cancelKick()
    {
        if (!kick_)
            return;
        const pa_mainloop_api* api = pa_threaded_mainloop_get_api(pulse_.loop());
        api->time_free(kick_);
        kick_ = nullptr;
    }
    static void onKick(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* user)
    {
        auto* self = static_cast<InputRecorder*>(user);
        api->time_free(e);
        self->kick_ = nullptr;
        if (self->finishing_ || self->soundSinceFollow_ || !self->stream_ ||
            self->followedSink_ == PA_INVALID_INDEX)
            return;
        platform::traceWarning(QStringLiteral("mervox: the system sound's output %1 gives no sound yet; its rendering "
                                              "is started over")
                                   .arg(QString::fromStdString(self->device_)));
        for (int suspend : {1, 0})
            if (pa_operation* o = pa_context_suspend_sink_by_index(self->pulse_.context(), self->followedSink_, suspend,
                                                                   nullptr, nullptr))
                pa_operation_unref(o);
    }

    // The sound server's thread, its lock held.
    static void onState(pa_stream* s, void* user)
    {
        auto* self = static_cast<InputRecorder*>(user);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY && s == self->stream_ && self->follow_ && !self->finishing_)
            self->armKick();
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            if (!self->follow_) {
                self->loseInput(); // the input went away (unplugged, its module unloaded)
            } else if (s == self->stream_ && !self->finishing_) {
                // The output went (a headset, a display switched off): the
                // sound is silence until the server's default output is
                // found again. A loss is told only when the server has no
                // other output to turn to.
                platform::traceWarning(QStringLiteral("mervox: the system sound's output %1 is gone")
                                           .arg(QString::fromStdString(self->device_)));
                self->dropStream();
                self->startGap(false);
                self->findDefaultOutput();
            }
        }
        self->pulse_.signal();
    }

    static void onRead(pa_stream* s, size_t, void* user)
    {
        auto* self = static_cast<InputRecorder*>(user);
        if (s != self->stream_)
            return;
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &bytes) < 0)
                return;
            if (bytes == 0)
                return;
            self->delivered_ = true;
            self->soundSinceFollow_ = true;
            self->write(data, bytes);
            pa_stream_drop(s);
        }
        if (self->question_ && !self->lost_) {
            if (self->question_->gone.load())
                self->loseInput();
            else if (++self->reads_ % kReadsPerLostQuery == 0)
                LostQuestion::post(self->question_);
        }
    }

    void write(const void* data, size_t bytes)
    {
        if (phase_.load() != Phase::Recording || lost_ || writeFailed_ || !file_)
            return;
        if (gapFrom_) {
            const Hold hold = holdReturning(data, bytes);
            if (hold == Hold::Waiting)
                return;
            fillGap();
            if (hold == Hold::Complete)
                return;
        }
        // Counted sample by sample the sound would keep the server's clock,
        // which runs off the steady clock the picture's slots are counted
        // on: a long recording's sound would end late or early against its
        // picture. The keeper holds it to the time the recording has run.
        const auto frameBytes = std::uint64_t(format_.frameBytes());
        if (!keeper_)
            keeper_.emplace(format_.rate);
        const mervox::SoundClockKeeper::Correction c = keeper_->take(
            recorded_.elapsed(), std::int64_t(bytes_ / frameBytes), std::int64_t(bytes / frameBytes));
        if (c.silence > 0)
            writeSilence(std::uint64_t(c.silence));
        const std::size_t skipped = std::min(bytes, std::size_t(std::uint64_t(c.drop) * frameBytes));
        writeBytes(static_cast<const std::uint8_t*>(data) + skipped, bytes - skipped);
    }

    // In pieces, so a long gap needs no buffer as long as itself.
    void writeSilence(std::uint64_t frames)
    {
        constexpr std::uint64_t kChunkFrames = 4800;
        while (frames > 0 && !writeFailed_ && file_) {
            const std::uint64_t n = std::min(frames, kChunkFrames);
            writeBytes(nullptr, std::size_t(n) * std::size_t(format_.frameBytes()));
            frames -= n;
        }
    }

    // What keeping to the clock took, for the log.
    void traceKept() const
    {
        if (!keeper_ || (keeper_->droppedFrames() == 0 && keeper_->silenceFrames() == 0))
            return;
        const double rate = format_.rate;
        platform::traceWarning(
            QStringLiteral("mervox: kept %1 on the recording's clock: %2 ms of sound dropped, %3 ms of silence added")
                .arg(QString::fromStdString(device_.empty() ? std::string("the default input") : device_))
                .arg(double(keeper_->droppedFrames()) * 1000.0 / rate, 0, 'f', 1)
                .arg(double(keeper_->silenceFrames()) * 1000.0 / rate, 0, 'f', 1));
    }

    void writeBytes(const void* data, size_t bytes)
    {
        // Whole frames only, and never past what a WAV file can count.
        bytes -= bytes % size_t(format_.frameBytes());
        if (bytes_ + bytes > kMaxDataBytes)
            return;
        if (!data) {
            // A hole in the sound: silence keeps it in step.
            silence_.assign(bytes, format_.bits == 8 ? 0x80 : 0);
            data = silence_.data();
        }
        if (std::fwrite(data, 1, bytes, file_) != bytes) {
            writeFailed_ = true;
            return;
        }
        bytes_ += bytes;
    }

    Format format_;
    std::string path_, part_;
    std::shared_ptr<LostQuestion> question_;
    platform::PulseContext pulse_;
    pa_stream* stream_ = nullptr;
    // The rest are the sound server thread's, or the caller's inside the lock.
    std::vector<pa_stream*> dropped_;
    std::string device_;
    std::uint32_t deviceIndex_ = PA_INVALID_INDEX; // the monitor's, once the default output was looked up
    // The output whose monitor was taken last, whether its monitor has
    // given sound since, and the check that it does (see armKick).
    std::uint32_t followedSink_ = PA_INVALID_INDEX;
    bool soundSinceFollow_ = false;
    bool kickArmed_ = false;
    pa_time_event* kick_ = nullptr;
    bool follow_ = false;
    bool noOutputAtOpen_ = false; // written before the recording starts
    bool finishing_ = false;
    // Where a gap in the input began, in recording time.
    std::optional<RecordingTime::Clock::duration> gapFrom_;
    // The same in seconds for the owner's thread; -1 outside a gap.
    std::atomic<double> gapSince_{-1};
    // Where the last gap ended, in seconds of recording time; -1 before any.
    std::atomic<double> gapEndedAt_{-1};
    // The sound that came after a gap, held while its lump comes in, and
    // since when.
    std::vector<std::uint8_t> returning_;
    std::optional<std::chrono::steady_clock::time_point> returningSince_;
    RecordingTime recorded_;
    // Made at the first sound recorded; the sound server thread's.
    std::optional<mervox::SoundClockKeeper> keeper_;
    // Written on the sound server's thread until finish() has joined it.
    FILE* file_ = nullptr;
    std::uint64_t bytes_ = 0;
    std::vector<std::uint8_t> silence_;
    std::uint64_t reads_ = 0;
    bool writeFailed_ = false;
    std::atomic<bool> lost_{false};
    std::atomic<bool> delivered_{false};
    std::atomic<Phase> phase_{Phase::Prepared};
    bool finished_ = false;
};

struct Library {
    std::unique_ptr<InputRecorder> microphone, system;
    bool prepared = false;
    bool paused = false;

    void each(Phase p)
    {
        for (auto* r : {microphone.get(), system.get()})
            if (r)
                r->setPhase(p);
    }
    void finish()
    {
        for (auto* r : {microphone.get(), system.get()})
            if (r)
                r->finish();
    }
};
Library library;

// The server's name of the input with that index, or empty with *found
// false when there is none; -1 is the default input (empty name).
std::string microphoneName(int index, bool* found)
{
    *found = true;
    if (index < 0)
        return {};
    std::vector<platform::AudioSource> sources;
    if (platform::listAudioSources(QString(), &sources, nullptr))
        for (const platform::AudioSource& s : sources)
            if (s.index == index && !s.isMonitor)
                return s.name.toStdString();
    *found = false;
    return {};
}

// The monitor of the server's default output; empty when there is no
// output (then there is no system sound to record).
std::string defaultMonitorName()
{
    platform::PulseContext pulse;
    if (!pulse.connect(QString(), nullptr))
        return {};
    struct Query {
        platform::PulseContext* pulse;
        std::string sink, monitor;
        bool done = false;
    } q{&pulse, {}, {}, false};
    platform::PulseLock lock(pulse);
    auto wait = [&](pa_operation* o) {
        if (!o)
            return;
        while (pa_operation_get_state(o) == PA_OPERATION_RUNNING)
            pulse.wait();
        pa_operation_unref(o);
    };
    wait(pa_context_get_server_info(
        pulse.context(),
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* q = static_cast<Query*>(user);
            if (info && info->default_sink_name)
                q->sink = info->default_sink_name;
            q->pulse->signal();
        },
        &q));
    if (q.sink.empty())
        return {};
    wait(pa_context_get_sink_info_by_name(
        pulse.context(), q.sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* user) {
            auto* q = static_cast<Query*>(user);
            if (!eol && info && info->monitor_source_name)
                q->monitor = info->monitor_source_name;
            q->pulse->signal();
        },
        &q));
    return q.monitor;
}

void fail(const char* what, const std::string& why)
{
    platform::traceWarning(QStringLiteral("mervox: %1: %2").arg(QString::fromUtf8(what), QString::fromStdString(why)));
}

} // namespace

MERVOX_EXPORT std::int32_t InitAudioRecorder(RecordingSettings* rec)
{
    library.finish();
    library = {};
    if (!rec || !rec->Audio)
        return 1;
    AudioRecordSettings* a = rec->Audio;
    FreeRecordString(&a->MicrophoneFile);
    FreeRecordString(&a->SystemAudioFile);
    a->SystemAudioUnusable = 0;
    if (!rec->AudioEnabled || (!a->Microphone && !a->SystemAudio)) {
        library.prepared = true;
        return 0;
    }
    const std::string folder = utf8(rec->TempFolder);
    if (folder.empty())
        return 1;
    Format format;
    format.rate = a->SamplesPerSecond >= 8000 && a->SamplesPerSecond <= 192000 ? a->SamplesPerSecond : 48000;
    format.channels = a->Channels >= 1 && a->Channels <= 8 ? a->Channels : 2;
    format.bits = a->BitsPerSample == 8 || a->BitsPerSample == 24 || a->BitsPerSample == 32 ? a->BitsPerSample : 16;
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm_ss")).toStdString();
    std::string why;
    if (a->Microphone) {
        bool found = false;
        const std::string device = microphoneName(a->InputDevice, &found);
        if (!found) {
            fail("the microphone cannot be recorded", "no input has index " + std::to_string(a->InputDevice));
            return 2;
        }
        const std::string path = vorcap::MakeTempVideoFile(folder, stamp + "-microphone", "wav");
        auto recorder = std::make_unique<InputRecorder>();
        if (path.empty() || !recorder->open(device, path, format, rec->DeviceLostQuery, rec->DeviceLostQueryUser, false, &why)) {
            fail("the microphone cannot be recorded", path.empty() ? "no file in " + folder : why);
            return 2;
        }
        library.microphone = std::move(recorder);
        assign(&a->MicrophoneFile, path);
    }
    if (a->SystemAudio) {
        // Without an output yet, the recording takes the sound of the
        // first one that comes.
        const std::string monitor = defaultMonitorName();
        const std::string path = vorcap::MakeTempVideoFile(folder, stamp + "-system", "wav");
        why = path.empty() ? "no file in " + folder : "";
        auto recorder = std::make_unique<InputRecorder>();
        if (!path.empty() && recorder->open(monitor, path, format, nullptr, nullptr, true, &why)) {
            if (monitor.empty())
                platform::traceWarning(QStringLiteral(
                    "mervox: the system sound has no output yet; it is silence until the server has one"));
            library.system = std::move(recorder);
            assign(&a->SystemAudioFile, path);
        } else {
            // The picture is still worth recording without it.
            fail("the system sound cannot be recorded", why);
            a->SystemAudioUnusable = 1;
        }
    }
    const auto until = std::chrono::steady_clock::now() + kFirstSoundWait;
    for (auto* r : {library.microphone.get(), library.system.get()})
        if (r)
            r->waitForFirstSound(until);
    library.prepared = true;
    return 0;
}

MERVOX_EXPORT std::int32_t StartAudioRecorder()
{
    if (!library.prepared)
        return 1;
    library.paused = false;
    library.each(Phase::Recording);
    return 0;
}

MERVOX_EXPORT std::int32_t PauseAudioRecorder()
{
    if (!library.prepared)
        return 1;
    library.paused = !library.paused;
    library.each(library.paused ? Phase::Paused : Phase::Recording);
    return 0;
}

MERVOX_EXPORT std::int32_t StopAudioRecorder()
{
    library.each(Phase::Stopped);
    return 0;
}

// 1 while the system sound has no output to be taken from (silence is
// recorded in its place), with *since where that began in recording time
// (seconds, pauses left out); 0 while it flows or is not recorded.
MERVOX_EXPORT std::int32_t GetSystemAudioGap(double* since)
{
    double at = 0;
    if (!library.system || !library.system->inGap(&at))
        return 0;
    if (since)
        *since = at;
    return 1;
}

// 1 when the system sound came back after a gap in this recording, with
// *at where it came back in recording time (seconds, pauses left out);
// 0 before any return.
MERVOX_EXPORT std::int32_t GetSystemAudioReturn(double* at)
{
    double back = 0;
    if (!library.system || !library.system->lastReturn(&back))
        return 0;
    if (at)
        *at = back;
    return 1;
}

MERVOX_EXPORT std::int32_t WaitAudioStopEventEnd()
{
    library.finish();
    library.prepared = false;
    return 0;
}
