#include "MediaFixtures.h"

#include "media/CMediaBinManager.h"
#include "media/CMediaDecodeQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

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
                                 }, {}},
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
                                                     }, {}},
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

namespace {

// An item whose decode waits until the test lets it end, so that the test
// decides which of the four workers finishes first.
class GatedItem : public CMediaItem {
public:
    struct Gate {
        std::mutex mutex; // guards the sets and the reports
        std::condition_variable changed;
        std::set<std::int32_t> started, released, returned;
        std::vector<std::int32_t> reports;
    };
    GatedItem(std::int32_t itemId, int priority, Gate& gate)
        : CMediaItem(QStringLiteral("/gated/%1.mp4").arg(itemId)), gate_(gate)
    {
        id = itemId;
        decodePriority = priority;
    }
    bool Decode(bool) override
    {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        gate_.started.insert(id);
        gate_.changed.notify_all();
        gate_.changed.wait(lock, [&] { return gate_.released.count(id) > 0; });
        SetProcessed(true);
        SetState(MediaState::Decoded);
        gate_.returned.insert(id);
        gate_.changed.notify_all();
        return true;
    }

private:
    Gate& gate_;
};

} // namespace

// Four workers decode side by side, yet the decodes are reported in the
// queue's order, urgent first and each list first in first out, whichever
// worker ends first; an item that left the bin holds nobody up.
TEST(MediaDecodeWorkers, FourWorkersReportInTheQueuesOrderWhicheverEndsFirst)
{
    GatedItem::Gate gate;
    std::vector<MediaItemPtr> items;
    for (const auto& [id, priority] : std::vector<std::pair<int, int>>{
             {1, 0}, {2, 0}, {3, 1}, {4, 0}, {9, 0}, {5, 0}, {6, 1}, {7, 0}, {8, 0}})
        items.push_back(std::make_shared<GatedItem>(id, priority, gate));
    CMediaDecodeQueue queue(CMediaDecodeQueue::Owner{[&](std::int32_t id) -> MediaItemPtr {
                                                         for (const MediaItemPtr& item : items)
                                                             if (item->id == id && id != 9) // 9 left the bin
                                                                 return item;
                                                         return nullptr;
                                                     },
                                                     [&](std::int32_t id) {
                                                         std::lock_guard<std::mutex> lock(gate.mutex);
                                                         gate.reports.push_back(id);
                                                         gate.changed.notify_all();
                                                     }, {}},
                            4);
    // Whatever fails, no worker is left waiting when the queue joins them.
    struct ReleaseAll {
        GatedItem::Gate& gate;
        ~ReleaseAll()
        {
            {
                std::lock_guard<std::mutex> lock(gate.mutex);
                for (std::int32_t id = 1; id <= 9; ++id)
                    gate.released.insert(id);
            }
            gate.changed.notify_all();
        }
    } releaseAll{gate};
    ASSERT_EQ(queue.WorkerCount(), 4);
    queue.Enqueue(items);

    const auto waitFor = [&](const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(gate.mutex);
        return gate.changed.wait_for(lock, std::chrono::seconds(30), done);
    };
    const std::vector<std::vector<std::int32_t>> rounds{{3, 6, 1, 2}, {4, 5, 7, 8}};
    std::vector<std::int32_t> expected;
    for (const std::vector<std::int32_t>& round : rounds) {
        // The four workers hold the next four requests in the queue's order.
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(round.begin(), round.end(), [&](int id) { return gate.started.count(id) > 0; });
        })) << "the workers take the requests in order";
        // The last taken ends first, the first taken last.
        for (auto id = round.rbegin(); id != round.rend(); ++id) {
            {
                std::lock_guard<std::mutex> lock(gate.mutex);
                if (*id == round.front()) {
                    EXPECT_EQ(gate.reports, expected) << "nothing later is reported before the round's first";
                }
                gate.released.insert(*id);
            }
            gate.changed.notify_all();
            ASSERT_TRUE(waitFor([&] { return gate.returned.count(*id) > 0; }));
        }
        expected.insert(expected.end(), round.begin(), round.end());
        ASSERT_TRUE(waitFor([&] { return gate.reports.size() == expected.size(); }));
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_EQ(gate.reports, expected);
    }
    queue.Stop();
    EXPECT_EQ(gate.reports, (std::vector<std::int32_t>{3, 6, 1, 2, 4, 5, 7, 8}));
}

