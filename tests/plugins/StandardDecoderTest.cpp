/*
 * Tests image loading from a file on disk to the decoded pixels, with the standard plug-ins
 * started as the editor starts them. The decoding tests create a host, write fixture files into
 * its home folder, decode them through LoadImageFile or an IImage, and compare the result with the
 * picture the fixture was made from. Lossless formats must match exactly, while lossy ones are
 * sampled at block centres or compared by PSNR. The pixel helpers take y from the top and turn it
 * into the DIB's bottom-up row number. Other tests cover saving, fitting into a box, damaged files
 * and the choice of a decoder.
 */
#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "common/PhotoFixtures.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "plugins/PlugIn.h"
#include "core/CCommandLineManager.h"

#include <QBuffer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <tiffio.h>

using fixtures::TiffPage;
using pimage::CDIBRef;

namespace {

// The editor's start: our plug-ins from the folder beside the program.
struct StandardPlugIns : PlugInHost {
    // The base class is built first, so the manager already exists when the plug-ins are started
    // on it.
    StandardPlugIns() { StartImagePlugIns(*manager); }
    // A failure here is recorded but does not end the test, because an ASSERT cannot be used in a
    // function that returns a value. Callers that go on to read pixels should check for an empty
    // result first.
    CDIBRef Load(const QString& path)
    {
        CDIBRef dib;
        EXPECT_TRUE(LoadImageFile(path, &dib, manager.get())) << path.toStdString();
        return dib;
    }
};

// Raw samples of a deep image, y from the top.
std::uint16_t sample16(const CDIBRef& dib, int x, int y, int channel)
{
    // The bit count gives the number of 16-bit channels: 16 is one, 48 three and 64 four.
    const int channels = dib->GetBitCount() / 16;
    std::uint16_t v;
    // Row 0 of the DIB is the bottom one, so the top line of a 17-row image is row 16. With four
    // channels, channel 2 of pixel 3 lies at byte 2 * (3 * 4 + 2) = 28. Copying the bytes avoids
    // reading a 16-bit value through a byte pointer.
    std::memcpy(&v, dib->GetRow(dib->GetHeight() - 1 - y) + 2 * (x * channels + channel), 2);
    return v;
}

// Works for 32-bit images only: it takes four bytes per pixel, with alpha as the last.
std::uint8_t alpha8(const CDIBRef& dib, int x, int y)
{
    return dib->GetRow(dib->GetHeight() - 1 - y)[4 * x + 3];
}

// The largest difference among red, green and blue: (10, 20, 30) against (12, 20, 25) gives 5.
// Alpha is left out, so a test that cares about it has to compare it separately.
int maxDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Compares every pixel with the source, within a tolerance; writes the
// decoded picture beside the test's output when they differ.
void expectPixels(const CDIBRef& dib, const QImage& source, int tolerance, const QString& label)
{
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_FALSE(dib.IsEmpty()) << label.toStdString();
    ASSERT_EQ(dib->GetWidth(), source.width()) << label.toStdString();
    ASSERT_EQ(dib->GetHeight(), source.height()) << label.toStdString();
    // Only the worst difference is kept and checked once at the end, so a wrong picture gives one
    // failure message instead of one per pixel.
    int worst = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            worst = std::max(worst, maxDifference(dibPixel(dib, x, y), source.pixel(x, y)));
    EXPECT_LE(worst, tolerance) << label.toStdString();
}

// The format is the one the source picture has when it is saved, and bits is the depth expected
// back, which can differ: a mono PNG is expected at 8 bits, a mono BMP at 1.
struct QtCase {
    const char* name;
    QImage::Format format;
    const char* writer;
    int bits;     // of the decoded image
    int tolerance;
};

// A picture named on the command line is taken when a decoder reads its
// kind: the command line is sorted before the decoders load, so its list
// must hold every extension they declare.
TEST(StandardDecoder, EveryExtensionTheDecodersReadIsTakenFromTheCommandLine)
{
    StandardPlugIns host;
    int seen = 0;
    for (PlugIn* p : host.manager->SortedList(PlugInKind::Decoder)) {
        const auto info = p->Info();
        // A plug-in that gives no info has no extensions to check.
        if (!info)
            continue;
        for (const FormatEntryCopy& format : info->formats)
            for (const std::string& extension : format.extensions) {
                ++seen;
                // An EXPECT lets the loop go on, so one run lists every extension that is missing.
                EXPECT_TRUE(IsSupportedMediaExtension(QString::fromStdString(extension)))
                    << extension << " of " << format.description;
            }
    }
    // Without this the test would pass with no checks at all if no decoder had loaded.
    EXPECT_GT(seen, 0);
}

// Qt writes the files, so the decoder is checked against an independent encoder. All the cases are
// lossless and have a tolerance of 0.
TEST(StandardDecoder, ReadsWhatQtWritesInEveryDepth)
{
    StandardPlugIns host;
    const QtCase cases[] = {
        {"mono.png", QImage::Format_Mono, "PNG", 8, 0},
        {"grey.png", QImage::Format_Grayscale8, "PNG", 8, 0},
        {"palette.png", QImage::Format_Indexed8, "PNG", 8, 0},
        {"rgb.png", QImage::Format_RGB32, "PNG", 24, 0},
        {"rgba.png", QImage::Format_ARGB32, "PNG", 32, 0},
        {"grey16.png", QImage::Format_Grayscale16, "PNG", 16, 0},
        {"rgba16.png", QImage::Format_RGBA64, "PNG", 64, 0},
        {"rgb24.bmp", QImage::Format_RGB32, "BMP", 24, 0},
        {"palette.bmp", QImage::Format_Indexed8, "BMP", 8, 0},
        {"mono.bmp", QImage::Format_Mono, "BMP", 1, 0},
    };
    for (const QtCase& c : cases) {
        // The odd width shows up mistakes in row length: 23 pixels of 24 bits take 69 bytes, which
        // a BMP pads to 72, and 23 pixels of 1 bit end in the middle of a byte.
        const QImage source = fixtures::pattern(23, 17, c.format);
        const QString path = host.home.file(c.name);
        ASSERT_TRUE(source.save(path, c.writer)) << c.name;
        const CDIBRef dib = host.Load(path);
        ASSERT_FALSE(dib.IsEmpty()) << c.name;
        EXPECT_EQ(dib->GetBitCount(), c.bits) << c.name;
        // The deep images are compared at full 16-bit precision, because QImage::pixel gives only
        // 8 bits per channel and would hide an error in the low byte.
        if (c.bits == 16) {
            int worst = 0;
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x)
                    worst = std::max(worst, std::abs(int(sample16(dib, x, y, 0)) -
                                                     int(reinterpret_cast<const std::uint16_t*>(source.constScanLine(y))[x])));
            EXPECT_EQ(worst, 0) << c.name;
            EXPECT_EQ(dib->GetPixelFormat(), pimage::PF_GREY16);
        } else if (c.bits == 64) {
            int worst = 0;
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x) {
                    const QRgba64 p = source.pixelColor(x, y).rgba64();
                    // The deep DIB is expected to hold its channels in the order red, green, blue,
                    // alpha, so the channel number indexes both sides.
                    const int expected[4] = {p.red(), p.green(), p.blue(), p.alpha()};
                    for (int ch = 0; ch < 4; ++ch)
                        worst = std::max(worst, std::abs(int(sample16(dib, x, y, ch)) - expected[ch]));
                }
            EXPECT_EQ(worst, 0) << c.name;
        } else {
            expectPixels(dib, source, c.tolerance, c.name);
        }
        // expectPixels has compared the colours only, so alpha gets a pass of its own.
        if (c.bits == 32) {
            int worst = 0;
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x)
                    worst = std::max(worst, std::abs(int(alpha8(dib, x, y)) - qAlpha(source.pixel(x, y))));
            EXPECT_EQ(worst, 0) << c.name;
        }
    }
}

