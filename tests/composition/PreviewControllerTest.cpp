#include "CompositionFixtures.h"
#include "FakePlayer.h"
#include "PlayLines.h"

#include "composition/CMoEditablePreviewController.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <string>
#include <thread>

namespace {

// What the controller told the windows, in order.
struct Recorder {
    struct Position {
        double t;
        int source, reachedEnd;
    };
    std::mutex mutex; // guards everything below
    std::vector<Position> positions;
    int started = 0, stopped = 0, rendered = 0, rebuilt = 0, cacheCleared = 0;
    std::vector<double> renderedTimes;

    PreviewControllerHooks Hooks()
    {
        PreviewControllerHooks h;
        h.started = [this] { std::lock_guard<std::mutex> l(mutex); ++started; };
        h.stopped = [this] { std::lock_guard<std::mutex> l(mutex); ++stopped; };
        h.position = [this](double t, int s, int e) {
            std::lock_guard<std::mutex> l(mutex);
            positions.push_back({t, s, e});
        };
        h.renderedFrame = [this](QImage, double t) {
            std::lock_guard<std::mutex> l(mutex);
            ++rendered;
            renderedTimes.push_back(t);
        };
        h.previewRebuilt = [this] { std::lock_guard<std::mutex> l(mutex); ++rebuilt; };
        h.clearFrameCache = [this] { std::lock_guard<std::mutex> l(mutex); ++cacheCleared; };
        return h;
    }
    template <class F>
    auto Read(F f)
    {
        std::lock_guard<std::mutex> l(mutex);
        return f();
    }
};

bool WaitFor(const std::function<bool()>& done, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A controller over a fake player on a clock the test sets.
struct Preview {
    explicit Preview(bool init = true, std::chrono::milliseconds joinBound = std::chrono::milliseconds(5000),
                     bool clockThread = false,
                     std::chrono::milliseconds keepPausedFrames = PreviewControllerServices{}.keepPausedFrames,
                     bool steppedDecoder = false)
    {
        pimage::CreateDIBFactory();
        player = new FakePlayer();
        holder = std::make_shared<CPreviewEngineHolder>(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(player));
        PreviewControllerServices s;
        s.holder = holder;
        s.hooks = recorder.Hooks();
        s.frameRate = [] { return 30.0; };
        s.projectSize = QSize(16, 9);
        s.clock = [this] { return now.load(); };
        if (steppedDecoder) {
            s.fetchClock = [this] { return 1e-6 * double(fetchClockReads++); };
            s.prefetchRetry = std::chrono::milliseconds(2);
        }
        s.clockThread = clockThread;
        s.audio = false;
        s.joinBound = joinBound;
        s.keepPausedFrames = keepPausedFrames;
        controller = std::make_shared<CMoEditablePreviewController>(s);
        if (init)
            controller->Init();
    }
    ~Preview()
    {
        if (controller)
            controller->Close();
    }
    std::unique_ptr<PreviewCommand> Command(double playhead, int clear = 0, ElementPtr select = nullptr)
    {
        auto c = std::make_unique<PreviewCommand>();
        c->option = KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>::adopt(KerboVE::CreateLayerPlayOption());
        c->range = PreviewPlayRange{0, 100, playhead};
        c->seek = 1;
        c->clearFrameCache = clear;
        c->select = std::move(select);
        return c;
    }
    static std::unique_ptr<PreviewRequest> Request(int kind, double t, int seek)
    {
        auto r = std::make_unique<PreviewRequest>();
        r->kind = kind;
        r->time = t;
        r->seek = seek;
        return r;
    }

    Recorder recorder;
    FakePlayer* player = nullptr; // owned by the holder
    std::shared_ptr<CPreviewEngineHolder> holder;
    std::shared_ptr<CMoEditablePreviewController> controller;
    std::atomic<double> now{0};
    std::atomic<std::uint64_t> fetchClockReads{0};
};

// A controller over a decoder the test steps: its slowness is in the
// steps it waits for between fetches, and each fetch itself takes a
// microsecond, never what a slow or busy machine took to run it.
struct SteppedPreview : Preview {
    SteppedPreview()
        : Preview(true, std::chrono::milliseconds(5000), false, PreviewControllerServices{}.keepPausedFrames, true)
    {
    }
};

} // namespace

TEST(PreviewQueues, AThirdEntryDropsTheOldestAndKeepsWhatItMustDo)
{
    PreviewLockedQueue<PreviewRequest> requests;
    for (double t : {1.0, 2.0, 3.0})
        requests.Push(Preview::Request(PreviewRequestKind::RenderAtTime, t, 1));
    ASSERT_EQ(requests.Size(), 2u);
    EXPECT_EQ(requests.Pop()->time, 2.0);
    EXPECT_EQ(requests.Pop()->time, 3.0);
    EXPECT_FALSE(requests.Pop());

    StackDocument d;
    auto a = d.Clip(1, 0, 1), b = d.Clip(1, 1, 2);
    PreviewLockedQueue<PreviewCommand> commands;
    auto first = std::make_unique<PreviewCommand>();
    first->clearFrameCache = 1;
    first->select = a;
    commands.Push(std::move(first));
    commands.Push(std::make_unique<PreviewCommand>());
    auto third = std::make_unique<PreviewCommand>();
    third->select = b;
    commands.Push(std::move(third));
    auto survivor = commands.Pop();
    EXPECT_EQ(survivor->clearFrameCache, 1) << "the dropped command's cache clearing is kept";
    EXPECT_EQ(survivor->select, a);
    EXPECT_EQ(commands.Pop()->select, b);
}

// A produce closes the preview's player and opens it again once done:
// nothing reaches the closed player, and it comes back where it stood, at
// the frame after those fetched, or at a seek or on a composition asked
// for meanwhile.
TEST(PreviewEngineHolder, ASuspendedPlayerIsClosedAndResumesWhereThePreviewLeftIt)
{
    pimage::CreateDIBFactory();
    auto* player = new FakePlayer();
    CPreviewEngineHolder holder(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(player));
    auto option = KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>::adopt(KerboVE::CreateLayerPlayOption());
    option->SetFrameRate(30);
    ASSERT_TRUE(holder.OpenComposition(option.get()));
    ASSERT_TRUE(holder.Seek(2.0));
    PreviewFrame frame;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(holder.FetchFrame(&frame));

    holder.Suspend();
    EXPECT_TRUE(holder.IsSuspended());
    EXPECT_FALSE(player->IsOpen());
    const int given = player->framesGiven.load();
    EXPECT_FALSE(holder.FetchFrame(&frame));
    KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sound;
    EXPECT_FALSE(holder.FetchAudioSample(&sound));
    EXPECT_EQ(player->framesGiven.load(), given);
    EXPECT_FALSE(player->IsOpen());

    holder.Resume();
    EXPECT_FALSE(holder.IsSuspended());
    EXPECT_TRUE(player->IsOpen());
    EXPECT_EQ(player->opens.load(), 2);
    ASSERT_TRUE(holder.FetchFrame(&frame));
    EXPECT_NEAR(frame.time, 2.0 + 3.0 / 30, 1e-9);

    // A seek asked for while suspended is where the player resumes.
    holder.Suspend();
    const std::size_t seeks = player->Seeks().size();
    EXPECT_FALSE(holder.Seek(5.0));
    EXPECT_EQ(player->Seeks().size(), seeks);
    holder.Resume();
    ASSERT_TRUE(holder.FetchFrame(&frame));
    EXPECT_NEAR(frame.time, 5.0, 1e-9);

    // A composition opened meanwhile is opened on Resume, unseeked.
    holder.Suspend();
    auto other = KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>::adopt(KerboVE::CreateLayerPlayOption());
    EXPECT_TRUE(holder.OpenComposition(other.get()));
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(player->opens.load(), 3);
    holder.Resume();
    EXPECT_TRUE(player->IsOpen());
    EXPECT_EQ(player->opens.load(), 4);
    EXPECT_EQ(player->Seeks().size(), seeks + 1);

    // Resuming twice opens nothing again; closing forgets the composition.
    holder.Resume();
    EXPECT_EQ(player->opens.load(), 4);
    holder.Close();
    holder.Suspend();
    holder.Resume();
    EXPECT_FALSE(player->IsOpen());
}

namespace {

// A holder over a fake player at 0 s whose fetches a test holds on its gate
// (declared first, so that it outlives the player).
struct GatedHolder {
    GatedHolder()
    {
        player->frameGate = &gate;
        option->SetFrameRate(30);
        EXPECT_TRUE(holder.OpenComposition(option.get()));
        EXPECT_TRUE(holder.Seek(0));
    }
    // A fetch held on the gate, under way once this returns: the time of
    // the frame it gives, -1 for none.
    std::future<double> HeldFetch()
    {
        gate = true;
        const int held = player->heldFrames.load();
        auto fetch = std::async(std::launch::async, [this] {
            PreviewFrame frame;
            return holder.FetchFrame(&frame) ? frame.time : -1.0;
        });
        EXPECT_TRUE(WaitFor([&] { return player->heldFrames.load() == held + 1; }));
        return fetch;
    }

