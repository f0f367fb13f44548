// The develop lens correction and variable blur against ffmpeg on the same
// generated 24-megapixel frame (6000 x 4000; "quick": 1920 x 1080), at equal
// thread counts (our OpenMP threads and ffmpeg's -threads and
// -filter_threads):
// - lens correction, distortion with colour fringes, 8 and 16 bits per
//   channel, against lenscorrection with like k1, k2 and bilinear sampling;
// - variable blur with a mask that asks for the largest radius everywhere,
//   against gblur at the sigma of our two box-pass pairs, and its
//   detail-mask mode (one softening brush over the whole picture) against
//   gblur at the sigma of its passes.
// ffmpeg reads the frame from a pipe; its time is taken less the same run
// through the null filter.  Each figure is the best of three rounds.  The
// duplicated-rows demosaic is timed beside the plain demosaic; the 6 x 6
// demosaic against LibRaw's dcraw_emu -q 3 on the same mosaic written as a
// 6 x 6 pattern DNG (when raw-identify reads it as that pattern; "no
// reference" otherwise), and beside the plain demosaic.  A second argument
// sets the thread count (default: all cores), a third picks the rows whose
// group it names (lens, blur, demosaic); VELMORA_BENCH_CHECKSUM prints a
// fingerprint of the lens correction's and the variable blur's results.
#include "BenchClock.h"
#include "FfmpegPipe.h"
#include "MosaicDng.h"
#include "develop/filters/CDNGLensCorrection.h"
#include "develop/filters/CDemosaik.h"
#include "develop/filters/CDemosaikXTrans.h"
#include "develop/filters/CVariableBlur.h"
#include "develop/settings/CDevelopParams.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DevelopFilterParams.h"
#include "platform/AtomicFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace pimage;

namespace {

using bench::ffmpegSeconds;
using bench::rawFrame;

using Clock = std::chrono::steady_clock;

// A gradient with bars and rings.
CDIBRef makeFrame(int w, int h, bool wide)
{
    CDIBRef d = GetDIBFactoryHandle()->GetDIB(w, h, wide ? 64 : 24);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = d->GetRow(y);
        for (int x = 0; x < w; ++x) {
            const int v[3] = {(x * 255 / w + ((x * x + y * y) / 97 & 63)) & 255, (x / 300 % 2) ? 200 : 60,
                              y * 255 / h};
            if (wide) {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                p[0] = std::uint16_t(v[0] * 257), p[1] = std::uint16_t(v[1] * 257), p[2] = std::uint16_t(v[2] * 257);
                p[3] = 65535;
            } else {
                row[3 * x] = std::uint8_t(v[2]), row[3 * x + 1] = std::uint8_t(v[1]), row[3 * x + 2] = std::uint8_t(v[0]);
            }
        }
    }
    return d;
}

double timed(const std::function<CDIBRef()>& run)
{
    const auto start = Clock::now();
    CDIBRef out = run();
    benchmark::DoNotOptimize(out.Get());
    return out.IsEmpty() ? -1.0 : std::chrono::duration<double>(Clock::now() - start).count();
}

