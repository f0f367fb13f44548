// The audio-recording library: each switched-on input (the chosen
// microphone, the system sound's monitor) is read by a thread of its own
// into a 16-bit WAV file in the recording's folder. Pausing drops what
// arrives meanwhile, so the sound stays in step with the picture.

#include "outside/RecordingSettings.h"
#include "platform/AudioSources.h"

#include <QString>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#define MERVOX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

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

// The 44-byte header of a PCM WAV file holding dataBytes.
void wavHeader(std::uint8_t* h, int rate, int channels, std::uint32_t dataBytes)
{
    const int block = channels * 2;
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, std::uint16_t(channels));
    put32(h + 24, std::uint32_t(rate));
    put32(h + 28, std::uint32_t(rate * block));
    put16(h + 32, std::uint16_t(block));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

enum class Phase { Prepared, Recording, Paused, Stopped };

class InputRecorder {
public:
    bool open(const std::string& device, const std::string& path, int rate, int channels, std::string* why)
    {
        rate_ = rate;
        channels_ = channels;
        pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(rate), std::uint8_t(channels)};
        // Small fragments, so a stop is seen within a few milliseconds.
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(rate / 50 * channels * 2);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "Velmora Recorder", PA_STREAM_RECORD, device.empty() ? nullptr : device.c_str(),
                                "recording", &spec, nullptr, &attr, &error);
        if (!stream_) {
            *why = pa_strerror(error);
            return false;
        }
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            *why = "cannot write " + path;
            return false;
        }
        std::uint8_t header[44];
        wavHeader(header, rate, channels, 0);
        std::fwrite(header, 1, sizeof header, file_);
        reader_ = std::thread([this] { run(); });
        return true;
    }

    ~InputRecorder() { finish(); }

    void setPhase(Phase p) { phase_.store(p); }

    // Joins the reader and completes the file's header.
    void finish()
    {
        phase_.store(Phase::Stopped);
        if (reader_.joinable())
            reader_.join();
        if (file_) {
            std::uint8_t header[44];
            wavHeader(header, rate_, channels_, std::uint32_t(std::min<std::uint64_t>(bytes_, 0xFFFFFFD0u)));
            std::fseek(file_, 0, SEEK_SET);
            std::fwrite(header, 1, sizeof header, file_);
            std::fflush(file_);
            ::fsync(fileno(file_));
            std::fclose(file_);
            file_ = nullptr;
        }
        if (stream_)
            pa_simple_free(stream_);
        stream_ = nullptr;
    }

private:
    void run()
    {
        std::vector<std::uint8_t> block(std::size_t(rate_ / 50 * channels_ * 2));
        while (phase_.load() != Phase::Stopped) {
            int error = 0;
            if (pa_simple_read(stream_, block.data(), block.size(), &error) < 0)
                break;
            if (phase_.load() != Phase::Recording)
                continue;
            if (std::fwrite(block.data(), 1, block.size(), file_) != block.size())
                break;
            bytes_ += block.size();
        }
    }

    pa_simple* stream_ = nullptr;
    FILE* file_ = nullptr;
    int rate_ = 48000, channels_ = 2;
    std::uint64_t bytes_ = 0;
    std::atomic<Phase> phase_{Phase::Prepared};
    std::thread reader_;
};

struct Library {
    std::unique_ptr<InputRecorder> microphone, system;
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

// The server's name of the n-th input that is not an output's monitor;
// empty (the default input) for -1 or an index past the list.
std::string microphoneName(int index)
{
    std::vector<platform::AudioSource> sources;
    if (index < 0 || !platform::listAudioSources(QString(), &sources, nullptr))
        return {};
    int n = 0;
    for (const platform::AudioSource& s : sources)
        if (!s.isMonitor && n++ == index)
            return s.name.toStdString();
    return {};
}

} // namespace

MERVOX_EXPORT std::int32_t InitAudioRecorder(RecordingSettings* rec)
{
    library.finish();
    library = {};
    if (!rec || !rec->Audio)
        return 1;
    AudioRecordSettings* a = rec->Audio;
    if (!rec->AudioEnabled)
        return 0;
    const std::string folder = utf8(rec->TempFolder);
    if (folder.empty())
        return 1;
    const int rate = a->SamplesPerSecond > 0 && a->SamplesPerSecond <= 192000 ? a->SamplesPerSecond : 48000;
    const int channels = a->Channels == 1 ? 1 : 2;
    const std::string stem = folder + "/" + std::to_string(::getpid()) + "-";
    std::string why;
    if (a->Microphone) {
        const std::string path = stem + "microphone.wav";
        library.microphone = std::make_unique<InputRecorder>();
        if (!library.microphone->open(microphoneName(a->InputDevice), path, rate, channels, &why)) {
            std::fprintf(stderr, "velmora-recorder: the microphone cannot be recorded: %s\n", why.c_str());
            library.microphone.reset();
            std::remove(path.c_str());
            return 2;
        }
        assign(&a->MicrophoneFile, path);
    }
    if (a->SystemAudio) {
        const std::string path = stem + "system.wav";
        library.system = std::make_unique<InputRecorder>();
        if (library.system->open("@DEFAULT_MONITOR@", path, rate, channels, &why)) {
            assign(&a->SystemAudioFile, path);
        } else {
            // The picture is still worth recording without it.
            library.system.reset();
            std::remove(path.c_str());
            a->SystemAudioUnusable = 1;
        }
    }
    return 0;
}

MERVOX_EXPORT std::int32_t StartAudioRecorder()
{
    library.paused = false;
    library.each(Phase::Recording);
    return 0;
}

MERVOX_EXPORT std::int32_t PauseAudioRecorder()
{
    library.paused = !library.paused;
    library.each(library.paused ? Phase::Paused : Phase::Recording);
    return 0;
}

MERVOX_EXPORT std::int32_t StopAudioRecorder()
{
    library.each(Phase::Stopped);
    return 0;
}

MERVOX_EXPORT std::int32_t WaitAudioStopEventEnd()
{
    library.finish();
    return 0;
}
