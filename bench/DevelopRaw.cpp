// A 24-megapixel raw photo (6000 x 4000, 14-bit RGGB DNG, written with the
// tests' generator) developed with default settings to a 16-bit TIFF: ours
// (opened through the raw decoder plug-in) against LibRaw's dcraw_emu with a
// comparable development (camera white balance, AHD, 16-bit TIFF:
// -w -6 -T -q 3).  Each runs in a child process; wall seconds and peak
// memory (ru_maxrss from wait4) are printed side by side, the best of three
// runs taking turns, first with one thread (OMP_NUM_THREADS=1), then with all
// cores; a fingerprint of our TIFF shows that a speed change kept the pixels.
#include "BenchClock.h"
#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "plugins/RawFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ChildRun {
    bool ok = false;
    double seconds = 0;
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
    out.peakKilobytes = usage.ru_maxrss;
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// The child of our side: open, develop, write a 16-bit TIFF.
int developToTiff(const char* input, const char* output)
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
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<std::uint16_t> row(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(dib->GetRow(h - 1 - y));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[std::size_t(3 * x + c)] = s[4 * x + c];
        if (TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) < 0) {
            TIFFClose(tif);
            return 3;
        }
    }
    TIFFClose(tif);
    return 0;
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

// The shortest wall time and the largest peak of three runs; one failure
// fails them all.
void keepBest(ChildRun* best, const ChildRun& run, int round)
{
    if (round == 0) {
        *best = run;
        return;
    }
    best->ok = best->ok && run.ok;
    best->seconds = std::min(best->seconds, run.seconds);
    best->peakKilobytes = std::max(best->peakKilobytes, run.peakKilobytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--develop") == 0)
        return developToTiff(argv[2], argv[3]);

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
    const std::string ours = (dir.path() + QStringLiteral("/ours.tif")).toStdString();
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("DevelopRaw 6000 x 4000 14-bit RGGB DNG, load %.1f\n", bench::loadAverage());
    for (int threads : {1, cores}) {
        ChildRun a, b;
        for (int round = 0; round < 3; ++round) {
            keepBest(&a, runChild({self, "--develop", dng, ours}, threads), round);
            keepBest(&b, runChild({"dcraw_emu", "-w", "-6", "-T", "-q", "3", dng}, threads), round);
        }
        std::printf("threads %2d  ours %s %7.2f s %7ld MB   dcraw_emu %s %7.2f s %7ld MB   ratio %.2f\n", threads,
                    a.ok ? "ok  " : "FAIL", a.seconds, a.peakKilobytes / 1024, b.ok ? "ok  " : "FAIL", b.seconds,
                    b.peakKilobytes / 1024, b.ok && b.seconds > 0 ? a.seconds / b.seconds : 0.0);
        std::printf("  our TIFF fingerprint %016llx\n", static_cast<unsigned long long>(fileFingerprint(ours)));
    }
    return 0;
}
