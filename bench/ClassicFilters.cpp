// Our classic filters against ffmpeg's nearest filters on the same raw
// frames, 1920 x 1080 and 24 megapixels (6000 x 4000, 24-bit), on one thread
// and on all cores.  ffmpeg reads copies of the frame as rgb24 from a pipe;
// its time is taken less the time of the same run through the null filter,
// so the pipe and start-up do not count, and divided by the frames.  Prints
// megapixels per second for both and our rate over ffmpeg's.  Each figure is
// the best of three rounds, ours and ffmpeg's taking turns within each round
// (the machines are shared), with the load average beside it.  Arguments:
// "quick" runs the small frame only; a second argument runs only the pairs
// whose name contains it; a third, "ours", times our filters alone (for a
// profiler).
//
// Strengths: unsharp 9 x 9 at 2.0 on luma against our radius 4 at 200 %;
// nlmeans with a 3 x 3 patch in a 7 x 7 window, lighter (cheaper) than its
// default 7 x 7 in 15 x 15, against our default levels; hqdn3d and our
// hybrid removal at their defaults; a hue turn of 18 degrees both sides.
// Where ffmpeg's filter takes no rgb24 (all but rotate, gamma and HSL), the
// conversion to the format it would pick itself is timed alone and taken off.
#include "BenchClock.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/CDistortionCorrection.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CGamma.h"
#include "pimage/CHybridNoiseRemoval.h"
#include "pimage/CMedian.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/CPyramidNoiseRemoval.h"
#include "pimage/CUnsharpMask.h"
#include "pimage/ColourFilters.h"
#include "pimage/ConvolutionFilters.h"
#include "pimage/LevelFilters.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace pimage;

namespace {

using Clock = std::chrono::steady_clock;

CDIBRef makeFrame(int w, int h)
{
    CDIBRef d = GetDIBFactoryHandle()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = d->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // A smooth gradient with rings and a little noise: something for
            // every filter to do.
            const int v = (x * 255 / w + ((x * x + y * y) / 97 & 63) + ((x * 31 + y * 17) % 13)) & 255;
            row[3 * x] = std::uint8_t(v), row[3 * x + 1] = std::uint8_t(255 - v), row[3 * x + 2] = std::uint8_t(y * 255 / h);
        }
    }
    return d;
}

// The frame as ffmpeg's rgb24, top row first.
std::vector<std::uint8_t> rawFrame(const CDIBRef& d)
{
    const int w = d->GetWidth(), h = d->GetHeight();
    std::vector<std::uint8_t> raw(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = d->GetRow(h - 1 - y);
        std::uint8_t* o = raw.data() + std::size_t(y) * w * 3;
        for (int x = 0; x < w; ++x)
            o[3 * x] = s[3 * x + 2], o[3 * x + 1] = s[3 * x + 1], o[3 * x + 2] = s[3 * x];
    }
    return raw;
}

// Seconds for ffmpeg to read `frames` copies of the frame through the filter.
double ffmpegSeconds(const std::vector<std::uint8_t>& raw, int w, int h, const std::string& filter, int threads,
                     int frames)
{
    const std::string command = "ffmpeg -v error -threads " + std::to_string(threads) + " -filter_threads "
                                + std::to_string(threads) + " -f rawvideo -pix_fmt rgb24 -s " + std::to_string(w)
                                + "x" + std::to_string(h) + " -i pipe:0 -vf '" + filter + "' -f null - 2>/dev/null";
    const auto start = Clock::now();
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe)
        return -1;
    std::size_t written = 0;
    for (int i = 0; i < frames; ++i)
        written += fwrite(raw.data(), 1, raw.size(), pipe);
    const int rc = pclose(pipe);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return written == raw.size() * std::size_t(frames) && rc == 0 ? seconds : -1;
}

double oursSeconds(const std::function<CDIBRef()>& run)
{
    const auto start = Clock::now();
    CDIBRef out = run();
    benchmark::DoNotOptimize(out.Get());
    return out.IsEmpty() ? -1 : std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kRuns = 3;

// The shortest of kRuns timings; -1 when any run failed.
double best(const std::function<double()>& timing)
{
    double shortest = -1;
    for (int i = 0; i < kRuns; ++i) {
        const double t = timing();
        if (t < 0)
            return -1;
        shortest = shortest < 0 ? t : std::min(shortest, t);
    }
    return shortest;
}

// Keeps the shortest timing in best; a failed run (t < 0) marks it -2 for good.
void keepShortest(double& best, double t)
{
    if (best == -2)
        return;
    best = t < 0 ? -2 : best < 0 ? t : std::min(best, t);
}

struct Pair {
    const char* name;
    std::string ffmpeg;
    std::function<CDIBRef(const CDIBRef&)> ours;
    // The pixel format ffmpeg's filter works in, when rgb24 is not one of
    // them: the conversion is then timed on its own and taken off too, so
    // that it is not counted against ffmpeg.
    std::string convert = {};
};

} // namespace

