#include "common/TempDir.h"
#include "composition/ComposedPictures.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"
#include "composition/ReferenceClips.h"

#include "commands/CommandRunHelpers.h"
#include "composition/EditableLayers.h"
#include "core/CAdvancedOptions.h"
#include "document/CElementFactory.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "media/CMediaFrameCacheManager.h"
#include "produce/CDlgProduceProcess.h"
#include "produce/ProduceFrames.h"
#include "produce/ProduceJobBuild.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ProgramLog.h"

#include <QProcessEnvironment>

#include <atomic>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct Probe {
    QStringList codecs;
    int width = 0, height = 0;
    int frames = 0;
    double duration = 0;
};

Probe ProbeFile(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_entries",
                                        "stream=codec_name,codec_type,width,height,nb_read_frames:format=duration",
                                        "-of", "json", path});
    Probe probe;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return probe;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue& v : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        probe.codecs << s.value(QStringLiteral("codec_name")).toString();
        if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
            probe.width = s.value(QStringLiteral("width")).toInt();
            probe.height = s.value(QStringLiteral("height")).toInt();
            probe.frames = s.value(QStringLiteral("nb_read_frames")).toString().toInt();
        }
    }
    probe.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return probe;
}

// The loop count an animated GIF stores: -1 when it has none (one play).
int GifLoopValue(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -2;
    const QByteArray all = f.readAll();
    const int at = all.indexOf("NETSCAPE2.0");
    if (at < 0 || at + 15 > all.size())
        return -1;
    return std::uint8_t(all[at + 13]) | (std::uint8_t(all[at + 14]) << 8);
}

// PSNR of the colour channels of a shown frame against top-down BGRA rows.
double FramePsnr(const QImage& shown, const QByteArray& bgra)
{
    double sum = 0;
    long count = 0;
    const auto* q = reinterpret_cast<const unsigned char*>(bgra.constData());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x, q += 4) {
            const QRgb p = shown.pixel(x, y);
            for (int d : {qBlue(p) - q[0], qGreen(p) - q[1], qRed(p) - q[2]}) {
                sum += double(d) * d;
                ++count;
            }
        }
    const double mse = count ? sum / double(count) : 0;
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The frames an ffmpeg run writes as raw 8-bit 4:2:0 to its output.
std::vector<QByteArray> FfmpegFramesYuv420(const QStringList& arguments, int width, int height)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error"} + arguments
                                          + QStringList{"-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    std::vector<QByteArray> frames;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return frames;
    const QByteArray all = p.readAllStandardOutput();
    const int size = width * height * 3 / 2;
    for (int at = 0; at + size <= all.size(); at += size)
        frames.push_back(all.mid(at, size));
    return frames;
}

// Every frame of a video file as 8-bit 4:2:0 planes of the given size,
// scaled by ffmpeg's own scaler where the file has another size: what an
// ffmpeg job hands its encoder.
std::vector<QByteArray> DecodeFramesYuv420(const QString& path, int width, int height)
{
    return FfmpegFramesYuv420({"-i", path, "-vf", QStringLiteral("scale=%1:%2").arg(width).arg(height)}, width,
                              height);
}

