// The produce of a reference timeline beside melt and the plain encoder on
// the same inputs in the same run: 1920x1080 at 30 fps, 29 s, clip A
// (testsrc2 with a tone) then a 1-s dissolve into clip B (SMPTE HD bars
// with a moving hue, a second tone), and a 320x180 logo (red at 60 %) at
// (100, 100) on a second track for the whole time.  Ours goes through the
// real produce task and compositor to H.264 (x264 medium, CRF 23) with AAC
// 48 kHz stereo; melt renders the same timeline with the same encoder
// settings; the floor is ffmpeg encoding a generated picture and tone of
// the same length.  Then the same timeline goes to WebM (beside melt and
// the floor with the same VP8 settings) and to a 480x270 GIF, each checked
// with ffprobe.
// VELMORA_BENCH_SECONDS shortens the timeline (default 29, at least 4);
// VELMORA_BENCH_CUT=1 makes the dissolve a plain cut; VELMORA_BENCH_KEEP
// names a folder that keeps the three MP4s (ours, melt's, the floor's); VELMORA_BENCH_MP4_ONLY=1 stops after
// the MP4 (for profiling it alone).
#include "BenchClock.h"
#include "ReferenceClips.h"
#include "composition/CD2DTransition.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include "media/CMediaFrameCacheManager.h"
#include "core/CVolumeManager.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/properties/CTransitionProperty.h"
#include "plugins/CPlugInManager.h"
#include "produce/CProduceTask.h"
#include "produce/ProduceJobBuild.h"
#include "produce/ProduceFrames.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {

struct Timing {
    bool ok = false;
    double wall = 0, cpu = 0;
};

// The timeline as a document whose produce hook is the real compositor.
struct ReferenceTimeline {
    std::unique_ptr<CPlugInManager> plugins;
    std::unique_ptr<StackDocument> d;
    ReferenceTimeline(const QString& a, const QString& b, const QString& logo, double length, double cut)
    {
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
        // The logo is decoded by the standard picture plug-in beside the
        // program, as in the editor.
        pimage::CreateDIBFactory();
        plugins.reset(new CPlugInManager());
        PlugInManagerSetup pluginSetup;
        pluginSetup.makerName = QStringLiteral("Kerbo Systems");
        pluginSetup.productName = QStringLiteral("Pixalto Velmora");
        pluginSetup.quiet = 1;
        plugins->Init(pluginSetup, 0);
        plugins->SetQuarantineWithoutAsking();
        plugins->ScanPlugIns(PIK_DECODER);
        plugins->LoadPlugInByName(kStandardDecoderFileName);
        DocumentServices services;
        services.produceFrames = MakeProduceFrameHook([a, b, manager = plugins.get()] {
            ProduceRendererSetup setup;
            setup.renderer.canvas = QSize(1920, 1080);
            setup.renderer.plugins = manager;
            // The neighbour frames of the dissolve are decoded from the files.
            auto frames = std::make_shared<CMediaFrameCacheManager>(1.0e9, 16);
            frames->SetMediaLookup([a, b](std::int32_t id, MediaFrameSource* source) {
                source->path = id == 1 ? a : b;
                source->kind = MediaKind::Video;
                return id == 1 || id == 2;
            });
            setup.frames = frames;
            return setup;
        });
        d = std::make_unique<StackDocument>(2, services);
        // A picture element of the logo's own size, as the import makes it.
        auto picture = MakeMedia(logo, 100, MediaKind::Image);
        picture->UpdateFacts([](MediaFacts& facts) {
            facts.width = 320;
            facts.height = 180;
        });
        auto still = CTImage::Create(d->Track(1), d->doc, picture);
        still->SetBeginTime(0);
        still->SetEndTime(length);
        d->Track(1)->AddChild(still);
        auto image = still->GetController()->GetImageProperty();
        // The stack draws bottom-up: the logo's top left at (100, 100) of
        // the picture as shown.
        image->transform.xOffset = 100;
        image->transform.yOffset = 1080 - 100 - 180;
        auto first = bench::addClip(*d, 1, a, 0, cut);
        auto second = bench::addClip(*d, 2, b, cut, length);
        if (!std::getenv("VELMORA_BENCH_CUT"))
            bench::dissolve(*first, *second);
        d->doc->ApplyDefaultDuration();
        d->doc->SetProduceRange(0, length);
    }
    ~ReferenceTimeline() { CTDocument::SetProjectCanvasValues(ProjectCanvasValues{}); }
};

ProduceOutputSettings output(const QString& path, const char* format, const char* video, const char* audio, int w,
                             int h)
{
    ProduceOutputSettings s;
    s.outputPath = path;
    s.formatName = QString::fromLatin1(format);
    s.videoCodecName = QString::fromLatin1(video);
    s.audioCodecName = QString::fromLatin1(audio);
    s.frameRateText = QStringLiteral("30");
    s.width = w;
    s.height = h;
    // No bit rate: the quality value is x264's CRF.
    s.videoBitRateKbps = 0;
    s.integerSetting = 23;
    s.audioBitRateKbps = 128;
    s.audioSampleRate = 48000;
    s.audioChannels = 2;
    s.useGpu = false;
    return s;
}