    std::atomic<bool> gate{false};
    bool dibFactory = (pimage::CreateDIBFactory(), true); // before any picture is made
    FakePlayer* player = new FakePlayer(); // owned by the holder
    CPreviewEngineHolder holder{KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(player)};
    KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption> option =
        KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>::adopt(KerboVE::CreateLayerPlayOption());
};

} // namespace

// The UI thread's calls while a fetch decodes: they return at once, and
// the fetch makes them when it ends, before the next frame is fetched.
TEST(PreviewEngineHolder, ThePlayLengthAndARestWaitForNoFetch)
{
    GatedHolder g;
    FakePlayer* player = g.player;
    CPreviewEngineHolder& holder = g.holder;
    auto fetch = g.HeldFetch();
    auto calls = std::async(std::launch::async, [&] {
        holder.SetPlayLength(4.0);
        holder.Rest();
    });
    const bool returned = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the UI thread waited for a decode";
    EXPECT_EQ(player->rests.load(), 0);
    g.gate = false;
    ASSERT_GE(fetch.get(), 0.0);
    calls.wait();
    EXPECT_EQ(player->rests.load(), 1);
    EXPECT_DOUBLE_EQ(player->end, 4.0);
    // Without a fetch they are made at once.
    holder.SetPlayLength(6.0);
    holder.Rest();
    EXPECT_EQ(player->rests.load(), 2);
    EXPECT_DOUBLE_EQ(player->end, 6.0);
}

// A produce's suspend and resume while a fetch decodes: they return at
// once, the fetch in progress gives its frame, and the player is closed
// (or left open, when a resume followed) as that fetch ends.
TEST(PreviewEngineHolder, ASuspendAndAResumeWaitForNoFetch)
{
    GatedHolder g;
    FakePlayer* player = g.player;
    CPreviewEngineHolder& holder = g.holder;
    struct Case {
        const char* name;
        std::vector<void (CPreviewEngineHolder::*)()> calls;
        bool openAfter;
    };
    const Case cases[] = {
        {"a suspend", {&CPreviewEngineHolder::Suspend}, false},
        {"a suspend and a resume", {&CPreviewEngineHolder::Suspend, &CPreviewEngineHolder::Resume}, true},
    };
    double expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holder.Resume();
        ASSERT_TRUE(player->IsOpen());
        const int opens = player->opens.load();
        auto fetch = g.HeldFetch();
        auto calls = std::async(std::launch::async, [&] {
            for (auto call : c.calls)
                (holder.*call)();
        });
        const bool returned = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the UI thread waited for a decode";
        EXPECT_EQ(holder.IsSuspended(), !c.openAfter);
        EXPECT_TRUE(player->IsOpen()) << "closed under the fetch";
        g.gate = false;
        EXPECT_NEAR(fetch.get(), expected, 1e-9) << "the fetch begun before gives its frame";
        expected += 1.0 / 30;
        calls.wait();
        EXPECT_EQ(player->IsOpen(), c.openAfter);
        EXPECT_EQ(player->opens.load(), opens) << "a resume handed over with its suspend opens nothing again";
        PreviewFrame frame;
        EXPECT_EQ(holder.FetchFrame(&frame), c.openAfter);
        if (c.openAfter) {
            EXPECT_NEAR(frame.time, expected, 1e-9);
            expected += 1.0 / 30;
        }
    }
    // Resumed, the player goes on at the frame after the last one given.
    holder.Resume();
    EXPECT_TRUE(player->IsOpen());
    PreviewFrame frame;
    ASSERT_TRUE(holder.FetchFrame(&frame));
    EXPECT_NEAR(frame.time, expected, 1e-9);
}

