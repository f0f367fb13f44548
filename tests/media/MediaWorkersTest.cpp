/*
 * Checks the media bin's background workers, its frame cache, its views and its project file
 * format. The queue tests hold a worker at its first lookup with a gate, line up more requests
 * behind it, then open the gate and compare the order in which the ids were served. The cache
 * tests work out budgets and evictions from known frame sizes. The bin tests cover sorting,
 * layout, selection and dragging on made-up paths, and the project tests write the bin to JSON,
 * read it back and check that damaged entries are reported without stopping the others.
 */
#include "MediaFixtures.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "engine/PlayingPlayers.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "media/MediaMessages.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBInterchange.h"

#include <QDataStream>
#include <QIODevice>
#include <condition_variable>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

namespace {

// What the loader hands the bin: one path per entry of "mediabin".
QStringList binPaths(const Json::Value& root, bool zipped, const QString& folder)
{
    CProject project;
    project.zipped = zipped ? 1 : 0;
    project.folder = folder;
    QStringList paths;
    // Just the zipped flag and the folder are set on the project, as the expected paths depend on
    // these. The result has to stay in step with "mediabin", because ReadJson takes the paths
    // together with the entries.
    ProjectFileReader::CheckProjectMediaFiles(root, project, &paths, nullptr);
    return paths;
}

// A gate the first worker call waits at until the test opens it.
struct Gate {
    std::mutex mutex; // guards open and entered
    std::condition_variable changed;
    bool open = false, entered = false;
    // Runs on the worker's thread. The wait releases the mutex, so the test can get in to read
    // entered or to call Open. Both flags stay set once set, so neither side misses the other if
    // it arrives late.
    void Enter()
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Makes an item and probes it without queuing a decode. The result is null when the path is
// refused.
MediaItemPtr ProbedItem(CMediaBinManager& manager, const QString& path, int priority = 0)
{
    std::vector<MediaItemPtr> items;
    manager.MakeItems({path}, priority, &items, nullptr);
    return items.empty() ? nullptr : items[0];
}

TEST(MediaDecodeQueue, UrgentRequestsJumpTheQueueAndErasedOnesAreDropped)
{
    ASSERT_TRUE(Media().ok);
    auto manager = std::make_shared<CMediaBinManager>();
    // The manager is here only to make the items. With its own workers stopped, the queue built
    // below is the one thing that decodes them.
    manager->StopWorkers();
    std::vector<MediaItemPtr> items;
    // All five share one file but have ids of their own. Item 3 alone is made with priority 1.
    for (int i = 0; i < 5; ++i)
        items.push_back(ProbedItem(*manager, Media().audioWav, i == 3 ? 1 : 0));
    Gate gate;
    std::mutex orderMutex; // guards order
    std::vector<std::int32_t> order;
    std::atomic<bool> first{true};
    // The owner's first function finds an item by id, and the second records the ids as the queue
    // reports them. Both use locals by reference, so the queue is declared after those locals and
    // is destroyed before them.
    CMediaDecodeQueue queue(CMediaDecodeQueue::Owner{
        [&](std::int32_t id) -> MediaItemPtr {
            // exchange lets just the first call through to the gate; later lookups run freely.
            if (first.exchange(false))
                gate.Enter();
            for (const MediaItemPtr& item : items)
                if (item->id == id)
                    return item;
            return nullptr;
        },
        [&](std::int32_t id) {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(id);
        }, {}});
    queue.Enqueue({items[0]});
    gate.WaitEntered(); // the worker holds item 0
    // Item 1 is given twice, so five entries make four pending ones. Item 0 does not count, as the
    // worker has already taken it.
    queue.Enqueue({items[1], items[2], items[3], items[4], items[1]});
    EXPECT_EQ(queue.PendingCount(), 4); // a queued item is not queued twice
    queue.Promote({items[4]});
    // Remove returns the ids it really took out of the queue, so a caller learns which items will
    // not be decoded.
    EXPECT_EQ(queue.Remove({items[2]}), std::vector<std::int32_t>{items[2]->id});
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(orderMutex);
        return order.size() == 4;
    }));
    // The list is read below without its mutex, so this relies on the worker making no more calls
    // once Stop has returned.
    queue.Stop();
    // Item 0 was already in hand. Item 3 went ahead of 1, 2 and 4 by its priority, then Promote
    // put 4 before it, and Remove took out 2. That leaves 4, 3, 1.
    EXPECT_EQ(order, (std::vector<std::int32_t>{items[0]->id, items[4]->id, items[3]->id, items[1]->id}));
    EXPECT_EQ(items[2]->GetState(), MediaState::NotChecked);
    queue.Enqueue({items[2]});
    EXPECT_EQ(queue.PendingCount(), 0); // stopped queues take nothing
}

