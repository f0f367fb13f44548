// The capture loop's timing rules on virtual time: a clock that moves only
// when the loop sleeps or the screen stalls, a screen that numbers its
// frames and an encoder that records where each picture went. Before the
// loop sleeps, the encode thread is let take every frame queued so far
// (unless the script holds it), so each run gives the same frames whatever
// the machine's load.
#include "capture/CRecorderView.h"
#include "capture/VorcapLibrary.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace vorcap;
using namespace std::chrono;

constexpr int kFps = 60;

// What happens when, in seconds from the first frame.
struct Script {
    double stallAt = -1, stallFor = 0;   // the copy at this time takes this long
    double holdFrom = -1, holdUntil = -1; // the encoder takes nothing in between
    // A busy machine: the stall and the hold come again every so many
    // seconds (0: once).
    double stallEvery = 0, holdEvery = 0;
    double pauseFrom = -1, pauseFor = 0;
    double stopAt = 1.99; // between slots, clear of the rounding of the period
    // The stop is asked for through the recorder, at stopAt itself, as the
    // user's stop comes (otherwise the state is set as the loop sleeps).
    bool stopRequested = false;
    // The encoder refuses every picture in between; with an error, because
    // its file takes no more.
    double refuseFrom = -1, refuseUntil = -1;
    int refuseError = 0;
    int startMicroseconds = 0; // where in its millisecond the clock starts
};

// Slot times are whole nanoseconds, a little before the exact n / fps.
bool reached(double at, double mark) { return mark >= 0 && at >= mark - 1e-6; }

struct Written {
    double seconds;
    std::uint32_t number; // the screen's frame number in the picture
    bool repeat;
};

// Takes whole pictures, or with `planes` the converted frames (which carry
// no frame number: their entries are numbered 0).
class RecordingEncoder final : public IFrameEncoder {
public:
    explicit RecordingEncoder(const Script& script, bool planes = false) : script_(script), planes_(planes) {}
    bool TakesPlanes() const override { return planes_; }
    bool WritePlanes(const YuvFrame& frame, double seconds) override
    {
        if (!planes_ || !frame.planes[0])
            ADD_FAILURE() << "planes handed to an encoder of whole pictures";
        const std::uint32_t none = 0;
        return Write(reinterpret_cast<const std::uint8_t*>(&none), sizeof none, seconds);
    }
    bool Write(const std::uint8_t* pixels, std::uint32_t, double seconds) override
    {
        std::unique_lock<std::mutex> lock(m_);
        writing_ = true;
        // A bound in real time, so a broken loop fails instead of hanging.
        changed_.wait_for(lock, kPatience, [this] { return !held_; });
        ++pictures_;
        writing_ = false;
        changed_.notify_all();
        if (slotTaken(seconds) || refused(seconds))
            return false;
        std::uint32_t number = 0;
        std::memcpy(&number, pixels, sizeof number);
        written_.push_back({seconds, number, false});
        return true;
    }
    bool Repeat(double seconds) override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (written_.empty() || slotTaken(seconds) || refused(seconds))
            return false;
        written_.push_back({seconds, written_.back().number, true});
        return true;
    }
    int WriteError() override { return script_.refuseError; }
    bool Finish() override
    {
        std::lock_guard<std::mutex> lock(m_);
        finished_ = true;
        return true;
    }

    void Hold(bool held)
    {
        std::lock_guard<std::mutex> lock(m_);
        held_ = held;
        changed_.notify_all();
    }
    // Waits until the encoder has taken this many pictures.
    bool WaitForPictures(std::int64_t count)
    {
        std::unique_lock<std::mutex> lock(m_);
        return changed_.wait_for(lock, kPatience, [&] { return pictures_ >= count; });
    }
    std::vector<Written> Entries()
    {
        std::lock_guard<std::mutex> lock(m_);
        return written_;
    }
    bool Finished()
    {
        std::lock_guard<std::mutex> lock(m_);
        return finished_;
    }
    // A picture in hand: inside Write, held or about to count it.
    bool Writing()
    {
        std::lock_guard<std::mutex> lock(m_);
        return writing_;
    }

private:
    bool refused(double seconds) const
    {
        return reached(seconds, script_.refuseFrom) && (script_.refuseUntil < 0 || !reached(seconds, script_.refuseUntil));
    }
    // As the engine's encoder places frames: by their time, one a slot.
    bool slotTaken(double seconds) const
    {
        return !written_.empty() && std::llround(seconds * kFps) <= std::llround(written_.back().seconds * kFps);
    }

    static constexpr seconds kPatience{10};
    const Script& script_;
    const bool planes_;
    std::mutex m_;
    std::condition_variable changed_;
    bool held_ = false, finished_ = false, writing_ = false;
    std::int64_t pictures_ = 0;
    std::vector<Written> written_;
};

