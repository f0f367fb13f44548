// A produce of a two-layer 1080p30 timeline (a cross-fade composed by the
// frame callback) to H.264 (medium, CRF 23) + AAC through the engine's merge
// job, beside the ffmpeg command doing the same work with a filter graph.
// Figures are wall and CPU seconds; compare the ratio, not the absolutes.
// VELMORA_BENCH_SECONDS shortens the timeline (default 30).
#include "BenchClock.h"
#include "FrameCheck.h"
#include "engine/IKerboVideoEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace KerboVE;

namespace {

double seconds()
{
    const char* s = std::getenv("VELMORA_BENCH_SECONDS");
    const double v = s ? std::atof(s) : 30.0;
    // Text that is no number reads as 0, so it falls back to 30 as zero and negative values do.
    return v > 0 ? v : 30.0;
}

// The folder lives as long as this object, which inputs() keeps until the program ends. The two
// clips and both produced files are in it, so main can still read them after the benchmarks.
struct Inputs {
    QTemporaryDir dir;
    QString a, b;
    bool ok = false;
};

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // The -1 takes away QProcess's 30 second limit, which a long produce could pass. A program
    // that fails to start gives false as well.
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

Inputs& inputs()
{
    // Made on the first call and shared by both benchmarks and the frame checks. The benchmarks
    // call this before their timed loop, so encoding the clips does not count.
    static Inputs in = [] {
        Inputs i;
        const QString d = QString::number(seconds());
        i.a = i.dir.filePath("a.mp4");
        i.b = i.dir.filePath("b.mp4");
        // In BT.709 and tagged so, as the engine's file is: the frame checks
        // read both the same way.
        const auto clip = [&](const QString& pattern, const QString& tone, const QString& path) {
            return ffmpeg(QStringList{"-f", "lavfi", "-i", pattern + "=size=1920x1080:rate=30:duration=" + d, "-f",
                                      "lavfi", "-i", "sine=frequency=" + tone + ":sample_rate=48000:duration=" + d,
                                      "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}
                          + bench::hdYuvInput() + QStringList{path});
        };
        // The second clip is not tried when the first fails; ok then stays false and the callers
        // give up.
        i.ok = clip("testsrc2", "440", i.a) && clip("testsrc", "660", i.b);
        return i;
    }();
    return in;
}

// State of one produce, reached by crossFade through the callback's context. The pool holds a
// reference to each frame, so a frame still in the engine's hands counts as shared and is not
// drawn over.
struct Fade {
    double length;
    // Frames handed to the engine, rendered into again once it let them go.
    KerboVERef<KerboVEMediaSample> frames[3];
};

// out = a × (1 − k) + b × k with k = t / length, rows in the layers' order.
int crossFade(EngineModel::Enum model, KerboVEMediaSample** out, const KerboVEFrameInput* input, int32_t width,
              int32_t height, void* context)
{
    auto* fade = static_cast<Fade*>(context);
    const double k = std::clamp(input->time / fade->length, 0.0, 1.0);
    // Weights in 1/256 that add up to 256, so the sum fits after the shift. At 7.5 s of 30, k =
    // 0.25 gives wb = 64 and wa = 192: bytes 200 and 100 blend to (38400 + 6400) >> 8 = 175.
    const int wb = int(k * 256), wa = 256 - wb;
    KerboVEMediaSample* frame = nullptr;
    for (auto& f : fade->frames)
        if (f && !f->IsShared() && f->GetWidth() == width && f->GetHeight() == height) {
            frame = f.get();
            // A second reference, for the engine, beside the pool's own. It makes the frame shared
            // until the engine releases it.
            frame->AddRef();
            break;
        }
    if (!frame) {
        frame = CreateVideoSample(width, height, 32, model);
        // Puts the new frame in a slot that is empty or holds a free frame of another size. If the
        // engine still holds the frames of all three slots, the new one stays out of the pool.
        for (auto& f : fade->frames)
            if (!f || !f->IsShared()) {
                f = KerboVERef<KerboVEMediaSample>::share(frame);
                break;
            }
    }
    const KerboVEMediaSample* a = input->samples.size() > 0 ? input->samples[0] : nullptr;
    const KerboVEMediaSample* b = input->samples.size() > 1 ? input->samples[1] : nullptr;
    // The blend walks both layers with one width and height, so a missing layer or another size
    // must end here. The reference meant for the engine is given back first.
    if (!frame || !a || !b || a->GetWidth() != width || b->GetWidth() != width || a->GetHeight() != height ||
        b->GetHeight() != height) {
        if (frame)
            frame->Release();
        return -1;
    }
    // Split over threads, as the editor's compositor copies rows.
    auto rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // In a bottom-up sample the rows are stored in reverse: at height 1080, y = 0 reads
            // stored row 1079. Both layers are thus read from the same side even if their orders
            // differ.
            const uint8_t* ra = a->Row(a->IsBottomUp() ? height - 1 - y : y);
            const uint8_t* rb = b->Row(b->IsBottomUp() ? height - 1 - y : y);
            uint8_t* ro = frame->Row(y);
            for (int x = 0; x < width * 4; ++x)
                ro[x] = uint8_t((ra[x] * wa + rb[x] * wb) >> 8);
        }
    };
    constexpr int kParts = 8;
    std::vector<std::thread> workers;
    // Each part starts where the one before ends, so no row is missed or drawn twice even if the
    // height is not a multiple of 8. At 1080 a part is 135 rows. The calling thread takes part 0.
    for (int p = 1; p < kParts; ++p)
        workers.emplace_back(rows, height * p / kParts, height * (p + 1) / kParts);
    rows(0, height / kParts);
    // Must come before the return: the workers use locals by reference and write into the frame
    // about to be handed over.
    for (auto& w : workers)
        w.join();
    *out = frame;
    return 0;
}