TEST(MediaFrameRequests, UrgentRequestsJumpAndThumbnailsAreReported)
{
    auto cache = std::make_shared<CMediaFrameCacheManager>(1.0e8, 1000);
    Gate gate;
    std::mutex orderMutex; // guards order
    std::vector<std::int32_t> order;
    std::atomic<bool> first{true};
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    // The id is recorded before the lookup answers, so the refused id 99 still shows up in the
    // order. Every other id leads to the same picture.
    cache->SetMediaLookup([&](std::int32_t id, MediaFrameSource* source) {
        if (first.exchange(false))
            gate.Enter();
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(id);
        }
        source->path = Media().png;
        source->kind = MediaKind::Image;
        return id != 99;
    });
    MessageSink sink;
    CMediaFrameRequestQueue queue(cache);
    queue.SetReceiver(&sink);
    // The first number is the media id that the lookup gets, the second the element id that comes
    // back in wParam. They differ so that a mix-up would show.
    queue.Enqueue(MediaFrameRequest{1, 101, 0.0, 40, 30});
    gate.WaitEntered();
    queue.Enqueue(MediaFrameRequest{2, 102, 0.0, 40, 30});
    queue.Enqueue(MediaFrameRequest{99, 199, 0.0, 40, 30});
    // The urgent flag puts this request ahead of 2 and 99, which were queued before it.
    queue.Enqueue(MediaFrameRequest{3, 103, 0.0, 40, 30}, true);
    gate.Open();
    // Id 99 sends no message, so three messages alone could be reached with it still in the queue.
    // The pending count covers that case.
    ASSERT_TRUE(WaitUntil([&] { return sink.count(media::msg::WM_THUMBNAIL_READY) == 3 && queue.PendingCount() == 0; }));
    queue.SetReceiver(nullptr);
    queue.Stop();
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 2, 99}));
    std::vector<std::intptr_t> elements;
    for (const auto& m : sink.messages)
        elements.push_back(m.wParam);
    EXPECT_EQ(elements, (std::vector<std::intptr_t>{101, 103, 102})); // the failed one is not reported
    pimage::CDIBRef frame;
    QSize size;
    // The frames stay in the cache under media id and time, scaled to fit the 40 x 30 box asked
    // for.
    EXPECT_TRUE(cache->Get(MakeMediaFrameKey(3, 0.0), &frame, &size, true));
    EXPECT_LE(size.width(), 40);
    EXPECT_LE(size.height(), 30);
    EXPECT_TRUE(frame->GetBitCount() == 32 || frame->GetBitCount() == 64);
}

