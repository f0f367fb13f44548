#include "StderrToFile.h"
#include "VorcapLibrary.h"
#include "capture/FramePool.h"
#include "capture/X11Screen.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEStreamInfo.h"
#include "platform/MessageEvent.h"
#include "common/XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// Two plain windows side by side: red on the left half of the screen, blue
// on the right; the pointer is parked in the top-left corner.
class ColouredScreen {
public:
    explicit ColouredScreen(const QString& display)
    {
        conn_ = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(conn_))
            return;
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        const int half = s->width_in_pixels / 2;
        window(s, 0, half, kRed);
        window(s, half, s->width_in_pixels - half, kBlue);
        xcb_warp_pointer(conn_, XCB_NONE, s->root, 0, 0, 0, 0, 2, 2);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        ok_ = true;
    }
    ~ColouredScreen() { xcb_disconnect(conn_); }
    bool ok() const { return ok_; }

private:
    void window(const xcb_screen_t* s, int x, int w, std::uint32_t colour)
    {
        const xcb_window_t win = xcb_generate_id(conn_);
        const std::uint32_t values[] = {colour, 1};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, win, s->root, std::int16_t(x), 0, std::uint16_t(w),
                          s->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(conn_, win);
    }
    xcb_connection_t* conn_ = nullptr;
    bool ok_ = false;
};

// Paints the top-left 8 × 8 pixels green, as the recorder's webcam picture
// would be drawn in.
void paintCorner(std::uint8_t* pixels, std::int32_t width, std::int32_t, std::int32_t bits, void* user)
{
    ++*static_cast<int*>(user);
    if (bits != 32)
        return;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<std::uint32_t*>(pixels)[y * width + x] = 0xFF00FF00;
}

// Keeps the progress messages it is posted.
class ProgressReceiver : public QObject {
public:
    std::vector<std::pair<std::intptr_t, std::intptr_t>> seen;
    bool event(QEvent* e) override
    {
        if (e->type() != platform::MessageEvent::eventType())
            return QObject::event(e);
        auto* m = static_cast<platform::MessageEvent*>(e);
        if (m->id() == kSaveProgressMessage)
            seen.emplace_back(m->wParam(), m->lParam());
        return true;
    }
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb_.ready())
            GTEST_SKIP() << xvfb_.why();
        savedDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", xvfb_.display().toLatin1());
        screen_ = std::make_unique<ColouredScreen>(xvfb_.display());
        ASSERT_TRUE(screen_->ok());
        ASSERT_TRUE(dir_.isValid());
        TestRecord::set(&rec_.rec.TempFolder, dir_.path());
    }
    void TearDown() override { qputenv("DISPLAY", savedDisplay_); }

    // A 32 × 32 recording of the top-left corner, started.
    void startSmallRecording(VorcapLibrary& lib)
    {
        ASSERT_TRUE(lib.ready());
        rec_.region(0, 0, 32, 32);
        rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
        ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
        ASSERT_EQ(lib.Start(), VorcapOk);
    }

    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }

    // A small recording of ms, stopped; its temporary video.
    QString recordBriefly(VorcapLibrary& lib, int ms)
    {
        startSmallRecording(lib);
        QThread::msleep(ms);
        lib.Stop();
        EXPECT_EQ(lib.Wait(), VorcapOk);
        return TestRecord::text(rec_.video.TempVideoPath);
    }
    // The record as it is, recorded for ms and freed; its temporary video.
    QString recordAsSet(VorcapLibrary& lib, int ms)
    {
        EXPECT_EQ(lib.Init(&rec_.rec), VorcapOk);
        EXPECT_EQ(lib.Start(), VorcapOk);
        QThread::msleep(ms);
        lib.Stop();
        EXPECT_EQ(lib.Wait(), VorcapOk);
        lib.Free();
        return TestRecord::text(rec_.video.TempVideoPath);
    }
    // Both sounds on, for a join into target.
    void soundsToJoin(const QString& mic, const QString& system, const QString& target)
    {
        rec_.rec.AudioEnabled = 1;
        rec_.audio.Microphone = 1;
        rec_.audio.SystemAudio = 1;
        TestRecord::set(&rec_.audio.MicrophoneFile, mic);
        TestRecord::set(&rec_.audio.SystemAudioFile, system);
        TestRecord::set(&rec_.rec.TargetPath, target);
    }

    XvfbServer xvfb_;
    QByteArray savedDisplay_;
    std::unique_ptr<ColouredScreen> screen_;
    QTemporaryDir dir_;
    TestRecord rec_;
};

QJsonObject probeVideo(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=nb_read_frames,width,height:format=duration", "-of", "json", file});
    p.waitForFinished(60000);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QJsonObject s = o.value("streams").toArray().first().toObject();
    s.insert("duration", o.value("format").toObject().value("duration"));
    return s;
}

// Frame n of the file as RGB bytes.
QByteArray decodedFrame(const QString& file, int n)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n),
                                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

