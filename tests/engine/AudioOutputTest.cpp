#include "MediaFixtures.h"

#include "engine/AudioOutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace KerboVE;

namespace {

constexpr double kPeriod = double(AudioOutput::kCallbackFrames) / AudioOutput::kRate;

// A block whose every sample is known and never 0.
KerboVERef<KerboVEMediaSample> knownBlock(int frames, int seed, double time)
{
    auto b = KerboVERef<KerboVEMediaSample>::adopt(KerboVEMediaSample::makeSound(44100, 2, 16, int64_t(frames) * 4));
    auto* p = reinterpret_cast<int16_t*>(b->GetBuffer());
    for (int i = 0; i < frames * 2; ++i)
        p[i] = int16_t(((i * 37 + seed * 101) % 20000 + 300) * (i % 3 == 0 ? -1 : 1));
    b->SetTime(time);
    return b;
}

// Waits (bounded) for the output's hooks.
struct HookLog {
    std::mutex mutex; // guards the fields below
    std::condition_variable changed;
    std::vector<double> used;
    int dry = 0;

    AudioOutput::Hooks hooks()
    {
        return {[this](double t) {
                    std::lock_guard<std::mutex> lock(mutex);
                    used.push_back(t);
                    changed.notify_all();
                },
                [this] {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++dry;
                    changed.notify_all();
                }};
    }
    bool waitDry()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return dry > 0; });
    }
};