// PSNR over every sample of two pictures of the same planes.
double SamplePsnr(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QImage BgraImage(const QByteArray& bgra, int width, int height)
{
    return QImage(reinterpret_cast<const uchar*>(bgra.constData()), width, height, QImage::Format_ARGB32).copy();
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

constexpr int kW = 320, kH = 180;

constexpr const char* kDiskFullText = "The disk is full: the produced file does not fit. Free some space or choose "
                                      "another folder, then produce again.";
// The folder the child run of the file-size-limit test produces into.
constexpr const char* kLimitedFolderVariable = "VELMORA_TEST_LIMITED_FOLDER";

struct RunFixture : ::testing::Test {
    TempHome home;
    COptions options;
    GeneratedMedia media;
    QString a, b;
    std::unique_ptr<StackDocument> d;
    std::shared_ptr<TestVideo> top, bottom;
    std::mutex keptMutex;
    std::map<int, QImage> kept;
    // Called on the engine's thread with each composed frame's number.
    std::function<void(int)> onFrame;
    // Where the transitions' neighbour frames are read, when set.
    MediaFrameCachePtr frames;

    void SetUp() override
    {
        {
            COptionsGroupLock<CAdvancedOptions> advanced(options.Get<CAdvancedOptions>());
            advanced->useGpu = 0;
        }
        a = media.Make(QStringLiteral("a.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=1", "-f",
                                                 "lavfi", "-i", "sine=f=440:d=1:r=48000", "-pix_fmt", "yuv420p", "-c:a",
                                                 "aac", "-shortest"});
        b = media.Make(QStringLiteral("b.mp4"), {"-f", "lavfi", "-i", "smptehdbars=size=320x180:rate=30:duration=1",
                                                 "-f", "lavfi", "-i", "sine=f=660:d=1:r=48000", "-pix_fmt", "yuv420p",
                                                 "-c:a", "aac", "-shortest"});
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kW, kH, 1.0f});
        d = std::make_unique<StackDocument>(2, Services());
        top = d->Clip(1, 0, 1, ElementTypeCode::Video, a);
        bottom = d->Clip(2, 0, 1, ElementTypeCode::Video, b);
        // Both tracks show: the upper one is translucent.
        top->GetController()->GetImageProperty()->opacity = 60;
        d->doc->SetProduceRange(0, 1);
    }
    // A document's services whose produce keeps each composed frame.
    DocumentServices Services()
    {
        DocumentServices services;
        services.produceFrames = MakeProduceFrameHook([this] {
            ProduceRendererSetup setup;
            setup.renderer.canvas = QSize(kW, kH);
            setup.frames = frames;
            setup.composed = [this](double t, const gfx::BitmapPtr& frame) {
                const int n = int(std::lround(t * 30));
                {
                    std::lock_guard<std::mutex> lock(keptMutex);
                    kept[n] = Shown(frame);
                }
                if (onFrame)
                    onFrame(n);
            };
            return setup;
        });
        return services;
    }
    void TearDown() override
    {
        d.reset();
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    }

    static ProduceOutputSettings Output(const QString& path, const char* format, const char* video, const char* audio)
    {
        ProduceOutputSettings s;
        s.outputPath = path;
        s.formatName = QString::fromLatin1(format);
        s.videoCodecName = QString::fromLatin1(video);
        s.audioCodecName = QString::fromLatin1(audio);
        s.frameRateText = QStringLiteral("30");
        s.width = kW;
        s.height = kH;
        s.videoBitRateKbps = 8000;
        s.audioBitRateKbps = 128;
        s.audioSampleRate = 48000;
        s.audioChannels = 2;
        s.useGpu = false;
        return s;
    }

    // Freezes the timeline, runs the produce through the dialog's task and
    // returns the state the dialog ends in.
    int Produce(const ProduceOutputSettings& settings, CDlgProduceProcess* shared = nullptr)
    {
        CDlgProduceProcess own(nullptr, &options);
        CDlgProduceProcess& dialog = shared ? *shared : own;
        ProduceJob job;
        CopyOutputSettings(job.output, settings);
        dialog.SetJob(job);
        const PreparedProduce prepared = d->doc->PrepareProduce(settings);
        if (!dialog.Start(MergeProduceStep(prepared)))
            return -1;
        if (!QTest::qWaitFor([&] { return ProduceStatus::IsFinal(dialog.State()) && !dialog.Task().IsRunning(); },
                             240000))
            return -1;
        QCoreApplication::processEvents();
        return dialog.State();
    }
};

} // namespace

