// Band-split filter runs on a 24-megapixel picture: the speed-up from one
// band to one band per processor.  Prints the ratio after the timings.
#include "pimage/CDIBFactory.h"
#include "pimage/CImageFilter.h"
#include "pimage/FilterClassTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace pimage;

namespace {

// Returned by BoxBlur3::GetFilterType and used as the key in main's registration, so the two must
// stay the same number.
constexpr int kBenchType = 9100;

struct BoxParams : CFilterParams {
    // With no fields to compare, any two BoxParams are equal; a null or another parameter type
    // fails the cast and gives false.
    bool IsEqual(const CFilterParams* o) const override { return dynamic_cast<const BoxParams*>(o) != nullptr; }
    CFilterParams* Clone() const override { return CloneFilterParams(*this); }
};

// A 3 x 3 box blur written as a plain loop, so that all parallelism comes
// from the bands.
class BoxBlur3 : public CImageFilter {
public:
    int GetFilterType() const override { return kBenchType; }
    bool SupportsBands() const override { return true; }
    // Run reads one row above and one below each output row, so this must grow with the kernel's
    // radius or rows at band seams would differ from an unsplit run.
    int BandOverlapRows(int, const CFilterParams*) const override { return 1; }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams*) override
    {
        const int w = source->GetWidth(), h = source->GetHeight();
        CDIBRef out = GetDIBFactoryHandle()->GetDIB(w, h, 24);
        if (out.IsEmpty())
            return out;
        for (int y = 0; y < h; ++y) {
            // Rows past the edge repeat the nearest one: at y = 0 the three pointers are rows 0, 0
            // and 1.
            const std::uint8_t* rows[3] = {source->GetRow(std::max(0, y - 1)), source->GetRow(y),
                                           source->GetRow(std::min(h - 1, y + 1))};
            std::uint8_t* o = out->GetRow(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    // Columns clamp the same way, so nine samples are summed at every pixel; the
                    // largest sum, 9 * 255 = 2295, divides back to 255 and fits the byte.
                    for (const std::uint8_t* r : rows)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += r[std::clamp(x + dx, 0, w - 1) * 3 + c];
                    o[3 * x + c] = std::uint8_t(sum / 9);
                }
        }
        return out;
    }
};

CDIBRef picture()
{
    // Built on the first call and then shared, so later runs blur the same pixels without filling
    // them again.
    static CDIBRef image = [] {
        CDIBRef d = GetDIBFactoryHandle()->GetDIB(6000, 4000, 24);
        for (int y = 0; y < d->GetHeight(); ++y)
            for (int i = 0; i < d->GetStride(); ++i)
                d->GetRow(y)[i] = std::uint8_t((i * 7 + y * 13) & 0xFF);
        return d;
    }();
    return image;
}

double runOnce(int processors)
{
    // A static setting that outlasts this call, so every run sets it before Apply.
    CImageFilter::SetProcessorCountForTests(processors);
    BoxBlur3 filter;
    BoxParams params;
    const auto start = std::chrono::steady_clock::now();
    CDIBRef out = filter.Apply(picture(), &params);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out.Get());
    return std::chrono::duration<double>(end - start).count();
}

void BM_BandSplit(benchmark::State& state)
{
    // Reports only the span runOnce measured, which is why the registration asks for
    // UseManualTime.
    for (auto _ : state)
        state.SetIterationTime(runOnce(int(state.range(0))));
    // 6000 x 4000 is 24 megapixels per iteration; the flag multiplies by the iterations and
    // divides by the time.
    state.counters["megapixels/s"] = benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before any run, since picture() and Run both allocate through the factory handle.
    CreateDIBFactory();
    RegisterFilterType(kBenchType, [] { return std::make_unique<BoxBlur3>(); });
    // hardware_concurrency may return 0 when the count is unknown; the floor keeps at least one
    // band.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    benchmark::RegisterBenchmark("BandSplit/bands", BM_BandSplit)
        ->Arg(1)
        ->Arg(cores)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio, best of three each.
    double one = 1e9, all = 1e9;
    // Taking the two settings in turn spreads a drift in machine load over both.
    for (int i = 0; i < 3; ++i) {
        one = std::min(one, runOnce(1));
        all = std::min(all, runOnce(cores));
    }
    // With bests of 0.090 s and 0.015 s this prints 90.0 ms, 15.0 ms and 6.00x.
    std::printf("band split on 24 MP: 1 band %.1f ms, %d bands %.1f ms, speed-up %.2fx\n", one * 1e3, cores,
                all * 1e3, one / all);
    benchmark::Shutdown();
    return 0;
}
