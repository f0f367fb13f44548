// A masked layer's fill at 1920 x 1080: the 1:1 mask at a whole-pixel
// offset (the integer path) against a half-pixel offset (the float path the
// integer one stands in for), on one thread and on all cores.
#include "gfx/DeviceContext.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <benchmark/benchmark.h>

using namespace gfx;

namespace {

BitmapPtr pattern(DxgiFormat f)
{
    BitmapPtr b = Bitmap::Create(SizeU{1920, 1080}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(1920);
    for (int y = 0; y < 1080; ++y) {
        for (int x = 0; x < 1920; ++x) {
            const float a = float((x + y) % 256) / 255;
            row[std::size_t(x)] = F4{0.5f * a, 0.25f * a, 0.75f * a, a};
        }
        storeRow(*b, y, 0, 1920, row.data());
    }
    return b;
}

void fill(benchmark::State& state)
{
    setWorkerCount(int(state.range(1)));
    const BitmapPtr mask = pattern(DxgiFormat::B8G8R8A8_UNorm), image = pattern(DxgiFormat::B8G8R8A8_UNorm);
    BitmapPtr target = pattern(DxgiFormat::B8G8R8A8_UNorm);
    DeviceContext dc(std::make_shared<Factory>());
    dc.SetTarget(target);
    dc.SetTransform(Matrix3x2F::Translation(state.range(0) ? 0.0f : 0.5f, 0));
    Brush brush;
    brush.image = image;
    brush.sourceRect = RectF{0, 0, 1920, 1080};
    brush.opacity = 0.8f;
    for (auto _ : state) {
        dc.FillOpacityMask(mask, brush, nullptr, nullptr);
        benchmark::DoNotOptimize(target->bits());
    }
    setWorkerCount(0);
}

} // namespace

// Args: whole-pixel offset (1) or half (0); workers (1 or 0 for all cores).
BENCHMARK(fill)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
