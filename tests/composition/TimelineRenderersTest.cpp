// The compositors built for frames outside the live preview: which tracks
// and layers they hold and where each kind of layer starts.
#include "ComposedPictures.h"
#include "CompositionFixtures.h"
#include "GeneratedMedia.h"

#include "composition/TimelineRenderers.h"
#include "document/CElementFactory.h"
#include "model/CAnnotationItem.h"
#include "model/COverlayItem.h"
#include "model/properties/CTextProperty.h"
#include "pimage/CDirect2DContextWrapper.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>

using namespace TimelineRenderers;

namespace {

// One row of the starting-place table. There is a single scale because the test holds both the
// horizontal and the vertical factor to it, so every case expects uniform scaling.
struct Placement {
    const char* what;
    ElementPtr element;
    QSize canvas;
    float scale;
    QPoint offset;
};

// The frame size is given twice: in the style handed to the factory, and again on the style the
// finished element's property holds. The resulting size therefore doesn't depend on what creation
// does with the first one.
ElementPtr TextOfSize(const DocumentPtr& doc, const TrackPtr& track, int w, int h)
{
    auto style = std::make_shared<CTextStyleData>();
    style->editFrameWidth = w;
    style->editFrameHeight = h;
    ElementPtr text = CElementFactory::CreateTextElement(doc, track, style);
    const auto& property = text->GetController()->GetTextProperty();
    if (property && property->GetStyle()) {
        CTextStyleData sized;
        // The copy must come before the two assignments, since it would otherwise overwrite them.
        // It carries over the rest of the property's current style, so only the frame size
        // differs.
        sized.CopyFrom(*property->GetStyle());
        sized.editFrameWidth = w;
        sized.editFrameHeight = h;
        property->SetTextStyleData(sized);
    }
    return text;
}

// Width and height are written straight into the media's facts rather than read from the file, so
// the path may name a file that doesn't exist.
MediaInfoPtr PictureMedia(const QString& path, int w, int h)
{
    auto m = MakeMedia(path, 5, MediaKind::Image);
    m->UpdateFacts([&](MediaFacts& facts) {
        facts.width = w;
        facts.height = h;
    });
    return m;
}

} // namespace

TEST(TimelineRenderers, TracksFromTheLastUpAndAHiddenDisabledTrack)
{
    StackDocument d(3);
    d.Clip(1, 0, 5);
    auto missing = d.Clip(1, 5, 6);
    missing->SetMediaMissing(1);
    d.Clip(2, 0, 5);
    d.Clip(3, 0, 5);
    d.Clip(3, 5, 8, ElementTypeCode::Audio);
    d.Track(2)->SetEnabled(0);

    auto renderer = CreateTimelineRenderer(*d.doc, {});
    ASSERT_TRUE(renderer && renderer->GetLayerManager());
    CMoMultiLayerManager& m = *renderer->GetLayerManager();
    // Stops the test before the indexed lookups below. Compositor indexes run opposite to the
    // document's: track 3 is at 0, track 2 at 1 and track 1 at 2.
    ASSERT_EQ(m.GetTrackCount(), 3);
    EXPECT_EQ(m.IsTrackEnabled(1), 0);
    EXPECT_TRUE(m.GetTrackContainer(1)->layers.empty()) << "a disabled track keeps its place, empty";
    EXPECT_EQ(m.GetTrackContainer(0)->layers.size(), 1u) << "the last track first, its sound left out";
    EXPECT_EQ(m.GetTrackContainer(2)->layers.size(), 1u) << "the missing file left out";

    StackDocument single;
    // Child 0 is the virtual track, so removing child 1 leaves a document with no ordinary track.
    single.doc->RemoveChildAt(1);
    EXPECT_EQ(CreateTimelineRenderer(*single.doc, {})->GetLayerManager()->GetTrackCount(), 0)
        << "the virtual track alone composes nothing";
}

