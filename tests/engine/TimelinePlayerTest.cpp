#include "MediaFixtures.h"
#include "PlayerFixtures.h"

#include "engine/CellPictureDecoder.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEPlayer.h"
#include "engine/PlayingPlayers.h"
#include "engine/TimelineAudioMixer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <cmath>
#include <cstring>
#include <thread>

using namespace KerboVE;
using playerfixtures::CellSpec;
using playerfixtures::makeOption;

namespace {

QString clip640at30()
{
    return fixtures::make("p640.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=3", "-f", "lavfi",
                                       "-i", "sine=frequency=330:sample_rate=44100:duration=3", "-ac", "2", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a",
                                       "aac", "-shortest"});
}

// Another picture alike, key frames at 0, 1 and 2 s.
QString otherClip640at30()
{
    return fixtures::make("after-cut.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=3,hue=h=120",
                                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt",
                                            "yuv420p"});
}

// A player whose video frames are reckoned to cost at least `frameCost`
// (a slow machine), with the composition open.
KerboVERef<KerboVEPlayer> playerCosting(std::chrono::milliseconds frameCost, KerboVELayerPlayOption* option)
{
    TimelinePlayerTimes times;
    times.leastFrameCost = frameCost;
    auto player = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer({}, times));
    EXPECT_TRUE(player->OpenComposition(option));
    return player;
}

// Whether the record's one picture is the cell's frame of the clip at the
// record's time.
void expectFrameOf(const KerboVEPlayRecord& rec, const QString& clip, const KerboVECell& cell)
{
    ASSERT_EQ(rec.samples.size(), 1u);
    ASSERT_TRUE(rec.samples[0]);
    int w = 0, h = 0;
    const auto ref = fixtures::referenceFrame(clip, cell.SourceTimeAt(rec.time) + 2e-5, &w, &h);
    EXPECT_GE(fixtures::psnr(*rec.samples[0], ref), 40.0) << "at " << rec.time;
}

QString clip1080at2997()
{
    return fixtures::make("p1080.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30000/1001", "-frames:v",
                                        "8", "-c:v", "libx264", "-preset", "ultrafast", "-g", "4", "-pix_fmt",
                                        "yuv420p"});
}

QString silentClip()
{
    return fixtures::make("silent25.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v",
                                           "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
}

QString greyMask()
{
    return fixtures::make("mask.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-vf",
                                       "format=gray", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                       "yuv420p"});
}

KerboVERef<KerboVEPlayer> openPlayer(KerboVELayerPlayOption* option)
{
    auto player = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer());
    EXPECT_TRUE(player->OpenComposition(option));
    return player;
}

// A picture turned a quarter clockwise, top-down BGRA.
std::vector<uint8_t> timelineTurnedClockwise(const std::vector<uint8_t>& src, int w, int h)
{
    std::vector<uint8_t> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&out[(size_t(x) * h + (h - 1 - y)) * 4], &src[(size_t(y) * w + x) * 4], 4);
    return out;
}

} // namespace

struct PictureCase {
    const char* name;
    QString (*clip)();
    double fps;
    CellSpec cell;
    double seekTo;
};

TEST(TimelinePlayer, FramesFollowTheSeekAndShowTheCellsSourceFrames)
{
    const PictureCase cases[] = {
        {"640x360 at 30", clip640at30, 30, {{}, 0, 3}, 0},
        {"1080p at 29.97", clip1080at2997, 30000.0 / 1001, {{}, 0, 8 * 1001.0 / 30000}, 0},
        {"25 fps into 30, mid-GOP", fixtures::cfrWithSound, 30, {{}, 0, 2}, 0.7},
        {"variable rate", fixtures::vfr, 25, {{}, 0, 2}, 0.1},
        {"trimmed, later on the timeline", clip640at30, 30, {{}, 1.0, 1.5, 0.8}, 1.2},
        {"double speed", clip640at30, 25, {{}, 0, 1.4, 0.2, 2.0}, 0.3},
        {"freeze frame", fixtures::cfrWithSound, 25, {{}, 0, 2, 0, 1, CellMediaType::PictureAndSound, 0, {{0.4, 0.5}}}, 0.2},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CellSpec spec = c.cell;
        spec.path = c.clip();
        ASSERT_FALSE(spec.path.isEmpty());
        auto option = makeOption({{spec}}, c.fps);
        auto player = openPlayer(option.get());
        ASSERT_TRUE(player->Seek(c.seekTo));
        auto cell = option->GetLayers()[0]->GetCells()[0];
        for (int k = 0; k < 8; ++k) {
            KerboVEPlayRecord rec;
            const double t = c.seekTo + double(k) / c.fps;
            if (t >= spec.begin + spec.duration - 1e-6)
                break;
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
            EXPECT_EQ(rec.time, t) << k; // from the count, exactly
            ASSERT_EQ(rec.samples.size(), 1u);
            ASSERT_TRUE(rec.samples[0]) << k;
            const KerboVEMediaSample& s = *rec.samples[0];
            EXPECT_EQ(s.GetPixelFormat(), PixelFormat::BGRA32);
            EXPECT_TRUE(s.IsBottomUp());
            int w = 0, h = 0;
            // The reference lists its times rounded to microseconds.
            const auto ref = fixtures::referenceFrame(spec.path, cell->SourceTimeAt(t) + 2e-5, &w, &h);
            ASSERT_EQ(s.GetWidth(), w);
            ASSERT_EQ(s.GetHeight(), h);
            EXPECT_GE(fixtures::psnr(s, ref), 40.0) << "frame " << k << " at " << t;
        }
    }
}

TEST(TimelinePlayer, StillPicturesMasksTurnsAndMissingFiles)
{
    const QString clip = fixtures::cfrWithSound(); // 160x120
    CellSpec still{fixtures::stillPicture(), 0, 2, 0, 1, CellMediaType::StillPicture};
    CellSpec masked{clip, 0, 2};
    masked.maskPath = greyMask();
    CellSpec turned{clip, 0, 2};
    turned.rotation = 90;
    CellSpec missing{QStringLiteral("/nonexistent/clip.mp4"), 0, 2};
    CellSpec later{clip, 1.0, 1.0};
    auto option = makeOption({{still}, {masked}, {turned}, {missing}, {later}}, 25);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0.4));
    KerboVEPlayRecord rec;
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    ASSERT_EQ(rec.samples.size(), 5u);
    ASSERT_EQ(rec.masks.size(), 5u);

    ASSERT_TRUE(rec.samples[0]);
    int w = 0, h = 0;
    EXPECT_GE(fixtures::psnr(*rec.samples[0], fixtures::referenceFrame(still.path, 0, &w, &h)), 40.0);

    ASSERT_TRUE(rec.samples[1]);
    ASSERT_TRUE(rec.masks[1]);
    EXPECT_EQ(rec.masks[1]->GetBitsPerPixel(), 8);
    EXPECT_EQ(rec.masks[1]->GetPixelFormat(), PixelFormat::Gray8);
    EXPECT_FALSE(rec.masks[0]);

    ASSERT_TRUE(rec.samples[2]);
    EXPECT_EQ(rec.samples[2]->GetWidth(), 120);
    EXPECT_EQ(rec.samples[2]->GetHeight(), 160);
    const auto ref = fixtures::referenceFrame(clip, 0.4 + 1e-7, &w, &h);
    EXPECT_GE(fixtures::psnr(*rec.samples[2], timelineTurnedClockwise(ref, w, h)), 40.0);

    EXPECT_FALSE(rec.samples[3]); // missing file: nothing, and the frame goes on
    EXPECT_FALSE(rec.samples[4]); // the layer shows nothing yet
    EXPECT_EQ(rec.missing, 1) << "the missing file's layer is drawn empty; the one with nothing yet is not";

    ASSERT_TRUE(player->Seek(1.2));
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    EXPECT_TRUE(rec.samples[4]);
    EXPECT_FALSE(rec.samples[3]);
    EXPECT_EQ(rec.missing, 1);
}

