// Composes a 1920x1080 frame of four layers (one blended, one with opacity
// and a perspective transform) through the CPU render layer, on one worker
// and on all cores; then, in the same run, times ffmpeg's own filters
// (blend, colorchannelmixer, perspective, overlay) composing the same frame
// from lavfi sources and prints the ratios.  Set VELMORA_BENCH_NO_FFMPEG=1 to
// skip the comparison.
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "pimage/CDIBFactory.h"
#include "pimage/LayerComposition.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace gfx;
using namespace pimage;

namespace {

BitmapPtr pattern(int w, int h, float alpha)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, DxgiFormat::B8G8R8A8_UNorm,
                                 AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float v = float((x ^ y) & 255) / 255.0f;
            row[std::size_t(x)] = F4{v * alpha, (1 - v) * alpha, 0.5f * alpha, alpha};
        }
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// The frame: a background, a full-size layer blended with screen, a 720p
// layer at 70 % opacity under a perspective transform, and a 540p layer.
struct Scene {
    Scene()
    {
        CreateDIBFactory();
        wrapper = CreateDirect2DDeviceContext();
        background = pattern(1920, 1080, 1.0f);
        layers[0] = pattern(1920, 1080, 0.8f);
        layers[1] = pattern(1280, 720, 1.0f);
        layers[2] = pattern(960, 540, 0.6f);
    }

    BitmapPtr frame()
    {
        BitmapPtr composed = background;
        for (int i = 0; i < 3; ++i) {
            LayerCompositeParams p;
            p.wrapper = wrapper;
            p.background = composed;
            p.layer = layers[i];
            p.opacity = i == 1 ? 0.7f : 1.0f;
            p.blendMode = i == 0 ? 1 : 0; // screen
            p.destinationRect = RectF{0, 0, float(layers[i]->width()), float(layers[i]->height())};
            if (i == 1) {
                p.layerTransform = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(300, 200));
                p.layerTransform._14 = 0.0002f;
            }
            composed = ComposeLayerImage(p);
            wrapper->RecycleReturnedBitmaps();
        }
        return composed;
    }

    CDirect2DContextWrapperPtr wrapper;
    BitmapPtr background;
    BitmapPtr layers[3];
};

void composeFrame(benchmark::State& state)
{
    setWorkerCount(int(state.range(0)));
    Scene scene;
    for (auto _ : state) {
        BitmapPtr frame = scene.frame();
        benchmark::DoNotOptimize(frame->bits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    setWorkerCount(0);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ourFps(int workers, int frames)
{
    setWorkerCount(workers);
    Scene scene;
    scene.frame(); // warm the pool and the caches
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        benchmark::DoNotOptimize(scene.frame()->bits());
    const double fps = frames / secondsSince(start);
    setWorkerCount(0);
    return fps;
}

// ffmpeg composing the same layers; 0 when it cannot be run.
double ffmpegFps(bool oneThread, int frames)
{
    const char* threads = oneThread ? "-filter_complex_threads 1 -threads 1 " : "";
    char command[2048];
    std::snprintf(command, sizeof command,
                  "ffmpeg -v error -nostdin %s"
                  "-f lavfi -i color=gray:s=1920x1080:r=25 -f lavfi -i color=red:s=1920x1080 "
                  "-f lavfi -i color=blue:s=1280x720 -f lavfi -i color=green:s=960x540 -filter_complex "
                  "\"[0]format=gbrap[bg];[1]format=gbrap[l0];[bg][l0]blend=all_mode=screen[a];"
                  "[2]format=rgba,colorchannelmixer=aa=0.7,"
                  "perspective=x0=0:y0=0:x1=1280:y1=20:x2=0:y2=720:x3=1280:y3=700[l];"
                  "[a][l]overlay=300:200[b];[b][3]overlay=0:0,format=bgra\" -frames:v %d -f null - 2>/dev/null",
                  threads, frames);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command) != 0)
        return 0;
    return frames / secondsSince(start);
}

void compareWithFfmpeg()
{
    if (std::getenv("VELMORA_BENCH_NO_FFMPEG"))
        return;
    constexpr int kFrames = 60;
    std::printf("\nSame 1080p four-layer frame, %d frames (ratios: render layer / ffmpeg):\n", kFrames);
    for (bool one : {true, false}) {
        const double ours = ourFps(one ? 1 : 0, kFrames);
        const double theirs = ffmpegFps(one, kFrames);
        if (theirs <= 0) {
            std::printf("  %-10s render layer %.1f fps; ffmpeg could not be run\n", one ? "one thread" : "all cores", ours);
            continue;
        }
        std::printf("  %-10s render layer %.1f fps, ffmpeg %.1f fps: %.2fx\n", one ? "one thread" : "all cores", ours,
                    theirs, ours / theirs);
    }
}

} // namespace

BENCHMARK(composeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithFfmpeg();
    return 0;
}