// Through the produce task, as the produce dialog runs it.
Timing produce(ReferenceTimeline& timeline, const ProduceOutputSettings& settings)
{
    Timing t;
    const PreparedProduce prepared = timeline.d->doc->PrepareProduce(settings);
    CProduceTask task;
    int final = -1;
    QObject::connect(&task, &CProduceTask::statusReport, [&final](int code, const QString&, const QString&) {
        if (ProduceStatus::IsFinal(code))
            final = code;
    });
    CProduceTask::Run run;
    run.produce = MergeProduceStep(prepared);
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), wall0 = bench::now();
    if (!task.Start(run))
        return t;
    while (!task.Join(1000)) {
    }
    t.wall = bench::now() - wall0;
    t.cpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    // The reports were queued to this thread.
    QCoreApplication::processEvents();
    t.ok = final == ProduceStatus::Complete;
    return t;
}

Timing runProgram(const char* program, const QStringList& args)
{
    Timing t;
    const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), wall0 = bench::now();
    QProcess p;
    p.start(QString::fromLatin1(program), args);
    if (!p.waitForStarted(10000)) {
        std::printf("%s: not installed\n", program);
        return t;
    }
    p.waitForFinished(-1);
    t.wall = bench::now() - wall0;
    t.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    t.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!t.ok)
        std::printf("%s failed: %s\n", program, p.readAllStandardError().right(2000).constData());
    return t;
}

struct Probe {
    QString codec;
    int width = 0, height = 0, frames = 0;
    double duration = 0;
};

Probe probe(const QString& path)
{
    Probe out;
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=codec_name,width,height,nb_read_frames:format=duration", "-of",
                                        "json", path});
    if (!p.waitForFinished(120000))
        return out;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject v = root.value(QStringLiteral("streams")).toArray().first().toObject();
    out.codec = v.value(QStringLiteral("codec_name")).toString();
    out.width = v.value(QStringLiteral("width")).toInt();
    out.height = v.value(QStringLiteral("height")).toInt();
    out.frames = v.value(QStringLiteral("nb_read_frames")).toString().toInt();
    out.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    return out;
}

void print(const char* who, const Timing& t)
{
    std::printf("%-12s %s  wall %7.2f s  CPU %7.2f s\n", who, t.ok ? "ok    " : "FAILED", t.wall, t.cpu);
}