namespace {

// How many of this process's open files are the file.
// Whether `done` holds within ten seconds.
bool becomes(const std::function<bool()>& done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return done();
}

int openCopiesOf(const QString& path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == wanted)
            ++n;
    return n;
}

// The kernel's own open and close events of a file, in every process:
// the runs of time it was open in all, none missed however short.
class OpenRuns {
public:
    explicit OpenRuns(const QString& path)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ < 0 ? -1
                         : inotify_add_watch(fd_, QFile::encodeName(path).constData(),
                                             IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
    {
    }
    ~OpenRuns()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenRuns(const OpenRuns&) = delete;
    OpenRuns& operator=(const OpenRuns&) = delete;
    bool Watching() const { return watch_ >= 0; }
    // Counts from here: a run goes on if the file is open now.
    void Restart()
    {
        read();
        runs_ = open_ > 0 ? 1 : 0;
    }
    int Runs()
    {
        read();
        return runs_;
    }
    bool Overflowed() const { return overflowed_; }

private:
    void read()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->mask & IN_Q_OVERFLOW)
                    overflowed_ = true;
                if ((e->mask & IN_OPEN) && open_++ == 0)
                    ++runs_;
                if ((e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && open_ > 0)
                    --open_;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }
    int fd_;
    int watch_;
    int open_ = 0;
    int runs_ = 0;
    bool overflowed_ = false;
};

} // namespace

TEST(TimelinePlayer, TheClipAfterACutIsOpenedAndDecodedBeforeTheCut)
{
    // The layer's decoding is held half a second before the cut (it runs
    // only a few frames ahead of the caller): whatever opens the next
    // clip's file meanwhile is the player's preroll.
    const QString first = clip640at30();
    const QString other = otherClip640at30();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char* name;
        QString next;
        double sourceBegin; // of the clip after the cut
        int opened;         // copies of its file open before the cut
    };
    const Case cases[] = {
        {"another file", other, 1.5, 1},
        {"the same file further on", first, 2.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto option = makeOption({{CellSpec{first, 0, 1.0, 0}, CellSpec{c.next, 1.0, 1.0, c.sourceBegin}}}, 30);
        auto player = openPlayer(option.get());
        ASSERT_TRUE(player->Seek(0));
        KerboVEPlayRecord rec;
        for (int k = 0; k < 15; ++k)
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        ASSERT_LT(rec.time, 0.5);
        bool opened = false;
        for (int i = 0; i < 400 && !opened; ++i) {
            opened = openCopiesOf(c.next) >= c.opened;
            if (!opened)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(opened) << "the next clip's file was not opened before the cut";
        // Through the cut, the next clip's frames from its source begin.
        auto cell = option->GetLayers()[0]->GetCells()[1];
        for (int k = 15; k < 40; ++k) {
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
            if (rec.time < 1.0)
                continue;
            ASSERT_EQ(rec.samples.size(), 1u);
            ASSERT_TRUE(rec.samples[0]) << k;
            int w = 0, h = 0;
            const auto ref = fixtures::referenceFrame(c.next, cell->SourceTimeAt(rec.time) + 2e-5, &w, &h);
            ASSERT_EQ(rec.samples[0]->GetWidth(), w);
            EXPECT_GE(fixtures::psnr(*rec.samples[0], ref), 40.0) << "frame " << k << " at " << rec.time;
        }
        player->Close();
    }
}

// Where the frames from the key frame before a cut would not be decoded
// before the play reaches the cut, the play enters the cut at its first key
// frame inside it: the frames before that are left out undecoded, as a
// skip leaves them, rather than decoded only to come too late.
TEST(TimelinePlayer, ACutThatCannotBeDecodedToInTimeIsEnteredAtItsKeyFrame)
{
    const QString first = clip640at30();
    const QString other = otherClip640at30();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char* name;
        std::chrono::milliseconds frameCost; // a slow machine's, or what the decodes take
        double sourceBegin, duration;        // of the cut at 1.0 s (key frames at 0, 1 and 2 s)
        double comes;                        // the first frame of it that comes
    };
    const Case cases[] = {
        {"a machine that keeps up", std::chrono::milliseconds(0), 0.5, 1.5, 1.0},
        {"a slow machine", std::chrono::milliseconds(200), 0.5, 1.5, 1.5},
        {"a slow machine, a cut on its key frame", std::chrono::milliseconds(200), 1.0, 1.5, 1.0},
        {"a slow machine, no key frame inside the cut", std::chrono::milliseconds(200), 0.5, 0.4, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto option = makeOption({{CellSpec{first, 0, 1.0, 0}, CellSpec{other, 1.0, c.duration, c.sourceBegin}}}, 30);
        auto player = playerCosting(c.frameCost, option.get());
        ASSERT_TRUE(player->Seek(0));
        KerboVEPlayRecord rec;
        // Half a second before the cut, with its clip opened ahead.
        for (int k = 0; k < 15; ++k)
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        ASSERT_TRUE(becomes([&] { return player->DecodingSettled(); }));
        auto cell = option->GetLayers()[0]->GetCells()[1];
        double before = rec.time;
        for (int k = 15; k < 40 && before < 1.0; ++k) {
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
            if (rec.time > 1.0 - 1e-6) {
                EXPECT_NEAR(rec.time, c.comes, 1e-6) << "after " << before;
                EXPECT_NEAR(before, 29.0 / 30, 1e-6) << "the frames before the cut all come";
            } else {
                EXPECT_NEAR(rec.time, before + 1.0 / 30, 1e-6);
            }
            before = rec.time;
        }
        ASSERT_GE(rec.time, 1.0);
        // The frame shows the clip there, and the frames after it follow.
        for (int k = 0; k < 3; ++k) {
            if (k > 0) {
                ASSERT_TRUE(player->NextVideoFrame(&rec));
                EXPECT_NEAR(rec.time, c.comes + k / 30.0, 1e-6);
            }
            expectFrameOf(rec, other, *cell);
        }
        player->Close();
    }
}

// A skip into a cut its preroll never opened, the next key frame unknown:
// a layer that decodes slower than the play shows enters the cut at the
// key frame after the skip's frame rather than decode up to that frame from
// the key frame before it; one that keeps up shows the frame asked for.
TEST(TimelinePlayer, ASkipIntoACutNotOpenedAheadGoesOnToItsKeyFrameWhereTheLayerCannotKeepUp)
{
    const QString first = clip640at30();
    const QString other = otherClip640at30();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char* name;
        std::chrono::milliseconds frameCost;
        double comes; // the timeline time of the frame after the skip to 2.6 s
    };
    const Case cases[] = {
        {"a layer that keeps up", std::chrono::milliseconds(0), 2.6},
        {"a layer that cannot", std::chrono::milliseconds(200), 3.2}, // the other clip's key frame at 1 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut at 2.5 s shows the other clip from 0.3 s on.
        auto option = makeOption({{CellSpec{first, 0, 2.5, 0}, CellSpec{other, 2.5, 2.5, 0.3}}}, 30);
        auto player = playerCosting(c.frameCost, option.get());
        ASSERT_TRUE(player->Seek(0));
        KerboVEPlayRecord rec;
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        ASSERT_TRUE(becomes([&] { return player->DecodingSettled(); }));
        EXPECT_EQ(player->SkipVideoFramesBefore(2.6), 78 - 4);
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        EXPECT_NEAR(rec.time, c.comes, 1e-6);
        expectFrameOf(rec, other, *option->GetLayers()[0]->GetCells()[1]);
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        EXPECT_NEAR(rec.time, c.comes + 1.0 / 30, 1e-6);
        player->Close();
    }
}

