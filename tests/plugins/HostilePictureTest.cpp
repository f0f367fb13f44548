// Pictures whose headers declare far more than their bytes hold: each load
// fails, and the memory it takes stays near what the file really holds.
// A real picture is handed to the host without further copies of it.
// Peak memory is measured in a child process (its peak resident size).
#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <QBuffer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The sanitizers' allocator writes shadow memory for every block it hands
// out, touched or not, and keeps freed blocks aside: peak sizes under it
// say nothing about the decoders, so only the results are checked there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakMemoryIsMeaningful = false;
#else
constexpr bool kPeakMemoryIsMeaningful = true;
#endif
#else
constexpr bool kPeakMemoryIsMeaningful = true;
#endif

struct OurPlugIns : PlugInHost {
    OurPlugIns() { StartImagePlugIns(*manager); }
};

struct LoadOutcome {
    bool loaded = false;
    long peakGrowthKb = -1; // of the child's peak resident size over the load
    int width = 0, height = 0;
};

// Loads the file in a child process, which reports back what it saw.
LoadOutcome loadInChild(OurPlugIns& host, const QString& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        long report[4] = {0, 0, 0, 0};
        {
            pimage::CDIBRef dib;
            report[0] = LoadImageFile(path, &dib, host.manager.get()) ? 1 : 0;
            if (!dib.IsEmpty()) {
                report[2] = dib->GetWidth();
                report[3] = dib->GetHeight();
            }
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            report[1] = after.ru_maxrss - before.ru_maxrss;
        }
        const ssize_t written = write(fds[1], report, sizeof report);
        _exit(written == ssize_t(sizeof report) ? 0 : 1);
    }
    close(fds[1]);
    long report[4] = {0, -1, 0, 0};
    const ssize_t got = child > 0 ? read(fds[0], report, sizeof report) : -1;
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    if (got != ssize_t(sizeof report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return LoadOutcome{report[0] != 0, report[1], int(report[2]), int(report[3])};
}

void put16le(QByteArray& b, int at, std::uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void put32le(QByteArray& b, int at, std::uint32_t v)
{
    put16le(b, at, v & 0xFFFF);
    put16le(b, at + 2, v >> 16);
}
void put16be(QByteArray& b, int at, std::uint32_t v)
{
    b[at] = char((v >> 8) & 0xFF);
    b[at + 1] = char(v & 0xFF);
}
void put32be(QByteArray& b, int at, std::uint32_t v)
{
    put16be(b, at, v >> 16);
    put16be(b, at + 2, v & 0xFFFF);
}

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

constexpr int kSide = 16384;

QByteArray hostileBmp()
{
    QByteArray b(54 + 16, '\x40');
    b[0] = 'B', b[1] = 'M';
    put32le(b, 2, std::uint32_t(b.size()));
    put32le(b, 10, 54);
    put32le(b, 14, 40);
    put32le(b, 18, kSide);
    put32le(b, 22, kSide);
    put16le(b, 26, 1);
    put16le(b, 28, 24);
    put32le(b, 30, 0);
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray c(4, '\0');
    put32be(c, 0, std::uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    put32be(crc, 0, crc32(body));
    return c + body + crc;
}

QByteArray hostilePng()
{
    QByteArray ihdr(13, '\0');
    put32be(ihdr, 0, kSide);
    put32be(ihdr, 4, kSide);
    ihdr[8] = 8;  // bits
    ihdr[9] = 2;  // RGB
    const QByteArray idat = QByteArray::fromHex("789c010000ffff00000001"); // a deflate stream of nothing
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) +
           pngChunk("IEND", QByteArray());
}

QByteArray hostileGif()
{
    QByteArray b("GIF89a");
    QByteArray screen(7, '\0');
    put16le(screen, 0, kSide);
    put16le(screen, 2, kSide);
    screen[4] = char(0x80); // a two-entry global table
    b += screen + QByteArray::fromHex("000000ffffff");
    QByteArray desc(10, '\0');
    desc[0] = ',';
    put16le(desc, 5, kSide);
    put16le(desc, 7, kSide);
    b += desc + QByteArray::fromHex("0202044c003b"); // code size 2, one block of two bytes, end
    return b;
}

QByteArray hostileTiff()
{
    // One uncompressed grey strip that would need 256 MB, over 8 bytes.
    struct Tag {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const Tag tags[] = {{256, 4, 1, kSide}, {257, 4, 1, kSide}, {258, 3, 1, 8},   {259, 3, 1, 1},
                        {262, 3, 1, 1},     {273, 4, 1, 8},     {277, 3, 1, 1},   {278, 4, 1, kSide},
                        {279, 4, 1, std::uint32_t(kSide) * kSide}};
    QByteArray b("II*\0", 4);
    b += QByteArray(4, '\0');
    b += QByteArray(8, '\x7f'); // the strip's few real bytes
    put32le(b, 4, std::uint32_t(b.size()));
    QByteArray ifd(2 + 12 * int(std::size(tags)) + 4, '\0');
    put16le(ifd, 0, std::uint32_t(std::size(tags)));
    for (size_t i = 0; i < std::size(tags); ++i) {
        const int at = 2 + 12 * int(i);
        put16le(ifd, at, tags[i].tag);
        put16le(ifd, at + 2, tags[i].type);
        put32le(ifd, at + 4, tags[i].count);
        if (tags[i].type == 3)
            put16le(ifd, at + 8, tags[i].value);
        else
            put32le(ifd, at + 8, tags[i].value);
    }
    return b + ifd;
}

QByteArray hostileJpeg()
{
    // A real small JPEG whose frame header then declares the large size.
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    fixtures::blocks(16, 16).save(&buffer, "JPG", 50);
    for (int i = 2; i + 9 < b.size(); ++i)
        if (std::uint8_t(b[i]) == 0xFF && (std::uint8_t(b[i + 1]) == 0xC0 || std::uint8_t(b[i + 1]) == 0xC2)) {
            put16be(b, i + 5, kSide);
            put16be(b, i + 7, kSide);
            break;
        }
    return b;
}

QByteArray hostileWebp(const QString& scratch)
{
    // A real lossless WebP whose header then declares the large size.
    if (!fixtures::writeWebpLossless(scratch, fixtures::pattern(16, 16, QImage::Format_ARGB32)))
        return {};
    QFile f(scratch);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    const int at = b.indexOf("VP8L");
    if (at < 0)
        return {};
    const std::uint32_t bits = std::uint8_t(b[at + 9]) | (std::uint8_t(b[at + 10]) << 8) |
                               (std::uint8_t(b[at + 11]) << 16) | (std::uint32_t(std::uint8_t(b[at + 12])) << 24);
    const std::uint32_t dims = (bits & 0xF0000000u) | std::uint32_t(kSide - 1) | (std::uint32_t(kSide - 1) << 14);
    put32le(b, at + 9, dims);
    return b;
}

QByteArray hostileLossyWebp()
{
    // A lossy frame header and twenty bytes of partitions, which cannot
    // code a quarter of a million macroblocks.
    QByteArray frame(10, '\0');
    const std::uint32_t tag = 0x10 | (std::uint32_t(15) << 5); // shown key frame, 15-byte first partition
    frame[0] = char(tag & 0xFF);
    frame[1] = char((tag >> 8) & 0xFF);
    frame[2] = char((tag >> 16) & 0xFF);
    frame[3] = char(0x9D), frame[4] = char(0x01), frame[5] = char(0x2A);
    put16le(frame, 6, kSide - 1);
    put16le(frame, 8, kSide - 1);
    frame += QByteArray(20, '\x55');
    QByteArray chunk("VP8 ");
    chunk += QByteArray(4, '\0');
    put32le(chunk, 4, std::uint32_t(frame.size()));
    chunk += frame;
    QByteArray b("RIFF");
    b += QByteArray(4, '\0');
    put32le(b, 4, std::uint32_t(4 + chunk.size()));
    return b + "WEBP" + chunk;
}

QByteArray hostileHeic(const QString& scratch)
{
    // A real HEIC whose image declares the large size.
    if (!fixtures::writeHeic(scratch, fixtures::blocks(64, 64)))
        return {};
    QFile f(scratch);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    const int at = b.indexOf("ispe");
    if (at < 0)
        return {};
    put32be(b, at + 8, 26661);
    put32be(b, at + 12, 26979);
    return b;
}

} // namespace

// A WebP's canvas is made only once libwebp has read the bitstream's
// headers (and, lossy, only as large as its first partition can cover):
// a 33-byte file declaring 16384 x 16384 is refused when it is opened,
// before a gigabyte is asked for.  Large pictures that do code their
// size still open.
TEST(HostilePictures, AWebpIsRefusedBeforeItsCanvasUnlessItsHeadersRead)
{
    OurPlugIns host;
    Table<ID_PlugIn> decoders;
    host.manager->GetDecoderPlugIns(decoders);
    ID_PlugIn* standard = nullptr;
    for (int i = 0; i < decoders.Count(); ++i)
        if (decoders.At(i)->FileName() == QLatin1String(kStandardDecoderFileName))
            standard = decoders.At(i);
    ASSERT_NE(standard, nullptr);
    // RIFF, a VP8L chunk: signature, 16384 x 16384 with alpha, and 8 bytes.
    QByteArray tiny("RIFF\0\0\0\0WEBPVP8L\x0d\0\0\0\x2f", 21);
    put32le(tiny, 4, 25);
    QByteArray dims(4, '\0');
    put32le(dims, 0, 16383u | (16383u << 14) | (1u << 28));
    tiny += dims + QByteArray(8, '\x42');
    ASSERT_EQ(tiny.size(), 33);

    const QString flatPath = host.home.file("flat.webp");
    QImage flatImage(2048, 2048, QImage::Format_ARGB32);
    flatImage.fill(qRgba(10, 200, 30, 255));
    ASSERT_TRUE(fixtures::writeWebpLossless(flatPath, flatImage));
    QFile flatFile(flatPath);
    ASSERT_TRUE(flatFile.open(QIODevice::ReadOnly));
    const QByteArray flat = flatFile.readAll();
    ASSERT_LT(flat.size(), 4096); // millions of pixels from a few bytes

    struct Case {
        const char* what;
        QByteArray bytes;
        bool opens;
    };
    for (const Case& c : {Case{"33 bytes declaring 16384 x 16384", tiny, false},
                          Case{"a lossy frame header over 20 bytes", hostileLossyWebp(), false},
                          Case{"a flat 2048 x 2048 lossless picture", flat, true}}) {
        ImageOpenRecord request{};
        request.data = reinterpret_cast<const std::uint8_t*>(c.bytes.constData());
        request.dataSize = std::uint64_t(c.bytes.size());
        std::uint64_t handle = 0;
        const std::int32_t r = standard->OpenImage(request, &handle);
        EXPECT_EQ(r == 0, c.opens) << c.what << ": " << r;
        if (r == 0)
            standard->CloseImage(handle);
    }
    pimage::CDIBRef dib;
    ASSERT_TRUE(LoadImageFile(flatPath, &dib, host.manager.get()));
    EXPECT_EQ(dibPixel(dib, 2047, 2047), qRgb(10, 200, 30));
}

TEST(HostilePictures, HeadersDeclaringHugeCanvasesFailWithoutTheMemory)
{
    OurPlugIns host;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"huge.bmp", hostileBmp()},   {"huge.png", hostilePng()},   {"huge.gif", hostileGif()},
        {"huge.tif", hostileTiff()},  {"huge.jpg", hostileJpeg()},
        {"huge.webp", hostileWebp(host.home.file("scratch.webp"))}, {"huge-lossy.webp", hostileLossyWebp()},
    };
    const QByteArray heic = hostileHeic(host.home.file("scratch.heic"));
    if (!heic.isEmpty())
        cases.push_back({"huge.heic", heic}); // needs an HEVC encoder for the fixture
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        ASSERT_LT(c.bytes.size(), 2048) << c.name;
        const QString path = host.home.file(c.name);
        ASSERT_TRUE(writeTestFile(path, c.bytes));
        const LoadOutcome out = loadInChild(host, path);
        ASSERT_GE(out.peakGrowthKb, 0) << c.name << ": the child did not report";
        EXPECT_FALSE(out.loaded) << c.name << " loaded as " << out.width << "x" << out.height;
        // The declared canvas alone would be 256 MB or more.
        if (kPeakMemoryIsMeaningful) {
            EXPECT_LT(out.peakGrowthKb, 48 * 1024) << c.name;
        }
    }
}

