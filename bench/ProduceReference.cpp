// The produce of a reference timeline beside melt and ffmpeg on the same
// inputs in the same run: 1920x1080 at 30 fps, 29 s, clip A (testsrc2 with a
// tone) then a 1-s dissolve into clip B (SMPTE HD bars with a moving hue, a
// second tone), and a 320x180 logo (red at 60 %) at (100, 100) on a second
// track for the whole time.  Ours goes through the real produce task and
// compositor to H.264 (x264 medium, CRF 23) with AAC 128 kb/s, 48 kHz
// stereo; melt renders the same timeline with the same encoder settings;
// the floor is ffmpeg decoding the clips' parts of the timeline and encoding
// them with the same settings, composing nothing; the ffmpeg job is the
// whole timeline in one ffmpeg (the dissolve by xfade, the logo by overlay).
// Each file is checked with ffprobe (and its streams' bit rates printed,
// ours beside the ffmpeg job's: the same pictures at the same CRF should
// cost the same bits), and ours against ffmpeg's pictures: a frame of each
// clip and the middle of the dissolve (PSNR at least 35 dB).  Then the same
// timeline goes to WebM (beside melt and a generated-picture floor with the
// same VP8 settings) and to a 480x270 GIF.
// VELMORA_BENCH_SECONDS shortens the timeline (default 29, at least 4);
// VELMORA_BENCH_CUT=1 makes the dissolve a plain cut; VELMORA_BENCH_ROUNDS
// runs ours and the floor that many times in turn, with min and median;
// VELMORA_BENCH_KEEP names a folder that keeps the MP4s (ours, melt's, the
// floor's, the ffmpeg job's); VELMORA_BENCH_MP4_ONLY=1 stops after the MP4
// (for profiling it alone).  VELMORA_BENCH_SOURCE=WxH (3840x2160, say) makes
// the two clips at that size while the output stays 1920x1080: every frame
// is scaled, by ours as the clip is drawn smaller than its size and by the
// floor and the ffmpeg job with ffmpeg's scale filter (bicubic) before the
// cross-fade; the ffmpeg job then takes turns with ours in the rounds, and
// melt is left out.  VELMORA_BENCH_OUTPUT=WxH makes the project and the
// produced files that size (the WebM and the GIF then left out);
// VELMORA_BENCH_GREEN=1 makes clip B mostly saturated green with noise,
// colours the 8-bit RGB of a composition cannot all hold;
// VELMORA_BENCH_NO_LOGO=1 leaves the logo out; VELMORA_BENCH_KBPS=N makes
// ours and ffmpeg's encodes x264 at N kb/s in place of CRF 23 (both with
// x264's own number of threads).  Last comes a table of ours and the
// ffmpeg job's encode against ffmpeg's composition of the same timeline
// before encoding, in 4:2:0 planes (PSNR at least 40 dB for ours): frames
// of each clip and of the dissolve (or both sides of the cut), with the
// colour means of clip B's frame.
#include "BenchClock.h"
#include "FrameCheck.h"
#include "PlaneFrames.h"
#include "ProduceRun.h"
#include "composition/ReferenceClips.h"
#include "composition/CD2DTransition.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include "media/CMediaFrameCacheManager.h"
#include "core/CVolumeManager.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/properties/CTransitionProperty.h"
#include "plugins/CPlugInManager.h"
#include "produce/ProduceFrames.h"
#include "platform/UsableProcessors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

struct Timing {
    bool ok = false;
    double wall = 0, cpu = 0;
};