class ScriptedClock final : public ICaptureClock {
public:
    ScriptedClock(const Script& script, RecordingEncoder& encoder, std::atomic<std::int32_t>& state)
        : script_(script), encoder_(encoder), state_(state), start_(kOrigin + microseconds(script.startMicroseconds)),
          now_(start_)
    {
    }
    TimePoint Now() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return now_;
    }
    void SleepUntil(TimePoint when) override
    {
        if (settle)
            settle();
        const double at = duration<double>(when - start_).count();
        if (held_ && reached(at, script_.holdUntil + holdShift_)) {
            held_ = false;
            encoder_.Hold(false);
            if (script_.holdEvery > 0)
                holdShift_ += script_.holdEvery;
        }
        // The frame of the slot running now is handed over once the slot
        // is over, unless the recording pauses.
        const std::int64_t queued =
            std::max<std::int64_t>(0, grabbed.load() - (state_.load() == 2 ? 0 : 1) - (lost ? lost() : 0));
        if (!held_ && !encoder_.WaitForPictures(queued))
            ADD_FAILURE() << "the encoder did not take the frames queued before " << at << " s";
        if (drained)
            drained();
        if (!held_ && reached(at, script_.holdFrom + holdShift_) && !reached(at, script_.holdUntil + holdShift_)) {
            held_ = true;
            encoder_.Hold(true);
        }
        if (reached(at, script_.pauseFrom) && !paused_) {
            paused_ = true;
            state_.store(2);
        }
        if (paused_ && reached(at, script_.pauseFrom + script_.pauseFor)) {
            std::int32_t p = 2;
            state_.compare_exchange_strong(p, 1);
        }
        if (script_.stopRequested && stop && reached(at, script_.stopAt) && state_.load() != 3) {
            {
                std::lock_guard<std::mutex> lock(m_);
                now_ = std::max(now_, start_ + duration_cast<nanoseconds>(duration<double>(script_.stopAt)));
            }
            stop();
        } else if (!script_.stopRequested && reached(at, script_.stopAt)) {
            state_.store(3);
        }
        std::lock_guard<std::mutex> lock(m_);
        now_ = std::max(now_, when);
    }
    void Advance(nanoseconds d)
    {
        std::lock_guard<std::mutex> lock(m_);
        now_ += d;
    }
    double Seconds() { return duration<double>(Now() - start_).count(); }

    std::atomic<std::int64_t> grabbed{0}; // frames the screen gave, each queued for the encoder
    std::function<void()> stop;           // the recorder's stop request
    std::function<void()> settle;         // lets the recorder's own workers catch up first
    std::function<void()> drained;        // and the encoder give back what it took
    std::function<std::int64_t()> lost;   // frames copied that never reach the encoder

private:
    static constexpr TimePoint kOrigin = TimePoint{} + hours(1);
    const Script& script_;
    RecordingEncoder& encoder_;
    std::atomic<std::int32_t>& state_;
    const TimePoint start_;
    std::mutex m_;
    TimePoint now_;
    bool held_ = false, paused_ = false; // the capture thread's own
    double holdShift_ = 0;               // where the hold of a busy machine has come to
};

// Numbers its frames in their first pixel; one copy may stall.
class NumberedScreen final : public IScreenSource {
public:
    NumberedScreen(const Script& script, ScriptedClock& clock) : script_(script), clock_(clock) {}
    bool Open() override { return true; }
    Rect RootRect() const override { return {0, 0, 1920, 1080}; }
    bool UseSharedMemory(const Rect&) override { return false; }
    bool SharedMemoryInUse() const override { return false; }
    bool Grab(const Rect& region, std::uint8_t* frame) override
    {
        std::memset(frame, 0, std::size_t(region.width) * region.height * 4);
        std::memcpy(frame, &next_, sizeof next_);
        ++next_;
        const double at = clock_.Seconds();
        grabbedAt_.push_back(at);
        if (!stalled_ && reached(at, script_.stallAt + stallShift_)) {
            stalled_ = script_.stallEvery <= 0;
            stallShift_ += script_.stallEvery;
            clock_.Advance(duration_cast<nanoseconds>(duration<double>(script_.stallFor)));
        }
        ++clock_.grabbed;
        return true;
    }
    void RequestPointer() override {}
    void DrawPointer(const Rect&, std::uint8_t*) override {}
    // When each numbered frame was copied, in seconds from the first.
    std::vector<double> GrabbedAt() const { return grabbedAt_; }

private:
    const Script& script_;
    ScriptedClock& clock_;
    std::uint32_t next_ = 0;
    bool stalled_ = false;
    double stallShift_ = 0;
    std::vector<double> grabbedAt_;
};