// An import's check runs on a decode worker, and a clip's thumbnail decode
// is queued only once its check has passed: putting the items in again (a
// redo, a loaded project's decode of the whole bin) while the check runs
// never starts a decode beside it.  A file that fails is reported so and
// never decoded.
TEST(MediaDecodeWorkers, AnImportCheckComesBeforeTheDecodeAndNeverBesideIt)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    std::mutex m; // guards the fields below
    std::condition_variable cv;
    std::vector<std::int32_t> taken;
    std::map<std::int32_t, int> outcomes;
    bool release = false;
    auto manager = std::make_shared<CMediaBinManager>(false, [&](std::int32_t id) {
        std::unique_lock<std::mutex> lock(m);
        taken.push_back(id);
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    });
    manager->SetCheckObserver([&](std::int32_t id, int outcome) {
        std::lock_guard<std::mutex> lock(m);
        outcomes[id] = outcome;
        cv.notify_all();
    });
    const std::vector<MediaItemPtr> items =
        manager->BeginImport({Media().videoWithSound, Media().garbageMp4, Media().dir + "/clip.mkv"}, 1);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0] && items[1]);
    EXPECT_FALSE(items[2]) << "a kind the bin does not take";
    EXPECT_EQ(manager->Count(), 2);
    {
        std::unique_lock<std::mutex> lock(m);
        // The clip's check (urgent, first) is running.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !taken.empty(); }));
    }
    manager->InsertItems({items[0], items[1]});
    manager->DecodeWaitingItems();
    {
        std::unique_lock<std::mutex> lock(m);
        // A decode queued beside the held check would be taken by a free
        // worker now.
        EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(300), [&] {
            return std::count(taken.begin(), taken.end(), items[0]->id) > 1;
        }));
        release = true;
    }
    cv.notify_all();
    // Workers take the damaged file's check and the clip's decode in
    // either order, so wait for both ends.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return items[0]->GetState() == MediaState::Decoded && outcomes.size() == 2;
    }));
    manager->StopWorkers();
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(outcomes, (std::map<std::int32_t, int>{{items[0]->id, CMediaDecodeQueue::CheckPassed},
                                                     {items[1]->id, CMediaDecodeQueue::CheckFailed}}));
    // Two checks and the one decode of the clip that passed.
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), items[0]->id), 2);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), items[1]->id), 1);
    EXPECT_EQ(items[1]->GetFailure(), MediaFailure::NotMedia);
}

// A held queue starts nothing it is given until it is released or its
// bound passes (a reopened project's first picture is decoded first), and
// a stop ends the hold's wait at once.
TEST(MediaDecodeWorkers, AHeldQueueStartsNothingUntilReleasedOrItsBoundPasses)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    auto manager = std::make_shared<CMediaBinManager>();
    manager->StopWorkers();
    enum class End { Release, Bound, Stop };
    for (const End end : {End::Release, End::Bound, End::Stop}) {
        SCOPED_TRACE(int(end));
        std::vector<MediaItemPtr> items;
        manager->MakeItems({Media().videoSilent, Media().gif}, 0, &items, nullptr);
        ASSERT_EQ(items.size(), 2u);
        items[1]->decodePriority = 1; // urgent requests wait as well
        std::atomic<int> decoded{0};
        auto queue = std::make_unique<CMediaDecodeQueue>(
            CMediaDecodeQueue::Owner{[&](std::int32_t id) -> MediaItemPtr {
                                         for (const MediaItemPtr& item : items)
                                             if (item->id == id)
                                                 return item;
                                         return nullptr;
                                     },
                                     [&](std::int32_t) { ++decoded; }, {}},
            2);
        const auto bound = end == End::Bound ? std::chrono::milliseconds(600) : std::chrono::minutes(10);
        queue->HoldFor(bound);
        EXPECT_TRUE(queue->IsHeld());
        queue->Enqueue(items);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(decoded.load(), 0) << "a held queue decoded";
        EXPECT_EQ(queue->PendingCount(), 2);
        if (end == End::Stop) {
            const auto asked = std::chrono::steady_clock::now();
            queue->Stop();
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
            EXPECT_EQ(decoded.load(), 0);
            continue;
        }
        if (end == End::Release)
            queue->Release();
        EXPECT_TRUE(WaitUntil([&] { return decoded.load() == 2; }));
        EXPECT_FALSE(queue->IsHeld());
        queue->Stop();
    }
}