TEST(TimelinePlayer, ACutThatGoesOnInItsFileDecodesOnWithTheReaderOfTheCutBefore)
{
    // A layer cut between two files: the first file's second cut begins
    // where its first stopped (decoding goes on), or before it (a seek).
    // Either way the file is not opened again: a 4K file with key frames
    // seconds apart would be decoded from its key frame at every cut.
    const QString a = clip640at30();
    const QString b = fixtures::make("between-cuts.mp4", {"-f", "lavfi", "-i",
                                                        "testsrc2=size=640x360:rate=30:duration=2,hue=h=240", "-c:v",
                                                        "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt",
                                                        "yuv420p"});
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    struct Case {
        const char* name;
        double secondBegin; // in the file, of its second cut
    };
    const Case cases[] = {{"going on", 1.0}, {"going back", 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto option = makeOption({{CellSpec{a, 0, 1.0, 0}, CellSpec{b, 1.0, 1.5, 0}, CellSpec{a, 2.5, 1.0, c.secondBegin}}},
                                 30);
        // The reference frames decoded first: their decoder opens the file too.
        int refW = 0, refH = 0;
        ASSERT_FALSE(fixtures::referenceFrame(a, 0, &refW, &refH).empty());
        // Runs of time the file was open while the frames are taken.
        OpenRuns runs(a);
        ASSERT_TRUE(runs.Watching());
        auto player = openPlayer(option.get());
        ASSERT_TRUE(player->Seek(0));
        runs.Restart();
        auto last = option->GetLayers()[0]->GetCells()[2];
        KerboVEPlayRecord rec;
        int checked = 0;
        for (int k = 0; k < 105; ++k) {
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            if (rec.time < 2.5)
                continue;
            ASSERT_EQ(rec.samples.size(), 1u);
            ASSERT_TRUE(rec.samples[0]) << k;
            int w = 0, h = 0;
            const auto ref = fixtures::referenceFrame(a, last->SourceTimeAt(rec.time) + 2e-5, &w, &h);
            ASSERT_EQ(rec.samples[0]->GetWidth(), w);
            EXPECT_GE(fixtures::psnr(*rec.samples[0], ref), 40.0) << "frame " << k << " at " << rec.time;
            ++checked;
        }
        const int seen = runs.Runs();
        player->Close();
        EXPECT_EQ(checked, 30);
        EXPECT_FALSE(runs.Overflowed());
        EXPECT_EQ(seen, 1) << "the file was closed between its cuts and opened again";
    }
}

// A 2-s 640x360 clip at 30 fps, told from the others by its hue.
static QString twoSecondClip(const char* name, int hue)
{
    return fixtures::make(name, {"-f", "lavfi", "-i",
                                 QStringLiteral("testsrc2=size=640x360:rate=30:duration=2,hue=h=%1").arg(hue), "-c:v",
                                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// Frames first..last (exclusive) of a one-clip timeline playing the clip
// from `from` come in order and show the clip's own pictures.
static void expectFramesOf(KerboVEPlayer& player, const QString& clip, double from, int first, int last)
{
    KerboVEPlayRecord rec;
    for (int k = first; k < last; ++k) {
        ASSERT_TRUE(player.NextVideoFrame(&rec)) << k;
        const double t = from + k / 30.0;
        EXPECT_NEAR(rec.time, t, 1e-9);
        ASSERT_EQ(rec.samples.size(), 1u);
        ASSERT_TRUE(rec.samples[0]) << k;
        int w = 0, h = 0;
        EXPECT_GE(fixtures::psnr(*rec.samples[0], fixtures::referenceFrame(clip, t + 2e-5, &w, &h)), 40.0) << k;
    }
}

// 0.8 s of 4096x2160 HEVC 10-bit, key frames 10 apart, told apart by its
// hue: a reader of it holds more than a layer keeps of ended cuts.
static QString largeClip(const char* name, int hue)
{
    return fixtures::make(name, {"-f", "lavfi", "-i",
                                 QStringLiteral("testsrc2=size=4096x2160:rate=25:duration=0.8,hue=h=%1").arg(hue),
                                 "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                                 "keyint=10:min-keyint=10:log-level=error", "-pix_fmt", "yuv420p10le"});
}

// A layer that cuts between large clips alike (a phone's) goes on with the
// decoder of the cut before, as a concatenation does, rather than opening
// one at each cut; each cut shows its own frames, and a rest lets the
// decoders kept go.
TEST(TimelinePlayer, CutsBetweenLargeClipsAlikeGoOnWithOneDecoderUntilARest)
{
    const QString clips[] = {largeClip("large-a.mp4", 0), largeClip("large-b.mp4", 120), largeClip("large-c.mp4", 240)};
    for (const QString& c : clips)
        ASSERT_FALSE(c.isEmpty());
    auto option = makeOption({{CellSpec{clips[0], 0, 0.4, 0.2}, CellSpec{clips[1], 0.4, 0.4, 0.3},
                               CellSpec{clips[2], 0.8, 0.4, 0.1}}},
                             25, 0.0625f);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0));
    // The mean of each cut's pictures, to tell the files apart.
    const auto mean = [](const KerboVEMediaSample& s) {
        double sum = 0;
        for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth() * 4; ++x)
                sum += double(s.Row(y)[x]) * ((x % 4) + 1);
        return sum / (double(s.GetWidth()) * s.GetHeight());
    };
    std::vector<double> means;
    KerboVEPlayRecord rec;
    for (int k = 0; k < 30; ++k) {
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        ASSERT_EQ(rec.samples.size(), 1u);
        ASSERT_TRUE(rec.samples[0]) << k;
        if (k % 10 == 5)
            means.push_back(mean(*rec.samples[0]));
    }
    EXPECT_GE(player->DecodersReused(), 1u) << "each cut opened a decoder of its own";
    ASSERT_EQ(means.size(), 3u);
    EXPECT_GT(std::abs(means[0] - means[1]), 1.0) << "the second cut showed the first one's file";
    EXPECT_GT(std::abs(means[1] - means[2]), 1.0) << "the third cut showed the second one's file";
    // The frames are each file's own, at the cut's time in it.
    for (int k : {12, 25}) {
        ASSERT_TRUE(player->Seek(k / 25.0));
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        ASSERT_TRUE(rec.samples[0]);
        EXPECT_NEAR(mean(*rec.samples[0]), means[std::size_t(k / 10)], 1.0) << k;
    }
    player->Rest();
    EXPECT_EQ(player->DecodersKept(), 0u);
    player->Close();
}

// At rest the player lets go of the decoders it kept for a later cut and
// of the clip it opened ahead, and plays on from where it was.
TEST(TimelinePlayer, ARestingPlayerClosesTheReadersItKeptAndKeepsItsPlace)
{
    const QString a = clip640at30();
    const QString b = twoSecondClip("rest-cut.mp4", 120);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    auto option = makeOption({{CellSpec{a, 0, 1.0, 0}, CellSpec{b, 1.0, 1.5, 0}, CellSpec{a, 2.5, 1.0, 1.0}}}, 30);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0));
    KerboVEPlayRecord rec;
    for (int k = 0; k < 40; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    EXPECT_GT(openCopiesOf(a), 0) << "the first cut's reader is kept for the third";
    // Within a second of the third cut (at 2.5 s), which is opened ahead.
    for (int k = 40; k < 50; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    ASSERT_TRUE(becomes([&] { return openCopiesOf(a) > 0; }));
    player->Rest();
    EXPECT_TRUE(becomes([&] { return openCopiesOf(a) == 0; }))
        << "neither the kept reader nor the clip opened ahead stays open";
    // Playing on opens the clip after the cut ahead again, and goes on
    // from where it stopped.
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    EXPECT_NEAR(rec.time, 50.0 / 30.0, 1e-9);
    ASSERT_EQ(rec.samples.size(), 1u);
    EXPECT_TRUE(rec.samples[0]);
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    EXPECT_TRUE(becomes([&] { return openCopiesOf(a) > 0; }));
    player->Close();
}

// An ended cut's reader is kept only for a later cut of its file that
// comes soon: one whose file does not come back, or comes back after the
// keep time, lets its file and its decoder's frames go at its end.
TEST(TimelinePlayer, AnEndedCutsReaderIsKeptOnlyForACutOfItsFileThatComesSoon)
{
    const QString a = clip640at30();
    const QString b = twoSecondClip("rest-cut.mp4", 120);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    struct Case {
        const char* name;
        std::vector<CellSpec> cells;
        bool kept;
    };
    const Case cases[] = {
        {"back soon", {CellSpec{a, 0, 1.0, 0}, CellSpec{b, 1.0, 1.5, 0}, CellSpec{a, 2.5, 1.0, 1.0}}, true},
        {"back after the keep time", {CellSpec{a, 0, 1.0, 0}, CellSpec{b, 1.0, 1.5, 0}, CellSpec{a, 9.0, 1.0, 1.0}}, false},
        {"never back", {CellSpec{a, 0, 1.0, 0}, CellSpec{b, 1.0, 1.5, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto option = makeOption({c.cells}, 30);
        auto player = openPlayer(option.get());
        ASSERT_TRUE(player->Seek(0));
        KerboVEPlayRecord rec;
        // Into the second cut, more than a second before the third.
        for (int k = 0; k < 36; ++k)
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        if (c.kept)
            EXPECT_GT(openCopiesOf(a), 0) << "the first cut's reader was not kept for the third";
        else
            EXPECT_TRUE(becomes([&] { return openCopiesOf(a) == 0; })) << "a reader nothing takes again was kept";
        player->Close();
    }
}

// Thumbnails and the decoders kept for single frames make way while a
// player hands out frames in order: playing starts with the frames taken
// one after another and ends with a rest, a seek, the end, a close or a
// caller that stopped taking frames.
TEST(TimelinePlayer, TakingFramesInOrderCountsAsPlayingUntilItStops)
{
    auto option = makeOption({{CellSpec{clip640at30(), 0, 1.0, 0}}}, 30);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0));
    KerboVEPlayRecord rec;
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    EXPECT_FALSE(anyTimelinePlaying()) << "the frame a stopped preview shows is no play";
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    EXPECT_TRUE(anyTimelinePlaying());
    EXPECT_FALSE(anyTimelinePlaying(std::chrono::milliseconds(-1))) << "nor when no frame was taken lately";
    player->Rest();
    EXPECT_FALSE(anyTimelinePlaying());
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    EXPECT_TRUE(anyTimelinePlaying());
    ASSERT_TRUE(player->Seek(0.5));
    EXPECT_FALSE(anyTimelinePlaying());
    // To the end: the frame past it is no play either.
    int taken = 0;
    while (player->NextVideoFrame(&rec))
        ++taken;
    EXPECT_EQ(taken, 15);
    EXPECT_FALSE(anyTimelinePlaying());
    ASSERT_TRUE(player->Seek(0));
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    EXPECT_TRUE(anyTimelinePlaying());
    player->Close();
    EXPECT_FALSE(anyTimelinePlaying());
}

// A stopped preview holds what it held before it played: a few seconds
// into a rest the layers' own decoders close as well, and the next frame
// opens its clip again where it was.
TEST(TimelinePlayer, ARestingPlayersLayersCloseTheirDecodersAfterAWhile)
{
    const QString a = twoSecondClip("rest-idle.mp4", 200);
    ASSERT_FALSE(a.isEmpty());
    auto option = makeOption({{CellSpec{a, 0, 2.0, 0}}}, 30);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0.5));
    KerboVEPlayRecord rec;
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    // Playing, a caller that takes no frame for the layer's rest time keeps them.
    const auto restWaits = player->RestWaitsEnded();
    ASSERT_TRUE(becomes([&] { return player->RestWaitsEnded() > restWaits; }));
    EXPECT_GT(openCopiesOf(a), 0);
    player->Rest();
    EXPECT_GT(openCopiesOf(a), 0) << "kept for the next frame at first";
    EXPECT_TRUE(becomes([&] { return openCopiesOf(a) == 0; }));
    // The frames after the rest from the clip opened again.
    ASSERT_NO_FATAL_FAILURE(expectFramesOf(*player, a, 0.5, 10, 20));
    EXPECT_GT(openCopiesOf(a), 0);
    player->Close();
}

// A seek only moves the place: nothing is decoded until a frame is asked
// for.  Then the layers decode a few frames ahead, and keep them while
// playing; a resting player lets go of them after a while with its
// decoders, and decodes the next frame again where it was.
TEST(TimelinePlayer, ARestingPlayerLetsGoOfTheFramesItDecodedAheadAndASeekDecodesNothing)
{
    const QString a = twoSecondClip("rest-ahead.mp4", 40);
    ASSERT_FALSE(a.isEmpty());
    auto option = makeOption({{CellSpec{a, 0, 2.0, 0}}}, 30);
    auto player = openPlayer(option.get());
    const auto decodes = player->DecodesStarted();
    ASSERT_TRUE(player->Seek(0.5));
    // The layer has seen the seek and waits.
    ASSERT_TRUE(becomes([&] { return player->DecodingSettled(); }));
    EXPECT_EQ(player->DecodesStarted(), decodes);
    EXPECT_EQ(player->FramesAhead(), 0u);
    EXPECT_EQ(openCopiesOf(a), 0) << "a seek alone opened the file";
    KerboVEPlayRecord rec;
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    ASSERT_TRUE(becomes([&] { return player->FramesAhead() == 4u; }));
    // Playing, a caller that takes no frame for the layer's rest time keeps them.
    const auto restWaits = player->RestWaitsEnded();
    ASSERT_TRUE(becomes([&] { return player->RestWaitsEnded() > restWaits; }));
    EXPECT_EQ(player->FramesAhead(), 4u);
    player->Rest();
    EXPECT_TRUE(becomes([&] { return player->FramesAhead() == 0u && openCopiesOf(a) == 0; }));
    ASSERT_NO_FATAL_FAILURE(expectFramesOf(*player, a, 0.5, 10, 16));
    player->Close();
}

// The pictures a cell keeps for reuse go when asked; one still held stays.
TEST(TimelinePlayer, ADecoderLetsGoOfTheSparePicturesNobodyHolds)
{
    auto option = makeOption({{CellSpec{clip640at30(), 0, 2.0, 0}}}, 30);
    KerboVECell* cell = option->GetLayers()[0]->GetCells()[0].get();
    CellPictureDecoder decoder(640, 360, 1.0f);
    KerboVERef<KerboVEMediaSample> held;
    for (int k = 0; k < 6; ++k) {
        KerboVERef<KerboVEMediaSample> p = decoder.picture(cell, k / 30.0, false);
        ASSERT_TRUE(p) << k;
        if (k == 0)
            held = p;
    }
    // Each picture was let go before the next was asked for, but the first.
    EXPECT_GT(decoder.sparePictures(), 0u);
    decoder.dropSparePictures();
    EXPECT_EQ(decoder.sparePictures(), 0u);
    EXPECT_EQ(held->GetWidth(), 640);
    EXPECT_TRUE(decoder.picture(cell, 0.5, false)) << "the cell decodes on";
}

// At a cut the outgoing clip's decoder goes on the frame the incoming one
// opens: never two 4K decoders of one layer for a frame that shows one.
TEST(TimelinePlayer, ACellsDecoderGoesOnTheFrameAtItsEnd)
{
    auto option = makeOption({{CellSpec{clip640at30(), 0, 1.0, 0}, CellSpec{clip640at30(), 1.0, 1.0, 1.0}}}, 30);
    KerboVECell* first = option->GetLayers()[0]->GetCells()[0].get();
    CellPictureDecoder decoder(640, 360, 1.0f);
    ASSERT_TRUE(decoder.picture(first, 29.0 / 30.0, false));
    decoder.dropEnded(29.0 / 30.0);
    EXPECT_EQ(decoder.openCells(), 1u);
    decoder.dropEnded(30.0 / 30.0);
    EXPECT_EQ(decoder.openCells(), 0u);
}

TEST(TimelinePlayer, ProxyPicturesAreScaledOnceAndKeptInTheBox)
{
    struct SizeCase {
        float scale;
        int box;
        int w, h;
    };
    const SizeCase cases[] = {{1.0f, 4096, 640, 360}, {0.5f, 4096, 320, 180}, {0.25f, 4096, 160, 90},
                              {1.0f, 320, 320, 180}, {0.5f, 100, 100, 56}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.scale);
        auto option = makeOption({{CellSpec{clip640at30(), 0, 3}}}, 30, c.scale);
        option->SetWidth(c.box);
        option->SetHeight(c.box);
        auto player = openPlayer(option.get());
        KerboVEPlayRecord rec;
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        ASSERT_TRUE(rec.samples[0]);
        EXPECT_EQ(rec.samples[0]->GetWidth(), c.w);
        EXPECT_EQ(rec.samples[0]->GetHeight(), c.h);
    }
}

TEST(TimelinePlayer, ProxyPicturesShowTheShrunkSource)
{
    // The reference: the full-size decode averaged over 2 × 2 blocks. The
    // pattern's sharp colour edges keep any scaler near 27 dB of it; a
    // picture shifted, flipped or in the wrong format falls far below.
    int w = 0, h = 0;
    const auto full = fixtures::referenceFrame(clip640at30(), 0.5 + 2e-5, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 360);
    std::vector<uint8_t> half(size_t(320) * 180 * 4);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 4; ++c) {
                const auto at = [&](int dx, int dy) {
                    return int(full[(size_t(2 * y + dy) * 640 + size_t(2 * x + dx)) * 4 + size_t(c)]);
                };
                half[(size_t(y) * 320 + size_t(x)) * 4 + size_t(c)] =
                    uint8_t((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
    auto option = makeOption({{CellSpec{clip640at30(), 0, 3}}}, 30, 0.5f);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0.5));
    KerboVEPlayRecord rec;
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    ASSERT_TRUE(rec.samples[0]);
    ASSERT_EQ(rec.samples[0]->GetWidth(), 320);
    EXPECT_GE(fixtures::psnr(*rec.samples[0], half), 25.0);
}

TEST(TimelinePlayer, SeeksAndThePlayLength)
{
    auto option = makeOption({{CellSpec{fixtures::cfrWithSound(), 0, 2}}}, 25);
    auto player = openPlayer(option.get());
    struct SeekCase {
        double t;
        bool ok;
    };
    const SeekCase cases[] = {{0, true},      {0.52, true},    {2 - 1.0 / 25, true},           {2.0, false},
                              {5.0, false},   {-0.1, false},   {std::nan(""), false}, {INFINITY, false}};
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.t);
        ASSERT_EQ(player->Seek(c.t), c.ok);
        if (!c.ok)
            continue;
        KerboVEPlayRecord rec;
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        EXPECT_EQ(rec.time, c.t);
        ASSERT_TRUE(player->NextAudioBlock(&rec));
        EXPECT_EQ(rec.time, double(std::llround(c.t * 44100)) / 44100);
    }

    player->SetPlayLength(1.0);
    EXPECT_FALSE(player->Seek(1.0));
    ASSERT_TRUE(player->Seek(0.9));
    KerboVEPlayRecord rec;
    int frames = 0;
    while (player->NextVideoFrame(&rec)) {
        EXPECT_LT(rec.time, 1.0);
        ++frames;
    }
    EXPECT_EQ(frames, 3); // 0.9, 0.94, 0.98
    int64_t soundEnd = 0;
    while (player->NextAudioBlock(&rec))
        soundEnd = std::llround(rec.time * 44100) + rec.samples[0]->GetLength() / 4;
    EXPECT_EQ(soundEnd, 44100);

    player->Close();
    EXPECT_FALSE(player->NextVideoFrame(&rec));
    EXPECT_FALSE(player->NextAudioBlock(&rec));
    EXPECT_FALSE(player->Seek(0));
    auto none = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer());
    EXPECT_FALSE(none->NextVideoFrame(&rec));
    EXPECT_FALSE(none->NextAudioBlock(&rec));
}

