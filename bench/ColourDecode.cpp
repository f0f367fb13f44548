// Decoding 1080p clips into BGRA pictures as the engine shows them, by the
// colours the clips state: an 8-bit BT.709 H.264 clip (the common case, the
// scaler's colour details only) and 10-bit HEVC clips in HLG and in BT.2020
// SDR (through zscale, tone-mapped where HDR), beside ffmpeg decoding the
// same clips through the same conversions into the null muxer. Figures are
// wall and CPU seconds on a shared machine: compare the ratios.
// VELMORA_BENCH_SECONDS sets the clips' length (default 4).
#include "BenchClock.h"
#include "engine/VideoFrameReader.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace KerboVE;

namespace {

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

int seconds()
{
    const char* s = std::getenv("VELMORA_BENCH_SECONDS");
    const int v = s ? std::atoi(s) : 4;
    return v >= 1 && v <= 60 ? v : 4;
}

struct Clip {
    const char* name;
    QStringList encode;
    QString conversion; // ffmpeg's filters to the pictures the engine makes
};

} // namespace

int main()
{
    QTemporaryDir dir;
    const int length = seconds();
    const QString source = QString("testsrc2=size=1920x1080:rate=25:duration=%1,hue=s=1.8").arg(length);
    const QStringList hevc10 = {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                                "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-colorspace", "bt2020nc"};
    const Clip clips[] = {
        {"SDR BT.709 8-bit H.264",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
          "-color_primaries", "bt709", "-color_trc", "bt709"},
         "format=bgra"},
        {"HLG 10-bit HEVC", hevc10 + QStringList{"-color_trc", "arib-std-b67"},
         "zscale=t=linear:npl=100:p=bt709,format=gbrpf32le,tonemap=tonemap=hable:desat=0,"
         "zscale=t=bt709:m=bt709:r=tv,format=yuv420p,format=bgra"},
        {"SDR BT.2020 10-bit HEVC", hevc10 + QStringList{"-color_trc", "bt2020-10"},
         "zscale=p=bt709:t=bt709:m=bt709:r=tv,format=yuv420p,format=bgra"},
    };
    std::printf("1080p25 clips of %d s; load %.1f\n\n", length, bench::loadAverage());
    std::printf("%-26s %10s %8s %8s %10s %8s %8s %7s\n", "clip", "engine fps", "wall s", "cpu s", "ffmpeg fps",
                "wall s", "cpu s", "ratio");
    int n = 0;
    for (const Clip& c : clips) {
        const QString path = dir.filePath(QString("clip%1.mkv").arg(n++));
        if (!ffmpeg(QStringList{"-f", "lavfi", "-i", source} + c.encode + QStringList{path})) {
            std::printf("%-26s cannot be made\n", c.name);
            continue;
        }
        VideoFrameReader reader;
        std::string error;
        if (!reader.open(path.toStdU16String(), &error)) {
            std::printf("%-26s does not open: %s\n", c.name, error.c_str());
            continue;
        }
        const int frames = length * 25;
        const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), t0 = bench::now();
        int made = 0;
        KerboVERef<KerboVEMediaSample> picture;
        for (int i = 0; i < frames; ++i) {
            picture = KerboVERef<KerboVEMediaSample>::adopt(
                reader.sampleAt(i / 25.0 + 1e-7, PixelFormat::BGRA32, 0, 0, 0, true, picture.get()));
            made += bool(picture);
        }
        const double wall = bench::now() - t0, cpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
        const double ccpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), c0 = bench::now();
        const bool ran = ffmpeg({"-i", path, "-vf", c.conversion, "-f", "null", "-"});
        const double cwall = bench::now() - c0, ccpu = bench::cpuSeconds(RUSAGE_CHILDREN) - ccpu0;
        std::printf("%-26s %10.1f %8.2f %8.2f %10.1f %8.2f %8.2f %7.2f%s\n", c.name, made / wall, wall, cpu,
                    ran ? frames / cwall : 0.0, cwall, ccpu, ran ? (made / wall) / (frames / cwall) : 0.0,
                    made == frames ? "" : "  (frames missing)");
    }
    return 0;
}