TEST(PreviewController, ADroppedCommandStillClearsTheCache)
{
    Preview q(false); // no command thread: Play applies what is queued
    q.controller->PushCommand(q.Command(0, 1));
    q.controller->PushCommand(q.Command(0, 0));
    q.controller->PushCommand(q.Command(0, 0));
    q.controller->Play(0, false);
    EXPECT_EQ(q.recorder.Read([&] { return q.recorder.cacheCleared; }), 1);
    EXPECT_EQ(q.player->opens.load(), 1) << "only the newest command is opened";
    EXPECT_EQ(q.recorder.Read([&] { return q.recorder.rebuilt; }), 0) << "Play's drain posts no rebuild";
}

TEST(PreviewController, PlayAppliesThePendingCommandAndRequestThenSeeksOneFrameOn)
{
    Preview p(false);
    p.controller->PushCommand(p.Command(2.0));
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::ShowNextFrame, 3.0, 1));
    p.controller->Play(2.0, false);
    const auto seeks = p.player->Seeks();
    ASSERT_EQ(seeks.size(), 3u);
    EXPECT_DOUBLE_EQ(seeks[0], 2.0);                 // the command's playhead
    EXPECT_DOUBLE_EQ(seeks[1], 3.0);                 // the request, served as a render request
    EXPECT_DOUBLE_EQ(seeks[2], 2.0 + 1.0 / 30.0);    // one frame on from the start
    EXPECT_EQ(p.recorder.Read([&] { return p.recorder.rendered; }), 1);
    EXPECT_EQ(p.recorder.Read([&] { return p.recorder.started; }), 1);
    EXPECT_EQ(p.controller->IsStopped(), 0);
    EXPECT_GE(p.controller->QueuedFrames(), 30u) << "prefilled";
}

TEST(PreviewController, PlayAtTheEndOfTheRangeRewinds)
{
    Preview p;
    StackDocument d;
    d.Clip(1, 0, 2);
    d.doc->SetEndTime(2.0);
    d.doc->SetPlayheadTime(2.0);
    PlayFromDocument(*d.doc, *p.controller);
    const auto seeks = p.player->Seeks();
    ASSERT_FALSE(seeks.empty());
    EXPECT_DOUBLE_EQ(seeks[0], 0.0);
    EXPECT_DOUBLE_EQ(d.doc->GetPlayheadItem()->time, 0.0);
    EXPECT_EQ(p.controller->IsStopped(), 0);
}

TEST(PreviewController, ReachingTheRangeEndPresentsItAndStops)
{
    Preview p;
    p.controller->SetPlayRange(PreviewPlayRange{0, 0.5, 0});
    p.controller->Play(0, true);
    for (int k = 0; k < 200 && !p.controller->IsStopped(); ++k) {
        p.now = double(k) / 30.0;
        p.controller->Tick();
    }
    ASSERT_EQ(p.controller->IsStopped(), 1);
    const auto positions = p.recorder.Read([&] { return p.recorder.positions; });
    ASSERT_FALSE(positions.empty());
    EXPECT_DOUBLE_EQ(positions.back().t, 0.5);
    EXPECT_EQ(positions.back().reachedEnd, 1);
    EXPECT_EQ(positions.back().source, 1);
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_GT(positions[i].t, positions[i - 1].t) << "frames come in order";
    EXPECT_EQ(p.recorder.Read([&] { return p.recorder.stopped; }), 1);
}

TEST(PreviewController, StopWithoutClearingKeepsTheDecodedFrames)
{
    Preview p;
    p.controller->Play(0, true);
    p.controller->Stop(1, 0);
    // A stop waits for no fetch: one under way is queued after what the
    // play queued (the player shows frame 0 and queues every frame after).
    ASSERT_TRUE(WaitFor([&] { return p.controller->QueuedFrames() + 1 == std::size_t(p.player->framesGiven.load()); }));
    const std::size_t queued = p.controller->QueuedFrames();
    ASSERT_GT(queued, 1u);
    const int given = p.player->framesGiven.load();
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::ShowNextFrame, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return p.controller->QueuedFrames() == queued - 1; }));
    EXPECT_EQ(p.player->framesGiven.load(), given) << "the next frame came from the queue";
}

// A pause of 4K frames keeps no more than its bound of them, and the
// player goes back to the first one let go, so that stepping or playing on
// from the pause still shows every frame in turn.
TEST(PreviewController, StopWithoutClearingKeepsOnlyItsBoundOfLargeFramesAndGoesBackToTheRest)
{
    for (const int halt : {1, 0}) {
        SCOPED_TRACE(halt ? "a stop" : "a pause");
        // The kept frames go once the pause has lasted its bound: on a
        // loaded machine that came between the trim and the steps, which
        // then found the queue empty.  This pause outlasts the test.
        Preview p(true, std::chrono::milliseconds(5000), false, std::chrono::hours(1));
        p.player->width = 3840;
        p.player->height = 2160;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        ASSERT_TRUE(WaitFor([&] {
            return p.controller->QueuedBytes() > 2 * CMoEditablePreviewController::kMaxKeptBytes;
        }));
        p.controller->Stop(halt, 0);
        // A pause that comes during a fetch leaves the trim to the request
        // thread, once the fetch is queued.
        // The queue is cut before the player is moved back.
        ASSERT_TRUE(WaitFor([&] {
            return p.controller->QueuedBytes() <= CMoEditablePreviewController::kMaxKeptBytes
                   && p.player->Seeks().back() > 0;
        }));
        const std::size_t kept = p.controller->QueuedFrames();
        EXPECT_GT(kept, 0u);
        // The play showed frame 0 and queued frames 1, 2, ...: the player
        // gives the first frame after those kept next.
        const std::vector<double> seeks = p.player->Seeks();
        ASSERT_FALSE(seeks.empty());
        EXPECT_NEAR(seeks.back(), double(kept + 1) / 30.0, 1e-9);
        const int given = p.player->framesGiven.load();
        for (std::size_t i = 1; i <= kept; ++i) {
            p.controller->PushRequest(Preview::Request(PreviewRequestKind::ShowNextFrame, 0, 0));
            ASSERT_TRUE(WaitFor([&] { return p.controller->QueuedFrames() == kept - i; })) << i;
        }
        EXPECT_EQ(p.player->framesGiven.load(), given) << "the kept frames came from the queue";
        p.controller->PushRequest(Preview::Request(PreviewRequestKind::ShowNextFrame, 0, 0));
        EXPECT_TRUE(WaitFor([&] { return p.player->framesGiven.load() == given + 1; }));
    }
}

