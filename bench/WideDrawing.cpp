// Drawing onto and from premultiplied RGBA 16-bit surfaces at 1920 x 1080,
// the steps a 16-bit picture takes through the effect runner and the layer
// composition: an effect's result copied onto its cleared target, an 8-bit
// layer drawn on a 16-bit frame at a whole-pixel offset and turned, a 16-bit
// layer turned, a 16-bit result drawn onto an 8-bit frame, and a masked fill
// of a 16-bit frame; on one thread and on all cores.
#include "gfx/DeviceContext.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <benchmark/benchmark.h>

using namespace gfx;

namespace {

constexpr int kW = 1920, kH = 1080;

BitmapPtr pattern(DxgiFormat f)
{
    BitmapPtr b = Bitmap::Create(SizeU{kW, kH}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(kW);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Mostly opaque with translucent bands, as layers are.
            const float a = (x / 64 + y / 64) % 4 == 0 ? float((x + y) % 256) / 255 : 1.0f;
            row[std::size_t(x)] = F4{0.5f * a, float(x) / kW * a, float(y) / kH * a, a};
        }
        storeRow(*b, y, 0, kW, row.data());
    }
    return b;
}

enum Step { EffectResult, Layer8Shifted, Layer8Turned, Layer16Turned, Result16On8, MaskedFill16 };

void draw(benchmark::State& state)
{
    setWorkerCount(int(state.range(1)));
    const Step step = Step(state.range(0));
    const DxgiFormat wide = DxgiFormat::R16G16B16A16_UNorm, narrow = DxgiFormat::B8G8R8A8_UNorm;
    const BitmapPtr source16 = pattern(wide), source8 = pattern(narrow);
    BitmapPtr target = pattern(step == Result16On8 ? narrow : wide);
    DeviceContext dc(std::make_shared<Factory>());
    dc.SetTarget(target);
    const RectF all{0, 0, float(kW), float(kH)};
    Matrix4x4F turned = Matrix4x4FromMatrix3x2(Matrix3x2F{0.96f, 0.26f, -0.26f, 0.96f, 120.5f, -80.25f});
    Matrix4x4F shifted = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(40, 30));
    Brush brush;
    brush.image = source16;
    brush.sourceRect = all;
    brush.opacity = 0.8f;
    BitmapPtr mask = Bitmap::Create(SizeU{kW, kH}, DxgiFormat::A8_UNorm, AlphaMode::Premultiplied, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            mask->row(y)[x] = std::uint8_t((x * 3 + y) & 255);
    for (auto _ : state) {
        switch (step) {
        case EffectResult:
            dc.Clear();
            dc.DrawImage(Surface{source16, false});
            break;
        case Layer8Shifted:
            dc.DrawBitmap(source8, &all, 0.9f, Interpolation::Linear, &all, &shifted);
            break;
        case Layer8Turned:
            dc.DrawBitmap(source8, &all, 1.0f, Interpolation::Linear, &all, &turned);
            break;
        case Layer16Turned:
            dc.DrawBitmap(source16, &all, 1.0f, Interpolation::Linear, &all, &turned);
            break;
        case Result16On8:
            dc.DrawImage(Surface{source16, false});
            break;
        case MaskedFill16:
            dc.FillOpacityMask(mask, brush, nullptr, nullptr);
            break;
        }
        benchmark::DoNotOptimize(target->bits());
    }
    setWorkerCount(0);
}

} // namespace

// Args: the step; workers (1, or 0 for all cores).
BENCHMARK(draw)
    ->ArgNames({"step", "workers"})
    ->ArgsProduct({{EffectResult, Layer8Shifted, Layer8Turned, Layer16Turned, Result16On8, MaskedFill16}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
