// A driver, not a micro-benchmark: a 10-s full-screen recording at 60
// frames a second of a moving pattern on a private 1920 x 1080 X server,
// through the capture library's exports with the recorder's encoder
// settings, beside ffmpeg's own screen grab with the same encoder.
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
#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 60, kSeconds = 10;
// The live encoder's preset, as the engine chooses it for the recorder.
constexpr const char* kLivePreset = "superfast";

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

// Runs a program to its end; its processor time (user and system).
double runForCpu(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) < 0)
        return -1;
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main()
{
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
    server.start(xvfb, {QString::fromStdString(display), "-screen", "0", QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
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
    auto pattern = std::make_unique<MovingPattern>(display, kFps);

    QTemporaryDir dir;
    // Ours, through the exports; the library's report of its drops and its
    // capture thread's time goes to a file for the length of the recording.
    const QString trace = dir.filePath("vorcap.log");
    double wall = 0, cpu = 0, initMs = 0;
    QString video;
    {
        VorcapLibrary lib;
        if (!lib.ready()) {
            std::printf("the capture library cannot be loaded: %s\n", dlerror());
            return 1;
        }
        TestRecord rec;
        TestRecord::set(&rec.rec.TempFolder, dir.path());
        rec.region(0, 0, kWidth, kHeight);
        rec.video.FramesPerSecond = kFps;
        rec.rec.Encoder = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
        std::fflush(stderr);
        const int savedErr = dup(2);
        const int log = ::open(trace.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 2);
        const double cpu0 = now(CLOCK_PROCESS_CPUTIME_ID), wall0 = now(CLOCK_MONOTONIC);
        const bool ready = lib.Init(&rec.rec) == VorcapOk;
        initMs = (now(CLOCK_MONOTONIC) - wall0) * 1000.0;
        if (ready && lib.Start() == VorcapOk) {
            std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
            lib.Stop();
            lib.Wait();
        }
        wall = now(CLOCK_MONOTONIC) - wall0;
        cpu = now(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        video = TestRecord::text(rec.video.TempVideoPath);
        lib.Free();
        std::fflush(stderr);
        dup2(savedErr, 2);
        ::close(log);
    }
    QFile logFile(trace);
    logFile.open(QIODevice::ReadOnly);
    const QString report = QString::fromUtf8(logFile.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("dropped late (\\d+), pool full (\\d+), failed (\\d+), refused (\\d+); "
                                          "capture thread ([0-9.]+) s"))
            .match(report);
    // The library's own lines, for a look at where the time went.
    if (std::getenv("CAPTURE_BENCH_TRACE"))
        std::printf("%s", qPrintable(report));
    const int frames = countFrames(video);
    std::printf("ours:   %d of %d frames in the file; dropped late %s, pool full %s, copy failed %s, slot taken %s\n",
                frames, kFps * kSeconds, qPrintable(m.captured(1)), qPrintable(m.captured(2)),
                qPrintable(m.captured(3)), qPrintable(m.captured(4)));
    std::printf("        set-up before the start %.0f ms\n", initMs);
    std::printf("        capture thread %.2f cores, whole process %.2f cores (%.1f s over %.1f s)\n",
                m.captured(5).toDouble() / wall, cpu / wall, cpu, wall);
    const QRegularExpressionMatch late =
        QRegularExpression(QStringLiteral("repeated [^\n]*")).match(report);
    std::printf("        %s\n", qPrintable(late.captured(0)));

    const std::string grabbed = dir.filePath("ffmpeg.mp4").toStdString();
    const std::vector<std::string> grab = {"ffmpeg", "-y", "-f", "x11grab", "-framerate", std::to_string(kFps),
                                           "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                           "-i", display, "-t", std::to_string(kSeconds)};
    std::vector<std::string> encode = grab;
    for (const char* a : {"-c:v", "libx264", "-preset", kLivePreset, "-b:v", "4M", "-pix_fmt", "yuv420p"})
        encode.emplace_back(a);
    encode.push_back(grabbed);
    const double ffCpu = runForCpu(encode);
    std::printf("ffmpeg: %d of %d frames with x264 %s, %.2f cores\n", countFrames(QString::fromStdString(grabbed)),
                kFps * kSeconds, kLivePreset, ffCpu / kSeconds);
    std::vector<std::string> captureOnly = grab;
    for (const char* a : {"-c:v", "rawvideo", "-f", "null", "-"})
        captureOnly.emplace_back(a);
    std::printf("ffmpeg capture alone: %.2f cores\n", runForCpu(captureOnly) / kSeconds);

    pattern.reset();
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