TEST(HostilePictures, ADecodedPageReachesTheHostWithoutFurtherCopies)
{
    OurPlugIns host;
    // 36 MB of pixels: the file, the decoded page and little else.
    const int w = 4000, h = 3000;
    QImage picture = fixtures::blocks(w, h).convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* name;
        const char* format;
        bool isolated; // decoded in the decoder's helper: the page comes over in shared memory
    };
    const Case cases[] = {{"big.bmp", "BMP", false}, {"big.png", "PNG", false}, {"shared.bmp", "BMP", true}};
    const long canvasKb = long(w) * h * 3 / 1024;
    Table<ID_PlugIn> decoders;
    host.manager->GetDecoderPlugIns(decoders);
    for (const Case& c : cases) {
        for (int i = 0; i < decoders.Count(); ++i)
            if (decoders.At(i)->FileName() == QLatin1String(kStandardDecoderFileName))
                decoders.At(i)->SetIsolated(c.isolated);
        const QString path = host.home.file(c.name);
        ASSERT_TRUE(picture.save(path, c.format)) << c.name;
        const long fileKb = long(QFileInfo(path).size() / 1024);
        const LoadOutcome out = loadInChild(host, path);
        ASSERT_GE(out.peakGrowthKb, 0) << c.name << ": the child did not report";
        EXPECT_TRUE(out.loaded) << c.name;
        EXPECT_EQ(out.width, w) << c.name;
        EXPECT_EQ(out.height, h) << c.name;
        // One page in memory beside the file's bytes; each extra copy would
        // add another canvas.
        if (kPeakMemoryIsMeaningful) {
            EXPECT_LT(out.peakGrowthKb, fileKb + canvasKb * 3 / 2) << c.name << ", canvas " << canvasKb << " KB";
        }
    }
}

