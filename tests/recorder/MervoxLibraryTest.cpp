#include "PrivateSoundServer.h"
#include "outside/RecordingSettings.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The audio-recording library as the recorder loads it: from bin/, by path.
struct MervoxLibrary {
    using Init = std::int32_t (*)(RecordingSettings*);
    using Call = std::int32_t (*)();
    MervoxLibrary()
    {
        handle = dlopen(VELMORA_BIN_DIR "/libmervox.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        init = reinterpret_cast<Init>(dlsym(handle, "InitAudioRecorder"));
        start = reinterpret_cast<Call>(dlsym(handle, "StartAudioRecorder"));
        pause = reinterpret_cast<Call>(dlsym(handle, "PauseAudioRecorder"));
        stop = reinterpret_cast<Call>(dlsym(handle, "StopAudioRecorder"));
        wait = reinterpret_cast<Call>(dlsym(handle, "WaitAudioStopEventEnd"));
        gap = reinterpret_cast<Gap>(dlsym(handle, "GetSystemAudioGap"));
        back = reinterpret_cast<Gap>(dlsym(handle, "GetSystemAudioReturn"));
    }
    ~MervoxLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    bool ready() const { return init && start && pause && stop && wait && gap && back; }
    void* handle = nullptr;
    Init init = nullptr;
    Call start = nullptr, pause = nullptr, stop = nullptr, wait = nullptr;
    using Gap = std::int32_t (*)(double*);
    Gap gap = nullptr, back = nullptr;
};

struct Record {
    RecordingSettings rec{};
    VideoRecordSettings video{};
    AudioRecordSettings audio{};
    Record(const QString& folder, int channels, int bits, int rate)
    {
        rec.Video = &video;
        rec.Audio = &audio;
        rec.AudioEnabled = 1;
        const std::u16string f = folder.toStdU16String();
        AssignRecordString(&rec.TempFolder, f.data(), f.size());
        audio.Channels = channels;
        audio.BitsPerSample = bits;
        audio.SamplesPerSecond = rate;
        audio.InputDevice = -1;
    }
    ~Record()
    {
        FreeRecordString(&rec.TempFolder);
        FreeRecordString(&audio.MicrophoneFile);
        FreeRecordString(&audio.SystemAudioFile);
    }
    static QString text(const char16_t* s) { return QString::fromUtf16(s, qsizetype(RecordStringLength(s))); }
};

// What a WAV file says of itself, checked against its real size.
struct Wav {
    bool valid = false;
    int channels = 0, bits = 0, rate = 0;
    QByteArray data;
    double seconds() const { return rate && channels && bits ? double(data.size()) / (rate * channels * bits / 8) : 0; }

    // The first channel's sample n, as a fraction of full scale.
    double sample(qsizetype n) const
    {
        const int bytes = bits / 8;
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData()) + n * channels * bytes;
        switch (bits) {
        case 8: return (int(p[0]) - 128) / 128.0;
        case 16: return std::int16_t(p[0] | p[1] << 8) / 32768.0;
        case 24: return (std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24) >> 8) / 8388608.0;
        default: return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24) / 2147483648.0;
        }
    }
    // Power at a frequency (Goertzel) over the first second or less, or
    // over `seconds` from `from` (as far as the file goes).
    double power(double hz, double from = 0, double seconds = 1) const
    {
        const qsizetype frames = data.size() / (channels * bits / 8);
        const qsizetype first = std::min<qsizetype>(frames, qsizetype(from * rate));
        const qsizetype n = std::min<qsizetype>(frames - first, qsizetype(seconds * rate));
        const double k = 2 * std::cos(2 * M_PI * hz / rate);
        double s1 = 0, s2 = 0;
        for (qsizetype i = first; i < first + n; ++i) {
            const double s0 = sample(i) + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - k * s1 * s2;
    }
    // The amplitude of a tone at that frequency over those seconds, as a
    // fraction of full scale.
    double amplitude(double hz, double from, double seconds) const
    {
        const qsizetype frames = data.size() / (channels * bits / 8);
        const qsizetype n = std::min<qsizetype>(frames - std::min<qsizetype>(frames, qsizetype(from * rate)),
                                                qsizetype(seconds * rate));
        return n > 0 ? 2 * std::sqrt(std::max(0.0, power(hz, from, seconds))) / double(n) : 0;
    }
};

