// A photo's clip shows one picture on the canvas and in the produced file:
// both come from the picture plug-ins, so a phone's portrait (an EXIF-turned
// JPEG) stands upright on the canvas too, and an HEIC or a WebP, which the
// video decoder cannot read, is not black there.
#include "common/HeicFiles.h"
#include "common/PhotoFixtures.h"
#include "common/ProfileFixtures.h"
#include "common/TempDir.h"
#include "composition/CanvasShots.h"
#include "composition/ComposedPictures.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include "composition/CMoLayerRenderer.h"
#include "composition/EditableLayers.h"
#include "composition/SamplePictures.h"
#include "composition/RenderProduceFrame.h"
#include "composition/StillPictureDecoding.h"
#include "core/CAdvancedOptions.h"
#include "document/CElementFactory.h"
#include "engine/KerboVEPlayer.h"
#include "pimage/CDirect2DContextWrapper.h"
#include "plugins/CPlugInManager.h"
#include "plugins/IImage.h"
#include "plugins/ImagePlugInStartup.h"
#include "produce/ProduceFrames.h"

#include <QBuffer>
#include <QFile>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kCanvasW = 960, kCanvasH = 540;

const QRgb kRed = qRgb(230, 20, 20), kGreen = qRgb(20, 210, 20);

// The upright picture: a photo with its top-left quarter red and its
// bottom-right quarter green, so that a turn or a mirror moves a mark.
QImage MarkedPhoto(QSize size)
{
    // Blue into dark brown: far from either mark.
    QImage image = PhotoLike(size, 6);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool top = y < size.height() / 4, left = x < size.width() / 4;
            const bool bottom = y >= size.height() * 3 / 4, right = x >= size.width() * 3 / 4;
            if (top && left)
                image.setPixel(x, y, kRed);
            else if (bottom && right)
                image.setPixel(x, y, kGreen);
        }
    return image;
}

struct RoadCase {
    const char* name;
    const char* suffix;
    int orientation; // a JPEG's EXIF orientation; 0 for the other formats
    QSize upright;
};

const RoadCase kRoadCases[] = {
    {"JPEG, EXIF 1", "jpg", 1, QSize(960, 640)},  {"JPEG, EXIF 3", "jpg", 3, QSize(960, 640)},
    {"JPEG, EXIF 6", "jpg", 6, QSize(640, 960)},  {"JPEG, EXIF 8", "jpg", 8, QSize(640, 960)},
    {"HEIC", "heic", 0, QSize(960, 640)},         {"portrait HEIC", "heic", 0, QSize(640, 960)},
    {"PNG", "png", 0, QSize(960, 640)},           {"WebP", "webp", 0, QSize(960, 640)},
    {"TIFF", "tif", 0, QSize(640, 960)},
};

