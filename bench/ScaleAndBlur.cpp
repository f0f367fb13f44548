// The resampler's Lanczos3 from 3840 x 2160 to 1920 x 1080 beside ffmpeg's
// scale=flags=lanczos, and the Gaussian blur at radius 30 (a standard
// deviation of 10) on the 4K frame beside ffmpeg's gblur=sigma=10, both on
// 24-bit testsrc2, on one thread and on all cores.  ffmpeg reads the frame
// from a file (looped, so from the page cache); its time per frame is the
// slope between two frame counts less the slope of the same run through
// the null filter (for gblur, through the conversion to the planar format
// it works in and back), so start-up, reading and conversion do not count.
// Five rounds, ours and ffmpeg's taking turns within each; prints the
// shortest and the median of each side, their ratios (ours / ffmpeg, below
// 1 is faster), the median CPU time of each side (ffmpeg's by the same
// slopes) and the load average.  Also the PSNR of our Lanczos3
// against swscale's, and of a reference written here with swscale's pixel
// centres ((i + 0.5) / s - 0.5, edges held) and the same kernel: the
// resampler centres a reduction on i / s, half a source pixel off.
// Arguments: "scale" or "blur" runs that one alone; a second, "ours", times
// ours alone (for a profiler).  VELMORA_BENCH_THREADS sets the thread count
// of the second column (default all processors).
#include "BenchClock.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/CResample.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/FilteredRescale.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pimage;

namespace {

constexpr int kW = 3840, kH = 2160, kOutW = 1920, kOutH = 1080;
constexpr int kRounds = 5;
constexpr int kFewFrames = 4, kManyFrames = 20;

std::string shellRun(const std::string& command)
{
    return command + " 2>/dev/null";
}

// Wall and CPU seconds of one run (the CPU of this process, or with
// `children` of the commands it waited for); -1 when it failed.
struct Took {
    double wall, cpu;
};

Took timed(const std::function<bool()>& run, bool children = false)
{
    const int who = children ? RUSAGE_CHILDREN : RUSAGE_SELF;
    const double start = bench::now(), cpu = bench::cpuSeconds(who);
    if (!run())
        return {-1, -1};
    return {bench::now() - start, bench::cpuSeconds(who) - cpu};
}

Took ffmpegRun(const std::string& file, const std::string& filter, int threads, int frames)
{
    const std::string command = "ffmpeg -v error -nostdin -threads " + std::to_string(threads) + " -filter_threads "
                                + std::to_string(threads) + " -f rawvideo -pix_fmt rgb24 -s " + std::to_string(kW)
                                + "x" + std::to_string(kH) + " -stream_loop " + std::to_string(frames - 1) + " -i "
                                + file + " -vf '" + filter + "' -f null -";
    return timed([&] { return std::system(shellRun(command).c_str()) == 0; }, true);
}

// Seconds a frame: the slope between two frame counts, less that of the
// base chain.
Took ffmpegPerFrame(const std::string& file, const std::string& filter, const std::string& base, int threads)
{
    const Took a = ffmpegRun(file, filter, threads, kFewFrames), b = ffmpegRun(file, filter, threads, kManyFrames);
    const Took c = ffmpegRun(file, base, threads, kFewFrames), d = ffmpegRun(file, base, threads, kManyFrames);
    if (a.wall < 0 || b.wall < 0 || c.wall < 0 || d.wall < 0)
        return {-1, -1};
    auto slope = [&](double Took::*m) {
        return std::max(1e-6, ((b.*m - a.*m) - (d.*m - c.*m)) / (kManyFrames - kFewFrames));
    };
    return {slope(&Took::wall), slope(&Took::cpu)};
}

std::vector<std::uint8_t> readCommand(const std::string& command, std::size_t bytes)
{
    std::vector<std::uint8_t> out(bytes);
    FILE* pipe = popen(shellRun(command).c_str(), "r");
    if (!pipe)
        return {};
    const std::size_t got = fread(out.data(), 1, bytes, pipe);
    return pclose(pipe) == 0 && got == bytes ? out : std::vector<std::uint8_t>{};
}

// rgb24 rows, top first, into a bottom-up BGR image and back.
CDIBRef fromRgb(const std::vector<std::uint8_t>& raw, int w, int h)
{
    CDIBRef d = GetDIBFactoryHandle()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = raw.data() + std::size_t(y) * w * 3;
        std::uint8_t* o = d->GetRow(h - 1 - y);
        for (int x = 0; x < w; ++x)
            o[3 * x] = s[3 * x + 2], o[3 * x + 1] = s[3 * x + 1], o[3 * x + 2] = s[3 * x];
    }
    return d;
}