// A file cut short would be drawn black below the cut: refused as damaged
// wherever the cut leaves rows out, the whole file read as it is.
TEST(HostilePictures, CutShortFilesAreRefusedWhereTheyLackRows)
{
    OurPlugIns host;
    QImage picture = fixtures::blocks(64, 64).convertToFormat(QImage::Format_RGB32);
    QByteArray bmp, jpeg;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "BMP");
        QBuffer j(&jpeg);
        j.open(QIODevice::WriteOnly);
        picture.save(&j, "JPG", 90);
    }
    const int headerEnd = 54; // Qt writes a plain 24-bit file
    const int bmpRow = 64 * 3;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    };
    const int sos = jpeg.indexOf(QByteArray::fromHex("ffda"));
    ASSERT_GT(sos, 0);
    const Case cases[] = {
        {"whole.bmp", bmp, true},
        {"half.bmp", bmp.left(headerEnd + 32 * bmpRow), false},
        {"header.bmp", bmp.left(headerEnd + bmpRow / 2), false},
        {"whole.jpg", jpeg, true},
        {"half.jpg", jpeg.left(sos + (jpeg.size() - sos) / 2), false},
        {"header.jpg", jpeg.left(sos + 14), false},
    };
    for (const Case& c : cases) {
        const QString path = host.home.file(c.name);
        ASSERT_TRUE(writeTestFile(path, c.bytes));
        pimage::CDIBRef dib;
        EXPECT_EQ(LoadImageFile(path, &dib, host.manager.get()), c.loads) << c.name;
        if (c.loads) {
            ASSERT_FALSE(dib.IsEmpty()) << c.name;
            EXPECT_EQ(dib->GetWidth(), 64) << c.name;
            for (const int y : {2, 60}) {
                const QRgb got = dibPixel(dib, 5, y), want = picture.pixel(5, y);
                EXPECT_LE(std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                    std::abs(qBlue(got) - qBlue(want))}),
                          16)
                    << c.name;
            }
        }
    }
}