// Writes the case's file; false (with the reason) where it cannot be made.
bool WriteRoadPicture(const RoadCase& c, GeneratedMedia& media, QString* path, QString* why)
{
    const QImage upright = MarkedPhoto(c.upright);
    *path = media.dir.filePath(QStringLiteral("%1.%2").arg(QString::fromLatin1(c.name).remove(u' ').remove(u','),
                                                           QLatin1String(c.suffix)));
    const QString suffix = QLatin1String(c.suffix);
    if (suffix == QLatin1String("png"))
        return upright.save(*path, "PNG");
    if (suffix == QLatin1String("heic")) {
        *why = QStringLiteral("libheif has no HEVC encoder here");
        return fixtures::writeHeic(*path, upright);
    }
    // Formats Qt does not write here are converted by ffmpeg.
    if (suffix == QLatin1String("webp") || suffix == QLatin1String("tif")) {
        const QString png = media.dir.filePath(QStringLiteral("%1-source.png").arg(suffix));
        *why = QStringLiteral("ffmpeg could not write the file");
        if (!upright.save(png, "PNG"))
            return false;
        const QStringList codec = suffix == QLatin1String("webp") ? QStringList{"-c:v", "libwebp", "-lossless", "1"}
                                                                  : QStringList{};
        *path = media.Make(QFileInfo(*path).fileName(), QStringList{"-i", png} + codec);
        return !path->isEmpty();
    }
    // The file keeps the picture as a camera stores it: turned back by
    // what its orientation says to turn.
    const int back = c.orientation == 3 ? 180 : c.orientation == 6 ? -90 : c.orientation == 8 ? 90 : 0;
    const QImage stored = back ? upright.transformed(QTransform().rotate(back)) : upright;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!stored.save(&buffer, "JPEG", 95))
        return false;
    QFile file(*path);
    const QByteArray bytes = c.orientation == 1 ? jpeg : JpegWithExifOrientation(jpeg, c.orientation);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct RoadProgram {
    RoadProgram()
    {
        COptionsGroupLock<CAdvancedOptions> advanced(options.Get<CAdvancedOptions>());
        advanced->useGpu = 0;
        StartImagePlugIns(plugins);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kCanvasW, kCanvasH, 1.0f});
    }
    ~RoadProgram() { CTDocument::SetProjectCanvasValues(ProjectCanvasValues{}); }
    TempHome home;
    COptions options;
    GeneratedMedia media;
    CPlugInManager plugins;
};

// One clip of the photo over two seconds, its media's size the one the
// plug-in's probe gives (as the media bin reads it).
struct PhotoClip {
    PhotoClip(const QString& path, CPlugInManager& plugins)
    {
        IImage probe(path, 0, &plugins);
        size = QSize(probe.GetPageWidth(-1), probe.GetPageHeight(-1));
        auto media = MakeMedia(path, 5, MediaKind::Image);
        media->UpdateFacts([this](MediaFacts& facts) {
            facts.width = size.width();
            facts.height = size.height();
        });
        photo = CElementFactory::CreateMediaElement(d.doc, d.Track(1), media);
        if (!photo)
            return;
        photo->SetBeginTime(0);
        photo->SetEndTime(2);
        d.Track(1)->AddChild(photo);
        d.doc->SetProduceRange(0, 2);
    }

    // The canvas at t = 1: the preview's player hands the layer its
    // picture, the canvas's layers draw it.
    QImage canvas(CPlugInManager& plugins) const
    {
        auto option = d.doc->BuildPlayOption();
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(
            KerboVE::CreateTimelinePlayer(MakeStillPictureDecode(&plugins)));
        const KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sample = PlayerPicture(*player, option.get(), 1.0);
        return sample ? CanvasWithPicture(*d.doc, sample.get(), QSize(kCanvasW, kCanvasH)) : QImage();
    }

    // The produce's frame at t = 1, as the run composes it for the encoder;
    // after canvas(), whose layers placed the picture in the frame as the
    // editor does once the project is shown.
    QImage produced(CPlugInManager& plugins) const
    {
        auto hold = std::make_unique<std::shared_ptr<ProduceFrameContext>>(produceContext(plugins));
        KerboVE::KerboVEFrameInput input;
        input.time = 1.0;
        KerboVE::KerboVEMediaSample* made = nullptr;
        if (RenderProduceFrame(KerboVE::EngineModel::Preview, &made, &input, kCanvasW, kCanvasH, hold.get()) != 0
            || !made)
            return QImage();
        const auto frame = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
        QImage image(kCanvasW, kCanvasH, QImage::Format_ARGB32);
        for (int y = 0; y < kCanvasH; ++y)
            std::memcpy(image.scanLine(y), frame->Row(frame->IsBottomUp() ? kCanvasH - 1 - y : y),
                        std::size_t(kCanvasW) * 4);
        return image;
    }

