// The produce of a slideshow of different photos, checked photo by photo,
// and the editor's canvas beside it: VELMORA_BENCH_PHOTOS photos (200) of
// 12 megapixels made from real photographs (RealPhotos.h: seven kinds in
// turn, JPEG, EXIF-6 and EXIF-8 portraits stored sideways, HEIC, WebP,
// 8-bit grey JPEG, PNG; kept in VELMORA_BENCH_PHOTO_DIR for the next run;
// skipped, saying what to install, when the photographs are not there),
// or with VELMORA_BENCH_PATTERN=1 JPEGs of ffmpeg's test pattern of
// VELMORA_BENCH_PHOTO_SIZE (4000x3000), one second apart, each turned a
// little further round the colour wheel, so no two are alike.  They are
// imported into a media bin (a photo the bin refuses leaves its clip out),
// one clip of VELMORA_BENCH_CLIP_FRAMES frames (15) each, saved as a
// project and opened again by the project loader, as the editor opens one;
// then produced through the real produce task and compositor at
// 1920x1080, 30 fps, H.264 (x264 medium, CRF 23, or the bit rate
// VELMORA_BENCH_BITRATE in kb/s: the editor's own MP4 profile makes
// 20000).  Beside it the ffmpeg job: the same slideshow made by ffmpeg
// (each photo turned upright, shrunk into the frame, bicubic, with black
// bars), the same encoder settings.  Every frame of both files is compared
// with ffmpeg's fit of its upright photo to the output size, in the file's
// own pixel format (yuv420p, as x264 and ffmpeg's psnr filter measure a
// file): each photo's least PSNR over its frames is kept, and the produce's
// checked to be at least 35 dB, so the encoder's share of the difference
// shows in the job's figures.  Beside it the same comparison through RGB,
// the file's frames and the photo's fit both as rgb24: that one also
// counts what 4:2:0 alone costs (the photo's colour at half the output's
// size), which no 8-bit 4:2:0 file escapes.  And the canvas: each clip's
// middle frame as the preview's timeline player hands it to the canvas's
// layers and they draw it, through RGB.  A table gives, by kind, the min
// and median of the photos' least PSNR for each.
// VELMORA_BENCH_ONE_PHOTO=1 makes every clip show the first photo.  The
// produce's peak resident memory (the kernel's high-water mark, reset as
// the produce starts) and the memory at its start are printed beside
// ffmpeg's peak on its job (/usr/bin/time; for photos of mixed kinds the
// encoder's and the largest fit's, see runFfmpegPiped).
// VELMORA_BENCH_KEEP names a folder that keeps the two MP4s.
#include "BenchClock.h"
#include "FrameCheck.h"
#include "ProduceRun.h"
#include "RealPhotos.h"

#include "commands/CCommandHistory.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/CMoMultiLayerManager.h"
#include "composition/EditableLayers.h"
#include "composition/SamplePictures.h"
#if __has_include("composition/StillPictureDecoding.h")
#include "composition/StillPictureDecoding.h"
#endif
#include "core/CFrameRateTable.h"
#include "core/COptions.h"
#include "core/CVolumeManager.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileWriter.h"
#include "engine/KerboVEPlayer.h"
#include "media/CMediaBinManager.h"
#include "media/CMediaFrameCacheManager.h"
#include "media/MediaServices.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DContextWrapper.h"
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
#include <functional>
#include <limits>
#include <memory>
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
// between black bars.  The bars are added in RGB: in a 4:2:0 format ffmpeg
// moves the picture to an even column, a pixel off the centre for a
// portrait 810 pixels wide.
// The editor's files are BT.709 in limited range, tagged so: the fits in
// yuv420p and the ffmpeg job's file are made alike, so that every file is
// compared with a picture in its own colours.
const QString kToYuv = bench::kToHdYuv;
const QStringList kYuvTags = bench::kHdYuvTags;