std::uint32_t rgbAt(const QByteArray& rgb, int width, int x, int y)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(rgb.constData()) + (std::size_t(y) * width + x) * 3;
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A region straddling the two colours, recorded 1 s, paused 1 s, recorded
// 1 s more: the file holds 2 s of red-and-blue frames and no pool file stays.
TEST_F(CaptureTest, RecordsRegionThroughExportsWithoutThePause)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready()) << dlerror();
    rec_.region(128, 100, 64, 47); // an odd height is trimmed to even
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    int callbacks = 0;
    rec_.rec.FrameCallbackEnabled = 1;
    rec_.rec.FrameCallback = paintCorner;
    rec_.rec.FrameCallbackUser = &callbacks;

    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    EXPECT_EQ(rec_.video.Height, 46);
    const QString video = TestRecord::text(rec_.video.TempVideoPath);
    EXPECT_TRUE(video.startsWith(dir_.path() + "/~temp-")) << video.toStdString();
    EXPECT_TRUE(video.endsWith(".mp4"));
    // The server copies into the pool itself, which is a memory file it
    // shares: nothing of it lies in the folder.
    EXPECT_EQ(files(), QStringList{QFileInfo(video).fileName()});

    // The two stretches recorded, measured around their ends: a sleep on a
    // busy machine runs over.
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(lib.Start(), VorcapOk);
    const Clock::time_point t1 = Clock::now();
    QThread::msleep(1000);
    const Clock::time_point t2 = Clock::now();
    EXPECT_EQ(lib.Pause(), VorcapDone);
    const Clock::time_point t3 = Clock::now();
    EXPECT_EQ(rec_.video.State.load(), 2);
    QThread::msleep(1000);
    const Clock::time_point t4 = Clock::now();
    EXPECT_EQ(lib.Pause(), VorcapDone);
    const Clock::time_point t5 = Clock::now();
    EXPECT_EQ(rec_.video.State.load(), 1);
    QThread::msleep(1000);
    const Clock::time_point t6 = Clock::now();
    EXPECT_EQ(lib.Stop(), VorcapOk);
    const Clock::time_point t7 = Clock::now();
    const double inner = seconds(t1, t2) + seconds(t5, t6), outer = seconds(t0, t3) + seconds(t4, t7);
    EXPECT_EQ(lib.Wait(), VorcapOk);
    EXPECT_EQ(files(), QStringList{QFileInfo(video).fileName()});

    // The move to the target posts its percent itself.
    ProgressReceiver receiver;
    const QString target = dir_.filePath("saved.mp4");
    TestRecord::set(&rec_.rec.TargetPath, target);
    EXPECT_EQ(lib.SetProgress(&receiver), &receiver);
    EXPECT_EQ(lib.Merge(), VorcapDone);
    EXPECT_EQ(files(), QStringList{"saved.mp4"});
    EXPECT_EQ(lib.Merge(), VorcapMoveFailed) << "nothing left to move";
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_FALSE(receiver.seen.empty());
    EXPECT_EQ(receiver.seen.back(), (std::pair<std::intptr_t, std::intptr_t>{0, 100}));
    EXPECT_EQ(lib.Free(), VorcapOk);
    EXPECT_TRUE(lib.unload()) << "the library stays loaded";

    const QJsonObject s = probeVideo(target);
    const double duration = s.value("duration").toString().toDouble();
    const int frames = s.value("nb_read_frames").toString().toInt();
    EXPECT_EQ(s.value("width").toInt(), 64);
    EXPECT_EQ(s.value("height").toInt(), 46);
    // A slot begun before the pause runs on past it, one begun before the
    // stop is left out.
    EXPECT_GT(duration, inner - 2.0 / 30);
    EXPECT_LT(duration, outer + 2.0 / 30) << "the pause was recorded";
    EXPECT_LE(frames, std::lround(duration * 30) + 1);
    EXPECT_GT(frames, 0);
    EXPECT_GE(callbacks, frames);

    const QByteArray rgb = decodedFrame(target, frames / 2);
    ASSERT_EQ(rgb.size(), 64 * 46 * 3);
    EXPECT_TRUE(near(rgbAt(rgb, 64, 2, 2), 0x00FF00, 24)) << "the frame callback draws into the frame";
    for (int y : {12, 24, 44}) {
        EXPECT_TRUE(near(rgbAt(rgb, 64, 8, y), kRed, 24)) << std::hex << rgbAt(rgb, 64, 8, y);
        EXPECT_TRUE(near(rgbAt(rgb, 64, 56, y), kBlue, 24)) << std::hex << rgbAt(rgb, 64, 56, y);
    }
}