// Makes a cell that plays one file, picture and sound, from its start for the whole length.
KerboVERef<KerboVECell> cell(const QString& path, double length)
{
    auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    media->SetMediaType(CellMediaType::PictureAndSound);
    media->SetPath(path.toStdU16String());
    media->SetSourceLength(length);
    auto c = KerboVERef<KerboVECell>::adopt(CreateCell());
    c->SetDuration(length);
    c->SetCellMedia(media.get());
    return c;
}

// Carry the wall times to main for the ratio. They stay 0 if a benchmark was filtered out or had
// no inputs.
double g_engineWall = 0, g_ffmpegWall = 0;

void BM_EngineMerge(benchmark::State& state)
{
    Inputs& in = inputs();
    if (!in.ok) {
        state.SkipWithError("cannot make the inputs");
        return;
    }
    const double length = seconds();
    for (auto _ : state) {
        auto la = KerboVERef<KerboVELayer>::adopt(CreateLayer());
        auto lb = KerboVERef<KerboVELayer>::adopt(CreateLayer());
        auto cellA = cell(in.a, length), cellB = cell(in.b, length);
        la->SetCells({cellA.get()});
        lb->SetCells({cellB.get()});
        auto v = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        v->SetCodec(codecs::H264);
        v->SetCodecParameter(23); // CRF with no bit rate
        v->SetFrameRate(30);
        v->SetWidth(1920);
        v->SetHeight(1080);
        auto a = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
        a->SetCodec(codecs::AAC);
        a->SetSampleRate(48000);
        a->SetChannels(2);
        a->SetBitRate(128000);
        auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
        option->SetOutputPath(in.dir.filePath("engine.mp4").toStdU16String());
        option->SetVideoInfo(v.get());
        option->SetAudioInfo(a.get());
        option->SetLength(length);
        option->SetWidth(1920);
        option->SetHeight(1080);
        option->SetFrameRate(30);
        // The order matters: crossFade gets the samples in it, fading from the first layer to the
        // second.
        option->SetLayers({la.get(), lb.get()});
        // Lives on the stack through Run, which is when the callback uses it. Its pool is released
        // at the end of the iteration.
        Fade fade{length, {}};
        KerboVEFrameCallback cb;
        cb.function = &crossFade;
        cb.context = &fade;
        option->SetFrameCallback(cb);
        auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Application)->GetJobRunner());
        const double cpu0 = bench::cpuSeconds(RUSAGE_SELF);
        // Only Run is between the clocks, so wall_s leaves out the building of the option, which
        // the benchmark's own time includes.
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = runner->Run(option.get());
        g_engineWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_s"] = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
        state.counters["wall_s"] = g_engineWall;
        if (!ok)
            state.SkipWithError(runner->GetLastError().c_str());
    }
    // Comes after the loop, when the references made in the iteration have been dropped.
    ShutdownKerboVedioEngine();
}