std::uint32_t le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

Wav readWav(const QString& path)
{
    Wav w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const QByteArray all = f.readAll();
    if (all.size() < 44 || !all.startsWith("RIFF") || all.mid(8, 8) != "WAVEfmt " || all.mid(36, 4) != "data")
        return w;
    const std::uint32_t dataBytes = le32(all, 40);
    w.channels = all[22] | all[23] << 8;
    w.rate = int(le32(all, 24));
    w.bits = std::uint8_t(all[34]);
    const int block = w.channels * w.bits / 8;
    w.valid = le32(all, 4) == 36 + dataBytes && qsizetype(dataBytes) == all.size() - 44 && block > 0
              && le32(all, 28) == std::uint32_t(w.rate * block) && (all[32] | all[33] << 8) == block
              && dataBytes % std::uint32_t(block) == 0;
    w.data = all.mid(44);
    return w;
}

class Mervox : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sound_.ready())
            GTEST_SKIP() << sound_.why().toStdString();
        ASSERT_TRUE(lib_.ready()) << dlerror();
        ASSERT_TRUE(dir_.isValid());
        const auto mic = sound_.sourceIndex("testmic");
        ASSERT_TRUE(mic);
        micIndex_ = *mic;
    }
    void TearDown() override
    {
        if (lib_.ready()) {
            lib_.stop();
            lib_.wait();
        }
    }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    // Unloads the server's modules named by module and an argument.
    void unload(std::initializer_list<std::pair<const char*, const char*>> modules)
    {
        for (const auto& [module, argument] : modules) {
            const auto index = sound_.moduleIndex(module, argument);
            ASSERT_TRUE(index) << module << " " << argument;
            ASSERT_TRUE(sound_.tool({"unload-module", QString::number(*index)}));
        }
    }

    // The system sound's output "sysout" comes (back), playing 440 Hz; a new
    // output's monitor may take a second or two to deliver.
    void plugToneOutput()
    {
        ASSERT_TRUE(sound_.tool({"load-module", "module-null-sink", "sink_name=sysout"}));
        ASSERT_TRUE(sound_.tool({"load-module", "module-sine", "sink=sysout", "frequency=440"}));
    }

    PrivateSoundServer sound_;
    MervoxLibrary lib_;
    QTemporaryDir dir_;
    int micIndex_ = -1;
};

// Seconds between two moments of the steady clock.
double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A file's sound lasts about as long as the recording ran, measured around
// its start and stop (a sleep on a busy machine runs over): no longer than
// from before the start to after the stop, no shorter than from after the
// start to before the stop, less what the server still held.
void expectLastsAbout(double seconds, double inner, double outer)
{
    EXPECT_LE(seconds, outer + 0.1);
    EXPECT_GE(seconds, inner - 0.3);
}