struct Recorded {
    std::vector<Written> written;
    std::vector<double> grabbedAt;
    std::int64_t late = 0, repeated = 0, unfilled = 0, refused = 0, poolFull = 0, grabbed = 0;
    int capacity = 0;
    std::size_t queuedBytesPeak = 0;
    bool finished = false;
    std::int32_t result = -1;
    std::int32_t stopReason = 0;
    std::int64_t stopTick = 0;
    bool fileKept = false;
};

// With `planes`, the encoder takes converted frames, queued in at most
// `queueBytes` (0: the recorder's own bound).
Recorded record(const Script& script, bool planes = false, std::size_t queueBytes = 0)
{
    QTemporaryDir dir;
    TestRecord rec;
    TestRecord::set(&rec.rec.TempFolder, dir.path());
    rec.region(0, 0, 64, 32);
    rec.video.FramesPerSecond = kFps;
    RecordingEncoder encoder(script, planes);
    ScriptedClock clock(script, encoder, rec.video.State);
    NumberedScreen screen(script, clock);
    CRecorderView view(&rec.rec, CaptureServices{&clock, &screen, &encoder, queueBytes});
    clock.stop = [&view] { view.Stop(); };
    // Frames are converted on a thread of the recorder's own: each is
    // converted (or dropped) before the capture's virtual time goes on, so
    // the capture never outruns it.
    clock.settle = [&view] {
        const auto bound = steady_clock::now() + seconds(10);
        while (view.FramesToConvert() > 0 && steady_clock::now() < bound)
            std::this_thread::sleep_for(microseconds(200));
    };
    if (planes) {
        clock.lost = [&view] { return view.Drops().poolFull.load(); };
        // A converted frame the encoder has written goes back a moment
        // later; until it has, the converter finds one buffer fewer, and
        // how many frames a stalled encoder finds would follow the
        // machine's load.
        clock.drained = [&view, &encoder] {
            const auto bound = steady_clock::now() + seconds(10);
            while (steady_clock::now() < bound) {
                const bool writing = encoder.Writing();
                if (view.ConvertedFramesOut() <= view.ConvertedFramesQueued() + (writing ? 1 : 0))
                    break;
                std::this_thread::sleep_for(microseconds(200));
            }
        };
    }
    Recorded run;
    if (view.Initialize() != VorcapOk || view.Start() != VorcapOk) {
        ADD_FAILURE() << "the recording did not start";
        return run;
    }
    EXPECT_FALSE(view.SingleThread()) << "the rules under test are the two threads'";
    run.result = view.WaitForEnd();
    run.written = encoder.Entries();
    run.grabbedAt = screen.GrabbedAt();
    run.late = view.Drops().late.load();
    run.repeated = view.Drops().repeated.load();
    run.unfilled = view.Drops().unfilled.load();
    run.refused = view.Drops().refused.load();
    run.poolFull = view.Drops().poolFull.load();
    run.grabbed = clock.grabbed.load();
    run.capacity = view.QueueCapacity();
    run.queuedBytesPeak = view.QueuedBytesPeak();
    run.finished = encoder.Finished();
    run.stopReason = rec.video.StopReason.load();
    run.stopTick = rec.video.StopTickMs.load();
    view.Release();
    run.fileKept = QFileInfo::exists(TestRecord::text(rec.video.TempVideoPath));
    return run;
}

std::int64_t slotOf(const Written& w) { return std::llround(w.seconds * kFps); }

struct StallCase {
    const char* name;
    double stall;
    double holdUntil; // the encoder held from the stall until then (-1: never)
    int missed;       // slots the stall costs
};