void row(const char* name, double ours, double theirs)
{
    if (theirs < 0)
        std::printf("%-34s %10.3f %10s\n", name, ours, "no reference");
    else
        std::printf("%-34s %10.3f %10.3f %8.2f\n", name, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
}

// Whether LibRaw reads the file's pattern as 6 x 6: raw-identify prints
// the colours of the top-left 8 x 2 sites, row by row, and a 2 x 2 pattern
// repeats them every second row (a timing of some other road otherwise).
bool readsAsSixBySix(const QString& dng)
{
    const std::string command = "raw-identify -v '" + dng.toStdString() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char line[256];
    std::string letters;
    while (std::fgets(line, sizeof line, pipe))
        if (std::strncmp(line, "Filter pattern: ", 16) == 0)
            letters.assign(line + 16);
    pclose(pipe);
    if (letters.size() < 16)
        return false;
    for (int r = 0; r + 2 < 8; ++r)
        if (letters.compare(std::size_t(2 * r), 2, letters, std::size_t(2 * r + 4), 2) != 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    CreateDIBFactory();
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2]))
                                 : int(std::max(1u, std::thread::hardware_concurrency()));
    omp_set_num_threads(threads);
    const std::string only = argc > 3 ? argv[3] : "";
    auto wanted = [&](const char* group) { return only.empty() || only == group; };
    const bool fingerprints = std::getenv("VELMORA_BENCH_CHECKSUM") != nullptr;
    const int w = quick ? 1920 : 6000, h = quick ? 1080 : 4000;
    std::printf("%d x %d, %d threads, load %.1f\n%-34s %10s %10s %8s\n", w, h, threads, bench::loadAverage(), "filter",
                "ours s", "ffmpeg s", "ratio");

    // Barrel distortion k1 0.05, k2 0.02 with the red and blue planes scaled
    // apart by 0.2 %; ffmpeg gets the same k1, k2 on all planes.
    RectilinearWarpParams warp;
    warp.planes = 3;
    warp.radial[0] = {1.002, 0.05, 0.02, 0};
    warp.radial[1] = {1.0, 0.05, 0.02, 0};
    warp.radial[2] = {0.998, 0.05, 0.02, 0};
    for (bool wide : {false, true}) {
        if (!wanted("lens"))
            break;
        const CDIBRef frame = makeFrame(w, h, wide);
        const std::vector<std::uint8_t> raw = rawFrame(frame);
        const double ours = bench::best([&] {
            develop::CDNGLensCorrection filter;
            CDNGLensCorrectionParams p;
            p.warpParams = warp;
            return timed([&] { return filter.Apply(frame, &p); });
        });
        if (fingerprints) {
            develop::CDNGLensCorrection filter;
            CDNGLensCorrectionParams p;
            p.warpParams = warp;
            bench::printFingerprint(wide ? "lens 16-bit" : "lens 8-bit", filter.Apply(frame, &p));
        }
        const double base = bench::best([&] { return ffmpegSeconds(raw, w, h, wide, "null", threads); });
        const double lens = bench::best([&] {
            return ffmpegSeconds(raw, w, h, wide, "lenscorrection=k1=0.05:k2=0.02:i=bilinear", threads);
        });
        row(wide ? "lens correction 16-bit (rgb48)" : "lens correction 8-bit (rgb24)", ours,
            lens < 0 || base < 0 ? -1 : lens - base);
    }

    if (wanted("blur")) {
        const CDIBRef frame = makeFrame(w, h, false);
        const std::vector<std::uint8_t> raw = rawFrame(frame);
        CDIBRef mask = GetDIBFactoryHandle()->GetDIB(w, h, 8, 256);
        for (int y = 0; y < h; ++y)
            std::memset(mask->GetRow(y), 255, std::size_t(w));
        const float radius = 50.0f;
        const double ours = bench::best([&] {
            develop::CVariableBlur filter;
            CVariableBlurParams p;
            p.maxRadius = radius;
            p.mask = mask;
            return timed([&] { return filter.Apply(frame, &p); });
        });
        if (fingerprints) {
            develop::CVariableBlur filter;
            CVariableBlurParams p;
            p.maxRadius = radius;
            p.mask = mask;
            bench::printFingerprint("variable blur", filter.Apply(frame, &p));
        }
        // Two pass pairs of boxes of radius 0.35 R: per direction a variance
        // of 2 ((2r + 1)² - 1) / 12.
        const double r = std::ceil(radius * 0.7 / 2);
        const double sigma = std::sqrt(2 * ((2 * r + 1) * (2 * r + 1) - 1) / 12);
        const double base = bench::best([&] { return ffmpegSeconds(raw, w, h, false, "null", threads); });
        const double blur = bench::best([&] {
            return ffmpegSeconds(raw, w, h, false, "gblur=sigma=" + std::to_string(sigma), threads);
        });
        row("variable blur, largest radius", ours, blur < 0 || base < 0 ? -1 : blur - base);

        // The detail-mask mode: one softening brush over the whole picture
        // at sharpness -100 asks for radius 20 everywhere, against gblur at
        // the sigma of two box passes of that radius.
        CDevelopParams settings;
        settings.m_pSharpening->Amount = 0;
        pimage::CAdjustmentMaskSet& brushes = settings.m_detailBrushes;
        brushes.Active = 1;
        brushes.Items[0].Mask = mask;
        brushes.Items[0].Enabled = 1;
        brushes.Items[0].Active = 1;
        brushes.Items[0].Sharpness = -100;
        const double detail = bench::best([&] {
            develop::CVariableBlur filter;
            CVariableBlurParams p;
            p.developParams = &settings;
            p.imageSize = {w, h};
            return timed([&] { return filter.Apply(frame, &p); });
        });
        const double R = 20;
        const double detailSigma = std::sqrt(2 * ((2 * R + 1) * (2 * R + 1) - 1) / 12);
        const double detailBlur = bench::best([&] {
            return ffmpegSeconds(raw, w, h, false, "gblur=sigma=" + std::to_string(detailSigma), threads);
        });
        row("variable blur, detail masks", detail, detailBlur < 0 || base < 0 ? -1 : detailBlur - base);
    }
    if (wanted("demosaic")) {
        // A Bayer mosaic (RGGB) of the frame with every row stored twice,
        // beside the plain demosaic of a mosaic of the same size.
        std::uint32_t word = 0;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 2; ++col)
                word |= std::uint32_t((r & 1) ? (col ? 2 : 1) : (col ? 1 : 0)) << ((((r << 1) & 14) + col) << 1);
        const CDIBRef frame = makeFrame(w, h, true);
        CDIBRef doubled = GetDIBFactoryHandle()->GetDIB(w, h, 64);
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(frame->GetRow(y / 2 * 2));
            auto* out = reinterpret_cast<std::uint16_t*>(doubled->GetRow(y));
            for (int x = 0; x < w; ++x) {
                const int k = int((word >> ((((y / 2 << 1) & 14) + (x & 1)) << 1)) & 3);
                std::memset(out + 4 * x, 0, 8);
                out[4 * x + k] = in[4 * x + k];
            }
        }
        CDemosaikParams p;
        p.method = int(word);
        const double plain = bench::best([&] {
            develop::CDemosaik filter;
            return timed([&] { return filter.Apply(doubled, &p); });
        });
        p.binY = 2;
        const double rows = bench::best([&] {
            develop::CDemosaik filter;
            return timed([&] { return filter.Apply(doubled, &p); });
        });
        std::printf("%-34s %10.3f %10.3f %8.2f  (beside the plain demosaic)\n", "demosaic, duplicated rows", rows,
                    plain, plain > 0 ? rows / plain : 0.0);
    }
    if (wanted("demosaic")) {
        // The 6 x 6 mosaic of the frame, against LibRaw's converter on it
        // written as a DNG and beside the plain 2 x 2 demosaic of a mosaic
        // of the same size.
        const CDIBRef frame = makeFrame(w, h, true);
        CDIBRef mosaic = GetDIBFactoryHandle()->GetDIB(w, h, 64);
        CDIBRef bayer = GetDIBFactoryHandle()->GetDIB(w, h, 64);
        std::uint32_t word = 0;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 2; ++col)
                word |= std::uint32_t((r & 1) ? (col ? 2 : 1) : (col ? 1 : 0)) << ((((r << 1) & 14) + col) << 1);
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(frame->GetRow(y));
            auto* out = reinterpret_cast<std::uint16_t*>(mosaic->GetRow(y));
            auto* outBayer = reinterpret_cast<std::uint16_t*>(bayer->GetRow(y));
            for (int x = 0; x < w; ++x) {
                const int k = develop::CPattern6x6Demosaic::PatternColour(y, x);
                std::memset(out + 4 * x, 0, 8);
                out[4 * x + k] = in[4 * x + k];
                const int kb = develop::CDemosaik::ColorAt(word, y, x);
                std::memset(outBayer + 4 * x, 0, 8);
                outBayer[4 * x + kb] = in[4 * x + kb];
            }
        }
        CDemosaikParams p;
        p.method = int(develop::CDemosaik::kPattern6x6);
        const double ours = bench::best([&] {
            develop::CDemosaik filter;
            return timed([&] { return filter.Apply(mosaic, &p); });
        });
        p.method = int(word);
        const double plain = bench::best([&] {
            develop::CDemosaik filter;
            return timed([&] { return filter.Apply(bayer, &p); });
        });
        QTemporaryDir dir;
        const QString dng = dir.path() + QStringLiteral("/mosaic6x6.dng");
        QString why;
        const bool written = dir.isValid()
                             && platform::writeFileAtomically(
                                 dng, bench::mosaicDng(mosaic, 6, develop::CPattern6x6Demosaic::PatternColour), &why);
        const bool sixBySix = written && readsAsSixBySix(dng);
        if (std::getenv("VELMORA_BENCH_KEEP_DNG"))
            dir.setAutoRemove(false);
        const double theirs = sixBySix ? bench::best([&] { return bench::dcrawSeconds(dng, 3, threads); }) : -1;
        row("demosaic 6 x 6 / dcraw_emu -q 3", ours, theirs);
        std::printf("%-34s %10.3f %10.3f %8.2f  (beside the plain demosaic)\n", "demosaic, 6 x 6 pattern", ours,
                    plain, plain > 0 ? ours / plain : 0.0);
    }
    DestroyDIBFactory();
    return 0;
}