// A region of odd height at the screen's bottom edge loses its last row
// instead of gaining one past the edge, and so keeps the shared-memory road.
TEST_F(CaptureTest, AnOddRegionAtTheBottomEdgeStaysOnTheScreen)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready()) << dlerror();
    const int screenHeight = 240; // the private server's size
    rec_.region(0, screenHeight - 47, 64, 47);
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    qputenv("VORCAP_TRACE", "1");
    QString trace;
    {
        StderrToFile log(dir_.filePath("trace.log"));
        ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
        EXPECT_EQ(rec_.video.Height, 46);
        EXPECT_LE(rec_.video.RegionTop + rec_.video.Height, screenHeight);
        ASSERT_EQ(lib.Start(), VorcapOk);
        QThread::msleep(500);
        EXPECT_EQ(lib.Stop(), VorcapOk);
        EXPECT_EQ(lib.Wait(), VorcapOk);
    }
    qunsetenv("VORCAP_TRACE");
    QFile f(dir_.filePath("trace.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    trace = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch inPlace =
        QRegularExpression(QStringLiteral("straight into the pool: (\\d+) of (\\d+)")).match(trace);
    ASSERT_TRUE(inPlace.hasMatch()) << trace.toStdString();
    EXPECT_GT(inPlace.captured(2).toInt(), 0);
    EXPECT_EQ(inPlace.captured(1).toInt(), inPlace.captured(2).toInt()) << "frames left the shared-memory road";
    const QJsonObject s = probeVideo(TestRecord::text(rec_.video.TempVideoPath));
    EXPECT_EQ(s.value("height").toInt(), 46);
    EXPECT_EQ(lib.Free(), VorcapOk);
}

// A stop given before the capture loop runs records nothing, says so and
// leaves neither the pool file nor an empty video behind.
TEST_F(CaptureTest, StopBeforeStartLeavesNothing)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(0, 0, 32, 32);
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    EXPECT_EQ(lib.Wait(), VorcapOk) << "not started: returns at once";
    lib.Stop();
    ASSERT_EQ(lib.Start(), VorcapOk);
    EXPECT_EQ(lib.Wait(), VorcapNothingRecorded);
    EXPECT_EQ(rec_.video.State.load(), 3);
    lib.Free();
    EXPECT_TRUE(files().isEmpty()) << files().join(',').toStdString();
}

// When the pool file cannot be made the recording still works, encoding on
// the capture thread. The region reaches past the root, so the copy is a
// plain one and the pool would be the file.
TEST_F(CaptureTest, RecordsWithoutAFramePool)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("Mo4TempFileMap.vrfm"));
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(300, 220, 32, 32);
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    const QString traceFile = dir_.filePath("trace.log");
    qputenv("VORCAP_TRACE", "1");
    {
        StderrToFile log(traceFile);
        ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
        ASSERT_EQ(lib.Start(), VorcapOk);
        QThread::msleep(500);
        lib.Stop();
        EXPECT_EQ(lib.Wait(), VorcapOk);
        lib.Free();
    }
    qunsetenv("VORCAP_TRACE");
    QFile trace(traceFile);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("one thread, plain copy"));
    trace.remove();
    const QString video = TestRecord::text(rec_.video.TempVideoPath);
    EXPECT_GT(probeVideo(video).value("nb_read_frames").toString().toInt(), 5);
    EXPECT_TRUE(QFileInfo(dir_.filePath("Mo4TempFileMap.vrfm")).isDir());
}

// Unloading the library in the middle of a recording stops and joins its
// threads and frees the recorder.
TEST_F(CaptureTest, UnloadDuringRecordingEndsIt)
{
    VorcapLibrary lib;
    ASSERT_NO_FATAL_FAILURE(startSmallRecording(lib));
    QThread::msleep(200);
    EXPECT_TRUE(lib.unload());
    EXPECT_EQ(rec_.video.State.load(), 3);
    EXPECT_FALSE(QFile::exists(dir_.filePath("Mo4TempFileMap.vrfm")));
}

// Without an encoder the thread ends at once with its result, and waiting
// does not hang.
TEST_F(CaptureTest, MissingEncoderIsReported)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(0, 0, 32, 32);
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    ASSERT_EQ(lib.Start(), VorcapOk);
    EXPECT_EQ(lib.Wait(), VorcapNoEncoder);
    lib.Free();
    EXPECT_TRUE(lib.unload());
}

// An encoder that refuses its options (here one already set up elsewhere)
// is reported by the wait, and no file is left.
TEST_F(CaptureTest, RefusedEncoderIsReported)
{
    using namespace KerboVE;
    auto* encoder = GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder();
    auto option = KerboVERef<KerboVEEncoderOption>::adopt(CreateEncoderOption());
    auto info = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    info->SetCodec(codecs::H264);
    info->SetWidth(32);
    info->SetHeight(32);
    info->SetFrameRate(30);
    option->SetInputVideoInfo(info.get());
    option->SetOutputVideoInfo(info.get());
    option->SetOutputPath(dir_.filePath("elsewhere.mp4").toStdU16String());
    ASSERT_TRUE(encoder->Initialize(option.get()));

    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(0, 0, 32, 32);
    rec_.rec.Encoder = encoder;
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    ASSERT_EQ(lib.Start(), VorcapOk);
    EXPECT_EQ(lib.Wait(), VorcapEncoderRefused);
    lib.Free();
    EXPECT_TRUE(lib.unload());
    EXPECT_TRUE(files().isEmpty()) << files().join(',').toStdString();
}

