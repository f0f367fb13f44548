// A photo on the canvas is decoded at the size the canvas draws it, not at
// the photo's: the preview's player hands out (and its still cache holds)
// no more than the drawn pixels, and the canvas shows what the full-size
// picture showed.  So is each frame of a video larger than it is drawn.
#include "CanvasShots.h"
#include "ComposedPictures.h"
#include "CompositionFixtures.h"
#include "GeneratedMedia.h"

#include "composition/CMoLayerRenderer.h"
#include "composition/EditableLayers.h"
#include "composition/SamplePictures.h"
#include "composition/StillPictureDecoding.h"
#include "engine/KerboVECell.h"
#include "engine/KerboVEPlayer.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTVideo.h"
#include "pimage/CDirect2DContextWrapper.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kW = 1920, kH = 1080;

struct Shot {
    QImage frame;
    QSize decoded; // the picture the player handed out: the one it keeps
};

struct PhotoRig {
    // A 4000x3000 photo, or a 3840x2160 video of 5 s (turned clockwise by
    // its display matrix when asked).
    explicit PhotoRig(const QString& path, bool video = false, int rotation = 0)
    {
        // The photo comes from the picture plug-ins, as the editor's
        // preview reads it.
        StartImagePlugIns(plugins);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kW, kH, 1.0f});
        if (video) {
            auto media = std::make_shared<CVideoInfo>();
            media->fullPath = path;
            media->state = MediaState::Decoded;
            media->SetDuration(5);
            media->UpdateFacts([rotation](MediaFacts& facts) {
                facts.width = 3840;
                facts.height = 2160;
                facts.rotation = rotation;
            });
            photo = CTVideo::Create(d.Track(1), d.doc, media);
        } else {
            auto media = MakeMedia(path, 100, MediaKind::Image);
            media->UpdateFacts([](MediaFacts& facts) {
                facts.width = 4000;
                facts.height = 3000;
            });
            photo = CTImage::Create(d.Track(1), d.doc, media);
        }
        photo->SetBeginTime(0);
        photo->SetEndTime(5);
        d.Track(1)->AddChild(photo);
        d.doc->ApplyDefaultDuration();
    }
    ~PhotoRig() { CTDocument::SetProjectCanvasValues(ProjectCanvasValues{}); }

    // The photo's cell as the preview's composition has it.
    KerboVE::KerboVERef<KerboVE::KerboVECell> cell() const
    {
        auto option = d.doc->BuildPlayOption();
        if (!option || option->GetLayers().empty() || option->GetLayers()[0]->GetCells().empty())
            return {};
        return option->GetLayers()[0]->GetCells()[0];
    }

    // The canvas at t = 1 with the photo from the preview's player;
    // fullSize: without the cell's drawn-size bound, as before it had one.
    Shot shoot(bool fullSize)
    {
        Shot shot;
        auto option = d.doc->BuildPlayOption();
        if (!option || option->GetLayers().empty())
            return shot;
        if (fullSize)
            for (const auto& c : option->GetLayers()[0]->GetCells())
                c->SetPictureBox(0, 0);
        auto player = KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(
            KerboVE::CreateTimelinePlayer(MakeStillPictureDecode(&plugins)));
        const KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sample = PlayerPicture(*player, option.get(), 1.0);
        if (!sample)
            return shot;
        shot.decoded = QSize(sample->GetWidth(), sample->GetHeight());
        shot.frame = CanvasWithPicture(*d.doc, sample.get(), QSize(kW, kH));
        return shot;
    }

    CPlugInManager plugins;
    StackDocument d;
    ElementPtr photo;
};

} // namespace

