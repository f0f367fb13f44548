#include "FormatFixtures.h"

#include "common/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <cstdio>
#include <gif_lib.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace fixtures {

QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = (x * 4099 + y * 257) & 0xFFFF, g = (x * 131 + y * 8209) & 0xFFFF, b = (x * y * 977) & 0xFFFF;
            const int a = 0x8000 + ((x * 1021 + y * 511) & 0x7FFF);
            image.setPixelColor(x, y, QColor::fromRgba64(QRgba64::fromRgba64(r, g, b, a)));
        }
    if (format == QImage::Format_Indexed8) {
        QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QVector<QRgb> table;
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
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(x * 2 / width) + 2 * (y * 2 / height)]);
    return image;
}

std::uint32_t tiffSample(const TiffPage& page, int pageIndex, int x, int y, int s)
{
    const std::uint32_t v = std::uint32_t(x * 37 + y * 91 + s * 53 + pageIndex * 71);
    if (page.bits == 1)
        return (x + y + pageIndex) % 2;
    if (page.bits == 16)
        return (v * 263) & 0xFFFF;
    return v & 0xFF;
}

bool writeTiff(const QString& path, const std::vector<TiffPage>& pages)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    for (size_t p = 0; p < pages.size(); ++p) {
        const TiffPage& page = pages[p];
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.bits);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
        if (page.samples == 4) {
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        std::vector<std::uint16_t> map(256 * 3);
        if (page.photometric == PHOTOMETRIC_PALETTE) {
            for (int i = 0; i < 256; ++i) {
                map[size_t(i)] = std::uint16_t(((i * 37) & 255) * 257);
                map[size_t(256 + i)] = std::uint16_t(((i * 91) & 255) * 257);
                map[size_t(512 + i)] = std::uint16_t(((i * 13) & 255) * 257);
            }
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
        }
        const tmsize_t size = TIFFScanlineSize(tiff);
        std::vector<std::uint8_t> row(static_cast<size_t>(size));
        for (int y = 0; y < page.height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < page.width; ++x)
                for (int s = 0; s < page.samples; ++s) {
                    const std::uint32_t v = tiffSample(page, int(p), x, y, s);
                    if (page.bits == 1) {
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
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

bool writeWebpLossless(const QString& path, const QImage& in)
{
    const QImage image = in.convertToFormat(QImage::Format_ARGB32);
    std::uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessBGRA(image.constBits(), image.width(), image.height(),
                                               int(image.bytesPerLine()), &out);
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
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 4, 0, map) == GIF_OK;
    std::vector<GifByteType> row(static_cast<size_t>(width));
    for (int f = 0; ok && f < frames; ++f) {
        ok = EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = GifByteType(gifIndex(x, y, f));
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool writeHeic(const QString& path, const QImage& in)
{
#ifdef __SANITIZE_ADDRESS__
    // The HEVC encoder keeps a block of its own for the process.
    __lsan::ScopedDisabler noLeakChecks;
#endif
    const QImage image = in.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* picture = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    ok = ok && heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                 &picture).code == heif_error_Ok;
    ok = ok && heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8).code ==
                   heif_error_Ok;
    if (ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(plane + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 95);
        ok = heif_context_encode_image(context, picture, encoder, nullptr, nullptr).code == heif_error_Ok;
        ok = ok && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    if (picture)
        heif_image_release(picture);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

namespace {

QByteArray be(std::uint64_t v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    return be(std::uint64_t(8 + payload.size()), 4) + QByteArray(type, 4) + payload;
}

QByteArray fullBox(const char* type, int version, std::uint32_t flags, const QByteArray& payload)
{
    return box(type, be(std::uint64_t(version), 1) + be(flags, 3) + payload);
}

} // namespace

bool writeHeicGrid(const QString& path, const QImage& tile, std::uint32_t outWidth, std::uint32_t outHeight)
{
    // The tile's decoder set-up and coded picture, as libheif wrote them.
    const QString single = path + QStringLiteral(".tile.heic");
    if (!writeHeic(single, tile))
        return false;
    QFile in(single);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray coded = in.readAll();
    in.close();
    QFile::remove(single);
    const auto sizeAt = [&coded](int at) {
        return int(quint32(quint8(coded[at])) << 24 | quint32(quint8(coded[at + 1])) << 16 |
                   quint32(quint8(coded[at + 2])) << 8 | quint32(quint8(coded[at + 3])));
    };
    const int hvcC = coded.indexOf("hvcC") - 4, mdat = coded.lastIndexOf("mdat") - 4;
    if (hvcC < 0 || mdat < 0)
        return false;
    const QByteArray config = coded.mid(hvcC, sizeAt(hvcC));
    const QByteArray data = coded.mid(mdat + 8, sizeAt(mdat) - 8);
    const auto w = std::uint64_t(tile.width()), h = std::uint64_t(tile.height());

    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be(0, 4) + "mif1heic");
    const QByteArray hdlr = fullBox("hdlr", 0, 0, be(0, 4) + "pict" + QByteArray(13, '\0'));
    const QByteArray pitm = fullBox("pitm", 0, 0, be(1, 2));
    const QByteArray iinf = fullBox("iinf", 0, 0, be(2, 2) +
                                    fullBox("infe", 2, 0, be(1, 2) + be(0, 2) + "grid" + QByteArray(1, '\0')) +
                                    fullBox("infe", 2, 1, be(2, 2) + be(0, 2) + "hvc1" + QByteArray(1, '\0')));
    const QByteArray iref = fullBox("iref", 0, 0, box("dimg", be(1, 2) + be(1, 2) + be(2, 2)));
    const QByteArray ispe = fullBox("ispe", 0, 0, be(w, 4) + be(h, 4));
    // Item 1 (the grid) has the picture's size (property 2); item 2 (the
    // tile) its set-up and the same size.
    const QByteArray ipma = fullBox("ipma", 0, 0, be(2, 4) + be(1, 2) + be(1, 1) + be(2, 1) + be(2, 2) + be(2, 1) +
                                                      be(0x81, 1) + be(2, 1));
    const QByteArray iprp = box("iprp", box("ipco", config + ispe) + ipma);
    const QByteArray gridData = be(0, 1) + be(1, 1) + be(0, 1) + be(0, 1) + be(outWidth, 4) + be(outHeight, 4);
    const QByteArray idat = box("idat", gridData);
    const auto iloc = [&](std::uint64_t dataAt) {
        return fullBox("iloc", 1, 0, be(0x44, 1) + be(0, 1) + be(2, 2) +
                                         // the grid: in idat
                                         be(1, 2) + be(1, 2) + be(0, 2) + be(1, 2) + be(0, 4) +
                                         be(std::uint64_t(gridData.size()), 4) +
                                         // the tile: in mdat
                                         be(2, 2) + be(0, 2) + be(0, 2) + be(1, 2) + be(dataAt, 4) +
                                         be(std::uint64_t(data.size()), 4));
    };
    const auto meta = [&](std::uint64_t dataAt) {
        return fullBox("meta", 0, 0, hdlr + pitm + iloc(dataAt) + iinf + iref + iprp + idat);
    };
    const std::uint64_t dataAt = std::uint64_t(ftyp.size() + meta(0).size() + 8);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(ftyp + meta(dataAt) + box("mdat", data)) > 0;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("II*\0\x08\0\0\0", 8);
    exif += QByteArray("\x01\0", 2);                                // one entry
    exif += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);             // orientation, SHORT, count 1
    exif += char(orientation);
    exif += QByteArray("\0\0\0", 3);
    exif += QByteArray("\0\0\0\0", 4);                              // no next directory
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace fixtures
