// The produce of a slideshow of different photos, checked photo by photo:
// VELMORA_BENCH_PHOTOS photos (200) of VELMORA_BENCH_PHOTO_SIZE (4000x3000,
// 12 megapixels) made by ffmpeg (its test pattern one second apart, each
// turned a little further round the colour wheel, so no two are alike),
// imported into a media bin, one clip of VELMORA_BENCH_CLIP_FRAMES frames
// (15) each, saved as a project and opened again by the project loader, as
// the editor opens one; then produced through the real produce task and
// compositor at 1920x1080, 30 fps, H.264 (x264 medium, CRF 23, or the bit
// rate VELMORA_BENCH_BITRATE in kb/s: the editor's own MP4 profile makes
// 20000).  Beside it the ffmpeg job: the same slideshow in one ffmpeg (each
// photo shrunk into the frame, bicubic, with black bars), the same encoder
// settings.  Every frame of both files is compared with ffmpeg's scaling
// of its photo to the output size, in the file's own pixel format
// (yuv420p, as x264 and ffmpeg's psnr filter measure a file): each photo's
// least PSNR over its frames is printed, and checked to be at least 35 dB,
// with the min and median over the photos, so the encoder's share of the
// difference shows in the job's figures.  Beside it the same comparison
// through RGB, the file's frames and the photo's scaling both as rgb24:
// that one also counts what 4:2:0 alone costs (the photo's colour at half
// the output's size), which no 8-bit 4:2:0 file escapes; it is printed, not
// checked.
// VELMORA_BENCH_ONE_PHOTO=1 makes every clip show the first photo (the
// reference is then that photo for every clip).  The produce's peak
// resident memory (the kernel's high-water mark, reset as the produce
// starts) and the memory at its start are printed beside ffmpeg's peak on
// its job (/usr/bin/time).
// VELMORA_BENCH_KEEP names a folder that keeps the two MP4s.
#include "BenchClock.h"
#include "FrameCheck.h"
#include "ProduceRun.h"

#include "commands/CCommandHistory.h"
#include "composition/EditableLayers.h"
#include "core/CFrameRateTable.h"
#include "core/COptions.h"
#include "core/CVolumeManager.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileWriter.h"
#include "media/CMediaBinManager.h"
#include "media/CMediaFrameCacheManager.h"
#include "media/MediaServices.h"
#include "pimage/CDIBFactory.h"
#include "platform/LargeBlockMemory.h"
#include "produce/ProduceFrames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A field of /proc/self/status in MiB (-1 when unknown).
long statusMiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

// The kernel's peak of this process starts again from the memory now.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