// While the preview plays, the thumbnails wait: a 4K decoder for one
// would take the memory and the processors the play needs. They go on
// once it stops, and a stop while they wait ends the queue.
TEST(MediaFrameRequests, ThumbnailsWaitWhileATimelinePlays)
{
    auto cache = std::make_shared<CMediaFrameCacheManager>(1.0e8, 1000);
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    // Counts the lookups. As a thumbnail needs one before its file can be opened, zero shows that
    // no decoding has begun.
    std::atomic<int> looked{0};
    cache->SetMediaLookup([&](std::int32_t, MediaFrameSource* source) {
        ++looked;
        source->path = Media().png;
        source->kind = MediaKind::Image;
        return true;
    });
    MessageSink sink;
    auto playing = std::make_unique<KerboVE::PlayingMark>();
    playing->set(true);
    {
        CMediaFrameRequestQueue queue(cache);
        queue.SetReceiver(&sink);
        queue.Enqueue(MediaFrameRequest{1, 101, 0.0, 40, 30});
        // The play goes on (a frame taken every poll) until the worker has
        // come back to the waiting request three times and held it back.
        ASSERT_TRUE(WaitUntil([&] {
            playing->set(true);
            return queue.WaitsForPlay() >= 3;
        }));
        // A request that is held back stays in the queue and keeps counting as pending; it is not
        // dropped or marked as failed.
        EXPECT_EQ(looked.load(), 0);
        EXPECT_EQ(queue.PendingCount(), 1);
        playing->set(false);
        ASSERT_TRUE(WaitUntil([&] { return sink.count(media::msg::WM_THUMBNAIL_READY) == 1; }));
        playing->set(true);
        // Queued while the play is on again, so it has to wait. Stop must return all the same, and
        // the final count of one lookup shows that this request was never started.
        queue.Enqueue(MediaFrameRequest{2, 102, 0.0, 40, 30});
        queue.SetReceiver(nullptr);
        queue.Stop();
    }
    EXPECT_EQ(looked.load(), 1);
}

// A plain green frame of the given size. The DIB factory has to exist before the conversion, and
// calling for it again with each frame does no harm here.
pimage::CDIBRef Frame(int w, int h)
{
    pimage::CreateDIBFactory();
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::green);
    return pimage::GetDIBFromQImage(image);
}

TEST(MediaFrameCache, BudgetCapacityAndLeastRecentlyUsedEviction)
{
    auto big = MakeMediaFrameCache(std::uint64_t(8) << 30);
    // For 8 GiB the budget is 7 percent: 8589934592 x 0.07 = 601295421. For 1 GiB the share is 7.5
    // percent, as checked below.
    EXPECT_NEAR(big->Budget(), 601295421.0, 1.0);
    big->SetFrameSize(120, 70);
    // A 120 x 70 frame at 4 bytes a pixel takes 33600 bytes, and 601295421 / 33600 is 17895.7,
    // rounded down.
    EXPECT_EQ(big->Capacity(), 17895);
    EXPECT_NEAR(MakeMediaFrameCache(std::uint64_t(1) << 30)->Budget(), 0.075 * double(1 << 30), 1.0);

    const std::int64_t frameBytes = Frame(10, 10)->GetImageSize();
    // Room for three and a half frames: at 400 bytes each, three take 1200 of 1400 and a fourth
    // would need 1600. So the fourth Put has to evict one, and since the Get has refreshed frame
    // 0, the oldest is frame 1.
    CMediaFrameCacheManager cache(double(frameBytes) * 3.5, 100);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(cache.Put(MakeMediaFrameKey(i, 1.0), Frame(10, 10)));
    EXPECT_TRUE(cache.Get(MakeMediaFrameKey(0, 1.0), nullptr, nullptr, true)); // 0 is now the most recent
    EXPECT_TRUE(cache.Put(MakeMediaFrameKey(3, 1.0), Frame(10, 10)));
    EXPECT_FALSE(cache.Contains(MakeMediaFrameKey(1, 1.0)));
    EXPECT_TRUE(cache.Contains(MakeMediaFrameKey(0, 1.0)));
    EXPECT_LE(double(cache.BytesUsed()), cache.Budget());
    // Frames of mixed sizes never take the cache past its budget.
    for (int i = 0; i < 50; ++i) {
        // Widths run from 4 to 16 and heights from 4 to 14, so a frame has at most 224 pixels
        // against a budget worth 350. Each one fits alone, but one Put may have to evict several
        // smaller frames.
        cache.Put(MakeMediaFrameKey(100 + i, 0.5), Frame(4 + (i * 7) % 13, 4 + (i * 5) % 11));
        ASSERT_LE(double(cache.BytesUsed()), cache.Budget()) << i;
    }
    EXPECT_FALSE(cache.Put(MakeMediaFrameKey(7, 0), Frame(100, 100))); // larger than the whole budget
    // A larger frame size evicts down to the new capacity; a smaller one keeps all.
    const int before = cache.Count();
    cache.SetFrameSize(5, 5);
    EXPECT_EQ(cache.Count(), before);
    // At this size the budget of 3.5 frames holds three whole ones, so what is left over from the
    // mixed sizes has to shrink to that.
    cache.SetFrameSize(10, 10);
    EXPECT_LE(cache.Count(), 3);
}