TEST(PreviewStillSize, APhotoIsDecodedAtItsDrawnSizeAndDrawsAsAtFullSize)
{
    GeneratedMedia media;
    // A photo-like picture: the test pattern softened to the detail a
    // photo shown at a third of its size keeps.
    const QString path = media.Make(QStringLiteral("photo.jpg"), {"-f", "lavfi", "-i",
                                                                  "testsrc2=size=4000x3000:rate=1,gblur=sigma=4",
                                                                  "-frames:v", "1", "-q:v", "2"});
    ASSERT_FALSE(path.isEmpty());
    PhotoRig rig(path);
    struct Case {
        const char* name;
        float zoom;
        float cropLeft, cropTop, cropRight, cropBottom;
        float xOffset;
        QSize drawn; // the photo's size on the 1920x1080 frame
    };
    const Case cases[] = {
        {"fitted", 1.0f, 0, 0, 1, 1, 0, QSize(1440, 1080)},
        {"zoomed and cropped", 2.0f, 0.1f, 0.15f, 0.8f, 0.9f, -150, QSize(2880, 2160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageTransform& t = rig.photo->GetController()->GetImageProperty()->transform;
        t.xScale = t.yScale = c.zoom;
        t.cropLeft = c.cropLeft;
        t.cropTop = c.cropTop;
        t.cropRight = c.cropRight;
        t.cropBottom = c.cropBottom;
        t.xOffset = c.xOffset;
        const Shot full = rig.shoot(true);
        const Shot drawn = rig.shoot(false);
        ASSERT_FALSE(full.frame.isNull());
        ASSERT_FALSE(drawn.frame.isNull());
        // Before, the preview held the photo's every pixel.
        EXPECT_EQ(full.decoded, QSize(4000, 3000));
        EXPECT_LE(drawn.decoded.width(), c.drawn.width());
        EXPECT_LE(drawn.decoded.height(), c.drawn.height());
        EXPECT_GE(drawn.decoded.width(), c.drawn.width() - 1);
        // Nothing moved: the picture covers the same pixels with the same
        // colours, within resampling.
        const double psnr = FramePsnr(full.frame, drawn.frame);
        EXPECT_GE(psnr, 35.0);
        KeepArtifact(QStringLiteral("still-size-%1-full").arg(QLatin1String(c.name)), full.frame);
        KeepArtifact(QStringLiteral("still-size-%1-drawn").arg(QLatin1String(c.name)), drawn.frame);
        std::printf("%s: decoded %dx%d (before: %dx%d), PSNR %.1f dB, max difference %d\n", c.name,
                    drawn.decoded.width(), drawn.decoded.height(), full.decoded.width(), full.decoded.height(), psnr,
                    MaxChannelDifference(full.frame, drawn.frame));
    }
}

// A portrait phone clip (stored landscape, turned by its display matrix)
// too: its frames are fitted to the turned picture's drawn size and turned
// there, not decoded, converted and turned at 4K.
TEST(PreviewStillSize, A4kVideoFrameReachesTheCompositorAtItsDrawnSize)
{
    GeneratedMedia media;
    const QString path = media.Make(QStringLiteral("uhd.mp4"),
                                    {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=2,gblur=sigma=2",
                                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.isEmpty());
    struct Case {
        const char* name;
        int rotation; // the media's, as its display matrix gives it
        QSize drawn, full;
    };
    const Case cases[] = {
        {"landscape", 0, QSize(kW, kH), QSize(3840, 2160)},
        // 2160x3840 fitted into the 1920x1080 frame: 607.5 pixels wide.
        {"portrait", 90, QSize(608, kH), QSize(2160, 3840)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoRig rig(path, true, c.rotation);
        auto cell = rig.cell();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->GetPictureBoxWidth(), c.drawn.width());
        EXPECT_EQ(cell->GetPictureBoxHeight(), c.drawn.height());
        const Shot full = rig.shoot(true);
        const Shot drawn = rig.shoot(false);
        ASSERT_FALSE(full.frame.isNull());
        ASSERT_FALSE(drawn.frame.isNull());
        // Before, each frame came at the file's size, and was shrunk to the
        // frame's on the clock thread.
        EXPECT_EQ(full.decoded, c.full);
        EXPECT_EQ(drawn.decoded, c.drawn);
        const double psnr = FramePsnr(full.frame, drawn.frame);
        EXPECT_GE(psnr, 35.0);
        KeepArtifact(QStringLiteral("video-size-%1-full").arg(QLatin1String(c.name)), full.frame);
        KeepArtifact(QStringLiteral("video-size-%1-drawn").arg(QLatin1String(c.name)), drawn.frame);
        std::printf("4K %s video: decoded %dx%d (before: %dx%d), PSNR %.1f dB\n", c.name, drawn.decoded.width(),
                    drawn.decoded.height(), full.decoded.width(), full.decoded.height(), psnr);
    }
}

TEST(PreviewStillSize, ThePhotoKeepsItsPixelsWhereTheyMatterBeyondTheirDrawnSize)
{
    PhotoRig rig(QStringLiteral("/media/photo.jpg"));
    auto c = rig.cell();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetPictureBoxWidth(), 1440);
    EXPECT_EQ(c->GetPictureBoxHeight(), 1080);
    EXPECT_FALSE(rig.d.doc->RebuildIfPicturesGrew()) << "nothing changed";

    // Zoomed on the canvas past its drawn size: the composition is made
    // again, and the photo decoded at its new size.
    ImageTransform& t = rig.photo->GetController()->GetImageProperty()->transform;
    t.xScale = t.yScale = 1.5f;
    EXPECT_TRUE(rig.d.doc->RebuildIfPicturesGrew());
    c = rig.cell();
    EXPECT_EQ(c->GetPictureBoxWidth(), 2160);
    EXPECT_EQ(c->GetPictureBoxHeight(), 1620);
    // Zoomed out, the larger picture serves.
    t.xScale = t.yScale = 0.5f;
    EXPECT_FALSE(rig.d.doc->RebuildIfPicturesGrew());

    // Drawn past the photo's own size, or turned out of the plane: the
    // photo's every pixel.
    struct Case {
        const char* name;
        float zoom, xRotate;
    };
    for (const Case& k : {Case{"zoomed past its size", 3.0f, 0}, Case{"turned out of the plane", 1.0f, 30}}) {
        SCOPED_TRACE(k.name);
        t.xScale = t.yScale = k.zoom;
        t.xRotate = k.xRotate;
        c = rig.cell();
        EXPECT_EQ(c->GetPictureBoxWidth(), 0);
    }
}
