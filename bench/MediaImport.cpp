// Imports 500 distinct generated clips (320x180, or VELMORA_BENCH_CLIP_SIZE)
// into a media bin and prints the time until every item is probed and
// thumbnailed, beside the same work done straight on the FFmpeg libraries in
// this process at the same thread count (probe, first frame, scale into the
// thumbnail box), and the peak memory.
// The two alternate over rounds (VELMORA_BENCH_ROUNDS, default 5), each
// import into a fresh bin, so that both meet the machine's load alike; the
// minimum and median of each are compared. The processor time of each (all
// threads) is printed too: on a loaded machine it varies less than the wall
// time, and so do the threads' sleeps and page faults of each side, also
// printed. Also the files the engine opened per clip. VELMORA_BENCH_ONLY=import
// or =reference runs only that side, for a profiler. The allocator's
// thresholds are the editor's. Exits non-zero when an item did not end
// decoded.
// VELMORA_BENCH_KIND=photos imports 100 different 12-megapixel JPEGs
// (4000x3000) as the editor's window does, every file checked on the decode
// workers while the window goes on, and prints the processor seconds per
// wall second beside the reference's: the checks of photos are decodes, so
// four workers should keep about four processors busy.
// VELMORA_BENCH_KIND=heic imports the same photos encoded as HEICs (by
// heif-enc, libheif-examples), checked alike. VELMORA_BENCH_INPUTS names a
// folder that keeps the photos between runs.
#include "commands/CCommandHistory.h"
#include "engine/IKerboVideoEngine.h"
#include "media/CMediaBinManager.h"
#include "media/MediaServices.h"
#include "pimage/CDIBFactory.h"
#include "platform/LargeBlockMemory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kClipCount = 500, kPhotoCount = 100;
int kClips = kClipCount;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// User and system time of every thread of the process so far.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How often the process's threads have gone to sleep (waited on a lock, a
// condition or a join) and touched a page of fresh memory so far: counts
// that hardly depend on the machine's load, where the times do.
// The system's share of the processor time is kept beside them: the page
// faults and the system calls of each side are spent there.
struct Waits {
    long sleeps = 0, faults = 0;
    double system = 0;
};
Waits waitsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_nvcsw, usage.ru_minflt, double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6};
}
Waits operator-(const Waits& a, const Waits& b)
{
    return {a.sleeps - b.sleeps, a.faults - b.faults, a.system - b.system};
}

// One long generated clip cut at its key frames into one-second files, so
// that every clip holds other pictures and sound. Their size is
// VELMORA_BENCH_CLIP_SIZE (320x180): a phone's 1920x1080 decodes and scales
// its first picture on other roads.
// Runs ffmpeg with `args` and lists the first `count` files it made in the
// folder that match `pattern`, by name.
QStringList madeByFfmpeg(const QString& folder, const QStringList& args, const QString& pattern, int count)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return {};
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
        paths << QDir(folder).filePath(name);
    return paths.mid(0, count);
}

QStringList makeClips(const QString& folder, const QString& size)
{
    return madeByFfmpeg(folder,
                        {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1:d=%2:r=15").arg(size).arg(kClips), "-f",
                         "lavfi", "-i", QStringLiteral("sine=f=440:d=%1").arg(kClips), "-c:v", "libx264", "-preset",
                         "ultrafast", "-g", "15", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "segment",
                         "-segment_time", "1", "-reset_timestamps", "1", QDir(folder).filePath("clip%04d.mp4")},
                        QStringLiteral("clip*.mp4"), kClips);
}

// Photos as a phone's: 4000x3000 JPEGs of a moving test pattern, each its
// own picture.
QStringList makePhotos(const QString& folder)
{
    return madeByFfmpeg(folder,
                        {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=4000x3000:r=1:d=%1").arg(kPhotoCount),
                         "-q:v", "3", QDir(folder).filePath("photo%04d.jpg")},
                        QStringLiteral("photo*.jpg"), kPhotoCount);
}

// The photos again as HEICs, four encoders at a time.
QStringList makeHeics(const QString& folder)
{
    const QStringList jpegs = makePhotos(folder);
    std::atomic<int> next{0};
    std::atomic<bool> good{true};
    std::vector<std::thread> encoders;
    for (int t = 0; t < 4; ++t)
        encoders.emplace_back([&] {
            for (int i = next++; i < jpegs.size(); i = next++) {
                QString heic = jpegs[i];
                heic.replace(QLatin1String(".jpg"), QLatin1String(".heic"));
                QProcess encoder;
                encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("85"), jpegs[i],
                                                          QStringLiteral("-o"), heic});
                if (!encoder.waitForFinished(600000) || encoder.exitCode() != 0)
                    good = false;
            }
        });
    for (std::thread& e : encoders)
        e.join();
    if (!good)
        return {};
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("photo*.heic")}, QDir::Files, QDir::Name))
        paths << QDir(folder).filePath(name);
    return paths.mid(0, kPhotoCount);
}