TEST_F(RunFixture, TheTimelineIsProducedToEachFormat)
{
    const QString out = home.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    struct Case {
        const char* name;
        const char* format;
        const char* video;
        const char* audio;
        int loops;
        QStringList codecs;
        bool picture;
        int gifLoop;
    };
    const Case cases[] = {
        {"clip.mp4", "mp4", "h264", "aac", 0, {"h264", "aac"}, true, -2},
        {"clip.webm", "webm", "vp8", "vorbis", 0, {"vp8", "vorbis"}, true, -2},
        {"forever.gif", "gif", "gifv", "", 0, {"gif"}, true, 0},
        {"three.gif", "gif", "gifv", "", 3, {"gif"}, true, 2},
        {"sound.mp3", "mp3", "", "mp3", 0, {"mp3"}, false, -2},
    };
    CDlgProduceProcess dialog(nullptr, &options);
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kept.clear();
        ProduceOutputSettings s = Output(QDir(out).filePath(QString::fromLatin1(c.name)), c.format, c.video, c.audio);
        s.integerSetting = c.loops;
        ASSERT_EQ(Produce(s, &dialog), ProduceStatus::Complete) << dialog.StatusText().toStdString();
        EXPECT_TRUE(dialog.LinkVisible());
        const Probe probe = ProbeFile(s.outputPath);
        EXPECT_EQ(probe.codecs, c.codecs);
        EXPECT_NEAR(probe.duration, 1.0, 0.1);
        if (c.picture) {
            EXPECT_EQ(probe.width, kW);
            EXPECT_EQ(probe.height, kH);
            EXPECT_NEAR(probe.frames, 30, 1);
        }
        if (c.gifLoop > -2) {
            EXPECT_EQ(GifLoopValue(s.outputPath), c.gifLoop);
        }
        if (QString::fromLatin1(c.format) == QLatin1String("mp4")) {
            // The file holds the frames the canvas composes.
            const std::vector<QByteArray> frames = DecodeFramesBgra(s.outputPath, kW, kH);
            ASSERT_GE(frames.size(), 29u);
            std::lock_guard<std::mutex> lock(keptMutex);
            for (int n : {3, 17, 26}) {
                ASSERT_TRUE(kept.count(n));
                KeepArtifact(QStringLiteral("produced_frame_%1").arg(n), kept[n]);
                EXPECT_GE(FramePsnr(kept[n], frames[std::size_t(n)]), 35.0) << n;
            }
        }
        dialog.OnCancelButton();
    }
    // Nothing but the produced files is left in the folder.
    EXPECT_EQ(FolderEntries(out),
              (QStringList{"clip.mp4", "clip.webm", "forever.gif", "sound.mp3", "three.gif"}));
}

// Footage drawn smaller than its size (BT.709, the produced file's own
// matrix), with saturated colours the 8-bit RGB of the composition cannot
// hold: the produced frames are the source
// as a plain scaler gives it, not a paler copy.
TEST_F(RunFixture, ASaturatedClipDrawnSmallerKeepsItsColours)
{
    const QString saturated = media.Make(
        QStringLiteral("green.mp4"),
        {"-f", "lavfi", "-i", "color=c=0x10e020:size=640x360:rate=30:duration=1,noise=alls=60", "-pix_fmt",
         "yuv420p", "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709"});
    ASSERT_FALSE(saturated.isEmpty());
    d = std::make_unique<StackDocument>(1, Services());
    d->Clip(1, 0, 1, ElementTypeCode::Video, saturated);
    d->doc->SetProduceRange(0, 1);
    const QString out = home.file(QStringLiteral("green-small.mp4"));
    ProduceOutputSettings s = Output(out, "mp4", "h264", "aac");
    s.videoBitRateKbps = 20000;
    ASSERT_EQ(Produce(s), ProduceStatus::Complete);
    const std::vector<QByteArray> produced = DecodeFramesYuv420(out, kW, kH);
    const std::vector<QByteArray> scaled = DecodeFramesYuv420(saturated, kW, kH);
    ASSERT_GE(produced.size(), 29u);
    ASSERT_GE(scaled.size(), 29u);
    for (std::size_t n : {std::size_t(2), std::size_t(15), std::size_t(27)})
        EXPECT_GE(SamplePsnr(produced[n], scaled[n]), 40.0) << "frame " << n;
}