    // The frame at t = 1 of the clip produced to an H.264 MP4 and decoded
    // again by ffmpeg, as a player reads the file (its colour tags taken
    // as they are); null when the produce or the decode fails.
    QImage producedFile(CPlugInManager& plugins, const QString& path) const
    {
        if (!d.doc->ProduceToFile(Mp4Output(path, kCanvasW, kCanvasH, 8000), nullptr, MakeProduceFrameCallback(produceContext(plugins))))
            return QImage();
        const std::vector<QByteArray> frames = DecodeFramesBgra(path, kCanvasW, kCanvasH);
        if (frames.size() < 31)
            return QImage();
        return QImage(reinterpret_cast<const uchar*>(frames[30].constData()), kCanvasW, kCanvasH,
                      QImage::Format_ARGB32)
            .copy();
    }

    std::shared_ptr<ProduceFrameContext> produceContext(CPlugInManager& plugins) const
    {
        ProduceRendererSetup setup;
        setup.renderer.canvas = QSize(kCanvasW, kCanvasH);
        setup.renderer.plugins = &plugins;
        return MakeProduceFrameContext(*d.doc, setup);
    }

    StackDocument d;
    QSize size;
    ElementPtr photo;
};

enum class Mark { Red, Green, Photo, Black };

Mark MarkAt(const QImage& frame, double x, double y)
{
    const QRgb c = frame.pixel(int(x), int(y));
    const auto near = [c](QRgb m) {
        return std::abs(qRed(c) - qRed(m)) + std::abs(qGreen(c) - qGreen(m)) + std::abs(qBlue(c) - qBlue(m)) < 60;
    };
    if (near(kRed))
        return Mark::Red;
    if (near(kGreen))
        return Mark::Green;
    if (near(qRgb(0, 0, 0)))
        return Mark::Black;
    return Mark::Photo;
}

// The picture stands upright and whole where the frame fits it: red at its
// top-left, green at its bottom-right, photo at the other corners, black
// beside it.
void ExpectUprightAndWhole(const QImage& frame, QSize upright)
{
    ASSERT_FALSE(frame.isNull());
    const double k = std::min(double(kCanvasW) / upright.width(), double(kCanvasH) / upright.height());
    const double w = upright.width() * k, h = upright.height() * k;
    const double left = (kCanvasW - w) / 2, top = (kCanvasH - h) / 2;
    const auto at = [&](double fx, double fy) { return MarkAt(frame, left + fx * w, top + fy * h); };
    EXPECT_EQ(at(0.1, 0.1), Mark::Red) << "top-left";
    EXPECT_EQ(at(0.9, 0.9), Mark::Green) << "bottom-right";
    EXPECT_EQ(at(0.9, 0.1), Mark::Photo) << "top-right";
    EXPECT_EQ(at(0.1, 0.9), Mark::Photo) << "bottom-left";
    // Whole: it reaches the sides of its box, and nothing beyond them.
    EXPECT_EQ(at(0.02, 0.5), Mark::Photo) << "left edge";
    EXPECT_EQ(at(0.98, 0.5), Mark::Photo) << "right edge";
    if (left >= 4) {
        EXPECT_EQ(MarkAt(frame, left - 3, kCanvasH / 2.0), Mark::Black) << "left of it";
        EXPECT_EQ(MarkAt(frame, left + w + 2, kCanvasH / 2.0), Mark::Black) << "right of it";
    }
}

} // namespace

TEST(StillPictureRoad, TheCanvasShowsEachPhotoUprightAsTheProduceDraws)
{
    RoadProgram program;
    for (const RoadCase& c : kRoadCases) {
        SCOPED_TRACE(c.name);
        QString path, why;
        if (!WriteRoadPicture(c, program.media, &path, &why)) {
            ADD_FAILURE() << "no fixture: " << why.toStdString();
            continue;
        }
        PhotoClip clip(path, program.plugins);
        ASSERT_TRUE(clip.photo);
        // The probe gives the size the picture is shown at.
        EXPECT_EQ(clip.size, c.upright);
        const QImage canvas = clip.canvas(program.plugins);
        const QImage produced = clip.produced(program.plugins);
        const QString name = QString::fromLatin1(c.name).remove(u' ').remove(u',');
        KeepArtifact(QStringLiteral("road-%1-canvas").arg(name), canvas);
        KeepArtifact(QStringLiteral("road-%1-produced").arg(name), produced);
        {
            SCOPED_TRACE("canvas");
            ExpectUprightAndWhole(canvas, c.upright);
        }
        {
            SCOPED_TRACE("produced");
            ExpectUprightAndWhole(produced, c.upright);
        }
        const double psnr = FramePsnr(canvas, produced);
        EXPECT_GE(psnr, 40.0);
        std::printf("%s: canvas against produced frame %.1f dB\n", c.name, psnr);
    }
}

