// A driver, not a micro-benchmark: a 10-s full-screen recording at 60
// frames a second of a moving pattern on a private 1920 x 1080 X server,
// through the capture library's exports with the recorder's encoder
// settings, beside ffmpeg's own screen grab with the same encoder.
// CAPTURE_BENCH_SIZE (3840x2160) and CAPTURE_BENCH_FPS (30) choose another
// screen and rate.
//
// Memory: our peak is the most this process held while the recording ran
// (its resident size, read every 10 ms, less what it held before the
// recording was set up), ffmpeg's its own peak resident size. Ours is
// accounted for at the peak: shared memory (the frame pool of whole
// pictures the X server writes into), anonymous pages (the converted frames
// waiting for the encoder, whose most and bound the library reports, and
// the heap, nearly all of it the encoder's own frames) and file pages.
//
// Both run under the same load, made here: CAPTURE_BENCH_LOAD busy-loop
// processes (by default one a core) at the ordinary priority, started
// before the first run and stopped after the last. CAPTURE_BENCH_LOAD=0
// measures an idle machine. Each side runs CAPTURE_BENCH_RUNS times (3),
// and the best run is shown: the most frames taken from the screen, not
// counting the ones shown twice to fill a missed slot (our repeats,
// ffmpeg's duplicates).
#include "BenchClock.h"
#include "capture/MovingPattern.h"
#include "capture/VorcapLibrary.h"
#include "engine/IKerboVideoEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int screenWidth = 1920, screenHeight = 1080, frameRate = 60;
constexpr int kSeconds = 10;
// The live encoder's settings, as the engine chooses them for the
// recorder: a real-time preset, no B-frames, no look-ahead, a frame thread
// for each fifteenth of a second's frames, and above four million pixels a
// search to whole pixels with at most three frame threads.
constexpr const char* kLivePreset = "superfast";
bool largeFrames() { return std::int64_t(screenWidth) * screenHeight > 4'000'000; }
int liveThreads() { return std::clamp(frameRate / 15, 1, largeFrames() ? 3 : 8); }
std::vector<std::string> liveSettings()
{
    return {"-preset", kLivePreset, "-bf", "0", "-rc-lookahead", "0", "-x264-params",
            largeFrames() ? "sync-lookahead=0:subme=0" : "sync-lookahead=0", "-threads", std::to_string(liveThreads())};
}
// ffmpeg's own choice at the same preset, for comparison: B-frames and a
// frame thread per core and a half.
const std::vector<std::string> kFfmpegDefaults = {"-preset", kLivePreset};

double now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

int countFrames(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=nb_read_frames", "-of", "csv=p=0", file});
    p.waitForFinished(300000);
    return p.readAllStandardOutput().trimmed().toInt();
}

// Resident kilobytes of this process now.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : 0;
}

// What the resident memory is made of: anonymous pages (the heap, the
// converted frames' mappings, stacks), shared memory (the frame pool the X
// server writes into) and file pages (the program's libraries); the heap
// in use as the allocator counts it (the encoder's frames among it).
struct ResidentParts {
    long anonKb = 0, shmemKb = 0, fileKb = 0, heapKb = 0;
};

ResidentParts residentParts()
{
    ResidentParts parts;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(status.readAll());
        auto field = [&text](const char* name) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("%1:\\s+(\\d+) kB").arg(QLatin1String(name))).match(text);
            return m.hasMatch() ? m.captured(1).toLong() : 0L;
        };
        parts.anonKb = field("RssAnon");
        parts.shmemKb = field("RssShmem");
        parts.fileKb = field("RssFile");
    }
    const struct mallinfo2 heap = mallinfo2();
    parts.heapKb = long((heap.uordblks + heap.hblkhd) / 1024);
    return parts;
}