TEST_F(Mervox, MicrophoneAndSystemSoundGiveTwoValidFilesInTheAskedFormat)
{
    struct Case {
        int channels, bits, rate;
    };
    for (const Case& c : {Case{2, 16, 48000}, Case{1, 24, 44100}, Case{2, 8, 22050}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits, " << c.rate << " Hz");
        QTemporaryDir folder;
        Record r(folder.path(), c.channels, c.bits, c.rate);
        r.audio.Microphone = 1;
        r.audio.SystemAudio = 1;
        r.audio.InputDevice = micIndex_;
        ASSERT_EQ(lib_.init(&r.rec), 0);
        EXPECT_EQ(r.audio.SystemAudioUnusable, 0);
        const auto beforeStart = std::chrono::steady_clock::now();
        ASSERT_EQ(lib_.start(), 0);
        const auto afterStart = std::chrono::steady_clock::now();
        QThread::msleep(2000);
        const auto beforeStop = std::chrono::steady_clock::now();
        EXPECT_EQ(lib_.stop(), 0);
        const auto afterStop = std::chrono::steady_clock::now();
        EXPECT_EQ(lib_.wait(), 0);

        const QString micPath = Record::text(r.audio.MicrophoneFile);
        const QString sysPath = Record::text(r.audio.SystemAudioFile);
        EXPECT_TRUE(micPath.startsWith(folder.path() + "/"));
        EXPECT_NE(micPath, sysPath);
        const Wav mic = readWav(micPath), sys = readWav(sysPath);
        for (const Wav* w : {&mic, &sys}) {
            ASSERT_TRUE(w->valid);
            EXPECT_EQ(w->channels, c.channels);
            EXPECT_EQ(w->bits, c.bits);
            EXPECT_EQ(w->rate, c.rate);
            expectLastsAbout(w->seconds(), secondsBetween(afterStart, beforeStop), secondsBetween(beforeStart, afterStop));
        }
        EXPECT_NEAR(mic.seconds(), sys.seconds(), 0.05);
        EXPECT_GT(mic.power(1000), 20 * mic.power(440)) << "the microphone carries its 1 kHz";
        EXPECT_GT(sys.power(440), 20 * sys.power(1000)) << "the system sound carries its 440 Hz";
        // Only the two finished files are left: no partial names.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    }
}

TEST_F(Mervox, APauseIsNotInTheFiles)
{
    Record r(dir_.path(), 2, 16, 48000);
    r.audio.Microphone = 1;
    r.audio.InputDevice = micIndex_;
    ASSERT_EQ(lib_.init(&r.rec), 0);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(lib_.start(), 0);
    const Clock::time_point t1 = Clock::now();
    QThread::msleep(700);
    const Clock::time_point t2 = Clock::now();
    ASSERT_EQ(lib_.pause(), 0);
    const Clock::time_point t3 = Clock::now();
    QThread::msleep(1200);
    const Clock::time_point t4 = Clock::now();
    ASSERT_EQ(lib_.pause(), 0);
    const Clock::time_point t5 = Clock::now();
    QThread::msleep(700);
    const Clock::time_point t6 = Clock::now();
    lib_.stop();
    const Clock::time_point t7 = Clock::now();
    lib_.wait();
    const Wav mic = readWav(Record::text(r.audio.MicrophoneFile));
    ASSERT_TRUE(mic.valid);
    // The two stretches recorded, without the pause between them.
    expectLastsAbout(mic.seconds(), secondsBetween(t1, t2) + secondsBetween(t5, t6),
                     secondsBetween(t0, t3) + secondsBetween(t4, t7));
}

// The recording starts while the server has no output (a headset
// unplugged, the only sound card's module reloading): the system sound is
// silence until an output comes, then its sound, and the file lasts as long
// as the recording.
TEST_F(Mervox, WithoutAnOutputTheSystemSoundWaitsForOne)
{
    // No output at all is left, so there is no monitor; the microphone is
    // the server's own tone input.
    ASSERT_NO_FATAL_FAILURE(unload({std::pair{"module-remap-source", "testmic"}, {"module-sine", "sink=sysout"},
                                           {"module-sine", "sink=micsink"}, {"module-null-sink", "sysout"},
                                           {"module-null-sink", "micsink"}}));
    ASSERT_TRUE(sound_.tool({"load-module", "module-sine-source", "source_name=tonemic", "frequency=1000"}));
    const auto tone = sound_.sourceIndex("tonemic");
    ASSERT_TRUE(tone);

    Record r(dir_.path(), 2, 16, 48000);
    r.audio.Microphone = 1;
    r.audio.SystemAudio = 1;
    r.audio.InputDevice = *tone;
    ASSERT_EQ(lib_.init(&r.rec), 0);
    EXPECT_EQ(r.audio.SystemAudioUnusable, 0);
    ASSERT_GT(RecordStringLength(r.audio.SystemAudioFile), 0u);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point beforeStart = Clock::now();
    ASSERT_EQ(lib_.start(), 0);
    const Clock::time_point afterStart = Clock::now();
    QThread::msleep(1000);
    const Clock::time_point beforeOutput = Clock::now();
    ASSERT_NO_FATAL_FAILURE(plugToneOutput());
    QThread::msleep(3500);
    const Clock::time_point beforeStop = Clock::now();
    lib_.stop();
    const Clock::time_point afterStop = Clock::now();
    lib_.wait();

    EXPECT_TRUE(readWav(Record::text(r.audio.MicrophoneFile)).valid);
    const Wav wav = readWav(Record::text(r.audio.SystemAudioFile));
    ASSERT_TRUE(wav.valid);
    expectLastsAbout(wav.seconds(), secondsBetween(afterStart, beforeStop), secondsBetween(beforeStart, afterStop));
    const double end = wav.power(440, wav.seconds() - 0.6, 0.5);
    EXPECT_GT(end, 0) << "the tone of the output that came is in the file";
    const double before = secondsBetween(afterStart, beforeOutput) - 0.1;
    EXPECT_LT(wav.power(440, 0, before), end * 1e-4) << "silence until the output came";
    EXPECT_EQ(files().size(), 2) << files().join(", ").toStdString();
}

TEST_F(Mervox, AMissingMicrophoneFailsAndLeavesNothing)
{
    Record r(dir_.path(), 2, 16, 48000);
    r.audio.Microphone = 1;
    r.audio.SystemAudio = 1;
    r.audio.InputDevice = 4242;
    EXPECT_NE(lib_.init(&r.rec), 0);
    EXPECT_NE(lib_.start(), 0) << "nothing was prepared";
    EXPECT_EQ(RecordStringLength(r.audio.MicrophoneFile), 0u);
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();

    // The monitor is no microphone either.
    const auto monitor = sound_.sourceIndex("sysout.monitor");
    ASSERT_TRUE(monitor);
    r.audio.InputDevice = *monitor;
    EXPECT_NE(lib_.init(&r.rec), 0);
    EXPECT_TRUE(files().isEmpty());
}

// The microphone goes while recording, either seen by the sound server
// (its module unloaded, as an unplugged device) or told by the recorder's
// query: its sound ends there, the rest of its file is silence as long as
// the recording went on (so the sound is as long as the picture), its
// header is valid, and the system sound goes on.
TEST_F(Mervox, ALostMicrophoneIsSilenceFromItsLossToTheStop)
{
    struct Lost {
        std::atomic<bool> gone{false};
        std::atomic<int> asked{0};
        std::thread::id asker;
        static void query(std::int32_t* out, void* user)
        {
            auto* self = static_cast<Lost*>(user);
            ++self->asked;
            self->asker = std::this_thread::get_id();
            *out = self->gone ? 1 : 0;
        }
    };
    for (bool byServer : {true, false}) {
        SCOPED_TRACE(byServer ? "source unloaded" : "reported by the query");
        QTemporaryDir folder;
        Lost lost;
        Record r(folder.path(), 2, 16, 48000);
        r.audio.Microphone = 1;
        r.audio.SystemAudio = 1;
        const auto mic = sound_.sourceIndex("testmic");
        ASSERT_TRUE(mic);
        r.audio.InputDevice = *mic;
        r.rec.DeviceLostQuery = &Lost::query;
        r.rec.DeviceLostQueryUser = &lost;
        ASSERT_EQ(lib_.init(&r.rec), 0);
        using Clock = std::chrono::steady_clock;
        const Clock::time_point beforeStart = Clock::now();
        ASSERT_EQ(lib_.start(), 0);
        const Clock::time_point afterStart = Clock::now();
        // The question is asked on this, the UI thread: its events run.
        QTest::qWait(700);
        if (byServer) {
            const auto module = sound_.moduleIndex("module-remap-source", "testmic");
            ASSERT_TRUE(module);
            ASSERT_TRUE(sound_.tool({"unload-module", QString::number(*module)}));
        } else {
            lost.gone = true;
        }
        const Clock::time_point afterLoss = Clock::now();
        QTest::qWait(900);
        const Clock::time_point beforeStop = Clock::now();
        lib_.stop();
        const Clock::time_point afterStop = Clock::now();
        lib_.wait();
        const Wav micWav = readWav(Record::text(r.audio.MicrophoneFile));
        const Wav sysWav = readWav(Record::text(r.audio.SystemAudioFile));
        ASSERT_TRUE(micWav.valid);
        ASSERT_TRUE(sysWav.valid);
        expectLastsAbout(micWav.seconds(), secondsBetween(afterStart, beforeStop), secondsBetween(beforeStart, afterStop));
        // The tone up to the loss, silence from a few deliveries after it.
        const double before = micWav.power(1000, 0.1, 0.4);
        EXPECT_GT(before, 0);
        const double silentFrom = secondsBetween(beforeStart, afterLoss) + 0.4;
        EXPECT_LT(micWav.power(1000, silentFrom, micWav.seconds() - silentFrom), before * 1e-4);
        expectLastsAbout(sysWav.seconds(), secondsBetween(afterStart, beforeStop), secondsBetween(beforeStart, afterStop));
        EXPECT_GT(lost.asked.load(), 0);
        // Asked on the UI thread, not on the sound server's with its lock held.
        EXPECT_EQ(lost.asker, std::this_thread::get_id());
        if (byServer) {
            ASSERT_TRUE(sound_.tool(PrivateSoundServer::testMicModule().prepend("load-module ").split(' ')));
        }
    }
}

// The library's log lines, kept while a test listens.
struct TracedLines {
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void keep(const QString& line)
    {
        std::lock_guard<std::mutex> g(lock());
        lines() << line;
    }
    TracedLines()
    {
        {
            std::lock_guard<std::mutex> g(lock());
            lines().clear();
        }
        platform::setTraceSink(&TracedLines::keep);
    }
    ~TracedLines() { platform::setTraceSink(nullptr); }
    // Waits, bounded, for a line holding text that came after the first
    // `after` lines; the number of lines by then, or -1 when none came.
    qsizetype waitFor(const QString& text, qsizetype after) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> g(lock());
                for (qsizetype i = after; i < lines().size(); ++i)
                    if (lines()[i].contains(text))
                        return lines().size();
            }
            QThread::msleep(10);
        }
        return -1;
    }
};