TEST(HostilePictures, AGifFrameCutShortIsLeftOut)
{
    OurPlugIns host;
    const QString whole = host.home.file("frames.gif");
    ASSERT_TRUE(fixtures::writeGif(whole, 40, 30, 3));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The fixture's image descriptors: ',' then the frame at 0,0 of 40x30.
    std::vector<int> frames;
    const QByteArray descriptor = QByteArray::fromHex("2c000000002800") + QByteArray::fromHex("1e00");
    for (int at = bytes.indexOf(descriptor); at >= 0; at = bytes.indexOf(descriptor, at + 1))
        frames.push_back(at);
    ASSERT_GE(frames.size(), 3u);
    struct Case {
        const char* name;
        QByteArray bytes;
        int pages; // 0: refused
    };
    const Case cases[] = {
        {"first.gif", bytes.left(frames[0] + 16), 0},
        {"third.gif", bytes.left(frames[2] + 16), 2},
    };
    for (const Case& c : cases) {
        const QString path = host.home.file(c.name);
        ASSERT_TRUE(writeTestFile(path, c.bytes));
        pimage::CDIBRef dib;
        EXPECT_EQ(LoadImageFile(path, &dib, host.manager.get()), c.pages > 0) << c.name;
        IImage image(path, 0, host.manager.get());
        EXPECT_EQ(image.GetPageCount(), c.pages) << c.name;
    }
}