TEST_F(CaptureTest, BadRecordsAreRefused)
{
    struct Case {
        const char* what;
        int left, top, width, height;
        bool folder;
        bool video;
    };
    const Case cases[] = {
        {"zero width", 0, 0, 0, 32, true, true},     {"zero height", 0, 0, 32, 0, true, true},
        {"negative size", 0, 0, -64, 32, true, true}, {"huge size", 0, 0, 100000, 100000, true, true},
        {"no folder", 0, 0, 32, 32, false, true},     {"no video record", 0, 0, 32, 32, true, false},
    };
    for (const Case& c : cases) {
        VorcapLibrary lib;
        ASSERT_TRUE(lib.ready());
        TestRecord rec;
        rec.region(c.left, c.top, c.width, c.height);
        if (c.folder)
            TestRecord::set(&rec.rec.TempFolder, dir_.path());
        if (!c.video)
            rec.rec.Video = nullptr;
        EXPECT_EQ(lib.Init(&rec.rec), VorcapBadSettings) << c.what;
        // No recorder: the other exports do nothing.
        EXPECT_EQ(lib.Start(), VorcapOk) << c.what;
        EXPECT_EQ(lib.Pause(), VorcapOk) << c.what;
        EXPECT_EQ(lib.Wait(), VorcapOk) << c.what;
        EXPECT_EQ(lib.Free(), VorcapOk) << c.what;
        EXPECT_EQ(rec.video.State.load(), 0) << c.what;
        EXPECT_TRUE(files().isEmpty()) << c.what;
    }
    VorcapLibrary lib;
    EXPECT_EQ(lib.Init(nullptr), VorcapBadSettings);
}

TEST_F(CaptureTest, PauseTogglesOnlyARunningRecording)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    int receiver = 0;
    EXPECT_EQ(lib.SetProgress(&receiver), nullptr) << "nothing is stored without a recorder";
    rec_.region(0, 0, 32, 32);
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}};
    for (auto [before, after] : cases) {
        rec_.video.State.store(before);
        EXPECT_EQ(lib.Pause(), VorcapDone);
        EXPECT_EQ(rec_.video.State.load(), after) << before;
    }
    EXPECT_EQ(lib.SetProgress(&receiver), &receiver);
    EXPECT_EQ(files().size(), 1) << "the temporary video's name; the pool the server shares is in memory";

    // The compressor list fills as many entries as it finds and leaves the
    // rest alone.
    VorcapCompressorList list{};
    for (std::uint32_t& h : list.handlers)
        h = 0xDEADBEEF;
    EXPECT_EQ(lib.Compressors(&list), 1);
    int listed = 0;
    while (listed < 30 && list.handlers[listed] != 0xDEADBEEF)
        ++listed;
    EXPECT_GT(listed, 0);
    EXPECT_LT(listed, 30);
    for (int i = listed; i < 30; ++i)
        EXPECT_EQ(list.descriptions[i], nullptr) << i;
    QStringList names;
    for (int i = 0; i < listed; ++i) {
        names << TestRecord::text(list.descriptions[i]);
        EXPECT_NE(list.handlers[i], 0x50464956u) << "VIFP is never offered";
    }
    EXPECT_FALSE(names.contains(QString())) << names.join(',').toStdString();
    for (RecordString& d : list.descriptions)
        FreeRecordString(&d);
    lib.Free();
    EXPECT_TRUE(files().isEmpty()) << "a recording never started leaves nothing";
    EXPECT_EQ(lib.Start(), VorcapStartFailed) << "a freed recorder does not start again";
}