double psnr(const CDIBRef& a, const CDIBRef& b)
{
    double squares = 0;
    const int w = a->GetWidth(), h = a->GetHeight();
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) {
            const double d = double(a->GetRow(y)[i]) - double(b->GetRow(y)[i]);
            squares += d * d;
        }
    const double mse = squares / (3.0 * w * h);
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// A separable Lanczos3 in double precision with swscale's pixel centres
// and edges held, to tell the kernel apart from where it is placed.
CDIBRef centredReference(const CDIBRef& src, int outW, int outH)
{
    const ResampleKernel k = ResampleKernelFor(Lanczos3);
    auto weights = [&](int n, int out, std::vector<std::vector<std::pair<int, double>>>& lists) {
        const double s = double(out) / n, reach = k.support / std::min(1.0, s);
        lists.resize(std::size_t(out));
        for (int i = 0; i < out; ++i) {
            const double c = (i + 0.5) / s - 0.5;
            double sum = 0;
            for (int j = int(std::ceil(c - reach)); j <= int(std::floor(c + reach)); ++j) {
                const double w = k.weight((c - j) * std::min(1.0, s));
                lists[std::size_t(i)].push_back({std::clamp(j, 0, n - 1), w});
                sum += w;
            }
            for (auto& t : lists[std::size_t(i)])
                t.second /= sum;
        }
    };
    const int w = src->GetWidth(), h = src->GetHeight();
    std::vector<std::vector<std::pair<int, double>>> across, down;
    weights(w, outW, across);
    weights(h, outH, down);
    std::vector<double> mid(std::size_t(outW) * 3 * h);
#pragma omp parallel for
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < outW; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (auto [j, wt] : across[std::size_t(x)])
                    v += wt * src->GetRow(y)[3 * j + c];
                mid[(std::size_t(y) * outW + x) * 3 + c] = v;
            }
    CDIBRef out = GetDIBFactoryHandle()->GetDIB(outW, outH, 24);
#pragma omp parallel for
    for (int y = 0; y < outH; ++y)
        for (int i = 0; i < outW * 3; ++i) {
            double v = 0;
            for (auto [j, wt] : down[std::size_t(y)])
                v += wt * mid[std::size_t(j) * outW * 3 + i];
            out->GetRow(y)[i] = std::uint8_t(std::clamp(std::lround(v), 0l, 255l));
        }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Pair {
    const char* key;
    const char* name;
    std::function<CDIBRef(const CDIBRef&)> ours;
    std::string ffmpeg, base;
};

} // namespace

