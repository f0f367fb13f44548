// The first develop filters beside the nearest reference tools, on the same
// generated 24-megapixel frame (6000 x 4000; "quick": 1920 x 1080) at equal
// thread counts (our render workers and OpenMP threads; ffmpeg's -threads
// and -filter_threads; OMP_NUM_THREADS for LibRaw).  Each figure is the
// best of three rounds, ours and the reference taking turns (the machines
// are shared).  Prints seconds for both and our time over theirs.  A second
// argument sets the thread count (default: all cores), a third picks the
// rows whose group it names (denoise, demosaic, contrast, dehaze).
// VELMORA_BENCH_CHECKSUM prints fingerprints of our denoise, demosaic and
// local contrast results.
//
// - Denoise against ffmpeg's nlmeans, 8 bits per channel (rgb24) and 16
//   (rgb48): a 5 x 5 patch in a 9 x 9 research window, like our finest luma
//   level (patch radius 2, search radius 4).  ffmpeg reads the frame from a
//   pipe; its time is taken less the same run through the null filter, so
//   the pipe and start-up do not count.
// - Demosaic (quality 2, 64-bit) against LibRaw's dcraw_emu on the same
//   mosaic written as an uncompressed DNG, at -q 3 and at -q 0 (the latter
//   shows the share of reading, scaling and writing the file, which is in
//   both figures).  VELMORA_BENCH_KEEP_DNG keeps the written file.
// - Local contrast (white radius half the shorter side, black radius a
//   tenth, as the develop engine asks) against ffmpeg's gblur at sigma equal
//   to the largest radius of the chain (gblur takes at most 1024), the
//   nearest cost of a neighbourhood that large.
// - Dehaze at the default quality, beside the same gblur figure (there is
//   no matching reference; the ratio is only for the record).
#include "BenchClock.h"
#include "FfmpegPipe.h"
#include "MosaicDng.h"
#include "develop/filters/CDehaze.h"
#include "develop/filters/CDemosaik.h"
#include "develop/filters/CLocalContrastEnhancement.h"
#include "develop/filters/CPyramidNLMDenoise.h"
#include "gfx/Parallel.h"
#include "pimage/CDirect2DManager.h"
#include "platform/AtomicFile.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DevelopFilterParams.h"

#include <QDir>
#include <QTemporaryDir>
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

using bench::ffmpegSeconds;
using bench::dcrawSeconds;
using bench::mosaicDng;
using bench::printFingerprint;
using bench::rawFrame;

using Clock = std::chrono::steady_clock;

// R G / G B from stored row 0.
constexpr std::uint32_t kRggb = 0x94949494u;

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


// The frame's mosaic, RGGB in stored rows: each pixel keeps the sample of
// its colour in that colour's channel.
CDIBRef makeMosaic(const CDIBRef& frame)
{
    const int w = frame->GetWidth(), h = frame->GetHeight();
    CDIBRef d = GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(frame->GetRow(y));
        auto* o = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
        for (int x = 0; x < w; ++x) {
            const int k = develop::CDemosaik::ColorAt(kRggb, y, x);
            std::memset(o + 4 * x, 0, 8);
            o[4 * x + k] = s[4 * x + k];
        }
    }
    return d;
}

template <typename Run>
double timed(Run&& run)
{
    const auto start = Clock::now();
    CDIBRef out = run();
    benchmark::DoNotOptimize(out.Get());
    return out.IsEmpty() ? -1.0 : std::chrono::duration<double>(Clock::now() - start).count();
}