// The region is clipped to the root: the part outside is black, the rest
// shows the screen with opaque pixels, on every copy road: the plain
// request, the server's copy into the screen's own segment, and its copy
// straight into frames of a pool it shares (where the frame lies wholly on
// the screen; a clipped one goes through the segment).
TEST_F(CaptureTest, CopiesClipToTheRoot)
{
    enum class Road { Plain, Segment, InPlace };
    for (const Road road : {Road::Plain, Road::Segment, Road::InPlace}) {
        SCOPED_TRACE(int(road));
        vorcap::X11Screen screen;
        ASSERT_TRUE(screen.Open());
        vorcap::CFramePool pool;
        std::vector<std::uint32_t> own(40 * 20 + 20 * 20);
        std::uint32_t* clipped = own.data();
        std::uint32_t* inside = own.data() + 40 * 20;
        if (road != Road::Plain) {
            ASSERT_TRUE(screen.UseSharedMemory({150, 0, 20, 20})) << "shared memory is offered by Xvfb";
        }
        if (road == Road::InPlace) {
            ASSERT_TRUE(screen.CanShareFrameMemory()) << "Xvfb takes descriptors";
            ASSERT_TRUE(pool.CreateInMemory(40 * 20 * 4));
            ASSERT_TRUE(screen.ShareFrameMemory(pool.Descriptor(), pool.Memory(), pool.Bytes()));
            vorcap::Frame a, b;
            ASSERT_TRUE(pool.Take(&a));
            ASSERT_TRUE(pool.Take(&b));
            clipped = reinterpret_cast<std::uint32_t*>(a.pixels);
            inside = reinterpret_cast<std::uint32_t*>(b.pixels);
        }
        std::fill(clipped, clipped + 40 * 20, 0x12345678u);
        std::fill(inside, inside + 20 * 20, 0x12345678u);
        const vorcap::Rect region{300, 230, 40, 20}; // root is 320 × 240
        ASSERT_TRUE(screen.Grab(region, reinterpret_cast<std::uint8_t*>(clipped)));
        EXPECT_EQ(clipped[0], 0xFF000000u | kBlue);
        EXPECT_EQ(clipped[9 * 40 + 19], 0xFF000000u | kBlue);
        EXPECT_EQ(clipped[0 * 40 + 20], 0u) << "right of the root";
        EXPECT_EQ(clipped[10 * 40 + 0], 0u) << "below the root";
        EXPECT_EQ(screen.CopiesInPlace(), 0) << "a clipped frame is not the server's to fill";
        // Across the colour edge at 160.
        ASSERT_TRUE(screen.Grab({150, 0, 20, 20}, reinterpret_cast<std::uint8_t*>(inside)));
        for (int y : {0, 19}) {
            EXPECT_EQ(inside[y * 20 + 9], 0xFF000000u | kRed);
            EXPECT_EQ(inside[y * 20 + 10], 0xFF000000u | kBlue);
        }
        EXPECT_EQ(screen.CopiesInPlace(), road == Road::InPlace ? 1 : 0);
        // A frame outside the shared memory is copied as before.
        std::vector<std::uint32_t> apart(20 * 20);
        ASSERT_TRUE(screen.Grab({150, 0, 20, 20}, reinterpret_cast<std::uint8_t*>(apart.data())));
        EXPECT_EQ(apart, std::vector<std::uint32_t>(inside, inside + 20 * 20));
        EXPECT_EQ(screen.CopiesInPlace(), road == Road::InPlace ? 1 : 0);

        std::vector<std::uint32_t> none(4 * 4, 7);
        EXPECT_TRUE(screen.Grab({1000, 1000, 4, 4}, reinterpret_cast<std::uint8_t*>(none.data())));
        EXPECT_EQ(none, std::vector<std::uint32_t>(16, 0u));
        screen.StopSharingFrameMemory();
        EXPECT_FALSE(screen.FrameMemoryShared());
    }
}

// Over TCP a descriptor cannot be sent (trying would close the
// connection), so the server is never offered the pool's memory there
// (Xvfb refuses even the segment to a TCP client), and the copies go on.
TEST(CaptureScreen, OverTcpNoMemoryIsShared)
{
    XvfbServer x(QStringLiteral("320x240"), {QStringLiteral("-listen"), QStringLiteral("tcp")});
    if (!x.ready())
        GTEST_SKIP() << x.why();
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", "127.0.0.1" + x.display().toLatin1());
    vorcap::X11Screen screen;
    const bool open = screen.Open();
    qputenv("DISPLAY", saved);
    if (!open)
        GTEST_SKIP() << "the server takes no TCP connection here";
    screen.UseSharedMemory({0, 0, 16, 16});
    EXPECT_FALSE(screen.CanShareFrameMemory());
    vorcap::CFramePool pool;
    ASSERT_TRUE(pool.CreateInMemory(16 * 16 * 4));
    EXPECT_FALSE(screen.ShareFrameMemory(pool.Descriptor(), pool.Memory(), pool.Bytes()));
    vorcap::Frame f;
    ASSERT_TRUE(pool.Take(&f));
    EXPECT_TRUE(screen.Grab({0, 0, 16, 16}, f.pixels)) << "the connection still works";
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(f.pixels)[0] >> 24, 0xFFu);
}

// The frame marker moves the region under its lock while recording; the
// next frames show the new place.
TEST_F(CaptureTest, FollowsTheRegionWhenItMoves)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(100, 100, 32, 32); // red
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    ASSERT_EQ(lib.Start(), VorcapOk);
    QThread::msleep(400);
    pthread_mutex_lock(&rec_.video.RegionLock);
    rec_.video.RegionLeft = 200; // blue
    pthread_mutex_unlock(&rec_.video.RegionLock);
    QThread::msleep(400);
    lib.Stop();
    ASSERT_EQ(lib.Wait(), VorcapOk);
    lib.Free();
    const QString video = TestRecord::text(rec_.video.TempVideoPath);
    const int frames = probeVideo(video).value("nb_read_frames").toString().toInt();
    ASSERT_GT(frames, 6);
    const QByteArray first = decodedFrame(video, 0), last = decodedFrame(video, frames - 1);
    ASSERT_EQ(first.size(), 32 * 32 * 3);
    ASSERT_EQ(last.size(), 32 * 32 * 3);
    EXPECT_TRUE(near(rgbAt(first, 32, 16, 16), kRed, 24)) << std::hex << rgbAt(first, 32, 16, 16);
    EXPECT_TRUE(near(rgbAt(last, 32, 16, 16), kBlue, 24)) << std::hex << rgbAt(last, 32, 16, 16);
}

