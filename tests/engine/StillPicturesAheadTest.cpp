#include "engine/KerboVEMediaSample.h"
#include "engine/StillPicturesAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace KerboVE;

namespace {

// A photo decode counted by path; the first call waits for release(), the
// others decode at once.  Each gives a picture of the box.
class FirstCallHeld {
public:
    StillPictureDecode decode()
    {
        return [this](const std::u16string& path, int32_t boxW, int32_t boxH, float, std::string*) {
            std::unique_lock<std::mutex> lock(mutex_);
            const bool first = total_++ == 0;
            ++calls_[path];
            changed_.notify_all();
            if (first)
                changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
            return KerboVERef<KerboVEMediaSample>::adopt(
                CreateVideoSample(std::min(boxW, 32), std::min(boxH, 32), 32, EngineModel::Encoder));
        };
    }
    bool waitForCalls(int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return total_ >= n; });
    }
    int calls(const std::u16string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_[path];
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_; // guards all below
    std::condition_variable changed_;
    std::map<std::u16string, int> calls_;
    int total_ = 0;
    bool released_ = false;
};

template <class Pred>
bool comesTrue(Pred pred)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const StillPicturesAhead::Picture kPhotoA{u"/photos/a.heic", 960, 720, 1.0f};
const StillPicturesAhead::Picture kPhotoB{u"/photos/b.heic", 960, 720, 1.0f};

KerboVERef<KerboVEMediaSample> askAhead(const StillPicturesAhead& ahead, const StillPicturesAhead::Picture& p)
{
    std::string error;
    return ahead.decode()(p.path, p.boxW, p.boxH, p.scale, &error);
}

} // namespace

// A decode that waits for the picture being decoded ahead is woken by a
// drop and decodes it itself; the picture decoded ahead is dropped when it
// comes, not kept.
TEST(StillPicturesAhead, ADropWakesTheDecodeThatWaitsForThePictureAhead)
{
    FirstCallHeld inner;
    StillPicturesAhead ahead(inner.decode());
    ahead.Begin({kPhotoA});
    ASSERT_TRUE(inner.waitForCalls(1));
    auto waiting = std::async(std::launch::async, [&] { return askAhead(ahead, kPhotoA); });
    ASSERT_TRUE(comesTrue([&] { return ahead.waitedFor() == 1; }));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    ahead.Drop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the drop left the wait";
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(inner.calls(kPhotoA.path), 2);
    inner.release();
    EXPECT_EQ(ahead.handedOver(), 0);
    EXPECT_EQ(ahead.held(), 0);
}

// What is handed over is the picture asked for, once: another box or
// scale of the same photo, a photo of an earlier Begin and a second ask
// are each decoded anew.
TEST(StillPicturesAhead, OnlyThePictureOfTheLastBeginIsHandedOverAndOnce)
{
    FirstCallHeld inner;
    inner.release();
    StillPicturesAhead ahead(inner.decode());
    ahead.Begin({kPhotoA});
    ASSERT_TRUE(inner.waitForCalls(1));
    ahead.Begin({kPhotoB, kPhotoB});
    ASSERT_TRUE(inner.waitForCalls(2));
    ASSERT_TRUE(comesTrue([&] { return ahead.held() == 1; })) << "one entry for a picture asked for twice";
    StillPicturesAhead::Picture smaller = kPhotoB, scaled = kPhotoB;
    smaller.boxW = 480;
    scaled.scale = 0.5f;
    for (const auto& other : {kPhotoA, smaller, scaled})
        EXPECT_TRUE(askAhead(ahead, other));
    EXPECT_EQ(ahead.handedOver(), 0);
    EXPECT_EQ(inner.calls(kPhotoA.path), 2) << "a photo of an earlier Begin was handed over";
    EXPECT_TRUE(askAhead(ahead, kPhotoB));
    EXPECT_EQ(ahead.handedOver(), 1);
    EXPECT_EQ(inner.calls(kPhotoB.path), 3);
    EXPECT_TRUE(askAhead(ahead, kPhotoB));
    EXPECT_EQ(ahead.handedOver(), 1);
    EXPECT_EQ(inner.calls(kPhotoB.path), 4);
}