// With another output there, the system sound follows the server's
// default output: to another one and back, or to the one left when the
// followed one is unplugged. The sound goes on from each in turn, and at
// no moment does the library say the sound has no output (which the
// recorder's window would tell as a loss), nor a return from one.
TEST_F(Mervox, TheSystemSoundFollowsTheDefaultOutputWithoutALoss)
{
    // The server's default output made `to`, or with none the followed
    // one, sysout, unplugged; then the sound of `to` is back.  The tone
    // the last output plays is at the file's end: the server's players
    // follow its default output, so back on sysout both tones play there,
    // and with sysout and its 440 Hz player gone, micsink plays 1,000 Hz.
    struct Step {
        const char* to;
        bool unplug;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        double lastTone;
    } cases[] = {
        {"the default switched away and back", {{"micsink", false}, {"sysout", false}}, 440},
        {"the followed output unplugged, another left", {{"micsink", true}}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sound_.tool({"set-default-sink", "sysout"}));
        QTemporaryDir folder;
        Record r(folder.path(), 2, 16, 48000);
        r.audio.SystemAudio = 1;
        TracedLines traced;
        ASSERT_EQ(lib_.init(&r.rec), 0);
        ASSERT_EQ(lib_.start(), 0);
        // Asked as often as the window asks, and far more.
        struct Poller {
            std::atomic<bool> polling{true}, told{false};
            std::thread thread;
            explicit Poller(MervoxLibrary::Gap gap)
                : thread([this, gap] {
                      while (polling.load()) {
                          double since = 0;
                          if (gap(&since))
                              told = true;
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      }
                  })
            {
            }
            ~Poller() { stop(); }
            void stop()
            {
                polling = false;
                if (thread.joinable())
                    thread.join();
            }
        } poller(lib_.gap);
        qsizetype seen = 0;
        for (const Step& step : c.steps) {
            const QString to = QString::fromUtf8(step.to);
            if (step.unplug) {
                ASSERT_NO_FATAL_FAILURE(unload({std::pair{"module-sine", "sink=sysout"}, {"module-null-sink", "sysout"}}));
            } else {
                ASSERT_TRUE(sound_.tool({"set-default-sink", to}));
            }
            seen = traced.waitFor(QStringLiteral("the sound of %1.monitor is back").arg(to), seen);
            ASSERT_GE(seen, 0) << "the sound of " << step.to << " never came";
        }
        // A little of the last output's sound, for the file's end.
        QThread::msleep(600);
        poller.stop();
        EXPECT_FALSE(poller.told.load()) << "a loss of the output told while another output was there";
        double returned = -1;
        EXPECT_EQ(lib_.back(&returned), 0) << "a return told from a loss never told";
        lib_.stop();
        lib_.wait();
        const Wav wav = readWav(Record::text(r.audio.SystemAudioFile));
        ASSERT_TRUE(wav.valid);
        // The server plays its tones at half of full scale; silence, or
        // another tone, measures nothing at that frequency.
        EXPECT_GT(wav.amplitude(c.lastTone, wav.seconds() - 0.4, 0.3), 0.05)
            << "the last output's tone is not at the file's end";
    }
}