TEST(PreviewController, ARenderRequestWhilePlayingReportsSourceZero)
{
    Preview p;
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.controller->Play(0, true);
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 1.5, 1));
    ASSERT_TRUE(WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rendered; }) == 1; }));
    const auto positions = p.recorder.Read([&] { return p.recorder.positions; });
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back().source, 0);
    EXPECT_DOUBLE_EQ(positions.back().t, 1.5);
}

// The prefetch fetches from the player a request seeks.  A clock far ahead
// keeps taking the queue down, so the prefetch is fetching whenever a
// request seeks: each request is still answered with the frame at its own
// time, never one the play fetched after its seek.
TEST(PreviewController, RenderRequestsBesideABusyPrefetchAreAnsweredWithTheirOwnFrames)
{
    Preview p;
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.controller->Play(0, true);
    p.now = 1000.0;
    std::atomic<bool> ticking{true};
    std::thread clock([&] {
        while (ticking.load()) {
            p.controller->Tick();
            std::this_thread::yield();
        }
    });
    // A request's answer is reported before its frame is posted, so the
    // answers that came with each posted frame are its own.
    auto answers = [&] {
        std::vector<double> times;
        for (const Recorder::Position& position : p.recorder.Read([&] { return p.recorder.positions; }))
            if (position.source == 0)
                times.push_back(position.t);
        return times;
    };
    int unanswered = 0, wrong = 0;
    std::string first;
    std::size_t seen = 0;
    for (int i = 0; i < 40; ++i) {
        const double t = 1.0 + double(i) * 0.2;
        p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, t, 1));
        if (!WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rendered; }) == i + 1; })) {
            ADD_FAILURE() << "request " << i << " was never served";
            break;
        }
        const std::vector<double> times = answers();
        if (times.size() == seen)
            ++unanswered;
        for (std::size_t k = seen; k < times.size(); ++k)
            if (std::abs(times[k] - t) > 1e-9 && wrong++ == 0)
                first = "asked for " + std::to_string(t) + ", answered with " + std::to_string(times[k]);
        seen = times.size();
    }
    ticking = false;
    clock.join();
    EXPECT_EQ(unanswered, 0) << "requests whose frame the play showed as its own";
    EXPECT_EQ(wrong, 0) << first;
    EXPECT_EQ(p.controller->IsStopped(), 0) << "the play went on";
}

TEST(PreviewController, RenderRequestsServedWhilePlayStartsNeverHang)
{
    Preview p;
    for (int i = 0; i < 1000; ++i) {
        p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 0.5, 1));
        p.controller->Play(0, false);
        p.controller->Stop(i % 2, 1);
    }
    EXPECT_GT(p.recorder.Read([&] { return p.recorder.rendered; }), 0);
}

TEST(PreviewController, CloseTwiceAndCommandsFromTheThread)
{
    Preview p;
    StackDocument d;
    auto clip = d.Clip(1, 0, 5);
    auto command = p.Command(1.0, 0, clip);
    command->layers = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*command->layers, *d.doc, nullptr);
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 4.0, 1));
    p.controller->PushCommand(std::move(command));
    ASSERT_TRUE(WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rebuilt; }) == 1; }));
    EXPECT_EQ(p.controller->GetLayerManager()->GetTrackCount(), 1);
    EXPECT_EQ(p.controller->GetLayerManager()->GetSelectedLayerIndex(), MakeLayerKey(0, 0));
    p.controller->Close();
    p.controller->Close();
    EXPECT_EQ(p.controller->GetLayerManager()->GetTrackCount(), 0);
    EXPECT_EQ(p.controller->QueuedFrames(), 0u);
}

TEST(PreviewController, AThreadGivenUpOnAtCloseKeepsWhatItUsesUntilItEnds)
{
    std::atomic<bool> gate{true};
    auto p = std::make_unique<Preview>(true, std::chrono::milliseconds(50));
    p->player->frameGate = &gate;
    p->controller->PushRequest(Preview::Request(PreviewRequestKind::ShowFrameAfterSeek, 1.0, 1));
    ASSERT_TRUE(WaitFor([&] { return p->player->heldFrames.load() > 0; })) << "the request thread is inside a fetch";

    std::weak_ptr<CPreviewEngineHolder> holder = p->holder;
    p->holder.reset();
    p->controller->Close(); // gives up on the request thread
    p->controller.reset();
    EXPECT_FALSE(holder.expired()) << "the engine holder the stuck thread is in went with the controller";

    gate = false;
    EXPECT_TRUE(WaitFor([&] { return holder.expired(); })) << "the thread let go of what it held once it ended";
}