// A phone's photo stores its colours as Display P3 values with the profile
// embedded: sRGB red and green, stored so, are red and green on the canvas
// and in the produce, not the paler colours the values are taken for as sRGB.
TEST(StillPictureRoad, ADisplayP3PhotoIsDrawnInItsColoursOnTheCanvasAndInTheProduce)
{
    RoadProgram program;
    const QSize size(960, 640);
    QImage intended = PhotoLike(size, 6).convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            if (y < size.height() / 4 && x < size.width() / 4)
                intended.setPixel(x, y, qRgb(255, 0, 0));
            else if (y >= size.height() * 3 / 4 && x >= size.width() * 3 / 4)
                intended.setPixel(x, y, qRgb(0, 255, 0));
        }
    const QByteArray p3 = fixtures::displayP3Profile();
    const QImage stored = fixtures::storedAs(intended, p3);
    for (const char* suffix : {"jpg", "heic"}) {
        SCOPED_TRACE(suffix);
        const QString path = program.media.dir.filePath(QStringLiteral("p3.%1").arg(QLatin1String(suffix)));
        const bool written = QLatin1String(suffix) == QLatin1String("jpg") ? fixtures::writeJpegWithProfile(path, stored, p3)
                                                                          : fixtures::writeHeic(path, stored, p3);
        if (!written) {
            ADD_FAILURE() << "no fixture";
            continue;
        }
        PhotoClip clip(path, program.plugins);
        ASSERT_TRUE(clip.photo);
        const QImage canvas = clip.canvas(program.plugins);
        const QImage produced = clip.produced(program.plugins);
        const QString mp4 = program.media.dir.filePath(QStringLiteral("p3-%1.mp4").arg(QLatin1String(suffix)));
        const QImage file = clip.producedFile(program.plugins, mp4);
        KeepArtifact(QStringLiteral("road-p3-%1-canvas").arg(QLatin1String(suffix)), canvas);
        KeepArtifact(QStringLiteral("road-p3-%1-produced").arg(QLatin1String(suffix)), produced);
        KeepArtifact(QStringLiteral("road-p3-%1-file").arg(QLatin1String(suffix)), file);
        const double k = std::min(double(kCanvasW) / size.width(), double(kCanvasH) / size.height());
        const double w = size.width() * k, h = size.height() * k;
        const double left = (kCanvasW - w) / 2, top = (kCanvasH - h) / 2;
        // The file decoded again as a player reads it: its colour tags and
        // its encoder's conversion count as much as the composition.
        for (const auto& [frame, where] :
             {std::pair{&canvas, "canvas"}, std::pair{&produced, "produced"}, std::pair{&file, "produced file"}}) {
            SCOPED_TRACE(where);
            ASSERT_FALSE(frame->isNull());
            const QRgb red = frame->pixel(int(left + 0.12 * w), int(top + 0.12 * h));
            const QRgb green = frame->pixel(int(left + 0.88 * w), int(top + 0.88 * h));
            const auto off = [](QRgb a, QRgb b) {
                return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))});
            };
            EXPECT_LE(off(red, qRgb(255, 0, 0)), 10)
                << "red drawn as " << qRed(red) << ", " << qGreen(red) << ", " << qBlue(red);
            EXPECT_LE(off(green, qRgb(0, 255, 0)), 10)
                << "green drawn as " << qRed(green) << ", " << qGreen(green) << ", " << qBlue(green);
        }
    }
}
