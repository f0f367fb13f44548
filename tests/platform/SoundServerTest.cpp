/*
 * Checks how levels are computed, how inputs are listed, how device changes are reported and how a
 * live meter reads, against a PulseAudio daemon of the suite's own. The AudioLevel tests need no
 * daemon; the SoundServer tests share one, reach it through server_, and change it with pactl or
 * feed it sound with pacat. Signals may come from another thread, so handlers write to atomics and
 * the tests poll through eventually. Because the daemon outlives each test, a test that loads a
 * module or changes a volume undoes it at its end.
 */
#include "platform/AudioLevelMeter.h"
#include "platform/AudioSources.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace platform;

namespace {

// Waits for a condition the sound server's thread makes true; the bound only
// keeps a broken server from hanging the run.
bool eventually(const std::function<bool()>& condition)
{
    // A monotonic clock, so a change of the system time cannot stretch or cut the wait. The
    // condition is tested before the clock, so one that already holds returns without sleeping.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The result points into the vector, so it is valid only until the vector is refilled, as by the
// next listAudioSources. Null means no source has that name.
const AudioSource* findSource(const std::vector<AudioSource>& sources, const QString& name)
{
    auto it = std::find_if(sources.begin(), sources.end(), [&](const AudioSource& s) { return s.name == name; });
    return it == sources.end() ? nullptr : &*it;
}

// A private sound server with one silent output ("velmora_test") whose
// monitor is an input, in its own folder, started once for the suite.
class SoundServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString program = QStandardPaths::findExecutable("pulseaudio");
        // Leaves ready_ false and daemon_ null; SetUp looks for the program again and skips
        // instead of failing.
        if (program.isEmpty())
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        // Names the same socket file that module-native-protocol-unix is told to create below; the
        // two must stay alike.
        server_ = "unix:" + dir_->filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points each folder the daemon may use at the temporary one, away from the user's own
        // sound server.
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(var, dir_->path());
        daemon_ = std::make_unique<QProcess>();
        daemon_->setProcessEnvironment(env);
        daemon_->setStandardOutputFile(dir_->filePath("daemon.log"));
        // Both streams share one log, and Append keeps opening it for errors from truncating it.
        daemon_->setStandardErrorFile(dir_->filePath("daemon.log"), QIODevice::Append);
        // -n skips the default startup script, so just the two modules named here are loaded.
        // Staying in the foreground keeps the daemon a child that QProcess can terminate, and the
        // idle time of -1 keeps it alive between tests, when no client is connected.
        daemon_->start(program, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + dir_->filePath("native"),
                                 "-L", "module-null-sink sink_name=velmora_test"});
        if (!daemon_->waitForStarted(10000))
            return;
        std::vector<AudioSource> sources;
        // A started process may not have opened its socket yet; the first listing that succeeds
        // shows that it answers clients.
        ready_ = eventually([&] { return listAudioSources(server_, &sources, nullptr); });
    }

    static void TearDownTestSuite()
    {
        // Null when pulseaudio was not found.
        if (daemon_) {
            daemon_->terminate();
            if (!daemon_->waitForFinished(10000))
                daemon_->kill();
            daemon_->waitForFinished(10000);
        }
        // The process goes before the folder that holds its socket and log.
        daemon_.reset();
        dir_.reset();
    }

    void SetUp() override
    {
        // Must come before the check of ready_, which is also false when the program is missing
        // and would turn a skip into a failure.
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(ready_) << "the private sound server did not start";
    }

    // Runs a client tool of the sound server against the private server;
    // its output, or nothing when it failed.
    static std::optional<QByteArray> runTool(const QString& tool, const QStringList& args,
                                             const QByteArray& input = {})
    {
        QProcess p;
        p.start(tool, QStringList{"--server=" + server_} + args);
        if (!p.waitForStarted(10000))
            return std::nullopt;
        if (!input.isEmpty())
            p.write(input);
        // Ends the tool's input: pacat plays until end of file and would otherwise run into the 30
        // second limit.
        p.closeWriteChannel();
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        // For load-module the output is the new module's index, which the tests hand back to
        // unload-module; trimming drops the newline.
        return p.readAllStandardOutput().trimmed();
    }

    static inline std::unique_ptr<QTemporaryDir> dir_;
    static inline std::unique_ptr<QProcess> daemon_;
    static inline QString server_;
    static inline bool ready_ = false;
};

} // namespace