int envInt(const char* name, int fallback)
{
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

// The frames an ffmpeg run writes to its output (rgb24, or yuv420p's three
// planes one after the other), one at a time: the pipe holds back the
// rest, so no more than a frame is kept here.
class FrameStream {
public:
    FrameStream(const QStringList& args, const QString& pixelFormat)
        : size_(pixelFormat == QLatin1String("yuv420p") ? qsizetype(kWidth) * kHeight * 3 / 2
                                                         : qsizetype(kWidth) * kHeight * 3)
    {
        p_.setStandardErrorFile(QProcess::nullDevice());
        p_.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin"} + args
                                               + QStringList{"-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    }
    ~FrameStream()
    {
        p_.kill();
        p_.waitForFinished(10000);
    }
    QByteArray next()
    {
        while (buffer_.size() < size_) {
            const QByteArray more = p_.read(size_ - buffer_.size());
            if (!more.isEmpty()) {
                buffer_ += more;
                continue;
            }
            if (!p_.waitForReadyRead(300000))
                break;
        }
        if (buffer_.size() < size_)
            return {};
        return std::exchange(buffer_, QByteArray());
    }

private:
    QProcess p_;
    qsizetype size_;
    QByteArray buffer_;
};

// Each photo brought to the output size by ffmpeg as the editor places a
// picture: shrunk into the frame (never enlarged), bicubic, centred
// between black bars.
const QString kFit = QStringLiteral("scale='min(%1,iw)':'min(%2,ih)':force_original_aspect_ratio=decrease:flags=bicubic,"
                                    "pad=%1:%2:(ow-iw)/2:(oh-ih)/2:black")
                         .arg(kWidth)
                         .arg(kHeight);

struct Scores {
    std::vector<double> db; // by photo: the least of its frames
    int below = 0;          // photos with a frame under 35 dB
};

// Every frame of the file against the still of its photo (clipFrames
// frames each, in order), in one pixel format: each photo's least PSNR
// over its frames, so that a frame of the neighbour photo, a black frame
// or a late cut shows.
Scores compare(const QString& who, const QString& file, const QString& pattern, int photos, int clipFrames,
               bool onePhoto, const QString& pixelFormat)
{
    Scores s;
    FrameStream ours({"-i", file, "-fps_mode", "passthrough"}, pixelFormat);
    const QString fit = kFit + QStringLiteral(",format=") + pixelFormat;
    // One photo: its still, looped as often as there are clips.
    FrameStream reference(onePhoto ? QStringList{"-loop", "1", "-framerate", "1", "-i", QString(pattern).replace(
                                                     QStringLiteral("%04d"), QStringLiteral("0001")),
                                                 "-vf", fit, "-frames:v", QString::number(photos)}
                                   : QStringList{"-framerate", "1", "-start_number", "1", "-i", pattern, "-vf", fit},
                          pixelFormat);
    const QString label =
        who + (pixelFormat == QLatin1String("yuv420p") ? QStringLiteral(" yuv") : QStringLiteral(" rgb"));
    for (int i = 0; i < photos; ++i) {
        const QByteArray still = reference.next();
        double least = std::numeric_limits<double>::infinity();
        int worstFrame = 0;
        bool lacking = still.isEmpty();
        for (int k = 0; k < clipFrames; ++k) {
            const QByteArray frame = ours.next();
            lacking = lacking || frame.isEmpty();
            const double db = bench::psnr(frame, still);
            if (db < least) {
                least = db;
                worstFrame = k;
            }
        }
        s.db.push_back(least);
        if (least < 35) {
            ++s.below;
            if (s.below <= 10)
                std::printf("%-16s photo %3d  under 35 dB: %6.2f dB at its frame %d%s\n", qPrintable(label), i + 1,
                            least, worstFrame, lacking ? " (a frame or the still is missing)" : "");
        }
    }
    // Each photo's least, ten to a line.
    for (int i = 0; i < photos; i += 10) {
        std::printf("%-16s photos %3d-%3d:", qPrintable(label), i + 1, std::min(photos, i + 10));
        for (int k = i; k < std::min(photos, i + 10); ++k)
            std::printf(" %6.2f", s.db[std::size_t(k)]);
        std::printf("\n");
    }
    std::vector<double> sorted = s.db;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-16s %d photos, %d frames each: least PSNR of a photo min %.2f dB, median %.2f dB; %d below 35 dB\n",
                qPrintable(label), photos, clipFrames, sorted.front(), sorted[sorted.size() / 2], s.below);
    return s;
}

// Both comparisons of one file; the verdict is its own format's.
Scores compareBoth(const QString& who, const QString& file, const QString& pattern, int photos, int clipFrames,
                   bool onePhoto)
{
    const Scores rgb = compare(who, file, pattern, photos, clipFrames, onePhoto, QStringLiteral("rgb24"));
    const Scores yuv = compare(who, file, pattern, photos, clipFrames, onePhoto, QStringLiteral("yuv420p"));
    std::printf("%-16s in its own format %d of %d photos below 35 dB (%s); through RGB %d\n", qPrintable(who),
                yuv.below, photos, yuv.below == 0 && !yuv.db.empty() ? "checked" : "WRONG", rgb.below);
    return yuv;
}

bench::ProduceTiming runFfmpeg(const QStringList& args, long* peakMiB = nullptr)
{
    bench::ProduceTiming t;
    const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), wall0 = bench::now();
    QProcess p;
    // Under /usr/bin/time its peak comes on the last line of its errors.
    if (peakMiB)
        p.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "%M", "ffmpeg"} + args);
    else
        p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(-1);
    t.wall = bench::now() - wall0;
    t.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    t.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QByteArray errors = p.readAllStandardError();
    if (!t.ok)
        std::printf("ffmpeg failed: %s\n", errors.right(2000).constData());
    if (peakMiB)
        *peakMiB = errors.trimmed().split('\n').last().trimmed().toLong() / 1024;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    // As the editor starts: freed frames and pictures go back to the
    // system, so the peak is what the produce holds, not what glibc kept.
    platform::ReturnLargeBlocksWhenFreed();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int photos = envInt("VELMORA_BENCH_PHOTOS", 200);
    const int clipFrames = std::max(2, envInt("VELMORA_BENCH_CLIP_FRAMES", 15));
    const bool onePhoto = envInt("VELMORA_BENCH_ONE_PHOTO", 0) == 1;
    QSize photoSize(4000, 3000);
    if (const char* size = std::getenv("VELMORA_BENCH_PHOTO_SIZE")) {
        const QStringList sides = QString::fromLatin1(size).split(u'x');
        const int w = sides.size() == 2 ? sides[0].toInt() : 0, h = sides.size() == 2 ? sides[1].toInt() : 0;
        if (w < 16 || h < 16 || w > 16384 || h > 16384) {
            std::printf("VELMORA_BENCH_PHOTO_SIZE is WxH, sides of 16 to 16384, not %s\n", size);
            return 1;
        }
        photoSize = QSize(w, h);
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    COptions options;
    COptions::SetInstance(&options);
    CFrameRateTable::Instance().SetCurrentByFlag(64);
    CVolumeManager::GetInstance();
    const QDir dir(home.path());
    const QString pattern = dir.filePath(QStringLiteral("p%04d.jpg"));

    const double made0 = bench::now();
    const bench::ProduceTiming made = runFfmpeg(
        {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
         QStringLiteral("testsrc2=size=%1x%2:rate=1,hue=h=t*7").arg(photoSize.width()).arg(photoSize.height()),
         "-frames:v", QString::number(onePhoto ? 1 : photos), "-q:v", "3", pattern});
    if (!made.ok) {
        std::printf("ffmpeg could not make the photos\n");
        return 1;
    }
    QStringList paths;
    for (int i = 1; i <= photos; ++i)
        paths << dir.filePath(QStringLiteral("p%1.jpg").arg(onePhoto ? 1 : i, 4, 10, QLatin1Char('0')));
    std::printf("Slideshow of %d %s %dx%d JPEGs (made in %.0f s), %d frames each, to %dx%d at 30 fps; "
                "%u cores, load %.1f\n",
                photos, onePhoto ? "clips of one of the" : "different", photoSize.width(), photoSize.height(),
                bench::now() - made0, clipFrames, kWidth, kHeight,
                std::thread::hardware_concurrency(), bench::loadAverage());

    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kWidth, kHeight, 1.0f});
    pimage::CreateDIBFactory();
    const std::unique_ptr<CPlugInManager> plugins = bench::standardPlugIns();
    MediaServices::SetPlugIns(plugins.get());
    // The editor's documents: the track readers, the media bin, and the
    // compositor as the produce hook, its neighbour frames from the bin.
    std::weak_ptr<CTDocument> produced;
    DocumentServices services = CElementFactory::WithTrackReaders();
    services.mediaManagerFactory = &MakeMediaBinManager;
    services.produceFrames = MakeProduceFrameHook([&produced, manager = plugins.get()] {
        ProduceRendererSetup setup;
        setup.renderer.canvas = QSize(kWidth, kHeight);
        setup.renderer.plugins = manager;
        setup.frames = MakeMediaFrameCache();
        LookUpMediaInBin(*setup.frames, [&produced] {
            const auto doc = produced.lock();
            return doc ? std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager()) : nullptr;
        });
        return setup;
    });

    // The project as the editor makes one: the photos imported, a clip of
    // each in turn.
    const double clipSeconds = clipFrames / 30.0;
    CProject project;
    project.InitFromOptions(options, false);
    project.SetPath(dir.filePath(QStringLiteral("slideshow.vmpx")));
    Json::Value root;
    {
        auto source = CTDocument::Create(nullptr, services);
        source->InitNew();
        source->StopWaveformService();
        auto bin = std::dynamic_pointer_cast<CMediaBinManager>(source->GetMediaManager());
        QStringList failed;
        QStringList files = paths;
        files.removeDuplicates();
        bin->ImportFiles(files, &failed);
        if (!failed.isEmpty()) {
            std::printf("the bin refused %lld photos\n", static_cast<long long>(failed.size()));
            return 1;
        }
        for (int i = 0; i < photos; ++i) {
            ElementPtr e = CElementFactory::CreateMediaElement(source, source->GetTrack(1), bin->FindByPath(paths[i]));
            e->SetBeginTime(i * clipSeconds);
            e->SetEndTime((i + 1) * clipSeconds);
            source->GetTrack(1)->AddChild(e);
        }
        root = ProjectFileWriter::BuildProjectJson(*source, project, CCaptionOptions(), false, false);
        bin->StopWorkers();
    }
    ProjectLoadJob job;
    job.document = CTDocument::Create(nullptr, services);
    job.project = std::make_shared<CProject>();
    job.project->InitFromOptions(options, false);
    job.project->SetPath(project.fullPath);
    job.captions = std::make_shared<CCaptionOptions>();
    job.root = root;
    job.paced = false;
    const double load0 = bench::now();
    const ProjectLoadResult loaded = CProjectLoader::Run(job, {}, {}, {});
    if (loaded.failure != 0) {
        std::printf("the project did not load: %s\n", qPrintable(loaded.reason));
        return 1;
    }
    std::printf("project loaded in %.2f s\n", bench::now() - load0);
    produced = job.document;
    // The editor builds its canvas layers once the project is shown, which
    // places each picture in the canvas (its fit is written to its clip);
    // the produce draws the clips where they are placed.
    {
        EditableLayerSources layers;
        layers.canvas = QSize(kWidth, kHeight);
        BuildEditableLayers(*job.document, layers);
    }
    const double length = photos * clipSeconds;
    job.document->SetProduceRange(0, length);

    const QString oursFile = dir.filePath(QStringLiteral("ours.mp4")), jobFile = dir.filePath(QStringLiteral("e.mp4"));
    const long atStart = statusMiB("VmRSS");
    const bool peakReset = resetPeak();
    const int bitRate = envInt("VELMORA_BENCH_BITRATE", 0);
    ProduceOutputSettings output = bench::produceOutput(oursFile, "mp4", "h264", "aac", kWidth, kHeight);
    output.videoBitRateKbps = bitRate;
    std::printf("encoder: x264 medium, %s\n",
                bitRate > 0 ? qPrintable(QStringLiteral("%1 kb/s").arg(bitRate)) : "CRF 23");
    const bench::ProduceTiming ours = bench::produceDocument(*job.document, output);
    const long oursPeak = peakReset ? statusMiB("VmHWM") : -1;
    long ffmpegPeak = -1;
    const QStringList input = onePhoto ? QStringList{"-loop", "1", "-framerate", QStringLiteral("30/%1").arg(clipFrames),
                                                     "-i", paths.first(), "-frames:v",
                                                     QString::number(photos * clipFrames)}
                                       : QStringList{"-framerate", QStringLiteral("30/%1").arg(clipFrames),
                                                     "-start_number", "1", "-i", pattern};
    const bench::ProduceTiming ffmpegJob = runFfmpeg(
        QStringList{"-v", "error", "-y", "-nostdin"} + input
            + QStringList{"-vf", kFit + QStringLiteral(",fps=30,format=yuv420p"), "-c:v", "libx264", "-preset",
                          "medium"}
            + (bitRate > 0 ? QStringList{"-b:v", QStringLiteral("%1k").arg(bitRate)} : QStringList{"-crf", "23"})
            + QStringList{jobFile},
        &ffmpegPeak);
    std::printf("ours         %s  wall %7.2f s  CPU %7.2f s  peak %ld MiB (%ld MiB as it began)\n",
                ours.ok ? "ok    " : "FAILED", ours.wall, ours.cpu, oursPeak, atStart);
    std::printf("ffmpeg job   %s  wall %7.2f s  CPU %7.2f s  peak %ld MiB\n", ffmpegJob.ok ? "ok    " : "FAILED",
                ffmpegJob.wall, ffmpegJob.cpu, ffmpegPeak);
    if (ours.ok && ffmpegJob.ok && ffmpegJob.wall > 0 && ffmpegJob.cpu > 0)
        std::printf("ours/ffmpeg job wall %.2f, CPU %.2f; load %.1f\n", ours.wall / ffmpegJob.wall,
                    ours.cpu / ffmpegJob.cpu, bench::loadAverage());
    job.document->StopWaveformService();
    if (auto bin = std::dynamic_pointer_cast<CMediaBinManager>(job.document->GetMediaManager()))
        bin->StopWorkers();

    if (ffmpegJob.ok)
        compareBoth(QStringLiteral("ffmpeg job"), jobFile, pattern, photos, clipFrames, onePhoto);
    const Scores scores =
        ours.ok ? compareBoth(QStringLiteral("ours"), oursFile, pattern, photos, clipFrames, onePhoto) : Scores{};
    if (const char* keep = std::getenv("VELMORA_BENCH_KEEP"))
        for (const QString& file : {oursFile, jobFile})
            QFile::copy(file, QDir(QString::fromLocal8Bit(keep)).filePath(QFileInfo(file).fileName()));
    // The import's undo step holds the source bin's items: they go while
    // the picture factory is still there.
    CCommandHistory::Release();
    MediaServices::SetPlugIns(nullptr);
    COptions::SetInstance(nullptr);
    return ours.ok && scores.below == 0 && !scores.db.empty() ? 0 : 1;
}