// A phone's portrait clip (stored landscape, HEVC 10-bit, a display matrix
// that turns it a quarter) is produced upright and fitted into the frame as
// ffmpeg's autorotate and fit place it: fitted, converted (HLG through the
// colour graph) and turned at the size it is drawn. 1280x768, so that the
// turned picture is drawn a whole 108 pixels wide with even margins, where
// the command and the canvas centre alike.
TEST_F(RunFixture, APortraitPhoneClipIsProducedAsTheCommandTurnsAndFitsIt)
{
    const struct {
        const char* name;
        const char* encode; // filters that make the stored picture
        const char* tags[3]; // primaries, matrix, transfer
        const char* fit;     // ffmpeg's fit of the turned picture into 108x180
    } kinds[] = {
        {"sdr", "format=yuv420p10le", {"bt709", "bt709", "bt709"}, "scale=108:180:flags=bicubic"},
        {"hlg",
         "format=yuv420p,zscale=tin=709:pin=709:min=709:rin=limited:t=arib-std-b67:p=bt2020:m=bt2020nc:r=tv:npl=203,"
         "format=yuv420p10le",
         {"bt2020", "bt2020nc", "arib-std-b67"},
         "zscale=w=108:h=180:npl=203:p=bt709:t=bt709:m=bt709:r=tv"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString name = QLatin1String(kind.name);
        const QString stored = media.Make(
            QStringLiteral("landscape-%1.mp4").arg(name),
            {"-f", "lavfi", "-i", "testsrc2=size=1280x768:rate=30:duration=1,gblur=sigma=2", "-vf", kind.encode,
             "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error:crf=12", "-color_primaries",
             kind.tags[0], "-colorspace", kind.tags[1], "-color_trc", kind.tags[2], "-color_range", "tv"});
        ASSERT_FALSE(stored.isEmpty());
        // The command writes "rotate" as a counter-clockwise display matrix
        // where it copies the stream: 270 there is a quarter turn clockwise.
        const QString portrait = media.Make(QStringLiteral("portrait-%1.mp4").arg(name),
                                            {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=270"});
        ASSERT_FALSE(portrait.isEmpty());
        d = std::make_unique<StackDocument>(1, Services());
        auto info = std::make_shared<CVideoInfo>();
        info->fullPath = portrait;
        info->state = MediaState::Decoded;
        info->SetDuration(1);
        info->UpdateFacts([](MediaFacts& facts) {
            facts.width = 1280;
            facts.height = 768;
            facts.rotation = 90;
        });
        ElementPtr clip = CTVideo::Create(d->Track(1), d->doc, info);
        clip->SetBeginTime(0);
        clip->SetEndTime(1);
        d->Track(1)->AddChild(clip);
        d->doc->SetProduceRange(0, 1);
        // The canvas places the clip when it first shows it, as the editor's
        // does: the turned picture fitted into the frame and centred.
        EditableLayerSources canvas;
        canvas.canvas = QSize(kW, kH);
        ASSERT_TRUE(BuildEditableLayers(*d->doc, canvas));
        const QString out = home.file(QStringLiteral("portrait-%1-produced.mp4").arg(name));
        ProduceOutputSettings s = Output(out, "mp4", "h264", "aac");
        s.videoBitRateKbps = 20000;
        kept.clear();
        ASSERT_EQ(Produce(s), ProduceStatus::Complete);
        {
            std::lock_guard<std::mutex> lock(keptMutex);
            ASSERT_TRUE(kept.count(15));
            KeepArtifact(QStringLiteral("portrait_%1_produced_frame_15").arg(name), kept[15]);
        }
        const std::vector<QByteArray> produced = DecodeFramesYuv420(out, kW, kH);
        const std::vector<QByteArray> expected = FfmpegFramesYuv420(
            {"-i", portrait, "-vf",
             QStringLiteral("%1,format=yuv420p,pad=%2:%3:106:0").arg(QLatin1String(kind.fit)).arg(kW).arg(kH)},
            kW, kH);
        ASSERT_GE(produced.size(), 29u);
        ASSERT_GE(expected.size(), 29u);
        for (std::size_t n : {std::size_t(2), std::size_t(15), std::size_t(27)}) {
            const double psnr = SamplePsnr(produced[n], expected[n]);
            std::printf("%s portrait frame %zu: %.1f dB against ffmpeg's autorotate and fit\n", kind.name, n, psnr);
            EXPECT_GE(psnr, 38.0) << "frame " << n;
        }
    }
}

// A dissolve between two clips (BT.709) that fill the frame, one of
// saturated colours the 8-bit RGB of the composition cannot hold: its frames are
// the mix an ffmpeg job makes of the same clips, scaled alike, not a paler
// one.  Once at the clips' own size, once drawn smaller than it.
TEST_F(RunFixture, ADissolveKeepsTheColoursOfBothClips)
{
    struct Case {
        const char* name;
        QSize source;
    };
    for (const Case& c : {Case{"own size", QSize(kW, kH)}, Case{"drawn smaller", QSize(2 * kW, 2 * kH)}}) {
        SCOPED_TRACE(c.name);
        const QString size = QStringLiteral("%1x%2").arg(c.source.width()).arg(c.source.height());
        const QString saturated =
            media.Make(QStringLiteral("green-%1.mp4").arg(size),
                       {"-f", "lavfi", "-i", QStringLiteral("color=c=0x10e020:size=%1:rate=30:duration=1,noise=alls=60").arg(size),
                        "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709"});
        const QString ordinary = media.Make(
            QStringLiteral("ordinary-%1.mp4").arg(size),
            {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=30:duration=1").arg(size), "-pix_fmt",
             "yuv420p", "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709"});
        ASSERT_FALSE(saturated.isEmpty());
        ASSERT_FALSE(ordinary.isEmpty());
        frames = std::make_shared<CMediaFrameCacheManager>(1.0e8, 4);
        frames->SetMediaLookup([saturated, ordinary](std::int32_t id, MediaFrameSource* source) {
            source->path = id == 1 ? saturated : ordinary;
            source->kind = MediaKind::Video;
            return id == 1 || id == 2;
        });
        d = std::make_unique<StackDocument>(2, Services());
        bench::dissolve(*bench::addClip(*d, 1, saturated, 0, 1), *bench::addClip(*d, 2, ordinary, 1, 2));
        d->doc->ApplyDefaultDuration();
        d->doc->SetProduceRange(0, 2);
        const QString out = home.file(QStringLiteral("dissolve-%1.mp4").arg(size));
        ProduceOutputSettings s = Output(out, "mp4", "h264", "aac");
        s.videoBitRateKbps = 20000;
        ASSERT_EQ(Produce(s), ProduceStatus::Complete);
        const std::vector<QByteArray> produced = DecodeFramesYuv420(out, kW, kH);
        // The same job in one ffmpeg: each clip scaled in its own format,
        // its boundary frame held through the other's half, and a fade from
        // 0.5 s to 1.5 s (nearest-sample conversions around it keep the
        // 4:2:0 planes).
        const QString fit = QStringLiteral(",scale=%1:%2:flags=bicubic,format=yuv420p").arg(kW).arg(kH);
        const std::vector<QByteArray> expected = FfmpegFramesYuv420(
            {"-i", saturated, "-i", ordinary, "-filter_complex",
             QStringLiteral("sws_flags=neighbor;[0:v]trim=end_frame=30%1,tpad=stop_mode=clone:stop_duration=1[x];"
                            "[1:v]trim=end_frame=30%1,tpad=start_mode=clone:start_duration=0.5[y];"
                            "[x][y]xfade=transition=fade:duration=1:offset=0.5,format=yuv420p[v]")
                 .arg(fit),
             "-map", "[v]"},
            kW, kH);
        ASSERT_GE(produced.size(), 59u);
        ASSERT_GE(expected.size(), 59u);
        for (std::size_t n : {std::size_t(20), std::size_t(27), std::size_t(30), std::size_t(33), std::size_t(40)}) {
            const double psnr = SamplePsnr(produced[n], expected[n]);
            std::printf("%s, dissolve frame %zu: %.1f dB against ffmpeg's\n", c.name, n, psnr);
            EXPECT_GE(psnr, 40.0) << "frame " << n;
        }
        // Outside the dissolve each clip is as it was.
        EXPECT_GE(SamplePsnr(produced[5], expected[5]), 40.0);
        EXPECT_GE(SamplePsnr(produced[55], expected[55]), 40.0);
    }
}

TEST_F(RunFixture, ACancelledOrFailedProduceLeavesTheOldFileAndNoOther)
{
    const QString out = home.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString target = QDir(out).filePath(QStringLiteral("kept.mp4"));
    const QByteArray old("the user's older film");
    ASSERT_TRUE(writeTestFile(target, old));

    CDlgProduceProcess dialog(nullptr, &options);
    onFrame = [&](int n) {
        if (n == 10)
            dialog.Task().Cancel();
    };
    EXPECT_EQ(Produce(Output(target, "mp4", "h264", "aac"), &dialog), ProduceStatus::Cancelled);
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("Your file rendering has been canceled."));
    onFrame = nullptr;
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(FolderEntries(out), QStringList{"kept.mp4"});

    // An output folder that cannot be written fails without leaving anything.
    const QString missing = home.file(QStringLiteral("missing/deeper/film.mp4"));
    dialog.OnCancelButton();
    EXPECT_EQ(Produce(Output(missing, "mp4", "h264", "aac"), &dialog), ProduceStatus::ProduceFailed);
    // The engine's reason is shown under the headline.
    EXPECT_TRUE(dialog.StatusText().startsWith(QStringLiteral("Producing Failed! \ncannot write ")))
        << dialog.StatusText().toStdString();
    EXPECT_TRUE(dialog.StatusText().contains(QStringLiteral("No such file or directory")));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("missing"))));

    // An audio codec the container cannot take is refused before writing.
    dialog.OnCancelButton();
    EXPECT_EQ(Produce(Output(target, "webm", "vp8", "aac"), &dialog), ProduceStatus::ProduceFailed);
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(FolderEntries(out), QStringList{"kept.mp4"});
}