TEST(StandardDecoder, ReadsJpegWithinTheLossAndTurnsByExif)
{
    StandardPlugIns host;
    // The picture is checked at the centres of its four blocks, (8, 4), (24, 4), (8, 12) and (24,
    // 12), away from the edges where JPEG blurs one colour into the next.
    const QImage colour = fixtures::blocks(32, 16);
    QByteArray jpeg;
    {
        // The inner scope closes the buffer before its bytes are used.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(colour.save(&buffer, "JPG", 100));
    }
    const QString plain = host.home.file("plain.jpg");
    ASSERT_TRUE(writeTestFile(plain, jpeg));
    CDIBRef dib = host.Load(plain);
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib->GetBitCount(), 24);
    // Block centres survive the compression.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
            EXPECT_LE(maxDifference(dibPixel(dib, 8 + 16 * bx, 4 + 8 * by), colour.pixel(8 + 16 * bx, 4 + 8 * by)), 12);

    const QString grey = host.home.file("grey.jpeg");
    ASSERT_TRUE(colour.convertToFormat(QImage::Format_Grayscale8).save(grey, "JPG", 100));
    dib = host.Load(grey);
    ASSERT_FALSE(dib.IsEmpty());
    // A grey JPEG has to stay at one channel and not be widened to 24 bits.
    EXPECT_EQ(dib->GetBitCount(), 8);
    EXPECT_TRUE(dib->IsGreyscale());

    // Orientation 6: the stored picture is turned a quarter clockwise.
    const QString turned = host.home.file("turned.JPG");
    // The same compressed bytes are used again, so only the orientation differs from the plain
    // file.
    ASSERT_TRUE(writeTestFile(turned, JpegWithExifOrientation(jpeg, 6)));
    auto image = std::make_shared<IImage>(turned, 0, host.manager.get());
    // The page size is asked for before the decode and must already be that of the turned picture,
    // 16 x 32 for a stored 32 x 16.
    EXPECT_EQ(image->GetPageWidth(), 16);
    EXPECT_EQ(image->GetPageHeight(), 32);
    ASSERT_TRUE(DecodeImageToDib(image, &dib));
    EXPECT_EQ(image->GetPage(-1)->autoRotated, 1);
    ASSERT_EQ(dib->GetWidth(), 16);
    ASSERT_EQ(dib->GetHeight(), 32);
    const struct {
        int sx, sy;
    } points[] = {{8, 4}, {24, 4}, {8, 12}, {24, 12}};
    // A clockwise quarter turn takes the stored point (sx, sy) to (height - 1 - sy, sx). With a
    // height of 16, the point (8, 4) is found at (11, 8).
    for (const auto& p : points)
        EXPECT_LE(maxDifference(dibPixel(dib, 16 - 1 - p.sy, p.sx), colour.pixel(p.sx, p.sy)), 12) << p.sx << "," << p.sy;
}