TEST(TimelineRenderers, WhereEachKindStarts)
{
    StackDocument d;
    const TrackPtr& t = d.Track(1);
    ElementPtr overlay = CElementFactory::CreateOverlayElement(d.doc, t, std::make_shared<COverlayItem>());
    ElementPtr annotation = CElementFactory::CreateAnnotationElement(d.doc, t, std::make_shared<CAnnotationItem>(1));
    ElementPtr text = TextOfSize(d.doc, t, 200, 100);
    ElementPtr caption = CElementFactory::CreateCaptionElement(d.doc, t);
    ASSERT_TRUE(overlay && annotation && text && caption);
    // The overlay rows work out from 1920 x 1080. On 1280 x 720 both ratios are 2/3. On 1000 x
    // 1000 the height ratio, 1000/1080, is the larger and wins: the width becomes 1777 and
    // overhangs, so x is -777 / 2, truncated to -388. The annotation is a quarter of each side,
    // 480 x 270, giving (1920 - 480) / 2 = 720 and (1080 - 270) / 2 = 405. The text gives (1280 -
    // 200) / 2 = 540 and (720 - 100) / 2 = 310.
    const Placement cases[] = {
        {"an overlay covers a 1280 x 720 canvas", overlay, {1280, 720}, 2.0f / 3.0f, {0, 0}},
        {"an overlay on a square canvas is centred", overlay, {1000, 1000}, 1000.0f / 1080.0f, {(1000 - 1777) / 2, 0}},
        {"an annotation is a quarter of the canvas, centred", annotation, {1920, 1080}, 1.0f, {720, 405}},
        {"a text at its style's size", text, {1280, 720}, 1.0f, {540, 310}},
        {"a caption as reset", caption, {1920, 1080}, 1.0f, {0, 0}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.what);
        RendererSetup setup;
        setup.canvas = c.canvas;
        LayerSource info;
        // Starts at a value that neither outcome uses, so a call that leaves it unwritten fails
        // the check.
        int flag = -1;
        ASSERT_TRUE(MakeLayerSource(c.element, setup, &info, &flag));
        EXPECT_EQ(flag, 1);
        EXPECT_FLOAT_EQ(info.scaleX, c.scale);
        EXPECT_FLOAT_EQ(info.scaleY, c.scale);
        EXPECT_EQ(info.offset, c.offset);
        EXPECT_EQ(info.element, c.element);
    }
}

TEST(TimelineRenderers, AnImageWhoseFileIsGoneGetsAZeroPictureOfItsPreviewSize)
{
    StackDocument d;
    auto media = PictureMedia(QStringLiteral("/nowhere/gone.png"), 320, 240);
    auto image = CElementFactory::CreateMediaElement(d.doc, d.Track(1), media);
    ASSERT_TRUE(image);
    LayerSource info;
    int flag = -1;
    // The call still succeeds for a file that is gone. The difference shows in the flag, 0 here
    // against 1 for the kinds above, and in the placement being switched off.
    ASSERT_TRUE(MakeLayerSource(image, {}, &info, &flag));
    EXPECT_EQ(info.kind, LayerKind::Image);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(info.applyPlacement, 0);
    ASSERT_FALSE(info.image.IsEmpty());
    EXPECT_EQ(info.image->GetSize(), image->GetPreviewSize(1.0));
    // Gathers the whole picture into one result, four values to a pixel, so a wrong picture gives
    // one failure instead of thousands.
    bool allZero = true;
    for (int y = 0; y < info.image->GetSize().height(); ++y)
        for (int x = 0; x < info.image->GetSize().width() * 4; ++x)
            allZero = allZero && info.image->GetRow(y)[x] == 0;
    EXPECT_TRUE(allZero);
}

TEST(TimelineRenderers, OneElementAlone)
{
    StackDocument d;
    auto video = d.Clip(1, 0, 5);
    auto sound = d.Clip(1, 5, 6, ElementTypeCode::Audio);
    auto renderer = CreateElementRenderer(video, {});
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->GetLayerManager()->GetAllLayers().size(), 1u);
    auto silent = CreateElementRenderer(sound, {});
    ASSERT_TRUE(silent) << "an audio element gives a compositor";
    EXPECT_TRUE(silent->GetLayerManager()->GetAllLayers().empty()) << "with no layer";
    // Comes last because the same clip had to give a layer above. Missing media yields no
    // compositor at all, unlike sound, which yields an empty one.
    video->SetMediaMissing(1);
    EXPECT_EQ(CreateElementRenderer(video, {}), nullptr) << "nothing to draw";
}