TEST_F(RunFixture, AProduceIntoAFullFileSystemFailsAndLeavesTheOldFile)
{
    const QString full = home.file(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    // A file system of 64 KB; only where the tests may mount one.
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(full)};
    const QString target = QDir(full).filePath(QStringLiteral("kept.mp4"));
    const QByteArray old("the user's older film");
    ASSERT_TRUE(writeTestFile(target, old));

    CDlgProduceProcess dialog(nullptr, &options);
    EXPECT_EQ(Produce(Output(target, "mp4", "h264", "aac"), &dialog), ProduceStatus::ProduceFailed);
    EXPECT_EQ(dialog.StatusText(), QString::fromLatin1(kDiskFullText));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(FolderEntries(full), QStringList{"kept.mp4"});
}

// Run only as the child of the test below: a produce whose writes fail
// past 64 KB with EFBIG, as on a full disk (SIGXFSZ ignored, so a write
// fails instead of ending the process).
TEST_F(RunFixture, DISABLED_ProduceUnderAFileSizeLimit)
{
    const QString folder = qEnvironmentVariable(kLimitedFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by FileSizeLimit.AProduceSaysTheDiskIsFullAndLeavesNoFinishedFile";
    platform::ProgramLogSetup log;
    log.program = QStringLiteral("velmora-editor");
    log.folder = home.file(QStringLiteral("state"));
    ASSERT_TRUE(platform::StartProgramLog(log));
    ASSERT_NE(::signal(SIGXFSZ, SIG_IGN), SIG_ERR);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    {
        COptionsGroupLock<CAdvancedOptions> advanced(options.Get<CAdvancedOptions>());
        advanced->useGpu = 1;
    }
    CDlgProduceProcess dialog(nullptr, &options);
    dialog.show();
    EXPECT_EQ(Produce(Output(QDir(folder).filePath(QStringLiteral("film.mp4")), "mp4", "h264", "aac"), &dialog),
              ProduceStatus::ProduceFailed);
    const QString shown = dialog.StatusText();
    KeepArtifact(QStringLiteral("produce_dialog_disk_full"), dialog.grab().toImage());
    EXPECT_EQ(shown, QString::fromLatin1(kDiskFullText) + QStringLiteral(" \nDetails are in %1.").arg(platform::LogFilePath()))
        << shown.toStdString();
    ASSERT_TRUE(platform::FlushProgramLog(10000));
    QFile logFile(platform::LogFilePath());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(logFile.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("FAILURE The produce run failed: ")) &&
                logged.contains(QStringLiteral("File too large")))
        << logged.toStdString();
    platform::StopProgramLog();
}