// A copy that stalls makes the loop miss slots. Each takes the picture
// before, however long the stall and however far behind the encoder is:
// the sound goes on meanwhile. Never does a frame move off its own slot.
TEST(CaptureTiming, MissedSlotsTakeThePictureBefore)
{
    const StallCase cases[] = {
        {"a short stall", 0.1, -1, 5},
        {"half a second", 0.5, -1, 29},
        {"over half a second", 0.6, -1, 35},
        {"the encoder 12 frames behind", 0.1, 1.3, 5},
        {"the encoder 2 frames behind", 0.1, 1.15, 5},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.stallAt = 1.0;
        script.stallFor = c.stall;
        if (c.holdUntil > 0) {
            script.holdFrom = 1.0;
            script.holdUntil = c.holdUntil;
        }
        const Recorded run = record(script);
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.late, c.missed);
        EXPECT_EQ(run.repeated, c.missed);
        EXPECT_EQ(run.unfilled, 0);
        EXPECT_EQ(run.refused, 0);
        const int slotCount = int(std::ceil(script.stopAt * kFps));
        ASSERT_EQ(int(run.written.size()), slotCount);

        // Slot by slot: no gap, the repeats right after the stalled copy
        // (the frame of slot 60), each the picture before.
        for (std::size_t i = 0; i < run.written.size(); ++i) {
            const Written& w = run.written[i];
            EXPECT_EQ(slotOf(w), std::int64_t(i));
            if (i == 0)
                continue;
            const Written& before = run.written[i - 1];
            if (w.repeat) {
                EXPECT_EQ(w.number, before.number) << "slot " << slotOf(w);
                EXPECT_GT(slotOf(w), 60);
                EXPECT_LE(slotOf(w), 60 + c.missed);
            } else {
                EXPECT_GT(w.number, before.number) << "slot " << slotOf(w);
            }
        }
    }
}

// An encoder of planes that stalls for a second: the frames captured
// meanwhile are kept, converted, up to the queue's byte bound, only those
// past it are dropped, and every kept one reaches the encoder in order once
// it goes on. Whole pictures, with a bound that holds the same number of
// them, lose no more.
TEST(CaptureTiming, AStalledEncoderFindsTheFramesUpToTheQueuesBound)
{
    constexpr std::size_t kPlanesBytes = 64 * 32 * 3 / 2, kPictureBytes = 64 * 32 * 4;
    constexpr int kBound = 6;
    Script script;
    script.holdFrom = 0.5;
    script.holdUntil = 1.5;
    for (const bool planes : {true, false}) {
        SCOPED_TRACE(planes ? "planes" : "whole pictures");
        const Recorded run = record(script, planes, kBound * (planes ? kPlanesBytes : kPictureBytes));
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.capacity, kBound);
        if (planes) {
            EXPECT_EQ(run.queuedBytesPeak, kBound * kPlanesBytes) << "the bound was reached, and not passed";
        }
        EXPECT_GT(run.poolFull, 0) << "the stall outlasts the bound";
        std::int64_t pictures = 0, inStall = 0;
        for (std::size_t i = 0; i < run.written.size(); ++i) {
            const Written& w = run.written[i];
            pictures += !w.repeat;
            inStall += !w.repeat && w.seconds >= script.holdFrom && w.seconds < script.holdUntil;
            if (i > 0) {
                EXPECT_GT(w.seconds, run.written[i - 1].seconds) << "in order";
            }
        }
        // Frames are dropped past the bound as they are converted, or, whole,
        // before they are copied.
        EXPECT_EQ(pictures + (planes ? run.poolFull : 0), run.grabbed) << "no frame lost but those past the bound";
        // Whole pictures share their pool with the frame being copied and
        // the one held to the end of its slot.
        EXPECT_GE(inStall, kBound - (planes ? 1 : 3)) << "the frames the bound holds are kept";
    }
}

// The recorder's own bound for converted frames: with the pool's four whole
// pictures they hold at most 256 MiB, so that a 4K recording stays under
// 600 MB with the encoder's own frames, while a 1080p one keeps 50 frames.
TEST(CaptureTiming, ThePoolAndTheConvertedFramesStayWithinTheRecordingsBytes)
{
    struct Case {
        int w, h, capacity;
    };
    const Case cases[] = {{3840, 2160, 10}, {2560, 1440, 37}, {1920, 1080, 50}};
    const Script script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        QTemporaryDir dir;
        TestRecord rec;
        TestRecord::set(&rec.rec.TempFolder, dir.path());
        rec.region(0, 0, c.w, c.h);
        rec.video.FramesPerSecond = kFps;
        RecordingEncoder encoder(script, true);
        ScriptedClock clock(script, encoder, rec.video.State);
        NumberedScreen screen(script, clock);
        CRecorderView view(&rec.rec, CaptureServices{&clock, &screen, &encoder, 0});
        ASSERT_EQ(view.Initialize(), VorcapOk);
        EXPECT_EQ(view.QueueCapacity(), c.capacity);
        const std::size_t picture = std::size_t(c.w) * std::size_t(c.h);
        EXPECT_LE(4 * picture * 4 + std::size_t(view.QueueCapacity()) * picture * 3 / 2, std::size_t(256) << 20);
        view.Release();
    }
}

