/*
 * Tests the settings store, whose groups are created and loaded on first request, edited through a
 * group lock and written by SaveAll. Most tests change values in one COptions and read them
 * through a second one, which proves that they came from the store and not from memory. Others
 * plant raw values through DualRegistryKey first, to see what loading makes of them. The fixture
 * gives each test its own home, a fixed DPI and a known theme folder, since the defaults depend on
 * all three.
 */
#include "common/TempDir.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CCanvasOptions.h"
#include "core/COptions.h"
#include "core/CTimingOptions.h"
#include "core/CWatermarkOptions.h"
#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A group of a higher module, as such modules register theirs.
struct CountingOptions : COptionsGroup<CountingOptions> {
    static constexpr OptionGroup kGroup = OptionGroup::Produce;
    // Static, so they count over all instances, and atomic, because several threads may request
    // the group at once.
    static std::atomic<int> constructed;
    static std::atomic<int> loads;
    explicit CountingOptions(QString subkey) : COptionsGroup(std::move(subkey)) { ++constructed; }
    void Load() override
    {
        ++loads;
        DualRegistryKey key;
        key.Open(GetRootKey(), GetSubKey());
        // A store without "Width" gives 1920, the same value that SetDefaults sets.
        width = int(key.QueryDword("Width", 1920));
    }
    bool Save() override
    {
        DualRegistryKey key;
        key.Open(GetRootKey(), GetSubKey());
        return (key.SetDword("Width", std::uint32_t(width)) | key.Close()) == 0;
    }
    void SetDefaults() override { width = 1920; }
    int width = 1920;
};
std::atomic<int> CountingOptions::constructed{0};
std::atomic<int> CountingOptions::loads{0};

// Gives the tests direct access to the stored values by name, without creating an options group.
DualRegistryKey& openProductKey(DualRegistryKey& key)
{
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    return key;
}

struct OptionsFixture : ::testing::Test {
    TempHome home;
    void SetUp() override
    {
        // DPI and theme folder are process-wide, so TearDown has to put both back. At 96 DPI the
        // default watermark picture comes from the "100" folder.
        CDpiHelper::SetDpiForTesting(96, 96);
        AppPaths::SetThemeFolder(home.file("prog/theme"));
    }
    void TearDown() override
    {
        CDpiHelper::ResetForTesting();
        AppPaths::SetThemeFolder(QString());
    }
};

} // namespace

TEST_F(OptionsFixture, EmptyStoreGivesTheDefaults)
{
    COptions options;
    // The locks in this test are on different groups and are held together until its end.
    COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
    EXPECT_EQ(generic->themeIndex, 0);
    EXPECT_EQ(generic->mediaBinCapacity, 10000);
    EXPECT_EQ(generic->timelineZoomFactor, 60);
    EXPECT_EQ(generic->mediaSortType, 2);
    EXPECT_EQ(generic->mediaSortDirection, 1);
    EXPECT_EQ(generic->exportIncludeMediaBin, 1);
    EXPECT_EQ(generic->openProjectAfterImport, 1);
    EXPECT_EQ(generic->GetShowTabpageContainer(), 1);
    EXPECT_EQ(generic->showPropertyWnd, 0);
    EXPECT_EQ(generic->applicationVolume, 100);
    EXPECT_TRUE(generic->recentProjects.isEmpty());
    EXPECT_EQ(generic->outputFolder, GetDefaultDocumentsFolder());
    EXPECT_TRUE(QFileInfo(generic->outputFolder).isDir()); // made at load
    // Shows that the documents folder was resolved inside the temporary home and not in the real
    // one.
    EXPECT_TRUE(generic->outputFolder.startsWith(home.path()));

    COptionsGroupLock<CTrackOptions> track(options.GetTrackOptions());
    EXPECT_EQ(track->trackHeightFactor, 30);

    COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
    // The two arrays pair up by position: transition 2, image 5, caption 4, animation 1, freeze
    // frame 1, annotation 5, text 5.
    const double expected[] = {2, 5, 4, 1, 1, 5, 5};
    const double actual[] = {timing->transitionDuration, timing->imageDuration,    timing->captionDuration,
                             timing->animationDuration,  timing->freezeFrameDuration, timing->annotationDuration,
                             timing->textDuration};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(actual[i], expected[i]) << i;

    COptionsGroupLock<CWatermarkOptions> watermark(options.GetWatermarkOptions());
    EXPECT_EQ(watermark->enabled, 0);
    EXPECT_EQ(watermark->picturePath, home.file("prog/theme/Dark/100/Watermark_Opacity_Demo.png"));
    EXPECT_EQ(watermark->placement, 4);
    EXPECT_EQ(watermark->opacity, 100);

    COptionsGroupLock<CSnapshotOptions> snapshot(options.GetSnapshotOptions());
    EXPECT_EQ(snapshot->folder, GetDefaultDocumentsFolder() + "/Snapshots");
    EXPECT_TRUE(QFileInfo(snapshot->folder).isDir());
    EXPECT_EQ(snapshot->addToMediaBin, 1);
    EXPECT_EQ(snapshot->showMessage, 1);
}

