// Recordings of a moving, numbered pattern on a private X server, through
// the library's exports: full screen and a region, the shared-memory road
// and the plain copy (the server started without shared memory), at 60 and
// 30 frames a second. Each file is decoded and its frames counted, sized,
// timed and read back for the pattern's frame numbers.
#include "MovingPattern.h"
#include "StderrToFile.h"
#include "VorcapLibrary.h"
#include "engine/IKerboVideoEngine.h"
#include "common/XvfbServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kScreenW = 640, kScreenH = 480, kSeconds = 3;

struct Probe {
    int frames = 0, width = 0, height = 0;
    double rate = 0, duration = 0;
};

Probe probe(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=nb_read_frames,width,height,r_frame_rate:format=duration", "-of",
                                        "json", file});
    p.waitForFinished(60000);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject s = o.value("streams").toArray().first().toObject();
    Probe r;
    r.frames = s.value("nb_read_frames").toString().toInt();
    r.width = s.value("width").toInt();
    r.height = s.value("height").toInt();
    const QStringList rate = s.value("r_frame_rate").toString().split('/');
    if (rate.size() == 2 && rate[1].toDouble() > 0)
        r.rate = rate[0].toDouble() / rate[1].toDouble();
    r.duration = o.value("format").toObject().value("duration").toString().toDouble();
    return r;
}

// Each frame's slot in the file: its time stamp times the rate.
std::vector<std::int64_t> frameSlots(const QString& file, int fps)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of",
                                        "csv=p=0", file});
    p.waitForFinished(60000);
    std::vector<std::int64_t> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(std::llround(line.trimmed().toDouble() * fps));
    return out;
}

// The library's count of one kind of slot, from its closing report.
std::int64_t reported(const QString& trace, const char* what)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("%1 (\\d+)").arg(QLatin1String(what))).match(trace);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The pattern's frame number in every frame of the file; the counter row
// lies at (x, y) of the recorded picture.
std::vector<int> counters(const QString& file, int x, int y)
{
    const int w = 16 * kPatternBit, h = kPatternBit;
    QProcess p;
    // Every frame of the file once, none made up for a missed slot.
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-vf", QStringLiteral("crop=%1:%2:%3:%4").arg(w).arg(h).arg(x).arg(y),
                                       "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    p.waitForFinished(120000);
    const QByteArray all = p.readAllStandardOutput();
    std::vector<int> out;
    for (qsizetype at = 0; at + w * h <= all.size(); at += w * h) {
        int n = 0;
        for (int bit = 0; bit < 16; ++bit) {
            const auto v = std::uint8_t(all[at + (h / 2) * w + bit * kPatternBit + kPatternBit / 2]);
            n |= (v > 128 ? 1 : 0) << bit;
        }
        out.push_back(n);
    }
    return out;
}