const QString kFit = QStringLiteral("scale='min(%1,iw)':'min(%2,ih)':force_original_aspect_ratio=decrease:flags=bicubic,"
                                    "format=rgb24,pad=%1:%2:(ow-iw)/2:(oh-ih)/2:black")
                         .arg(kWidth)
                         .arg(kHeight);

// The least PSNR of each photo over its frames, by what was measured
// ("ours yuv", "canvas rgb", ...), in the photos' order.
struct Scores {
    std::vector<QString> labels;
    std::vector<std::vector<double>> db;
    std::vector<double>& of(const QString& label)
    {
        const auto at = std::find(labels.begin(), labels.end(), label);
        if (at != labels.end())
            return db[std::size_t(at - labels.begin())];
        labels.push_back(label);
        return db.emplace_back();
    }
    int below(const QString& label)
    {
        const std::vector<double>& v = of(label);
        return int(std::count_if(v.begin(), v.end(), [](double d) { return d < 35; }));
    }
};

// A photo brought upright to the output size by ffmpeg, in a pixel format.
QByteArray fitted(const bench::RealPhoto& photo, const QString& pixelFormat)
{
    const QString turn = photo.turn.isEmpty() ? QString() : photo.turn + QLatin1Char(',');
    // ffmpeg turns a JPEG by its EXIF tag on its own; it is told not to,
    // so that every kind is turned the one way, the photo's own.
    const QString to = pixelFormat == QLatin1String("yuv420p") ? kToYuv : QStringLiteral("format=") + pixelFormat;
    FrameStream still({"-noautorotate", "-i", photo.reference, "-vf", turn + kFit + QLatin1Char(',') + to,
                       "-frames:v", "1"},
                      pixelFormat);
    return still.next();
}

// The frames of one file in one pixel format, and the label they are
// scored under.
struct Source {
    QString label;
    QString pixelFormat;
    std::unique_ptr<FrameStream> frames; // null: the canvas
};

// Every frame of each file against ffmpeg's fit of its photo (clipFrames
// frames each, in order), in the file's format and through RGB; and the
// canvas's frame of each clip, through RGB.  Each photo's least over its
// frames is kept, so that a frame of the neighbour photo, a black frame,
// a late cut or a photo drawn sideways shows.
Scores compare(const std::vector<std::pair<QString, QString>>& files, const std::vector<bench::RealPhoto>& photos,
               int clipFrames, const std::function<QByteArray(int)>& canvas)
{
    Scores s;
    std::vector<Source> sources;
    for (const auto& [who, file] : files)
        for (const char* format : {"yuv420p", "rgb24"})
            sources.push_back({who + (format[0] == 'y' ? QStringLiteral(" yuv") : QStringLiteral(" rgb")),
                               QLatin1String(format),
                               std::make_unique<FrameStream>(QStringList{"-i", file, "-fps_mode", "passthrough"},
                                                             QLatin1String(format))});
    if (canvas)
        sources.push_back({QStringLiteral("canvas rgb"), QStringLiteral("rgb24"), nullptr});
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const QByteArray yuv = fitted(photos[i], QStringLiteral("yuv420p"));
        const QByteArray rgb = fitted(photos[i], QStringLiteral("rgb24"));
        for (Source& source : sources) {
            const QByteArray& still = source.pixelFormat == QLatin1String("yuv420p") ? yuv : rgb;
            double least = std::numeric_limits<double>::infinity();
            int worstFrame = 0;
            bool lacking = still.isEmpty();
            for (int k = 0; k < (source.frames ? clipFrames : 1); ++k) {
                const QByteArray frame = source.frames ? source.frames->next() : canvas(int(i));
                lacking = lacking || frame.isEmpty();
                const double db = bench::psnr(frame, still);
                if (db < least) {
                    least = db;
                    worstFrame = k;
                }
            }
            std::vector<double>& scores = s.of(source.label);
            scores.push_back(least);
            if (least < 35 && s.below(source.label) <= 10)
                std::printf("%-12s photo %3zu (%s) under 35 dB: %6.2f dB at its frame %d%s\n",
                            qPrintable(source.label), i + 1, qPrintable(photos[i].kind), least, worstFrame,
                            lacking ? " (a frame or the still is missing)" : "");
        }
    }
    // Each photo's least, ten to a line.
    for (std::size_t l = 0; l < s.labels.size(); ++l)
        for (std::size_t i = 0; i < photos.size(); i += 10) {
            std::printf("%-12s photos %3zu-%3zu:", qPrintable(s.labels[l]), i + 1, std::min(photos.size(), i + 10));
            for (std::size_t k = i; k < std::min(photos.size(), i + 10); ++k)
                std::printf(" %6.2f", s.db[l][k]);
            std::printf("\n");
        }
    return s;
}

