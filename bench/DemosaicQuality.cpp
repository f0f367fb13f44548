// Demosaic quality beside LibRaw's on the same mosaic: ffmpeg's testsrc2 at
// its own size (one-pixel edges between saturated colours, no lens blur),
// sampled as an RGGB mosaic, demosaiced by ours at its three qualities and
// by dcraw_emu from the same mosaic written as a DNG (raw colour, unit white
// balance, linear, 16-bit: -o 0 -W -4 -r 1 1 1 1 -g 1 1) at bilinear (-q 0),
// VNG (1), AHD (3), DCB (4) and DHT (11).  Prints the PSNR of each against
// the picture, over all pixels.  Arguments: picture widths (default 320 640
// 1280), each at 4:3.
#include "../tests/develop/MosaicPattern.h"
#include "MosaicDng.h"
#include "develop/filters/CDemosaik.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DevelopFilterParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using pimage::CDIBRef;

namespace {

// Counts in 16-bit words, four to a pixel, so it holds only for the 64-bit pictures made here: c =
// 3 lands 12 words, or 24 bytes, into the row. Words 0 to 2 are red, green and blue. Nothing
// checks r or c against the picture.
std::uint16_t* px(const CDIBRef& d, int r, int c)
{
    return reinterpret_cast<std::uint16_t*>(d->GetRow(r)) + 4 * c;
}

// testsrc2 as 16-bit RGB (stored row 0 the bottom); empty without ffmpeg.
CDIBRef testPicture(int w, int h)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", QStringLiteral("testsrc2=s=%1x%2").arg(w).arg(h),
                                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb48le", "-"});
    // A timeout, a failed start and a non-zero exit all end in the same empty picture, which main
    // takes as the sign to stop.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return CDIBRef();
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // The size must match exactly, 460800 bytes for 320 x 240. Widening w first makes the whole
    // product qsizetype.
    if (bytes.size() != qsizetype(w) * h * 6)
        return CDIBRef();
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // ffmpeg sends the top row first, so stored row 0 of a 240-row picture comes from sent
            // row 239. The six bytes are copied unswapped, which relies on a little-endian host to
            // match rgb48le.
            std::memcpy(px(d, r, c), bytes.constData() + (qsizetype(h - 1 - r) * w + c) * 6, 6);
            px(d, r, c)[3] = 0;
        }
    return d;
}

// A 16-bit binary PPM as written by dcraw_emu (top row first, big-endian).
CDIBRef readPpm(const QString& path, int w, int h)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return CDIBRef();
    const QByteArray all = f.readAll();
    qsizetype pos = 0;
    // Steps just past the third newline, where the samples begin: 17 for the header "P6", "320
    // 240", "65535". The header's values are not read, so w and h must be the size that was
    // written. With fewer than three newlines pos reaches the end and the size check below fails.
    for (int lines = 0; lines < 3 && pos < all.size(); ++pos)
        lines += all[pos] == '\n';
    if (all.size() - pos < qsizetype(w) * h * 6)
        return CDIBRef();
    const auto* p = reinterpret_cast<const unsigned char*>(all.constData()) + pos;
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const unsigned char* q = p + (std::size_t(h - 1 - r) * std::size_t(w) + std::size_t(c)) * 6;
            // The high byte comes first: 0x12, 0x34 gives 0x1234. Reading through unsigned char
            // keeps bytes above 127 from turning negative in the shift.
            for (int k = 0; k < 3; ++k)
                px(d, r, c)[k] = std::uint16_t(q[2 * k] << 8 | q[2 * k + 1]);
            px(d, r, c)[3] = 0;
        }
    return d;
}