// A decode asked for a small picture (a thumbnail) costs a small picture:
// the JPEG is reduced while it decodes, never decoded whole first, it is
// still no smaller than asked, and it shows the same photo as the whole
// decode reduced to that size.  The page keeps the photo's own size.
TEST(StandardDecoder, JpegAskedForLessDecodesReducedAndTheSame)
{
    StandardPlugIns host;
    // The bounds apply to the page as shown, after any turn, and 0 means no bound. The reduced
    // flag says whether the decoder is expected to return fewer pixels than the page has.
    const struct Case {
        int width, height, orientation, boundW, boundH;
        bool reduced;
    } cases[] = {
        {1600, 1200, 1, 120, 70, true}, // an eighth, the bin's thumbnail box
        {1601, 899, 1, 400, 400, true}, // odd sides: a quarter at most
        {1600, 1200, 6, 120, 70, true}, // turned: the bound is of the page as shown
        {1600, 1200, 1, 1000, 1000, false}, // no reduction fits: the whole page
        {1600, 1200, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " o"
                                  + std::to_string(c.orientation) + " in " + std::to_string(c.boundW) + "x"
                                  + std::to_string(c.boundH);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(PhotoLike(QSize(c.width, c.height)).save(&buffer, "JPG", 90));
        const QString path = host.home.file(QStringLiteral("photo%1x%2o%3.jpg").arg(c.width).arg(c.height).arg(c.orientation));
        // Orientation 1 uses the JPEG as Qt wrote it, with no EXIF orientation added.
        ASSERT_TRUE(writeTestFile(path, c.orientation == 1 ? jpeg : JpegWithExifOrientation(jpeg, c.orientation)));
        // EXIF orientations 5 to 8 swap width and height, and 1 to 4 keep them.
        const bool turned = c.orientation >= 5;
        const int pageW = turned ? c.height : c.width, pageH = turned ? c.width : c.height;

        // The full decode has an IImage of its own, so the bounded decode below cannot start from
        // a page that is already decoded.
        auto whole = std::make_shared<IImage>(path, 0, host.manager.get());
        CDIBRef full;
        ASSERT_TRUE(DecodeImageToDib(whole, &full)) << label;
        ASSERT_EQ(full->GetWidth(), pageW) << label;

        auto image = std::make_shared<IImage>(path, 0, host.manager.get());
        DecodeRequest request;
        request.maxWidth = c.boundW;
        request.maxHeight = c.boundH;
        CDIBRef small;
        ASSERT_TRUE(DecodeImageToDib(image, &small, request)) << label;
        EXPECT_EQ(image->GetPageWidth(), pageW) << label;
        EXPECT_EQ(image->GetPageHeight(), pageH) << label;
        // The size the picture would have when fitted into the box. For 1600 x 1200 in 120 x 70
        // the height decides: 1600 * 70 / 1200 is 93, so the target is 93 x 70 and the decode may
        // not come out smaller.
        const QSize target = FitSizeWithin(c.boundW, c.boundH, pageW, pageH);
        EXPECT_GE(small->GetWidth(), target.width()) << label;
        EXPECT_GE(small->GetHeight(), target.height()) << label;
        if (c.reduced) {
            // A quarter of the page's pixels at most, so at least a half on each side. For 1601 x
            // 899 even a half is too large once its sides are rounded up: 801 x 450 times 4 is
            // 1441800, over the page's 1439299.
            EXPECT_LE(4 * std::int64_t(small->GetWidth()) * small->GetHeight(), std::int64_t(pageW) * pageH) << label;
        } else {
            // A box of 1000 x 1000 needs 1000 x 750, and even a half, 800 x 600, would fall short
            // of that, so the whole page must come back.
            EXPECT_EQ(small->GetWidth(), pageW) << label;
            EXPECT_EQ(small->GetHeight(), pageH) << label;
        }
        // Both decodes are brought to the same size, so they can be compared pixel by pixel. The
        // limit of 30 dB leaves room for the different ways of scaling.
        const CDIBRef a = ReduceDIB(full, target, false), b = ReduceDIB(small, target, false);
        ASSERT_FALSE(a.IsEmpty()) << label;
        ASSERT_FALSE(b.IsEmpty()) << label;
        ASSERT_EQ(a->GetSize(), b->GetSize()) << label;
        EXPECT_GE(PicturePsnr(a, b), 30.0) << label;
    }
}

TEST(StandardDecoder, ReadsTiffOfEveryDepthAndPages)
{
    StandardPlugIns host;
    // The fields are width, height, samples per pixel, bits per sample and photometric. A width of
    // 13 makes the 1-bit rows end inside a byte.
    const std::vector<TiffPage> kinds = {
        {13, 9, 1, 1, PHOTOMETRIC_MINISBLACK}, {13, 9, 1, 8, PHOTOMETRIC_MINISBLACK}, {13, 9, 1, 8, PHOTOMETRIC_PALETTE},
        {13, 9, 3, 8, PHOTOMETRIC_RGB},        {13, 9, 4, 8, PHOTOMETRIC_RGB},        {13, 9, 1, 16, PHOTOMETRIC_MINISBLACK},
        {13, 9, 3, 16, PHOTOMETRIC_RGB},       {13, 9, 4, 16, PHOTOMETRIC_RGB},
    };
    for (size_t k = 0; k < kinds.size(); ++k) {
        const TiffPage& page = kinds[k];
        const QString path = host.home.file(QStringLiteral("kind%1.tif").arg(k));
        // Three pages of the same kind, each with its own content.
        ASSERT_TRUE(fixtures::writeTiff(path, {page, page, page}));
        auto image = std::make_shared<IImage>(path, 0, host.manager.get());
        EXPECT_EQ(image->GetPageCount(), 3) << k;
        // The page's bit depth is that of the file, samples times bits: three samples of 16 bits
        // give 48.
        EXPECT_EQ(image->GetPageBitDepth(), page.samples * page.bits) << k;
        for (int p = 0; p < 3; ++p) {
            // The page must be chosen before the decode. Since the expected samples depend on p,
            // decoding the wrong page shows up as a difference.
            image->SetCurrentPage(p);
            CDIBRef dib;
            ASSERT_TRUE(DecodeImageToDib(image, &dib)) << k << " page " << p;
            ASSERT_EQ(dib->GetWidth(), page.width);
            int worst = 0;
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < page.width; ++x) {
                    for (int s = 0; s < page.samples; ++s) {
                        const int want = int(fixtures::tiffSample(page, p, x, y, s));
                        int got;
                        // The 16-bit test comes first because dibPixel gives 8-bit colours, which
                        // are too coarse for these samples.
                        if (page.bits == 16) {
                            got = sample16(dib, x, y, s);
                        } else if (page.bits == 1) {
                            // With MINISBLACK a set bit is white, so 255 stands for 1 and any
                            // other value for 0.
                            got = qRed(dibPixel(dib, x, y)) == 255 ? 1 : 0;
                        } else if (page.photometric == PHOTOMETRIC_PALETTE) {
                            const QRgb c = dibPixel(dib, x, y);
                            // The expected colour follows from the index: 10 gives 370 & 255 =
                            // 114, 910 & 255 = 142 and 130. If any channel differs, got becomes
                            // -1, which never equals an index and so always counts as an error.
                            got = qRed(c) == ((want * 37) & 255) && qGreen(c) == ((want * 91) & 255) &&
                                          qBlue(c) == ((want * 13) & 255)
                                      ? want
                                      : -1;
                        } else if (page.samples == 1) {
                            got = qRed(dibPixel(dib, x, y));
                        } else if (s < 3) {
                            const QRgb c = dibPixel(dib, x, y);
                            got = s == 0 ? qRed(c) : s == 1 ? qGreen(c) : qBlue(c);
                        } else {
                            // Only the fourth sample of an 8-bit RGB page with alpha gets here.
                            got = alpha8(dib, x, y);
                        }
                        worst = std::max(worst, std::abs(got - want));
                    }
                }
            EXPECT_EQ(worst, 0) << "kind " << k << " page " << p;
        }
    }
}

