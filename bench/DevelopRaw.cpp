// A 24-megapixel raw photo (6000 x 4000, 14-bit RGGB DNG, written with the
// tests' generator) developed with default settings to a 16-bit TIFF: ours
// (opened through the raw decoder plug-in) against LibRaw's dcraw_emu with a
// comparable development (camera white balance, AHD, 16-bit TIFF:
// -w -6 -T -q 3).  Each runs in a child process, ours and the reference
// taking turns, first with one thread (OMP_NUM_THREADS=1), then with all
// cores, five rounds (VELMORA_BENCH_ROUNDS): the minimum and median of the
// wall seconds, CPU seconds and peak memory (ru_maxrss from wait4, the
// largest of the child and its helpers) are printed beside the load, then
// how much faster each side is with all cores and our peak against the
// reference's.  A fingerprint of our TIFF shows that a change kept the pixels.
// Then the demosaic alone, in this process, on the same mosaic with the
// develop's channel gains, at its two full qualities, one thread against
// all: the part of the develop that runs on every core, without the
// decoding and writing around it.  "All cores" are the ones this process
// may run on (taskset), or VELMORA_BENCH_THREADS; --demosaic-alone runs
// only that last part.
#include "../tests/develop/MosaicPattern.h"
#include "BenchClock.h"
#include "develop/filters/CDemosaik.h"
#include "pimage/DevelopFilterParams.h"
#include "pimage/CDIBFactory.h"
#include "pimage/RowBlocks.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "plugins/RawFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <omp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKilobytes = 0;
};

ChildRun runChild(const std::vector<std::string>& argv, int threads)
{
    ChildRun out;
    const double start = bench::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0)
            dup2(devnull, STDOUT_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0)
        return out;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return out;
    out.seconds = bench::now() - start;
    out.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out.peakKilobytes = usage.ru_maxrss;
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Open, develop, write a 16-bit TIFF; the plug-ins, and with them the
// picture decoder's helper process, are let go on return.
int developAndWrite(const char* input, const char* output)
{
    pimage::CreateDIBFactory();
    CPlugInManager manager;
    StartImagePlugIns(manager);
    pimage::CDIBRef dib;
    if (!LoadImageFile(QString::fromLocal8Bit(input), &dib, &manager) || dib->GetBitCount() != 64)
        return 1;
    TIFF* tif = TIFFOpen(output, "w");
    if (!tif)
        return 2;
    const int w = dib->GetWidth(), h = dib->GetHeight();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    constexpr int kStripRows = 16, kBandRows = 16 * kStripRows;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kStripRows);
    // A band of rows is converted on all threads, then written a strip at
    // a time: one thread alone would make the writing a large part of a run
    // on many cores.
    const std::size_t rowSamples = std::size_t(w) * 3;
    std::vector<std::uint16_t> band(rowSamples * kBandRows);
    for (int y0 = 0; y0 < h; y0 += kBandRows) {
        const int rows = std::min(kBandRows, h - y0);
        pimage::ForEachRowBlock(0, rows, [&](int i, int) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(dib->GetRow(h - 1 - (y0 + i)));
            std::uint16_t* d = band.data() + rowSamples * std::size_t(i);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    d[3 * x + c] = s[4 * x + c];
            return true;
        });
        for (int r = 0; r < rows; r += kStripRows) {
            const int n = std::min(kStripRows, rows - r);
            const tmsize_t bytes = tmsize_t(rowSamples * std::size_t(n) * 2);
            if (TIFFWriteEncodedStrip(tif, std::uint32_t((y0 + r) / kStripRows),
                                      band.data() + rowSamples * std::size_t(r), bytes) != bytes) {
                TIFFClose(tif);
                return 3;
            }
        }
    }
    TIFFClose(tif);
    return 0;
}

// The child of our side.  The decoder's helper ends once its socket is
// closed; reaped here, its processor time is counted in this process's
// children's, which the parent's wait4 figure includes (a helper left to
// end after us would be in no figure).
int developToTiff(const char* input, const char* output)
{
    const int rc = developAndWrite(input, output);
    const double until = bench::now() + 10.0;
    while (bench::now() < until) {
        const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
        if (reaped < 0)
            break; // no child left
        if (reaped == 0)
            ::usleep(2000);
    }
    return rc;
}

// FNV-1a of the file's bytes; 0 when it cannot be read.
std::uint64_t fileFingerprint(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::uint64_t h = 1469598103934665603ull;
    std::vector<unsigned char> chunk(1 << 20);
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0;)
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ chunk[i]) * 1099511628211ull;
    std::fclose(f);
    return h;
}