// The caption and the time stamp are drawn into the recorded frames on the
// capture thread.
TEST_F(CaptureTest, RecordsTheTextOverlays)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(0, 0, 160, 96); // red
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    const std::u16string caption = u"Hello";
    AssignRecordString(&rec_.rec.CaptionText, caption.data(), caption.size());
    for (FontRecord* f : {&rec_.rec.CaptionFont, &rec_.rec.TimeStampFont}) {
        f->height = -16;
        f->setFaceName(QStringLiteral("DejaVu Sans"));
    }
    rec_.rec.CaptionEnabled = 1;
    rec_.rec.CaptionPosition = 1;
    rec_.rec.CaptionBackColor = 0xFF0000; // blue as 0x00BBGGRR
    rec_.rec.TimeStampEnabled = 1;
    rec_.rec.TimeStampPosition = 9;
    rec_.rec.TimeStampBackColor = 0x00FF00; // green
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    ASSERT_EQ(lib.Start(), VorcapOk);
    QThread::msleep(300);
    lib.Stop();
    ASSERT_EQ(lib.Wait(), VorcapOk);
    lib.Free();
    FreeRecordString(&rec_.rec.CaptionText);
    const QByteArray rgb = decodedFrame(TestRecord::text(rec_.video.TempVideoPath), 0);
    ASSERT_EQ(rgb.size(), 160 * 96 * 3);
    EXPECT_TRUE(near(rgbAt(rgb, 160, 7, 7), kBlue, 40)) << std::hex << rgbAt(rgb, 160, 7, 7);
    EXPECT_TRUE(near(rgbAt(rgb, 160, 152, 88), 0x00FF00, 40)) << std::hex << rgbAt(rgb, 160, 152, 88);
    EXPECT_TRUE(near(rgbAt(rgb, 160, 80, 48), kRed, 24)) << "the screen between them";
}

// The picture overlay goes where the watermark would, by its own size and
// alpha: the watermark's opacity is not applied to it.
TEST_F(CaptureTest, RecordsThePictureOverlayAtTheWatermarkPosition)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.region(0, 0, 160, 96); // red
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    // 24 x 16: the left half opaque green, the right half green with no alpha.
    std::vector<std::uint32_t> pixels(24 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            pixels[size_t(y * 24 + x)] = x < 12 ? 0xFF00FF00u : 0x0000FF00u;
    RecordPicture picture{24, 16, 24 * 4, reinterpret_cast<std::uint8_t*>(pixels.data())};
    rec_.rec.PictureImage = &picture;
    rec_.rec.DrawPictureOverlay = 1;
    rec_.rec.WatermarkPosition = 9;
    rec_.rec.WatermarkOpacity = 0;
    const QString video = recordAsSet(lib, 300);
    rec_.rec.PictureImage = nullptr;
    const QByteArray rgb = decodedFrame(video, 0);
    ASSERT_EQ(rgb.size(), 160 * 96 * 3);
    // Code 9 puts its top-left at (160 - 24 - 5, 96 - 16 - 5) = (131, 75).
    EXPECT_TRUE(near(rgbAt(rgb, 160, 137, 83), 0x00FF00, 40)) << std::hex << rgbAt(rgb, 160, 137, 83);
    EXPECT_TRUE(near(rgbAt(rgb, 160, 149, 83), kRed, 40)) << "the transparent half";
    EXPECT_TRUE(near(rgbAt(rgb, 160, 120, 83), kRed, 40)) << "left of the picture";
    EXPECT_TRUE(near(rgbAt(rgb, 160, 137, 68), kRed, 40)) << "above the picture";
}

// The pointer is drawn where it lies, relative to the region.
TEST_F(CaptureTest, DrawsThePointerInsideTheRegion)
{
    vorcap::X11Screen screen;
    ASSERT_TRUE(screen.Open());
    xcb_connection_t* c = xcb_connect(xvfb_.display().toLatin1().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, 60, 50);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);

    const vorcap::Rect region{40, 30, 40, 40};
    std::vector<std::uint32_t> frame(40 * 40);
    auto* px = reinterpret_cast<std::uint8_t*>(frame.data());
    ASSERT_TRUE(screen.Grab(region, px));
    const std::vector<std::uint32_t> plain = frame;
    screen.DrawPointer(region, px);
    int changedNear = 0, changedFar = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (frame[y * 40 + x] != plain[y * 40 + x])
                (std::abs(x - 20) <= 12 && std::abs(y - 20) <= 12 ? changedNear : changedFar) += 1;
    EXPECT_GT(changedNear, 4) << "the pointer shows around (20, 20)";
    EXPECT_EQ(changedFar, 0);
    for (std::uint32_t p : frame)
        ASSERT_EQ(p >> 24, 0xFFu) << "frames stay opaque";
}