// The reference: open, probe, decode the first picture and scale it into
// the box, as plain FFmpeg code does it.
bool firstFrameByLibraries(const QString& path, int boxW, int boxH)
{
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVCodecContext* dec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(in, nullptr) >= 0
                         ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                         : -1;
    if (stream >= 0 && (dec = avcodec_alloc_context3(codec)) != nullptr
        && avcodec_parameters_to_context(dec, in->streams[stream]->codecpar) >= 0) {
        dec->thread_count = 1;
        if (avcodec_open2(dec, codec, nullptr) >= 0) {
            bool got = false;
            while (!got && av_read_frame(in, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(dec, packet) >= 0)
                    got = avcodec_receive_frame(dec, frame) >= 0;
                av_packet_unref(packet);
            }
            if (!got && avcodec_send_packet(dec, nullptr) >= 0)
                got = avcodec_receive_frame(dec, frame) >= 0;
            if (got) {
                const double scale = std::min(double(boxW) / frame->width, double(boxH) / frame->height);
                const int w = std::max(1, int(frame->width * scale)), h = std::max(1, int(frame->height * scale));
                SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), w, h,
                                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::vector<uint8_t> pixels(size_t(w) * h * 4);
                uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
                int strides[4] = {w * 4, 0, 0, 0};
                ok = sws && sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) == h;
                sws_freeContext(sws);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&in);
    return ok;
}

double referenceSeconds(const QStringList& paths, int threads, QSize box, int* done)
{
    std::atomic<int> next{0}, good{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++)
                good += firstFrameByLibraries(paths[i], box.width(), box.height());
        });
    for (std::thread& w : workers)
        w.join();
    *done = good.load();
    return secondsSince(start);
}

struct Figures {
    double wall = 0, cpu = 0;
    Waits waits;
};

struct ImportRound {
    Figures figures;
    double probed = 0;
    std::uint64_t opened = 0;
    int decoded = 0, failed = 0;
};