TEST(StandardDecoder, ProgressiveTiffInBands)
{
    StandardPlugIns host;
    // With 250 rows read in bands of 100, two calls leave rows to do and the third finishes with
    // the last 50.
    const TiffPage page{20, 250, 3, 8, PHOTOMETRIC_RGB};
    const QString path = host.home.file("tall.tiff");
    ASSERT_TRUE(fixtures::writeTiff(path, {page}));
    auto image = std::make_shared<IImage>(path, 0, host.manager.get());
    ASSERT_TRUE(image->BeginProgressiveDecode(DecodeRequest()));
    EXPECT_FALSE(image->BeginProgressiveDecode(DecodeRequest())); // one at a time
    EXPECT_FALSE(image->DecodeRows(100));
    // The page does not count as decoded while its rows are still coming in.
    EXPECT_FALSE(image->HasPageData());
    EXPECT_FALSE(image->DecodeRows(100));
    EXPECT_TRUE(image->DecodeRows(100));
    EXPECT_EQ(image->EndProgressiveDecode(true), 1);
    EXPECT_TRUE(image->HasPageData());
    const CDIBRef dib = image->GetPageDIB();
    ASSERT_FALSE(dib.IsEmpty());
    int worst = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const QRgb c = dibPixel(dib, x, y);
            // Sample 0 is held against red and sample 2 against blue, so exchanged channels would
            // show.
            worst = std::max({worst, std::abs(qRed(c) - int(fixtures::tiffSample(page, 0, x, y, 0))),
                              std::abs(qBlue(c) - int(fixtures::tiffSample(page, 0, x, y, 2)))});
        }
    EXPECT_EQ(worst, 0);

    // Ended early: the rows so far stay, the page is not complete.
    auto partial = std::make_shared<IImage>(path, 0, host.manager.get());
    ASSERT_TRUE(partial->BeginProgressiveDecode(DecodeRequest()));
    // One band of 100 out of 250 rows, so the decode is ended before the page is complete.
    partial->DecodeRows(100);
    partial->EndProgressiveDecode(true);
    EXPECT_FALSE(partial->HasPageData());
    EXPECT_FALSE(partial->GetPageDIB().IsEmpty());

    // Reduced while it streams.
    DecodeRequest small;
    // Only the width is bounded. Going from 20 to 5 is a reduction by 4, and 250 / 4 = 62.5 gives
    // the 63 rows expected below.
    small.maxWidth = 5;
    auto reduced = std::make_shared<IImage>(path, 0, host.manager.get());
    ASSERT_TRUE(reduced->BeginProgressiveDecode(small));
    // Three bands of 100 are enough for all 250 rows.
    for (int i = 0; i < 3; ++i)
        reduced->DecodeRows(100);
    reduced->EndProgressiveDecode(true);
    EXPECT_TRUE(reduced->HasPageData());
    const CDIBRef r = reduced->GetPageDIB();
    ASSERT_FALSE(r.IsEmpty());
    EXPECT_EQ(r->GetWidth(), 5);
    EXPECT_EQ(r->GetHeight(), 63);
    EXPECT_EQ(r->GetBitCount(), 24);
}