// The AVI mode writes an AVI file under the mode's own temporary name.
TEST_F(CaptureTest, AviModeWritesAnAviFile)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.rec.UseEngineEncoder = 0;
    rec_.region(0, 0, 32, 32);
    rec_.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    const QString video = TestRecord::text(rec_.video.TempVideoPath);
    EXPECT_TRUE(video.endsWith(".avi"));
    ASSERT_EQ(lib.Start(), VorcapOk);
    QThread::msleep(400);
    lib.Stop();
    EXPECT_EQ(lib.Wait(), VorcapOk);
    lib.Free();
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", video});
    p.waitForFinished(30000);
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "avi");
}

// The AVI mode needs no engine encoder: FFmpeg's muxer writes the chosen
// compressor's frames at their indexes, and a pause leaves no gap in them.
TEST_F(CaptureTest, AviModeIndexesFramesWithoutAGapForThePause)
{
    VorcapLibrary lib;
    ASSERT_TRUE(lib.ready());
    rec_.rec.UseEngineEncoder = 0;
    rec_.region(0, 0, 32, 32);
    rec_.video.AviCompressor = 0x47504A4D; // "MJPG"
    rec_.video.AviFramePeriod = 5;
    rec_.video.AviScale = 1;
    rec_.video.AviRate = 200;
    rec_.video.AviQuality = 7000;
    ASSERT_EQ(lib.Init(&rec_.rec), VorcapOk);
    const QString video = TestRecord::text(rec_.video.TempVideoPath);
    ASSERT_EQ(lib.Start(), VorcapOk);
    QThread::msleep(500);
    lib.Pause();
    QThread::msleep(1500);
    lib.Pause();
    QThread::msleep(500);
    lib.Stop();
    ASSERT_EQ(lib.Wait(), VorcapOk);
    lib.Free();

    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream=codec_name,time_base:packet=pts,size", "-of", "json", video});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject st = o.value("streams").toArray().first().toObject();
    EXPECT_EQ(st.value("codec_name").toString(), "mjpeg");
    EXPECT_EQ(st.value("time_base").toString(), "1/200");
    std::vector<long long> pts;
    for (const QJsonValue& v : o.value("packets").toArray())
        if (v.toObject().value("size").toString().toLongLong() > 0)
            pts.push_back(v.toObject().value("pts").toVariant().toLongLong());
    ASSERT_GT(pts.size(), 10u);
    long long widest = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        EXPECT_GT(pts[i], pts[i - 1]);
        widest = std::max(widest, pts[i] - pts[i - 1]);
    }
    // About 1 s recorded in 5-ms units: the 1.5-s pause is not in the index.
    EXPECT_LT(pts.back(), 260);
    EXPECT_LT(widest, 60);
}

// A recording with sound is joined into the target: the picture copied, the
// sound made AAC; the temporary video goes once the target is whole. The
// microphone is taken before the system sound.
TEST_F(CaptureTest, JoinPutsTheVideoAndItsSoundIntoTheTarget)
{
    const QString mic = dir_.filePath("mic.wav"), system = dir_.filePath("system.wav");
    for (const auto& [file, hz] : {std::pair{mic, 1000}, std::pair{system, 440}}) {
        QProcess make;
        make.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                              QStringLiteral("sine=frequency=%1:duration=1").arg(hz), "-ac", "2", file});
        ASSERT_TRUE(make.waitForFinished(60000));
        ASSERT_EQ(make.exitCode(), 0);
    }
    VorcapLibrary lib;
    const QString video = recordBriefly(lib, 1000);
    const QString target = dir_.filePath("joined.mp4");
    soundsToJoin(mic, system, target);
    ProgressReceiver receiver;
    lib.SetProgress(&receiver);
    EXPECT_EQ(lib.Merge(), VorcapDone);
    lib.Free();
    EXPECT_FALSE(QFileInfo::exists(video));
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate",
                                            "-of", "json", target});
    ASSERT_TRUE(probe.waitForFinished(60000));
    QStringList streams;
    for (const QJsonValue& v : QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray())
        streams << v.toObject().value("codec_name").toString() + "/" + v.toObject().value("sample_rate").toString();
    streams.sort();
    EXPECT_EQ(streams, (QStringList{"aac/48000", "h264/"}));
    // The sound is the microphone's 1 kHz.
    QProcess tone;
    tone.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", target, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
    ASSERT_TRUE(tone.waitForFinished(60000));
    const QByteArray pcm = tone.readAllStandardOutput();
    ASSERT_GT(pcm.size(), 48000);
    int crossings = 0;
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
    for (int i = 10000; i < 10000 + 48000 / 2 - 1; ++i)
        crossings += (samples[i] < 0) != (samples[i + 1] < 0);
    EXPECT_NEAR(crossings, 1000, 40) << "half a second of 1 kHz crosses zero a thousand times";
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_FALSE(receiver.seen.empty());
    EXPECT_EQ(receiver.seen.back().second, 100);
    for (const auto& [code, percent] : receiver.seen) {
        EXPECT_EQ(code, 0);
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

// The lines the library hands to the log hook, with their levels.
struct HookedLines {
    static inline std::mutex lock;
    static inline std::vector<std::pair<std::int32_t, std::string>> lines;
    static void hook(std::int32_t level, const char* text)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(level, text);
    }
    static bool hasFailure(const std::string& words)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& [level, text] : lines)
            if (level == VorcapLogFailure && text.find(words) != std::string::npos)
                return true;
        return false;
    }
};