TEST(TimelinePlayer, SoundBlocksJoinAndEqualTheMixer)
{
    const QString a = clip640at30();
    const QString b = fixtures::soundOnly();
    CellSpec first{a, 0, 2.5, 0.3};
    CellSpec second{b, 0.5, 1.5, 0, 1, CellMediaType::Sound};
    CellSpec quiet{silentClip(), 0, 2}; // pictures without sound
    auto option = makeOption({{first}, {second}, {quiet}}, 30);
    auto player = openPlayer(option.get());
    const double from = 0.35;
    ASSERT_TRUE(player->Seek(from));
    const int64_t start = std::llround(from * 44100);
    int64_t next = start;
    std::vector<int16_t> played;
    KerboVEPlayRecord rec;
    while (player->NextAudioBlock(&rec)) {
        ASSERT_EQ(rec.samples.size(), 1u);
        const KerboVEMediaSample& block = *rec.samples[0];
        EXPECT_EQ(block.GetKind(), SampleKind::Audio);
        EXPECT_EQ(block.GetSampleRate(), 44100);
        EXPECT_EQ(block.GetChannels(), 2);
        EXPECT_EQ(block.GetBitsPerSample(), 16);
        ASSERT_EQ(std::llround(rec.time * 44100), next) << "a gap or an overlap";
        EXPECT_EQ(block.GetTimeStamp(), rec.time);
        const auto* p = reinterpret_cast<const int16_t*>(block.GetData());
        played.insert(played.end(), p, p + block.GetRemainingSize() / 2);
        next += block.GetLength() / 4;
    }
    EXPECT_EQ(next, std::llround(2.5 * 44100));

    TimelineAudioMixer mixer(*option, 44100, 2, 0.0);
    std::vector<float> mixed;
    mixer.mix(start, int(next - start), &mixed);
    ASSERT_EQ(mixed.size(), played.size());
    size_t differ = 0;
    for (size_t i = 0; i < mixed.size(); ++i)
        if (std::abs(int(std::lround(mixed[i] * 32767.0f)) - played[i]) > 1)
            ++differ;
    EXPECT_EQ(differ, 0u);
    double energy = 0;
    for (int16_t v : played)
        energy += double(v) * v;
    EXPECT_GT(energy, 0);
}