TEST(FileSizeLimit, AProduceSaysTheDiskIsFullAndLeavesNoFinishedFile)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("limited"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kLimitedFolderVariable), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=RunFixture.DISABLED_ProduceUnderAFileSizeLimit")});
    ASSERT_TRUE(child.waitForFinished(280000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    // Neither the film nor a part of it is left.
    EXPECT_EQ(FolderEntries(folder), QStringList{});
}

TEST_F(RunFixture, AnEditOfTheLiveTimelineDuringAProduceChangesNoProducedFrame)
{
    const QString reference = home.file(QStringLiteral("reference.mp4"));
    ASSERT_EQ(Produce(Output(reference, "mp4", "h264", "aac")), ProduceStatus::Complete);

    // At frame 5 the UI thread takes the lower clip away and hides the upper
    // one; the run goes on once the edit is made.
    std::atomic<bool> edited{false};
    onFrame = [&](int n) {
        if (n != 5)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                top->GetController()->GetImageProperty()->opacity = 0;
                d->Track(2)->RemoveChild(bottom);
                d->doc->NotifyTimelineChanged();
                edited.store(true);
            },
            Qt::QueuedConnection);
        while (!edited.load())
            std::this_thread::yield();
    };
    const QString during = home.file(QStringLiteral("during.mp4"));
    ASSERT_EQ(Produce(Output(during, "mp4", "h264", "aac")), ProduceStatus::Complete);
    ASSERT_TRUE(edited.load());
    onFrame = nullptr;

    const std::vector<QByteArray> want = DecodeFramesBgra(reference, kW, kH);
    const std::vector<QByteArray> got = DecodeFramesBgra(during, kW, kH);
    ASSERT_EQ(got.size(), want.size());
    for (int n : {2, 12, 25})
        EXPECT_GE(FramePsnr(BgraImage(want[std::size_t(n)], kW, kH), got[std::size_t(n)]), 40.0) << n;

    // The edit itself is real: a produce made after it differs.
    const QString after = home.file(QStringLiteral("after.mp4"));
    ASSERT_EQ(Produce(Output(after, "mp4", "h264", "aac")), ProduceStatus::Complete);
    const std::vector<QByteArray> edited_ = DecodeFramesBgra(after, kW, kH);
    ASSERT_GE(edited_.size(), 13u);
    EXPECT_LT(FramePsnr(BgraImage(want[12], kW, kH), edited_[12]), 25.0);
}

