/*
 * Checks the worker that decodes the boundary frames of transitions into a shared frame cache
 * before they are drawn. A scene supplies clips, the cache and a file lookup; the worker gets
 * copies of what it needs through its services, decodes what the cache lacks and asks for one
 * repaint. Lookup calls are counted to show how often a decode was tried, and the first lookup can
 * be held so that a test may edit or destroy the document while the worker is busy. The last test
 * leaves the worker out and lets the transition renderer fetch the frames itself.
 */
#include "GeneratedMedia.h"
#include "TransitionFixtures.h"

#include "composition/CD2DTransition.h"
#include "composition/CLayerDecodeThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How the cache finds the files, shared with the worker so that it may
// outlive the test's scene.  Every media id leads to the one generated
// video: only the keys matter here, and a picture would need the image
// plug-ins.
struct Lookup {
    QString video;
    // Raised on the worker thread while the test thread may read it, hence atomic.
    std::atomic<int> calls{0};
    // When set, the first lookup waits until it is released.
    bool holdFirst = false;
    std::mutex mutex; // guards entered and released
    std::condition_variable changed;
    bool entered = false, released = false;

    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool WaitEntered()
    {
        // The predicate covers a worker that arrived before this wait began. After 60 seconds the
        // result is false, so a worker that never comes fails the test and does not hang it.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return entered; });
    }
};

const QString& Video()
{
    // Both statics are set up on the first call and last for the whole run, so the video is
    // generated once. Its 11 seconds leave room for the clip that ends at 10 seconds in its
    // source.
    static GeneratedMedia media;
    static const QString path = media.Make(
        QStringLiteral("boundary.mp4"),
        {"-f", "lavfi", "-i", "testsrc=size=64x36:rate=25:duration=11", "-pix_fmt", "yuv420p", "-g", "25"});
    return path;
}

struct DecodeScene : TransitionScene {
    DecodeScene()
    {
        pimage::CreateDIBFactory();
        lookup->video = Video();
        // The callback captures this copy and not the scene, so a lookup that is still waiting
        // keeps its mutex and flags alive after the scene is gone.
        std::shared_ptr<Lookup> l = lookup;
        frames->SetMediaLookup([l](std::int32_t, MediaFrameSource* source) {
            ++l->calls;
            // The count goes up before this test, so the first call sees 1 and waits, while later
            // calls pass straight through.
            if (l->holdFirst && l->calls.load() == 1) {
                std::unique_lock<std::mutex> lock(l->mutex);
                l->entered = true;
                l->changed.notify_all();
                // Gives up after 60 seconds and carries on, so a test that failed before calling
                // Release cannot block the worker for good.
                l->changed.wait_for(lock, 60s, [&] { return l->released; });
            }
            source->path = l->video;
            source->kind = MediaKind::Video;
            return true;
        });
    }
    LayerDecodeThreadServices Services()
    {
        LayerDecodeThreadServices s;
        s.frames = frames;
        s.proxyFactor = [] { return 1.0f; };
        // The rate is copied so that the service does not point into the scene. A test that
        // changes fps has to do it before calling Services.
        const double rate = fps;
        s.frameRate = [rate] { return rate; };
        std::shared_ptr<std::atomic<int>> count = repaints;
        s.repaint = [count] { ++*count; };
        return s;
    }
    std::shared_ptr<Lookup> lookup = std::make_shared<Lookup>();
    std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
};

} // namespace

TEST(LayerDecodeThread, AnEmptyListEndsAtOnce)
{
    DecodeScene s;
    CLayerDecodeThread thread(s.Services());
    thread.StartTransitionFrameCaching({});
    EXPECT_TRUE(thread.WaitUntilDone(60s));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(s.frames->Count(), 0);
    EXPECT_EQ(s.repaints->load(), 0);
}

TEST(LayerDecodeThread, ASecondTransitionCachesOnlyTheFollowingClipsFirstFrame)
{
    ASSERT_FALSE(Video().isEmpty());
    DecodeScene s;
    auto a = s.Clip(1, 0, 2);
    auto b = s.Clip(1, 2, 4, ElementTypeCode::Video, 1.0);
    TransitionScene::Pair(*a, *b, 0.5, TransitionKind::Fade);
    CLayerDecodeThread thread(s.Services());
    // Just the outgoing clip is listed; the worker finds the following one through the transition.
    // The single cache entry is that clip's first frame, at 1.0 s in its source, and the listed
    // clip's own last frame is not decoded.
    thread.StartTransitionFrameCaching({a});
    ASSERT_TRUE(thread.WaitUntilDone(60s));
    EXPECT_TRUE(s.frames->Contains(MakeMediaFrameKey(b->GetMediaId(), 1.0)));
    EXPECT_EQ(s.frames->Count(), 1);
    EXPECT_EQ(s.repaints->load(), 1);
}

