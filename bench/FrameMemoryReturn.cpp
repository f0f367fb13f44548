// Whether the memory of frames comes back once a job is over: the preview
// engine plays a timeline of 1080p, 4K, 1080p and 1080p clips (H.264, 30 fps,
// VELMORA_BENCH_SECONDS each, 6 by default) frame by frame at full size, as
// the editor's preview does; the resident memory is read at rest before
// (after a fifth of a second of the first two clips),
// after each of two plays (the player closed) and printed beside the same
// run without the large-block setting the programs make at start (glibc's
// default, whose threshold rises after large frees).  Each run is a process
// of its own; the figure that matters is after over before.
#include "BenchClock.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVECell.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEPlayer.h"
#include "platform/LargeBlockMemory.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace KerboVE;

namespace {

long residentMiB()
{
    return bench::residentKiB() / 1024;
}

bool makeClip(const QString& path, const char* size, double seconds)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(QLatin1String(size)).arg(seconds),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// One layer of the clips one after the other.
KerboVERef<KerboVELayerPlayOption> timeline(const QStringList& clips, double seconds)
{
    auto option = KerboVERef<KerboVELayerPlayOption>::adopt(CreateLayerPlayOption());
    option->SetWidth(4096);
    option->SetHeight(4096);
    option->SetFrameRate(30);
    option->SetPreviewScale(1.0f);
    option->SetDuration(seconds * clips.size());
    auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    std::vector<KerboVERef<KerboVECell>> keep;
    std::vector<KerboVECell*> cells;
    for (int i = 0; i < clips.size(); ++i) {
        auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
        media->SetMediaType(CellMediaType::Picture);
        media->SetPath(clips[i].toStdU16String());
        auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
        cell->SetBegin(i * seconds);
        cell->SetDuration(seconds);
        cell->SetCellMedia(media.get());
        cells.push_back(cell.get());
        keep.push_back(cell);
    }
    layer->SetCells(cells);
    option->SetLayers({layer.get()});
    return option;
}

// The child: plays twice, printing "before after1 after2" in MiB.
int play(const QStringList& clips, double seconds, bool returnBlocks)
{
    if (returnBlocks)
        platform::ReturnLargeBlocksWhenFreed();
    IKerboVideoEngine* engine = GetKerboVedioEngine(EngineModel::Preview);
    if (!engine)
        return 1;
    int frames = 0;
    const auto run = [&](const QStringList& list, double each) {
        auto player = KerboVERef<KerboVEPlayer>::adopt(engine->GetPlayer());
        auto option = timeline(list, each);
        if (!player || !player->OpenComposition(option.get()) || !player->Seek(0))
            return false;
        KerboVEPlayRecord record;
        while (player->NextVideoFrame(&record)) {
            ++frames;
            record = KerboVEPlayRecord();
        }
        player->Close();
        return true;
    };
    // At rest as an editor is that has shown a frame of each clip: the
    // decoders' code and tables are in, no job has run.
    if (!run({clips.value(0), clips.value(1)}, 0.2))
        return 1;
    frames = 0;
    const long before = residentMiB();
    long after[2] = {0, 0};
    for (long& figure : after) {
        if (!run(clips, seconds))
            return 1;
        figure = residentMiB();
    }
    std::printf("%ld %ld %ld %d\n", before, after[0], after[1], frames);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* s = std::getenv("VELMORA_BENCH_SECONDS");
    const double seconds = s && std::atof(s) > 0 ? std::atof(s) : 6.0;
    if (argc == 4 && std::strcmp(argv[1], "--play") == 0) {
        const QStringList clips = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('\n'));
        return play(clips, seconds, std::strcmp(argv[3], "1") == 0);
    }
    QTemporaryDir dir;
    const QString hd = dir.filePath(QStringLiteral("hd.mp4")), uhd = dir.filePath(QStringLiteral("uhd.mp4"));
    if (!makeClip(hd, "1920x1080", seconds) || !makeClip(uhd, "3840x2160", seconds)) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    const QString clips = QStringList{hd, uhd, hd, hd}.join(QLatin1Char('\n'));
    std::printf("FrameMemoryReturn: 1080p, 4K, 1080p, 1080p, %.0f s each, played twice at full size; load %.1f\n",
                seconds, bench::loadAverage());
    for (const bool returnBlocks : {true, false}) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--play"), clips, returnBlocks ? QStringLiteral("1") : QStringLiteral("0")});
        if (!child.waitForFinished(900000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the player run failed\n");
            return 1;
        }
        const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
        const long before = v.value(0).toLong(), a = v.value(1).toLong(), b = v.value(2).toLong();
        std::printf("%-34s at rest %5ld MiB, after a play %5ld MiB (%+.0f %%), after two %5ld MiB (%+.0f %%), "
                    "%s frames\n",
                    returnBlocks ? "large blocks returned (the programs)" : "glibc default (reference)", before, a,
                    100.0 * double(a - before) / double(before), b, 100.0 * double(b - before) / double(before),
                    v.value(3).constData());
    }
    return 0;
}