// The least PSNR of a photo, min / median over the photos of a kind, for
// each measure; "all" over every photo.
void printTable(const Scores& s, const std::vector<bench::RealPhoto>& photos, int clipFrames)
{
    std::printf("\nleast PSNR of a photo over its %d frames, min / median (dB), against ffmpeg's fit of the upright "
                "picture:\n%-6s %6s",
                clipFrames, "kind", "photos");
    for (const QString& label : s.labels)
        std::printf(" %15s", qPrintable(label));
    std::printf("  below 35 dB\n");
    QStringList kinds;
    for (const bench::RealPhoto& p : photos)
        if (!kinds.contains(p.kind))
            kinds << p.kind;
    kinds << QStringLiteral("all");
    for (const QString& kind : kinds) {
        int count = 0;
        QString below;
        std::printf("%-6s", qPrintable(kind));
        for (std::size_t l = 0; l < s.labels.size(); ++l) {
            std::vector<double> v;
            for (std::size_t i = 0; i < photos.size() && i < s.db[l].size(); ++i)
                if (kind == QLatin1String("all") || photos[i].kind == kind)
                    v.push_back(s.db[l][i]);
            std::sort(v.begin(), v.end());
            if (l == 0) {
                count = int(v.size());
                std::printf(" %6d", count);
            }
            const auto under = std::count_if(v.begin(), v.end(), [](double d) { return d < 35; });
            if (under > 0)
                below += QStringLiteral(" %1 %2").arg(s.labels[l]).arg(under);
            if (v.empty())
                std::printf(" %15s", "-");
            else
                std::printf("   %5.2f / %5.2f", v.front(), v[v.size() / 2]);
        }
        std::printf("  %s\n", below.isEmpty() ? "none" : qPrintable(below.trimmed()));
    }
}

// ffmpeg under /usr/bin/time, which gives its peak on the last line of
// its errors.
void startTimed(QProcess& p, const QStringList& args)
{
    p.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "%M", "ffmpeg"} + args);
}

long peakOf(const QByteArray& errors)
{
    return errors.trimmed().split('\n').last().trimmed().toLong() / 1024;
}

bench::ProduceTiming runFfmpeg(const QStringList& args, long* peakMiB = nullptr)
{
    bench::ProduceTiming t;
    const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), wall0 = bench::now();
    QProcess p;
    if (peakMiB)
        startTimed(p, args);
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
        *peakMiB = peakOf(errors);
    return t;
}