// A pause leaves no gap and nothing repeated: the stamps go on from where
// it began.
TEST(CaptureTiming, APauseLeavesNoGap)
{
    Script script;
    script.pauseFrom = 1.0;
    script.pauseFor = 1.0;
    script.stopAt = 2.99;
    const Recorded run = record(script);
    EXPECT_EQ(run.result, VorcapOk);
    EXPECT_EQ(run.late, 0);
    EXPECT_EQ(run.repeated, 0);
    EXPECT_EQ(run.unfilled, 0);
    ASSERT_EQ(run.written.size(), 120u);
    for (std::size_t i = 0; i < run.written.size(); ++i) {
        EXPECT_EQ(slotOf(run.written[i]), std::int64_t(i));
        EXPECT_FALSE(run.written[i].repeat);
    }
}

// Ten minutes on a busy machine: every 20 seconds the copy stalls for
// 0.7 s, and every 30 seconds the encoder takes nothing for 0.6 s, so the
// capture misses slots, its queue fills past the level that slows it and
// the converted frames run out. The sound runs on the recording's clock
// throughout; the picture stays with it to within a frame from start to
// end: every slot holds a picture (one counting the frames times them as
// the clock did), each new picture was copied within a frame of its slot,
// and the last slot ends within a frame of the stop.
TEST(CaptureTiming, TheStarvedPictureKeepsToTheClockOverTenMinutes)
{
    for (const bool planes : {true, false}) {
        SCOPED_TRACE(planes ? "planes" : "whole pictures");
        Script script;
        script.stallAt = 7.3;
        script.stallFor = 0.7;
        script.stallEvery = 20;
        script.holdFrom = 11.2;
        script.holdUntil = 11.8;
        script.holdEvery = 30;
        script.stopAt = 600.005;
        const Recorded run = record(script, planes);
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_TRUE(run.finished);
        EXPECT_GE(run.late, 30 * 40) << "the stalls cost slots";
        ASSERT_FALSE(run.written.empty());
        const double frame = 1.0 / kFps;
        std::int64_t worstShift = 0;
        double worstCopy = 0;
        for (std::size_t i = 0; i < run.written.size(); ++i) {
            const Written& w = run.written[i];
            // The slot the picture's frame count puts it in against its own.
            worstShift = std::max(worstShift, std::abs(slotOf(w) - std::int64_t(i)));
            if (!w.repeat && !planes && w.number < run.grabbedAt.size())
                worstCopy = std::max(worstCopy, std::abs(w.seconds - run.grabbedAt[w.number]));
        }
        EXPECT_LE(worstShift, 1) << "frames counted drift off the clock";
        EXPECT_LE(worstCopy, frame + 1e-3) << "a picture stands more than a frame from when it was copied";
        const double pictureEnd = double(run.written.size()) * frame;
        EXPECT_NEAR(pictureEnd, script.stopAt, frame) << "the picture ends where the sound does";
    }
}

// An encoder held for half a second fills the queue past 20 frames, and
// balancing slows the capture by whole milliseconds. Once it has caught up,
// the frames are back on the file's slots: off them, whole-millisecond
// stamps round now up, now down, and two frames can meet in one slot.
TEST(CaptureTiming, FramesGoBackToTheirSlotsAfterBalancing)
{
    for (int startMicroseconds : {0, 600}) {
        SCOPED_TRACE(startMicroseconds);
        Script script;
        script.holdFrom = 1.0;
        script.holdUntil = 1.55;
        script.stopAt = 2.99;
        script.startMicroseconds = startMicroseconds;
        const Recorded run = record(script);
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_EQ(run.refused, 0);
        EXPECT_GT(run.repeated + run.unfilled, 0) << "the capture was slowed";
        int checked = 0;
        for (std::size_t i = 1; i < run.written.size(); ++i) {
            const Written& w = run.written[i];
            if (w.seconds < 2.2)
                continue;
            ++checked;
            const double slot = w.seconds * kFps;
            EXPECT_NEAR(slot, std::round(slot), 0.1) << w.seconds << " s";
            EXPECT_EQ(slotOf(w), slotOf(run.written[i - 1]) + 1) << w.seconds << " s";
            EXPECT_FALSE(w.repeat) << w.seconds << " s";
        }
        EXPECT_GE(checked, 45);
    }
}

