// Phone-sized photos with a Display P3 profile embedded, decoded through
// the picture plug-ins into sRGB as the editor decodes them (LoadImageFile),
// beside ImageMagick converting the same file with its own colour
// management (convert in.jpg -profile sRGB.icc ppm:-, one process each).
// Printed for a 12- and a 24-megapixel JPEG: our decode of the tagged file
// and of the same picture untagged (what the conversion adds), best and
// median of VELMORA_BENCH_ROUNDS (5); ImageMagick's whole process, with and
// without the conversion; and the PSNR of our picture against
// ImageMagick's, with the load average (the machines are shared).
#include "BenchClock.h"
#include "common/PhotoFixtures.h"
#include "common/ProfileFixtures.h"
#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times a repeatable step several times and compares the resulting pixels with a reference. For
// each picture size, main writes a tagged and an untagged JPEG into one temporary folder, which
// the in-process decodes and the external convert runs then share. The timing helper knows nothing
// of what it runs: each lambda does one round and leaves its result in a captured variable or a
// file. The pixel comparison therefore uses what the last round left behind, and has to come after
// the timed runs.
struct Timing {
    double best = 0, median = 0;
};

// Needs at least one round, as front() of an empty vector is undefined. The first failed round
// discards the others and gives zeros, so a printed 0 ms means failure. Sorted, five rounds give
// index 2 as the median; four also give index 2, the upper of the middle two.
Timing timed(int rounds, const std::function<bool()>& run)
{
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = bench::now();
        if (!run())
            return {};
        seconds.push_back(bench::now() - t0);
    }
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
}

bool runImageMagick(const QString& convert, const QStringList& arguments)
{
    QProcess p;
    p.start(convert, arguments);
    // The wait is in milliseconds, so five minutes; it also returns false when the program could
    // not start. The exit status is tested before the code because a crashed process has no
    // meaningful exit code.
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double psnr(const pimage::CDIBRef& dib, const QImage& reference)
{
    // A reference that failed to load is a null image of size 0x0, so it ends here as -1 rather
    // than as a decibel figure.
    if (dib.IsEmpty() || reference.size() != QSize(dib->GetWidth(), dib->GetHeight()))
        return -1;
    double squares = 0;
    for (int y = 0; y < reference.height(); ++y) {
        // The DIB's rows run bottom up against the QImage: at height 3024, y = 0 reads row 3023.
        const std::uint8_t* row = dib->GetRow(dib->GetHeight() - 1 - y);
        // Bytes per pixel, 3 at 24 bits and 4 at 32; a fourth byte is stepped over and not
        // compared.
        const int step = dib->GetBitCount() / 8;
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb b = reference.pixel(x, y);
            const std::uint8_t* p = row + std::size_t(x) * std::size_t(step);
            // The DIB stores blue first, so red is at p[2].
            for (int d : {p[2] - qRed(b), p[1] - qGreen(b), p[0] - qBlue(b)})
                squares += double(d) * d;
        }
    }
    const double mse = squares / (3.0 * reference.width() * reference.height());
    // Identical pictures would divide by zero, so 99 stands for a perfect match. An error of 1 in
    // every channel gives an mse of 1, about 48.1 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pimage::CreateDIBFactory();
    CPlugInManager plugins;
    StartImagePlugIns(plugins);
    QTemporaryDir dir;
    const int rounds = bench::envInt("VELMORA_BENCH_ROUNDS", 5);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString srgb = dir.filePath(QStringLiteral("srgb.icc"));
    {
        // The block's end closes the file, which flushes the profile to disk before convert reads
        // it.
        QFile f(srgb);
        if (!f.open(QIODevice::WriteOnly) || f.write(fixtures::srgbProfile()) <= 0)
            return 1;
    }
    const QByteArray p3 = fixtures::displayP3Profile();
    std::printf("load average %.1f, %d rounds\n", bench::loadAverage(), rounds);
    for (const QSize size : {QSize(4032, 3024), QSize(6000, 4000)}) {
        const QImage picture = fixtures::storedAs(PhotoLike(size, 3).convertToFormat(QImage::Format_RGB888), p3);
        const QString tagged = dir.filePath(QStringLiteral("p3-%1.jpg").arg(size.width()));
        const QString plain = dir.filePath(QStringLiteral("plain-%1.jpg").arg(size.width()));
        // Both files take the same pixels and differ in the embedded profile, so the gap between
        // their decode times is the cost of converting.
        if (!fixtures::writeJpegWithProfile(tagged, picture, p3) || !fixtures::writeJpegWithProfile(plain, picture, {}))
            return 1;
        pimage::CDIBRef ours;
        const Timing withProfile = timed(rounds, [&] { return LoadImageFile(tagged, &ours, &plugins); });
        pimage::CDIBRef untagged;
        const Timing without = timed(rounds, [&] { return LoadImageFile(plain, &untagged, &plugins); });
        const double mp = size.width() * double(size.height()) / 1e6;
        // The conversion figure subtracts best from best, and noise can make it negative when the
        // two are close.
        std::printf("%.0f MP P3 JPEG: ours %.0f ms (median %.0f), untagged %.0f ms (median %.0f): the conversion "
                    "%.0f ms\n",
                    mp, withProfile.best * 1e3, withProfile.median * 1e3, without.best * 1e3, without.median * 1e3,
                    (withProfile.best - without.best) * 1e3);
        if (convert.isEmpty()) {
            std::printf("  no ImageMagick: apt-get install imagemagick\n");
            continue;
        }
        const QString out = dir.filePath(QStringLiteral("reference.ppm"));
        const Timing magick = timed(std::min(rounds, 3), [&] {
            return runImageMagick(convert, {tagged, QStringLiteral("-profile"), srgb, QStringLiteral("ppm:") + out});
        });
        // Loaded after the timing, so reading the PPM is not counted. Both sizes reuse this path;
        // a 12 MP file left over from the first pass would differ in size from the 24 MP picture
        // and score -1.
        const QImage reference(out);
        const Timing magickPlain = timed(std::min(rounds, 3), [&] {
            return runImageMagick(convert, {plain, QStringLiteral("ppm:") + dir.filePath(QStringLiteral("plain.ppm"))});
        });
        std::printf("  ImageMagick %.0f ms converting, %.0f ms without (whole process); ours against it %.1f dB\n",
                    magick.best * 1e3, magickPlain.best * 1e3, psnr(ours, reference));
    }
    return 0;
}