TEST(MediaFrameCache, KeysKeepWholeIdsAndDecodeMissingFrames)
{
    // 65537 is 0x10001, whose low 16 bits are 1. A key that kept only those bits would mix up the
    // two items.
    EXPECT_NE(MakeMediaFrameKey(1, 2.0), MakeMediaFrameKey(65537, 2.0));
    EXPECT_FALSE(MakeMediaFrameKey(-1, 2.0).IsValid());
    // A time before the start is taken as 0, whereas a negative id makes the whole key invalid.
    EXPECT_EQ(MakeMediaFrameKey(3, -5.0).time, 0);
    EXPECT_NEAR(MakeMediaFrameKey(3, 2.5).Seconds(), 2.5, 1e-6);
    ASSERT_TRUE(Media().ok);
    pimage::CreateDIBFactory(); // ctest runs each test in a process of its own
    CMediaFrameCacheManager cache(1.0e8, 100);
    int lookups = 0;
    cache.SetMediaLookup([&](std::int32_t id, MediaFrameSource* source) {
        ++lookups;
        if (id != 70000)
            return false;
        source->path = Media().videoSilent;
        source->kind = MediaKind::Video;
        return true;
    });
    // The size goes in as the box to fit and comes out as the size of the frame.
    QSize size(48, 40);
    // The result is 2 for a frame that had to be decoded, 1 for one already in the cache and 0
    // when there is none to be had.
    EXPECT_EQ(cache.CacheFrame(MakeMediaFrameKey(70000, 0.5), &size), 2);
    EXPECT_LE(size.width(), 48);
    EXPECT_LE(size.height(), 40);
    EXPECT_EQ(cache.CacheFrame(MakeMediaFrameKey(70000, 0.5), &size), 1);
    EXPECT_EQ(cache.CacheFrame(MakeMediaFrameKey(4464, 0.5), &size), 0); // 70000 & 0xFFFF: no alias
    EXPECT_EQ(cache.CacheFrame(MakeMediaFrameKey(-1, 0.5), &size), 0);
    // The first call and the one for 4464 each asked the lookup. The second was answered from the
    // cache, and the invalid key was turned away before any lookup.
    EXPECT_EQ(lookups, 2);
}

TEST(MediaLevels, LevelsArriveOncePerItemForAudioBearingItems)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns(); // the import's check makes a picture of each video's first frame
    auto manager = std::make_shared<CMediaBinManager>();
    // Fifty levels a second, so the expected count follows from the duration: the one-second WAV
    // must end with int(1.0 * 50) = 50.
    manager->AudioService()->SetLevelCountFunction([](double seconds) { return int(seconds * 50); });
    QStringList failed;
    manager->ImportFiles({Media().audioWav, Media().videoWithSound, Media().videoSilent}, &failed);
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
    auto wav = std::dynamic_pointer_cast<CAudioMediaItem>(manager->FindItemByPath(Media().audioWav));
    auto video = std::dynamic_pointer_cast<CVideoMediaItem>(manager->FindItemByPath(Media().videoWithSound));
    auto silent = std::dynamic_pointer_cast<CVideoMediaItem>(manager->FindItemByPath(Media().videoSilent));
    ASSERT_TRUE(wav && video && silent);
    EXPECT_FALSE(silent->GetAudioItem());
    manager->AudioService()->AddJob(wav);
    manager->AudioService()->AddJob(wav); // one job per media id
    // At most one and not exactly one, because the worker may already have taken the job by now.
    EXPECT_LE(manager->AudioService()->PendingCount(), 1);
    manager->AudioService()->AddJob(video->GetAudioItem());
    ASSERT_TRUE(WaitUntil([&] {
        return wav->GetLevelState() == AudioLevelState::Finished
            && video->GetAudioItem()->GetLevelState() == AudioLevelState::Finished;
    }));
    EXPECT_EQ(wav->referenceWidth.load(), 50);
    // The count asked for is far above what the item holds; the copy returns the levels there are.
    const std::vector<std::uint8_t> levels = video->GetAudioItem()->CopyLevels(0, 1 << 20);
    ASSERT_FALSE(levels.empty());
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0);
    manager->StopWorkers();
}