// ffmpeg's slideshow of photos of mixed kinds and sizes, which one ffmpeg
// cannot read as one sequence (and given each as an input of its own,
// ffmpeg decodes the first picture of every input before it starts: 10 GB
// for 200 photos): each photo turned upright and fitted by an ffmpeg of
// its own, its frame piped clipFrames times to the one ffmpeg that
// encodes.  Peaks: the encoder's, and the largest of the fits (they run
// one after another beside it).
bench::ProduceTiming runFfmpegPiped(const std::vector<bench::RealPhoto>& photos, int clipFrames,
                                    const QStringList& encoding, long* encoderPeak, long* fitPeak)
{
    bench::ProduceTiming t;
    const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), wall0 = bench::now();
    QProcess encoder;
    startTimed(encoder, QStringList{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                    QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-framerate", "30", "-i", "-"}
                            + encoding);
    bool fitted = encoder.waitForStarted();
    *fitPeak = 0;
    for (const bench::RealPhoto& photo : photos) {
        if (!fitted)
            break;
        QProcess fit;
        const QString turn = photo.turn.isEmpty() ? QString() : photo.turn + QLatin1Char(',');
        startTimed(fit, {"-v", "error", "-nostdin", "-noautorotate", "-i", photo.reference, "-vf",
                         turn + kFit + QLatin1Char(',') + kToYuv, "-frames:v", "1", "-f", "rawvideo", "-"});
        fit.waitForFinished(-1);
        const QByteArray frame = fit.readAllStandardOutput();
        *fitPeak = std::max(*fitPeak, peakOf(fit.readAllStandardError()));
        fitted = fit.exitCode() == 0 && frame.size() == qsizetype(kWidth) * kHeight * 3 / 2;
        for (int k = 0; k < clipFrames && fitted; ++k) {
            encoder.write(frame);
            while (fitted && encoder.bytesToWrite() > 0)
                fitted = encoder.waitForBytesWritten(300000);
        }
        if (!fitted)
            std::printf("ffmpeg could not fit %s\n", qPrintable(photo.path));
    }
    encoder.closeWriteChannel();
    encoder.waitForFinished(-1);
    t.wall = bench::now() - wall0;
    t.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    t.ok = fitted && encoder.exitStatus() == QProcess::NormalExit && encoder.exitCode() == 0;
    const QByteArray errors = encoder.readAllStandardError();
    if (!t.ok)
        std::printf("ffmpeg failed: %s\n", errors.right(2000).constData());
    *encoderPeak = peakOf(errors);
    return t;
}

// The timeline player as the editor makes its canvas's: its photos read
// through the picture plug-ins where the program has that road.
KerboVE::KerboVEPlayer* canvasPlayer([[maybe_unused]] CPlugInManager* plugins)
{
#if __has_include("composition/StillPictureDecoding.h")
    return KerboVE::CreateTimelinePlayer(MakeStillPictureDecode(plugins));
#else
    return KerboVE::CreateTimelinePlayer();
#endif
}

// Each clip as the editor's canvas shows it: the preview's timeline
// player opened on the document's composition, sought to the middle of the
// clip, and its picture drawn by the canvas's layer renderer into the
// project's frame, as rgb24 bytes.
class CanvasShots {
public:
    CanvasShots(CTDocument& document, double clipSeconds, CPlugInManager* plugins)
        : clipSeconds_(clipSeconds)
        , option_(document.BuildPlayOption())
        , player_(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(canvasPlayer(plugins)))
        , renderer_(std::make_shared<CMoLayerRenderer>())
        , wrapper_(pimage::CreateDirect2DDeviceContext())
    {
        EditableLayerSources sources;
        sources.canvas = QSize(kWidth, kHeight);
        layers_ = BuildEditableLayers(document, sources);
        renderer_->SetLayerManager(layers_);
        opened_ = option_ && player_->OpenComposition(option_.get());
    }
    ~CanvasShots()
    {
        if (opened_)
            player_->Close();
    }
    bool opened() const { return opened_; }

