#include "capture/FrameOverlays.h"
#include "capture/FramePool.h"
#include "capture/TempVideoName.h"
#include "capture/X11Screen.h"
#include "capture/YuvFrameQueue.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <set>

namespace {

using namespace vorcap;

TEST(FrameRate, IntervalsAndBalancing)
{
    const std::pair<int, unsigned> nominal[] = {{120, 8}, {60, 16}, {30, 33}, {15, 66}, {10, 100}, {1, 1000},
                                                {0, 33},  {-5, 33}};
    for (auto [fps, ms] : nominal)
        EXPECT_EQ(NominalFrameInterval(fps), ms) << fps;

    struct Level {
        int length, last, level;
    };
    const Level levels[] = {{0, 0, 1},   {9, 3, 1},   {10, 9, 16},  {10, 8, 2},  {19, 18, 16},
                            {19, 10, 2}, {20, 19, 4}, {39, 38, 4}, {40, 39, 8}, {50, 49, 8}};
    for (const Level& l : levels)
        EXPECT_EQ(QueueWarningLevel(l.length, l.last), l.level) << l.length << " after " << l.last;

    struct Step {
        unsigned current, nominal;
        int level;
        unsigned next;
    };
    const Step steps[] = {{10, 8, 1, 8},   {40, 8, 1, 25}, {8, 8, 1, 8},   {33, 33, 2, 35},
                          {33, 33, 4, 43}, {33, 33, 8, 63}, {50, 33, 16, 50}, {20, 8, 1, 8}};
    for (const Step& s : steps)
        EXPECT_EQ(BalancedFrameInterval(s.current, s.nominal, s.level), s.next) << s.current << " level " << s.level;
}

// Each slot is free or carried by one frame; a full pool refuses, a slot
// given twice is kept once, and the file goes with the pool.
TEST(FramePool, SlotsFileAndLimits)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // A leftover of an earlier run is replaced.
    ASSERT_TRUE(QFile(dir.filePath(CFramePool::kFileName)).open(QIODevice::WriteOnly));
    CFramePool pool;
    ASSERT_TRUE(pool.Create(folder, 64 * 4));
    const QFileInfo file(dir.filePath(CFramePool::kFileName));
    EXPECT_EQ(file.size(), 50 * 64 * 4);
    struct stat st {};
    ASSERT_EQ(::stat(file.filePath().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may read the frames";

    std::vector<Frame> taken(50);
    std::set<std::uint8_t*> pixels;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(pool.Take(&taken[i]));
        EXPECT_EQ(taken[i].id, i);
        EXPECT_FALSE(taken[i].owned);
        pixels.insert(taken[i].pixels);
        std::memset(taken[i].pixels, i, taken[i].size); // every slot is writable in full
    }
    EXPECT_EQ(pixels.size(), 50u);
    Frame none;
    EXPECT_FALSE(pool.Take(&none)) << "a full pool gives no slot";
    pool.Give(7);
    pool.Give(7);
    pool.Give(99);
    EXPECT_EQ(pool.FreeCount(), 1);
    ASSERT_TRUE(pool.Take(&none));
    EXPECT_EQ(none.id, 7);
    // The slot given back last is taken first, so few slots go round.
    for (int slot : {3, 9, 4})
        pool.Give(slot);
    for (int slot : {4, 9, 3}) {
        ASSERT_TRUE(pool.Take(&none));
        EXPECT_EQ(none.id, slot);
    }

    EXPECT_TRUE(pool.Close());
    EXPECT_FALSE(QFile::exists(dir.filePath(CFramePool::kFileName)));
    EXPECT_FALSE(pool.Take(&none));

    // Too big for one mapping, or nowhere to put it: no pool, no file.
    EXPECT_FALSE(pool.Create(folder, 100u * 1024 * 1024));
    EXPECT_FALSE(pool.Create(folder + "/missing", 64));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The pool the server shares is a memory file: what a slot holds is what
// another mapping of the descriptor reads, in both directions, and no file
// is left in any folder.
TEST(FramePool, InMemoryPoolIsTheDescriptorsPages)
{
    const std::uint32_t frameSize = 1920 * 1080 * 4;
    CFramePool pool;
    ASSERT_TRUE(pool.CreateInMemory(frameSize));
    EXPECT_TRUE(pool.Path().empty());
    ASSERT_GE(pool.Descriptor(), 0);
    ASSERT_EQ(pool.Bytes(), std::size_t(frameSize) * CFramePool::kSlots);
    void* other = ::mmap(nullptr, pool.Bytes(), PROT_READ | PROT_WRITE, MAP_SHARED, pool.Descriptor(), 0);
    ASSERT_NE(other, MAP_FAILED);
    auto* seen = static_cast<std::uint8_t*>(other);
    std::vector<Frame> taken(CFramePool::kSlots);
    for (Frame& f : taken) {
        ASSERT_TRUE(pool.Take(&f));
        ASSERT_EQ(f.pixels, pool.Memory() + std::size_t(f.id) * frameSize);
        f.pixels[0] = std::uint8_t(f.id);
        f.pixels[frameSize - 1] = std::uint8_t(f.id + 1);
    }
    for (const Frame& f : taken) {
        EXPECT_EQ(seen[std::size_t(f.id) * frameSize], std::uint8_t(f.id));
        EXPECT_EQ(seen[std::size_t(f.id) * frameSize + frameSize - 1], std::uint8_t(f.id + 1));
    }
    seen[7 * std::size_t(frameSize) + 5] = 0xAB; // as the server writes
    EXPECT_EQ(taken[7].pixels[5], 0xAB);
    ::munmap(other, pool.Bytes());
    EXPECT_TRUE(pool.Close());
    EXPECT_EQ(pool.Descriptor(), -1);
    EXPECT_FALSE(pool.CreateInMemory(100u * 1024 * 1024)) << "too big for one mapping";
}

// Slots of large frames are readied after Create returns: a Take waits for
// them in order, and a close in the middle of it stops the readying, joins
// and leaves no file.
TEST(FramePool, SlotsReadiedWhileTheRecordingStarts)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::uint32_t frameSize = 1920 * 1080 * 4 + 100; // not a whole number of pages
    CFramePool pool;
    ASSERT_TRUE(pool.Create(folder, frameSize));
    EXPECT_GE(pool.FreeCount(), CFramePool::kSlotsReadyAtOnce);
    std::vector<Frame> taken(8);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(pool.Take(&taken[i]));
        EXPECT_EQ(taken[i].id, i);
        std::memset(taken[i].pixels, 0x40 + i, frameSize);
    }
    // Readying the neighbours never touched a frame already written.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(taken[i].pixels[0], 0x40 + i) << i;
        EXPECT_EQ(taken[i].pixels[frameSize - 1], 0x40 + i) << i;
    }
    EXPECT_TRUE(pool.Close());
    EXPECT_FALSE(QFile::exists(dir.filePath(CFramePool::kFileName)));

    ASSERT_TRUE(pool.Create(folder, frameSize));
    EXPECT_TRUE(pool.Close()) << "closed while its slots are still readied";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(FrameQueue, KeepsOrderAndReportsGrowth)
{
    CFrameQueue q;
    int level = 0;
    for (int i = 0; i < 10; ++i) {
        Frame f;
        f.id = i;
        level = q.EnqueueFrame(f);
    }
    EXPECT_EQ(level, LevelBalanced) << "10 after 9";
    Frame f;
    ASSERT_TRUE(q.TakeFront(&f));
    EXPECT_EQ(f.id, 0);
    EXPECT_EQ(q.Length(), 9);
}

