// A JPEG's own planes scaled to a drawn size, in the engine's own colour:
// showing what ffmpeg's scale filter gives for each of the decoder's layouts, and refused (with a
// reason) for what the produce must read the usual way.
#include "MediaFixtures.h"

#include "common/PlaneColours.h"
#include "engine/PicturePlanes.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace KerboVE;

namespace {

// ffmpeg's scaling of the file into yuv420p at the size (BT.601, a JPEG's
// own matrix, in limited range).
QByteArray ffmpegPlanes(const QString& path, int width, int height)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", path, "-vf", QStringLiteral("scale=%1:%2:flags=bicubic").arg(width).arg(height),
             "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// PSNR of the planes' colours (in the engine's own colour) against
// ffmpeg's BT.601 planes of the same size.
double colourPsnr(const SourcePlanes& planes, const QByteArray& expected)
{
    const int w = planes.width, h = planes.height;
    if (expected.size() != w * h * 3 / 2)
        return 0;
    const auto* e = reinterpret_cast<const std::uint8_t*>(expected.constData());
    const std::uint8_t* const theirPlanes[3] = {e, e + w * h, e + w * h + w * h / 4};
    const int theirStrides[3] = {w, w / 2, w / 2};
    return testing_colours::colourPsnr(
        testing_colours::colours(planes.data, planes.stride, w, h, kPlaneColour),
        testing_colours::colours(theirPlanes, theirStrides, w, h, YuvColour{YuvMatrix::Bt601, false}));
}

} // namespace

TEST(PicturePlanes, JpegLayoutsScaleAsFfmpegScalesThem)
{
    for (const char* layout : {"yuvj420p", "yuvj422p", "yuvj444p"}) {
        SCOPED_TRACE(layout);
        const QString path = fixtures::make(QStringLiteral("planes_%1.jpg").arg(QLatin1String(layout)),
                                            {"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1",
                                             "-pix_fmt", layout, "-q:v", "2"});
        ASSERT_FALSE(path.isEmpty());
        std::string error;
        const auto planes = DecodeJpegPlanes(fixtures::u16(path), 100, 76, &error);
        ASSERT_TRUE(planes) << error;
        EXPECT_EQ(planes->width, 100);
        EXPECT_EQ(planes->height, 76);
        // The trip through RGB into the other matrix re-samples the colour
        // planes: testsrc2's sharp colour edges keep it from matching closer.
        EXPECT_GE(colourPsnr(*planes, ffmpegPlanes(path, 100, 76)), 32.0);
    }
}

TEST(PicturePlanes, RefusesWhatTheUsualRoadReads)
{
    const QString jpeg = fixtures::make(QStringLiteral("planes_refused.jpg"),
                                        {"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1"});
    ASSERT_FALSE(jpeg.isEmpty());
    // The same bytes with a frame header that claims 16000 x 16000 pixels.
    const QString claiming = fixtures::folder() + QStringLiteral("/planes_claiming.jpg");
    {
        QFile in(jpeg);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        ASSERT_GT(frame, 0);
        for (const qsizetype side : {frame + 5, frame + 7}) {
            bytes[side] = char(16000 >> 8);
            bytes[side + 1] = char(16000 & 0xFF);
        }
        QFile out(claiming);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    struct Case {
        const char* what;
        QString path;
        int width, height;
    };
    const Case cases[] = {
        {"a PNG", fixtures::stillPicture(), 80, 60},
        {"text", fixtures::notMedia(), 80, 60},
        {"a missing file", fixtures::folder() + QStringLiteral("/no such photo.jpg"), 80, 60},
        {"an odd width", jpeg, 81, 60},
        {"an odd height", jpeg, 80, 61},
        {"larger than the photo", jpeg, 640, 480},
        {"a header claiming more pixels than its bytes hold", claiming, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(DecodeJpegPlanes(fixtures::u16(c.path), c.width, c.height, &error));
        EXPECT_FALSE(error.empty());
    }
}