TEST(StandardDecoder, ReadsWebpGifAndHeic)
{
    StandardPlugIns host;
    const QImage rgba = fixtures::pattern(19, 11, QImage::Format_ARGB32);
    const QString webp = host.home.file("a.webp");
    ASSERT_TRUE(fixtures::writeWebpLossless(webp, rgba));
    CDIBRef dib = host.Load(webp);
    // Lossless WebP has to give back the exact colours; alpha is not compared here.
    expectPixels(dib, rgba, 0, "webp");

    const QString gif = host.home.file("frames.gif");
    ASSERT_TRUE(fixtures::writeGif(gif, 9, 7, 2));
    auto image = std::make_shared<IImage>(gif, 0, host.manager.get());
    EXPECT_EQ(image->GetPageCount(), 2);
    for (int frame = 0; frame < 2; ++frame) {
        // Each frame of the GIF is a page of its own, and the expected colours depend on the frame
        // number.
        image->SetCurrentPage(frame);
        ASSERT_TRUE(DecodeImageToDib(image, &dib));
        int worst = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                worst = std::max(worst, maxDifference(dibPixel(dib, x, y), fixtures::gifColour(fixtures::gifIndex(x, y, frame))));
        EXPECT_EQ(worst, 0) << frame;
    }

    const QImage colour = fixtures::blocks(64, 64);
    const QString heic = host.home.file("a.heic");
    // Writing HEIC needs an HEVC encoder, which libheif may not have. The skip leaves the test at
    // once, so the HEIC part comes last, after the WebP and GIF checks have run.
    if (!fixtures::writeHeic(heic, colour))
        GTEST_SKIP() << "no HEVC encoder for the fixture";
    dib = host.Load(heic);
    ASSERT_FALSE(dib.IsEmpty());
    ASSERT_EQ(dib->GetWidth(), 64);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
            EXPECT_LE(maxDifference(dibPixel(dib, 16 + 32 * bx, 16 + 32 * by), colour.pixel(16 + 32 * bx, 16 + 32 * by)), 16);
}