// The converted frames' queue: its capacity is what its byte bound holds
// (between 2 and 50 frames), its buffers are made only as they are first
// needed, and an encoder that takes nothing finds every frame up to the
// bound, in order, and none past it.
TEST(YuvFrameQueue, HoldsFramesUpToItsByteBound)
{
    struct Case {
        int w, h;
        std::size_t bound;
        std::size_t frameBytes;
        int capacity;
    };
    const Case cases[] = {
        {3840, 2160, std::size_t(256) << 20, 3840 * 2160 * 3 / 2, 21},
        {1920, 1080, std::size_t(256) << 20, 1920 * 1080 * 3 / 2, 50},
        {3840, 2160, std::size_t(1) << 20, 3840 * 2160 * 3 / 2, 2},
        {33, 17, 10 * 867, 33 * 17 + 2 * 17 * 9, 10},
    };
    for (const Case& c : cases) {
        CYuvFrameQueue q;
        ASSERT_TRUE(q.Open(c.w, c.h, c.bound));
        EXPECT_EQ(q.FrameBytes(), c.frameBytes) << c.w;
        EXPECT_EQ(q.Capacity(), c.capacity) << c.w;
        EXPECT_EQ(q.BytesHeld(), 0u) << "nothing is made before it is needed";
    }

    CYuvFrameQueue q;
    ASSERT_TRUE(q.Open(33, 17, 10 * 867));
    std::vector<YuvFrame*> taken;
    for (int i = 0; i < 10; ++i) {
        YuvFrame* f = q.Acquire();
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->strides[0], 33);
        EXPECT_EQ(f->strides[1], 17);
        EXPECT_EQ(f->planes[1], f->planes[0] + 33 * 17);
        EXPECT_EQ(f->planes[2], f->planes[1] + 17 * 9);
        // Every byte of the planes can be written.
        std::memset(f->planes[0], i, 867);
        f->stampMs = i;
        EXPECT_EQ(q.Push(f), i + 1);
    }
    EXPECT_EQ(q.Acquire(), nullptr) << "the bound is reached";
    EXPECT_EQ(q.BytesHeld(), 10u * 867);
    for (int i = 0; i < 10; ++i) {
        YuvFrame* f = q.Pop();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->stampMs, i) << "in order";
        EXPECT_EQ(f->planes[2][17 * 9 - 1], std::uint8_t(i)) << "each frame its own buffer";
        q.Release(f);
        EXPECT_EQ(q.Acquire(), f) << "a buffer given back is taken again";
        q.Release(f);
    }
    EXPECT_EQ(q.Pop(), nullptr);
    EXPECT_EQ(q.WaitPop(std::chrono::milliseconds(1)), nullptr);
    EXPECT_EQ(q.BytesHeld(), 10u * 867) << "no buffer is made twice";
    EXPECT_FALSE(q.Open(0, 10, 1000));
    EXPECT_EQ(q.Acquire(), nullptr);
}