// The timeline as a document whose produce hook is the real compositor.
struct ReferenceTimeline {
    std::unique_ptr<CPlugInManager> plugins;
    std::unique_ptr<StackDocument> d;
    ReferenceTimeline(const QString& a, const QString& b, const QString& logo, double length, double cut, QSize size)
    {
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{size.width(), size.height(), 1.0f});
        // The logo is decoded by the standard picture plug-in beside the
        // program, as in the editor.
        pimage::CreateDIBFactory();
        plugins = bench::standardPlugIns();
        DocumentServices services;
        services.produceFrames = MakeProduceFrameHook([a, b, size, manager = plugins.get()] {
            ProduceRendererSetup setup;
            setup.renderer.canvas = size;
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
        if (!logo.isEmpty()) {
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
            image->transform.yOffset = size.height() - 100 - 180;
        }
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
    return bench::produceOutput(path, format, video, audio, w, h);
}

Timing produce(ReferenceTimeline& timeline, const ProduceOutputSettings& settings)
{
    const bench::ProduceTiming t = bench::produceDocument(*timeline.d->doc, settings);
    return Timing{t.ok, t.wall, t.cpu};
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
    // Each stream's bits per second, from its packets' sizes.
    double videoKbps = 0, audioKbps = 0;
};

// The sum of a stream's packet sizes over the file's duration.
double streamKbps(const QString& path, const char* stream, double duration)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries", "packet=size",
                                        "-of", "csv=p=0", path});
    if (!p.waitForFinished(120000) || duration <= 0)
        return 0;
    double bytes = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        bytes += line.trimmed().toDouble();
    return bytes * 8 / duration / 1000;
}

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
    out.videoKbps = streamKbps(path, "v:0", out.duration);
    out.audioKbps = streamKbps(path, "a:0", out.duration);
    return out;
}

void print(const char* who, const Timing& t)
{
    std::printf("%-12s %s  wall %7.2f s  CPU %7.2f s\n", who, t.ok ? "ok    " : "FAILED", t.wall, t.cpu);
}

bool check(const char* who, const QString& path, const char* codec, int w, int h, double length,
           double* videoKbps = nullptr)
{
    const Probe p = probe(path);
    if (videoKbps)
        *videoKbps = p.videoKbps;
    const bool ok = p.codec == QLatin1String(codec) && p.width == w && p.height == h
        && std::abs(p.frames - int(std::lround(length * 30))) <= 1 && std::abs(p.duration - length) <= 0.1;
    std::printf("%-12s %s  %s %dx%d, %d frames, %.2f s, video %.0f kb/s, audio %.1f kb/s\n", who,
                ok ? "checked" : "WRONG  ", qPrintable(p.codec), p.width, p.height, p.frames, p.duration, p.videoKbps,
                p.audioKbps);
    return ok;
}

