/*
 * Checks how a document's tracks become a stack of canvas layers, and how those layers are placed,
 * aligned, refitted and fed with frames. Most tests fill a small document, hand it to
 * BuildEditableLayers with callbacks for the playhead or the pictures, and look layers up by
 * container and layer index. Containers run opposite to the tracks, so container 0 belongs to the
 * last track.
 */
#include "CompositionFixtures.h"

#include "composition/CMoImageLayer.h"
#include "composition/EditableLayers.h"
#include "document/CElementFactory.h"

#include <gtest/gtest.h>

namespace {

// Changing kind between calls lets one tool act first as a taker of alignment targets and then as
// one that gets none.
class TestTool : public ICanvasTool {
public:
    int kind = 0;
    int GetKind() const override { return kind; }
    CMoImageAligner& Aligner() override { return aligner; }
    CMoImageAligner aligner;
};

class TestOverlayLayer : public CMoImageLayer {
public:
    int IsOverlayLayer() const override { return 1; }
};

} // namespace

TEST(EditableLayers, FitToCanvas)
{
    struct FitCase {
        QSize a, b;
        int fitOnly;
        float scale;
        int x, y;
    };
    const QSize canvas(1920, 1080);
    // The offsets centre the scaled picture: 640 x 360 at scale 1 leaves (1920 - 640) / 2 = 640
    // and (1080 - 360) / 2 = 360. With fitOnly 0 the square picture fills the width, becomes 1920
    // high and starts at -420. An empty size yields scale 1 and offset 0 instead of a division by
    // zero.
    const FitCase cases[] = {
        {{640, 360}, {640, 360}, 1, 1.0f, 640, 360},
        {{3840, 2160}, {3840, 2160}, 1, 0.5f, 0, 0},
        {{1080, 1080}, {1080, 1080}, 0, 1920.0f / 1080.0f, 0, (1080 - 1920) / 2},
        {{320, 180}, {640, 360}, 1, 2.0f, 640, 360}, // a smaller picture of a larger medium grows to it
        {{0, 0}, {640, 360}, 1, 1.0f, 0, 0},
    };
    for (const FitCase& c : cases) {
        float sx = 0, sy = 0;
        // Starts at -1, a value no case expects, so an offset left unwritten shows up as a
        // failure.
        int offset[2] = {-1, -1};
        CalcFitToCanvas(c.a, c.b, &sx, &sy, offset, c.fitOnly, canvas);
        EXPECT_FLOAT_EQ(sx, c.scale) << c.a.width();
        EXPECT_FLOAT_EQ(sy, c.scale) << c.a.width();
        EXPECT_EQ(offset[0], c.x) << c.a.width();
        EXPECT_EQ(offset[1], c.y) << c.a.width();
    }
    float sx = 0, sy = 0;
    int offset[2] = {-1, -1};
    CalcScaleToSize(QSize(960, 540), QSize(480, 270), &sx, &sy, offset, canvas);
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(offset[0], 480);
    EXPECT_EQ(offset[1], 270);
}

TEST(EditableLayers, OneChildBuildsNothingAndDisabledTracksKeepTheirPlace)
{
    StackDocument single;
    // The default document has two children; with the second one gone, no track is left that would
    // get a container.
    single.doc->RemoveChildAt(1);
    ASSERT_EQ(single.doc->GetChildCount(), 1);
    EXPECT_EQ(BuildEditableLayers(*single.doc, {})->GetTrackCount(), 0);

    StackDocument d(3);
    d.Clip(1, 0, 5);
    d.Clip(2, 0, 5);
    auto bottom = d.Clip(3, 0, 5);
    auto missing = d.Clip(3, 5, 6);
    missing->SetMediaMissing(1);
    d.Track(2)->SetEnabled(0);
    auto stack = BuildEditableLayers(*d.doc, {});
    // The disabled track still counts, so the indices of the others do not shift: track 3 is
    // container 0, track 2 is container 1 and track 1 is container 2.
    ASSERT_EQ(stack->GetTrackCount(), 3);
    EXPECT_EQ(stack->IsTrackEnabled(1), 0);
    EXPECT_TRUE(stack->GetTrackContainer(1)->layers.empty());
    EXPECT_EQ(stack->GetTrackContainer(2)->layers.size(), 1u) << "the first track is the last container";
    ASSERT_EQ(stack->GetTrackContainer(0)->layers.size(), 1u) << "a missing file gets no layer";
    EXPECT_EQ(stack->GetTrackContainer(0)->layers[0]->GetOwner(), bottom);
    EXPECT_EQ(stack->IsLayerReady(MakeLayerKey(0, 0)), 0) << "a video waits for its frame";
}

TEST(EditableLayers, AlignmentTargetsLeaveOutCaptionsAndOverlaysAndEndWithTheView)
{
    StackDocument d(2);
    auto still = d.Clip(1, 0, 5, ElementTypeCode::Image);
    d.Clip(2, 0, 5, ElementTypeCode::Overlay);
    EditableLayerSources sources;
    sources.services.playheadTime = [] { return 1.0; };
    // A null result falls back to the default layer: the still gets its layer this way and turns
    // up among the targets below.
    sources.services.makeLayer = [](int kind) -> MoLayerPtr {
        return kind == LayerKind::Overlay ? std::make_shared<TestOverlayLayer>() : nullptr;
    };
    auto stack = BuildEditableLayers(*d.doc, sources);
    auto view = std::make_shared<CMoImageAlignee>();
    TestTool tool;
    tool.aligner.AddTarget(std::make_shared<CMoImageAlignee>()); // an old target goes
    UpdateAlignmentTargets(*stack, &tool, view);
    const auto targets = tool.aligner.Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(static_cast<CMoLayer*>(targets[0].get())->GetOwner(), still);
    EXPECT_EQ(targets[1], view);
    tool.kind = 5; // another tool takes no targets
    // Cleared beforehand, so an empty list afterwards shows that nothing was added for this kind.
    tool.aligner.ClearTargets();
    UpdateAlignmentTargets(*stack, &tool, view);
    EXPECT_TRUE(tool.aligner.Targets().empty());
}