TEST(TempVideoName, NeverReplacesAFile)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string first = MakeTempVideoFile(folder, "20200705_0903_07", "mp4");
    EXPECT_EQ(first, folder + "/~temp-20200705_0903_07.mp4");
    {
        QFile f(QString::fromStdString(first));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier session");
    }
    const std::string second = MakeTempVideoFile(folder, "20200705_0903_07", "mp4");
    EXPECT_EQ(second, folder + "/~temp-20200705_0903_07-1.mp4");
    EXPECT_EQ(MakeTempVideoFile(folder, "20200705_0903_07", "avi"), folder + "/~temp-20200705_0903_07.avi");
    QFile f(QString::fromStdString(first));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "earlier session");
    EXPECT_EQ(MakeTempVideoFile(folder + "/missing", "x", "mp4"), "");
}

// The pointer's premultiplied pixels are made straight, then blended; a
// picture half outside the frame shows only its inside part, in place.
TEST(FrameBlend, PointerAndClipping)
{
    EXPECT_EQ(Unpremultiply(0x80400000), 0x80800000u);
    EXPECT_EQ(Unpremultiply(0xFF123456), 0xFF123456u);
    EXPECT_EQ(Unpremultiply(0x00FFFFFF), 0u);
    EXPECT_EQ(BlendChannel(0, 255, 255), 255);
    EXPECT_EQ(BlendChannel(200, 0, 0), 200);
    EXPECT_EQ(BlendChannel(0, 255, 128), 128);

    std::vector<std::uint32_t> frame(4 * 4, 0xFF000000);
    const std::vector<std::uint32_t> picture{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF};
    BlendPicture(reinterpret_cast<std::uint8_t*>(frame.data()), 4, 4, picture.data(), 2, 2, 2, -1, 3);
    EXPECT_EQ(frame[3 * 4 + 0], 0xFF00FF00u) << "the picture's top-right lands at (0, 3)";
    for (int i = 0; i < 16; ++i)
        if (i != 12) {
            EXPECT_EQ(frame[i], 0xFF000000u) << i;
        }

    std::vector<std::uint32_t> half(1, 0xFF000000);
    const std::uint32_t white = 0xFFFFFFFF;
    BlendPicture(reinterpret_cast<std::uint8_t*>(half.data()), 1, 1, &white, 1, 1, 1, 0, 0, 50);
    EXPECT_EQ(half[0], 0xFF7F7F7Fu) << "opacity scales the alpha";
}

FontRecord dejaVu(int pixels)
{
    FontRecord f;
    f.height = -pixels;
    f.setFaceName(QStringLiteral("DejaVu Sans"));
    return f;
}

