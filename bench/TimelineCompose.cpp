// Decode + compose of a reference timeline beside melt on the same inputs
// in the same run: 1920x1080 at 30 fps, 29 s, clip A (testsrc2 with a tone)
// then clip B (SMPTE HD bars with a moving hue, a second tone) on one track,
// and a 320x180 logo (red at 60 %) near the top left on a second track for
// the whole time. Ours pulls every frame and sound block from the timeline
// player and composes each frame as the produce callback does, into a
// 32-bit sample, with no encode; melt composes to raw video and PCM into
// the null device. Figures are frames per wall second and CPU seconds per
// frame; compare the ratios.
// VELMORA_BENCH_SECONDS shortens the timeline (default 29, at least 4).
// The clips meet in a 1-s dissolve, as melt mixes them over 30 frames
// (VELMORA_BENCH_CUT=1: a plain cut).
#include "BenchClock.h"
#include "FrameCheck.h"
#include "composition/ReferenceClips.h"
#include "composition/RenderProduceFrame.h"
#include "composition/CD2DTransition.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"
#include "core/CVolumeManager.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEPlayer.h"
#include "platform/UsableProcessors.h"

#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <atomic>
#include <map>
#include <mutex>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

using namespace KerboVE;

namespace {

struct Run {
    long frames = 0;
    double wall = 0, cpu = 0;
    void print(const char* who) const
    {
        std::printf("%-8s %5ld frames  %7.2f frames/s  %7.4f CPU s/frame  (wall %.2f s, CPU %.2f s)\n", who, frames,
                    wall > 0 ? frames / wall : 0.0, frames ? cpu / frames : 0.0, wall, cpu);
    }
};

// The engine's thread gives our pictures; this side composes them and
// drains the sound the way playback does.
// A composed picture as rgb24 bytes.
QByteArray rgbBytes(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    out.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    return out;
}

// Composed frames kept to be checked, by frame number.
struct Kept {
    std::mutex mutex;
    std::map<int, QByteArray> frames;
};

Run runOurs(const QString& a, const QString& b, const QString& logo, double length, double cut, Kept& kept,
            const bench::TimelinePictures& expected)
{
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
    StackDocument d(2);
    // Track 1 is the top: the logo over the two clips of track 2.
    auto still = d.Clip(1, 0, length, ElementTypeCode::Image, logo);
    auto image = still->GetController()->GetImageProperty();
    // The stack draws bottom-up: the logo's top left at (100, 100) of the
    // picture as shown.
    image->transform.xOffset = 100;
    image->transform.yOffset = 1080 - 100 - 180;
    auto first = bench::addClip(d, 1, a, 0, cut);
    auto second = bench::addClip(d, 2, b, cut, length);
    if (!std::getenv("VELMORA_BENCH_CUT"))
        bench::dissolve(*first, *second);
    d.doc->ApplyDefaultDuration();
    // The neighbour frames of the dissolve are decoded from the files.
    auto frames = std::make_shared<CMediaFrameCacheManager>(1.0e9, 16);
    frames->SetMediaLookup([a, b](std::int32_t id, MediaFrameSource* source) {
        source->path = id == 1 ? a : b;
        source->kind = MediaKind::Video;
        return id == 1 || id == 2;
    });

    const pimage::CDIBRef logoPicture = SolidPicture(320, 180, QColor(255, 0, 0, 153));
    auto context = std::make_shared<ProduceFrameContext>();
    context->manager = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*context->manager, *d.doc,
               [&](const CTElement& e) { return &e == still.get() ? logoPicture : pimage::CDIBRef(); });
    context->renderer = std::make_shared<CMoLayerRenderer>();
    context->frames = frames;
    // The frames checked against ffmpeg's are kept; VELMORA_BENCH_KEEP
    // names a folder for four composed frames, to look at.
    const char* keep = std::getenv("VELMORA_BENCH_KEEP");
    const QString folder = keep ? QString::fromLocal8Bit(keep) : QString();
    context->composed = [folder, cut, &kept, &expected](double t, const gfx::BitmapPtr& frame) {
        const int n = int(std::lround(t * 30));
        if (n == expected.frameA || n == expected.frameB || n == expected.middle) {
            QByteArray bytes = rgbBytes(frame->image().mirrored());
            std::lock_guard<std::mutex> lock(kept.mutex);
            kept.frames[n] = std::move(bytes);
        }
        if (!folder.isEmpty()
            && (n == 15 || n == int(cut * 30) - 8 || n == int(cut * 30) + 8 || n == int(cut * 30) + 15))
            frame->image().mirrored().save(QStringLiteral("%1/frame-%2.png").arg(folder).arg(n));
    };
    auto* hold = new std::shared_ptr<ProduceFrameContext>(context);

