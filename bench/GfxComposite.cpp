// Composes a 1920x1080 frame of four layers (one blended, one with opacity
// and a perspective transform) through the CPU render layer, on one worker
// and on all cores.  Compare the frames per second with ffmpeg's overlay and
// blend filters on the same raw frames:
//   ffmpeg -f lavfi -i color=gray:s=1920x1080 -f lavfi -i testsrc2=s=1920x1080
//     -filter_complex "[0][1]blend=all_mode=screen,format=bgra[b];[b][1]overlay" -frames 200 -f null -
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "pimage/CDIBFactory.h"
#include "pimage/LayerComposition.h"

#include <benchmark/benchmark.h>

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

void composeFrame(benchmark::State& state)
{
    setWorkerCount(int(state.range(0)));
    CreateDIBFactory();
    auto wrapper = CreateDirect2DDeviceContext();
    BitmapPtr background = pattern(1920, 1080, 1.0f);
    BitmapPtr layers[3] = {pattern(1920, 1080, 0.8f), pattern(1280, 720, 1.0f), pattern(960, 540, 0.6f)};
    for (auto _ : state) {
        BitmapPtr frame = background;
        for (int i = 0; i < 3; ++i) {
            LayerCompositeParams p;
            p.wrapper = wrapper;
            p.background = frame;
            p.layer = layers[i];
            p.opacity = i == 1 ? 0.7f : 1.0f;
            p.blendMode = i == 0 ? 1 : 0; // screen
            p.destinationRect = RectF{0, 0, float(layers[i]->width()), float(layers[i]->height())};
            if (i == 1) {
                p.layerTransform = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(300, 200));
                p.layerTransform._14 = 0.0002f;
            }
            frame = ComposeLayerImage(p);
            wrapper->RecycleReturnedBitmaps();
        }
        benchmark::DoNotOptimize(frame->bits());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    setWorkerCount(0);
}

} // namespace

BENCHMARK(composeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
