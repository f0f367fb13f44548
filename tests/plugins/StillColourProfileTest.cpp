// Stills with an embedded colour profile come out of the one picture road
// (LoadImageFile, which the canvas, thumbnails, snapshots and the produce
// all take) in sRGB.  The fixtures store sRGB colours as the values of a
// wider space, with that space's profile embedded, as phones and cameras
// write them.
#include "PluginTestSupport.h"
#include "common/HeicFiles.h"
#include "common/ProfileFixtures.h"
#include "platform/Trace.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>

#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

using fixtures::adobeRgbProfile;
using fixtures::displayP3Profile;
using fixtures::srgbProfile;
using fixtures::storedAs;
using pimage::CDIBRef;

// Named: the test programs build in unity batches.
namespace stillprofiles {


constexpr int kWidth = 192, kHeight = 96;
constexpr QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0);

// What the photo shows, in sRGB: patches of red, green and yellow over a
// field of every hue at falling brightness.
QImage intendedPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            QRgb c;
            if (y < kHeight / 2)
                c = x < 64 ? kRed : x < 128 ? kGreen : qRgb(255, 255, 0);
            else
                c = QColor::fromHsvF(float(x) / kWidth, 0.5f + 0.5f * float(x % 24) / 24,
                                     1.0f - 0.6f * float(y - kHeight / 2) / (kHeight / 2))
                        .rgb();
            image.setPixel(x, y, c);
        }
    return image;
}




bool writeTiff(const QString& path, const QImage& image, const QByteArray& profile)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(profile.size()), profile.constData());
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), std::uint32_t(y), 0) == 1;
    TIFFClose(tif);
    return ok;
}

// The WebP file with the profile put in by libwebp's mux.
bool withWebpProfile(const QString& path, const QByteArray& coded, const QByteArray& profile)
{
    WebPMux* mux = WebPMuxNew();
    const WebPData bitstream{reinterpret_cast<const std::uint8_t*>(coded.constData()), std::size_t(coded.size())};
    const WebPData icc{reinterpret_cast<const std::uint8_t*>(profile.constData()), std::size_t(profile.size())};
    WebPData assembled{};
    const bool ok = WebPMuxSetImage(mux, &bitstream, 1) == WEBP_MUX_OK && WebPMuxSetChunk(mux, "ICCP", &icc, 1) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    QFile out(path);
    const bool written = ok && out.open(QIODevice::WriteOnly) &&
                         out.write(reinterpret_cast<const char*>(assembled.bytes), qint64(assembled.size)) ==
                             qint64(assembled.size);
    WebPDataClear(&assembled);
    return written;
}

// Lossless, opaque, or with alpha 200 everywhere: a page with alpha comes
// as BGRA, whose alpha the conversion keeps.
bool writeLosslessWebp(const QString& path, const QImage& image, const QByteArray& profile, bool alpha)
{
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; alpha && y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            rgba.scanLine(y)[4 * x + 3] = 200;
    std::uint8_t* coded = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(rgba.constBits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()), &coded);
    if (size == 0)
        return false;
    QByteArray file(reinterpret_cast<const char*>(coded), qsizetype(size));
    WebPFree(coded);
    return withWebpProfile(path, file, profile);
}

bool writeWebp(const QString& path, const QImage& image, const QByteArray& profile)
{
    return writeLosslessWebp(path, image, profile, false);
}

bool writeWebpWithAlpha(const QString& path, const QImage& image, const QByteArray& profile)
{
    return writeLosslessWebp(path, image, profile, true);
}

bool writeJpeg(const QString& path, const QImage& image, const QByteArray& profile)
{
    return fixtures::writeJpegWithProfile(path, image, profile);
}

bool writePng(const QString& path, const QImage& image, const QByteArray& profile)
{
    return fixtures::writePngWithProfile(path, image, profile);
}

bool writePng16(const QString& path, const QImage& image, const QByteArray& profile)
{
    return fixtures::writePngWithProfile(path, image, profile, 16);
}

// A profile of some hundred kilobytes, in several APP2 segments.
bool writeJpegWithLargeProfile(const QString& path, const QImage& image, const QByteArray& profile)
{
    return writeJpeg(path, image, fixtures::paddedProfile(profile, 150000));
}

using Writer = std::function<bool(const QString&, const QImage&, const QByteArray&)>;

bool writeHeic(const QString& path, const QImage& image, const QByteArray& profile)
{
    return fixtures::writeHeic(path, image, profile);
}

