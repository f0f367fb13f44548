#include "engine/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace KerboVE {

namespace {
double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Players open and close their outputs on their own threads, but SDL's
// count of the sound subsystem's users and its table of devices are not
// safe to change from two threads at once: a race could start the
// subsystem twice and leave a later close waiting for ever on a thread
// already gone.  Never held while an output's callback waits for it.
std::mutex& sdlAudioMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

bool AudioOutput::open(std::string* error)
{
    close();
    std::unique_lock<std::mutex> sdl(sdlAudioMutex());
    // Each output counts its own use of the sound subsystem, so closing one
    // never silences another.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = std::string("sound cannot start: ") + SDL_GetError();
        return false;
    }
    subsystem_ = true;
    wasDry_ = true;
    periodsServed_ = 0;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = kChannels;
    want.samples = kCallbackFrames;
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No format change allowed: SDL converts to whatever the device takes,
    // and the callback mixes only the format checked here.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0 || have.freq != kRate || have.format != AUDIO_S16LSB || have.channels != kChannels) {
        if (error)
            *error = device_ == 0 ? std::string("no sound device: ") + SDL_GetError()
                                  : std::string("the sound device refused 44.1 kHz stereo");
        sdl.unlock();
        close();
        return false;
    }
    // The device runs from here on, and the callback plays silence while
    // not playing: pausing it in SDL would write the same silence without
    // asking the callback, and leave no trace of the periods gone by.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool AudioOutput::isOpen() const
{
    const uint32_t id = device_.load();
    return id != 0 && SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED;
}

void AudioOutput::close()
{
    {
        std::lock_guard<std::mutex> sdl(sdlAudioMutex());
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_); // waits for a callback in progress
            device_ = 0;
        }
        if (subsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
        }
    }
    playing_ = false;
    clearQueue();
    std::lock_guard<std::mutex> lock(clockMutex_);
    stopped_ = true;
    audioStarted_ = false;
}

void AudioOutput::play(double videoBase)
{
    {
        std::scoped_lock lock(queueMutex_, clockMutex_);
        videoBase_ = videoBase;
        audioStarted_ = false;
        bytesPlayed_ = 0;
        bytesLeftOut_ = 0;
        start_ = lastCallback_ = wallFrom_ = Clock::now();
        stopped_ = false;
        lastClock_ = -1e300;
        // With a block queued the clock is on it from the start; with none
        // it stays on the video base until the first sound plays.
        if (device_ != 0 && !queue_.empty()) {
            audioBase_ = wallBase_ = queue_.front()->GetTimeStamp();
            audioStarted_ = true;
        }
    }
    playing_ = true;
}

void AudioOutput::stop()
{
    playing_ = false;
    if (device_ != 0) {
        // A callback in progress may still have seen the play: once it
        // ends, every later one plays silence.
        SDL_LockAudioDevice(device_);
        SDL_UnlockAudioDevice(device_);
    }
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (!stopped_) {
        stoppedAt_ = Clock::now();
        stopped_ = true;
    }
}

void AudioOutput::queue(KerboVEMediaSample* block)
{
    if (!block || block->GetKind() != SampleKind::Audio || block->GetRemainingSize() <= 0)
        return;
    // The callback moves the offset: it must own what it writes.
    auto copy = KerboVERef<KerboVEMediaSample>::adopt(block->Duplicate());
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(copy));
}

void AudioOutput::clearQueue()
{
    std::deque<KerboVERef<KerboVEMediaSample>> old;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        old.swap(queue_);
    }
}

size_t AudioOutput::queuedBlocks() const
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}

double AudioOutput::clockTime() const
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    const Clock::time_point now = stopped_ ? stoppedAt_ : Clock::now();
    double t = videoBase_ + std::max(0.0, seconds(now - start_));
    if (device_ != 0 && audioStarted_) {
        // Between callbacks the wall time fills in, at most one period.
        const double since = std::clamp(seconds(now - lastCallback_), 0.0, double(kCallbackFrames) / kRate);
        t = audioBase_ + double(bytesPlayed_ + bytesLeftOut_) / kBytesPerSecond + (stopped_ ? 0.0 : since);
        if (const double lag = mostLag_.load(); lag > 0)
            t = std::max(t, wallBase_ + seconds(now - wallFrom_) - lag);
    }
    lastClock_ = std::max(lastClock_, t);
    return lastClock_;
}