TEST(TimelinePlayer, SamplesKeptByTheCallerStayTheSame)
{
    auto option = makeOption({{CellSpec{fixtures::cfrWithSound(), 0, 2}}}, 25);
    auto player = openPlayer(option.get());
    KerboVEPlayRecord rec;
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    KerboVERef<KerboVEMediaSample> kept = rec.samples[0];
    const std::vector<uint8_t> bytes(kept->GetBuffer(), kept->GetBuffer() + kept->GetLength());
    ASSERT_TRUE(player->NextAudioBlock(&rec));
    KerboVERef<KerboVEMediaSample> block = rec.samples[0];
    const std::vector<uint8_t> sound(block->GetBuffer(), block->GetBuffer() + block->GetLength());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        ASSERT_TRUE(player->NextAudioBlock(&rec));
    }
    player->Close();
    player = {};
    EXPECT_EQ(std::vector<uint8_t>(kept->GetBuffer(), kept->GetBuffer() + kept->GetLength()), bytes);
    EXPECT_EQ(std::vector<uint8_t>(block->GetBuffer(), block->GetBuffer() + block->GetLength()), sound);
}

TEST(TimelinePlayer, VideoSoundAndSeekingThreadsAtOnce)
{
    auto option = makeOption({{CellSpec{clip640at30(), 0, 3}}, {CellSpec{fixtures::cfrWithSound(), 0.5, 2}}}, 30, 0.5f);
    auto player = openPlayer(option.get());
    std::atomic<double> seekedTo{0};
    std::atomic<bool> done{false};
    std::atomic<int> early{0}, frames{0}, blocks{0};
    std::thread video([&] {
        KerboVEPlayRecord rec;
        while (!done) {
            const double before = seekedTo.load();
            if (player->NextVideoFrame(&rec)) {
                ++frames;
                if (rec.time < before - 1e-9)
                    ++early;
            }
        }
    });
    std::thread sound([&] {
        KerboVEPlayRecord rec;
        while (!done)
            if (player->NextAudioBlock(&rec))
                ++blocks;
    });
    // Later and later seeks: no frame after a seek may come from before it.
    for (int i = 0; i < 40; ++i) {
        const double t = 0.07 * i;
        ASSERT_TRUE(player->Seek(t));
        seekedTo = t;
        std::this_thread::yield();
        KerboVEPlayRecord rec;
        player->NextVideoFrame(&rec);
    }
    player->SetPlayLength(2.0);
    player->Close();
    done = true;
    video.join();
    sound.join();
    EXPECT_EQ(early.load(), 0);
    EXPECT_GT(frames.load(), 0);
}