    IKerboVideoEngine* engine = GetKerboVedioEngine(EngineModel::Preview);
    KerboVERef<KerboVEPlayer> player = KerboVERef<KerboVEPlayer>::adopt(engine ? engine->GetPlayer() : nullptr);
    Run run;
    if (!player) {
        std::printf("ours: no timeline player\n");
        delete hold;
        return run;
    }
    auto option = d.doc->BuildPlayOption();
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), wall0 = bench::now();
    const double runnable0 = bench::runnableWaitSeconds();
    if (!player->OpenComposition(option.get()) || !player->Seek(0)) {
        std::printf("ours: the timeline did not open\n");
        delete hold;
        return run;
    }
    std::atomic<bool> done{false};
    std::thread sound([&] {
        KerboVEPlayRecord block;
        while (!done.load() && player->NextAudioBlock(&block))
            block = KerboVEPlayRecord();
    });
    KerboVEPlayRecord record;
    // Where the wall time goes: waiting for the player's pictures (their
    // decode runs on the decoders' own threads) or composing them.
    double fetching = 0, composing = 0;
    for (double at = bench::now();; at = bench::now()) {
        const bool more = player->NextVideoFrame(&record);
        const double fetched = bench::now();
        fetching += fetched - at;
        if (!more)
            break;
        KerboVEFrameInput input;
        input.time = record.time;
        for (auto& s : record.samples)
            input.samples.push_back(s.get());
        for (auto& m : record.masks)
            input.masks.push_back(m.get());
        KerboVEMediaSample* out = nullptr;
        if (RenderProduceFrame(EngineModel::Preview, &out, &input, 1920, 1080, hold) == 0 && out) {
            ++run.frames;
            out->Release();
        }
        record = KerboVEPlayRecord();
        composing += bench::now() - fetched;
    }
    done = true;
    sound.join();
    run.wall = bench::now() - wall0;
    run.cpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    // Read before the player's threads end: a slow run whose processor time
    // is that of a fast one spent the difference here, its decoders
    // runnable and waiting for a processor the machine's other work held.
    const double runnable = bench::runnableWaitSeconds();
    player->Close();
    // A neighbour frame its layer still held is not decoded again.
    std::printf("ours: %d neighbour frames of the dissolve decoded from their files\n",
                context->renderer->BoundaryFramesDecoded());
    std::printf("ours: %.2f s waiting for the player's pictures, %.2f s composing them; its threads %.2f s "
                "runnable without a processor\n",
                fetching, composing, runnable >= 0 && runnable0 >= 0 ? runnable - runnable0 : -1.0);
    delete hold;
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    return run;
}

Run runMelt(const QString& a, const QString& b, const QString& logo, double length, double cut)
{
    const int aOut = int(cut * 30) - 1 + 15, bOut = int((length - cut) * 30) - 1 + 15;
    const QStringList args{"-quiet",
                           "-profile",
                           "atsc_1080p_30",
                           a,
                           QStringLiteral("out=%1").arg(aOut),
                           b,
                           QStringLiteral("out=%1").arg(bOut),
                           "-mix",
                           "30",
                           "-mixer",
                           "luma",
                           "-mixer",
                           "mix:-1",
                           "-track",
                           logo,
                           QStringLiteral("out=%1").arg(int(length * 30) - 1),
                           "-transition",
                           "composite",
                           "a_track=0",
                           "b_track=1",
                           "geometry=100/100:320x180",
                           "-consumer",
                           "avformat:/dev/null",
                           "f=rawvideo",
                           "vcodec=rawvideo",
                           "acodec=pcm_s16le",
                           "real_time=-1",
                           "terminate_on_pause=1"};
    Run run;
    const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), wall0 = bench::now();
    QProcess p;
    p.start(QStringLiteral("melt"), args);
    if (!p.waitForStarted(10000)) {
        std::printf("melt: not installed (apt-get install melt)\n");
        return run;
    }
    p.waitForFinished(-1);
    run.wall = bench::now() - wall0;
    run.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    run.frames = p.exitCode() == 0 ? long(std::lround(length * 30)) : 0;
    if (p.exitCode() != 0)
        std::printf("melt failed: %s\n", p.readAllStandardError().constData());
    return run;
}

} // namespace