// Ours and the ffmpeg job's encode against ffmpeg's composition of the
// timeline before encoding, in 4:2:0 planes: frames of each clip and of
// the dissolve (or both sides of the cut), then the colour means of a frame
// of clip B (and of the dissolve's middle) beside clip B's own frame.  False
// when one of ours is below 40 dB or missing.
bool planeTable(const QStringList& inputs, const QString& composition, const QString& clipB, QSize source, QSize size,
                double length, double cut, bool dissolves, const QString& ours, const QString& job)
{
    const int W = size.width(), H = size.height();
    const int c = int(std::lround(cut * 30)), last = int(std::lround(length * 30)) - 1;
    const int frameB = std::min(c + 30, last);
    std::vector<std::pair<int, QString>> rows{{15, QStringLiteral("clip A")}};
    if (dissolves) {
        for (int n : {c - 8, c, c + 8}) {
            // The outgoing clip's share, as the editor's fade and xfade
            // give it: the dissolve runs from half a second before the cut.
            const double share = std::clamp(1.0 - (n / 30.0 - cut + 0.5), 0.0, 1.0);
            rows.emplace_back(n, QStringLiteral("dissolve, A at %1 %").arg(std::lround(share * 100)));
        }
    } else {
        rows.emplace_back(c - 1, QStringLiteral("clip A's last"));
        rows.emplace_back(c, QStringLiteral("clip B's first"));
    }
    rows.emplace_back(frameB, QStringLiteral("clip B"));
    if (last - 15 > frameB)
        rows.emplace_back(last - 15, QStringLiteral("clip B, late"));
    std::set<int> wanted;
    for (const auto& row : rows)
        wanted.insert(row.first);
    const std::map<int, QByteArray> reference = bench::planeFrames(inputs, composition, wanted, W, H);
    const std::map<int, QByteArray> oursFrames = bench::filePlaneFrames(ours, wanted, W, H);
    const std::map<int, QByteArray> jobFrames = bench::filePlaneFrames(job, wanted, W, H);
    const auto frame = [](const std::map<int, QByteArray>& frames, int n) {
        const auto at = frames.find(n);
        return at == frames.end() ? QByteArray() : at->second;
    };
    std::printf("Against ffmpeg's composition before encoding, in 4:2:0 planes (PSNR over Y, U and V):\n"
                "%-7s %-22s %-22s %s\n",
                "frame", "", "ours (at least 40)", "ffmpeg's encode");
    bool ok = true;
    for (const auto& [n, what] : rows) {
        const double o = bench::psnr(frame(oursFrames, n), frame(reference, n));
        const double e = bench::psnr(frame(jobFrames, n), frame(reference, n));
        const bool good = o >= 40;
        ok = good && ok;
        std::printf("%-7d %-22s %6.2f dB %-13s %6.2f dB\n", n, qPrintable(what), o, good ? "checked" : "WRONG", e);
    }
    const std::map<int, QByteArray> own =
        bench::planeFrames({"-i", clipB}, QStringLiteral("[0:v]null"), {frameB - c}, source.width(), source.height());
    const auto means = [](const char* who, const QByteArray& planes, int w, int h) {
        const bench::PlaneMeans m = bench::planeMeans(planes, w, h);
        if (m.known)
            std::printf("  %-30s R %6.1f  G %6.1f  B %6.1f  Y %6.1f\n", who, m.r, m.g, m.b, m.y);
        else
            std::printf("  %-30s no frame\n", who);
    };
    std::printf("Colour means of frame %d (clip B), RGB by BT.601:\n", frameB);
    means(qPrintable(QStringLiteral("clip B's own frame %1").arg(frameB - c)), frame(own, frameB - c), source.width(),
          source.height());
    means("ffmpeg's composition", frame(reference, frameB), W, H);
    means("ours", frame(oursFrames, frameB), W, H);
    means("ffmpeg's encode", frame(jobFrames, frameB), W, H);
    if (dissolves) {
        std::printf("Colour means of frame %d (the dissolve's middle):\n", c);
        means("ffmpeg's composition", frame(reference, c), W, H);
        means("ours", frame(oursFrames, c), W, H);
        means("ffmpeg's encode", frame(jobFrames, c), W, H);
    }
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
    QSize source(1920, 1080), size(1920, 1080);
    for (const auto& [name, side] : {std::pair{"VELMORA_BENCH_SOURCE", &source}, std::pair{"VELMORA_BENCH_OUTPUT", &size}})
        if (const char* given = std::getenv(name)) {
            const QStringList sides = QString::fromLatin1(given).split(u'x');
            const int w = sides.size() == 2 ? sides[0].toInt() : 0, h = sides.size() == 2 ? sides[1].toInt() : 0;
            if (w < 16 || h < 16 || w > 8192 || h > 8192 || w % 2 || h % 2) {
                std::printf("%s is WxH, even sides of 16 to 8192, not %s\n", name, given);
                return 1;
            }
            *side = QSize(w, h);
        }
    const int W = size.width(), H = size.height();
    const bool scaled = source != size, hd = size == QSize(1920, 1080);
    const bool green = std::getenv("VELMORA_BENCH_GREEN") != nullptr;
    const bool withLogo = std::getenv("VELMORA_BENCH_NO_LOGO") == nullptr;
    const int kbps = bench::envInt("VELMORA_BENCH_KBPS", 0);
    // Scaled in the clips' own 4:2:0, as ours scales them: the job's
    // nearest-sample conversions around its cross-fade then give those
    // planes back unchanged.
    const QString fit = scaled ? QStringLiteral(",scale=%1:%2:flags=bicubic,format=yuv420p").arg(W).arg(H) : QString();
    const QString sourceSize = QStringLiteral("%1x%2").arg(source.width()).arg(source.height());
    // The editor joins touching clips where melt overlaps them by a second.
    const double cut = std::floor(length * 15.0 / 29.0);
    GeneratedMedia media;
    // VELMORA_BENCH_CLIPS names a folder where the clips are made once, by
    // their size, length and kind, for the next runs: a 4K clip takes
    // minutes to make.
    const QString clips = QString::fromLocal8Bit(qgetenv("VELMORA_BENCH_CLIPS"));
    const auto make = [&](const QString& name, const QStringList& args) {
        const QDir folder(clips.isEmpty() ? media.dir.path() : clips);
        const QString kept = clips.isEmpty() ? name : QStringLiteral("%1-%2-%3-%4").arg(sourceSize).arg(length).arg(cut).arg(name);
        if (!clips.isEmpty() && QFileInfo(folder.filePath(kept)).size() > 0)
            return folder.filePath(kept);
        // Made under another name first: a run stopped half-way leaves no
        // clip to take.  A 4K clip takes minutes.
        const QString part = QStringLiteral("part-") + kept;
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{folder.filePath(part)});
        const bool made = p.waitForFinished(1800000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return made && QDir(folder).rename(part, kept) ? folder.filePath(kept) : QString();
    };
    // Named by their colours: a kept folder may hold untagged ones.
    const QString a = make(
        QStringLiteral("a-bt709.mp4"),
        QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1:r=30:d=%2").arg(sourceSize).arg(cut + 1), "-f",
                    "lavfi", "-i", QStringLiteral("sine=f=440:d=%1:r=48000").arg(cut + 1), "-c:v", "libx264",
                    "-preset", "fast", "-crf", "20"}
            + bench::hdYuvInput() + QStringList{"-c:a", "aac", "-shortest"});
    // The green lies on the edge of the RGB gamut, and the noise (the same
    // in every frame) takes its samples past it: red and blue below 0.
    const QString bPictures =
        green ? QStringLiteral("color=c=0x009a00:s=%1:r=30:d=%2,%3,noise=alls=30").arg(sourceSize).arg(length - cut + 1).arg(bench::kToHdYuv)
              : QStringLiteral("smptehdbars=s=%1:r=30:d=%2,hue=H=t").arg(sourceSize).arg(length - cut + 1);
    const QString b = make(
        green ? QStringLiteral("green-bt709.mp4") : QStringLiteral("b-bt709.mp4"),
        QStringList{"-f", "lavfi", "-i", bPictures, "-f", "lavfi", "-i",
                    QStringLiteral("sine=f=660:d=%1:r=48000").arg(length - cut + 1), "-c:v", "libx264", "-preset",
                    "fast", "-crf", "20"}
            + (green ? bench::kHdYuvTags : bench::hdYuvInput()) + QStringList{"-c:a", "aac", "-shortest"});
    const QString logo = withLogo ? media.Make(QStringLiteral("logo.png"),
                                               {"-f", "lavfi", "-i", "color=c=red@0.6:s=320x180,format=rgba",
                                                "-frames:v", "1"})
                                  : QString();
    if (a.isEmpty() || b.isEmpty() || (withLogo && logo.isEmpty())) {
        std::printf("the inputs could not be made with ffmpeg\n");
        return 1;
    }
    const QDir out(media.dir.path());
    std::printf("Timeline of %.0f s at %dx%d, 30 fps: two %s clips (B %s) meeting at %.0f s (%s), %s; video "
                "x264 medium at %s, its own threads; %d of %u processors, load %.1f\n",
                length, W, H, qPrintable(sourceSize), green ? "saturated green with noise" : "bars", cut,
                std::getenv("VELMORA_BENCH_CUT") ? "a plain cut" : "a 1-s dissolve",
                withLogo ? "a 320x180 logo above" : "no logo",
                qPrintable(kbps > 0 ? QStringLiteral("%1 kb/s").arg(kbps) : QStringLiteral("CRF 23")),
                platform::usableProcessors(), std::thread::hardware_concurrency(), bench::loadAverage());
    CVolumeManager::GetInstance();

    ReferenceTimeline timeline(a, b, logo, length, cut, size);
    const bool dissolves = !std::getenv("VELMORA_BENCH_CUT");
    const QString oursFile = out.filePath(QStringLiteral("ours.mp4"));
    const int cutFrame = int(std::lround(cut * 30)), bFrames = int(std::lround((length - cut) * 30));
    // The decode + encode floor: ffmpeg decodes the two clips' parts of the
    // timeline and encodes them with our settings, with nothing composed.
    const QString joinSound = QStringLiteral("[0:a]atrim=end=%1[aa];[1:a]atrim=end=%2,asetpts=PTS-STARTPTS[ab];"
                                             "[aa][ab]concat=n=2:v=0:a=1[a]")
                                  .arg(cut)
                                  .arg(length - cut);
    const QStringList encodeAsOurs =
        QStringList{"-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "medium"}
        + (kbps > 0 ? QStringList{"-b:v", QStringLiteral("%1k").arg(kbps)} : QStringList{"-crf", "23"})
        + QStringList{"-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", "-ar", "48000", "-ac", "2"};
    const QStringList floorArgs = QStringList{"-v", "error", "-y", "-nostdin", "-i", a, "-i", b, "-filter_complex",
                                              QStringLiteral("[0:v]trim=end_frame=%1%3[va];[1:v]trim=end_frame=%2,"
                                                             "setpts=PTS-STARTPTS%3[vb];[va][vb]concat=n=2:v=1:a=0[v];")
                                                      .arg(cutFrame)
                                                      .arg(bFrames)
                                                      .arg(fit)
                                                  + joinSound}
        + encodeAsOurs + QStringList{out.filePath(QStringLiteral("f.mp4"))};
    // VELMORA_BENCH_ROUNDS runs ours and the floor that many times, taking
    // turns (default 1).
    // VELMORA_BENCH_FLOOR=0 leaves the floor out of the rounds but the first.
    const bool floorEachRound = !std::getenv("VELMORA_BENCH_FLOOR") || std::atoi(std::getenv("VELMORA_BENCH_FLOOR")) != 0;
    const int rounds = std::clamp(std::getenv("VELMORA_BENCH_ROUNDS") ? std::atoi(std::getenv("VELMORA_BENCH_ROUNDS")) : 1, 1, 20);
    // The whole job in one ffmpeg: the same pictures as ours (the dissolve
    // with its held frames, the logo over it) and the same encoder settings.
    // xfade takes 4:4:4 only, and the scalers put in around it by default
    // would filter the chroma of every frame on the way there and back:
    // softer pictures than the clips', about a tenth fewer bits at the same
    // CRF.  Nearest-sample scalers give the clips' own 4:2:0 planes back
    // outside the dissolve, as ours does.
    const QString joinPictures =
        dissolves ? QStringLiteral("[0:v]trim=end_frame=%1%4,tpad=stop_mode=clone:stop_duration=1[x];"
                                   "[1:v]trim=end_frame=%2%4,tpad=start_mode=clone:start_duration=0.5[y];"
                                   "[x][y]xfade=transition=fade:duration=1:offset=%3[m];")
                        .arg(cutFrame)
                        .arg(bFrames)
                        .arg(cut - 0.5)
                        .arg(fit)
                  : QStringLiteral("[0:v]trim=end_frame=%1%3[va];[1:v]trim=end_frame=%2,setpts=PTS-STARTPTS%3[vb];"
                                   "[va][vb]concat=n=2:v=1:a=0[m];")
                        .arg(cutFrame)
                        .arg(bFrames)
                        .arg(fit);
    const QStringList clipInputs =
        QStringList{"-i", a, "-i", b} + (withLogo ? QStringList{"-i", logo} : QStringList());
    // The pictures before encoding, unnamed for a caller to go on from.
    const QString composition = QStringLiteral("sws_flags=neighbor;") + joinPictures
        + (withLogo ? QStringLiteral("[m][2:v]overlay=100:100") : QStringLiteral("[m]null"));
    const QStringList jobArgs = QStringList{"-v", "error", "-y", "-nostdin"} + clipInputs
        + QStringList{"-filter_complex", composition + QStringLiteral("[v];") + joinSound} + encodeAsOurs
        + QStringList{out.filePath(QStringLiteral("e.mp4"))};
    std::vector<Timing> oursRuns, floorRuns, jobRuns;
    for (int r = 0; r < rounds; ++r) {
        const bool floors = floorEachRound || r == 0;
        ProduceOutputSettings mp4 = output(oursFile, "mp4", "h264", "aac", W, H);
        mp4.videoBitRateKbps = kbps;
        oursRuns.push_back(produce(timeline, mp4));
        if (floors)
            floorRuns.push_back(runProgram("ffmpeg", floorArgs));
        jobRuns.push_back(runProgram("ffmpeg", jobArgs));
        if (rounds > 1) {
            std::printf("round %d: ours wall %.2f CPU %.2f", r + 1, oursRuns.back().wall, oursRuns.back().cpu);
            if (floors)
                std::printf(", floor wall %.2f CPU %.2f", floorRuns.back().wall, floorRuns.back().cpu);
            std::printf(", ffmpeg job wall %.2f CPU %.2f", jobRuns.back().wall, jobRuns.back().cpu);
            std::printf(", load %.1f\n", bench::loadAverage());
        }
    }
    const Timing ours = oursRuns.front();
    const Timing job = jobRuns.front();

    const int aOut = int(cut * 30) - 1 + 15, bOut = int((length - cut) * 30) - 1 + 15;
    // melt's timeline, the same for every output.
    const QStringList meltTimeline{"-quiet", "-profile", "atsc_1080p_30", a, QStringLiteral("out=%1").arg(aOut), b,
                                   QStringLiteral("out=%1").arg(bOut), "-mix", "30", "-mixer", "luma", "-mixer",
                                   "mix:-1", "-track", logo, QStringLiteral("out=%1").arg(int(length * 30) - 1),
                                   "-transition", "composite", "a_track=0", "b_track=1", "geometry=100/100:320x180",
                                   "-consumer"};
    const Timing melt = scaled || !hd || !withLogo ? Timing{} : runProgram(
        "melt", meltTimeline + QStringList{QStringLiteral("avformat:%1").arg(out.filePath(QStringLiteral("m.mp4"))),
                                           "vcodec=libx264", "preset=medium", "crf=23", "acodec=aac", "ab=128k",
                                           "ar=48000", "ac=2", "real_time=-1"});
    print("ours", ours);
    print("melt", melt);
    print("floor", floorRuns.front());
    print("ffmpeg job", job);
    if (rounds > 1) {
        const auto minMedian = [](std::vector<Timing> runs, double Timing::*field) {
            std::vector<double> v;
            for (const Timing& t : runs)
                v.push_back(t.*field);
            std::sort(v.begin(), v.end());
            return std::pair{v.front(), v[v.size() / 2]};
        };
        const auto [ow, owm] = minMedian(oursRuns, &Timing::wall);
        const auto [oc, ocm] = minMedian(oursRuns, &Timing::cpu);
        const auto [fw, fwm] = minMedian(floorRuns, &Timing::wall);
        const auto [fc, fcm] = minMedian(floorRuns, &Timing::cpu);
        std::printf("%d rounds, min / median: ours wall %.2f / %.2f CPU %.2f / %.2f; floor wall %.2f / %.2f CPU %.2f / "
                    "%.2f\n",
                    rounds, ow, owm, oc, ocm, fw, fwm, fc, fcm);
        std::printf("ours/floor wall %.2f / %.2f, CPU %.2f / %.2f (target <= 1.00 both)\n", ow / fw, owm / fwm, oc / fc,
                    ocm / fcm);
        {
            const auto [jw, jwm] = minMedian(jobRuns, &Timing::wall);
            const auto [jc, jcm] = minMedian(jobRuns, &Timing::cpu);
            std::printf("ffmpeg job wall %.2f / %.2f CPU %.2f / %.2f; ours/ffmpeg job wall %.2f / %.2f, CPU %.2f / "
                        "%.2f (target <= 1.00)\n",
                        jw, jwm, jc, jcm, ow / jw, owm / jwm, oc / jc, ocm / jcm);
        }
    }
    double oursKbps = 0, jobKbps = 0;
    bool pictures = check("ours mp4", oursFile, "h264", W, H, length, &oursKbps);
    if (melt.ok)
        check("melt mp4", out.filePath(QStringLiteral("m.mp4")), "h264", 1920, 1080, length);
    check("floor mp4", out.filePath(QStringLiteral("f.mp4")), "h264", W, H, length);
    check("ffmpeg job", out.filePath(QStringLiteral("e.mp4")), "h264", W, H, length, &jobKbps);
    if (oursKbps > 0 && jobKbps > 0)
        std::printf("ours/ffmpeg job video bit rate %.3f (target within 3 %%)\n", oursKbps / jobKbps);
    const bench::TimelinePictures expected(a, b, logo, length, cut, dissolves, fit, size);
    // The ffmpeg job's own file against the same pictures, so that a
    // difference in scaling shows on its side too.
    expected.check("ffmpeg job", bench::fileFrames(out.filePath(QStringLiteral("e.mp4")), W, H));
    pictures = expected.check("ours mp4", bench::fileFrames(oursFile, W, H)) && pictures;
    pictures = planeTable(clipInputs, composition, b, source, size, length, cut, dissolves, oursFile,
                          out.filePath(QStringLiteral("e.mp4")))
        && pictures;
    // VELMORA_BENCH_KEEP names a folder for the MP4s, to compare.
    if (const char* keep = std::getenv("VELMORA_BENCH_KEEP"))
        for (const char* name : {"ours.mp4", "m.mp4", "e.mp4", "f.mp4"})
            QFile::copy(out.filePath(QString::fromLatin1(name)),
                        QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(name)));
    const Timing& floor = floorRuns.front();
    if (ours.ok && floor.ok && floor.wall > 0)
        std::printf("ours/floor wall %.2f, CPU %.2f (target <= 1.00 both); ours/ffmpeg job wall %.2f, CPU %.2f\n",
                    ours.wall / floor.wall, floor.cpu > 0 ? ours.cpu / floor.cpu : 0.0,
                    job.wall > 0 ? ours.wall / job.wall : 0.0, job.cpu > 0 ? ours.cpu / job.cpu : 0.0);
    if (ours.ok && melt.ok && melt.cpu > 0)
        std::printf("ours/melt CPU %.2f (target <= 1.00), melt/floor wall %.2f\n", ours.cpu / melt.cpu,
                    floor.wall > 0 ? melt.wall / floor.wall : 0.0);

    // melt's timeline and the WebM's checks are of 1080p with the logo.
    if (std::getenv("VELMORA_BENCH_MP4_ONLY") || !hd || !withLogo)
        return ours.ok && pictures ? 0 : 1;
    const QString webm = out.filePath(QStringLiteral("ours.webm"));
    const Timing w = produce(timeline, output(webm, "webm", "vp8", "vorbis", 1920, 1080));
    // melt and the floor with the encoder settings of ours: VP8 at "good",
    // cpu-used 4, CRF 10 under a bit rate of a fifth of a bit per pixel
    // and frame, half the processors (at most eight); Vorbis at 128 kb/s.
    const QString vb = QString::number(1920LL * 1080 * 30 / 5);
    const QString vpxThreads = QString::number(std::clamp(platform::usableProcessors() / 2, 1, 8));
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
    pictures = check("ours webm", webm, "vp8", 1920, 1080, length) && pictures;
    pictures = expected.check("ours webm", bench::fileFrames(webm)) && pictures;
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
    return ours.ok && pictures ? 0 : 1;
}