TEST(TimelinePlayer, CloseInterruptsAReadThatStoppedAnswering)
{
    // Index first, so that opening succeeds and the stall comes in the
    // middle of the pictures.
    const QString clip = fixtures::make("faststart.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=4",
                                                          "-c:v", "libx264", "-preset", "ultrafast", "-g", "120",
                                                          "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    const int64_t size = QFileInfo(clip).size();
    playerfixtures::StallingServer server(clip, size / 2);
    CellSpec spec{server.url(), 0, 4};
    spec.type = CellMediaType::Picture;
    auto option = makeOption({{spec}}, 30);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(3.9));
    std::atomic<int> result{-1};
    std::thread fetch([&] {
        KerboVEPlayRecord rec;
        result = player->NextVideoFrame(&rec) ? 1 : 0;
    });
    ASSERT_TRUE(server.waitForStall(60));
    EXPECT_EQ(result.load(), -1); // still waiting for bytes
    // The server never answers again: the fetch ends only because the
    // close interrupted it.
    player->Close();
    fetch.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(TimelinePlayer, CloseInterruptsALongDecodeForward)
{
    // One key frame for a long 4K clip: reaching its last frame decodes
    // every frame before it.
    const QString clip = fixtures::make("longgop4k.mp4", {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30",
                                                          "-frames:v", "90", "-c:v", "libx264", "-preset",
                                                          "ultrafast", "-g", "1000", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    CellSpec spec{clip, 0, 3};
    spec.type = CellMediaType::Picture;
    auto option = makeOption({{spec}}, 30, 0.25f);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(3.0 - 1.0 / 30));
    const auto decodes = player->DecodesStarted();
    std::atomic<int> result{-1};
    std::thread fetch([&] {
        KerboVEPlayRecord rec;
        result = player->NextVideoFrame(&rec) ? 1 : 0;
    });
    // The close comes once the layer is decoding the frame.
    EXPECT_TRUE(becomes([&] { return player->DecodesStarted() > decodes; }));
    // Told by the outcome, not by how long the close took: a decode still
    // running when the close comes gives no frame.
    const bool endedBefore = result.load() != -1;
    player->Close();
    fetch.join();
    // A very fast machine may have finished before the close came.
    if (endedBefore)
        GTEST_SKIP() << "the decode ended before the close";
    EXPECT_EQ(result.load(), 0);
}

TEST(TimelinePlayer, EngineInstancesHandOutTheirPlayer)
{
    IKerboVideoEngine* engine = GetKerboVedioEngine(EngineModel::Preview);
    ASSERT_TRUE(engine);
    auto a = KerboVERef<KerboVEPlayer>::adopt(engine->GetPlayer());
    auto b = KerboVERef<KerboVEPlayer>::adopt(engine->GetPlayer());
    EXPECT_EQ(a.get(), b.get());
    auto single = KerboVERef<KerboVESinglePlayer>::adopt(engine->CreatePlayer());
    EXPECT_TRUE(single);
}

namespace {

// A still picture decode held back until released (a large photo read by
// a slow helper): it counts its calls and gives no picture.
class HeldStillDecode {
public:
    StillPictureDecode decode()
    {
        return [this](const std::u16string&, int32_t, int32_t, float, std::string* error) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++calls_;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(60), [&] { return released_; });
            if (error)
                *error = "held back";
            return KerboVERef<KerboVEMediaSample>();
        };
    }
    bool waitForCall()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return calls_ > 0; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Whether a call comes within the bound, beside the n before it.
    bool callComes(int n, std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return calls_ > n; });
    }
    int calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_; // guards calls_ and released_
    std::condition_variable changed_;
    int calls_ = 0;
    bool released_ = false;
};