// The runs of one side at one thread count, with the load seen at each.
struct Series {
    std::vector<ChildRun> runs;
    std::vector<double> loads;
    bool ok() const
    {
        return !runs.empty() && std::all_of(runs.begin(), runs.end(), [](const ChildRun& r) { return r.ok; });
    }
    template <typename Field>
    std::vector<double> sorted(Field field) const
    {
        std::vector<double> v;
        for (const ChildRun& r : runs)
            v.push_back(field(r));
        std::sort(v.begin(), v.end());
        return v;
    }
    template <typename Field>
    double minimum(Field field) const
    {
        const std::vector<double> v = sorted(field);
        return v.empty() ? 0 : v.front();
    }
    template <typename Field>
    double median(Field field) const
    {
        const std::vector<double> v = sorted(field);
        if (v.empty())
            return 0;
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

double wallOf(const ChildRun& r)
{
    return r.seconds;
}
double cpuOf(const ChildRun& r)
{
    return r.cpuSeconds;
}
double megabytesOf(const ChildRun& r)
{
    return double(r.peakKilobytes) / 1024.0;
}

void printSide(const char* name, const Series& s)
{
    std::printf("  %-9s %s wall %5.2f / %5.2f s  cpu %5.2f / %5.2f s  peak %4.0f / %4.0f MB\n", name,
                s.ok() ? "ok  " : "FAIL", s.minimum(wallOf), s.median(wallOf), s.minimum(cpuOf), s.median(cpuOf),
                s.minimum(megabytesOf), s.median(megabytesOf));
}

// The threads of "all cores": VELMORA_BENCH_THREADS, or the processors
// this process may run on.
int benchThreads()
{
    const char* v = std::getenv("VELMORA_BENCH_THREADS");
    const int n = v ? std::atoi(v) : 0;
    if (n >= 1 && n <= 1024)
        return n;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// FNV-1a of a picture's samples.
std::uint64_t pictureFingerprint(const pimage::CDIBRef& d)
{
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t bytes = std::size_t(d->GetWidth()) * 8;
    for (int r = 0; r < d->GetHeight(); ++r) {
        const std::uint8_t* row = d->GetRow(r);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

// The fixture's mosaic as the develop hands it to the demosaic (16-bit
// samples, stored row 0 the bottom), timed at each quality with one
// thread and with `threads`, taking turns.
void benchDemosaic(const DngFixture& f, int threads, int roundCount)
{
    pimage::CreateDIBFactory();
    const int w = f.width, h = f.height;
    const pimage::CDIBRef mosaic = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    if (mosaic.IsEmpty())
        return;
    auto colourAt = [&](int top, int x) { return int(f.cfa[std::size_t((top % 2) * 2 + x % 2)]); };
    for (int r = 0; r < h; ++r) {
        auto* s = reinterpret_cast<std::uint16_t*>(mosaic->GetRow(r));
        const int top = h - 1 - r;
        for (int x = 0; x < w; ++x) {
            std::memset(s + 4 * x, 0, 8);
            s[4 * x + colourAt(top, x)] = std::uint16_t(std::min(65535, 4 * f.mosaic[std::size_t(top) * w + x]));
        }
    }
    const std::uint32_t word =
        MosaicPatternWord(colourAt(h - 1, 0), colourAt(h - 1, 1), colourAt(h - 2, 0), colourAt(h - 2, 1));
    const int counts[2] = {1, threads};
    std::printf("demosaic alone, %d x %d, develop's gains, in place, %d rounds taking turns, min / median\n", w, h,
                roundCount);
    for (int quality : {1, 2}) {
        pimage::CDemosaikParams p;
        p.method = int(word);
        p.variant = quality;
        p.applyChannelGains = 1;
        p.channelGains = {1.0 / f.asShotNeutral[0], 1.0, 1.0 / f.asShotNeutral[2], 1.0};
        p.inPlace = 1;
        Series runs[2];
        std::uint64_t prints[2] = {0, 0};
        for (int round = 0; round < roundCount; ++round)
            for (int k = 0; k < 2; ++k) {
                pimage::CDIBRef own = pimage::GetDIBFactoryHandle()->CopyDIB(mosaic);
                omp_set_num_threads(counts[k]);
                runs[k].loads.push_back(bench::loadAverage());
                ChildRun run;
                const double cpu = bench::cpuSeconds(RUSAGE_SELF);
                const double start = bench::now();
                develop::CDemosaik filter;
                const pimage::CDIBRef out = filter.Apply(own, &p);
                run.seconds = bench::now() - start;
                run.cpuSeconds = bench::cpuSeconds(RUSAGE_SELF) - cpu;
                run.ok = !out.IsEmpty();
                runs[k].runs.push_back(run);
                if (run.ok)
                    prints[k] = pictureFingerprint(out);
            }
        for (int k = 0; k < 2; ++k) {
            const auto [lo, hi] = std::minmax_element(runs[k].loads.begin(), runs[k].loads.end());
            // On a shared machine the cores a run was given, beside the
            // threads it asked for, tell a slow run from a slow demosaic.
            const double wall = runs[k].median(wallOf);
            std::printf("  quality %d threads %2d  load %.1f to %.1f  %s wall %5.3f / %5.3f s  cpu %5.2f / %5.2f s"
                        "  cores busy %.1f\n",
                        quality, counts[k], *lo, *hi, runs[k].ok() ? "ok  " : "FAIL", runs[k].minimum(wallOf), wall,
                        runs[k].minimum(cpuOf), runs[k].median(cpuOf), wall > 0 ? runs[k].median(cpuOf) / wall : 0.0);
        }
        const double many = runs[1].median(wallOf);
        std::printf("  quality %d: 1 to %d threads, median wall %.2fx faster; pixels %s (%016llx)\n", quality, threads,
                    many > 0 ? runs[0].median(wallOf) / many : 0.0,
                    prints[0] == prints[1] ? "the same" : "DIFFER", static_cast<unsigned long long>(prints[1]));
    }
    omp_set_num_threads(threads);
}

int rounds()
{
    const char* v = std::getenv("VELMORA_BENCH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n >= 1 && n <= 100 ? n : 5;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--develop") == 0)
        return developToTiff(argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "--demosaic-alone") == 0) {
        benchDemosaic(BenchPhotoFixture(6000, 4000), benchThreads(), rounds());
        return 0;
    }

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/develop-raw-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const std::string dng = (dir.path() + QStringLiteral("/photo.dng")).toStdString();
    const DngFixture f = BenchPhotoFixture(6000, 4000);
    if (!WriteDng(QString::fromStdString(dng), f)) {
        std::fprintf(stderr, "could not write the DNG\n");
        return 1;
    }
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string ourTiff = (dir.path() + QStringLiteral("/ours.tif")).toStdString();
    const std::string theirTiff = dng + ".tiff"; // where dcraw_emu writes
    const int cores = benchThreads();
    const int threadCounts[2] = {1, cores};
    Series ours[2], reference[2];
    for (int round = 0, n = rounds(); round < n; ++round)
        for (int k = 0; k < 2; ++k) {
            ours[k].loads.push_back(bench::loadAverage());
            // The last run's TIFF goes before the clock starts: the file
            // system's freeing of its blocks is no part of a develop.
            std::remove(ourTiff.c_str());
            ours[k].runs.push_back(runChild({self, "--develop", dng, ourTiff}, threadCounts[k]));
            reference[k].loads.push_back(bench::loadAverage());
            std::remove(theirTiff.c_str());
            reference[k].runs.push_back(runChild({"dcraw_emu", "-w", "-6", "-T", "-q", "3", dng}, threadCounts[k]));
        }
    std::printf("DevelopRaw 6000 x 4000 14-bit RGGB DNG, %d rounds taking turns, min / median\n", rounds());
    for (int k = 0; k < 2; ++k) {
        const auto [lo, hi] = std::minmax_element(ours[k].loads.begin(), ours[k].loads.end());
        std::printf("threads %2d  load %.1f to %.1f\n", threadCounts[k], *lo, *hi);
        printSide("ours", ours[k]);
        printSide("dcraw_emu", reference[k]);
    }
    auto speedUp = [](const Series* s) {
        const double many = s[1].median(wallOf);
        return many > 0 ? s[0].median(wallOf) / many : 0.0;
    };
    std::printf("1 to %d threads, median wall: ours %.2fx faster, dcraw_emu %.2fx faster\n", cores, speedUp(ours),
                speedUp(reference));
    const double ourPeak = std::max(ours[0].median(megabytesOf), ours[1].median(megabytesOf));
    const double theirPeak = std::max(reference[0].median(megabytesOf), reference[1].median(megabytesOf));
    std::printf("peak memory, larger median: ours %.0f MB, dcraw_emu %.0f MB, ratio %.2f\n", ourPeak, theirPeak,
                theirPeak > 0 ? ourPeak / theirPeak : 0.0);
    std::printf("our TIFF fingerprint %016llx\n", static_cast<unsigned long long>(fileFingerprint(ourTiff)));
    benchDemosaic(f, cores, rounds());
    return 0;
}