TEST(EditableLayers, RefitOnAnUnchangedCanvasKeepsOffsetsAndDropsPictures)
{
    StackDocument d;
    auto still = d.Clip(1, 0, 5, ElementTypeCode::Image);
    EditableLayerSources sources;
    sources.stillPicture = [](const CTElement&, QSize) { return SolidPicture(640, 360, QColor(1, 2, 3)); };
    auto stack = BuildEditableLayers(*d.doc, sources);
    const MoLayerPtr layer = stack->GetLayer(MakeLayerKey(0, 0));
    ASSERT_TRUE(layer);
    const auto p = still->GetController()->GetImageProperty();
    const QPoint before(p->internalOffsetX, p->internalOffsetY);
    EXPECT_EQ(before, QPoint(640, 360));
    // A 4 x 4 image set by hand makes the dropping visible: the refit returns false because the
    // canvas is still 1920 x 1080, yet the image must be gone.
    layer->SetImage(gfx::Bitmap::Create({4, 4}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied, 0));
    EXPECT_FALSE(RefitLayers(*stack, QSize(1920, 1080), 1.0f, {}, 0));
    EXPECT_FALSE(layer->GetImage());
    EXPECT_EQ(QPoint(p->internalOffsetX, p->internalOffsetY), before);

    // On the new canvas the 640 x 360 still moves to (1280 - 640) / 2 = 320 and (720 - 360) / 2 =
    // 180, and the result turns true.
    EXPECT_TRUE(RefitLayers(*stack, QSize(1280, 720), 1.0f, {}, 1.0));
    EXPECT_EQ(QPoint(p->internalOffsetX, p->internalOffsetY), QPoint(320, 180));
    const auto outline = layer->GetAlignPoints();
    ASSERT_EQ(outline.size(), 5u) << "the outline follows the refit";
}

// A slideshow of one photo, and a video cut into many clips: the stack holds
// the pictures' sizes for their placement, no pixels, and while frames are
// shown clip after clip a track holds the pixels of at most two clips.
TEST(EditableLayers, ManyClipsOfOneMediaHoldPixelsOnlyWhereShown)
{
    struct MediaCase {
        const char* name;
        int kind;
        QSize size;
    };
    const MediaCase cases[] = {{"a 12-megapixel photo", MediaKind::Image, {4000, 3000}},
                               {"a 4K video", MediaKind::Video, {3840, 2160}}};
    for (const MediaCase& c : cases) {
        SCOPED_TRACE(c.name);
        StackDocument d;
        // For the video, 400 covers the clips made below, 200 of 2.0 each; the photo gets 0.
        auto media = MakeMedia(QStringLiteral("/media/one"), c.kind == MediaKind::Video ? 400 : 0, c.kind);
        media->UpdateFacts([&](MediaFacts& f) {
            f.width = c.size.width();
            f.height = c.size.height();
        });
        constexpr int kClips = 200;
        for (int i = 0; i < kClips; ++i) {
            auto e = CElementFactory::CreateMediaElement(d.doc, d.Track(1), media);
            ASSERT_TRUE(e);
            e->SetBeginTime(i * 2.0);
            e->SetEndTime(i * 2.0 + 2.0);
            d.Track(1)->AddChild(e);
        }
        auto stack = BuildEditableLayers(*d.doc, {});
        const auto held = [&] {
            std::size_t bytes = 0;
            for (const MoLayerPtr& layer : stack->GetAllLayers())
                if (const auto* picture = dynamic_cast<const CMoImageLayer*>(layer.get()))
                    bytes += picture->HeldPictureBytes();
            return bytes;
        };
        ASSERT_EQ(stack->GetAllLayers().size(), std::size_t(kClips));
        EXPECT_EQ(held(), 0u) << "no clip holds pixels before a frame shows it";
        for (const MoLayerPtr& layer : stack->GetAllLayers())
            ASSERT_EQ(layer->GetDIBRect(0).size(), c.size) << "the placement knows the full picture size";

        // Frames shown from the first clip to the last, as playing does.
        const pimage::CDIBRef frame = SolidPicture(160, 120, QColor(9, 9, 9));
        const std::size_t one = std::size_t(frame->GetHeight()) * std::size_t(frame->GetStride());
        std::size_t most = 0;
        for (int i = 0; i < kClips; ++i) {
            // The time is the middle of clip i, away from the cuts, so each step shows a different
            // clip. The peak is taken after every step, since the end state alone could hide it.
            stack->SetLayerImages(frame, pimage::CDIBRef(), 0, i * 2.0 + 1.0);
            most = std::max(most, held());
        }
        EXPECT_LE(most, 2 * one);
        EXPECT_EQ(stack->GetLayer(MakeLayerKey(0, 0))->GetDIBRect(0).size(), c.size)
            << "a clip whose pixels went keeps its placement size";
    }
}