void printRow(const char* name, double ours, double theirs)
{
    std::printf("%-34s %10.3f %10.3f %8.2f\n", name, ours, theirs, theirs > 0 && ours > 0 ? ours / theirs : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    CreateDIBFactory();
    CreateDirect2DManager();
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2]))
                                 : int(std::max(1u, std::thread::hardware_concurrency()));
    omp_set_num_threads(threads);
    gfx::setWorkerCount(threads);
    const std::string only = argc > 3 ? argv[3] : "";
    auto wanted = [&](const char* group) { return only.empty() || only == group; };
    const int w = quick ? 1920 : 6000, h = quick ? 1080 : 4000;
    std::printf("%d x %d, %d threads, load %.1f\n%-34s %10s %10s %8s\n", w, h, threads, bench::loadAverage(),
                "filter", "ours s", "theirs s", "ratio");
    for (bool wide : {false, true}) {
        if (!wanted("denoise"))
            break;
        const CDIBRef frame = makeFrame(w, h, wide);
        const std::vector<std::uint8_t> raw = rawFrame(frame);
        const double ours = bench::best([&] {
            return timed([&] {
                develop::CPyramidNLMDenoise filter;
                CPyramidNLMDenoiseParams p;
                p.luma = 1.0f;
                p.color = 1.0f;
                return filter.Apply(frame, &p);
            });
        });
        const double base = bench::best([&] { return ffmpegSeconds(raw, w, h, wide, "null", threads); });
        const double theirs =
            bench::best([&] { return ffmpegSeconds(raw, w, h, wide, "nlmeans=s=3:p=5:r=9", threads); }) - base;
        if (std::getenv("VELMORA_BENCH_CHECKSUM")) {
            develop::CPyramidNLMDenoise filter;
            CPyramidNLMDenoiseParams p;
            p.luma = 1.0f;
            p.color = 1.0f;
            printFingerprint(wide ? "denoise 16-bit" : "denoise 8-bit", filter.Apply(frame, &p));
        }
        printRow(wide ? "denoise 16-bit / nlmeans rgb48" : "denoise 8-bit / nlmeans rgb24", ours, theirs);
    }

    if (wanted("demosaic")) {
        const CDIBRef mosaic = makeMosaic(makeFrame(w, h, true));
        QTemporaryDir dir;
        // VELMORA_BENCH_KEEP_DNG keeps the file (and the converter's TIFFs)
        // for a look.
        if (std::getenv("VELMORA_BENCH_KEEP_DNG"))
            dir.setAutoRemove(false);
        const QString dng = dir.path() + QStringLiteral("/mosaic.dng");
        QString why;
        const bool written = dir.isValid() && platform::writeFileAtomically(
            dng, mosaicDng(mosaic, 2, [](int y, int x) { return develop::CDemosaik::ColorAt(kRggb, y, x); }), &why);
        const double ours = bench::best([&] {
            return timed([&] {
                develop::CDemosaik filter;
                CDemosaikParams p;
                p.method = int(kRggb);
                p.variant = 2;
                return filter.Apply(mosaic, &p);
            });
        });
        const double q3 = written ? bench::best([&] { return dcrawSeconds(dng, 3, threads); }) : -1;
        const double q0 = written ? bench::best([&] { return dcrawSeconds(dng, 0, threads); }) : -1;
        if (std::getenv("VELMORA_BENCH_CHECKSUM")) {
            develop::CDemosaik filter;
            CDemosaikParams p;
            p.method = int(kRggb);
            p.variant = 2;
            printFingerprint("demosaic", filter.Apply(mosaic, &p));
        }
        printRow("demosaic q2 / dcraw_emu -q 3", ours, q3);
        printRow("  (dcraw_emu -q 0: its file share)", ours, q0);
    }

    const CDIBRef frame = makeFrame(w, h, false);
    const std::vector<std::uint8_t> raw = rawFrame(frame);
    const int shorter = std::min(w, h);
    const int sigma = std::min(shorter / 2, 1024);
    const bool blurRows = wanted("contrast") || wanted("dehaze");
    const double base = blurRows ? bench::best([&] { return ffmpegSeconds(raw, w, h, false, "null", threads); }) : 0;
    const double gblur =
        blurRows
            ? bench::best([&] { return ffmpegSeconds(raw, w, h, false, "gblur=sigma=" + std::to_string(sigma), threads); })
                  - base
            : -1;
    if (wanted("contrast")) {
        develop::CLocalContrastEnhancementParams p;
        p.whiteRadius = shorter / 2;
        p.blackRadius = shorter / 10;
        p.levelMode = 1;
        p.smoothingKind = 2;
        for (int i = 0; i < 256; ++i) {
            p.whiteGain[std::size_t(i)] = 1.0 + (255 - i) / 400.0;
            p.blackStretch[std::size_t(i)] = 1.0 + i / 600.0;
        }
        const double ours = bench::best([&] {
            return timed([&] {
                develop::CLocalContrastEnhancement filter;
                return filter.Apply(frame, &p);
            });
        });
        if (std::getenv("VELMORA_BENCH_CHECKSUM")) {
            develop::CLocalContrastEnhancement filter;
            printFingerprint("local contrast", filter.Apply(frame, &p));
        }
        printRow("local contrast / gblur", ours, gblur);
    }
    if (wanted("dehaze")) {
        const double ours = bench::best([&] {
            return timed([&] {
                develop::CDehaze filter;
                CDehazeParams p;
                p.amount = 0.6f;
                return filter.Apply(frame, &p);
            });
        });
        printRow("dehaze (beside gblur, no target)", ours, gblur);
    }
    DestroyDirect2DManager();
    DestroyDIBFactory();
    return 0;
}