// Sound that cannot be read does not lose the picture: the video is moved,
// and why the sound was left out reaches the caller's log.
TEST_F(CaptureTest, AFailedJoinStillMovesTheVideo)
{
    const QString mic = dir_.filePath("broken.wav");
    QFile broken(mic);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    VorcapLibrary lib;
    ASSERT_TRUE(lib.SetLogHook);
    lib.SetLogHook(&HookedLines::hook);
    startSmallRecording(lib);
    QThread::msleep(600);
    lib.Stop();
    ASSERT_EQ(lib.Wait(), VorcapOk);
    rec_.rec.AudioEnabled = 1;
    rec_.audio.Microphone = 1;
    TestRecord::set(&rec_.audio.MicrophoneFile, mic);
    const QString target = dir_.filePath("moved.mp4");
    TestRecord::set(&rec_.rec.TargetPath, target);
    EXPECT_EQ(lib.Merge(), VorcapDone);
    lib.SetLogHook(nullptr);
    lib.Free();
    EXPECT_TRUE(HookedLines::hasFailure("broken.wav")) << "why the sound was left out is not in the log";
    EXPECT_GT(probeVideo(target).value("nb_read_frames").toString().toInt(), 5);
    EXPECT_TRUE(QFileInfo::exists(mic)) << "the sound is the controller's to delete";
    for (const QString& f : files())
        EXPECT_FALSE(f.startsWith("~temp-")) << f.toStdString();
}

// The sound's streams in a joined file, by kind and codec.
QStringList streamsOf(const QString& file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of", "json", file});
    probe.waitForFinished(60000);
    QStringList streams;
    for (const QJsonValue& v : QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray())
        streams << v.toObject().value("codec_type").toString() + "/" + v.toObject().value("codec_name").toString();
    streams.sort();
    return streams;
}

// A microphone file that cannot be joined gives way to the system sound, in
// both modes: the engine mode's MP4 gets AAC, the AVI mode's file keeps
// both streams as they were recorded.
TEST_F(CaptureTest, AnUnjoinableMicrophoneGivesWayToTheSystemSound)
{
    const QString broken = dir_.filePath("broken.wav"), system = dir_.filePath("system.wav");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    QProcess make;
    make.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                          "-ac", "2", system});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    struct Case {
        int engine;
        const char* target;
        QStringList streams;
    } cases[] = {
        {1, "joined.mp4", {"audio/aac", "video/h264"}},
        {0, "joined.avi", {"audio/pcm_s16le", "video/rawvideo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        rec_.rec.UseEngineEncoder = c.engine;
        rec_.rec.AudioEnabled = 0;
        rec_.video.State = 0; // as the controller prepares each recording
        VorcapLibrary lib;
        const QString video = recordBriefly(lib, 500);
        const QString target = dir_.filePath(QString::fromLatin1(c.target));
        soundsToJoin(broken, system, target);
        EXPECT_EQ(lib.Merge(), VorcapDone);
        lib.Free();
        EXPECT_FALSE(QFileInfo::exists(video));
        EXPECT_EQ(streamsOf(target), c.streams);
    }
}

TEST(CaptureLibrary, ExportsOnlyItsTenFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", VorcapLibrary::path()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QSet<QString> names;
    for (const QString& line : QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() == 3 && f[1] != "A")
            names.insert(f[2].section('@', 0, 0));
    }
    const QSet<QString> expected{"InitVideoRecorder",     "StartVideoRecorder", "PauseVideoRecorder",
                                 "StopVideoRecorder",     "WaitVideoStopEventEnd", "FreeVideoRecorder",
                                 "SetProgressHwnd",       "MergeVideoAndAudio", "GetCompressorList",
                                 "SetLogHook"};
    EXPECT_EQ(names, expected) << QStringList(names.values()).join(' ').toStdString();
}

} // namespace
