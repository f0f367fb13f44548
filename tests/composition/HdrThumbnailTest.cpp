// An HDR clip's thumbnail in the media bin shows the clip as the canvas
// does: the bin's first-frame picture and the canvas's frame of the same
// clip at its start, brought to one size, are the same picture, as they
// are for an SDR clip.
#include "CanvasShots.h"
#include "ComposedPictures.h"
#include "CompositionFixtures.h"
#include "GeneratedMedia.h"

#include "commands/CCommandHistory.h"
#include "engine/KerboVEPlayer.h"
#include "media/CMediaBinManager.h"
#include "media/CMediaItem.h"
#include "model/elements/CTVideo.h"
#include "pimage/DIBInterchange.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A 4:3 clip: its thumbnail, fitted into the bin's 120 x 70 box, is 93
// pixels wide.
constexpr int kW = 640, kH = 480;

// The bin's thumbnail of the file as the import's workers make it, rows
// top first as the bin paints it.
QImage BinThumbnail(const QString& path)
{
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    if (!manager->ImportFiles({path}, &failed))
        return QImage();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MediaItemPtr item;
    while ((!(item = manager->FindItemByPath(path)) || !item->IsProcessed()) &&
           std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QImage picture;
    if (item && item->IsProcessed() && !item->GetThumbnail().IsEmpty())
        picture = pimage::QImageFromDIB(item->GetThumbnail())
                      .convertToFormat(QImage::Format_ARGB32)
                      .mirrored(false, true);
    manager->StopWorkers();
    // The import's undo entry holds the item and its picture: let go of
    // here, not after the picture allocator has ended at exit.
    CCommandHistory::Release();
    return picture;
}

// The canvas of a kW x kH project whose one clip is the file, at t, with
// the picture the preview's player hands out.
QImage CanvasFrame(const QString& path, double t)
{
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kW, kH, 1.0f});
    QImage frame;
    {
        StackDocument d;
        auto media = std::make_shared<CVideoInfo>();
        media->fullPath = path;
        media->state = MediaState::Decoded;
        media->SetDuration(2);
        media->UpdateFacts([](MediaFacts& facts) {
            facts.width = kW;
            facts.height = kH;
        });
        auto clip = CTVideo::Create(d.Track(1), d.doc, media);
        clip->SetBeginTime(0);
        clip->SetEndTime(2);
        d.Track(1)->AddChild(clip);
        d.doc->ApplyDefaultDuration();
        auto option = d.doc->BuildPlayOption();
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(KerboVE::CreateTimelinePlayer());
        const KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sample = PlayerPicture(*player, option.get(), t);
        if (sample)
            frame = CanvasWithPicture(*d.doc, sample.get(), QSize(kW, kH));
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    return frame;
}

double MeanLevel(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
    return sum / (3.0 * image.width() * image.height());
}

} // namespace

// Smooth colour ramps, 10-bit HEVC tagged as phones tag HLG and PQ clips,
// beside the same picture as an SDR BT.709 clip (what the scalers'
// resampling alone leaves: 45 dB). Before, a thumbnail of an odd width or
// height was refused by the colour conversion and showed the HDR code
// values as they are: 19.0 and 15.9 dB, the means 8.5 and 3.1 levels off.
TEST(HdrThumbnail, ABinThumbnailShowsAnHdrClipAsTheCanvasDoes)
{
    pimage::CreateDIBFactory();
    GeneratedMedia made;
    struct Case {
        const char* name;
        const char* codec;
        const char* format;
        const char* primaries;
        const char* transfer;
        const char* matrix;
    };
    const Case cases[] = {
        {"sdr", "libx264", "yuv420p", "bt709", "bt709", "bt709"},
        {"hlg", "libx265", "yuv420p10le", "bt2020", "arib-std-b67", "bt2020nc"},
        {"pq", "libx265", "yuv420p10le", "bt2020", "smpte2084", "bt2020nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = made.Make(
            QStringLiteral("%1.mp4").arg(QLatin1String(c.name)),
            {"-f", "lavfi", "-i",
             QStringLiteral("gradients=size=%1x%2:rate=25:duration=1:n=4:c0=0xe02020:c1=0x20d040:c2=0x2040e0:"
                            "c3=0xf0f0f0:x0=0:y0=0:x1=%1:y1=%2:seed=1")
                 .arg(kW)
                 .arg(kH),
             "-c:v", c.codec, "-preset", "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", c.format,
             "-color_primaries", c.primaries, "-color_trc", c.transfer, "-colorspace", c.matrix, "-color_range",
             "tv"});
        ASSERT_FALSE(path.isEmpty());
        const QImage thumbnail = BinThumbnail(path);
        ASSERT_FALSE(thumbnail.isNull());
        const QImage canvas = CanvasFrame(path, 0.0);
        ASSERT_FALSE(canvas.isNull());
        const QImage shrunk = canvas.scaled(thumbnail.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        KeepArtifact(QStringLiteral("hdr-thumbnail-%1-bin").arg(QLatin1String(c.name)), thumbnail);
        KeepArtifact(QStringLiteral("hdr-thumbnail-%1-canvas").arg(QLatin1String(c.name)), shrunk);
        const double psnr = FramePsnr(thumbnail, shrunk);
        std::printf("%s: thumbnail %dx%d mean %.1f, canvas mean %.1f, PSNR %.1f dB\n", c.name, thumbnail.width(),
                    thumbnail.height(), MeanLevel(thumbnail), MeanLevel(shrunk), psnr);
        EXPECT_EQ(thumbnail.width() % 2, 1);
        EXPECT_GE(psnr, 35.0);
        EXPECT_LE(std::abs(MeanLevel(thumbnail) - MeanLevel(shrunk)), 1.5);
    }
}