    QByteArray frame(int clip)
    {
        const double t = (clip + 0.5) * clipSeconds_;
        KerboVE::KerboVEPlayRecord record;
        if (!opened_ || !player_->Seek(t) || !player_->NextVideoFrame(&record) || record.samples.empty()
            || !record.samples[0])
            return {};
        layers_->SetLayerImages(LayerPictureOfSample(record.samples[0].get()), pimage::CDIBRef(), 0, t);
        wrapper_->BeginDraw();
        const gfx::BitmapPtr drawn = renderer_->RenderFrame(wrapper_, QRect(0, 0, kWidth, kHeight), QPoint(0, 0),
                                                            1.0f, QSize(kWidth, kHeight), t, 0,
                                                            gfx::ColorF{0, 0, 0, 1});
        wrapper_->EndDraw();
        if (!drawn)
            return {};
        // The compositor keeps the bottom row first; the canvas flips it.
        const QImage shown = drawn->image().mirrored(false, true).convertToFormat(QImage::Format_RGB888);
        QByteArray out;
        out.reserve(qsizetype(kWidth) * kHeight * 3);
        for (int y = 0; y < shown.height(); ++y)
            out.append(reinterpret_cast<const char*>(shown.constScanLine(y)), qsizetype(shown.width()) * 3);
        return out;
    }

private:
    double clipSeconds_;
    KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption> option_;
    KerboVE::KerboVERef<KerboVE::KerboVEPlayer> player_;
    std::shared_ptr<CMoMultiLayerManager> layers_;
    std::shared_ptr<CMoLayerRenderer> renderer_;
    pimage::CDirect2DContextWrapperPtr wrapper_;
    bool opened_ = false;
};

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
    const bool testPattern = envInt("VELMORA_BENCH_PATTERN", 0) == 1;
    const QString pattern = dir.filePath(QStringLiteral("p%04d.jpg"));

    const double made0 = bench::now();
    std::vector<bench::RealPhoto> stills;
    if (testPattern) {
        const bench::ProduceTiming made = runFfmpeg(
            {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=1,hue=h=t*7").arg(photoSize.width()).arg(photoSize.height()),
             "-frames:v", QString::number(onePhoto ? 1 : photos), "-q:v", "3", pattern});
        if (!made.ok) {
            std::printf("ffmpeg could not make the photos\n");
            return 1;
        }
        for (int i = 1; i <= photos; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(onePhoto ? 1 : i, 4, 10, QLatin1Char('0')));
            stills.push_back({path, QStringLiteral("jpeg"), path, QString()});
        }
    } else {
        photoSize = QSize(4000, 3000);
        const QString kept = qEnvironmentVariable("VELMORA_BENCH_PHOTO_DIR");
        QString why;
        stills = bench::makeRealPhotos(kept.isEmpty() ? dir.filePath(QStringLiteral("photos")) : kept,
                                       onePhoto ? 1 : photos, &why);
        if (stills.empty()) {
            std::printf("skipped: %s\n", qPrintable(why));
            return 0;
        }
        while (int(stills.size()) < photos)
            stills.push_back(stills.front());
    }
    QStringList paths;
    for (const bench::RealPhoto& p : stills)
        paths << p.path;
    std::printf("Slideshow of %d %s %dx%d %s (made in %.0f s), %d frames each, to %dx%d at 30 fps; "
                "%u cores, load %.1f\n",
                photos, onePhoto ? "clips of one of the" : "different", photoSize.width(), photoSize.height(),
                testPattern ? "JPEGs of ffmpeg's test pattern"
                            : qPrintable(QStringLiteral("photos (%1, in turn; the portraits upright)")
                                             .arg(bench::realPhotoKinds().join(QStringLiteral(", ")))),
                bench::now() - made0, clipFrames, kWidth, kHeight, std::thread::hardware_concurrency(),
                bench::loadAverage());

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
        // A photo the bin does not take (a kind the import does not offer)
        // leaves its clip's place empty: its frames are black, and show so.
        if (!failed.isEmpty()) {
            QStringList kinds;
            for (const bench::RealPhoto& p : stills)
                if (failed.contains(p.path) && !kinds.contains(p.kind))
                    kinds << p.kind;
            std::printf("the bin refused %lld photos (%s): their clips are left out\n",
                        static_cast<long long>(failed.size()), qPrintable(kinds.join(QStringLiteral(", "))));
        }
        for (int i = 0; i < photos; ++i) {
            const MediaInfoPtr media = bin->FindByPath(paths[i]);
            if (!media)
                continue;
            ElementPtr e = CElementFactory::CreateMediaElement(source, source->GetTrack(1), media);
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
    long ffmpegPeak = -1, fitPeak = -1;
    const QStringList encoding =
        QStringList{"-c:v", "libx264", "-preset", "medium"} + kYuvTags
        + (bitRate > 0 ? QStringList{"-b:v", QStringLiteral("%1k").arg(bitRate)} : QStringList{"-crf", "23"})
        + QStringList{jobFile};
    bench::ProduceTiming ffmpegJob;
    if (testPattern) {
        // The pattern's files are one sequence.
        const QStringList input =
            onePhoto ? QStringList{"-loop", "1", "-framerate", QStringLiteral("30/%1").arg(clipFrames), "-i",
                                   paths.first(), "-frames:v", QString::number(photos * clipFrames)}
                     : QStringList{"-framerate", QStringLiteral("30/%1").arg(clipFrames), "-start_number", "1", "-i",
                                   pattern};
        ffmpegJob = runFfmpeg(QStringList{"-v", "error", "-y", "-nostdin"} + input
                                  + QStringList{"-vf", kFit + QStringLiteral(",fps=30,") + kToYuv} + encoding,
                              &ffmpegPeak);
    } else {
        ffmpegJob = runFfmpegPiped(stills, clipFrames, encoding, &ffmpegPeak, &fitPeak);
    }
    std::printf("ours         %s  wall %7.2f s  CPU %7.2f s  peak %ld MiB (%ld MiB as it began)\n",
                ours.ok ? "ok    " : "FAILED", ours.wall, ours.cpu, oursPeak, atStart);
    std::printf("ffmpeg job   %s  wall %7.2f s  CPU %7.2f s  peak %ld MiB%s\n", ffmpegJob.ok ? "ok    " : "FAILED",
                ffmpegJob.wall, ffmpegJob.cpu, ffmpegPeak,
                fitPeak >= 0 ? qPrintable(QStringLiteral(" (the encoder; beside it one fit at a time, at most %1 MiB)")
                                              .arg(fitPeak))
                             : "");
    if (ours.ok && ffmpegJob.ok && ffmpegJob.wall > 0 && ffmpegJob.cpu > 0)
        std::printf("ours/ffmpeg job wall %.2f, CPU %.2f; load %.1f\n", ours.wall / ffmpegJob.wall,
                    ours.cpu / ffmpegJob.cpu, bench::loadAverage());
    job.document->StopWaveformService();
    if (auto bin = std::dynamic_pointer_cast<CMediaBinManager>(job.document->GetMediaManager()))
        bin->StopWorkers();

    std::vector<std::pair<QString, QString>> files;
    if (ffmpegJob.ok)
        files.emplace_back(QStringLiteral("ffmpeg"), jobFile);
    if (ours.ok)
        files.emplace_back(QStringLiteral("ours"), oursFile);
    CanvasShots canvas(*job.document, clipSeconds, plugins.get());
    std::printf("canvas: the preview's player opened the timeline: %s\n", canvas.opened() ? "yes" : "NO");
    Scores scores = compare(files, stills, clipFrames, [&canvas](int i) { return canvas.frame(i); });
    printTable(scores, stills, clipFrames);
    const int below = scores.below(QStringLiteral("ours yuv"));
    std::printf("ours in its own format: %d of %d photos below 35 dB (%s)\n", below, photos,
                ours.ok && below == 0 ? "checked" : "WRONG");
    if (const char* keep = std::getenv("VELMORA_BENCH_KEEP"))
        for (const QString& file : {oursFile, jobFile})
            QFile::copy(file, QDir(QString::fromLocal8Bit(keep)).filePath(QFileInfo(file).fileName()));
    // The import's undo step holds the source bin's items: they go while
    // the picture factory is still there.
    CCommandHistory::Release();
    MediaServices::SetPlugIns(nullptr);
    COptions::SetInstance(nullptr);
    return ours.ok && below == 0 ? 0 : 1;
}