TEST(LayerDecodeThread, VideoNeighboursAreKeyedByTheirBoundaryFramesAndStillsByZero)
{
    ASSERT_FALSE(Video().isEmpty());
    DecodeScene s;
    s.fps = 25;
    auto a = s.Clip(1, 0, 10);
    auto still = s.Clip(1, 10, 12, ElementTypeCode::Image, 4.0);
    auto c = s.Clip(1, 12, 14, ElementTypeCode::Video, 3.0);
    TransitionScene::Pair(*a, *still, 0.5, TransitionKind::Fade);
    TransitionScene::Pair(*still, *c, 0.5, TransitionKind::Fade);
    CLayerDecodeThread thread(s.Services());
    thread.StartTransitionFrameCaching({a, still});
    ASSERT_TRUE(thread.WaitUntilDone(60s));

    // A ends at 10.0 s in its source: at 25 frames a second its last frame
    // is the one at 9.96 s.
    const MediaFrameKey last = MakeMediaFrameKey(a->GetMediaId(), 10.0 - 1.0 / 25);
    EXPECT_NEAR(double(last.time), 99600000.0, 1.0);
    EXPECT_TRUE(s.frames->Contains(last));
    EXPECT_TRUE(s.frames->Contains(MakeMediaFrameKey(still->GetMediaId(), 0.0)));
    EXPECT_TRUE(s.frames->Contains(MakeMediaFrameKey(c->GetMediaId(), 3.0)));
    // The still stands in both transitions but is cached once, beside the last frame of the first
    // clip and the first frame of the third.
    EXPECT_EQ(s.frames->Count(), 3);
    // The renderer reads the same keys.
    EXPECT_EQ(TransitionBoundaryFrameKey(*a, 0, 25), last);
}

TEST(LayerDecodeThread, AFrameTheCacheHoldsIsNotDecodedAgain)
{
    DecodeScene s;
    auto a = s.Clip(1, 0, 2);
    auto b = s.Clip(1, 2, 4);
    TransitionScene::Pair(*a, *b, 0.5, TransitionKind::Fade);
    const pimage::CDIBRef held = SolidPicture(64, 36, Qt::blue);
    // Side 1 means the clip's first frame and side 0 its last. The picture has to be stored under
    // exactly this key before the start, or the worker would decode the frame.
    const MediaFrameKey key = TransitionBoundaryFrameKey(*b, 1, s.fps);
    s.frames->Put(key, held);
    CLayerDecodeThread thread(s.Services());
    thread.StartTransitionFrameCaching({a});
    ASSERT_TRUE(thread.WaitUntilDone(60s));
    EXPECT_EQ(s.lookup->calls.load(), 0);
    // The canvas is still asked to repaint with it.
    EXPECT_EQ(s.repaints->load(), 1);
    pimage::CDIBRef now;
    ASSERT_TRUE(s.frames->Get(key, &now, nullptr, true));
    EXPECT_EQ(now, held);
}

TEST(LayerDecodeThread, ClosingTheDocumentAndTheWindowWhileItRunsIsClean)
{
    ASSERT_FALSE(Video().isEmpty());
    auto scene = std::make_unique<DecodeScene>();
    // A plain bool without a lock, so it has to be set before the worker starts.
    scene->lookup->holdFirst = true;
    ElementList list;
    ClipPtr previous = scene->Clip(1, 0, 2);
    for (int i = 1; i < 6; ++i) {
        ClipPtr next = scene->Clip(1, 2.0 * i, 2.0 * i + 2);
        TransitionScene::Pair(*previous, *next, 0.5, TransitionKind::Fade);
        list.push_back(previous);
        previous = next;
    }
    // These two copies outlive the scene, which is destroyed before they are last used.
    const std::shared_ptr<Lookup> lookup = scene->lookup;
    const std::shared_ptr<std::atomic<int>> repaints = scene->repaints;
    auto window = std::make_unique<QObject>();
    LayerDecodeThreadServices services = scene->Services();
    services.repaint = MakeQueuedRepaint(window.get(), [repaints] { ++*repaints; });
    auto thread = std::make_unique<CLayerDecodeThread>(services);
    thread->StartTransitionFrameCaching(std::move(list));
    // Drops the test's own hold on the last clip, which is not in the list either, so nothing here
    // keeps it alive for the worker.
    previous.reset();
    // From here on the worker is known to sit inside the first lookup, so what follows really
    // happens during a decode.
    ASSERT_TRUE(lookup->WaitEntered());

    // The project and the window go while a decode is under way; the
    // worker holds none of the elements.
    scene.reset();
    window.reset();
    // Comes before Stop so that stopping does not have to sit out the held lookup.
    lookup->Release();
    thread->Stop();
    EXPECT_FALSE(thread->IsRunning());
    thread.reset();
    // Delivers whatever is still queued. A repaint that had outlived its window would be counted
    // here.
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints->load(), 0);
}

