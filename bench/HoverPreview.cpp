// A hover preview at the cell size (240 x 140, the 200 % cell) played
// through the pane's preview worker for one pass of a generated 2.4 s,
// 30 fps clip, beside ffmpeg decoding and scaling the same clip to the same
// size on one thread into the null muxer.  Figures are CPU seconds per
// frame; compare the ratio, not the absolutes.
#include "BenchClock.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/LibraryColors.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString clip = dir.filePath("preview.mp4");
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:d=2.4:r=30", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                 clip})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    constexpr int kFrames = 72; // one pass of the clip

    CHoverPreviewWorker worker;
    CMoMiniVideoPreviewCtrl item(0, LibraryColors::PreviewAccent::Transition);
    item.previewPath = clip;
    item.previewDuration = 2.4;
    item.thumbRect = QRect(0, 0, 240, 140);
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), wall0 = bench::now();
    worker.Start(item);
    while (worker.FramesDelivered() < kFrames && bench::now() - wall0 < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    worker.Stop(item);
    const double wall = bench::now() - wall0, cpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    const long long frames = worker.FramesDelivered();

    const double child0 = bench::cpuSeconds(RUSAGE_CHILDREN);
    const bool ok = ffmpeg({"-threads", "1", "-i", clip, "-vf", "scale=240:140", "-threads", "1", "-f", "null", "-"});
    const double reference = bench::cpuSeconds(RUSAGE_CHILDREN) - child0;

    const double perFrame = frames > 0 ? cpu / double(frames) : 0;
    const double referencePerFrame = reference / kFrames;
    std::printf("load average %.2f\n", bench::loadAverage());
    std::printf("hover preview: %lld frames in %.2f s (%.1f fps), %.3f ms CPU per frame\n", frames, wall,
                wall > 0 ? double(frames) / wall : 0.0, perFrame * 1e3);
    std::printf("ffmpeg decode+scale, one thread: %.3f ms CPU per frame%s\n", referencePerFrame * 1e3,
                ok ? "" : " (failed)");
    if (referencePerFrame > 0)
        std::printf("ratio %.2f (target at most 1.5)\n", perFrame / referencePerFrame);
    return 0;
}