// The most this process holds while it lives, read every 10 ms, and what
// it was made of then.
class PeakResident {
public:
    PeakResident() : thread_([this] {
        while (!stop_.load()) {
            const long now = residentKb();
            if (now > peak_.load()) {
                const ResidentParts parts = residentParts();
                const std::lock_guard<std::mutex> guard(lock_);
                peak_.store(now);
                parts_ = parts;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    })
    {
    }
    ~PeakResident()
    {
        stop_.store(true);
        thread_.join();
    }
    PeakResident(const PeakResident&) = delete;
    PeakResident& operator=(const PeakResident&) = delete;
    long PeakKb() const { return peak_.load(); }
    ResidentParts PeakParts() const
    {
        const std::lock_guard<std::mutex> guard(lock_);
        return parts_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    mutable std::mutex lock_;
    ResidentParts parts_;
    std::thread thread_;
};

// The peak resident kilobytes of the last program runForCpu ran.
long lastChildPeakKb = 0;

// Runs a program to its end; its processor time (user and system). Its
// standard error goes to `errors`, when given.
double runForCpu(const std::vector<std::string>& args, const std::string& errors = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = errors.empty() ? null : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) < 0)
        return -1;
    lastChildPeakKb = use.ru_maxrss;
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Busy loops in processes of their own, as other programs loading the
// cores would be; stopped and reaped at the end of the benchmark.
class BusyLoad {
public:
    explicit BusyLoad(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile std::uint64_t spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~BusyLoad()
    {
        for (pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::vector<pid_t> pids_;
};

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

struct OurRun {
    int frames = 0, repeated = 0;
    QString late, poolFull, failed, refused, repeatLine, stepLine;
    double initMs = 0, captureCores = 0, processCores = 0, cpu = 0, wall = 0;
    long peakKb = 0; // above what the process held before
    ResidentParts before, atPeak;
    QString memoryLine; // the library's: its pool and its converted frames
};

// Where the peak went, in MB above what the process held before.
QString memoryAccount(const OurRun& run)
{
    const auto mb = [](long kb) { return QString::number(double(kb) / 1024.0, 'f', 0); };
    return QStringLiteral("peak %1 MB: anonymous %2 (the heap mapped %3), shared %4, files %5; library: %6")
        .arg(mb(run.peakKb), mb(run.atPeak.anonKb - run.before.anonKb), mb(run.atPeak.heapKb - run.before.heapKb),
             mb(run.atPeak.shmemKb - run.before.shmemKb), mb(run.atPeak.fileKb - run.before.fileKb), run.memoryLine);
}

OurRun recordOurs(const QString& folder)
{
    OurRun run;
    // The library's report of its drops and its capture thread's time goes
    // to a file for the length of the recording.
    const QString trace = folder + "/vorcap.log";
    QString video;
    {
        VorcapLibrary lib;
        if (!lib.ready()) {
            std::printf("the capture library cannot be loaded: %s\n", dlerror());
            return run;
        }
        TestRecord rec;
        TestRecord::set(&rec.rec.TempFolder, folder);
        rec.region(0, 0, screenWidth, screenHeight);
        rec.video.FramesPerSecond = frameRate;
        rec.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
        std::fflush(stderr);
        const long before = residentKb();
        run.before = residentParts();
        std::optional<PeakResident> peak;
        peak.emplace();
        const int savedErr = dup(2);
        const int log = ::open(trace.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 2);
        const double cpu0 = now(CLOCK_PROCESS_CPUTIME_ID), wall0 = now(CLOCK_MONOTONIC);
        const bool ready = lib.Init(&rec.rec) == VorcapOk;
        run.initMs = (now(CLOCK_MONOTONIC) - wall0) * 1000.0;
        if (ready && lib.Start() == VorcapOk) {
            std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
            lib.Stop();
            lib.Wait();
        }
        run.wall = now(CLOCK_MONOTONIC) - wall0;
        run.cpu = now(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const long peakKb = peak->PeakKb();
        run.atPeak = peak->PeakParts();
        peak.reset();
        run.peakKb = std::max(0L, peakKb - before);
        video = TestRecord::text(rec.video.TempVideoPath);
        lib.Free();
        std::fflush(stderr);
        dup2(savedErr, 2);
        ::close(log);
        ::close(savedErr);
    }
    QFile logFile(trace);
    logFile.open(QIODevice::ReadOnly);
    const QString report = QString::fromUtf8(logFile.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("dropped late (\\d+), pool full (\\d+), copy lost (\\d+), passed over (\\d+); "
                                          "capture thread ([0-9.]+) s"))
            .match(report);
    // The library's own lines, for a look at where the time went.
    if (std::getenv("CAPTURE_BENCH_TRACE"))
        std::printf("%s", qPrintable(report));
    run.frames = countFrames(video);
    run.late = m.captured(1);
    run.poolFull = m.captured(2);
    run.failed = m.captured(3);
    run.refused = m.captured(4);
    run.captureCores = run.wall > 0 ? m.captured(5).toDouble() / run.wall : 0;
    run.processCores = run.wall > 0 ? run.cpu / run.wall : 0;
    const QRegularExpressionMatch repeats = QRegularExpression(QStringLiteral("repeated (\\d+)[^\n]*")).match(report);
    run.repeatLine = repeats.captured(0);
    run.repeated = repeats.captured(1).toInt();
    run.stepLine = QRegularExpression(QStringLiteral("per frame: [^\n]*")).match(report).captured(0);
    run.memoryLine = QRegularExpression(QStringLiteral("memory: ([^\n]*)")).match(report).captured(1);
    QFile::remove(video);
    return run;
}

struct FfmpegRun {
    int frames = 0;
    QString dup, drop;
    double cores = 0;
    long peakKb = 0;
};

FfmpegRun recordFfmpeg(const std::vector<std::string>& grab, const std::vector<std::string>& settings,
                       const QString& folder)
{
    FfmpegRun run;
    const std::string grabbed = (folder + "/ffmpeg.mp4").toStdString();
    const std::string errors = (folder + "/ffmpeg.log").toStdString();
    std::vector<std::string> encode = grab;
    encode.insert(encode.end(), {"-c:v", "libx264"});
    encode.insert(encode.end(), settings.begin(), settings.end());
    for (const char* a : {"-b:v", "4M", "-pix_fmt", "yuv420p"})
        encode.emplace_back(a);
    encode.push_back(grabbed);
    run.cores = runForCpu(encode, errors) / kSeconds;
    run.peakKb = lastChildPeakKb;
    run.frames = countFrames(QString::fromStdString(grabbed));
    // ffmpeg's own count of the frames it doubled or left out to keep
    // the rate, from its last progress line.
    QFile log(QString::fromStdString(errors));
    log.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(log.readAll());
    QRegularExpressionMatch last;
    for (auto it = QRegularExpression(QStringLiteral("dup=(\\d+) drop=(\\d+)")).globalMatch(text); it.hasNext();)
        last = it.next();
    run.dup = last.hasMatch() ? last.captured(1) : QStringLiteral("0");
    run.drop = last.hasMatch() ? last.captured(2) : QStringLiteral("0");
    QFile::remove(QString::fromStdString(grabbed));
    return run;
}

// What the live encoder itself holds at this size: the peak of ffmpeg
// encoding generated pictures with the live settings the engine gives this
// size and rate, less that of ffmpeg passing the same pictures on unencoded.
long encoderAloneKb()
{
    const std::string size = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
    std::vector<std::string> source = {"ffmpeg", "-y", "-f", "lavfi", "-i",
                                       "color=c=gray:size=" + size + ":rate=" + std::to_string(frameRate) +
                                           ",noise=alls=20:allf=t",
                                       "-t", "3", "-pix_fmt", "yuv420p"};
    std::vector<std::string> encoded = source;
    encoded.emplace_back("-c:v");
    encoded.emplace_back("libx264");
    for (const std::string& a : liveSettings())
        encoded.push_back(a);
    for (const char* a : {"-f", "null", "-"})
        encoded.emplace_back(a);
    for (const char* a : {"-c:v", "wrapped_avframe", "-f", "null", "-"})
        source.emplace_back(a);
    runForCpu(encoded);
    const long withEncoder = lastChildPeakKb;
    runForCpu(source);
    return std::max(0L, withEncoder - lastChildPeakKb);
}

} // namespace

int main()
{
    if (const char* size = std::getenv("CAPTURE_BENCH_SIZE"); size && std::sscanf(size, "%dx%d", &screenWidth, &screenHeight) != 2) {
        std::printf("CAPTURE_BENCH_SIZE is not WxH: %s\n", size);
        return 2;
    }
    screenWidth = std::clamp(screenWidth, 64, 8192);
    screenHeight = std::clamp(screenHeight, 64, 8192);
    frameRate = std::clamp(envInt("CAPTURE_BENCH_FPS", 60), 1, 120);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("Xvfb is not installed\n");
        return 77;
    }
    int n = 180 + int(getpid() % 50);
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        ++n;
    const std::string display = ":" + std::to_string(n);
    QProcess server;
    server.start(xvfb, {QString::fromStdString(display), "-screen", "0", QStringLiteral("%1x%2x24").arg(screenWidth).arg(screenHeight),
                        "-nolisten", "tcp"});
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        up = !xcb_connection_has_error(c);
        xcb_disconnect(c);
    }
    if (!up) {
        std::printf("Xvfb did not come up\n");
        return 77;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VORCAP_TRACE", "1", 1);
    auto pattern = std::make_unique<MovingPattern>(display, frameRate);
    const int loops = std::max(0, envInt("CAPTURE_BENCH_LOAD", int(std::thread::hardware_concurrency())));
    const int runs = std::clamp(envInt("CAPTURE_BENCH_RUNS", 3), 1, 10);

    QTemporaryDir dir;
    const std::vector<std::string> grab = {"ffmpeg", "-y", "-f", "x11grab", "-framerate", std::to_string(frameRate),
                                           "-video_size", std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
                                           "-i", display, "-t", std::to_string(kSeconds)};
    std::vector<std::string> captureOnly = grab;
    for (const char* a : {"-c:v", "rawvideo", "-f", "null", "-"})
        captureOnly.emplace_back(a);

    const double loadBefore = bench::loadAverage();
    OurRun ours;
    FfmpegRun theirs, defaults;
    double captureAlone = -1;
    {
        BusyLoad load(loops);
        // Turn about, so both sides meet the same load over the runs.
        for (int r = 0; r < runs; ++r) {
            OurRun o = recordOurs(dir.path());
            std::printf("run %d ours %d frames (late %s, pool full %s, slot taken %s, %s); ", r + 1, o.frames,
                        qPrintable(o.late), qPrintable(o.poolFull), qPrintable(o.refused), qPrintable(memoryAccount(o)));
            if (r == 0 || o.frames - o.repeated > ours.frames - ours.repeated)
                ours = o;
            FfmpegRun f = recordFfmpeg(grab, liveSettings(), dir.path());
            std::printf("ffmpeg %d frames (dup %s, drop %s, %.2f cores, peak %ld MB); ", f.frames, qPrintable(f.dup),
                        qPrintable(f.drop), f.cores, f.peakKb / 1024);
            if (r == 0 || f.frames - f.dup.toInt() > theirs.frames - theirs.dup.toInt())
                theirs = f;
            FfmpegRun d = recordFfmpeg(grab, kFfmpegDefaults, dir.path());
            std::printf("its defaults %d frames (%.2f cores); ours %.2f cores\n", d.frames, d.cores, o.processCores);
            if (r == 0 || d.frames - d.dup.toInt() > defaults.frames - defaults.dup.toInt())
                defaults = d;
            const double alone = runForCpu(captureOnly) / kSeconds;
            if (captureAlone < 0 || alone < captureAlone)
                captureAlone = alone;
            std::fflush(stdout);
        }
    }
    std::printf("%d x %d at %d frames a second\n", screenWidth, screenHeight, frameRate);
    std::printf("load: %d busy-loop processes on %u cores (load average %.1f before), best of %d\n", loops,
                std::thread::hardware_concurrency(), loadBefore, runs);
    std::printf("ours:   %d of %d frames in the file; dropped late %s, pool full %s, copy failed %s, slot taken %s\n",
                ours.frames, frameRate * kSeconds, qPrintable(ours.late), qPrintable(ours.poolFull),
                qPrintable(ours.failed), qPrintable(ours.refused));
    std::printf("        %d taken from the screen\n", ours.frames - ours.repeated);
    std::printf("        set-up before the start %.0f ms\n", ours.initMs);
    std::printf("        capture thread %.2f cores, whole process %.2f cores (%.1f s over %.1f s)\n",
                ours.captureCores, ours.processCores, ours.cpu, ours.wall);
    std::printf("        %s\n", qPrintable(ours.repeatLine));
    if (!ours.stepLine.isEmpty())
        std::printf("        %s\n", qPrintable(ours.stepLine));
    std::printf("ffmpeg: %d of %d frames with x264 %s, no B-frames, %d threads (doubled %s, dropped %s), %.2f cores\n",
                theirs.frames, frameRate * kSeconds, kLivePreset, liveThreads(), qPrintable(theirs.dup), qPrintable(theirs.drop),
                theirs.cores);
    std::printf("        %d taken from the screen\n", theirs.frames - theirs.dup.toInt());
    std::printf("ffmpeg at its own defaults of %s: %d frames (doubled %s, dropped %s), %.2f cores\n", kLivePreset,
                defaults.frames, qPrintable(defaults.dup), qPrintable(defaults.drop), defaults.cores);
    if (theirs.cores > 0 && defaults.cores > 0)
        std::printf("ours / ffmpeg: %.2f at the same settings, %.2f against its defaults\n",
                    ours.processCores / theirs.cores, ours.processCores / defaults.cores);
    std::printf("ffmpeg capture alone: %.2f cores\n", captureAlone);
    std::printf("peak memory of the best runs: ours %ld MB above the process before it, ffmpeg %ld MB, ffmpeg at "
                "its defaults %ld MB\n",
                ours.peakKb / 1024, theirs.peakKb / 1024, defaults.peakKb / 1024);
    std::printf("        ours: %s\n", qPrintable(memoryAccount(ours)));
    std::printf("        the live encoder alone at this size and rate (ffmpeg's x264, %d frame threads): %ld MB\n",
                liveThreads(), encoderAloneKb() / 1024);

    pattern.reset();
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