struct FetchResult {
    bool fetched = false;
    KerboVEPlayRecord record;
};

// A player whose photos are decoded by `held`, its fetches waiting as long
// as any machine takes, with the composition open.
KerboVERef<KerboVEPlayer> playerWithHeldStills(HeldStillDecode& held, KerboVELayerPlayOption* option,
                                               std::chrono::milliseconds rest = TimelinePlayerTimes{}.rest)
{
    TimelinePlayerTimes times;
    times.rest = rest;
    times.fetch = std::chrono::seconds(120);
    auto player = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer(held.decode(), times));
    EXPECT_TRUE(player->OpenComposition(option));
    return player;
}

} // namespace

// On a machine that cannot keep up, the layer reaches the cut after which
// the preroll is still opening the clip: it waits for that clip rather than
// opening it a second time beside the preroll, which would halve what
// either makes.
TEST(TimelinePlayer, ALayerThatReachesTheClipBeingOpenedAheadWaitsForItInsteadOfOpeningItAgain)
{
    const QString clip = clip640at30();
    ASSERT_FALSE(clip.isEmpty());
    HeldStillDecode held;
    auto option = makeOption(
        {{CellSpec{clip, 0, 0.5, 0}, CellSpec{fixtures::stillPicture(), 0.5, 1, 0, 1, CellMediaType::StillPicture}}}, 30);
    auto player = playerWithHeldStills(held, option.get());
    ASSERT_TRUE(player->Seek(0));
    KerboVEPlayRecord rec;
    for (int k = 0; k < 15; ++k) {
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        EXPECT_EQ(rec.missing, 0) << k;
    }
    // The preroll is inside the photo's decode, held; the next frame is the
    // photo's.
    ASSERT_TRUE(held.waitForCall());
    auto fetch = std::async(std::launch::async, [&] {
        FetchResult r;
        r.fetched = player->NextVideoFrame(&r.record);
        return r;
    });
    EXPECT_FALSE(held.callComes(1, std::chrono::milliseconds(500))) << "the layer opened the clip beside the preroll";
    held.release();
    const FetchResult r = fetch.get();
    ASSERT_TRUE(r.fetched);
    EXPECT_NEAR(r.record.time, 0.5, 1e-9);
    EXPECT_EQ(held.calls(), 1);
    player->Close();
}

// A video layer has its frames ready and waits out its rest time while a
// photo layer's first picture is still being decoded: the fetch that waits
// for both keeps the video layer awake and ends once the photo comes.
TEST(TimelinePlayer, AFetchWaitsForASlowLayerWhileAReadyLayerOutlastsItsRestTime)
{
    const QString clip = clip640at30();
    ASSERT_FALSE(clip.isEmpty());
    HeldStillDecode held;
    const std::chrono::milliseconds rest(20);
    auto option = makeOption(
        {{CellSpec{clip, 0, 2.0, 0}}, {CellSpec{fixtures::stillPicture(), 0, 2, 0, 1, CellMediaType::StillPicture}}}, 30);
    auto player = playerWithHeldStills(held, option.get(), rest);
    ASSERT_TRUE(player->Seek(0.2));
    const auto restWaits = player->RestWaitsEnded();
    auto fetch = std::async(std::launch::async, [&] {
        FetchResult r;
        r.fetched = player->NextVideoFrame(&r.record);
        return r;
    });
    ASSERT_TRUE(held.waitForCall());
    // The video layer's frames are ready and it has waited out its rest
    // time while the photo is held.
    ASSERT_TRUE(becomes([&] { return player->RestWaitsEnded() > restWaits; }));
    std::this_thread::sleep_for(rest * 5);
    held.release();
    if (fetch.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        player->Close(); // ends the fetch that would otherwise wait for good
        fetch.wait();
        FAIL() << "the fetch never came back once the photo was decoded";
    }
    FetchResult r = fetch.get();
    ASSERT_TRUE(r.fetched);
    EXPECT_NEAR(r.record.time, 0.2, 1e-9);
    ASSERT_EQ(r.record.samples.size(), 2u);
    EXPECT_TRUE(r.record.samples[0]) << "the video layer's frame";
    EXPECT_EQ(r.record.missing, 1) << "the photo that could not be made is drawn empty";
    player->Close();
}