TEST_F(OptionsFixture, GroupsRoundTripThroughTheStore)
{
    {
        COptions options;
        {
            COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
            generic->themeIndex = 2;
            generic->applicationVolume = 35;
            generic->outputFolder = home.file("out/videos");
            // One name holds a semicolon and the other a blank. The older list format was split at
            // semicolons, so "p;1.vmpx" checks that a path now comes back whole.
            generic->recentProjects = {home.file("p;1.vmpx"), home.file("p 2.mtrpx")};
            COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
            timing->imageDuration = 2.5;
            COptionsGroupLock<CSnapshotOptions> snapshot(options.GetSnapshotOptions());
            snapshot->showMessage = 0;
        }
        // The block above has ended, so no group is locked while SaveAll runs.
        EXPECT_TRUE(options.SaveAll());
    }
    COptions options;
    COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
    EXPECT_EQ(generic->themeIndex, 2);
    EXPECT_EQ(generic->applicationVolume, 35);
    EXPECT_EQ(generic->outputFolder, home.file("out/videos"));
    // The test did not create this folder; loading the group made it from the stored path.
    EXPECT_TRUE(QFileInfo(home.file("out/videos")).isDir());
    EXPECT_EQ(generic->recentProjects, (QStringList{home.file("p;1.vmpx"), home.file("p 2.mtrpx")}));
    COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
    EXPECT_EQ(timing->imageDuration, 2.5);
    COptionsGroupLock<CSnapshotOptions> snapshot(options.GetSnapshotOptions());
    EXPECT_EQ(snapshot->showMessage, 0);
}

// Every earlier version wrote its capacity of 1000 back at its end: that
// stored value is read as today's room for thousands of files; one set to
// anything else is kept.
TEST_F(OptionsFixture, TheEarlierStoredBinCapacityGivesWayToTheNewDefault)
{
    // The rounds share one home, and each save replaces the value of the round before. A saved
    // 1000 is read as 10000, while 3000 and 20000 come back unchanged.
    for (const auto& [stored, read] : {std::pair{1000, 10000}, std::pair{3000, 3000}, std::pair{20000, 20000}}) {
        {
            COptions options;
            // The temporary lock lasts until the end of this statement, so the value is set under
            // it and the group is free again for SaveAll.
            COptionsGroupLock<CGenericOptions>(options.GetGenericOptions())->mediaBinCapacity = stored;
            ASSERT_TRUE(options.SaveAll());
        }
        COptions options;
        EXPECT_EQ(COptionsGroupLock<CGenericOptions>(options.GetGenericOptions())->mediaBinCapacity, read) << stored;
    }
}

TEST_F(OptionsFixture, StoredCanvasSizesOutsideTheLimitsAreRefused)
{
    struct Case {
        std::uint32_t width, height;
        int loadedWidth, loadedHeight;
    };
    // Each side is judged by itself: 1280 x 0 loads as 1280 x 1080. A width of 51 and a height of
    // 4097 fall back to the defaults, while 52 and 4096 are kept, so those limits are inclusive.
    // 0xFFFFFFFF, which would turn into -1 as an int, is refused as well.
    const Case cases[] = {
        {0, 1080, 1920, 1080},         {1280, 0, 1280, 1080},       {0, 0, 1920, 1080},
        {51, 4097, 1920, 1080},        {52, 4096, 52, 4096},        {0xFFFFFFFFu, 720, 1920, 720},
    };
    for (const Case& c : cases) {
        {
            DualRegistryKey key;
            openProductKey(key);
            // Both values are written in every round, so nothing is left over from the previous
            // case.
            key.SetDword("Width", c.width);
            key.SetDword("Height", c.height);
            key.Close();
        }
        COptions options;
        COptionsGroupLock<CCanvasOptions> canvas(options.GetCanvasOptions());
        EXPECT_EQ(canvas->width, c.loadedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(canvas->height, c.loadedHeight) << c.width << "x" << c.height;
    }
}

TEST_F(OptionsFixture, SameHolderAndOneLoadEvenUnderConcurrentFirstRequests)
{
    // The counters are static and keep their totals, so they start from zero here.
    CountingOptions::constructed = 0;
    CountingOptions::loads = 0;
    COptions options;
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes only its own element, so the vector needs
    // no lock as long as it is not resized.
    std::vector<OptionsHolderRef> holders(16);
    std::atomic<bool> go{false};
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            // The threads spin here until all of them exist, so that their first requests fall as
            // close together as possible.
            while (!go.load()) {
            }
            holders[size_t(i)] = options.Get<CountingOptions>();
        });
    go = true;
    for (auto& t : threads)
        t.join();
    // Read only after the joins, when no thread can still be creating or loading the group.
    EXPECT_EQ(CountingOptions::constructed.load(), 1);
    EXPECT_EQ(CountingOptions::loads.load(), 1);
    for (const auto& h : holders)
        EXPECT_EQ(h, holders[0]);
}