// A recording of N seconds holds N × the rate frames: a stop within a
// slot leaves that slot's frame out, one at its end keeps it.
TEST(CaptureTiming, AStopWithinASlotLeavesItsFrameOut)
{
    const struct {
        double stopAt;
        int frames;
    } cases[] = {{2.003, 120}, {2.015, 120}, {1.997, 119}, {2.0175, 121}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt);
        Script script;
        script.stopAt = c.stopAt;
        script.stopRequested = true;
        const Recorded run = record(script);
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_TRUE(run.finished);
        ASSERT_EQ(int(run.written.size()), c.frames);
        for (std::size_t i = 0; i < run.written.size(); ++i)
            EXPECT_EQ(slotOf(run.written[i]), std::int64_t(i));
    }
}

// The encoder falls behind just before the stop (4K at 60 frames a second
// on a busy machine): the frames past the queue's bound are dropped, and
// none comes after them. The slots up to the stop show the last picture
// all the same, so the picture ends with the sound, not where the encoder
// was.
TEST(CaptureTiming, TheSlotsUpToTheStopAreFilledWhenTheLastFramesAreDropped)
{
    constexpr std::size_t kPlanesBytes = 64 * 32 * 3 / 2, kPictureBytes = 64 * 32 * 4;
    constexpr int kBound = 6;
    for (const bool planes : {true, false}) {
        SCOPED_TRACE(planes ? "planes" : "whole pictures");
        Script script;
        script.holdFrom = 1.0;
        script.holdUntil = script.stopAt = 1.997;
        script.stopRequested = true;
        const Recorded run = record(script, planes, kBound * (planes ? kPlanesBytes : kPictureBytes));
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_TRUE(run.finished);
        EXPECT_GT(run.poolFull, 0) << "the last frames were dropped";
        ASSERT_EQ(int(run.written.size()), 119) << "every slot up to the stop's, and none past it";
        for (std::size_t i = 0; i < run.written.size(); ++i)
            EXPECT_EQ(slotOf(run.written[i]), std::int64_t(i));
        EXPECT_TRUE(run.written.back().repeat);
    }
}

// Frames the encoder refuses are counted once each, as refused: the slots
// after them are no gap, however long the refusals go on.
TEST(CaptureTiming, RefusedFramesAreCountedOnce)
{
    Script script;
    script.refuseFrom = 0.5;
    script.refuseUntil = 1.0;
    const Recorded run = record(script);
    EXPECT_EQ(run.result, VorcapOk);
    EXPECT_EQ(run.refused, 30);
    EXPECT_EQ(run.unfilled, 0) << "no slot is counted as left empty";
    EXPECT_EQ(run.repeated, 0);
    EXPECT_EQ(run.stopReason, 0) << "a frame dropped by the encoder does not end the recording";
    EXPECT_EQ(int(run.written.size()), int(std::ceil(script.stopAt * kFps)) - 30);
}

// An encoder whose file takes no more (a full disk) ends the recording at
// its first refusal: the record says why and when, and the file is
// finished and kept with every frame before.
TEST(CaptureTiming, AFullDiskEndsTheRecordingAndKeepsTheFile)
{
    for (int error : {ENOSPC, EFBIG}) {
        SCOPED_TRACE(error);
        Script script;
        script.refuseFrom = 1.0;
        script.refuseError = error;
        script.stopAt = 30; // never reached: the refusal ends it
        const Recorded run = record(script);
        EXPECT_EQ(run.result, VorcapOk);
        EXPECT_EQ(run.stopReason, error);
        EXPECT_GT(run.stopTick, 0);
        EXPECT_TRUE(run.finished) << "the file is finished";
        EXPECT_TRUE(run.fileKept);
        // Whole-millisecond stamps put slot 60 a hair before 1 s.
        ASSERT_FALSE(run.written.empty());
        EXPECT_NEAR(double(slotOf(run.written.back())), 60.0, 1.0);
        EXPECT_EQ(std::int64_t(run.written.size()), slotOf(run.written.back()) + 1) << "every frame before the refusal";
        EXPECT_LE(run.refused, 2) << "the capture stops at the first refusal";
    }
}

} // namespace