// An opaque text box shows its back colour and is one letter wider than the
// text; a transparent one leaves the frame where no text is.
TEST(FrameOverlays, TextBoxes)
{
    const QImage opaque = RenderTextOverlay(QStringLiteral("Hi"), dejaVu(20), 0x0000FF, 0xFF0000, false, false);
    const QImage clear = RenderTextOverlay(QStringLiteral("Hi"), dejaVu(20), 0x0000FF, 0xFF0000, true, false);
    ASSERT_FALSE(opaque.isNull());
    EXPECT_EQ(opaque.size(), clear.size());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const QFontMetrics fm(font);
    EXPECT_EQ(opaque.width(), fm.horizontalAdvance(QStringLiteral("Hi")) + fm.horizontalAdvance(QLatin1Char('A')))
        << "the box holds one more letter";
    EXPECT_EQ(opaque.height(), fm.height());
    EXPECT_EQ(opaque.pixel(opaque.width() - 1, 0), 0xFF0000FFu) << "back colour 0x00BBGGRR is blue";

    std::vector<std::uint32_t> frame(100 * 40, 0xFF000000);
    auto* px = reinterpret_cast<std::uint8_t*>(frame.data());
    BlendOverlayIntoFrame(px, 100, 40, clear, {0, 0});
    EXPECT_EQ(frame[clear.width() - 1], 0xFF000000u) << "no box behind a transparent text";
    int red = 0;
    for (std::uint32_t p : frame)
        red += (p & 0x00FF0000) > 0x00800000;
    EXPECT_GT(red, 10) << "the text colour 0x0000FF is red";
    BlendOverlayIntoFrame(px, 100, 40, opaque, {90, 30});
    EXPECT_EQ(frame[39 * 100 + 99], 0xFF0000FFu) << "a box past the edge draws its inside part";
}

} // namespace

