// Imports 500 generated clips into a media bin and prints the time until
// every item is probed and thumbnailed, beside ffprobe over the same files,
// and the peak memory.
#include "media/CMediaBinManager.h"
#include "commands/CCommandHistory.h"
#include "pimage/CDIBFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

constexpr int kClips = 500;
// ffprobe starts a process per file: a tenth of the clips, scaled up.
constexpr int kProbedByTool = 50;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pimage::CreateDIBFactory();
    QTemporaryDir dir;
    const QString first = dir.filePath("clip0000.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x180:d=1:r=15", "-f", "lavfi", "-i",
                            "sine=d=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", first});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    QStringList paths{first};
    for (int i = 1; i < kClips; ++i) {
        const QString path = dir.filePath(QStringLiteral("clip%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(first, path);
        paths.append(path);
    }

    const auto probeStart = std::chrono::steady_clock::now();
    QProcess ffprobe;
    ffprobe.start("sh", {"-c", QStringLiteral("for f in $(ls %1/clip*.mp4 | head -n %2); do ffprobe -v error -show_streams \"$f\" >/dev/null; done")
                                   .arg(dir.path())
                                   .arg(kProbedByTool)});
    ffprobe.waitForFinished(600000);
    const double ffprobeSeconds = secondsSince(probeStart) * kClips / kProbedByTool;

    auto bin = std::make_shared<CMediaBinManager>();
    const auto start = std::chrono::steady_clock::now();
    QStringList failed;
    bin->ImportFiles(paths, &failed);
    const double probed = secondsSince(start);
    for (;;) {
        int done = 0;
        for (const MediaItemPtr& item : bin->GetItems())
            done += item->IsProcessed();
        if (done == bin->Count())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double thumbnailed = secondsSince(start);
    bin->StopWorkers();
    int decoded = 0;
    for (const MediaItemPtr& item : bin->GetItems())
        decoded += item->GetState() == MediaState::Decoded;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("clips %d, failed %d, decoded %d\n", kClips, int(failed.size()), decoded);
    std::printf("probed in %.3f s, all thumbnailed in %.3f s (%.2f ms per clip)\n", probed, thumbnailed,
                thumbnailed * 1000.0 / kClips);
    std::printf("ffprobe over the same files (estimated from %d): %.3f s; import / ffprobe = %.2f\n", kProbedByTool,
                ffprobeSeconds, ffprobeSeconds > 0 ? thumbnailed / ffprobeSeconds : 0.0);
    std::printf("peak memory %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    // The undo history holds the items' pictures: let it go while the
    // picture allocator still exists.
    bin.reset();
    CCommandHistory::Release();
    return 0;
}
