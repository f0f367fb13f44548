/*
 * Builds ICC profiles as bytes with lcms, converts pictures into and out of a profile's space, and
 * writes JPEG and PNG files that embed a profile or state their colours in PNG chunks. Profiles
 * travel between functions as a QByteArray, where empty means that a profile could not be made or
 * that none is to be embedded. The profile builders hand their lcms handle to profileBytes, which
 * closes it, so callers never own one. The writers report failure by returning false, with libjpeg
 * and libpng errors coming back through setjmp. Calls share no state.
 */
#include "common/ProfileFixtures.h"

#include <QFile>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

namespace fixtures {

namespace {

// Takes ownership of the handle and closes it whether or not saving works. A null handle gives an
// empty array, so callers can pass on a failed creation unchecked.
QByteArray profileBytes(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    QByteArray bytes;
    // With no buffer, lcms only reports the size needed; the second call fills an array of that
    // size.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

// Takes ownership of curve and frees it, so a caller can build it in the argument list. The
// returned handle, null on failure, is the caller's to close.
cmsHPROFILE rgbProfile(cmsCIExyYTRIPLE primaries, cmsToneCurve* curve, const char* description)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    // One curve serves all three channels, so it is freed once, not per entry.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (p) {
        // The tag is copied into the profile.
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    return p;
}

} // namespace

QByteArray displayP3Profile()
{
    // lcms's parametric type 4 takes these as g, a, b, c, d: (a*x + b)^g from d upwards and c*x
    // below it. An encoded 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214; 0.02 lies under
    // 0.04045 and gives 0.02 / 12.92, about 0.0015.
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return profileBytes(rgbProfile({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                                   cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), "Display P3"));
}

// Adobe RGB (1998): its primaries, a gamma of 563/256.
QByteArray adobeRgbProfile()
{
    return profileBytes(rgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                                   cmsBuildGamma(nullptr, 563.0 / 256.0), "Adobe RGB (1998)"));
}

QByteArray statedProfile(const double (&xy)[8], double gamma)
{
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve =
        gamma > 0 ? cmsBuildGamma(nullptr, gamma) : cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    // The array holds red, green and blue first, so the white point is its last pair, xy[6] and
    // xy[7].
    const cmsCIExyY white{xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE primaries{{xy[0], xy[1], 1}, {xy[2], xy[3], 1}, {xy[4], xy[5], 1}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profileBytes(p);
}

QByteArray srgbProfile()
{
    return profileBytes(cmsCreate_sRGBProfile());
}

QByteArray paddedProfile(const QByteArray& profile, int extraBytes)
{
    cmsHPROFILE p = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    const QByteArray padding(extraBytes, '\x42');
    // If the tag can't be added, the handle is closed here, since profileBytes is not reached. A
    // profile that did not open skips this branch and comes back empty from profileBytes.
    if (p && !cmsWriteRawTag(p, cmsTagSignature(0x7a7a7a7a), padding.constData(), cmsUInt32Number(padding.size()))) {
        cmsCloseProfile(p);
        return QByteArray();
    }
    return profileBytes(p);
}

// The picture's values in the space of the profile, as a camera stores them.
QImage storedAs(const QImage& intended, const QByteArray& profile)
{
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    // The copy keeps the format of the input, which must already be RGB888 because the transform
    // reads and writes three bytes a pixel.
    QImage out = intended.copy();
    // Rows are converted one at a time because QImage pads each to a multiple of four bytes: 3
    // RGB888 pixels fill 9 bytes of a 12-byte line.
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(t, intended.constScanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return out;
}

QImage managedSrgb(const QImage& stored, const QByteArray& profile)
{
    cmsHPROFILE from = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    QImage out = stored.convertToFormat(QImage::Format_RGB888);
    // The source is a separate copy, so converted rows never overwrite the values being read.
    const QImage in = out.copy();
    for (int y = 0; t && y < out.height(); ++y)
        cmsDoTransform(t, in.constScanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    // A null picture tells the caller that no transform could be made from the profile.
    return t ? out : QImage();
}

namespace {

// base must stay the first member: the error handler gets a pointer to it and casts that to the
// whole struct to find jump.
struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

} // namespace

// The picture must be RGB888, as its rows go to libjpeg unconverted.
bool writeJpegWithProfile(const QString& path, const QImage& image, const QByteArray& profile)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.base);
    // libjpeg requires that error_exit never return, and its default ends the process. Jumping out
    // turns an error into a false result instead.
    err.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(f);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Full-resolution colour, so the patches keep their edges.
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // The profile's markers have to come after jpeg_start_compress and before the first row.
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may reach the disk only at the close, so a failed close counts as a failed
    // write.
    return std::fclose(f) == 0;
}

bool writePngWithProfile(const QString& path, const QImage& image, const QByteArray& profile, int bits)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so the test stops before png_jmpbuf would use a null
    // pointer. Later libpng errors land here as well.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), bits == 16 ? 16 : 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "embedded", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    png_write_info(png, info);
    // 16-bit samples are the 8-bit ones widened (v * 257), most significant
    // byte first.
    std::vector<std::uint8_t> wide(std::size_t(image.width()) * 6);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        if (bits != 16) {
            png_write_row(png, row);
            continue;
        }
        // Both bytes of a sample are equal, so byte order can't matter: 200 (0xC8) becomes 0xC8C8,
        // which is 51400.
        for (std::size_t i = 0; i < std::size_t(image.width()) * 3; ++i)
            wide[2 * i] = wide[2 * i + 1] = row[i];
        png_write_row(png, wide.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool writePngWithStatedColours(const QString& path, const QImage& picture, const double* xy, int gama, bool srgbChunk)
{
    // Converted here, so unlike the other writers this one accepts any format.
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (xy) {
        // PNG stores chromaticities as integers in units of 1/100000; the added half rounds, so
        // 0.64 becomes 64000. The call below wants white first, hence indices 6 and 7 ahead of
        // red, green and blue.
        const auto fixed = [&](int i) { return png_fixed_point(xy[i] * 100000 + 0.5); };
        png_set_cHRM_fixed(png, info, fixed(6), fixed(7), fixed(0), fixed(1), fixed(2), fixed(3), fixed(4), fixed(5));
    }
    if (gama)
        png_set_gAMA_fixed(png, info, gama);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closed before the file is reopened below, so that the whole PNG is on disk to be read back.
    if (std::fclose(f) != 0)
        return false;
    if (!srgbChunk)
        return true;
    // libpng writes no sRGB chunk beside numbers that differ from sRGB's,
    // as other writers do: put in before the first IDAT.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // A chunk starts with a four-byte length before its type, so the insertion point is four bytes
    // ahead of the name. If the name is missing, -1 - 4 = -5 fails the check against the 8-byte
    // signature.
    const qsizetype idat = bytes.indexOf("IDAT") - 4;
    if (idat < 8)
        return false;
    const QByteArray body = QByteArray("sRGB") + char(0);
    // The CRC-32 covers the chunk's type and data but not its length, so body is kept apart from
    // the length. The mask in the loop is all ones when the low bit is set, else zero, which
    // applies the polynomial only when needed.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : body) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFFu;
    QByteArray chunk;
    chunk.append(QByteArray("\0\0\0\1", 4)); // its length
    chunk += body;
    // PNG integers are stored most significant byte first.
    for (int k = 3; k >= 0; --k)
        chunk.append(char((crc >> (8 * k)) & 0xFF));
    bytes.insert(idat, chunk);
    // The contents only grew, by 13 bytes (4 length, 4 type, 1 data, 4 CRC), so writing from the
    // start covers all the old bytes without truncating.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace fixtures