TEST(PreviewController, FramesAreDroppedByCauseOnlyWhenThePlayerFallsBehind)
{
    {
        SCOPED_TRACE("in time");
        Preview p;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        // The clock follows the frames one by one, within what was prefilled.
        for (int k = 0; k < 25; ++k) {
            p.now = double(k) / 30.0;
            p.controller->Tick();
        }
        EXPECT_EQ(p.controller->DropCounts().late, 0);
        EXPECT_EQ(p.controller->DropCounts().empty, 0);
    }
    {
        SCOPED_TRACE("a tick a frame late");
        Preview p;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        // From the tenth tick on the clock is a frame ahead: each tick finds
        // two frames due, neither more than 0.1 s behind, so every frame
        // is still shown, in order.
        for (int k = 0; k < 25; ++k) {
            p.now = double(k + (k >= 10 ? 1 : 0)) / 30.0;
            p.controller->Tick();
        }
        EXPECT_EQ(p.controller->DropCounts().late, 0);
        EXPECT_EQ(p.controller->DropCounts().empty, 0);
        // One frame a tick (the first was shown as the play started).
        const auto positions = p.recorder.Read([&] { return p.recorder.positions; });
        ASSERT_GE(positions.size(), 24u);
        for (std::size_t i = 1; i < positions.size(); ++i)
            EXPECT_NEAR(positions[i].t - positions[i - 1].t, 1.0 / 30.0, 1e-9) << i;
    }
    {
        SCOPED_TRACE("falling behind");
        Preview p;
        p.player->end = 2.0;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        // The clock runs three frames per tick: frames fall behind, then
        // run out.
        for (int k = 0; k < 60; ++k) {
            p.now = double(3 * k) / 30.0;
            p.controller->Tick();
        }
        const PreviewDropCounts drops = p.controller->DropCounts();
        EXPECT_GT(drops.late, 0);
        EXPECT_GT(drops.empty, 0);
        // Each late one was more than 0.1 s behind the clock, with more
        // than three queued.
        ASSERT_FALSE(drops.first.empty());
        for (const PreviewDrop& d : drops.first)
            if (d.cause == PreviewDropCause::Late) {
                EXPECT_GT(d.clock - d.frameTime, 0.1);
                EXPECT_GT(d.queued, 3u);
            }
    }
}

// A decoder that cannot keep up, or a layer whose picture cannot be made:
// the play's counts and its line say so, and never count such frames as
// shown.
TEST(PreviewController, FramesNotReadyInTimeOrDrawnEmptyAreNotCountedAsShown)
{
    platform::setTraceSink(&play_lines::keep);
    {
        SCOPED_TRACE("a decoder at half the rate");
        std::atomic<int> allowance{3};
        SteppedPreview p;
        p.player->allowance = &allowance;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        // A frame every second tick: the queue never holds more than one.
        // Rather than showing each further behind the clock, the play
        // leaves out, undecoded, the frames it would show too late, and
        // shows the others in time.
        for (int k = 1; k <= 60; ++k) {
            if (k % 2 == 0) {
                ++allowance;
                ASSERT_TRUE(WaitFor([&] { return allowance.load() == 0 && p.controller->QueuedFrames() > 0; })) << k;
            }
            p.now = double(k) / 30.0;
            p.controller->Tick();
        }
        p.controller->Stop(1, 1);
        const PreviewPlayCounts played = p.controller->LastPlayCounts();
        EXPECT_GT(played.skipped, 5);
        EXPECT_EQ(played.skipped, p.player->framesSkipped.load()) << "left out by the player, before decoding";
        EXPECT_EQ(played.late, played.shownLate + played.skipped);
        EXPECT_GT(played.shown, played.shownLate) << "most frames shown come in time";
        EXPECT_GT(played.to, 60 / 30.0 - 0.2) << "the play kept to the clock";
        EXPECT_GT(played.empty, 20);
        EXPECT_EQ(played.presented(), played.shown + played.shownLate);
        const QString line = play_lines::last();
        EXPECT_TRUE(line.contains(QStringLiteral("%1 late").arg(played.late))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("%1 left out before they were decoded").arg(played.skipped)))
            << line.toStdString();
    }
    {
        SCOPED_TRACE("pictures that could not be made");
        Preview p;
        p.player->missingPictures = true;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        for (int k = 1; k <= 20; ++k) {
            p.now = double(k) / 30.0;
            p.controller->Tick();
        }
        p.controller->Stop(1, 1);
        const PreviewPlayCounts played = p.controller->LastPlayCounts();
        EXPECT_EQ(played.shown, 0);
        EXPECT_GE(played.missing, 19);
        EXPECT_EQ(played.empty, played.missing);
        EXPECT_TRUE(play_lines::last().contains(QStringLiteral(": 0 frames shown"))) << play_lines::last().toStdString();
    }
    platform::setTraceSink(nullptr);
}

namespace {

// Until the prefetch has asked the stepped decoder for a frame it could
// not give in a fetch begun after now, and so has weighed what to leave
// out at the clock as it is now.  The fetch after the next is the first
// surely begun after now: the next may have weighed before.
bool UntilTheDecoderIsAskedAgain(Preview& p)
{
    const int after = p.player->fetchesBegun.load() + 1;
    return WaitFor([&] { return p.player->lastStarvedFetch.load() > after; });
}

// Plays `ticks` ticks of the clock from the start with a step of decoding
// every second tick; each is used (for a frame or for frames passed by)
// before the clock moves on, and the play weighs what to leave out at
// every tick, so that the play goes as it would on any machine.  The
// play's counts.
PreviewPlayCounts PlayAtHalfTheDecodeRate(SteppedPreview& p, std::atomic<int>& allowance, int ticks)
{
    p.player->allowance = &allowance;
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.controller->Play(0, true);
    for (int k = 1; k <= ticks; ++k) {
        if (k % 2 == 0) {
            ++allowance;
            if (!WaitFor([&] { return allowance.load() == 0; }) || !UntilTheDecoderIsAskedAgain(p)) {
                ADD_FAILURE() << "the decoder did not take step " << k / 2;
                break;
            }
        }
        p.now = double(k) / 30.0;
        p.controller->Tick();
        if (!UntilTheDecoderIsAskedAgain(p)) {
            ADD_FAILURE() << "the play stopped asking for frames at tick " << k;
            break;
        }
    }
    p.controller->Stop(1, 1);
    return p.controller->LastPlayCounts();
}

} // namespace

