// The develop noise reduction against ffmpeg's nlmeans on the same generated
// 24-megapixel frame (6000 x 4000; "quick": 1920 x 1080), 8 bits per channel
// (rgb24) and 16 (rgb48), at equal thread counts (our OpenMP threads and
// ffmpeg's -threads and -filter_threads).  ffmpeg reads the frame from a
// pipe; its time is taken less the same run through the null filter, so the
// pipe and start-up do not count.  nlmeans runs with a 5 x 5 patch in a
// 9 x 9 research window, like our finest luma level (patch radius 2, search
// radius 4).  Each figure is the best of three rounds, ours and ffmpeg's
// taking turns (the machines are shared).  Prints seconds for both and our
// time over ffmpeg's.  A second argument sets the thread count (default:
// all cores).
#include "BenchClock.h"
#include "develop/filters/CPyramidNLMDenoise.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DevelopFilterParams.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace pimage;

namespace {

using Clock = std::chrono::steady_clock;

// A gradient with bars and rings, plus seeded noise of sigma 10/255.
CDIBRef makeFrame(int w, int h, bool wide)
{
    CDIBRef d = GetDIBFactoryHandle()->GetDIB(w, h, wide ? 64 : 24);
    std::mt19937 gen(1);
    std::normal_distribution<float> noise(0.0f, 10.0f * 257.0f);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = d->GetRow(y);
        for (int x = 0; x < w; ++x) {
            const int base[3] = {(x * 255 / w + ((x * x + y * y) / 97 & 63)) & 255, (x / 300 % 2) ? 200 : 60,
                                 y * 255 / h};
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = int(std::clamp(float(base[c] * 257) + noise(gen), 0.0f, 65535.0f));
            if (wide) {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                p[0] = std::uint16_t(v[0]), p[1] = std::uint16_t(v[1]), p[2] = std::uint16_t(v[2]), p[3] = 65535;
            } else {
                row[3 * x] = std::uint8_t(v[2] >> 8), row[3 * x + 1] = std::uint8_t(v[1] >> 8),
                row[3 * x + 2] = std::uint8_t(v[0] >> 8);
            }
        }
    }
    return d;
}

// The frame as ffmpeg's rgb24 or rgb48le, top row first.
std::vector<std::uint8_t> rawFrame(const CDIBRef& d)
{
    const int w = d->GetWidth(), h = d->GetHeight();
    const bool wide = d->GetBitCount() == 64;
    const std::size_t rowBytes = std::size_t(w) * (wide ? 6 : 3);
    std::vector<std::uint8_t> raw(rowBytes * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = d->GetRow(h - 1 - y);
        std::uint8_t* o = raw.data() + std::size_t(y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            if (wide)
                std::memcpy(o + 6 * x, s + 8 * x, 6);
            else
                o[3 * x] = s[3 * x + 2], o[3 * x + 1] = s[3 * x + 1], o[3 * x + 2] = s[3 * x];
        }
    }
    return raw;
}

double ffmpegSeconds(const std::vector<std::uint8_t>& raw, int w, int h, bool wide, const std::string& filter,
                     int threads)
{
    const std::string command = "ffmpeg -v error -threads " + std::to_string(threads) + " -filter_threads "
                                + std::to_string(threads) + " -f rawvideo -pix_fmt " + (wide ? "rgb48le" : "rgb24")
                                + " -s " + std::to_string(w) + "x" + std::to_string(h) + " -i pipe:0 -vf '"
                                + filter + "' -f null - 2>/dev/null";
    const auto start = Clock::now();
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe)
        return -1;
    const std::size_t written = fwrite(raw.data(), 1, raw.size(), pipe);
    const int rc = pclose(pipe);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return written == raw.size() && rc == 0 ? seconds : -1;
}

double best(const std::function<double()>& timing)
{
    double shortest = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = timing();
        if (t < 0)
            return -1;
        shortest = shortest < 0 ? t : std::min(shortest, t);
    }
    return shortest;
}

} // namespace

int main(int argc, char** argv)
{
    CreateDIBFactory();
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2]))
                                 : int(std::max(1u, std::thread::hardware_concurrency()));
    omp_set_num_threads(threads);
    const int w = quick ? 1920 : 6000, h = quick ? 1080 : 4000;
    std::printf("%d x %d, %d threads\n%-28s %10s %10s %8s\n", w, h, threads, "denoise", "ours s", "nlmeans s",
                "ratio");
    for (bool wide : {false, true}) {
        const CDIBRef frame = makeFrame(w, h, wide);
        const std::vector<std::uint8_t> raw = rawFrame(frame);
        const double ours = best([&] {
            develop::CPyramidNLMDenoise filter;
            CPyramidNLMDenoiseParams p;
            p.luma = 1.0f;
            p.color = 1.0f;
            const auto start = Clock::now();
            CDIBRef out = filter.Apply(frame, &p);
            benchmark::DoNotOptimize(out.Get());
            return out.IsEmpty() ? -1.0 : std::chrono::duration<double>(Clock::now() - start).count();
        });
        const double base = best([&] { return ffmpegSeconds(raw, w, h, wide, "null", threads); });
        const double theirs =
            best([&] { return ffmpegSeconds(raw, w, h, wide, "nlmeans=s=3:p=5:r=9", threads); }) - base;
        std::printf("%-28s %10.3f %10.3f %8.2f\n", wide ? "colour 16-bit (rgb48)" : "colour 8-bit (rgb24)", ours,
                    theirs, theirs > 0 ? ours / theirs : 0.0);
    }
    DestroyDIBFactory();
    return 0;
}
