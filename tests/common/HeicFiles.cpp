/*
 * Makes HEIC files in two ways: by encoding an image with libheif, and by assembling container
 * boxes by hand around a picture libheif has already coded. The plain, ICC and nclx variants share
 * one encoding routine and differ only in the colour profile they hand it. The grid writer calls
 * the plain variant for a one-tile file, cuts the decoder set-up and the coded bytes out of it,
 * and wraps them in new boxes, so it too needs an HEVC encoder. Failures come back as false.
 */
#include "common/HeicFiles.h"

#include <QFile>
#include <cstring>
#include <libheif/heif.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace fixtures {

namespace {

// Failures are carried in ok instead of returned at once, so control still reaches the releases at
// the end. nclx may be null and stays the caller's; options only point to it, so it must outlive
// the encode call.
bool encodeHeic(const QString& path, const QImage& in, const QByteArray& iccProfile, heif_color_profile_nclx* nclx)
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
        // Rows are copied singly because the two strides can differ: QImage pads lines to 4 bytes,
        // so a 5 pixel row has 15 bytes of colour in a 16 byte line.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(plane + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        if (!iccProfile.isEmpty())
            ok = heif_image_set_raw_color_profile(picture, "prof", iccProfile.constData(), size_t(iccProfile.size()))
                     .code == heif_error_Ok;
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_encoding_options* options = heif_encoding_options_alloc();
        // The box is written from the picture's own statement, and only
        // with the encoder's workaround for another reader turned off.
        if (nclx && options) {
            ok = ok && heif_image_set_nclx_color_profile(picture, nclx).code == heif_error_Ok;
            options->output_nclx_profile = nclx;
            options->macOS_compatibility_workaround_no_nclx_profile = 0;
        }
        ok = ok && options &&
             heif_context_encode_image(context, picture, encoder, options, nullptr).code == heif_error_Ok;
        heif_encoding_options_free(options);
        // Encoding stays in memory until here, so an earlier failure writes no file.
        ok = ok && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    if (picture)
        heif_image_release(picture);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

} // namespace

bool writeHeic(const QString& path, const QImage& in, const QByteArray& iccProfile)
{
    return encodeHeic(path, in, iccProfile, nullptr);
}

bool writeHeicWithNclx(const QString& path, const QImage& image, int primaries, int transfer)
{
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx)
        return false;
    // A code that libheif refuses leaves ok false: nothing is encoded, but the profile is still
    // freed below.
    bool ok = heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(primaries)).code == heif_error_Ok &&
              heif_nclx_color_profile_set_transfer_characteristics(nclx, std::uint16_t(transfer)).code ==
                  heif_error_Ok &&
              heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6).code ==
                  heif_error_Ok;
    nclx->full_range_flag = 1;
    ok = ok && encodeHeic(path, image, QByteArray(), nclx);
    heif_nclx_color_profile_free(nclx);
    return ok;
}

namespace {

// Big-endian, filled from the last byte back: be(258, 4) gives 00 00 01 02. Bits that do not fit
// are dropped silently.
QByteArray be(std::uint64_t v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

// The size counts its own 8 header bytes, so a 12 byte payload states 20.
QByteArray box(const char* type, const QByteArray& payload)
{
    return be(std::uint64_t(8 + payload.size()), 4) + QByteArray(type, 4) + payload;
}

QByteArray fullBox(const char* type, int version, std::uint32_t flags, const QByteArray& payload)
{
    return box(type, be(std::uint64_t(version), 1) + be(flags, 3) + payload);
}

} // namespace

// rows and columns must each lie in 1 to 256, as each is stored less one in a single byte, and
// their product must fit the 16 bit reference count.
bool writeHeicGrid(const QString& path, const QImage& tile, std::uint32_t outWidth, std::uint32_t outHeight, int rows,
                   int columns)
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
    // The bytes go through quint8 first, since a signed char of 0x80 or more would spread its sign
    // over the higher bits.
    const auto sizeAt = [&coded](int at) {
        return int(quint32(quint8(coded[at])) << 24 | quint32(quint8(coded[at + 1])) << 16 |
                   quint32(quint8(coded[at + 2])) << 8 | quint32(quint8(coded[at + 3])));
    };
    // A box's size stands 4 bytes before its type. A type not found gives -1 - 4 = -5, which the
    // check below still catches.
    const int hvcC = coded.indexOf("hvcC") - 4, mdat = coded.lastIndexOf("mdat") - 4;
    if (hvcC < 0 || mdat < 0)
        return false;
    // The set-up keeps its box header because it is reused whole; the coded data loses its 8
    // bytes, as a new mdat header is written.
    const QByteArray config = coded.mid(hvcC, sizeAt(hvcC));
    const QByteArray data = coded.mid(mdat + 8, sizeAt(mdat) - 8);
    const auto w = std::uint64_t(tile.width()), h = std::uint64_t(tile.height());

    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be(0, 4) + "mif1heic");
    const QByteArray hdlr = fullBox("hdlr", 0, 0, be(0, 4) + "pict" + QByteArray(13, '\0'));
    const QByteArray pitm = fullBox("pitm", 0, 0, be(1, 2));
    // Flag 1 on the second entry marks the tile as hidden, leaving the grid as the picture to
    // show.
    const QByteArray iinf = fullBox("iinf", 0, 0, be(2, 2) +
                                    fullBox("infe", 2, 0, be(1, 2) + be(0, 2) + "grid" + QByteArray(1, '\0')) +
                                    fullBox("infe", 2, 1, be(2, 2) + be(0, 2) + "hvc1" + QByteArray(1, '\0')));
    // Each reference names item 2, so a 2 x 3 grid lists it six times while the file stores one
    // coded tile.
    QByteArray tiles;
    for (int i = 0; i < rows * columns; ++i)
        tiles += be(2, 2);
    const QByteArray iref =
        fullBox("iref", 0, 0, box("dimg", be(1, 2) + be(std::uint64_t(rows * columns), 2) + tiles));
    const QByteArray ispe = fullBox("ispe", 0, 0, be(w, 4) + be(h, 4));
    // Item 1 (the grid) has the picture's size (property 2); item 2 (the
    // tile) its set-up and the same size.
    const QByteArray ipma = fullBox("ipma", 0, 0, be(2, 4) + be(1, 2) + be(1, 1) + be(2, 1) + be(2, 2) + be(2, 1) +
                                                      be(0x81, 1) + be(2, 1));
    // Properties are numbered from 1 by their order in ipco, so config must stay ahead of ispe:
    // 0x81 above is property 1 with the essential bit set.
    const QByteArray iprp = box("iprp", box("ipco", config + ispe) + ipma);
    const QByteArray gridData = be(0, 1) + be(1, 1) + be(std::uint64_t(rows - 1), 1) +
                                be(std::uint64_t(columns - 1), 1) + be(outWidth, 4) + be(outHeight, 4);
    const QByteArray idat = box("idat", gridData);
    // Version 1 gives each item a construction method: 1 counts the grid's offset from the start
    // of idat, 0 counts the tile's from the start of the file.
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
    // The offset always takes 4 bytes, so meta(0) is as long as the final meta and can be measured
    // first. With the 24 byte ftyp and a meta of 400, the data starts at 24 + 400 + 8 = 432, past
    // the mdat header.
    const std::uint64_t dataAt = std::uint64_t(ftyp.size() + meta(0).size() + 8);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(ftyp + meta(dataAt) + box("mdat", data)) > 0;
}

} // namespace fixtures