int main(int argc, char** argv)
{
    CreateDIBFactory();
    CreateDirect2DManager();
    const std::string only = argc > 1 ? argv[1] : "";
    const bool oursOnly = argc > 2 && std::strcmp(argv[2], "ours") == 0;
    const char* many = std::getenv("VELMORA_BENCH_THREADS");
    const int all = many && std::atoi(many) > 0 ? std::atoi(many) : int(std::max(1u, std::thread::hardware_concurrency()));
    char dir[] = "/tmp/velmora-scale-blur-XXXXXX";
    if (!mkdtemp(dir)) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string file = std::string(dir) + "/frame.rgb";
    const std::string make = "ffmpeg -v error -nostdin -f lavfi -i testsrc2=s=" + std::to_string(kW) + "x"
                             + std::to_string(kH) + " -frames:v 1 -pix_fmt rgb24 -f rawvideo -y " + file;
    const std::vector<std::uint8_t> raw =
        std::system(shellRun(make).c_str()) == 0
            ? readCommand("cat " + file, std::size_t(kW) * kH * 3)
            : std::vector<std::uint8_t>{};
    if (raw.empty()) {
        std::fprintf(stderr, "ffmpeg could not make the frame\n");
        return 1;
    }
    const CDIBRef frame = fromRgb(raw, kW, kH);

    auto lanczos = [](const CDIBRef& f) {
        CResample r;
        CResampleParams p;
        p.width = kOutW;
        p.height = kOutH;
        p.method = Lanczos3;
        return r.Apply(f, &p);
    };
    auto gaussian = [](const CDIBRef& f) {
        CGaussianBlur g;
        CGaussianBlurParams p;
        p.radius = 30.0f;
        return g.Apply(f, &p);
    };
    const std::string scale = "scale=" + std::to_string(kOutW) + ":" + std::to_string(kOutH) + ":flags=lanczos";
    std::vector<Pair> pairs = {
        {"scale", "lanczos3 4K->1080p / scale lanczos", lanczos, scale, "null"},
        {"blur", "gaussian r30 4K / gblur sigma 10", gaussian, "format=gbrp,gblur=sigma=10,format=rgb24",
         "format=gbrp,format=rgb24"},
    };

    if ((only.empty() || only == "scale") && !oursOnly) {
        omp_set_num_threads(all);
        const std::vector<std::uint8_t> theirs =
            readCommand("ffmpeg -v error -nostdin -f rawvideo -pix_fmt rgb24 -s " + std::to_string(kW) + "x"
                            + std::to_string(kH) + " -i " + file + " -vf " + scale + " -f rawvideo -pix_fmt rgb24 -",
                        std::size_t(kOutW) * kOutH * 3);
        if (!theirs.empty()) {
            const CDIBRef sws = fromRgb(theirs, kOutW, kOutH);
            std::printf("PSNR against swscale's lanczos: ours %.2f dB; same kernel at swscale's centres %.2f dB\n",
                        psnr(lanczos(frame), sws), psnr(centredReference(frame, kOutW, kOutH), sws));
        }
    }
    std::printf("%-36s %7s  %9s %9s  %9s %9s  %6s %6s  %9s %9s %6s  %s\n", "ours / ffmpeg (ms a frame)", "threads",
                "ours min", "median", "ffmpeg min", "median", "min", "median", "cpu ours", "ffmpeg", "cpu", "load");
    for (const Pair& p : pairs) {
        if (!only.empty() && only != p.key)
            continue;
        for (int threads : {1, all}) {
            CImageFilter::SetProcessorCountForTests(threads);
            omp_set_num_threads(threads);
            std::vector<double> ours, ffmpeg, oursCpu, ffmpegCpu;
            bool failed = false;
            for (int round = 0; round < kRounds && !failed; ++round) {
                const Took t = timed([&] {
                    CDIBRef out = p.ours(frame);
                    benchmark::DoNotOptimize(out.Get());
                    return !out.IsEmpty();
                });
                const Took f = oursOnly ? Took{1.0, 1.0} : ffmpegPerFrame(file, p.ffmpeg, p.base, threads);
                failed = t.wall < 0 || f.wall < 0;
                ours.push_back(t.wall * 1e3);
                ffmpeg.push_back(f.wall * 1e3);
                oursCpu.push_back(t.cpu * 1e3);
                ffmpegCpu.push_back(f.cpu * 1e3);
            }
            if (failed) {
                std::printf("%-36s %7d  failed\n", p.name, threads);
                continue;
            }
            const double om = *std::min_element(ours.begin(), ours.end()), od = median(ours);
            const double fm = *std::min_element(ffmpeg.begin(), ffmpeg.end()), fd = median(ffmpeg);
            const double oc = median(oursCpu), fc = median(ffmpegCpu);
            std::printf("%-36s %7d  %9.1f %9.1f  %9.1f %9.1f  %6.2f %6.2f  %9.1f %9.1f %6.2f  %.1f\n", p.name, threads,
                        om, od, fm, fd, om / fm, od / fd, oc, fc, oc / fc, bench::loadAverage());
            std::fflush(stdout);
        }
    }
    CImageFilter::SetProcessorCountForTests(0);
    std::remove(file.c_str());
    rmdir(dir);
    DestroyDirect2DManager();
    DestroyDIBFactory();
    return 0;
}