TEST(MediaBin, KindsSortingLayoutSelectionAndDrag)
{
    auto bin = std::make_shared<CMediaBinManager>();
    // A manager made with true is a library, which takes kinds that the bin does not: .webm is a
    // video here and Other in the bin.
    auto library = std::make_shared<CMediaBinManager>(true);
    struct KindCase {
        const char* path;
        int kind;
    };
    // The kind comes from the extension alone, in any case of letters, and none of these files
    // exists. A dot in a folder's name does not count, and the extension has to match as a whole,
    // so .rawx is not a raw photo.
    const KindCase kinds[] = {{"/a/b.GIF", MediaKind::Video}, {"/a/b.heic", MediaKind::Image},
                              {"/a/b.webm", MediaKind::Other}, {"/a/b.Mp3", MediaKind::Audio},
                              {"/a/b.txt", MediaKind::Other},  {"/a.b/c", MediaKind::Other},
                              // Camera raw photos and TIFF are pictures.
                              {"/a/b.dng", MediaKind::Image},  {"/a/b.NEF", MediaKind::Image},
                              {"/a/b.cr3", MediaKind::Image},  {"/a/b.Arw", MediaKind::Image},
                              {"/a/b.tif", MediaKind::Image},  {"/a/b.TIFF", MediaKind::Image},
                              {"/a/b.rawx", MediaKind::Other}};
    for (const KindCase& c : kinds)
        EXPECT_EQ(bin->GetMediaKind(c.path), c.kind) << c.path;
    EXPECT_EQ(library->GetMediaKind("/a/b.webm"), MediaKind::Video);

    // Strict weak order: missing items equal each other and come last.
    CAudioMediaItem small("/s/a.wav"), large("/s/b.wav");
    // The two sizes differ by 4 GiB, exactly 2^32, which is zero in 32 bits. Comparing by a
    // difference cut down to an int would call them equal.
    small.fileSize = 1ull << 30;
    large.fileSize = 5ull << 30;
    EXPECT_LT(CMediaBinManager::CompareItems(&small, &large, MediaSortKey::Size, false), 0);
    EXPECT_GT(CMediaBinManager::CompareItems(&small, &large, MediaSortKey::Size, true), 0);
    EXPECT_EQ(CMediaBinManager::CompareItems(nullptr, nullptr, MediaSortKey::Size, false), 0);
    EXPECT_GT(CMediaBinManager::CompareItems(nullptr, &small, MediaSortKey::Size, false), 0);
    EXPECT_LT(CMediaBinManager::CompareItems(&small, nullptr, MediaSortKey::Size, false), 0);
    CAudioMediaItem two("/s/clip2.wav"), ten("/s/CLIP10.wav");
    // Digits compare as numbers and case is ignored. As plain text, "CLIP10" would come before
    // "clip2".
    EXPECT_LT(CMediaBinManager::CompareItems(&two, &ten, MediaSortKey::Name, false), 0);

    std::vector<MediaItemPtr> items;
    for (int i = 0; i < 17; ++i) {
        auto item = std::make_shared<CAudioMediaItem>(QStringLiteral("/m/clip%1.wav").arg(i));
        item->id = 1000 + i;
        // The paths lead nowhere, so the items are marked as processed to keep the workers from
        // decoding them.
        item->SetProcessed(true);
        items.push_back(item);
    }
    bin->InsertItems(items);
    EXPECT_TRUE(bin->Sort(MediaSortKey::Name, false, true));
    EXPECT_FALSE(bin->Sort(MediaSortKey::Name, false, false));
    // Counting by number puts clip2 third; plain text order would have clip10 there.
    EXPECT_EQ(bin->GetItem(2)->fileName, "clip2.wav");
    // Four cells of 120 fit into 500, so 17 items need 5 rows: 5 x 90 for the cells, 4 x 10
    // between them and 20 for the margins make 510.
    EXPECT_EQ(bin->MeasureContent(false, 500), 510);
    EXPECT_EQ(bin->columns, 4);
    EXPECT_EQ(bin->rows, 5);
    bin->LayoutItems(false, QRect(0, 0, 500, 510));
    // Five gaps of (500 - 4 x 120) / 5 = 4: one at each side, three between.
    EXPECT_EQ(bin->GetItem(1)->paintCellRect, QRect(4 + 124, 10, 120, 90));
    // The fourth cell starts at 4 + 3 x 124 = 376. QRect::right() is left + width - 1, so it gives
    // 495, which is the limit exactly.
    EXPECT_LE(bin->GetItem(3)->paintCellRect.right(), 500 - 1 - 4); // the last column stays inside
    EXPECT_EQ(bin->MeasureContent(false, 50), 10 * 16 + 90 * 17 + 20); // one column at least
    auto cellCentre = [&](int i) { return bin->GetItem(i)->paintCellRect.center(); };
    // Measuring at a width of 50 left the bin with one column. The grid has to be measured again
    // at 500 before the cells are laid out, and the clicks below depend on those cells.
    bin->MeasureContent(false, 500);
    bin->LayoutItems(false, QRect(0, 0, 500, 510));
    bin->ShiftClickSelect(cellCentre(5), false); // no anchor: just that one
    EXPECT_EQ(bin->anchor, 5);
    // Adds the range from the anchor at 5 up to 7, and the Ctrl click then adds 0, so 0, 5, 6 and
    // 7 are selected.
    bin->CtrlShiftClickSelect(cellCentre(7), false);
    bin->CtrlClickSelect(cellCentre(0), false);
    std::vector<MediaItemPtr> selected;
    bin->GetSelectedItems(&selected);
    ASSERT_EQ(selected.size(), 4u);
    bin->ClickSelect(cellCentre(6), false); // a selected item keeps the group
    selected.clear();
    bin->GetSelectedItems(&selected);
    EXPECT_EQ(selected.size(), 4u);
    // A click outside every cell clears the selection and also the anchor, so a later Shift click
    // has no old starting point.
    bin->ClickSelect(QPoint(-5, -5), false);
    selected.clear();
    bin->GetSelectedItems(&selected);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(bin->anchor, -1);

    // In the list each item has a row of 30, with 40 added once: 510 + 40 = 550.
    EXPECT_EQ(bin->MeasureContent(true, 300), 17 * 30 + 40);
    bin->LayoutItems(true, QRect(0, 0, 300, 600));
    bin->ClickSelect(QPoint(10, 15), true);
    // The clicks lie 60 apart, which is two rows, so the range covers items 0, 1 and 2.
    bin->ShiftClickSelect(QPoint(10, 75), true);
    EXPECT_EQ(bin->BeginDrag(false) != nullptr, true);
    std::unique_ptr<QMimeData> drag = bin->BeginDrag(true);
    ASSERT_TRUE(drag);
    const QByteArray payload = drag->data(QString::fromLatin1(kMediaDragFormat));
    // Five fields of 4 bytes: the kind, the count and three ids, 8 + 12 = 20.
    ASSERT_EQ(payload.size(), 20);
    QDataStream in(payload);
    // QDataStream reads big-endian unless told otherwise, while the payload is written
    // little-endian.
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 kind = 0, count = 0, id0 = 0;
    in >> kind >> count >> id0;
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(id0, bin->GetItem(0)->id);

    // Library views show their group only.
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<CAudioMediaItem>(QStringLiteral("/lib/x%1.wav").arg(i));
        item->SetProcessed(true);
        // The first two items go into group 4 and the last into group 5. With the filter at 4,
        // selecting everything must leave the hidden one alone, so two are selected and not three.
        item->SetLibrary(i == 2 ? 5 : 4, i);
        library->InsertItems({item});
    }
    library->filter = 4;
    EXPECT_EQ(library->GetVisibleItems().size(), 2u);
    library->SetAllSelected(true);
    selected.clear();
    library->GetSelectedItems(&selected);
    EXPECT_EQ(selected.size(), 2u);
}