int main(int argc, char** argv)
{
    CreateDIBFactory();
    CreateDirect2DManager();
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const std::string only = argc > 2 ? argv[2] : "";
    const bool oursOnly = argc > 3 && std::strcmp(argv[3], "ours") == 0;
    const int all = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::pair<int, int>> sizes = {{1920, 1080}};
    if (!quick)
        sizes.push_back({6000, 4000});

    CUnsharpMaskParams unsharp;
    unsharp.amount = 200;
    unsharp.radius = 4.0f;
    CMedianParams median;
    CHybridNoiseRemovalParams hybrid;
    hybrid.size = 5;
    CPyramidNoiseRemovalParams pyramid;
    pyramid.lumaNoiseFactor = 0.2;
    CConvolveParams convolve;
    convolve.kernel = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    CConvolveParams sobel;
    CGammaParams gamma;
    gamma.gamma = 2.2;
    CAddNoiseParams noise;
    noise.density = 1000;
    noise.amount = 20;
    CHSLParams hsl;
    hsl.hueShift = 5;
    CFreeAngleRotateParams rotate;
    rotate.angle = 17.0;
    rotate.interpolation = 1;
    CFreeAngleRotateParams rotateCubic = rotate;
    rotateCubic.interpolation = 2;
    CDistortionCorrectionParams lens;
    lens.amount = 20;
    lens.interpolation = 1;

    for (auto [w, h] : sizes) {
        CDIBRef frame = makeFrame(w, h);
        const std::vector<std::uint8_t> raw = rawFrame(frame);
        CPerspectiveCorrectionParams perspective;
        perspective.frameRect = {0, 0, w, h};
        perspective.corners = {{w / 50, h / 40}, {w - w / 60, 0}, {w, h}, {0, h - h / 30}};
        perspective.interpolation = 1;
        CPerspectiveCorrectionParams perspectiveCubic = perspective;
        perspectiveCubic.interpolation = 2;
        const std::string ps = "perspective=x0=" + std::to_string(w / 50) + ":y0=" + std::to_string(h / 40)
                               + ":x1=" + std::to_string(w - w / 60) + ":y1=0:x2=0:y2=" + std::to_string(h - h / 30)
                               + ":x3=" + std::to_string(w) + ":y3=" + std::to_string(h) + ":interpolation=linear";
        std::string cubicPerspective = ps;
        cubicPerspective.replace(cubicPerspective.find("interpolation=linear"), 20, "interpolation=cubic");
        const std::vector<Pair> pairs = {
            {"unsharp mask / unsharp", "unsharp=9:9:2.0",
             [&](const CDIBRef& f) { CUnsharpMask u; return u.Apply(f, &unsharp); }, "format=yuv444p"},
            {"median / median", "median=radius=1", [&](const CDIBRef& f) { CMedian m; return m.Apply(f, &median); }, "format=gbrp"},
            {"hybrid noise / hqdn3d", "hqdn3d",
             [&](const CDIBRef& f) { CHybridNoiseRemoval n; return n.Apply(f, &hybrid); }, "format=yuv444p"},
            {"pyramid noise / nlmeans", "nlmeans=s=2:p=3:r=7",
             [&](const CDIBRef& f) { CPyramidNoiseRemoval n; return n.Apply(f, &pyramid); }, "format=gbrp"},
            {"lens correction / lenscorrection", "lenscorrection=k1=-0.2:k2=0:i=bilinear",
             [&](const CDIBRef& f) { CDistortionCorrection d; return d.Apply(f, &lens); }, "format=gbrp"},
            {"perspective / perspective", ps,
             [&](const CDIBRef& f) { CPerspectiveCorrection p; return p.Apply(f, &perspective); }, "format=gbrp"},
            {"bicubic perspective / cubic", cubicPerspective,
             [&](const CDIBRef& f) { CPerspectiveCorrection p; return p.Apply(f, &perspectiveCubic); }, "format=gbrp"},
            // Both sides write the whole turned bounding box.
            {"free rotate / rotate", "rotate=angle=0.2967:ow=rotw(0.2967):oh=roth(0.2967):bilinear=1",
             [&](const CDIBRef& f) { CFreeAngleRotate r; return r.Apply(f, &rotate); }},
            // ffmpeg turns bilinearly at best: the pair weighs our stronger
            // sampler against its best.
            {"free rotate bicubic / rotate", "rotate=angle=0.2967:ow=rotw(0.2967):oh=roth(0.2967):bilinear=1",
             [&](const CDIBRef& f) { CFreeAngleRotate r; return r.Apply(f, &rotateCubic); }},
            {"convolution / convolution", "convolution=0m=1 2 1 2 4 2 1 2 1:0rdiv=1/16:1m=1 2 1 2 4 2 1 2 1:1rdiv=1/16:2m=1 2 1 2 4 2 1 2 1:2rdiv=1/16",
             [&](const CDIBRef& f) { CConvolve c; return c.Apply(f, &convolve); }, "format=gbrp"},
            {"sobel / sobel", "sobel", [&](const CDIBRef& f) { CSobel s; return s.Apply(f, &sobel); }, "format=gbrp"},
            {"gamma / lutrgb", "lutrgb=r=gammaval(0.4545):g=gammaval(0.4545):b=gammaval(0.4545)",
             [&](const CDIBRef& f) { CGamma g; return g.Apply(f, &gamma); }},
            {"add noise / noise", "noise=alls=20", [&](const CDIBRef& f) { CAddNoise n; return n.Apply(f, &noise); }, "format=gbrp"},
            {"HSL / huesaturation", "huesaturation=hue=18", [&](const CDIBRef& f) { CHSL c; return c.Apply(f, &hsl); }},
        };
        const double mpx = double(w) * h / 1e6;
        // Several frames a run, so that a fast filter's time is not lost in
        // the variation of the pipe and start-up that is taken off.
        const int frames = std::max(4, int(24.0 / mpx));
        for (int threads : {1, all}) {
            CImageFilter::SetProcessorCountForTests(threads);
            omp_set_num_threads(threads);
            const double base = oursOnly ? -1 : best([&] { return ffmpegSeconds(raw, w, h, "null", threads, frames); });
            std::printf("\n%d x %d, %d thread%s (ffmpeg: %d frames a run, pipe and start-up %.3f s taken off)\n", w,
                        h, threads, threads == 1 ? "" : "s", frames, base);
            std::printf("%-36s %12s %12s %8s %6s\n", "ours / ffmpeg", "ours Mpx/s", "ffmpeg Mpx/s", "ratio", "load");
            for (const Pair& p : pairs) {
                if (!only.empty() && std::string(p.name).find(only) == std::string::npos)
                    continue;
                double ours = -1, theirs = oursOnly ? 1 : -1;
                const std::string chain = p.convert.empty() ? p.ffmpeg : p.convert + "," + p.ffmpeg;
                const double start =
                    p.convert.empty() || oursOnly
                        ? base
                        : best([&] { return ffmpegSeconds(raw, w, h, p.convert, threads, frames); });
                for (int round = 0; round < kRuns && ours != -2 && theirs != -2; ++round) {
                    keepShortest(ours, oursSeconds([&] { return p.ours(frame); }));
                    if (!oursOnly)
                        keepShortest(theirs, ffmpegSeconds(raw, w, h, chain, threads, frames));
                }
                // When the filter adds less than a twentieth to the pipe and
                // conversion it rides on, its own time is lost in their
                // variation and the ratio says little.
                const bool lost = theirs > 0 && start > 0 && theirs - start < start / 20;
                const double net = theirs > 0 && start > 0 ? std::max(theirs - start, 1e-6) / frames : -1;
                const double a = ours > 0 ? mpx / ours : 0, b = net > 0 ? mpx / net : 0;
                std::printf("%-36s %12.1f %12.1f %8.2f %6.1f%s\n", p.name, a, b, b > 0 ? a / b : 0.0,
                            bench::loadAverage(), lost ? " (noise)" : "");
                std::fflush(stdout);
            }
        }
    }
    CImageFilter::SetProcessorCountForTests(0);
    DestroyDirect2DManager();
    DestroyDIBFactory();
    return 0;
}