TEST(LayerDecodeThread, TheDocumentIsReadOnTheStartingThreadAndLaterEditsDoNotReachTheWorker)
{
    ASSERT_FALSE(Video().isEmpty());
    DecodeScene s;
    s.lookup->holdFirst = true;
    auto a = s.Clip(1, 0, 2);
    auto b = s.Clip(1, 2, 4, ElementTypeCode::Video, 1.0);
    TransitionScene::Pair(*a, *b, 0.5, TransitionKind::Fade);
    LayerDecodeThreadServices services = s.Services();
    auto readOn = std::make_shared<std::vector<std::thread::id>>();
    const double rate = s.fps;
    services.frameRate = [readOn, rate] {
        readOn->push_back(std::this_thread::get_id());
        return rate;
    };
    CLayerDecodeThread thread(services);
    thread.StartTransitionFrameCaching({a});
    ASSERT_TRUE(s.lookup->WaitEntered());
    // An edit while the worker decodes: the transition goes.
    TransitionScene::Pair(*a, *b, 0.0, TransitionKind::Fade);
    s.lookup->Release();
    ASSERT_TRUE(thread.WaitUntilDone(60s));
    // Comparing whole vectors checks two things: the rate was read exactly once, and on this
    // thread.
    EXPECT_EQ(*readOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    // What was asked for at the start is what the worker cached.
    EXPECT_TRUE(s.frames->Contains(MakeMediaFrameKey(b->GetMediaId(), 1.0)));
    EXPECT_EQ(s.frames->Count(), 1);
}

TEST(LayerDecodeThread, TheQueuedRepaintReachesALiveWindowOnItsThread)
{
    QObject window;
    int calls = 0;
    std::function<void()> repaint = MakeQueuedRepaint(&window, [&] { ++calls; });
    std::thread worker([&] { repaint(); });
    // The call has returned on the worker by now, yet the count is still 0: the repaint waits in
    // the window's event queue until this thread processes it.
    worker.join();
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(LayerDecodeThread, TheTransitionDrawingDecodesAMissingVideoFrameAtThePreviewSizeOrForProduceAtFullSize)
{
    ASSERT_FALSE(Video().isEmpty());
    DecodeScene s;
    // Has to be set before Build. At a factor of 0.5 the 64 x 36 video is decoded at 32 x 18.
    s.options.transitions.proxyFactor = [] { return 0.5f; };
    auto a = s.Clip(1, 0, 2);
    auto b = s.Clip(1, 2, 4);
    auto [out, in] = TransitionScene::Pair(*a, *b, 1.0, TransitionKind::Fade);
    s.Build();
    const MediaFrameKey first = TransitionBoundaryFrameKey(*b, 1, s.fps);
    for (int frame = 0; frame < 2; ++frame) {
        TransitionRenderInfo info;
        ASSERT_TRUE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*a), out, 1.0f, s.project, 1.5 + frame / 30.0,
                                                  info));
        ASSERT_FALSE(info.neighbourPicture.IsEmpty());
        EXPECT_EQ(info.neighbourPicture->GetSize(), QSize(32, 18));
    }
    // Decoded once into the cache, then found there.
    EXPECT_TRUE(s.frames->Contains(first));
    EXPECT_EQ(s.lookup->calls.load(), 1);

    // A produce run decodes at the output size past the cache, once for
    // the frames of one transition.
    s.frames->Clear();
    TransitionFrameSources produce;
    produce.frames = s.frames;
    // While this returns true the neighbour's frame comes at the size asked for, 48 x 27 here, and
    // stays out of the cache.
    produce.produceRunning = [] { return true; };
    s.renderer->SetTransitionFrameSources(produce);
    for (int frame = 0; frame < 3; ++frame) {
        TransitionRenderInfo info;
        ASSERT_TRUE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*a), out, 1.0f, QSize(48, 27),
                                                  1.5 + frame / 30.0, info));
        EXPECT_EQ(info.neighbourPicture->GetSize(), QSize(48, 27));
    }
    EXPECT_FALSE(s.frames->Contains(first));
    // The count runs on from the preview part: one lookup there and one here for three frames. The
    // decoded frame is therefore kept somewhere other than the cache during a produce run.
    EXPECT_EQ(s.lookup->calls.load(), 2);
}