// Whether the device is handed n more periods within ten seconds: time the
// sound thread really had, which a sleep does not promise on a busy machine.
bool periodsGoBy(const AudioOutput& out, int n)
{
    const int64_t until = out.periodsServed() + n;
    for (int i = 0; i < 5000 && out.periodsServed() < until; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return out.periodsServed() >= until;
}

void useDriver(const char* name)
{
    setenv("SDL_AUDIODRIVER", name, 1);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(AudioOutput, MixesTheQueuedBlocksAtItsVolume)
{
    for (int volume : {128, 64, 0}) {
        SCOPED_TRACE(volume);
        const QString file = QDir(fixtures::folder()).filePath(QString("mixed%1.raw").arg(volume));
        useDriver("disk");
        setenv("SDL_DISKAUDIOFILE", file.toUtf8().constData(), 1);
        // Blocks smaller than a callback, so one callback spans several;
        // the last was partly used before it was queued.
        auto a = knownBlock(700, 1, 1.0);
        auto b = knownBlock(1800, 2, 1.0 + 700.0 / 44100);
        auto c = knownBlock(900, 3, 1.0 + 2500.0 / 44100);
        c->SetPosition(400, c->GetLength() - 400);
        EXPECT_DOUBLE_EQ(c->GetTimeStamp(), c->GetTime() + 100.0 / 44100);
        std::vector<int16_t> sent;
        for (auto* blk : {a.get(), b.get(), c.get()}) {
            const auto* p = reinterpret_cast<const int16_t*>(blk->GetData());
            sent.insert(sent.end(), p, p + blk->GetRemainingSize() / 2);
        }
        HookLog log;
        {
            AudioOutput out;
            out.setHooks(log.hooks());
            std::string error;
            ASSERT_TRUE(out.open(&error)) << error;
            out.setVolume(volume);
            for (auto* blk : {a.get(), b.get(), c.get()})
                out.queue(blk);
            out.play(0);
            ASSERT_TRUE(log.waitDry());
            EXPECT_EQ(out.bytesPlayed(), int64_t(sent.size()) * 2);
            out.stop();
            out.close();
        }
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            EXPECT_EQ(log.used, (std::vector<double>{a->GetTime(), b->GetTime(), c->GetTime()}));
        }
        // The caller's blocks were not written by the output.
        EXPECT_EQ(c->GetOffset(), 400);
        const QByteArray bytes = readAll(file);
        const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
        const size_t count = size_t(bytes.size()) / 2;
        ASSERT_GE(count, sent.size());
        if (volume == 0) {
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(samples[i], 0) << i;
            continue;
        }
        size_t first = 0;
        while (first < count && samples[first] == 0)
            ++first; // silence written while paused
        ASSERT_LE(first + sent.size(), count);
        for (size_t i = 0; i < sent.size(); ++i) {
            // SDL's own scaling: sample × volume / 128, rounded to zero.
            const int expected = int(sent[i]) * volume / 128;
            ASSERT_EQ(samples[first + i], expected) << i;
        }
        for (size_t i = first + sent.size(); i < count; ++i)
            ASSERT_EQ(samples[i], 0) << "after the blocks, at " << i;
        QFile::remove(file);
    }
}

TEST(AudioOutput, PausedAndRunDryTheClockHolds)
{
    useDriver("dummy");
    HookLog log;
    AudioOutput out;
    out.setHooks(log.hooks());
    std::string error;
    ASSERT_TRUE(out.open(&error)) << error;
    auto block = knownBlock(2048, 1, 3.0);
    out.queue(block.get());
    // Opened paused: the device is handed silence, the block stays queued
    // and the clock stands.
    const double before = out.clockTime();
    ASSERT_TRUE(periodsGoBy(out, 3));
    EXPECT_EQ(out.clockTime(), before);
    EXPECT_EQ(out.bytesPlayed(), 0);
    EXPECT_EQ(out.queuedBlocks(), 1u);

    out.play(2.0);
    ASSERT_TRUE(log.waitDry());
    // Run dry: silence, and the clock stays within a callback period of
    // the last sound.
    ASSERT_TRUE(periodsGoBy(out, 3));
    const double sound = 3.0 + 2048.0 / 44100;
    EXPECT_EQ(out.bytesPlayed(), 2048 * 4);
    EXPECT_GE(out.clockTime(), sound - 1e-9);
    EXPECT_LE(out.clockTime(), sound + kPeriod + 1e-9);

    // Stopped: a block queued then is not played either.
    out.stop();
    const double stopped = out.clockTime();
    out.queue(knownBlock(2048, 2, 4.0).get());
    ASSERT_TRUE(periodsGoBy(out, 3));
    EXPECT_EQ(out.clockTime(), stopped);
    EXPECT_EQ(out.bytesPlayed(), 2048 * 4);
    EXPECT_EQ(out.queuedBlocks(), 1u);
}

TEST(AudioOutput, TheClockFollowsTheSoundPlayed)
{
    useDriver("dummy");
    HookLog log;
    AudioOutput out;
    out.setHooks(log.hooks());
    std::string error;
    ASSERT_TRUE(out.open(&error)) << error;
    // No block at play: the video base holds until the first sound.
    out.play(10.0);
    EXPECT_GE(out.clockTime(), 10.0);
    EXPECT_LT(out.clockTime(), 10.5);
    const double base = 0.5;
    for (int i = 0; i < 20; ++i)
        out.queue(knownBlock(1102, i, base + i * 1102.0 / 44100).get());
    double previous = -1;
    int checks = 0;
    bool soundStarted = false;
    while (true) {
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            if (log.dry)
                break;
        }
        const int64_t bytesBefore = out.bytesPlayed();
        const double clock = out.clockTime();
        const int64_t bytesAfter = out.bytesPlayed();
        if (bytesBefore > 0)
            soundStarted = true;
        if (soundStarted) {
            EXPECT_GE(clock, previous - 1e-9) << "the clock went back";
            EXPECT_GE(clock, base + double(bytesBefore) / AudioOutput::kBytesPerSecond - 1e-9);
            EXPECT_LE(clock, base + double(bytesAfter) / AudioOutput::kBytesPerSecond + kPeriod + 1e-9);
            previous = clock;
            ++checks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(checks, 0);
    EXPECT_EQ(out.bytesPlayed(), 20 * 1102 * 4);
}

// A play whose sound does not keep pace (here it runs dry) keeps real time
// with a most lag: the clock goes on with the wall clock, never more than
// the lag behind it, and the sound that comes too late for it is left out
// rather than played behind the pictures.
TEST(AudioOutput, WithAMostLagTheClockKeepsToTheWallAndLateSoundIsLeftOut)
{
    useDriver("dummy");
    constexpr double kLag = 0.1;
    HookLog log;
    AudioOutput out;
    out.setHooks(log.hooks());
    out.setMostLag(kLag);
    std::string error;
    ASSERT_TRUE(out.open(&error)) << error;
    out.queue(knownBlock(2048, 1, 0.0).get());
    out.play(0.0);
    // The wall clock's place in the sound was set within play: no later.
    const auto played = std::chrono::steady_clock::now();
    const auto wallSince = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count();
    };
    ASSERT_TRUE(log.waitDry());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    double wall = wallSince();
    EXPECT_GE(out.clockTime(), wall - kLag) << "run dry, the clock held the play back";

    // The sound that follows on is late by more than half a second.
    const int frames = 2205;
    const int blocks = 20;
    for (int i = 0; i < blocks; ++i)
        out.queue(knownBlock(frames, i + 2, (2048.0 + i * frames) / 44100).get());
    {
        std::unique_lock<std::mutex> lock(log.mutex);
        ASSERT_TRUE(log.changed.wait_for(lock, std::chrono::seconds(10), [&] { return log.dry > 1; }));
    }
    const int64_t total = int64_t(2048 + blocks * frames) * 4;
    EXPECT_EQ(out.bytesPlayed() + out.bytesLeftOut(), total);
    EXPECT_GE(out.bytesLeftOut(), int64_t(0.4 * AudioOutput::kBytesPerSecond)) << "the late sound was played";
    EXPECT_GT(out.bytesPlayed(), int64_t(2048) * 4) << "the sound in time was left out too";
    wall = wallSince();
    EXPECT_GE(out.clockTime(), wall - kLag);

    // Stopped, the clock holds where the play left it.
    out.stop();
    const double stoppedAt = out.clockTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(out.clockTime(), stoppedAt + 0.05) << "the stopped play's clock ran on with the wall";
}

// Players open and close their outputs on their own threads (a preview's
// worker opens while the window closes another): SDL's count of the sound
// subsystem's users and its device table are not safe to change from two
// threads at once, and a race left a later close waiting for ever on a
// thread already gone.  An open and close costs SDL about a tenth of a
// second, one output at a time (a close waits for two callback periods of
// sound to drain): each thread takes a few rounds, not dozens.
TEST(AudioOutput, OutputsOpenAndCloseOnSeveralThreadsAtOnce)
{
    useDriver("alsa");
    setenv("AUDIODEV", "null", 1);
    AudioOutput kept; // holds the subsystem up part of the time, as an open player does
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                AudioOutput output;
                std::string error;
                if (output.open(&error))
                    ++opened;
                if ((i + t) % 7 == 0)
                    std::this_thread::yield();
            }
        });
    for (int i = 0; i < 6; ++i) {
        std::string error;
        EXPECT_TRUE(kept.open(&error)) << error;
        kept.close();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(opened.load(), 32);
    unsetenv("AUDIODEV");
    useDriver("dummy");
}