// A decoder slower than the clock that decodes the frames a skip leaves
// out on its way to the next one (a quarter of a frame's work each): a
// skip to the clock lands behind it again, and the frame it led to is
// shown late or left out in turn.  The play learns how far ahead its
// skips must go to land in time, and shows most of what it decodes in
// time.
TEST(PreviewController, SkipsOfLateFramesLeadFarEnoughToLandInTime)
{
    std::atomic<int> allowance{3};
    SteppedPreview p;
    p.player->passedPerStep = 4;
    const int ticks = 150, steps = ticks / 2;
    const PreviewPlayCounts played = PlayAtHalfTheDecodeRate(p, allowance, ticks);
    const int given = p.player->framesGiven.load();
    EXPECT_GT(played.skipped, 0);
    EXPECT_GT(played.to, ticks / 30.0 - 0.5) << "the play kept to the clock";
    // Most of the decoding goes to frames shown in time: skips that led
    // no further than the clock showed about half as many (a third of
    // them late), or, once they no longer skip again while the frame they
    // led to may still come, about 55 % of the steps.
    EXPECT_GT(played.shown, steps * 6 / 10) << "decoded " << given << ", shown late " << played.shownLate
                                            << ", left out " << played.skipped;
    EXPECT_LT(played.shownLate, played.shown / 4);
}

// A decoder slower than the clock whose frames after a skip come slowly
// at first (its threads fill again after the seek to a key frame): a skip
// that lands just in time shows its one frame, the next comes too late,
// and the play skips again.  The play learns to land early enough that
// the frames after the skip's are shown too.
TEST(PreviewController, SkipsLandEarlyEnoughForTheFramesAfterThemToBeShown)
{
    std::atomic<int> allowance{3};
    SteppedPreview p;
    p.player->stepsToLand = 6;
    p.player->stepsAfterLanding = 3;
    const int ticks = 270;
    const PreviewPlayCounts played = PlayAtHalfTheDecodeRate(p, allowance, ticks);
    const int skips = p.player->skips.load();
    EXPECT_GT(skips, 5);
    // Frames come a skip's cycle apart at most: its landing's steps and
    // the next frame's, two ticks each.  A play that did not skip would
    // end half the play behind.
    const double cycle = 2.0 * (p.player->stepsToLand + 1 + p.player->stepsAfterLanding + 1) / 30.0;
    EXPECT_GT(played.to, ticks / 30.0 - cycle) << "the play kept to the clock";
    // Landing just in time shows a skip's frame alone (about 1.2 frames a
    // skip here); landing early shows the next ones too.
    EXPECT_GT(played.shown * 10, skips * 14) << "shown " << played.shown << " in time, " << skips << " skips, decoded "
                                             << p.player->framesGiven.load();
}

// The player entered a cut at its key frame, leaving out the frames before
// it undecoded: the play counts them as left out, and shows the frames
// after them at their times.
TEST(PreviewController, FramesAPlayerLeavesOutAtACutAreCountedAsLeftOut)
{
    SteppedPreview p;
    // Past the frames queued before the clock starts.
    p.player->enterFrom = 60;
    p.player->enterAt = 75;
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.controller->Play(0, true);
    for (int k = 1; k <= 100; ++k) {
        // The fetches that give the frame due at the tick, and one more, so
        // that it is queued when the tick comes.
        const int fetches = k < 60 ? k + 1 : k < 75 ? 61 : k - 14;
        ASSERT_TRUE(WaitFor([&] { return p.player->framesGiven.load() >= fetches + 1; }));
        p.now = double(k) / 30.0;
        p.controller->Tick();
    }
    p.controller->Stop(1, 1);
    const PreviewPlayCounts played = p.controller->LastPlayCounts();
    EXPECT_EQ(played.skipped, 15);
    EXPECT_EQ(played.leftOut(), 15);
    EXPECT_GE(played.shown, 80);
    EXPECT_NEAR(played.to, 100 / 30.0, 1.0 / 30 + 1e-9);
}