// A picture's transparent part shows what lies below it, whether its file
// holds 8 or 16 bits a channel: fitted for the canvas or taken at its size.
TEST(TimelineRenderers, PicturesKeepTheirAlphaAtEitherDepth)
{
    GeneratedMedia media;
    CPlugInManager plugins;
    StartImagePlugIns(plugins);
    const QSize canvas(64, 36);
    // Set on the class rather than on a document, so it is done before the lambda builds any.
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{canvas.width(), canvas.height(), 1.0f});
    // Makes a picture of the given pixel format and size, puts it on a track by itself and returns
    // one frame rendered over red. Checks in here are EXPECT because ASSERT needs a function
    // returning void.
    const auto composed = [&](const char* format, QSize size) {
        // The left half clear, the right half opaque blue-ish.
        const QString name = QStringLiteral("%1-%2x%3").arg(QLatin1String(format)).arg(size.width()).arg(size.height());
        // Both halves carry the same colour and differ only in alpha. At a width of 64, columns 0
        // to 31 are clear and 32 to 63 opaque, so a renderer ignoring alpha would show blue on the
        // left too.
        const QString path = media.Make(
            QStringLiteral("half-clear-%1.png").arg(name),
            {"-f", "lavfi", "-i",
             QStringLiteral("color=c=black:size=%1x%2,format=rgba,geq=r=32:g=96:b=224:a='if(lt(X,W/2),0,255)'")
                 .arg(size.width())
                 .arg(size.height()),
             "-frames:v", "1", "-pix_fmt", format});
        EXPECT_FALSE(path.isEmpty()) << name.toStdString();
        StackDocument d;
        auto image =
            CElementFactory::CreateMediaElement(d.doc, d.Track(1), PictureMedia(path, size.width(), size.height()));
        image->SetEndTime(5);
        d.Track(1)->AddChild(image);
        RendererSetup setup;
        setup.canvas = canvas;
        // Only a pointer is handed over; the manager is declared outside the lambda and so
        // outlives each renderer.
        setup.plugins = &plugins;
        auto renderer = CreateTimelineRenderer(*d.doc, setup);
        pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
        // Drawing has to happen between BeginDraw and EndDraw, and the pixels are read only after
        // the batch is closed.
        wrapper->BeginDraw();
        const gfx::BitmapPtr frame = renderer->RenderFrame(wrapper, QRect(QPoint(0, 0), canvas), {}, 1.0f, canvas,
                                                           1.0, 0, gfx::ColorF{1.0f, 0.0f, 0.0f, 1.0f});
        wrapper->EndDraw();
        const QImage shown = Shown(frame);
        KeepArtifact(QStringLiteral("picture_alpha_%1").arg(name), shown);
        return shown;
    };
    const QImage whole = composed("rgba64le", canvas);
    ASSERT_EQ(whole.size(), canvas);
    // Samples (16, 18) and (48, 18), the middle of each half, well away from the edge at x = 32
    // where scaling could blend the two.
    const QRgb clear = whole.pixel(canvas.width() / 4, canvas.height() / 2);
    const QRgb opaque = whole.pixel(canvas.width() * 3 / 4, canvas.height() / 2);
    EXPECT_GT(qRed(clear), 240) << "the background shows through";
    EXPECT_LT(qBlue(clear), 16);
    EXPECT_NEAR(qRed(opaque), 32, 6);
    EXPECT_NEAR(qGreen(opaque), 96, 6);
    EXPECT_NEAR(qBlue(opaque), 224, 6);
    // The first size equals the canvas; the second is half of it each way, with the same
    // proportions. Comparing whole frames between depths also covers the edge between the halves,
    // which the two samples above avoid.
    for (QSize size : {canvas, QSize(32, 18)}) {
        EXPECT_LE(MaxChannelDifference(composed("rgba64le", size), composed("rgba", size)), 2)
            << size.width() << "x" << size.height() << ": as the picture of 8 bits a channel";
    }
    // Replaces the 64 x 36 canvas with default values, as the static setting would otherwise carry
    // over to later tests in the same process.
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}