// Every profile of the library we ship produces a file of its format.
TEST_F(RunFixture, EveryShippedProfileProducesItsFile)
{
    CProfileManager library;
    ASSERT_TRUE(library.LoadIndex(QStringLiteral(VELMORA_PROFILES), 96));
    QStringList types, icons;
    library.GetCategories(&types, &icons);
    EXPECT_EQ(types, (QStringList{kFileOutputType, kYouTubeOutputType, kVimeoOutputType}));
    const QString out = home.file(QStringLiteral("library"));
    ASSERT_TRUE(QDir().mkpath(out));
    const std::map<QString, QStringList> expectedCodecs = {
        {"MP4_H264", {"h264", "aac"}}, {"MP4_H265", {"hevc", "aac"}}, {"WEBM_VP8", {"vp8", "vorbis"}},
        {"GIF", {"gif"}},              {"MP3", {"mp3"}},              {"YOUTUBE_HD", {"h264", "aac"}},
        {"YOUTUBE_4K", {"h264", "aac"}}, {"VIMEO_HD", {"h264", "aac"}},
    };
    int produced = 0;
    CDlgProduceProcess dialog(nullptr, &options);
    for (const QString& type : types) {
        std::vector<ProfileEntry> profiles;
        library.GetCategoryProfiles(type, &profiles);
        EXPECT_FALSE(profiles.empty()) << type.toStdString();
        for (const ProfileEntry& p : profiles) {
            SCOPED_TRACE(p.profId.toStdString());
            ProduceFormatLists lists;
            ASSERT_TRUE(library.LoadProfile(p.profId, library.GetCategoryDefID(type), lists));
            ASSERT_FALSE(lists.fileExt.isEmpty());
            // A small custom size keeps the run short.
            lists.size.currentIndex = -1;
            const QString path = QDir(out).filePath(p.profId + QLatin1Char('.') + lists.fileExt.toLower());
            ProduceOutputSettings s = BuildOutputSettings(lists, QStringLiteral("320x180"), path);
            s.useGpu = false;
            ASSERT_EQ(Produce(s, &dialog), ProduceStatus::Complete) << dialog.StatusText().toStdString();
            dialog.OnCancelButton();
            ASSERT_TRUE(expectedCodecs.count(p.profId));
            EXPECT_EQ(ProbeFile(path).codecs, expectedCodecs.at(p.profId));
            ++produced;
        }
    }
    EXPECT_EQ(produced, 8);
}