bool check(const char* who, const QString& path, const char* codec, int w, int h, double length)
{
    const Probe p = probe(path);
    const bool ok = p.codec == QLatin1String(codec) && p.width == w && p.height == h
        && std::abs(p.frames - int(std::lround(length * 30))) <= 1 && std::abs(p.duration - length) <= 0.1;
    std::printf("%-12s %s  %s %dx%d, %d frames, %.2f s\n", who, ok ? "checked" : "WRONG  ", qPrintable(p.codec),
                p.width, p.height, p.frames, p.duration);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Each figure shows as soon as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const double length = bench::benchSeconds(29.0, 4);
    // The editor joins touching clips where melt overlaps them by a second.
    const double cut = std::floor(length * 15.0 / 29.0);
    GeneratedMedia media;
    const QString a = media.Make(
        QStringLiteral("a.mp4"),
        {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(cut + 1), "-f", "lavfi", "-i",
         QStringLiteral("sine=f=440:d=%1:r=48000").arg(cut + 1), "-c:v", "libx264", "-preset", "fast", "-crf", "20",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    const QString b = media.Make(
        QStringLiteral("b.mp4"),
        {"-f", "lavfi", "-i", QStringLiteral("smptehdbars=s=1920x1080:r=30:d=%1,hue=H=t").arg(length - cut + 1), "-f",
         "lavfi", "-i", QStringLiteral("sine=f=660:d=%1:r=48000").arg(length - cut + 1), "-c:v", "libx264", "-preset",
         "fast", "-crf", "20", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    const QString logo =
        media.Make(QStringLiteral("logo.png"), {"-f", "lavfi", "-i", "color=c=red@0.6:s=320x180,format=rgba",
                                                "-frames:v", "1"});
    if (a.isEmpty() || b.isEmpty() || logo.isEmpty()) {
        std::printf("the inputs could not be made with ffmpeg\n");
        return 1;
    }
    const QDir out(media.dir.path());
    std::printf("Timeline of %.0f s at 1920x1080, 30 fps: two clips meeting at %.0f s (%s), a 320x180 logo above; "
                "%u cores, load %.1f\n",
                length, cut, std::getenv("VELMORA_BENCH_CUT") ? "a plain cut" : "a 1-s dissolve",
                std::thread::hardware_concurrency(), bench::loadAverage());
    CVolumeManager::GetInstance();

    ReferenceTimeline timeline(a, b, logo, length, cut);
    const QString oursFile = out.filePath(QStringLiteral("ours.mp4"));
    const Timing ours = produce(timeline, output(oursFile, "mp4", "h264", "aac", 1920, 1080));

    const int aOut = int(cut * 30) - 1 + 15, bOut = int((length - cut) * 30) - 1 + 15;
    // melt's timeline, the same for every output.
    const QStringList meltTimeline{"-quiet", "-profile", "atsc_1080p_30", a, QStringLiteral("out=%1").arg(aOut), b,
                                   QStringLiteral("out=%1").arg(bOut), "-mix", "30", "-mixer", "luma", "-mixer",
                                   "mix:-1", "-track", logo, QStringLiteral("out=%1").arg(int(length * 30) - 1),
                                   "-transition", "composite", "a_track=0", "b_track=1", "geometry=100/100:320x180",
                                   "-consumer"};
    const Timing melt = runProgram(
        "melt", meltTimeline + QStringList{QStringLiteral("avformat:%1").arg(out.filePath(QStringLiteral("m.mp4"))),
                                           "vcodec=libx264", "preset=medium", "crf=23", "acodec=aac", "ar=48000",
                                           "ac=2", "real_time=-1"});
    const Timing floor = runProgram(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(length),
                   "-f", "lavfi", "-i", QStringLiteral("sine=d=%1:r=48000").arg(length), "-c:v", "libx264", "-preset",
                   "medium", "-crf", "23", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                   out.filePath(QStringLiteral("e.mp4"))});
    print("ours", ours);
    print("melt", melt);
    print("floor", floor);
    check("ours mp4", oursFile, "h264", 1920, 1080, length);
    // VELMORA_BENCH_KEEP names a folder for the MP4s, to compare.
    if (const char* keep = std::getenv("VELMORA_BENCH_KEEP"))
        for (const char* name : {"ours.mp4", "m.mp4", "e.mp4"})
            QFile::copy(out.filePath(QString::fromLatin1(name)),
                        QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(name)));
    if (ours.ok && floor.ok && floor.wall > 0)
        std::printf("ours/floor wall %.2f (target <= 1.05)\n", ours.wall / floor.wall);
    if (ours.ok && melt.ok && melt.cpu > 0)
        std::printf("ours/melt CPU %.2f (target <= 1.00), melt/floor wall %.2f\n", ours.cpu / melt.cpu,
                    floor.wall > 0 ? melt.wall / floor.wall : 0.0);

    if (std::getenv("VELMORA_BENCH_MP4_ONLY"))
        return ours.ok ? 0 : 1;
    const QString webm = out.filePath(QStringLiteral("ours.webm"));
    const Timing w = produce(timeline, output(webm, "webm", "vp8", "vorbis", 1920, 1080));
    // melt and the floor with the encoder settings of ours: VP8 at "good",
    // cpu-used 4, CRF 10 under a bit rate of a fifth of a bit per pixel
    // and frame, half the cores (at most eight); Vorbis at 128 kb/s.
    const QString vb = QString::number(1920LL * 1080 * 30 / 5);
    const QString vpxThreads = QString::number(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u));
    const Timing meltWebm = runProgram(
        "melt", meltTimeline + QStringList{QStringLiteral("avformat:%1").arg(out.filePath(QStringLiteral("m.webm"))),
                                           "vcodec=libvpx", "vb=" + vb, "crf=10", "deadline=good", "cpu-used=4",
                                           "threads=" + vpxThreads, "acodec=libvorbis", "ab=128k", "ar=48000", "ac=2",
                                           "real_time=-1"});
    const Timing floorWebm = runProgram(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=s=1920x1080:r=30:d=%1").arg(length),
                   "-f", "lavfi", "-i", QStringLiteral("sine=d=%1:r=48000").arg(length), "-c:v", "libvpx", "-b:v", vb,
                   "-crf", "10", "-deadline", "good", "-cpu-used", "4", "-threads", vpxThreads, "-pix_fmt", "yuv420p",
                   "-c:a", "libvorbis", "-b:a", "128k", "-ac", "2", out.filePath(QStringLiteral("e.webm"))});
    print("ours webm", w);
    print("melt webm", meltWebm);
    print("floor webm", floorWebm);
    check("ours webm", webm, "vp8", 1920, 1080, length);
    if (w.ok && floorWebm.ok && floorWebm.wall > 0)
        std::printf("webm ours/floor wall %.2f\n", w.wall / floorWebm.wall);
    if (w.ok && meltWebm.ok && meltWebm.cpu > 0)
        std::printf("webm ours/melt CPU %.2f, wall %.2f\n", w.cpu / meltWebm.cpu,
                    meltWebm.wall > 0 ? w.wall / meltWebm.wall : 0.0);
    const QString gif = out.filePath(QStringLiteral("ours.gif"));
    ProduceOutputSettings g = output(gif, "gif", "gifv", "", 480, 270);
    g.integerSetting = 0; // loop forever
    const Timing gt = produce(timeline, g);
    print("ours gif", gt);
    check("ours gif", gif, "gif", 480, 270, length);
    return ours.ok ? 0 : 1;
}