TEST(MediaBinProject, RoundTripsThroughTheProjectFile)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    auto bin = std::make_shared<CMediaBinManager>();
    QStringList failed;
    bin->ImportFiles({Media().videoWithSound, Media().png, Media().audioWav, Media().gif}, &failed);
    ASSERT_EQ(bin->Count(), 4);
    Json::Value root(Json::objectValue);
    bin->WriteJson(root, false);
    ASSERT_EQ(root["mediabin"].size(), 4u);
    // Through text, as the project file holds it.
    Json::Value reread;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string text = root.toStyledString();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &reread, &errors));

    auto loaded = std::make_shared<CMediaBinManager>();
    std::vector<int> percents;
    QString error;
    const QStringList paths = binPaths(reread, false, QString());
    EXPECT_EQ(paths.size(), 4);
    EXPECT_TRUE(loaded->ReadJson(reread, [&](const QString&, int p) { percents.push_back(p); }, paths, 10, &error))
        << error.toStdString();
    // Progress starts at the 10 passed in and reaches 90 after four entries, so each entry moves
    // it on by 20.
    EXPECT_EQ(percents, (std::vector<int>{10, 30, 50, 70, 90}));
    ASSERT_EQ(loaded->Count(), 4);
    // The pictures were only probed; their thumbnails follow.
    loaded->DecodeWaitingItems();
    for (const MediaItemPtr& item : bin->GetItems()) {
        MediaItemPtr back = loaded->FindItemByPath(item->fullPath);
        ASSERT_TRUE(back) << item->fullPath.toStdString();
        EXPECT_EQ(back->kind, item->kind);
        EXPECT_TRUE(WaitUntil([&] { return back->GetState() == MediaState::Decoded; })) << item->fullPath.toStdString();
        EXPECT_EQ(back->GetWidth(), item->GetWidth());
        EXPECT_EQ(back->fileSize, item->fileSize);
        // Loaded items get ids of their own, so an item has to be matched by path and not by the
        // id it had before saving.
        EXPECT_NE(back->id, item->id);
    }
    Json::Value again(Json::objectValue);
    loaded->WriteJson(again, false);
    EXPECT_EQ(again["mediabin"].size(), 4u);

    // Export without the bin keeps only what the timeline uses, by name.
    bin->SetUsageQuery([&](const QString& path) { return path == Media().png; });
    Json::Value exported(Json::objectValue);
    bin->WriteJson(exported, true);
    EXPECT_EQ(exported["mediabin"].size(), 4u); // the option is on when no options exist
    bool kept = false;
    bin->RemoveMedia(false, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(bin->Count(), 1);
    Json::Value one(Json::objectValue);
    bin->WriteJson(one, true);
    // With the second argument true the entry holds the bare file name; the folder is left out.
    EXPECT_EQ(one["mediabin"][0]["src"].asString(), "pic.png");
    bin->RemoveMedia(false, &kept);
    Json::Value none(Json::objectValue);
    auto empty = std::make_shared<CMediaBinManager>();
    empty->WriteJson(none, false);
    // An empty bin still writes an array, so the key is there and has the right type when the
    // project is read.
    EXPECT_TRUE(none["mediabin"].isArray());
    EXPECT_EQ(none["mediabin"].size(), 0u);
    bin->StopWorkers();
    loaded->StopWorkers();
}