TEST(HostilePictures, ATiffOfWhichNoRowDecodesFails)
{
    OurPlugIns host;
    const QString path = host.home.file("garbage.tif");
    ASSERT_TRUE(fixtures::writeTiff(path, {{64, 64, 1, 8, PHOTOMETRIC_MINISBLACK}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray b = f.readAll();
    f.close();
    // The rows' bytes stay, but are now read as deflated data they are not.
    const std::uint32_t ifd = std::uint8_t(b[4]) | (std::uint8_t(b[5]) << 8) | (std::uint8_t(b[6]) << 16);
    const int count = std::uint8_t(b[int(ifd)]) | (std::uint8_t(b[int(ifd) + 1]) << 8);
    bool patched = false;
    for (int i = 0; i < count; ++i) {
        const int at = int(ifd) + 2 + 12 * i;
        if ((std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8)) == 259) {
            put16le(b, at + 8, 8); // Adobe deflate
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    ASSERT_TRUE(writeTestFile(path, b));
    pimage::CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
}

// A TIFF page written through libtiff in one of the layouts the decoder
// reads by strips or by tiles, then its pixel data (everything between the
// header and the directory libtiff writes last) overwritten in its middle.
struct DamagedTiff {
    const char* name;
    std::uint16_t compression;
    std::uint16_t bits, samples, photometric, planar;
    bool tiled;
};

QByteArray damagedTiff(const QString& path, const DamagedTiff& c)
{
    constexpr std::uint32_t w = 64, h = 64;
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
    // Noise, so the compressed data is as long as the picture.
    std::uint32_t seed = 12345;
    auto noise = [&seed] { return std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24); };
    if (c.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
        std::vector<std::uint8_t> tile(std::size_t(TIFFTileSize(t)));
        for (std::uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i) {
            for (auto& b : tile)
                b = noise();
            TIFFWriteEncodedTile(t, i, tile.data(), tmsize_t(tile.size()));
        }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8u);
        const int planes = c.planar == PLANARCONFIG_SEPARATE ? c.samples : 1;
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(t)));
        for (int s = 0; s < planes; ++s)
            for (std::uint32_t y = 0; y < h; ++y) {
                for (auto& b : row)
                    b = noise();
                TIFFWriteScanline(t, row.data(), y, std::uint16_t(s));
            }
    }
    TIFFClose(t);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    const std::uint32_t ifd = std::uint8_t(b[4]) | (std::uint8_t(b[5]) << 8) | (std::uint8_t(b[6]) << 16);
    if (ifd < 64 || ifd > std::uint32_t(b.size()))
        return {};
    for (std::uint32_t at = 8 + (ifd - 8) / 3; at < 8 + 2 * (ifd - 8) / 3; ++at)
        b[int(at)] = char(0xA5 ^ (at * 7));
    return b;
}