// Fetches that took longer than the play can wait: the frame after them
// would come later than the clock allows, and is left out before it is
// decoded rather than shown late.  A single slow fetch (a cut's clip that
// took long to open) says nothing of the next, which is fetched.
TEST(PreviewController, AFrameThatWouldComeLateIsNotDecoded)
{
    for (const int slow : {1, 2}) {
        SCOPED_TRACE(slow == 1 ? "one slow fetch" : "two slow fetches");
        std::atomic<bool> gate{false}; // outlives the player
        std::atomic<int> allowance{2}; // frame 0, shown by the start, and 1, queued
        Preview p;
        p.player->allowance = &allowance;
        p.player->frameGate = &gate;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        p.controller->Play(0, true);
        ASSERT_TRUE(WaitFor([&] { return p.player->starved.load() > 0; }));
        p.now = 1 / 30.0;
        p.controller->Tick();
        // Frames 2 (and 3) are fetched slowly; when the last comes, the
        // one after it is due.
        p.now = double(2 + slow) / 30.0;
        for (int k = 0; k < slow; ++k) {
            gate = true;
            const int starved = p.player->starved.load();
            ++allowance;
            ASSERT_TRUE(WaitFor([&] { return p.player->heldFrames.load() == k + 1; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate = false;
            // The held frame came, and the fetch after it found no allowance.
            ASSERT_TRUE(WaitFor([&] {
                return p.player->framesGiven.load() == 3 + k && p.player->starved.load() > starved;
            }));
        }
        EXPECT_EQ(p.player->framesGiven.load(), 2 + slow);
        if (slow == 1)
            EXPECT_EQ(p.player->framesSkipped.load(), 0);
        else
            EXPECT_GT(p.player->framesSkipped.load(), 0) << "frame 4 is left out";
        p.controller->Stop(1, 1);
        EXPECT_EQ(p.controller->LastPlayCounts().skipped, p.player->framesSkipped.load());
    }
}

// The prefetch fills the queue while the clock stands still: small frames
// to their count, as ever; 4K frames (33 MB each) to the bytes, where 50
// of them took 1.6 GB; a still's one picture counts once.  Then the clock
// plays them, and the queue keeps filling within its bound.
TEST(PreviewController, TheQueueHoldsItsCountOfSmallFramesAndItsBytesOfLargeOnes)
{
    struct Case {
        const char* name;
        int width, height;
        bool samePicture;
    };
    const Case cases[] = {{"8x8 frames", 8, 8, false},
                          {"3840x2160 frames", 3840, 2160, false},
                          {"one 3840x2160 picture in every frame", 3840, 2160, true}};
    constexpr auto kMaxFrames = CMoEditablePreviewController::kMaxQueuedFrames;
    constexpr auto kMaxBytes = CMoEditablePreviewController::kMaxQueuedBytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preview p;
        p.player->width = c.width;
        p.player->height = c.height;
        p.player->samePicture = c.samePicture;
        const std::int64_t frameBytes = std::int64_t(c.width) * c.height * 4;
        const bool large = frameBytes * std::int64_t(kMaxFrames) > kMaxBytes && !c.samePicture;
        p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
        const std::uint64_t waits = p.controller->PrefetchRoomWaits();
        p.controller->Play(0, true);
        // Full once the prefetch waits for room, and it fetches nothing
        // more while it goes on waiting.
        ASSERT_TRUE(WaitFor([&] { return p.controller->PrefetchRoomWaits() > waits; }));
        const int given = p.player->framesGiven.load();
        const std::uint64_t waited = p.controller->PrefetchRoomWaits();
        ASSERT_TRUE(WaitFor([&] { return p.controller->PrefetchRoomWaits() >= waited + 3; }));
        EXPECT_EQ(p.player->framesGiven.load(), given);
        const std::size_t filled = p.controller->QueuedFrames();
        if (large) {
            EXPECT_LE(p.controller->QueuedBytes(), kMaxBytes);
            // Used up to within a frame of the bound, never below the few
            // frames a late one needs to be left out.
            EXPECT_GT(p.controller->QueuedBytes() + frameBytes, kMaxBytes);
            EXPECT_GE(filled, CMoEditablePreviewController::kMinQueuedFrames);
        } else {
            EXPECT_EQ(filled, kMaxFrames + 1);
            EXPECT_EQ(p.controller->QueuedBytes(), c.samePicture ? frameBytes : frameBytes * std::int64_t(filled));
        }
        // Played one frame a tick for a second, each tick once the queue
        // has refilled: every frame shown, the queue back to what it held
        // and never past its bound.
        std::int64_t most = 0;
        for (int k = 1; k <= 30; ++k) {
            p.now = double(k) / 30.0;
            p.controller->Tick();
            ASSERT_TRUE(WaitFor([&] {
                most = std::max(most, p.controller->QueuedBytes());
                return p.controller->QueuedFrames() == filled;
            })) << k;
        }
        EXPECT_EQ(p.controller->DropCounts().late, 0);
        EXPECT_EQ(p.controller->DropCounts().empty, 0);
        if (large) {
            EXPECT_LE(most, kMaxBytes);
        }
    }
}

#include "composition/CPreviewPlaybackService.h"

TEST(PreviewPlaybackService, TheDocumentsCompositionReachesTheControllerWithItsStack)
{
    Preview p;
    auto service = std::make_shared<CPreviewPlaybackService>(p.controller, [] { return EditableLayerSources{}; });
    DocumentServices services;
    services.preview = service;
    CDpiHelper::SetDpiForTesting(96, 96);
    auto doc = CTDocument::Create(nullptr, services);
    doc->InitNew();
    service->SetDocument(doc);
    auto clip = std::make_shared<TestVideo>(doc->GetTrack(1), doc, MakeMedia(QStringLiteral("/m/a.mp4"), 10));
    clip->SetBeginTime(0);
    clip->SetEndTime(4);
    clip->SetSourceEnd(4);
    doc->GetTrack(1)->AddChild(clip);
    clip->Select(1);
    doc->ApplyDefaultDuration();

    doc->BuildEngineComposition(1);
    ASSERT_TRUE(WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rebuilt; }) == 1; }));
    EXPECT_EQ(p.recorder.Read([&] { return p.recorder.cacheCleared; }), 1);
    EXPECT_EQ(p.player->opens.load(), 1);
    auto manager = p.controller->GetLayerManager();
    ASSERT_EQ(manager->GetTrackCount(), 1);
    EXPECT_EQ(manager->GetLayerByElement(clip.get())->GetOwner(), clip);
    EXPECT_EQ(manager->GetSelectedLayerIndex(), MakeLayerKey(0, 0));

    doc->SetPlayheadTime(1.0);
    service->Play();
    EXPECT_EQ(p.controller->IsStopped(), 0);
    service->Stop(false, 0);
    EXPECT_EQ(p.controller->IsStopped(), 1);
}

#include <QCoreApplication>
#include <QThread>

TEST(PreviewHooks, QueuedHooksRunOnTheReceiversThread)
{
    QObject receiver;
    QThread* ranOn = nullptr;
    double time = -1;
    int source = -1, reachedEnd = -1;
    PreviewControllerHooks h;
    h.position = [&](double t, int s, int e) {
        ranOn = QThread::currentThread();
        time = t;
        source = s;
        reachedEnd = e;
    };
    PreviewControllerHooks queued = MakeQueuedPreviewHooks(&receiver, h);
    EXPECT_FALSE(queued.started) << "an unset hook stays unset";
    std::thread worker([&] { queued.position(1.25, 0, 1); });
    worker.join();
    EXPECT_EQ(ranOn, nullptr) << "nothing runs until the receiver's loop takes it";
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(time, 1.25);
    EXPECT_EQ(source, 0);
    EXPECT_EQ(reachedEnd, 1);
}

TEST(PreviewController, RequestsWaitForACommandAndThoseQueuedBeforeItAreDropped)
{
    Preview p;
    p.player->holdSeeks = true;
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 1.0, 1));
    ASSERT_TRUE(WaitFor([&] { return p.player->heldSeeks.load() == 1; })) << "the first request is being served";
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 7.0, 1));
    p.controller->PushCommand(p.Command(3.0));
    // The command thread has taken the command before the held seek ends.
    ASSERT_TRUE(WaitFor([&] { return p.controller->QueuedCommands() == 0; }));
    p.player->holdSeeks = false;
    ASSERT_TRUE(WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rebuilt; }) == 1; }));
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 5.0, 1));
    ASSERT_TRUE(WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rendered; }) == 2; }));
    // One more request served: whatever was queued before it has been too.
    p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 9.0, 1));
    ASSERT_TRUE(WaitFor([&] { return p.recorder.Read([&] { return p.recorder.rendered; }) == 3; }));
    // The request queued before the command never reached the player; the
    // one after it came after the command's seek.
    EXPECT_EQ(p.player->Seeks(), (std::vector<double>{1.0, 3.0, 5.0, 9.0}));
    EXPECT_EQ(p.recorder.Read([&] { return p.recorder.renderedTimes; }), (std::vector<double>{1.0, 5.0, 9.0}));
}