// A damaged entry is left out and named; the entries after it still load
// and decode.
TEST(MediaBinProject, ADamagedEntryIsLeftOutAndNamed)
{
    ASSERT_TRUE(Media().ok);
    UsePlugIns();
    Json::Value root(Json::objectValue);
    auto add = [&](const Json::Value& entry) { root["mediabin"].append(entry); };
    Json::Value entry(Json::objectValue);
    entry["src"] = Media().png.toStdString();
    entry["type"] = MediaKind::Image;
    add(entry);
    entry = Json::Value(Json::objectValue);
    entry["src"] = Media().audioWav.toStdString();
    // Text where a number belongs. The path is good, so the report can name the file as well as
    // the field.
    entry["width"] = "wide";
    add(entry);
    entry = Json::Value(Json::objectValue);
    // This entry and the next, a bare number, have no usable path, so the report can name them
    // only by their position.
    entry["src"] = 5;
    add(entry);
    add(Json::Value(7));
    entry = Json::Value(Json::objectValue);
    entry["src"] = Media().jpg.toStdString();
    entry["type"] = MediaKind::Image;
    add(entry);
    entry = Json::Value(Json::objectValue);
    entry["src"] = Media().audioMp3.toStdString();
    entry["duration"] = Json::Value(Json::arrayValue);
    add(entry);
    entry = Json::Value(Json::objectValue);
    entry["src"] = Media().videoWithSound.toStdString();
    add(entry);

    const QStringList paths = binPaths(root, false, {});
    // Damaged entries keep their place in the list too. If one were left out, each later entry
    // would be given the path of its neighbour.
    ASSERT_EQ(paths.size(), 7) << "one path per entry";
    auto bin = std::make_shared<CMediaBinManager>();
    QString error;
    // False means that something was left out, not that nothing was loaded: three of the seven
    // entries are in the bin afterwards.
    EXPECT_FALSE(bin->ReadJson(root, {}, paths, 0, &error));
    const QStringList lines = error.split(u'\n');
    ASSERT_EQ(lines.size(), 4) << error.toStdString();
    // Positions count from 1. The two entries without a path are reported first, before the WAV,
    // although that is entry 2.
    EXPECT_TRUE(lines[0].contains("entry 3")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("entry 4")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(Media().audioWav) && lines[2].contains("width")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(Media().audioMp3) && lines[3].contains("duration")) << lines[3].toStdString();
    EXPECT_FALSE(bin->FindItemByPath(Media().audioWav));
    EXPECT_FALSE(bin->FindItemByPath(Media().audioMp3));
    EXPECT_EQ(bin->Count(), 3);
    bin->DecodeWaitingItems();
    for (const QString& good : {Media().png, Media().jpg, Media().videoWithSound}) {
        MediaItemPtr item = bin->FindItemByPath(good);
        ASSERT_TRUE(item) << good.toStdString();
        EXPECT_TRUE(WaitUntil([&] { return item->GetState() == MediaState::Decoded; })) << good.toStdString();
    }
    bin->StopWorkers();

    Json::Value wrong(Json::objectValue);
    wrong["mediabin"].append(Json::Value(7));
    auto other = std::make_shared<CMediaBinManager>();
    // With its only entry damaged, the bin stays empty and the read reports failure.
    EXPECT_FALSE(other->ReadJson(wrong, {}, binPaths(wrong, false, {}), 0, &error));
    EXPECT_EQ(other->Count(), 0);
    other->StopWorkers();
}

// Stored names of a zipped project take their file-name component beside
// the project, by the same rule as the elements'.
TEST(MediaBinProject, ZippedNamesLieBesideTheProject)
{
    Json::Value zipped(Json::objectValue);
    // Folders are dropped whether the name is relative or absolute and whichever slash it uses. A
    // name with no file part, such as ".." or an empty one, gives an empty path.
    for (const char* src : {"../../etc/passwd", "/abs/clip.mp4", "sub\\dir\\b.png", "clips/a.mp4", "..", ""}) {
        Json::Value e(Json::objectValue);
        e["src"] = src;
        zipped["mediabin"].append(e);
    }
    Json::Value e(Json::objectValue);
    e["src"] = 5;
    zipped["mediabin"].append(e);
    // Seven entries give seven paths. The number stored as a name also becomes an empty path and
    // does not shorten the list.
    EXPECT_EQ(binPaths(zipped, true, "/proj"),
              (QStringList{"/proj/passwd", "/proj/clip.mp4", "/proj/b.png", "/proj/a.mp4", "", "", ""}));
    // A root that is not an object has no entries, so the answer is an empty list and not an
    // error.
    EXPECT_TRUE(binPaths(Json::Value(3), true, "/proj").isEmpty());
}

} // namespace