struct Case {
    const char* name;
    bool region;
    bool sharedMemory;
    int fps;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class PatternRecording : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PatternRecording, FramesSizeRateAndMotion)
{
    const Case c = GetParam();
    XvfbServer x(QStringLiteral("%1x%2").arg(kScreenW).arg(kScreenH),
                 c.sharedMemory ? QStringList{} : QStringList{QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
    if (!x.ready())
        GTEST_SKIP() << x.why();
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.display().toLatin1());
    qputenv("VORCAP_TRACE", "1");
    MovingPattern pattern(x.display().toStdString(), 60);
    while (pattern.painted() < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    QTemporaryDir dir;
    // The region is odd in height, so the library trims it by one.
    const QRect area = c.region ? QRect(37, 45, 320, 241) : QRect(0, 0, kScreenW, kScreenH);
    const QSize expected(area.width(), area.height() - (area.height() & 1));
    QString video;
    double recorded = 0;
    {
        VorcapLibrary lib;
        ASSERT_TRUE(lib.ready()) << dlerror();
        TestRecord rec;
        TestRecord::set(&rec.rec.TempFolder, dir.path());
        rec.region(area.left(), area.top(), area.width(), area.height());
        rec.video.FramesPerSecond = c.fps;
        rec.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
        StderrToFile log(dir.filePath("trace.log"));
        ASSERT_EQ(lib.Init(&rec.rec), VorcapOk);
        // The first frame is due within the start, the stop's slot before
        // its end: the recording lasts no longer than from one to the other.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(lib.Start(), VorcapOk);
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        EXPECT_EQ(lib.Stop(), VorcapOk);
        recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(lib.Wait(), VorcapOk);
        video = TestRecord::text(rec.video.TempVideoPath);
        EXPECT_EQ(lib.Free(), VorcapOk);
    }
    qputenv("DISPLAY", savedDisplay);
    qunsetenv("VORCAP_TRACE");
    QFile trace(dir.filePath("trace.log"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    // With shared memory the server copies each frame straight into its
    // pool slot; the plain request's frames are copied out of its reply.
    const QString text = QString::fromUtf8(trace.readAll());
    const QString road = c.sharedMemory ? "shared memory, straight into the pool" : "plain copy";
    EXPECT_TRUE(text.contains(road)) << "the recording did not take the " << road.toStdString() << " road";
    const QRegularExpressionMatch inPlace =
        QRegularExpression(QStringLiteral("straight into the pool: (\\d+) of (\\d+)")).match(text);
    ASSERT_TRUE(inPlace.hasMatch()) << text.toStdString();
    EXPECT_EQ(inPlace.captured(1).toInt(), c.sharedMemory ? inPlace.captured(2).toInt() : 0);
    EXPECT_GT(inPlace.captured(2).toInt(), 0);

    // What holds on any machine, however busy: the size, the rate, every
    // frame in its own slot in order, a slot the capture missed either
    // showing the picture before or counted as left empty, and no frame
    // past the stop. How many slots were missed is the benchmark's to say.
    const Probe p = probe(video);
    EXPECT_EQ(QSize(p.width, p.height), expected);
    EXPECT_EQ(p.rate, c.fps);
    const std::vector<std::int64_t> at = frameSlots(video, c.fps);
    ASSERT_EQ(int(at.size()), p.frames);
    ASSERT_GT(p.frames, 0);
    EXPECT_EQ(at.front(), 0);
    std::int64_t missing = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GT(at[i], at[i - 1]) << "frame " << i << " is not in a slot of its own after the one before";
        missing += std::max<std::int64_t>(0, at[i] - at[i - 1] - 1);
    }
    const std::int64_t unfilled = reported(text, "left empty"), refused = reported(text, "passed over");
    const std::int64_t repeated = reported(text, "repeated");
    ASSERT_GE(unfilled, 0) << text.toStdString();
    EXPECT_EQ(missing, unfilled + refused) << "slots missing from the file that the library did not count";
    EXPECT_LE(double(at.back() + 1) / c.fps, recorded + 1e-3) << "a frame lies past the stop";
    EXPECT_NEAR(p.duration, double(at.back() + 1) / c.fps, 1.5 / c.fps);

    // The pattern's numbers: never going back, the same picture again in
    // each repeated slot, and moving over the recording.
    const std::vector<int> seen = counters(video, kPatternCounterX - area.left(), kPatternCounterY - area.top());
    ASSERT_EQ(int(seen.size()), p.frames);
    int backwards = 0, still = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        backwards += seen[i] < seen[i - 1];
        still += seen[i] == seen[i - 1];
    }
    EXPECT_EQ(backwards, 0);
    EXPECT_GE(still, repeated) << "a repeated slot shows the picture before";
    EXPECT_GT(seen.back(), seen.front()) << "the pattern did not move in the recording";
    EXPECT_LE(seen.back(), int(pattern.painted()) + 1) << "a number the painter never painted";
}

INSTANTIATE_TEST_SUITE_P(Roads, PatternRecording,
                         ::testing::Values(Case{"FullScreenSharedMemory60", false, true, 60},
                                           Case{"FullScreenSharedMemory30", false, true, 30},
                                           Case{"FullScreenGetImage60", false, false, 60},
                                           Case{"FullScreenGetImage30", false, false, 30},
                                           Case{"RegionSharedMemory60", true, true, 60},
                                           Case{"RegionSharedMemory30", true, true, 30},
                                           Case{"RegionGetImage60", true, false, 60},
                                           Case{"RegionGetImage30", true, false, 30}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
