/*
 * Makes test pictures whose pixels follow from their coordinates alone, and writes TIFF, WebP and
 * GIF files through the formats' own libraries. The TIFF and GIF writers take their values from
 * tiffSample, gifIndex and gifColour, which the header also offers, so a test can work out what a
 * decoder should return without a stored reference. A change to one of these formulas therefore
 * changes the files and the expected values together. The writers report a failed open or row
 * write as false.
 */
#include "FormatFixtures.h"

#include "common/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <cstdio>
#include <gif_lib.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace fixtures {

// Builds a 16-bit-per-channel gradient and converts it to the asked format, so deep formats get
// more than widened 8-bit values. Indexed8 and Mono return early with index patterns of their own.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The masks wrap each channel at 16 bits: at x = 16, y = 0 red is 65584 & 0xFFFF = 48.
            const int r = (x * 4099 + y * 257) & 0xFFFF, g = (x * 131 + y * 8209) & 0xFFFF, b = (x * y * 977) & 0xFFFF;
            // Alpha stays between 0x8000 and 0xFFFF. No pixel is fully transparent, where the WebP
            // encoder's default lossless mode may alter the colours.
            const int a = 0x8000 + ((x * 1021 + y * 511) & 0x7FFF);
            image.setPixelColor(x, y, QColor::fromRgba64(QRgba64::fromRgba64(r, g, b, a)));
        }
    if (format == QImage::Format_Indexed8) {
        QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QVector<QRgb> table;
        // Odd factors modulo 256 repeat no value, so all entries differ in every channel; entry 7
        // is (3, 125, 91). The TIFF palette below uses the same formula.
        for (int i = 0; i < 256; ++i)
            table << qRgb((i * 37) & 255, (i * 91) & 255, (i * 13) & 255);
        QImage indexed(width, height, QImage::Format_Indexed8);
        indexed.setColorTable(table);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                indexed.setPixel(x, y, uint((x * 7 + y * 3) & 255));
        return indexed;
    }
    if (format == QImage::Format_Mono) {
        QImage mono(width, height, QImage::Format_Mono);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mono.setPixel(x, y, uint(((x + y) % 3) == 0));
        return mono;
    }
    return image.convertToFormat(format);
}

QImage blocks(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 40, 220), qRgb(240, 240, 60)};
    // Integer division picks the quadrant: with a width of 64, x = 31 gives column 0 and x = 32
    // gives column 1; the lower half adds 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(x * 2 / width) + 2 * (y * 2 / height)]);
    return image;
}

std::uint32_t tiffSample(const TiffPage& page, int pageIndex, int x, int y, int s)
{
    // One-bit pages use a checkerboard that flips with each page and ignores s. For 16 bits the
    // factor 263 fills the high byte too: v = 37 gives 9731, or 0x2603.
    const std::uint32_t v = std::uint32_t(x * 37 + y * 91 + s * 53 + pageIndex * 71);
    if (page.bits == 1)
        return (x + y + pageIndex) % 2;
    if (page.bits == 16)
        return (v * 263) & 0xFFFF;
    return v & 0xFF;
}

// Depths other than 1 and 16 are stored as one byte per sample, and a 1-bit page must have a
// single sample, since its bit position depends on x alone.
bool writeTiff(const QString& path, const std::vector<TiffPage>& pages)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    for (size_t p = 0; p < pages.size(); ++p) {
        const TiffPage& page = pages[p];
        // The layout tags must be set before TIFFScanlineSize and the first row, which depend on
        // them.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // Pages taller than 16 rows span several strips.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
        if (page.samples == 4) {
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        std::vector<std::uint16_t> map(256 * 3);
        if (page.photometric == PHOTOMETRIC_PALETTE) {
            for (int i = 0; i < 256; ++i) {
                // TIFF palettes hold 16-bit values, all reds first, then greens, then blues. The
                // factor 257 maps 255 to exactly 65535.
                map[size_t(i)] = std::uint16_t(((i * 37) & 255) * 257);
                map[size_t(256 + i)] = std::uint16_t(((i * 91) & 255) * 257);
                map[size_t(512 + i)] = std::uint16_t(((i * 13) & 255) * 257);
            }
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
        }
        const tmsize_t size = TIFFScanlineSize(tiff);
        std::vector<std::uint8_t> row(static_cast<size_t>(size));
        for (int y = 0; y < page.height; ++y) {
            // The 1-bit branch only sets bits, so those of the previous row must be cleared first.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < page.width; ++x)
                for (int s = 0; s < page.samples; ++s) {
                    const std::uint32_t v = tiffSample(page, int(p), x, y, s);
                    if (page.bits == 1) {
                        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                        if (v)
                            row[size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
                    } else if (page.bits == 16) {
                        reinterpret_cast<std::uint16_t*>(row.data())[x * page.samples + s] = std::uint16_t(v);
                    } else {
                        row[size_t(x * page.samples + s)] = std::uint8_t(v);
                    }
                }
            if (TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) < 0) {
                TIFFClose(tiff);
                return false;
            }
        }
        // Ends this page; the next one starts with an empty directory, which is why the loop sets
        // every tag again.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

bool writeWebpLossless(const QString& path, const QImage& in)
{
    // On a little-endian machine ARGB32 lies in memory as B, G, R, A, the order the encoder takes.
    const QImage image = in.convertToFormat(QImage::Format_ARGB32);
    std::uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(),
                                               int(image.bytesPerLine()), &out);
    // A size of 0 means the encoding failed, and out is then not read. WebPFree accepts the null
    // it may still hold.
    const bool ok = size > 0 && writeTestFile(path, QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)));
    WebPFree(out);
    return ok;
}

int gifIndex(int x, int y, int frame)
{
    return (x * 3 + y * 5 + frame * 7) % 16;
}

QRgb gifColour(int index)
{
    // Meant for indexes 0 to 15, as gifIndex returns: 15 gives (240, 15, 27).
    return qRgb(index * 16, 255 - index * 16, (index * 53) & 255);
}

bool writeGif(const QString& path, int width, int height, int frames)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif)
        return false;
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) {
        const QRgb c = gifColour(i);
        colours[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // Must precede the screen descriptor, with which the version is written.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 4, 0, map) == GIF_OK;
    std::vector<GifByteType> row(static_cast<size_t>(width));
    for (int f = 0; ok && f < frames; ++f) {
        // Without a local colour map the frame uses the global one. The first failure clears ok
        // and ends both loops.
        ok = EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = GifByteType(gifIndex(x, y, f));
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // The close comes first in the condition so that it also runs after an earlier failure.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

} // namespace fixtures