// Every traced line while it lives.
class TraceLines {
public:
    TraceLines() { platform::setTraceSink(&TraceLines::take); }
    ~TraceLines()
    {
        platform::setTraceSink(nullptr);
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
    }
    QString Joined() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines().join(u'\n');
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void take(const QString& line)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().append(line);
    }
};

struct ProfileHost : PlugInHost {
    ProfileHost() { StartImagePlugIns(*manager); }
    CDIBRef Load(const QString& path, const DecodeRequest& request = DecodeRequest())
    {
        CDIBRef dib;
        EXPECT_TRUE(LoadImageFile(path, &dib, manager.get(), request)) << path.toStdString();
        return dib;
    }
    void IsolateStandardDecoder(bool on)
    {
        Table<ID_PlugIn> decoders;
        manager->GetDecoderPlugIns(decoders);
        for (int i = 0; i < decoders.Count(); ++i)
            if (decoders.At(i)->FileName() == QLatin1String(kStandardDecoderFileName))
                decoders.At(i)->SetIsolated(on);
    }
};

// The mean colour of a block of the decoded picture, in the picture's own
// coordinates scaled to the fixture's.
QRgb meanColour(const CDIBRef& dib, int x0, int y0, int x1, int y1)
{
    const double sx = double(dib->GetWidth()) / kWidth, sy = double(dib->GetHeight()) / kHeight;
    long sum[3] = {}, n = 0;
    for (int y = int(y0 * sy); y < int(y1 * sy); ++y)
        for (int x = int(x0 * sx); x < int(x1 * sx); ++x, ++n) {
            const QRgb c = dibPixel(dib, x, y);
            sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
        }
    n = std::max(1L, n);
    return qRgb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

std::string describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

double psnr(const std::function<QRgb(int, int)>& pixel, const QImage& reference)
{
    double squares = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = pixel(x, y), b = reference.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                squares += double(d) * d;
        }
    const double mse = squares / (3.0 * reference.width() * reference.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(StillColourProfile, SrgbRedAndGreenStoredAsDisplayP3AreDrawnRedAndGreen)
{
    ProfileHost host;
    const QByteArray p3 = displayP3Profile();
    ASSERT_FALSE(p3.isEmpty());
    const QImage stored = storedAs(intendedPicture(), p3);
    // The values a P3 photo stores for sRGB red are far from it: a road that
    // takes them for sRGB draws a paler red.
    ASSERT_GT(colourDistance(stored.pixel(10, 10), kRed), 20);
    struct Case {
        const char* name;
        Writer write;
        int tolerance;      // levels: 8-bit P3 values round, lossy formats move the patch's mean
        int maxWidth = 0;   // a size bound: the thumbnail's decode
        bool isolated = false; // decoded in the decoder's helper process
        int alpha = 0;         // the alpha the page keeps, when it has one
    };
    const Case cases[] = {
        {"p3.jpg", writeJpeg, 6},
        {"thumb.jpg", writeJpeg, 6, 48},
        {"helper.jpg", writeJpeg, 6, 0, true},
        {"p3.heic", writeHeic, 8},
        {"p3.png", writePng, 4},
        {"p3-16.png", writePng16, 4}, // a deep page: 16-bit samples all the way
        {"p3.tif", writeTiff, 4},
        {"p3.webp", writeWebp, 4},
        {"alpha.webp", writeWebpWithAlpha, 4, 0, false, 200},
        {"large-profile.jpg", writeJpegWithLargeProfile, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = host.home.file(c.name);
        if (!c.write(path, stored, p3)) {
            ASSERT_STREQ(c.name, "p3.heic") << "only the HEVC encoder may be missing";
            continue;
        }
        host.IsolateStandardDecoder(c.isolated);
        DecodeRequest request;
        request.maxWidth = c.maxWidth;
        const CDIBRef dib = host.Load(path, request);
        ASSERT_FALSE(dib.IsEmpty());
        if (c.maxWidth) {
            EXPECT_LE(dib->GetWidth(), kWidth / 2);
        }
        const QRgb red = meanColour(dib, 8, 8, 56, 40), green = meanColour(dib, 72, 8, 120, 40);
        EXPECT_LE(colourDistance(red, kRed), c.tolerance) << "red drawn as " << describe(red);
        if (c.alpha) {
            ASSERT_EQ(dib->GetBitCount(), 32);
            EXPECT_EQ(dib->GetRow(dib->GetHeight() - 10)[4 * 10 + 3], c.alpha);
        }
        EXPECT_LE(colourDistance(green, kGreen), c.tolerance) << "green drawn as " << describe(green);
    }
    host.IsolateStandardDecoder(false);
}

// ImageMagick's colour-managed conversion of the same file to sRGB, or a
// null image when there is no ImageMagick.  With sourceProfilePath the
// picture is first given that profile (for files whose embedded one
// ImageMagick does not read).
QImage imageMagickSrgb(const QString& path, const QString& srgbProfilePath, const QString& sourceProfilePath)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return QImage();
    const QString out = path + QStringLiteral(".reference.png");
    QStringList arguments{path};
    if (!sourceProfilePath.isEmpty())
        arguments << QStringLiteral("-profile") << sourceProfilePath;
    arguments << QStringLiteral("-profile") << srgbProfilePath << QStringLiteral("-depth") << QStringLiteral("8")
              << QStringLiteral("PNG24:") + out;
    QProcess p;
    p.start(convert, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

TEST(StillColourProfile, MatchesAColourManagedConversion)
{
    ProfileHost host;
    const auto saved = [&](const char* name, const QByteArray& bytes) {
        const QString path = host.home.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    };
    const QString srgbPath = saved("srgb.icc", srgbProfile());
    const QImage intended = intendedPicture();
    struct Case {
        const char* name;
        Writer write;
        QByteArray profile;
        // ImageMagick 6 takes no profile from a HEIF file: its reference
        // is told the profile the file embeds.
        bool tellImageMagick = false;
    };
    const Case cases[] = {
        {"p3.heic", writeHeic, displayP3Profile(), true},
        {"p3.jpg", writeJpeg, displayP3Profile()},
        {"adobe.jpg", writeJpeg, adobeRgbProfile()},
        {"p3.png", writePng, displayP3Profile()},
        {"adobe.png", writePng, adobeRgbProfile()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = host.home.file(c.name);
        const QImage stored = storedAs(intended, c.profile);
        if (!c.write(path, stored, c.profile)) {
            ASSERT_STREQ(c.name, "p3.heic") << "only the HEVC encoder may be missing";
            continue;
        }
        const QImage reference = imageMagickSrgb(
            path, srgbPath, c.tellImageMagick ? saved("source.icc", c.profile) : QString());
        if (reference.isNull())
            GTEST_SKIP() << "no ImageMagick (scripts/setup.sh installs it)";
        const CDIBRef dib = host.Load(path);
        ASSERT_FALSE(dib.IsEmpty());
        ASSERT_EQ(dib->GetWidth(), reference.width());
        ASSERT_EQ(dib->GetHeight(), reference.height());
        const double db = psnr([&](int x, int y) { return dibPixel(dib, x, y); }, reference);
        EXPECT_GE(db, 35.0);
        // The stored values taken for sRGB are far from the reference: the
        // fixture tells a converted still from one drawn as stored.
        const double asStored = psnr([&](int x, int y) { return stored.pixel(x, y); }, reference);
        EXPECT_LT(asStored, 30.0);
        std::printf("[ %s ] %.1f dB against ImageMagick (%.1f dB drawn as stored)\n", c.name, db, asStored);
    }
}

// Stills that state their colours in numbers, with no profile: an HEIF's
// nclx box (as phones write their P3 photos), a PNG's cHRM and gAMA.  Each
// is drawn as lcms's conversion of what it states; an sRGB statement, or
// an sRGB chunk beside other numbers, keeps the values as stored.
TEST(StillColourProfile, ColoursStatedInNumbersMatchAColourManagedConversion)
{
    ProfileHost host;
    const double p3[8] = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290};
    const double srgb[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
    const double wide[8] = {0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.3457, 0.3585};
    const auto png = [](const double* xy, int gama, bool srgbChunk = false) -> Writer {
        return [=](const QString& path, const QImage& image, const QByteArray&) {
            return fixtures::writePngWithStatedColours(path, image, xy, gama, srgbChunk);
        };
    };
    const auto nclx = [](int primaries, int transfer) -> Writer {
        return [=](const QString& path, const QImage& image, const QByteArray&) {
            return fixtures::writeHeicWithNclx(path, image, primaries, transfer);
        };
    };
    struct Case {
        const char* name;
        Writer write;
        QByteArray meant; // the profile of what the numbers state
        bool heic = false;
        bool keeps = false; // sRGB: the values as stored
    };
    const Case cases[] = {
        // Display P3: its primaries (12), sRGB's curve (13).
        {"p3-nclx.heic", nclx(12, 13), fixtures::statedProfile(p3, 0), true},
        {"bt2020-nclx.heic", nclx(9, 13), fixtures::statedProfile({0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127,
                                                                   0.3290},
                                                                  0),
         true},
        {"srgb-nclx.heic", nclx(1, 13), srgbProfile(), true, true},
        // 45455 is the sRGB chunk's stand-in: sRGB's curve.
        {"p3-chrm.png", png(p3, 45455), fixtures::statedProfile(p3, 0)},
        {"wide-gamut-chrm.png", png(wide, 45455), fixtures::statedProfile(wide, 0)},
        {"mac-gama.png", png(nullptr, 55556), fixtures::statedProfile(srgb, 1.8)},
        {"linear-gama.png", png(nullptr, 100000), fixtures::statedProfile(srgb, 1.0)},
        {"p3-chrm-gamma.png", png(p3, 40000), fixtures::statedProfile(p3, 2.5)},
        {"srgb-chrm.png", png(srgb, 45455), srgbProfile(), false, true},
        {"srgb-chunk.png", png(p3, 55556, true), srgbProfile(), false, true},
    };
    const QImage intended = intendedPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.meant.isEmpty());
        const QString path = host.home.file(c.name);
        const QImage stored = storedAs(intended, c.meant);
        if (!c.write(path, stored, QByteArray())) {
            ASSERT_TRUE(c.heic) << "only the HEVC encoder may be missing";
            continue;
        }
        const QImage reference = fixtures::managedSrgb(stored, c.meant);
        ASSERT_FALSE(reference.isNull());
        const CDIBRef dib = host.Load(path);
        ASSERT_FALSE(dib.IsEmpty());
        ASSERT_EQ(dib->GetWidth(), reference.width());
        ASSERT_EQ(dib->GetHeight(), reference.height());
        const double db = psnr([&](int x, int y) { return dibPixel(dib, x, y); }, reference);
        const double asStored = psnr([&](int x, int y) { return stored.pixel(x, y); }, reference);
        // A lossless file that keeps its values keeps them exactly.
        EXPECT_GE(db, c.keeps && !c.heic ? 99.0 : 35.0);
        if (!c.keeps) {
            EXPECT_LT(asStored, 30.0) << "the fixture does not tell a converted still from one drawn as stored";
        }
        std::printf("[ %s ] %.1f dB against lcms (%.1f dB drawn as stored)\n", c.name, db, asStored);
    }
}

TEST(StillColourProfile, SrgbTaggedAndUntaggedStillsKeepTheirValues)
{
    ProfileHost host;
    const QImage picture = intendedPicture();
    for (const QByteArray& profile : {srgbProfile(), QByteArray()}) {
        SCOPED_TRACE(profile.isEmpty() ? "untagged" : "sRGB");
        const QString path = host.home.file(profile.isEmpty() ? "plain.tif" : "srgb.tif");
        ASSERT_TRUE(writeTiff(path, picture, profile));
        const CDIBRef dib = host.Load(path);
        ASSERT_FALSE(dib.IsEmpty());
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                worst = std::max(worst, colourDistance(dibPixel(dib, x, y), picture.pixel(x, y)));
        EXPECT_EQ(worst, 0);
    }
}

TEST(StillColourProfile, AProfileThatCannotBeUsedLeavesTheStillAsStoredWithAWarning)
{
    ProfileHost host;
    const QImage stored = storedAs(intendedPicture(), displayP3Profile());
    QByteArray truncated = displayP3Profile();
    truncated.truncate(200);
    QByteArray garbage(3000, '\x5a');
    // An ICC header that claims a colour profile, then nothing of one.
    QByteArray hollow = displayP3Profile().left(128);
    hollow.append(QByteArray(4, '\xff')); // a tag count no file holds
    const QByteArray oversized(int(kMaxColourProfileBytes) + 4096, '\x11');
    struct Case {
        const char* name;
        QByteArray profile;
        const char* says; // in the warning
    };
    const Case cases[] = {
        {"truncated.jpg", truncated, "colour profile"},
        {"garbage.jpg", garbage, "colour profile"},
        {"hollow.jpg", hollow, "colour profile"},
        {"oversized.jpg", oversized, "above the bound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = host.home.file(c.name);
        ASSERT_TRUE(writeJpeg(path, stored, c.profile));
        TraceLines traces;
        const CDIBRef dib = host.Load(path);
        ASSERT_FALSE(dib.IsEmpty());
        // Drawn with the values it stores.
        const QRgb red = meanColour(dib, 8, 8, 56, 40);
        EXPECT_LE(colourDistance(red, stored.pixel(10, 10)), 4) << describe(red);
        const QString log = traces.Joined();
        EXPECT_TRUE(log.contains(QStringLiteral("drawn with its stored colours")) && log.contains(QLatin1String(c.says)) &&
                    log.contains(QLatin1String(c.name)))
            << log.toStdString();
    }
}

} // namespace stillprofiles