// The output whose sound is recorded goes (a headset unplugged) and comes
// back: the recording takes its sound again, the time without it is
// silence, and the file lasts as long as the recording. Meanwhile the
// library says the sound is in a gap, and since when.
TEST_F(Mervox, TheSystemSoundComesBackWithItsOutput)
{
    // The system sound's output is the only one, so none is left while it
    // is gone.
    ASSERT_NO_FATAL_FAILURE(unload({std::pair{"module-remap-source", "testmic"}, {"module-sine", "sink=micsink"},
                                           {"module-null-sink", "micsink"}}));
    Record r(dir_.path(), 2, 16, 48000);
    r.audio.SystemAudio = 1;
    ASSERT_EQ(lib_.init(&r.rec), 0);
    ASSERT_EQ(r.audio.SystemAudioUnusable, 0);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point beforeStart = Clock::now();
    ASSERT_EQ(lib_.start(), 0);
    const Clock::time_point afterStart = Clock::now();
    QThread::msleep(1000);
    double since = -1;
    EXPECT_EQ(lib_.gap(&since), 0) << "a gap while the sound flows";
    const Clock::time_point beforeLoss = Clock::now();
    ASSERT_NO_FATAL_FAILURE(unload({std::pair{"module-sine", "sink=sysout"}, {"module-null-sink", "sysout"}}));
    const Clock::time_point afterLoss = Clock::now();
    QThread::msleep(1000);
    EXPECT_EQ(lib_.gap(&since), 1) << "no gap told while the output is gone";
    EXPECT_GE(since, secondsBetween(afterStart, beforeLoss) - 0.05);
    EXPECT_LE(since, secondsBetween(beforeStart, afterLoss) + 0.5);
    const Clock::time_point beforeBack = Clock::now();
    ASSERT_TRUE(sound_.tool({"load-module", "module-null-sink", "sink_name=sysout"}));
    // The output's first sound reaches the recording in a lump (a new
    // output renders its first seconds at once): the tone must land where
    // it played, not where the lump came.
    const Clock::time_point beforeTone = Clock::now();
    ASSERT_TRUE(sound_.tool({"load-module", "module-sine", "sink=sysout", "frequency=440"}));
    const Clock::time_point afterTone = Clock::now();
    QThread::msleep(3500);
    EXPECT_EQ(lib_.gap(&since), 0) << "the gap still told once the sound is back";
    double returned = -1;
    EXPECT_EQ(lib_.back(&returned), 1) << "no return told";
    const Clock::time_point beforeStop = Clock::now();
    lib_.stop();
    const Clock::time_point afterStop = Clock::now();
    lib_.wait();

    const Wav wav = readWav(Record::text(r.audio.SystemAudioFile));
    ASSERT_TRUE(wav.valid);
    expectLastsAbout(wav.seconds(), secondsBetween(afterStart, beforeStop), secondsBetween(beforeStart, afterStop));
    const double before = wav.power(440, 0.2, 0.5);
    ASSERT_GT(before, 0) << "the tone was recorded before the output went";
    // Where in the file the output was surely gone, and surely back.
    const double goneFrom = secondsBetween(beforeStart, afterLoss) + 0.1;
    const double goneUntil = secondsBetween(afterStart, beforeBack) - 0.1;
    if (goneUntil - goneFrom >= 0.2) {
        EXPECT_LT(wav.power(440, goneFrom, goneUntil - goneFrom), before * 1e-4) << "silence while it was gone";
    }
    // The server plays its tone at half of full scale.
    EXPECT_GT(wav.amplitude(440, wav.seconds() - 0.6, 0.5), 0.05) << "the tone is back in the file";
    // Where the tone starts again in the file: the first 20 ms after the
    // loss that carry it at half its amplitude or more.
    const double window = 0.02;
    double back = -1;
    for (double at = goneFrom; at + window <= wav.seconds(); at += window / 2)
        if (wav.amplitude(440, at, window) > 0.25) {
            back = at;
            break;
        }
    ASSERT_GE(back, 0) << "the tone never came back";
    EXPECT_GE(back, secondsBetween(afterStart, beforeTone) - 0.1) << "the tone is in the file before it played";
    EXPECT_LE(back, secondsBetween(beforeStart, afterTone) + 0.1) << "the tone is in the file late";
    EXPECT_NEAR(returned, back, 0.1) << "the return told is not where the sound came back";
}

} // namespace
