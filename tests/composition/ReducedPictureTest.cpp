// A photo drawn smaller than it is reduced the same way whatever the depth
// or layout of its file: grey, 16-bit, indexed and CMYK pictures as a
// colour one, every output pixel weighed around its box's centre.
#include "GeneratedMedia.h"
#include "common/PhotoFixtures.h"

#include "composition/TimelineRenderers.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBInterchange.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

// A photo with what a fit gets wrong: fine lines, sharp curved edges and
// small type over a gradient.
QImage EdgyPhoto(QSize size)
{
    QImage image = PhotoLike(size, 3);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    for (int i = 0; i < 60; ++i)
        p.drawLine(QPointF(i * 23.0, 0), QPointF(i * 23.0 + size.height() * 0.6, size.height()));
    p.setBrush(QColor(240, 230, 40));
    for (int i = 0; i < 12; ++i)
        p.drawEllipse(QPointF(150 + i * 190, 300 + (i % 3) * 400), 70 + i * 3, 55);
    QFont font;
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int y = 40; y < size.height(); y += 120)
        p.drawText(20, y, QStringLiteral("Sharp little letters 0123456789 over a wide gradient, line %1").arg(y));
    return image;
}

// The picture as a CMYK JPEG in Adobe's inverted form, as libjpeg reads it.
bool WriteCmykJpeg(const QString& path, const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(rgb.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const uchar* s = rgb.constScanLine(int(info.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            // Black ink as the darkest ink; the rest over what it leaves.
            const int k = 255 - std::max({s[3 * x], s[3 * x + 1], s[3 * x + 2]});
            for (int c = 0; c < 3; ++c)
                row[std::size_t(4 * x + c)] = JSAMPLE(k == 255 ? 255 : 255 - (255 - s[3 * x + c] - k) * 255 / (255 - k));
            row[std::size_t(4 * x + 3)] = JSAMPLE(255 - k);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

TEST(ReducedPictures, EveryPixelFormatIsReducedAsColourIs)
{
    GeneratedMedia media;
    CPlugInManager plugins;
    StartImagePlugIns(plugins);
    pimage::CreateDIBFactory();
    const QSize size(2560, 1600), frame(1280, 720);
    const QImage photo = EdgyPhoto(size);
    const QString base = media.dir.filePath(QStringLiteral("base.png"));
    ASSERT_TRUE(photo.save(base));
    const auto ffmpeg = [&](const char* name, const char* format) {
        return media.Make(QString::fromLatin1(name), {"-i", base, "-pix_fmt", format});
    };
    const QString greyJpeg = media.dir.filePath(QStringLiteral("grey.jpg"));
    ASSERT_TRUE(photo.convertToFormat(QImage::Format_Grayscale8).save(greyJpeg, "JPG", 95));
    const QString cmyk = media.dir.filePath(QStringLiteral("cmyk.jpg"));
    ASSERT_TRUE(WriteCmykJpeg(cmyk, photo));
    const struct {
        const char* what;
        QString path;
        int format; // as the plug-ins decode it
    } cases[] = {
        {"grey 8 JPEG", greyJpeg, pimage::PF_GREY8},
        {"grey 8 PNG", ffmpeg("grey8.png", "gray"), pimage::PF_GREY8},
        {"grey 16 PNG", ffmpeg("grey16.png", "gray16be"), pimage::PF_GREY16},
        {"RGB 48 PNG", ffmpeg("rgb48.png", "rgb48be"), pimage::PF_RGBA64},
        {"palette PNG", ffmpeg("palette.png", "pal8"), pimage::PF_PAL8},
        {"CMYK JPEG", cmyk, pimage::PF_BGR24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.path.isEmpty());
        pimage::CDIBRef decoded;
        ASSERT_TRUE(LoadImageFile(c.path, &decoded, &plugins));
        EXPECT_EQ(decoded->GetPixelFormat(), c.format);
        // The same pixels as a colour file: what the colour road reduces
        // (a picture's rows come in memory order, bottom row first).
        const QString colour = media.dir.filePath(QStringLiteral("as colour.png"));
        ASSERT_TRUE(
            pimage::QImageFromDIB(decoded).mirrored(false, true).convertToFormat(QImage::Format_RGB32).save(colour));
        QString error;
        const pimage::CDIBRef reduced = TimelineRenderers::ReducedPicture(c.path, frame, &plugins, &error);
        const pimage::CDIBRef reference = TimelineRenderers::ReducedPicture(colour, frame, &plugins);
        ASSERT_FALSE(reduced.IsEmpty()) << error.toStdString();
        ASSERT_FALSE(reference.IsEmpty());
        ASSERT_EQ(reduced->GetWidth(), 1152);
        ASSERT_EQ(reduced->GetHeight(), 720);
        ASSERT_EQ(reference->GetWidth(), 1152);
        const double psnr = PicturePsnr(reduced, reference);
        // And ffmpeg's fit of the same file, for the record.
        const std::vector<QByteArray> fit = DecodeFramesBgra(c.path, 1152, 720);
        ASSERT_EQ(fit.size(), 1u);
        QImage ffmpegFit(reinterpret_cast<const uchar*>(fit[0].constData()), 1152, 720, QImage::Format_ARGB32);
        const double againstFfmpeg =
            PicturePsnr(reduced, pimage::GetDIBFromQImage(ffmpegFit.mirrored(false, true)));
        std::printf("%-12s %.1f dB against the colour road, %.1f dB against ffmpeg's fit\n", c.what, psnr,
                    againstFfmpeg);
        EXPECT_GE(psnr, 45.0);
        EXPECT_GE(againstFfmpeg, 35.0);
    }
}

} // namespace