// An HEIC asked for a small picture (a thumbnail) hands the host a small
// one: libheif decodes the whole page, the plug-in reduces it while it
// copies it out, no smaller than asked, showing the same picture as the
// whole decode reduced to that size.
TEST(StandardDecoder, HeicAskedForLessComesReducedAndTheSame)
{
    StandardPlugIns host;
    // The factor is the exact reduction expected on each side, with 1 for the whole page. In the
    // first case a sixteenth, 50 x 38, would still cover the target, so the case also pins an
    // eighth as the strongest reduction. In the second a quarter would be 201 wide, below the 250
    // asked for, which leaves a half.
    const struct Case {
        int width, height, boundW, boundH, factor;
    } cases[] = {
        {800, 600, 60, 35, 8},    // an eighth, the bin's thumbnail box
        {802, 450, 250, 250, 2},  // sides no reduction divides: a half at most
        {800, 600, 500, 500, 1},  // no reduction fits: the whole page
        {800, 600, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " in "
                                  + std::to_string(c.boundW) + "x" + std::to_string(c.boundH);
        const QString path = host.home.file(QStringLiteral("photo%1x%2.heic").arg(c.width).arg(c.height));
        if (!fixtures::writeHeic(path, PhotoLike(QSize(c.width, c.height))))
            GTEST_SKIP() << "no HEVC encoder for the fixture";

        auto whole = std::make_shared<IImage>(path, 0, host.manager.get());
        CDIBRef full;
        ASSERT_TRUE(DecodeImageToDib(whole, &full)) << label;
        ASSERT_EQ(full->GetWidth(), c.width) << label;

        auto image = std::make_shared<IImage>(path, 0, host.manager.get());
        DecodeRequest request;
        request.maxWidth = c.boundW;
        request.maxHeight = c.boundH;
        CDIBRef small;
        ASSERT_TRUE(DecodeImageToDib(image, &small, request)) << label;
        // The page must go on reporting the photo's own size although the DIB is smaller.
        EXPECT_EQ(image->GetPageWidth(), c.width) << label;
        EXPECT_EQ(image->GetPageHeight(), c.height) << label;
        // The sides are divided by the factor and rounded up: 800 x 600 by 8 is 100 x 75, and 802
        // x 450 by 2 is 401 x 225.
        EXPECT_EQ(small->GetWidth(), (c.width + c.factor - 1) / c.factor) << label;
        EXPECT_EQ(small->GetHeight(), (c.height + c.factor - 1) / c.factor) << label;
        const QSize target = FitSizeWithin(c.boundW, c.boundH, c.width, c.height);
        // Reducing both pictures to the target makes their sizes equal, which the PSNR comparison
        // relies on.
        const CDIBRef a = ReduceDIB(full, target, false), b = ReduceDIB(small, target, false);
        ASSERT_FALSE(a.IsEmpty()) << label;
        ASSERT_FALSE(b.IsEmpty()) << label;
        ASSERT_EQ(a->GetSize(), b->GetSize()) << label;
        EXPECT_GE(PicturePsnr(a, b), 30.0) << label;
    }
}

TEST(StandardDecoder, DamagedFilesFailCleanly)
{
    StandardPlugIns host;
    std::vector<std::pair<QString, QByteArray>> files;
    // A fixture that was not written cannot be opened and is left out of the list, which the count
    // of six below then reports.
    auto add = [&](const QString& name) {
        QFile f(host.home.file(name));
        if (f.open(QIODevice::ReadOnly))
            files.emplace_back(name, f.readAll());
    };
    fixtures::pattern(40, 30, QImage::Format_RGB32).save(host.home.file("a.png"), "PNG");
    fixtures::pattern(40, 30, QImage::Format_RGB32).save(host.home.file("a.jpg"), "JPG");
    fixtures::pattern(40, 30, QImage::Format_Indexed8).save(host.home.file("a.bmp"), "BMP");
    // Two pages of different depth, so a cut can also fall in the second page or its directory.
    fixtures::writeTiff(host.home.file("a.tif"), {{40, 30, 3, 8, PHOTOMETRIC_RGB}, {40, 30, 1, 16, PHOTOMETRIC_MINISBLACK}});
    fixtures::writeWebpLossless(host.home.file("a.webp"), fixtures::pattern(40, 30, QImage::Format_ARGB32));
    fixtures::writeGif(host.home.file("a.gif"), 40, 30, 3);
    for (const char* n : {"a.png", "a.jpg", "a.bmp", "a.tif", "a.webp", "a.gif"})
        add(n);
    ASSERT_EQ(files.size(), 6u);
    for (const auto& [name, bytes] : files) {
        const QString ext = QFileInfo(name).suffix();
        // The damage is a cut after a third, after two thirds and after 12 bytes, then an empty
        // file, and last a valid start of 40 bytes followed by 200 bytes of 0xFF. The order
        // matters: index 3 is the empty file that is opened again by name at the end.
        const QByteArray variants[] = {
            bytes.left(bytes.size() / 3), bytes.left(bytes.size() * 2 / 3), bytes.left(12), QByteArray(),
            bytes.left(40) + QByteArray(200, '\xFF'),
        };
        int i = 0;
        for (const QByteArray& v : variants) {
            const QString path = host.home.file(QStringLiteral("broken%1.%2").arg(i++).arg(ext));
            ASSERT_TRUE(writeTestFile(path, v));
            CDIBRef dib;
            LoadImageFile(path, &dib, host.manager.get()); // either result, never a crash
            auto image = std::make_shared<IImage>(path, 0, host.manager.get());
            // Asking for the page size without a decode takes the broken file through the
            // information path as well.
            image->GetPageWidth();
        }
    }
    // An empty file cannot be opened at all.
    IImage empty(host.home.file("broken3.png"), 0, host.manager.get());
    // A source that fails to open reports a width of 0, and the reason is kept in LastError.
    EXPECT_EQ(empty.GetPageWidth(), 0);
    EXPECT_EQ(empty.LastError(), kImageSourceFailed);
}

TEST(ImageLoading, RefusesPdfAndUnknownNamesAndSavesThroughTheEncoder)
{
    StandardPlugIns host;
    // These paths need not exist, as the answer comes from the extension, and the capitals in PDF
    // and JPEG show that case does not matter.
    EXPECT_FALSE(IsSupportedImageFile("/x/paper.PDF", host.manager.get()));
    EXPECT_FALSE(IsSupportedImageFile("/x/notes.txt", host.manager.get()));
    EXPECT_TRUE(IsSupportedImageFile("/x/photo.JPEG", host.manager.get()));

    const QImage source = fixtures::pattern(21, 13, QImage::Format_RGB32);
    const QString png = host.home.file("source.png");
    ASSERT_TRUE(source.save(png, "PNG"));
    const CDIBRef dib = host.Load(png);
    QString error;
    const QString saved = host.home.file("saved.png");
    ASSERT_TRUE(SaveImageFile(saved, dib, "PNG", 0, &error, host.manager.get())) << error.toStdString();
    // PNG is lossless, so the saved file read back must equal the source exactly.
    expectPixels(host.Load(saved), source, 0, "saved png");
    const QString jpeg = host.home.file("saved.jpg");
    ASSERT_TRUE(SaveImageFile(jpeg, dib, "JPG", 95, &error, host.manager.get())) << error.toStdString();
    // JPEG changes the colours, so only the size of the saved picture is checked, and Qt reads it
    // as an independent decoder.
    EXPECT_EQ(QImage(jpeg).size(), QSize(21, 13));
    EXPECT_FALSE(SaveImageFile(host.home.file("x.gif"), dib, "GIF", 0, &error, host.manager.get()));

    // Fitting into a box.
    struct FitCase {
        QSize image, box, expected;
        bool same;
    };
    // A picture smaller than the box comes back as the very same DIB. One of exactly the box size
    // still gets a new one. For 1000 x 10 the width decides: scaling by 0.12 turns the 10 rows
    // into 1.2, so 1.
    const FitCase fits[] = {{{119, 69}, {120, 70}, {120, 70}, true},
                            {{120, 70}, {120, 70}, {120, 70}, false},
                            {{1000, 10}, {120, 70}, {120, 1}, false}};
    for (const FitCase& f : fits) {
        const CDIBRef in = pimage::GetDIBFactoryHandle()->GetDIB(f.image.width(), f.image.height(), 24);
        CDIBRef out;
        QSize size = f.box;
        // The size goes in as the box and comes back as the fitted size, which is checked below
        // only when a new DIB was made.
        ASSERT_TRUE(FitDibToSize(in, &out, &size));
        EXPECT_EQ(out == in, f.same);
        EXPECT_EQ(out->GetSize(), f.same ? f.image : f.expected);
        if (!f.same) {
            EXPECT_EQ(size, f.expected);
        }
    }
    // A picture with alpha keeps it when it is fitted.
    const QString translucent = host.home.file("translucent.png");
    QImage half(40, 20, QImage::Format_ARGB32);
    // One even colour at half alpha, so scaling should leave the alpha the same wherever it is
    // read.
    half.fill(qRgba(200, 100, 50, 128));
    ASSERT_TRUE(half.save(translucent, "PNG"));
    const CDIBRef loaded = host.Load(translucent);
    ASSERT_EQ(loaded->GetPixelFormat(), pimage::PF_BGRA32);
    CDIBRef fitted;
    QSize box(20, 20);
    ASSERT_TRUE(FitDibToSize(loaded, &fitted, &box));
    // The box was overwritten with the fitted size: 40 x 20 in 20 x 20 is halved to 20 x 10.
    EXPECT_EQ(box, QSize(20, 10));
    ASSERT_EQ(fitted->GetPixelFormat(), pimage::PF_BGRA32);
    // Reads the middle of the fitted picture; the margin of 2 allows for rounding in the scaling.
    EXPECT_NEAR(alpha8(fitted, 10, 5), 128, 2);
}

TEST(ImageLoading, FitSizeWithinNeverEnlarges)
{
    // A box of 0 x 0 sets no limit. In the next two lines the tighter side decides: the height for
    // 640 x 480, where 640 * 70 / 480 gives 93, and the width for 1000 x 10. The last picture
    // already fits and keeps its size.
    EXPECT_EQ(FitSizeWithin(0, 0, 640, 480), QSize(640, 480));
    EXPECT_EQ(FitSizeWithin(120, 70, 640, 480), QSize(93, 70));
    EXPECT_EQ(FitSizeWithin(120, 70, 1000, 10), QSize(120, 1));
    EXPECT_EQ(FitSizeWithin(120, 70, 10, 10), QSize(10, 10));
}

} // namespace