void BM_FfmpegMerge(benchmark::State& state)
{
    Inputs& in = inputs();
    if (!in.ok) {
        state.SkipWithError("cannot make the inputs");
        return;
    }
    const QString d = QString::number(seconds());
    for (auto _ : state) {
        // RUSAGE_CHILDREN grows only when a child has been waited for, which ffmpeg() does before
        // it returns. The difference is therefore this run's CPU time, without the earlier
        // encoding of the inputs.
        const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN);
        const auto t0 = std::chrono::steady_clock::now();
        // The fade covers the whole length from offset 0, as crossFade does. normalize=0 adds the
        // two sounds without scaling them down.
        const bool ok = ffmpeg({"-i", in.a, "-i", in.b, "-filter_complex",
                                "[0:v][1:v]xfade=transition=fade:offset=0:duration=" + d +
                                    "[v];[0:a][1:a]amix=inputs=2:normalize=0[a]",
                                "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "medium", "-crf", "23",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", in.dir.filePath("ffmpeg.mp4")});
        g_ffmpegWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_s"] = bench::cpuSeconds(RUSAGE_CHILDREN) - cpu0;
        state.counters["wall_s"] = g_ffmpegWall;
        if (!ok)
            state.SkipWithError("ffmpeg failed");
    }
}

} // namespace

// One iteration is a whole produce. Real time is used because the work runs on other threads or,
// for ffmpeg, in another process, which the calling thread's CPU time would miss.
BENCHMARK(BM_EngineMerge)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegMerge)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_engineWall > 0 && g_ffmpegWall > 0)
        std::printf("engine / ffmpeg wall time: %.2f\n", g_engineWall / g_ffmpegWall);
    // The engine's pictures against ffmpeg's on the same inputs: the first
    // frame is clip A's, the last all but clip B's, the middle xfade's.
    Inputs& in = inputs();
    const QString made = in.dir.filePath("engine.mp4");
    // Without an engine file, as when a filter left that benchmark out, there is nothing to
    // compare and the exit code is 0.
    if (!in.ok || !QFileInfo::exists(made))
        return 0;
    // At 30 s there are 900 frames, the middle one being 450, where k is 0.5.
    const int frames = int(seconds() * 30), middle = frames / 2;
    bool ok = bench::checkFrame("engine clip A frame 0", bench::decodedFrame(made, 0, 1920, 1080),
                                bench::decodedFrame(in.a, 0, 1920, 1080));
    // At frame 899, k = 0.9989 gives weights of 1 and 255, close enough to clip B to compare with
    // it. The check stands before "&& ok" so that it runs and reports even after an earlier one
    // failed.
    ok = bench::checkFrame(qPrintable(QStringLiteral("engine clip B frame %1").arg(frames - 1)),
                           bench::decodedFrame(made, frames - 1, 1920, 1080),
                           bench::decodedFrame(in.b, frames - 1, 1920, 1080))
        && ok;
    // trim keeps the one frame from middle up to, but not including, middle + 1.
    const QByteArray xfade = bench::ffmpegFrame(
        {"-i", in.a, "-i", in.b},
        QStringLiteral("[0:v][1:v]xfade=transition=fade:offset=0:duration=%1,trim=start_frame=%2:end_frame=%3")
            .arg(seconds())
            .arg(middle)
            .arg(middle + 1),
        1920, 1080);
    ok = bench::checkFrame(qPrintable(QStringLiteral("engine cross-fade middle %1").arg(middle)),
                           bench::decodedFrame(made, middle, 1920, 1080), xfade)
        && ok;
    return ok ? 0 : 1;
}