int main()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const double length = bench::benchSeconds(29.0, 4);
    // The editor joins touching clips where melt overlaps them by a second.
    const double cut = std::floor(length * 15.0 / 29.0);
    // VELMORA_BENCH_INPUTS names a folder that keeps the inputs between runs.
    GeneratedMedia media;
    const char* kept = std::getenv("VELMORA_BENCH_INPUTS");
    const QString folder = kept ? QString::fromLocal8Bit(kept) : media.dir.path();
    const auto make = [&](const QString& name, const QStringList& args) {
        const QString path = folder + QLatin1Char('/') + name;
        if (kept && QFileInfo(path).size() > 0)
            return path;
        const QString made = media.Make(name, args);
        if (made.isEmpty() || !kept)
            return made;
        QFile::remove(path);
        return QFile::copy(made, path) ? path : QString();
    };
    // Named by their colours: a kept folder may hold untagged ones.
    const QString a = make(
        QStringLiteral("a-bt709.mp4"),
        QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(cut + 1),
                    "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(cut + 1)}
            + bench::hdYuvInput() + QStringList{"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-shortest"});
    const QString b = make(
        QStringLiteral("b-bt709.mp4"),
        QStringList{"-f", "lavfi", "-i",
                    QStringLiteral("smptehdbars=size=1920x1080:rate=30:duration=%1,hue=H=2*PI*t/5").arg(length - cut + 1),
                    "-f", "lavfi", "-i", QStringLiteral("sine=frequency=660:duration=%1").arg(length - cut + 1)}
            + bench::hdYuvInput() + QStringList{"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-shortest"});
    const QString logo =
        make(QStringLiteral("logo.png"),
                   {"-f", "lavfi", "-i", "color=c=red@0.6:size=320x180,format=rgba", "-frames:v", "1"});
    if (a.isEmpty() || b.isEmpty() || logo.isEmpty()) {
        std::printf("the inputs could not be made with ffmpeg\n");
        return 1;
    }
    std::printf("Timeline of %.0f s at 1920x1080, 30 fps: two clips meeting at %.0f s (%s), "
                "a 320x180 logo above; %d of %u processors, load %.1f\n",
                length, cut, std::getenv("VELMORA_BENCH_CUT") ? "a plain cut" : "a 1-s dissolve",
                platform::usableProcessors(), std::thread::hardware_concurrency(), bench::loadAverage());
    CVolumeManager::GetInstance();
    const bench::TimelinePictures expected(a, b, logo, length, cut, !std::getenv("VELMORA_BENCH_CUT"));
    Kept composed;
    const Run ours = runOurs(a, b, logo, length, cut, composed, expected);
    // VELMORA_BENCH_NO_MELT=1 leaves melt out (for profiling ours).
    const Run melt = std::getenv("VELMORA_BENCH_NO_MELT") ? Run() : runMelt(a, b, logo, length, cut);
    ours.print("ours");
    melt.print("melt");
    if (ours.wall > 0 && melt.wall > 0 && ours.frames && melt.frames)
        std::printf("ours/melt: %.2f x the frames/s (target >= 2), %.2f of the CPU per frame (target <= 0.5); load "
                    "%.1f\n",
                    (ours.frames / ours.wall) / (melt.frames / melt.wall),
                    (ours.cpu / ours.frames) / (melt.cpu / melt.frames), bench::loadAverage());
    // The composed pictures against ffmpeg's of the same inputs.
    const bool pictures = expected.check("ours", [&composed](int n) {
        std::lock_guard<std::mutex> lock(composed.mutex);
        const auto it = composed.frames.find(n);
        return it == composed.frames.end() ? QByteArray() : it->second;
    });
    return pictures ? 0 : 1;
}
