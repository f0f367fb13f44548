#include "MediaFixtures.h"

#include "media/CMediaBinManager.h"
#include "media/CMediaDecodeQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

TEST(MediaDecodeWorkers, SeveralWorkersDecodeEveryItemOnceAndStopTogether)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    auto manager = std::make_shared<CMediaBinManager>();
    manager->StopWorkers();
    std::vector<MediaItemPtr> items;
    manager->MakeItems({Media().videoWithSound, Media().videoSilent, Media().audioWav, Media().videoRotated,
                        Media().audioMp3, Media().gif},
                       0, &items, nullptr);
    ASSERT_EQ(items.size(), 6u);
    items[3]->decodePriority = 1;
    std::mutex doneMutex; // guards done
    std::map<std::int32_t, int> done;
    CMediaDecodeQueue queue(
        CMediaDecodeQueue::Owner{[&](std::int32_t id) -> MediaItemPtr {
                                     for (const MediaItemPtr& item : items)
                                         if (item->id == id)
                                             return item;
                                     return nullptr;
                                 },
                                 [&](std::int32_t id) {
                                     std::lock_guard<std::mutex> lock(doneMutex);
                                     ++done[id];
                                 }},
        3);
    EXPECT_EQ(queue.WorkerCount(), 3);
    queue.Enqueue(items);
    queue.Enqueue(items); // queued or running ones are not queued again
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(doneMutex);
        return done.size() == items.size();
    }));
    queue.Stop();
    for (const MediaItemPtr& item : items) {
        EXPECT_EQ(done[item->id], 1) << item->fullPath.toStdString();
        EXPECT_EQ(item->GetState(), MediaState::Decoded) << item->fullPath.toStdString();
        EXPECT_FALSE(item->GetThumbnail().IsEmpty() && item->kind == MediaKind::Video) << item->fullPath.toStdString();
    }
    // The worker count is bounded.
    CMediaDecodeQueue none(CMediaDecodeQueue::Owner{}, 0), many(CMediaDecodeQueue::Owner{}, 100);
    EXPECT_EQ(none.WorkerCount(), 1);
    EXPECT_EQ(many.WorkerCount(), CMediaDecodeQueue::kMaxWorkers);
}

// An item a worker has taken but not yet reported is not queued again, so
// no second worker decodes it beside the first.
TEST(MediaDecodeWorkers, AnItemBeingDecodedIsNotQueuedAgain)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    auto manager = std::make_shared<CMediaBinManager>();
    manager->StopWorkers();
    std::vector<MediaItemPtr> items;
    manager->MakeItems({Media().audioWav}, 0, &items, nullptr);
    ASSERT_EQ(items.size(), 1u);
    std::mutex m; // guards taken, release and reports
    std::condition_variable cv;
    bool taken = false, release = false;
    int reports = 0;
    CMediaDecodeQueue queue(CMediaDecodeQueue::Owner{[&](std::int32_t) -> MediaItemPtr {
                                                         std::unique_lock<std::mutex> lock(m);
                                                         taken = true;
                                                         cv.notify_all();
                                                         cv.wait(lock, [&] { return release; });
                                                         return items[0];
                                                     },
                                                     [&](std::int32_t) {
                                                         std::lock_guard<std::mutex> lock(m);
                                                         ++reports;
                                                     }},
                            2);
    queue.Enqueue(items);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return taken; }));
    }
    queue.Enqueue(items); // taken, still not processed
    EXPECT_FALSE(queue.IsQueued(items[0]->id));
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return reports > 0;
    }));
    queue.Stop();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(items[0]->IsProcessed());
}