// bin: made long before (see main), as an editor's bin and its workers exist
// long before anything is imported.
// With `checked`, the files go in as the editor's window puts them: listed
// at once, each checked on the decode workers.
ImportRound importRound(std::shared_ptr<CMediaBinManager> bin, const QStringList& paths, bool checked)
{
    ImportRound round;
    const std::uint64_t openedBefore = KerboVE::MediaFilesOpened();
    const double cpuStart = processorSeconds();
    const Waits waitsStart = waitsSoFar();
    const auto start = std::chrono::steady_clock::now();
    QStringList failed;
    if (checked) {
        for (const MediaItemPtr& item : bin->BeginImport(paths, 0))
            if (!item)
                failed << QString();
    } else {
        bin->ImportFiles(paths, &failed);
    }
    round.probed = secondsSince(start);
    for (;;) {
        int done = 0;
        for (const MediaItemPtr& item : bin->GetItems())
            done += item->IsProcessed();
        if (done == bin->Count())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    round.figures.wall = secondsSince(start);
    round.figures.cpu = processorSeconds() - cpuStart;
    round.figures.waits = waitsSoFar() - waitsStart;
    round.opened = KerboVE::MediaFilesOpened() - openedBefore;
    bin->StopWorkers();
    for (const MediaItemPtr& item : bin->GetItems())
        round.decoded += item->GetState() == MediaState::Decoded && !item->GetThumbnail().IsEmpty();
    round.failed = int(failed.size());
    // The undo history holds the items' pictures: let it go while the
    // picture allocator still exists.
    bin.reset();
    CCommandHistory::Release();
    return round;
}

Figures referenceRound(const QStringList& paths, int threads, int* done)
{
    Figures f;
    const double cpuStart = processorSeconds();
    const Waits waitsStart = waitsSoFar();
    f.wall = referenceSeconds(paths, threads, MediaServices::ThumbnailBox(), done);
    f.cpu = processorSeconds() - cpuStart;
    f.waits = waitsSoFar() - waitsStart;
    return f;
}

double minimumOf(std::vector<double> v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the editor sets it up: its thresholds decide how
    // often a probe's freed memory goes back to the system and is faulted
    // in again, which is part of what an import costs there.
    platform::ReturnLargeBlocksWhenFreed();
    QCoreApplication app(argc, argv);
    pimage::CreateDIBFactory();
    // A picture's check and thumbnail go through the picture plug-ins, as
    // in the editor, which starts them before any import: without them
    // every picture is refused.
    StartImagePlugIns(CPlugInManager::Instance());
    QTemporaryDir dir;
    const QString kind = qEnvironmentVariable("VELMORA_BENCH_KIND");
    const bool heics = kind == QLatin1String("heic"), photos = heics || kind == QLatin1String("photos");
    kClips = photos ? kPhotoCount : kClipCount;
    const QString size = heics    ? QStringLiteral("4000x3000 HEIC")
                         : photos ? QStringLiteral("4000x3000 JPEG")
                                  : qEnvironmentVariable("VELMORA_BENCH_CLIP_SIZE", QStringLiteral("320x180"));
    const QString inputs = qEnvironmentVariable("VELMORA_BENCH_INPUTS");
    const QString folder = inputs.isEmpty() ? dir.path() : inputs;
    const QString pattern = heics ? QStringLiteral("photo*.heic") : QStringLiteral("photo*.jpg");
    QStringList paths;
    if (!inputs.isEmpty() && photos)
        for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
            paths << QDir(folder).filePath(name);
    if (paths.size() != kClips)
        paths = heics ? makeHeics(folder) : photos ? makePhotos(folder) : makeClips(folder, size);
    if (paths.size() != kClips) {
        std::fprintf(stderr, "ffmpeg made %d clips, not %d\n", int(paths.size()), kClips);
        return 1;
    }
    const int rounds = envInt("VELMORA_BENCH_ROUNDS", 5);
    const QByteArray only = qgetenv("VELMORA_BENCH_ONLY");
    const bool runImport = only != "reference", runReference = only != "import";
    // Every round's bin is made here, before the first round, as an editor
    // makes its bin at start: on the shared machine an import into a bin
    // whose threads had started just before it got fewer processors for its
    // checks than one whose bin had stood half a second (the scheduler still
    // counts the load of threads that only just went to sleep).
    std::vector<std::shared_ptr<CMediaBinManager>> bins;
    for (int r = 0; r < rounds; ++r)
        bins.push_back(std::make_shared<CMediaBinManager>());
    const int threads = bins.front()->DecodeQueue().WorkerCount();

    // The reference once before the first round, so that both find the
    // process warmed alike (the threads' heaps, the libraries' tables); its
    // figure is printed too.
    int coldDone = 0;
    const double cold = referenceSeconds(paths, threads, MediaServices::ThumbnailBox(), &coldDone);
    std::printf("clips %d of %s, decode workers %d, rounds %d; the reference before the first round: %.3f s (%d "
                "done)\n",
                kClips, qPrintable(size), threads, rounds, cold, coldDone);

    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::vector<double> importWall, importCpu, referenceWall, referenceCpu;
    bool allGood = true;
    for (int r = 0; r < rounds; ++r) {
        if (runImport) {
            const ImportRound i = importRound(std::exchange(bins[size_t(r)], nullptr), paths, photos);
            importWall.push_back(i.figures.wall);
            importCpu.push_back(i.figures.cpu);
            allGood = allGood && i.decoded == kClips && i.failed == 0;
            std::printf("round %d import: failed %d, decoded with a thumbnail %d; probed in %.3f s, all thumbnailed "
                        "in %.3f s, processor %.3f s (system %.3f s), %ld sleeps, %ld page faults; files opened by the "
                        "engine: %.2f per clip\n",
                        r + 1, i.failed, i.decoded, i.probed, i.figures.wall, i.figures.cpu,
                        i.figures.waits.system, i.figures.waits.sleeps,
                        i.figures.waits.faults, double(i.opened) / kClips);
            std::printf("round %d import: %.2f processor seconds per wall second on %d decode workers\n", r + 1,
                        ratio(i.figures.cpu, i.figures.wall), threads);
        }
        if (runReference) {
            int done = 0;
            const Figures f = referenceRound(paths, threads, &done);
            referenceWall.push_back(f.wall);
            referenceCpu.push_back(f.cpu);
            allGood = allGood && done == kClips;
            std::printf("round %d reference (FFmpeg libraries in this process, %d threads): %.3f s, processor "
                        "%.3f s (system %.3f s, %.2f per wall second), %ld sleeps, %ld page faults (%d done)\n",
                        r + 1, threads, f.wall, f.cpu, f.waits.system, ratio(f.cpu, f.wall), f.waits.sleeps,
                        f.waits.faults, done);
        }
        std::fflush(stdout);
    }
    if (runImport && runReference) {
        std::printf("wall (min / median): import %.3f / %.3f s, reference %.3f / %.3f s; import / reference = "
                    "%.2f / %.2f\n",
                    minimumOf(importWall), medianOf(importWall), minimumOf(referenceWall), medianOf(referenceWall),
                    ratio(minimumOf(importWall), minimumOf(referenceWall)),
                    ratio(medianOf(importWall), medianOf(referenceWall)));
        std::printf("processor (min / median): import %.3f / %.3f s, reference %.3f / %.3f s; import / reference "
                    "= %.2f / %.2f\n",
                    minimumOf(importCpu), medianOf(importCpu), minimumOf(referenceCpu), medianOf(referenceCpu),
                    ratio(minimumOf(importCpu), minimumOf(referenceCpu)),
                    ratio(medianOf(importCpu), medianOf(referenceCpu)));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return allGood ? 0 : 1;
}