// A page whose pixel data does not decode fails as damaged, whichever road
// the decoder reads it by, rather than loading with its rows left black.
TEST(HostilePictures, ATiffWhosePixelDataIsDamagedFails)
{
    OurPlugIns host;
    const DamagedTiff cases[] = {
        {"tiled-deflate.tif", COMPRESSION_ADOBE_DEFLATE, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, true},
        {"tiled-lzw.tif", COMPRESSION_LZW, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, true},
        {"planes-deflate.tif", COMPRESSION_ADOBE_DEFLATE, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, false},
        {"planes-lzw.tif", COMPRESSION_LZW, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, false},
        {"grey4-deflate.tif", COMPRESSION_ADOBE_DEFLATE, 4, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, false},
        {"rgb-deflate.tif", COMPRESSION_ADOBE_DEFLATE, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false},
        {"rgb-lzw.tif", COMPRESSION_LZW, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, false},
    };
    for (const DamagedTiff& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = host.home.file(QString::fromLatin1(c.name));
        const QByteArray bytes = damagedTiff(path, c);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(writeTestFile(path, bytes));
        pimage::CDIBRef dib;
        EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
        // The header reads; the decode says why it failed.
        const auto image = std::make_shared<IImage>(path, 0, host.manager.get());
        EXPECT_GT(image->GetPageWidth(-1), 0);
        EXPECT_FALSE(DecodeImageToDib(image, &dib, DecodeRequest()));
        EXPECT_EQ(image->LastError(), kDecoderDataDamaged);
    }
}

TEST(HostilePictures, IndexesPastTheColourTableShowItsFirstColour)
{
    OurPlugIns host;
    QImage indexed(8, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
    indexed.fill(1);
    for (int x = 0; x < 8; x += 2)
        indexed.scanLine(1)[x] = 7; // no such colour
    for (const char* format : {"PNG", "BMP"}) {
        const QString path = host.home.file(QStringLiteral("indexed.%1").arg(QString::fromLatin1(format).toLower()));
        ASSERT_TRUE(indexed.save(path, format)) << format;
        pimage::CDIBRef dib;
        ASSERT_TRUE(LoadImageFile(path, &dib, host.manager.get())) << format;
        ASSERT_FALSE(dib.IsEmpty()) << format;
        EXPECT_EQ(dibPixel(dib, 1, 1), qRgb(200, 100, 50)) << format;
        EXPECT_EQ(dibPixel(dib, 2, 1), qRgb(10, 20, 30)) << format;
    }
}

// libheif checks the output size a grid declares only when it decodes the
// grid: a picture that states a small size and declares an output beyond
// every limit, or one its tiles do not cover, is refused by its probe, as
// an import asks it, not found undecodable later. A grid that fits loads.
TEST(HostilePictures, AGridBeyondTheLimitsIsRefusedByItsProbe)
{
    OurPlugIns host;
    const QImage tile = fixtures::blocks(64, 64);
    struct Case {
        const char* name;
        std::uint32_t width, height;
        bool loads;
    };
    for (const Case& c : {Case{"fits.heic", 64, 64, true}, Case{"oversized.heic", 40000, 40000, false},
                          Case{"too-wide.heic", 20000, 64, false},
                          // Within the limits, but one tile cannot cover it.
                          Case{"one-tile.heic", 16000, 16000, false}}) {
        const QString path = host.home.file(c.name);
        if (!fixtures::writeHeicGrid(path, tile, c.width, c.height))
            GTEST_SKIP() << "needs an HEVC encoder for the fixture";
        IImage probe(path, 0, host.manager.get());
        EXPECT_EQ(probe.GetPageWidth(-1) > 0, c.loads) << c.name;
        pimage::CDIBRef dib;
        EXPECT_EQ(LoadImageFile(path, &dib, host.manager.get()), c.loads) << c.name;
        if (c.loads) {
            ASSERT_FALSE(dib.IsEmpty()) << c.name;
            EXPECT_EQ(dib->GetWidth(), 64) << c.name;
        }
    }
}