int64_t AudioOutput::bytesPlayed() const
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    return bytesPlayed_;
}

int64_t AudioOutput::bytesLeftOut() const
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    return bytesLeftOut_;
}

void AudioOutput::callback(void* self, uint8_t* stream, int len)
{
    auto* output = static_cast<AudioOutput*>(self);
    output->fill(stream, len);
    ++output->periodsServed_;
}

void AudioOutput::fill(uint8_t* stream, int len)
{
    std::memset(stream, 0, size_t(len));
    if (!playing_.load())
        return; // paused: silence, and the clock holds
    const int volume = volume_.load();
    std::vector<KerboVERef<KerboVEMediaSample>> used;
    std::vector<double> usedTimes;
    bool dry = false;
    {
        std::unique_lock<std::mutex> queueLock(queueMutex_);
        int done = 0;
        double firstTime = -1;
        // Sound later than the wall clock allows would keep the pictures
        // that follow the clock behind, or play behind them: it is left out
        // up to the wall clock's place.
        int64_t late = 0;
        if (const double lag = mostLag_.load(); lag > 0) {
            std::lock_guard<std::mutex> clockLock(clockMutex_);
            if (audioStarted_) {
                const double wall = wallBase_ + seconds(Clock::now() - wallFrom_);
                const double at = audioBase_ + double(bytesPlayed_ + bytesLeftOut_) / kBytesPerSecond;
                if (wall - at > lag)
                    late = int64_t((wall - at) * kBytesPerSecond) & ~int64_t(3);
            }
        }
        // Takes up to `most` bytes of whole stereo frames from the front
        // block, mixed into the stream at `into` (or left out: -1); a block
        // used up goes to `used`.
        const auto takeFront = [&](int64_t most, int into) {
            KerboVEMediaSample* block = queue_.front().get();
            const int64_t remaining = block->GetRemainingSize();
            const int64_t n = std::min(remaining, most) & ~int64_t(3);
            if (into >= 0 && n > 0)
                SDL_MixAudioFormat(stream + into, block->GetData(), AUDIO_S16LSB, uint32_t(n), volume);
            block->SetPosition(block->GetOffset() + n, remaining - n);
            if (block->GetRemainingSize() < 4) {
                usedTimes.push_back(block->GetTime());
                used.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            return n;
        };
        int64_t leftOut = 0;
        while (leftOut < late && !queue_.empty())
            leftOut += takeFront(late - leftOut, -1);
        while (done < len && !queue_.empty()) {
            if (firstTime < 0)
                firstTime = queue_.front()->GetTimeStamp();
            done += int(takeFront(len - done, done));
        }
        // Told once each time the sound runs out, not at every empty callback.
        dry = queue_.empty() && (done > 0 || !wasDry_);
        wasDry_ = queue_.empty();
        std::lock_guard<std::mutex> clockLock(clockMutex_);
        const Clock::time_point now = Clock::now();
        bytesLeftOut_ += leftOut;
        if (done > 0 && !audioStarted_) {
            audioBase_ = wallBase_ = firstTime;
            wallFrom_ = now;
            bytesPlayed_ = 0;
            bytesLeftOut_ = 0;
            audioStarted_ = true;
            lastClock_ = -1e300; // from the video base to the sound's own time
        }
        bytesPlayed_ += done;
        lastCallback_ = now;
        // A device that takes its sound ahead of the wall clock sets the
        // pace: only a lag behind it is made up.
        const double handed = audioBase_ + double(bytesPlayed_ + bytesLeftOut_) / kBytesPerSecond;
        if (audioStarted_ && handed > wallBase_ + seconds(now - wallFrom_)) {
            wallBase_ = handed;
            wallFrom_ = now;
        }
    }
    // The used-up blocks are released here, outside both locks.
    used.clear();
    if (hooks_.blockUsed)
        for (double t : usedTimes)
            hooks_.blockUsed(t);
    if (dry && hooks_.ranDry)
        hooks_.ranDry();
}

} // namespace KerboVE