TEST(AudioOutput, SeveralOutputsAndNoDevice)
{
    // The dummy and disk drivers have a single device; ALSA's null device
    // opens as often as asked, as real devices do.
    useDriver("alsa");
    setenv("AUDIODEV", "null", 1);
    for (bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst);
        auto one = std::make_unique<AudioOutput>();
        auto two = std::make_unique<AudioOutput>();
        std::string error;
        ASSERT_TRUE(one->open(&error)) << error;
        ASSERT_TRUE(two->open(&error)) << error;
        if (firstClosesFirst)
            one.reset();
        else
            two.reset();
        // The other is still open and can be opened again beside a new one.
        AudioOutput* left = one ? one.get() : two.get();
        EXPECT_TRUE(left->isOpen());
        AudioOutput third;
        EXPECT_TRUE(third.open(&error)) << error;
        left->close();
        EXPECT_TRUE(third.isOpen());
    }
    unsetenv("AUDIODEV");
    // Everything closed: SDL's sound starts again and plays.
    {
        useDriver("dummy");
        HookLog log;
        AudioOutput again;
        again.setHooks(log.hooks());
        std::string error;
        ASSERT_TRUE(again.open(&error)) << error;
        again.queue(knownBlock(512, 1, 0).get());
        again.play(0);
        ASSERT_TRUE(log.waitDry());
        EXPECT_EQ(again.bytesPlayed(), 2048);
    }

    useDriver("no-such-driver");
    AudioOutput none;
    std::string error;
    EXPECT_FALSE(none.open(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(none.isOpen());
    none.queue(knownBlock(512, 1, 0).get());
    none.play(5.0);
    const double first = none.clockTime();
    EXPECT_GE(first, 5.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(none.clockTime(), first + 0.02); // the wall clock
    useDriver("dummy");
}