namespace {

TEST(DecoderLookup, UnnamedDataAndIgnoredExtensions)
{
    StandardPlugIns host;
    const QString png = host.home.file("picture.png");
    ASSERT_TRUE(fixtures::pattern(5, 4, QImage::Format_RGB32).save(png, "PNG"));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The braces set every field to zero, so the request carries no name and only the data pointer
    // and size are filled in.
    ImageOpenRecord request{};
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    // No name: every loaded decoder is asked, the standard one accepts.
    std::uint64_t handle = 0;
    ID_PlugIn* d = host.manager->OpenImage(request, nullptr, &handle, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FileName(), kStandardDecoderFileName);
    EXPECT_NE(handle, 0u);
    // The handle came straight from the manager and not through an IImage, so the test closes it
    // itself, while the bytes it was opened on are still alive.
    d->CloseImage(handle);

    // A PNG under a name no decoder lists: only read when extensions are ignored.
    const QString odd = host.home.file("picture.data");
    ASSERT_TRUE(writeTestFile(odd, bytes));
    CDIBRef dib;
    // The refusal is checked before the switch is set, which shows that the name alone kept the
    // valid PNG from being read.
    EXPECT_FALSE(LoadImageFile(odd, &dib, host.manager.get()));
    host.manager->SetIgnoreFileExtensionForTests(true);
    EXPECT_TRUE(LoadImageFile(odd, &dib, host.manager.get()));
    EXPECT_EQ(dib->GetWidth(), 5);
    // A folder is never offered.
    const QString folder = host.Folder("looks.png");
    // The folder's name ends in .png and extensions are still being ignored, so the name cannot be
    // what makes it unreadable.
    IImage image(folder, 0, host.manager.get());
    EXPECT_FALSE(image.CheckReadable());
}

} // namespace