namespace {

// A watermark larger than the frame at the bottom-right is clipped at the
// frame's left and top edges and blended with its opacity.
TEST(FrameOverlays, WatermarkClipsAndFades)
{
    std::vector<std::uint32_t> pixels(40 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            pixels[y * 40 + x] = 0xFF000000u | std::uint32_t(x * 6) << 8 | std::uint32_t(y * 6);
    RecordPicture picture{40, 40, 160, reinterpret_cast<std::uint8_t*>(pixels.data())};
    RecordingSettings settings{};
    settings.WatermarkEnabled = 1;
    settings.WatermarkPosition = 9;
    settings.WatermarkImage = &picture;
    for (int opacity : {100, 0}) {
        settings.WatermarkOpacity = opacity;
        FrameOverlays overlays(&settings);
        std::vector<std::uint32_t> frame(32 * 32, 0xFF000000);
        overlays.Draw(reinterpret_cast<std::uint8_t*>(frame.data()), 32, 32);
        // Origin (32 - 40 - 5, 32 - 40 - 5) = (-13, -13).
        EXPECT_EQ(frame[0], opacity ? pixels[13 * 40 + 13] : 0xFF000000u) << opacity;
        EXPECT_EQ(frame[26 * 32 + 26], opacity ? pixels[39 * 40 + 39] : 0xFF000000u) << opacity;
        EXPECT_EQ(frame[27 * 32 + 27], 0xFF000000u) << "the 5-pixel margin stays";
    }
}

// With every overlay at its default place, the centre, the caption, the
// time stamp and the watermark are stacked one below the other: each keeps
// its own colour and none covers another.
TEST(FrameOverlays, OverlaysAtOnePlaceAreStackedNotDrawnOverEachOther)
{
    std::vector<std::uint32_t> green(30 * 12, 0xFF00FF00u);
    RecordPicture picture{30, 12, 120, reinterpret_cast<std::uint8_t*>(green.data())};
    RecordingSettings settings{};
    settings.CaptionEnabled = 1;
    char16_t caption[] = u"Caption";
    settings.CaptionText = caption;
    settings.CaptionFont = dejaVu(14);
    settings.CaptionTextColor = 0xFFFFFF;
    settings.CaptionBackColor = 0x0000FF; // red box
    settings.TimeStampEnabled = 1;
    settings.TimeStampFont = dejaVu(14);
    settings.TimeStampTextColor = 0xFFFFFF;
    settings.TimeStampBackColor = 0xFF0000; // blue box
    settings.WatermarkEnabled = 1;
    settings.WatermarkImage = &picture;
    settings.WatermarkOpacity = 100;
    settings.CaptionPosition = settings.TimeStampPosition = settings.WatermarkPosition = 5;
    constexpr int W = 320, H = 200;
    std::vector<std::uint32_t> frame(W * H, 0xFF000000);
    FrameOverlays overlays(&settings);
    overlays.Draw(reinterpret_cast<std::uint8_t*>(frame.data()), W, H);
    // The rows each colour covers, down the frame.
    auto rowsOf = [&](std::uint32_t colour) {
        int first = -1, last = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (frame[size_t(y * W + x)] == colour) {
                    first = first < 0 ? y : first;
                    last = y;
                }
        return std::pair{first, last};
    };
    const auto red = rowsOf(0xFFFF0000u), blue = rowsOf(0xFF0000FFu), wm = rowsOf(0xFF00FF00u);
    ASSERT_GE(red.first, 0);
    ASSERT_GE(blue.first, 0);
    ASSERT_GE(wm.first, 0);
    EXPECT_LT(red.second, blue.first) << "the time stamp lies below the caption";
    EXPECT_LT(blue.second, wm.first) << "the watermark lies below the time stamp";
    EXPECT_EQ(wm.second - wm.first + 1, 12) << "the watermark is whole";
    // The stack as a whole is centred.
    EXPECT_NEAR((red.first + wm.second) / 2.0, H / 2.0, 1.0);
}

// The three overlays stacked at one code in a region too small for the
// stack: the caption and the time stamp stay whole inside the frame, the
// watermark below them is whole when the stack fits without its margins and
// cut at the frame's bottom when it does not fit at all.
TEST(FrameOverlays, AStackTallerThanTheRegionKeepsItsTopInTheFrame)
{
    constexpr int W = 160, H = 74;
    const int textH = RenderTextOverlay(QStringLiteral("Caption"), dejaVu(14), 0, 0, false, false).height();
    ASSERT_GT(textH, 0);
    struct Case {
        int code;
        int watermarkH;
        bool whole;
    };
    // Caption, stamp and the two 5-pixel gaps take 2 * textH + 10 rows.
    const int room = H - 2 * textH - 10;
    const Case cases[] = {{9, room, true}, {9, room + 10, false}, {6, room, true},
                          {6, room + 10, false}, {3, room, true}, {3, room + 10, false}};
    for (const Case& c : cases) {
        std::vector<std::uint32_t> green(std::size_t(30 * c.watermarkH), 0xFF00FF00u);
        RecordPicture picture{30, c.watermarkH, 120, reinterpret_cast<std::uint8_t*>(green.data())};
        RecordingSettings settings{};
        settings.CaptionEnabled = 1;
        char16_t caption[] = u"Caption";
        settings.CaptionText = caption;
        settings.CaptionFont = dejaVu(14);
        // Each text in its box's colour, so the boxes are solid.
        settings.CaptionBackColor = settings.CaptionTextColor = 0x0000FF; // red
        settings.TimeStampEnabled = 1;
        settings.TimeStampFont = dejaVu(14);
        settings.TimeStampBackColor = settings.TimeStampTextColor = 0xFF0000; // blue
        settings.WatermarkEnabled = 1;
        settings.WatermarkImage = &picture;
        settings.WatermarkOpacity = 100;
        settings.CaptionPosition = settings.TimeStampPosition = settings.WatermarkPosition = c.code;
        std::vector<std::uint32_t> frame(W * H, 0xFF000000);
        FrameOverlays overlays(&settings);
        overlays.Draw(reinterpret_cast<std::uint8_t*>(frame.data()), W, H);
        // The rows in which a colour fills a run of 20 pixels.
        auto rowsOf = [&](std::uint32_t colour) {
            int first = -1, last = -1;
            for (int y = 0; y < H; ++y) {
                int run = 0, best = 0;
                for (int x = 0; x < W; ++x) {
                    run = frame[std::size_t(y * W + x)] == colour ? run + 1 : 0;
                    best = std::max(best, run);
                }
                if (best >= 20) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
            return std::pair{first, last};
        };
        const auto red = rowsOf(0xFFFF0000u), blue = rowsOf(0xFF0000FFu), wm = rowsOf(0xFF00FF00u);
        const std::string at = "code " + std::to_string(c.code) + ", watermark " + std::to_string(c.watermarkH);
        EXPECT_EQ(red.first, 0) << at << ": the caption starts at the top edge";
        EXPECT_EQ(red.second, textH - 1) << at << ": the caption is whole";
        EXPECT_EQ(blue.first, textH + 5) << at;
        EXPECT_EQ(blue.second, 2 * textH + 4) << at << ": the time stamp is whole";
        EXPECT_EQ(wm.first, 2 * textH + 10) << at;
        EXPECT_EQ(wm.second, H - 1) << at;
        if (c.whole) {
            EXPECT_EQ(wm.second - wm.first + 1, c.watermarkH) << at << ": the watermark is whole";
        }
    }
}

} // namespace

namespace {

} // namespace