namespace {

// The loudness of a produced file's sound, mixed to one channel: the RMS
// of each quarter second.
std::vector<double> QuarterSecondLevels(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", path, "-ac", "1", "-ar", "8000", "-f", "f32le", "-acodec", "pcm_f32le", "-"});
    std::vector<double> levels;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return levels;
    const QByteArray all = p.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const float*>(all.constData());
    const qsizetype count = all.size() / qsizetype(sizeof(float));
    constexpr int kWindow = 2000;
    for (qsizetype at = 0; at + kWindow <= count; at += kWindow) {
        double sum = 0;
        for (int i = 0; i < kWindow; ++i)
            sum += double(samples[at + i]) * samples[at + i];
        levels.push_back(std::sqrt(sum / kWindow));
    }
    return levels;
}

} // namespace

// A freeze frame holds the picture and silences the sound, while the
// volume envelope goes on along the track: a level set after the freeze
// is heard from the freeze's end, not as many seconds later as it lasted.
TEST_F(RunFixture, AVolumeEnvelopeAroundAFreezeFrameIsHeardAsTheTrackDrawsIt)
{
    const QString tone = media.Make(QStringLiteral("tone.mp4"),
                                    {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=8", "-f", "lavfi",
                                     "-i", "sine=f=440:d=8:r=48000", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_FALSE(tone.isEmpty());
    d = std::make_unique<StackDocument>(1, Services());
    auto info = MakeVideoInfo(8, true);
    info->fullPath = tone;
    ElementPtr clip = CElementFactory::CreateMediaElement(d->doc, d->Track(1), info);
    ASSERT_TRUE(clip);
    clip->SetBeginTime(0);
    clip->SetEndTime(8);
    clip->SetSourceBegin(0);
    clip->SetSourceEnd(8);
    d->Track(1)->AddChild(clip);
    // Three seconds frozen from 2 s: the clip ends at 11 s.
    auto freeze = std::static_pointer_cast<CFreezeFrameProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::FreezeFrame));
    freeze->SetTimes(2, 5);
    ASSERT_TRUE(RunAddFreezeFrameCommand(d->doc, {{clip, freeze}}));
    ASSERT_NEAR(clip->GetEndTime(), 11, 1e-6);
    // The envelope has points at the freeze's edges; the segment after it
    // is pulled down to 20 %.
    CAudioProperty* audio = clip->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(audio && freeze->startPoint && freeze->endPoint);
    freeze->endPoint->percent = 20;
    audio->AddControlPoint(audio->MakeControlPoint(audio->TimelineToSourceTime(11), 20, 0, false));
    audio->PointsChanged();
    d->doc->SetProduceRange(0, 11);

    const QString out = home.file(QStringLiteral("envelope.mp3"));
    ASSERT_EQ(Produce(Output(out, "mp3", "", "mp3")), ProduceStatus::Complete);
    const std::vector<double> levels = QuarterSecondLevels(out);
    ASSERT_GE(levels.size(), 43u);
    // The quarter seconds away from the changes: before the freeze, in it,
    // just after it, and later.
    const double full = levels[4];
    ASSERT_GT(full, 0.1);
    for (int q : {1, 2, 5, 6})
        EXPECT_NEAR(levels[std::size_t(q)] / full, 1.0, 0.1) << "at " << q / 4.0 << " s";
    for (int q : {9, 12, 18})
        EXPECT_LT(levels[std::size_t(q)] / full, 0.05) << "frozen at " << q / 4.0 << " s";
    for (int q : {21, 22, 24, 28, 32, 40})
        EXPECT_NEAR(levels[std::size_t(q)] / full, 0.2, 0.05) << "at " << q / 4.0 << " s";
}