TEST_F(OptionsFixture, SaveAllWritesOnlyRequestedGroups)
{
    COptions options;
    // The request alone creates and loads the group; nothing in it is changed.
    options.GetTrackOptions();
    EXPECT_TRUE(options.SaveAll());
    DualRegistryKey key;
    openProductKey(key);
    // The fallback here is 0, so 30 can only come from what SaveAll wrote.
    EXPECT_EQ(key.QueryDword("TrackHeightFactor", 0), 30u);
    // Without a fallback the query gives a result that tests false when the value is absent.
    EXPECT_FALSE(key.QueryString("OutputFolder"));
    EXPECT_FALSE(key.QueryDword("ThemeID"));
    // Asking whether a group exists must not create it, and SaveAll must not have done so either.
    EXPECT_FALSE(options.IsCreated(OptionGroup::Generic));
}

TEST_F(OptionsFixture, AResetStaysInMemoryAndIsWrittenAtExit)
{
    COptions options;
    {
        COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
        timing->transitionDuration = 3.5;
        COptionsGroupLock<CWatermarkOptions> watermark(options.GetWatermarkOptions());
        watermark->opacity = 40;
        COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
        generic->applicationVolume = 20;
    }
    // The store now holds 3.5, 40 and 20. The reset below changes only the objects in memory, so
    // another COptions still reads 3.5 until the second SaveAll writes the default of 2.
    EXPECT_TRUE(options.SaveAll());
    options.ResetAllToDefaults(); // "Reset to Default", then Cancel
    {
        COptionsGroupLock<CTimingOptions> timing(options.GetTimingOptions());
        EXPECT_EQ(timing->transitionDuration, 2.0);
        COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
        EXPECT_EQ(generic->applicationVolume, 20); // the generic group has no reset
    }
    {
        // Nothing is written by the reset itself.
        COptions before;
        COptionsGroupLock<CTimingOptions> timing(before.GetTimingOptions());
        EXPECT_EQ(timing->transitionDuration, 3.5);
    }
    EXPECT_TRUE(options.SaveAll()); // exit

    COptions later;
    COptionsGroupLock<CTimingOptions> timing(later.GetTimingOptions());
    EXPECT_EQ(timing->transitionDuration, 2.0);
    COptionsGroupLock<CWatermarkOptions> watermark(later.GetWatermarkOptions());
    EXPECT_NE(watermark->opacity, 40);
    COptionsGroupLock<CGenericOptions> generic(later.GetGenericOptions());
    EXPECT_EQ(generic->applicationVolume, 20);
}

TEST_F(OptionsFixture, AHolderOutlivesTheStore)
{
    // Declared outside the block, so that it shares ownership of the group and keeps it alive
    // after the COptions is destroyed.
    OptionsHolderRef holder;
    {
        COptions options;
        holder = options.GetGenericOptions();
    }
    COptionsGroupLock<CGenericOptions> generic(holder);
    generic->applicationVolume = 5; // still a live object
    EXPECT_EQ(generic->applicationVolume, 5);
    // Takes the caller's holder by reference and leaves it empty.
    ReleaseOptionsLock(holder);
    EXPECT_FALSE(holder);
}