TEST(AudioLevel, BlockLevels)
{
    struct Case {
        const char* what;
        std::vector<int16_t> stereo; // left, right, left, right...
        // The level before this block, from which a quieter block falls.
        int last;
        int expected;
    };
    // The expected level is the left channel's peak, sign dropped, divided by 64: 16384 gives 256
    // and -32768 gives 512. A lower peak lets the level sink by 4 at most: 640 is worth 10, but
    // after 100 the result is 96. An empty block gives 0 at once, even after 300.
    const Case cases[] = {
        {"empty block", {}, 300, 0},
        {"silence", {0, 0, 0, 0}, 0, 0},
        {"loudest left sample", {100, 0, 16384, 0, -640, 0}, 0, 256},
        {"negative peak", {-16384, 0}, 0, 256},
        {"full scale", {-32768, 0}, 0, 512},
        {"right channel ignored", {0, 32767, 64, -32768}, 0, 1},
        {"rises at once", {12800, 0}, 10, 200},
        {"falls by four", {640, 0}, 100, 96},
        {"falls not below zero", {0, 0}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length is counted in stereo frames, hence half the number of samples.
        EXPECT_EQ(AudioLevelMeter::nextLevel(c.stereo.data(), c.stereo.size() / 2, c.last), c.expected);
    }
}

TEST(AudioLevel, UnreachableServerIsAnErrorWithAReason)
{
    const QString nowhere = "unix:/nonexistent/velmora/native";
    // Starts with an entry so that the check below proves a failed listing empties the vector.
    std::vector<AudioSource> sources{{"stale", "stale", false}};
    QString error;
    EXPECT_FALSE(listAudioSources(nowhere, &sources, &error));
    EXPECT_TRUE(sources.empty());
    EXPECT_FALSE(error.isEmpty());

    AudioDeviceWatcher watcher;
    // Cleared before each call, so a reason left by the previous one cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(watcher.start(nowhere, &error));
    EXPECT_FALSE(error.isEmpty());

    AudioLevelMeter meter;
    error.clear();
    EXPECT_FALSE(meter.open(nowhere, "velmora_test.monitor", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(meter.isOpen());
}

TEST_F(SoundServer, ListsTheInputsWithTheirNames)
{
    std::vector<AudioSource> sources;
    QString error;
    ASSERT_TRUE(listAudioSources(server_, &sources, &error)) << error.toStdString();
    const AudioSource* monitor = findSource(sources, "velmora_test.monitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isMonitor);
    EXPECT_FALSE(monitor->description.isEmpty());

    // The server's default input is marked, and only it.
    const auto second = runTool("pactl", {"load-module", "module-null-sink", "sink_name=velmora_default"});
    ASSERT_TRUE(second);
    // Two different defaults in turn show that the mark moves. Ending on velmora_test also means
    // the sink unloaded below is no longer the default's owner.
    for (const char* chosen : {"velmora_default.monitor", "velmora_test.monitor"}) {
        SCOPED_TRACE(chosen);
        ASSERT_TRUE(runTool("pactl", {"set-default-source", chosen}));
        ASSERT_TRUE(listAudioSources(server_, &sources, &error)) << error.toStdString();
        for (const AudioSource& s : sources)
            EXPECT_EQ(s.isDefault, s.name == chosen) << s.name.toStdString();
    }
    ASSERT_TRUE(runTool("pactl", {"unload-module", QString::fromUtf8(*second)}));
}

TEST_F(SoundServer, ReportsAnInputThatComesAndGoes)
{
    AudioDeviceWatcher watcher;
    std::atomic<int> changes{0};
    // Without a context object the lambda runs in whichever thread emits, so no event loop is
    // needed here, but the counter must be atomic.
    QObject::connect(&watcher, &AudioDeviceWatcher::devicesChanged, [&] { ++changes; });
    QString error;
    ASSERT_TRUE(watcher.start(server_, &error)) << error.toStdString();

    const auto second = runTool("pactl", {"load-module", "module-null-sink", "sink_name=velmora_second"});
    ASSERT_TRUE(second);
    EXPECT_TRUE(eventually([&] { return changes.load() > 0; }));
    std::vector<AudioSource> sources;
    ASSERT_TRUE(listAudioSources(server_, &sources, &error)) << error.toStdString();
    EXPECT_NE(findSource(sources, "velmora_second.monitor"), nullptr);

    // Loading has already raised the count, so the removal is judged against this value and not
    // against zero.
    const int before = changes.load();
    ASSERT_TRUE(runTool("pactl", {"unload-module", QString::fromUtf8(*second)}));
    EXPECT_TRUE(eventually([&] { return changes.load() > before; }));
    ASSERT_TRUE(listAudioSources(server_, &sources, &error)) << error.toStdString();
    EXPECT_EQ(findSource(sources, "velmora_second.monitor"), nullptr);

    // Stopped means silent, whatever the server does next.
    watcher.stop();
    // Read after stop; the load and unload below have both finished before it is compared.
    const int stopped = changes.load();
    const auto third = runTool("pactl", {"load-module", "module-null-sink", "sink_name=velmora_third"});
    ASSERT_TRUE(third);
    ASSERT_TRUE(runTool("pactl", {"unload-module", QString::fromUtf8(*third)}));
    EXPECT_EQ(changes.load(), stopped);
}

TEST_F(SoundServer, VolumeChangesAndMetersOpeningAreNoDeviceChange)
{
    AudioDeviceWatcher watcher;
    std::atomic<int> changes{0};
    QObject::connect(&watcher, &AudioDeviceWatcher::devicesChanged, [&] { ++changes; });
    QString error;
    ASSERT_TRUE(watcher.start(server_, &error)) << error.toStdString();

    // What an idle recorder does and sees: a volume changed, its level
    // meter opened and closed a few times.
    ASSERT_TRUE(runTool("pactl", {"set-source-volume", "velmora_test.monitor", "60%"}));
    ASSERT_TRUE(runTool("pactl", {"set-sink-volume", "velmora_test", "70%"}));
    for (int i = 0; i < 3; ++i) {
        AudioLevelMeter meter;
        ASSERT_TRUE(meter.open(server_, "velmora_test.monitor", &error)) << error.toStdString();
        meter.close();
    }
    // Then an output plugged in, whose events come after all of those: it
    // and its monitor are the only changes.
    const auto plugged = runTool("pactl", {"load-module", "module-null-sink", "sink_name=velmora_plugged"});
    ASSERT_TRUE(plugged);
    std::vector<AudioSource> sources;
    // Waits for both changes and for the listing to show the monitor, since the count alone does
    // not say which device came.
    EXPECT_TRUE(eventually([&] {
        return changes.load() >= 2 && listAudioSources(server_, &sources, nullptr)
               && findSource(sources, "velmora_plugged.monitor");
    }));
    // A volume change or a meter's stream counted as a device change would push this past two.
    EXPECT_LE(changes.load(), 2);
    watcher.stop();
    // The server is the suite's: as it was for the tests that measure levels.
    EXPECT_TRUE(runTool("pactl", {"unload-module", QString::fromUtf8(*plugged)}));
    EXPECT_TRUE(runTool("pactl", {"set-source-volume", "velmora_test.monitor", "100%"}));
    EXPECT_TRUE(runTool("pactl", {"set-sink-volume", "velmora_test", "100%"}));
}

TEST_F(SoundServer, MeterFollowsTheSoundPlayed)
{
    AudioLevelMeter meter;
    QString error;
    ASSERT_TRUE(meter.open(server_, "velmora_test.monitor", &error)) << error.toStdString();
    EXPECT_TRUE(meter.isOpen());

    // Half a second of a square wave at half of full scale on the left
    // channel, loud on the right: the meter reads the left one only.
    QByteArray tone;
    // The sign flips every 50 frames, a period of 100 frames or 441 Hz at this rate.
    for (int i = 0; i < 22050; ++i) {
        const int16_t frame[2] = {int16_t((i / 50) % 2 ? 16384 : -16384), int16_t(32767)};
        tone.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    std::atomic<int> highest{0};
    QObject::connect(&meter, &AudioLevelMeter::levelChanged, [&](int level) {
        int seen = highest.load();
        // Keeps the maximum without a lock: a failed exchange reloads seen, and the loop ends once
        // level is no longer higher.
        while (level > seen && !highest.compare_exchange_weak(seen, level)) {
        }
    });
    ASSERT_TRUE(runTool("pacat", {"--playback", "--device=velmora_test", "--format=s16le", "--rate=44100",
                                  "--channels=2", "--raw"},
                        tone));
    // The left peak of 16384 is worth 256, so 250 to 260 leaves a little room; the right channel
    // would give 511.
    EXPECT_TRUE(eventually([&] { return highest.load() >= 250; }));
    EXPECT_LE(highest.load(), 260);

    meter.close();
    EXPECT_FALSE(meter.isOpen());
    EXPECT_EQ(meter.level(), 0);
    // Usable again after closing.
    ASSERT_TRUE(meter.open(server_, "velmora_test.monitor", &error)) << error.toStdString();
}

TEST_F(SoundServer, MissingInputIsAnErrorWithAReason)
{
    AudioLevelMeter meter;
    QString error;
    // The server does answer here, so the failure comes from the input's name, which the reason
    // must mention.
    EXPECT_FALSE(meter.open(server_, "no_such_input", &error));
    EXPECT_TRUE(error.contains("no_such_input")) << error.toStdString();
    EXPECT_FALSE(meter.isOpen());
}
