/*
 * Drives a webcam source with a scripted camera in place of hardware, then checks the V4L2 backend
 * and the device monitor against temporary directories. A test sets up a script, the scripted
 * backend hands it to the camera it opens, and the source's reader thread pulls pictures from that
 * camera while the test calls ReadFrame. The script is shared, so its flags can still be read once
 * the source has destroyed the camera. It has to be filled in, or replaced, before Open, because
 * the camera keeps the one it was opened with.
 */
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEWebcamSource.h"
#include "engine/WebcamDeviceMonitor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace KerboVE;

namespace {

// What a stand-in camera does, shared with the test after the source owns it.
struct CameraScript {
    int width = 64, height = 48;
    // Counts whole pictures: with 5, five reads succeed and the sixth reports the loss; with 0 the
    // very first read does.
    int picturesBeforeLoss = -1; // -1: never lost
    bool deliversNothing = false;
    // The counter and flags are atomic because the reader thread changes them while the test
    // thread may be looking.
    std::atomic<int> delivered{0};
    std::atomic<bool> inRead{false};
    std::atomic<bool> destroyedDuringRead{false};
    std::atomic<bool> destroyed{false};
};

// Each picture: top half red, bottom half blue, its number in green.
class ScriptedCamera final : public WebcamCamera {
public:
    explicit ScriptedCamera(std::shared_ptr<CameraScript> script) : s_(std::move(script)) {}
    ~ScriptedCamera() override
    {
        // inRead is true here only if another thread is still inside read(), which means the
        // camera was destroyed before its reader was joined.
        if (s_->inRead)
            s_->destroyedDuringRead = true;
        s_->destroyed = true;
    }
    int width() const override { return s_->width; }
    int height() const override { return s_->height; }
    // Runs on the source's reader thread. inRead is set for the whole call, so that the destructor
    // can notice an overlap.
    Read read(std::vector<uint8_t>* pixels) override
    {
        s_->inRead = true;
        // Stretches each read, so a Close that did not wait for the reader would very likely land
        // inside one; it also paces the pictures.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        Read r = Read::Nothing;
        // Loss is decided before anything is delivered, so a lost camera stays lost on each later
        // read.
        if (s_->picturesBeforeLoss >= 0 && s_->delivered >= s_->picturesBeforeLoss) {
            r = Read::Lost;
        } else if (!s_->deliversNothing) {
            // Numbers start at 1. The remainder by 200 below wraps, so picture 200 carries 0, but
            // two consecutive pictures still differ in green.
            const int n = ++s_->delivered;
            pixels->resize(size_t(s_->width) * s_->height * 4);
            for (int y = 0; y < s_->height; ++y)
                for (int x = 0; x < s_->width; ++x) {
                    uint8_t* p = pixels->data() + (size_t(y) * s_->width + x) * 4;
                    // With 48 rows, rows 0 to 23 are red and 24 to 47 blue, which lets a test tell
                    // an upside-down picture from an upright one.
                    const bool top = y < s_->height / 2;
                    p[0] = top ? 0 : 255;       // blue
                    p[1] = uint8_t(n % 200);    // green: the number
                    p[2] = top ? 255 : 0;       // red
                    p[3] = 255;
                }
            r = Read::Picture;
        }
        s_->inRead = false;
        return r;
    }

private:
    std::shared_ptr<CameraScript> s_;
};

// Lists one fixed device and ignores the id passed to open. Each camera it opens shares whatever
// script is set at that moment.
class ScriptedBackend final : public WebcamBackend {
public:
    std::shared_ptr<CameraScript> script = std::make_shared<CameraScript>();
    std::string refusal; // non-empty: open fails with it
    std::vector<WebcamDeviceInfo> listDevices() override { return {{u"Test Camera", u"/dev/video7"}}; }
    std::unique_ptr<WebcamCamera> open(const std::u16string&, std::string* error) override
    {
        if (!refusal.empty()) {
            *error = refusal;
            return nullptr;
        }
        return std::make_unique<ScriptedCamera>(script);
    }
};

// Owns the one reference its maker returned and releases it at the end of the scope; a null
// pointer is tolerated.
struct SampleRef {
    KerboVEMediaSample* p;
    explicit SampleRef(KerboVEMediaSample* s) : p(s) {}
    ~SampleRef() { if (p) p->Release(); }
};

// Takes a row counted from the top of the picture, whatever the memory order: in a bottom-up
// sample 24 high, picture row 2 is memory row 21. Assumes four bytes per pixel.
const uint8_t* pixelAt(KerboVEMediaSample* s, int x, int pictureRow)
{
    const int memoryRow = s->IsBottomUp() ? s->GetHeight() - 1 - pictureRow : pictureRow;
    return s->Row(memoryRow) + size_t(x) * 4;
}

// Waits, bounded, for the reader to see the camera stop.
bool becomesLost(KerboVEWebcamSource* source, KerboVEMediaSample* sample)
{
    // 5000 tries at least 1 ms apart give the reader five seconds or more, and a source that never
    // reports the loss fails the test instead of hanging it.
    for (int i = 0; i < 5000; ++i) {
        if (!source->ReadFrame(sample))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct SourceFixture : ::testing::Test {
    // Declared before the source, which is created from it, and kept here so tests can change the
    // script or refusal afterwards.
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    KerboVERef<KerboVEWebcamSource> source = KerboVERef<KerboVEWebcamSource>::adopt(CreateWebcamSource(backend));
};

TEST_F(SourceFixture, OpenGivesTheNewestPictureScaledIntoEitherRowOrder)
{
    std::vector<WebcamDeviceInfo> devices;
    ASSERT_TRUE(source->ListDevices(&devices));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, u"Test Camera");

    std::u16string current;
    EXPECT_FALSE(source->GetCurrentDevice(&current));
    ASSERT_TRUE(source->Open(devices[0].id)) << source->GetLastError();
    ASSERT_TRUE(source->GetCurrentDevice(&current));
    EXPECT_EQ(current, u"/dev/video7");
    int32_t w = 0, h = 0;
    ASSERT_TRUE(source->GetFrameSize(&w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        SampleRef sample(KerboVEMediaSample::makePicture(32, 24, 32, bottomUp));
        ASSERT_TRUE(source->ReadFrame(sample.p));
        EXPECT_EQ(sample.p->GetLength(), int64_t(sample.p->GetStride()) * 24);
        // The halves meet at row 12 of 24, so rows 2 and 21 lie well clear of any blending by the
        // scaler; the margins of 15 allow for rounding.
        const uint8_t* top = pixelAt(sample.p, 16, 2);
        const uint8_t* bottom = pixelAt(sample.p, 16, 21);
        EXPECT_GT(top[2], 240);
        EXPECT_LT(top[0], 15);
        EXPECT_GT(bottom[0], 240);
        EXPECT_LT(bottom[2], 15);
    }

    // Pictures keep coming: the number drawn into them moves on.
    SampleRef sample(CreateVideoSample(64, 48, 32, EngineModel::Preview));
    ASSERT_TRUE(source->ReadFrame(sample.p));
    const uint8_t first = pixelAt(sample.p, 1, 1)[1];
    bool moved = false;
    // ReadFrame may return the same picture again, so the loop polls until the number differs. It
    // tests for a change, not an increase, because the number wraps.
    for (int i = 0; i < 5000 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(source->ReadFrame(sample.p));
        moved = pixelAt(sample.p, 1, 1)[1] != first;
    }
    EXPECT_TRUE(moved);
}

TEST_F(SourceFixture, OneCameraAtATimeAndCloseJoinsTheReaderFirst)
{
    ASSERT_TRUE(source->Open(u"/dev/video7"));
    EXPECT_FALSE(source->Open(u"/dev/video7"));
    EXPECT_NE(source->GetLastError().find("already open"), std::string::npos);
    source->Close();
    // Checked straight after Close returns, so the camera must be gone by then, not at some later
    // time.
    EXPECT_TRUE(backend->script->destroyed);
    EXPECT_FALSE(backend->script->destroyedDuringRead);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(source->GetFrameSize(&w, &h));
    SampleRef sample(CreateVideoSample(8, 8, 32, EngineModel::Preview));
    EXPECT_FALSE(source->ReadFrame(sample.p));

    // The old script already says destroyed; a fresh one gives the reopened camera clean flags.
    backend->script = std::make_shared<CameraScript>();
    EXPECT_TRUE(source->Open(u"/dev/video7"));
    source->Close();
    source->Close(); // twice is harmless
}

TEST_F(SourceFixture, ACameraThatStopsDeliveringMakesReadFrameFalse)
{
    struct Case {
        const char* what;
        int picturesBeforeLoss;
        bool deliversNothing;
        bool opens;
    };
    // Open succeeds only once a first picture has arrived, so the last two cases fail in Open
    // itself, while the first opens and is lost later.
    const Case cases[] = {
        {"unplugged after some pictures", 5, false, true},
        {"lost before the first picture", 0, false, false},
        {"never delivers", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend->script = std::make_shared<CameraScript>();
        backend->script->picturesBeforeLoss = c.picturesBeforeLoss;
        backend->script->deliversNothing = c.deliversNothing;
        SampleRef sample(CreateVideoSample(16, 12, 32, EngineModel::Preview));
        ASSERT_EQ(source->Open(u"/dev/video7"), c.opens);
        if (c.opens) {
            EXPECT_TRUE(becomesLost(source.get(), sample.p));
            EXPECT_TRUE(source->GetCurrentDevice(nullptr)); // open until the owner closes it
        } else {
            EXPECT_NE(source->GetLastError().find("no pictures"), std::string::npos);
            EXPECT_FALSE(source->GetCurrentDevice(nullptr));
            // A failed Open must have destroyed its camera already, before the Close below.
            EXPECT_TRUE(backend->script->destroyed);
        }
        source->Close();
        EXPECT_FALSE(backend->script->destroyedDuringRead);
    }
}

TEST_F(SourceFixture, RefusedOpenAndUnusableSamplesFail)
{
    backend->refusal = "/dev/video7: not a video capture device";
    EXPECT_FALSE(source->Open(u"/dev/video7"));
    EXPECT_EQ(source->GetLastError(), backend->refusal);
    EXPECT_FALSE(source->Open(u""));

    backend->refusal.clear();
    ASSERT_TRUE(source->Open(u"/dev/video7"));
    // An 8-bit sample is refused even though the camera is open and delivering.
    SampleRef grey(KerboVEMediaSample::makePicture(8, 8, 8, false));
    EXPECT_FALSE(source->ReadFrame(grey.p));
    EXPECT_FALSE(source->ReadFrame(nullptr));
}

TEST_F(SourceFixture, PreviewAndRecordingReadTheSameCameraAtOnce)
{
    ASSERT_TRUE(source->Open(u"/dev/video7"));
    // Failures are counted atomically across both threads and checked after the joins. One reader
    // shrinks the 64x48 picture and the other enlarges it, and the top left pixel must stay red in
    // both.
    std::atomic<int> failures{0};
    auto reader = [&](int w, int h) {
        SampleRef sample(CreateVideoSample(w, h, 32, EngineModel::Preview));
        for (int i = 0; i < 300; ++i)
            if (!source->ReadFrame(sample.p) || pixelAt(sample.p, 0, 0)[2] < 240)
                ++failures;
    };
    std::thread preview(reader, 40, 30), recording(reader, 128, 96);
    preview.join();
    recording.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(V4l2Webcam, DevicesThatAreNotCamerasGiveClearErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath("video0"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A link to a character device that is no camera, beside the plain file video0: both names
    // look like camera nodes, so listing has to examine the node itself.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("video1")));

    struct Case {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {"/dev/video-missing-99", "No such file"},
        {dir.filePath("video0").toStdString(), "not a video device"},
        {"/dev/null", "not a video capture device"},
    };
    // The directory governs listing; open takes full paths, also ones outside it.
    const auto backend = CreateV4l2WebcamBackend(dir.path().toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(backend->open(QString::fromStdString(c.path).toStdU16String(), &error), nullptr);
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Nodes named like cameras that are none are not listed.
    EXPECT_TRUE(backend->listDevices().empty());

    KerboVERef<KerboVEWebcamSource> source = KerboVERef<KerboVEWebcamSource>::adopt(CreateWebcamSource(backend));
    EXPECT_FALSE(source->ListDevices(nullptr));
    EXPECT_FALSE(source->Open(u"/dev/video-missing-99"));
    EXPECT_NE(source->GetLastError().find("cannot open the webcam"), std::string::npos);
}

TEST(V4l2Webcam, EachEngineInstanceHasOneSource)
{
    IKerboVideoEngine* engine = GetKerboVedioEngine(EngineModel::Preview);
    // Both results are adopted, so each call has to hand over a reference of its own to the same
    // object.
    KerboVERef<KerboVEWebcamSource> a = KerboVERef<KerboVEWebcamSource>::adopt(engine->GetWebcamSource());
    KerboVERef<KerboVEWebcamSource> b = KerboVERef<KerboVEWebcamSource>::adopt(engine->GetWebcamSource());
    EXPECT_EQ(a.get(), b.get());
}

TEST(WebcamDeviceMonitor, VideoNodesComingAndGoingAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WebcamDeviceMonitor monitor(dir.path());
    ASSERT_TRUE(monitor.IsWatching());
    // A plain int is enough: the signal arrives on this thread, during ReadPending, with no event
    // loop running.
    int changed = 0;
    QObject::connect(&monitor, &WebcamDeviceMonitor::devicesChanged, [&] { ++changed; });

    auto touch = [&](const char* name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_FALSE(monitor.ReadPending());
    touch("video3");
    EXPECT_TRUE(monitor.ReadPending());
    // Neither name is "video" followed by digits alone, so these changes are read and dropped
    // without a signal.
    touch("audio1");
    touch("video3x");
    EXPECT_FALSE(monitor.ReadPending());
    ASSERT_TRUE(QFile::remove(dir.filePath("video3")));
    EXPECT_TRUE(monitor.ReadPending());
    // One signal for video3 appearing and one for its removal.
    EXPECT_EQ(changed, 2);

    WebcamDeviceMonitor nowhere(dir.filePath("missing"));
    EXPECT_FALSE(nowhere.IsWatching());
    EXPECT_FALSE(nowhere.ReadPending());
}

} // namespace