// Takes the mean squared error over the three colours, leaving out the fourth word, against a peak
// of 65535. An error of about 655 in every sample gives about 40 dB, and equal pictures give
// infinity. b must be at least as large as a.
double psnr(const CDIBRef& a, const CDIBRef& b)
{
    double sum = 0;
    long n = 0;
    for (int r = 0; r < a->GetHeight(); ++r)
        for (int c = 0; c < a->GetWidth(); ++c)
            for (int k = 0; k < 3; ++k, ++n)
                sum += std::pow(double(px(a, r, c)[k]) - double(px(b, r, c)[k]), 2);
    return 10.0 * std::log10(65535.0 * 65535.0 / (sum / double(n)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the first GetDIB, as every picture here is made through this factory.
    pimage::CreateDIBFactory();
    std::vector<int> widths;
    for (int i = 1; i < argc; ++i)
        widths.push_back(std::atoi(argv[i]));
    if (widths.empty())
        widths = {320, 640, 1280};
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/demosaic-quality-XXXXXX"));
    const std::uint32_t rggb = MosaicPatternWord(0, 1, 1, 2);
    for (int w : widths) {
        const int h = w * 3 / 4;
        const CDIBRef picture = testPicture(w, h);
        if (picture.IsEmpty()) {
            std::printf("ffmpeg gave no testsrc2 picture\n");
            break;
        }
        CDIBRef mosaic = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int k = develop::CDemosaik::ColorAt(rggb, r, c);
                std::memset(px(mosaic, r, c), 0, 8);
                // The mosaic pixel keeps one sample, in the channel of its own colour, and the
                // rest stay zero. Colour 3 counts as a second green, so its sample comes from the
                // picture's green.
                px(mosaic, r, c)[k] = px(picture, r, c)[k == 3 ? 1 : k];
            }
        std::printf("\ntestsrc2 %d x %d, RGGB\n", w, h);
        for (int quality : {0, 1, 2}) {
            develop::CDemosaik filter;
            pimage::CDemosaikParams p;
            p.method = int(rggb);
            p.variant = quality;
            // The filter gets a copy because the same mosaic serves the next quality and then the
            // DNG.
            const CDIBRef out = filter.Apply(pimage::GetDIBFactoryHandle()->CopyDIB(mosaic), &p);
            std::printf("  ours, quality %d        %6.2f dB\n", quality, out.IsEmpty() ? 0.0 : psnr(out, picture));
        }
        const QString dng = dir.filePath(QStringLiteral("mosaic.dng"));
        QFile file(dng);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(bench::mosaicDng(mosaic, 2, [&](int r, int c) {
                   const int k = develop::CDemosaik::ColorAt(rggb, r, c);
                   return k == 3 ? 1 : k;
               })) < 0)
            break;
        // Flushes the buffered bytes to disk before dcraw_emu opens the file by name.
        file.close();
        const struct {
            int q;
            const char* name;
        } methods[] = {{0, "bilinear"}, {1, "VNG"}, {3, "AHD"}, {4, "DCB"}, {11, "DHT"}};
        for (const auto& m : methods) {
            // Each method writes to the same name, so a result left from the one before could
            // otherwise be scored as this one's.
            QFile::remove(dng + QStringLiteral(".ppm"));
            QProcess dcraw;
            dcraw.start(QStringLiteral("dcraw_emu"), {"-q", QString::number(m.q), "-o", "0", "-W", "-4", "-r", "1", "1",
                                                      "1", "1", "-g", "1", "1", dng});
            const bool ran = dcraw.waitForFinished(120000) && dcraw.exitCode() == 0;
            const CDIBRef out = ran ? readPpm(dng + QStringLiteral(".ppm"), w, h) : CDIBRef();
            if (out.IsEmpty())
                std::printf("  LibRaw %-8s (-q %2d)  failed\n", m.name, m.q);
            else
                std::printf("  LibRaw %-8s (-q %2d) %6.2f dB\n", m.name, m.q, psnr(out, picture));
        }
    }
    // The pictures are local to the loop above, so their references are gone before the factory
    // is.
    pimage::DestroyDIBFactory();
    return 0;
}