TEST_F(OptionsFixture, RecentListRules)
{
    // Built directly and not loaded, so the list starts out empty.
    CGenericOptions generic(kProductSubKey);
    // The newest entry goes to the front and the list keeps 10, so the eleventh addition pushes
    // out project0.
    for (int i = 0; i < 11; ++i)
        generic.AddRecentProject(QStringLiteral("/p/project%1.vmpx").arg(i));
    ASSERT_EQ(generic.recentProjects.size(), 10);
    EXPECT_EQ(generic.recentProjects.front(), "/p/project10.vmpx");
    EXPECT_EQ(generic.recentProjects.back(), "/p/project1.vmpx"); // the oldest went

    // Adding a path that is already listed moves it to the front without making a second entry.
    generic.AddRecentProject("/p/project5.vmpx");
    EXPECT_EQ(generic.recentProjects.front(), "/p/project5.vmpx");
    EXPECT_EQ(generic.recentProjects.count("/p/project5.vmpx"), 1);

    // The extension is accepted in any case, but paths are compared exactly, so both spellings
    // stay in the list.
    generic.AddRecentProject("/p/PROJECT5.VMPX"); // accepted, but a different path
    EXPECT_EQ(generic.recentProjects.front(), "/p/PROJECT5.VMPX");
    EXPECT_EQ(generic.recentProjects.count("/p/project5.vmpx"), 1);

    const QStringList before = generic.recentProjects;
    // In order: an empty path, another file type, a folder, a name without a folder, and a name
    // without an extension. None of them may change the list.
    for (const char* ignored : {"", "/p/movie.mp4", "/p/folder/", "project.vmpx", "/p/noext"})
        generic.AddRecentProject(QString::fromLatin1(ignored));
    EXPECT_EQ(generic.recentProjects, before);
}

TEST_F(OptionsFixture, OlderJoinedRecentListsStillLoad)
{
    {
        DualRegistryKey key;
        openProductKey(key);
        // Empty pieces are skipped and " /c.vmpx" loses its leading blank. Nothing after the piece
        // made only of blanks is taken, so /e.vmpx stays out of the result.
        key.SetString("HistoryOpenedFiles", ";;/a.vmpx;/b.vmpx; /c.vmpx;;/d.vmpx;   ;/e.vmpx");
    }
    COptions options;
    COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
    EXPECT_EQ(generic->recentProjects, (QStringList{"/a.vmpx", "/b.vmpx", "/c.vmpx", "/d.vmpx"}));
}

TEST_F(OptionsFixture, UnusableOutputFolderFallsBack)
{
    // A plain file stands where a parent folder would be needed, so "file-not-folder/videos"
    // cannot be created and loading has to fall back.
    ASSERT_TRUE(writeTestFile(home.file("file-not-folder"), "x"));
    {
        DualRegistryKey key;
        openProductKey(key);
        key.SetString("OutputFolder", home.file("file-not-folder/videos"));
    }
    COptions options;
    COptionsGroupLock<CGenericOptions> generic(options.GetGenericOptions());
    EXPECT_EQ(generic->outputFolder, GetDefaultDocumentsFolder());
}

TEST_F(OptionsFixture, WatermarkAndSnapshotDefaults)
{
    struct Case { int dpi; const char* folder; };
    // The folder name is the scale in percent: 120 / 96 gives 125. At 240 DPI the scale would be
    // 250, but the picture still comes from "200".
    for (const Case c : {Case{96, "100"}, Case{120, "125"}, Case{144, "150"}, Case{192, "200"}, Case{240, "200"}}) {
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(GetDefaultWatermarkPicture(),
                  home.file(QStringLiteral("prog/theme/Dark/%1/Watermark_Opacity_Demo.png").arg(c.folder)));
    }
    CDpiHelper::SetDpiForTesting(96, 96);

    // A stored picture that is gone is replaced by the default at load.
    {
        DualRegistryKey key;
        openProductKey(key);
        key.SetString("WatermarkPath", home.file("gone.png"));
    }
    CWatermarkOptions watermark(kProductSubKey);
    // Any non-null pointer will do, as the test only checks that Load drops the cached picture.
    watermark.cachedPicture = std::make_shared<int>(1);
    watermark.Load();
    EXPECT_EQ(watermark.picturePath, GetDefaultWatermarkPicture());
    EXPECT_FALSE(watermark.cachedPicture);

    CSnapshotOptions snapshot(kProductSubKey);
    snapshot.Load();
    // All three values are moved away from their defaults, so what SetDefaults restores and what
    // it leaves alone can be told apart.
    snapshot.showMessage = 0;
    snapshot.addToMediaBin = 0;
    snapshot.folder = "/elsewhere";
    snapshot.SetDefaults();
    EXPECT_EQ(snapshot.showMessage, 0); // the user's answer survives a reset
    EXPECT_EQ(snapshot.addToMediaBin, 1);
    EXPECT_EQ(snapshot.folder, GetDefaultSnapshotFolder());
}