// A layer's picture that does not come within the fetch bound fails the
// fetch rather than holding its caller for good; the next fetch asks for
// the same frame.
TEST(TimelinePlayer, AFetchGivesUpAfterItsBoundAndTheSameFrameComesNext)
{
    HeldStillDecode held;
    TimelinePlayerTimes times;
    times.fetch = std::chrono::milliseconds(200);
    auto player = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer(held.decode(), times));
    auto option = makeOption(
        {{CellSpec{clip640at30(), 0, 2.0, 0}}, {CellSpec{fixtures::stillPicture(), 0, 2, 0, 1, CellMediaType::StillPicture}}},
        30);
    ASSERT_TRUE(player->OpenComposition(option.get()));
    ASSERT_TRUE(player->Seek(0.5));
    KerboVEPlayRecord rec;
    EXPECT_FALSE(player->NextVideoFrame(&rec));
    EXPECT_EQ(player->FetchesTimedOut(), 1u);
    held.release();
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    EXPECT_NEAR(rec.time, 0.5, 1e-9);
    ASSERT_TRUE(player->NextVideoFrame(&rec));
    EXPECT_NEAR(rec.time, 0.5 + 1.0 / 30, 1e-9);
    player->Close();
}

// A caller that fell behind leaves frames out: the frames decoded ahead
// before the new place go, and every layer goes on with the frame there,
// as if the ones between had been taken; never past the last frame.
TEST(TimelinePlayer, SkippedFramesAreLeftOutOnEveryLayerUpToTheLastFrame)
{
    const QString clip = clip640at30(); // 3 s
    ASSERT_FALSE(clip.isEmpty());
    auto option = makeOption({{CellSpec{clip, 0, 3.0, 0}}, {CellSpec{clip, 0, 3.0, 1.0}}}, 30);
    auto player = openPlayer(option.get());
    ASSERT_TRUE(player->Seek(0));
    KerboVEPlayRecord rec;
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
    ASSERT_TRUE(becomes([&] { return player->FramesAhead() == 8u; }));
    EXPECT_EQ(player->SkipVideoFramesBefore(0.05), 0) << "behind the next frame: nothing to leave out";
    EXPECT_EQ(player->SkipVideoFramesBefore(1.0), 27);
    const auto expectFrameAt = [&](double t) {
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        EXPECT_NEAR(rec.time, t, 1e-9);
        ASSERT_EQ(rec.samples.size(), 2u);
        int w = 0, h = 0;
        for (int layer = 0; layer < 2; ++layer) {
            ASSERT_TRUE(rec.samples[layer]) << layer;
            const double source = std::min(t + layer, 3.0 - 1.0 / 30);
            if (t + layer < 3.0) {
                EXPECT_GE(fixtures::psnr(*rec.samples[layer], fixtures::referenceFrame(clip, source + 2e-5, &w, &h)),
                          40.0)
                    << "layer " << layer << " at " << t;
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectFrameAt(1.0));
    ASSERT_NO_FATAL_FAILURE(expectFrameAt(1.0 + 1.0 / 30));
    // Past the end: the last frame is the next.
    EXPECT_EQ(player->SkipVideoFramesBefore(10.0), 89 - 32);
    ASSERT_NO_FATAL_FAILURE(expectFrameAt(89 / 30.0));
    EXPECT_FALSE(player->NextVideoFrame(&rec));
    player->Close();
}

// A caller that fell behind asks to leave out frames up to one inside a
// group of pictures: the frames before it would be decoded from their key
// frame only to be left out, so the skip goes on to the next key frame,
// or to the first frame of the cut after it, when that is near; never
// when it is far, and never past a frame that is a key frame already.
TEST(TimelinePlayer, ASkipGoesOnToTheNextKeyFrameOrCutRatherThanDecodeFramesThatArePast)
{
    const QString keys30 = clip640at30(); // key frames at 0, 1 and 2 s
    const QString keys60 = fixtures::make("keys60.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=3",
                                                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "60",
                                                        "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    // A phone's kind of stream: its pictures reordered and its groups open
    // onto the one before, so that a later key frame is decoded three
    // frames before it shows, not two as the first.
    const QString reordered = fixtures::make("keys30-open.mp4",
                                             {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=3", "-c:v",
                                              "libx265", "-preset", "ultrafast", "-x265-params",
                                              "keyint=30:min-keyint=30:log-level=error", "-pix_fmt", "yuv420p"});
    const QString other = twoSecondClip("skip-cut.mp4", 200);
    ASSERT_FALSE(keys30.isEmpty());
    ASSERT_FALSE(keys60.isEmpty());
    ASSERT_FALSE(reordered.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char* name;
        std::vector<CellSpec> cells;
        double askedFor, comes; // timeline times
        QString shows;          // the file whose frame comes
        double source;          // and its time there
        double latest = -1;     // where the frame may come up to this later one
    };
    const Case cases[] = {
        {"to the next key frame", {CellSpec{keys30, 0, 3.0, 0}}, 0.4, 1.0, keys30, 1.0},
        {"not to a key frame far on", {CellSpec{keys60, 0, 3.0, 0}}, 0.4, 0.4, keys60, 0.4},
        {"at a key frame already", {CellSpec{keys30, 0, 3.0, 0}}, 1.0, 1.0, keys30, 1.0},
        {"to the next cut's first frame", {CellSpec{keys30, 0, 1.0, 0.5}, CellSpec{other, 1.0, 1.0, 0}}, 0.6, 1.0,
         other, 0.0},
        // Never to the frame before the key frame, which is decoded from
        // the group before; a few frames past it at most.
        {"to the next key frame of a reordered stream", {CellSpec{reordered, 0, 3.0, 0}}, 0.4, 1.0, reordered, 1.0,
         1.0 + 4.0 / 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto option = makeOption({c.cells}, 30);
        auto player = openPlayer(option.get());
        ASSERT_TRUE(player->Seek(0));
        KerboVEPlayRecord rec;
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(player->NextVideoFrame(&rec)) << k;
        // The layer has decoded its clip's frames ahead, and knows its key frames.
        ASSERT_TRUE(becomes([&] { return player->DecodingSettled(); }));
        const std::int64_t left = player->SkipVideoFramesBefore(c.askedFor);
        ASSERT_TRUE(player->NextVideoFrame(&rec));
        if (c.latest < 0) {
            EXPECT_EQ(left, std::llround(c.comes * 30) - 3);
            EXPECT_NEAR(rec.time, c.comes, 1e-9);
        } else {
            EXPECT_EQ(left, std::llround(rec.time * 30) - 3);
            EXPECT_GE(rec.time, c.comes - 1e-9);
            EXPECT_LE(rec.time, c.latest + 1e-9);
        }
        ASSERT_EQ(rec.samples.size(), 1u);
        ASSERT_TRUE(rec.samples[0]);
        int w = 0, h = 0;
        const double source = c.source + (rec.time - c.comes);
        EXPECT_GE(fixtures::psnr(*rec.samples[0], fixtures::referenceFrame(c.shows, source + 2e-5, &w, &h)), 40.0);
        player->Close();
    }
}