namespace {

// A canvas view of 32 x 18 showing the 16 x 9 project at 200 %.
std::shared_ptr<const CanvasFrameLayout> CanvasLayoutAt200()
{
    auto layout = std::make_shared<CanvasFrameLayout>();
    layout->view = QSize(32, 18);
    layout->canvas = QRect(0, 0, 32, 18);
    layout->zoom = 2;
    layout->project = QSize(16, 9);
    layout->viewBack = QColor(40, 40, 40);
    layout->background = QColor(51, 102, 153);
    return layout;
}

} // namespace

TEST(PreviewController, WhilePlayingTheClockThreadComposesTheCanvasFrameAndAStopWithdrawsIt)
{
    Preview p(true, std::chrono::milliseconds(5000), true);
    const auto layout = CanvasLayoutAt200();
    p.controller->SetCanvasLayout(layout);
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.controller->Play(0, true);
    p.now = 1.0;
    // This thread never ticks: a frame it is handed was composed by the
    // clock thread.
    std::shared_ptr<const ComposedCanvasFrame> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = p.controller->CanvasFrame()) != nullptr; }));
    EXPECT_EQ(frame->layout, *layout);
    EXPECT_GT(frame->time, 0.0);
    ASSERT_EQ(frame->picture.size(), QSize(32, 18));
    EXPECT_EQ(frame->picture.pixelColor(16, 9), QColor(51, 102, 153));
    p.controller->Stop(0, 0);
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr);
}

TEST(PreviewController, CanvasFramesBelongToTheirPlayAndStopWhileNobodyAsksForThem)
{
    Preview p;
    p.controller->SetCanvasLayout(CanvasLayoutAt200());
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    int k = 0;
    auto tick = [&] {
        p.now = double(++k) / 30.0;
        p.controller->Tick();
    };
    p.controller->Play(0, true);
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr) << "nothing is composed before the first tick";
    tick();
    const auto first = p.controller->CanvasFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->time, 1.0 / 30.0);
    // Three frames nobody took are composed; the fourth is not, and what
    // is left would be older than the layers.
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_DOUBLE_EQ(p.controller->CanvasFrame()->time, 4.0 / 30.0);
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr);
    tick();
    ASSERT_NE(p.controller->CanvasFrame(), nullptr) << "asking again resumes the compositions";

    // A stop withdraws the frame, and the next play starts without one.
    p.controller->Stop(0, 0);
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr);
    p.controller->Play(k / 30.0, false);
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr);
    p.controller->SetCanvasLayout(nullptr);
    tick();
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr) << "without a layout nothing is composed";
}

TEST(PreviewController, ACanvasFrameWhoseSuccessorIsDueIsNotComposed)
{
    Preview p;
    p.controller->SetCanvasLayout(CanvasLayoutAt200());
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.controller->Play(0, true);
    // Late by a frame: the first is shown and the second is due with it.
    p.now = 2.0 / 30.0;
    p.controller->Tick();
    EXPECT_EQ(p.controller->CanvasFrame(), nullptr);
    p.controller->Tick();
    const auto frame = p.controller->CanvasFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_DOUBLE_EQ(frame->time, 2.0 / 30.0);
}

// A play whose first frame is still decoding: Play returns at once, the
// play counts as begun, and its clock starts once the frame came; a stop
// meanwhile calls the start off, and nothing plays when the decode ends.
TEST(PreviewController, PlayWaitsForNoDecodeAndAStopCallsOffTheStartUnderWay)
{
    std::atomic<bool> gate{false}; // outlives the player
    Preview p(true, std::chrono::milliseconds(5000), true);
    p.player->frameGate = &gate;
    p.controller->SetPlayRange(PreviewPlayRange{0, 100, 0});
    p.now = 0.5;
    const auto returnsSoon = [](std::future<void>& call) {
        return call.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    for (const bool stopWhileHeld : {true, false}) {
        SCOPED_TRACE(stopWhileHeld ? "stopped while the first frame decodes" : "played on");
        gate = true;
        const int held = p.player->heldFrames.load();
        auto play = std::async(std::launch::async, [&] { p.controller->Play(0, true); });
        const bool returned = returnsSoon(play);
        EXPECT_TRUE(returned) << "Play waited for a decode";
        ASSERT_TRUE(WaitFor([&] { return p.player->heldFrames.load() > held; }));
        EXPECT_FALSE(p.controller->IsStopped()) << "a start under way is a play for the windows";
        EXPECT_EQ(p.recorder.Read([&] { return p.recorder.started - p.recorder.stopped; }), 1);
        if (stopWhileHeld) {
            auto stop = std::async(std::launch::async, [&] { p.controller->Stop(1, 1); });
            EXPECT_TRUE(returnsSoon(stop)) << "Stop waited for a decode";
            gate = false;
            play.wait();
            stop.wait();
            // Served after what the start had under way.
            p.controller->PushRequest(Preview::Request(PreviewRequestKind::RenderAtTime, 0.25, 1));
            ASSERT_TRUE(WaitFor([&] {
                return p.recorder.Read([&] { return !p.recorder.renderedTimes.empty()
                                                    && p.recorder.renderedTimes.back() == 0.25; });
            }));
            EXPECT_TRUE(p.controller->IsStopped()) << "the start called off began all the same";
            EXPECT_EQ(p.controller->LastPlayCounts().presented(), 0);
            EXPECT_EQ(p.recorder.Read([&] { return p.recorder.started - p.recorder.stopped; }), 0);
        } else {
            EXPECT_EQ(p.controller->LastPlayCounts().presented(), 0) << "the clock ran before the first frame";
            gate = false;
            play.wait();
            ASSERT_TRUE(WaitFor([&] { return p.controller->LastPlayCounts().presented() > 0; }));
            EXPECT_FALSE(p.controller->IsStopped());
            p.controller->Stop(1, 1);
            EXPECT_EQ(p.recorder.Read([&] { return p.recorder.started - p.recorder.stopped; }), 0);
        }
    }
}
