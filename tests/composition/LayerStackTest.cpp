/*
 * Checks the stack of layers that stands for the tracks of a document, from single layers up to
 * the manager that holds them. Sources go in through AddLayer or BuildStack and are then addressed
 * by a key made of container and layer index, with the document's last track in container 0.
 * Placement is kept in the clip's image property and not in the layer, so many tests set that
 * property, act on the manager and read the property again. Canvas size, playhead, layer creation
 * and undo recording come in as callbacks. The final test covers turning media samples into
 * bottom-row-first images.
 */
#include "CompositionFixtures.h"

#include "commands/CCommand.h"
#include "composition/CMoImageLayer.h"
#include "composition/CMoMovingImageLayer.h"
#include "engine/KerboVEMediaSample.h"
#include "plugins/LoadImageAsDib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The colour is fixed because these tests tell pictures apart by size or by object, not by
// content.
pimage::CDIBRef Picture(int w, int h)
{
    return SolidPicture(w, h, QColor(10, 20, 30));
}

bool IsIdentity(const gfx::Matrix4x4F& m)
{
    return m == gfx::Matrix4x4F::Identity();
}

} // namespace

TEST(CanvasLayer, BaseDefaultsAndKindTests)
{
    CMoLayer base;
    EXPECT_EQ(base.GetTag(), 1);
    EXPECT_EQ(base.IsSelected(), 0);
    EXPECT_TRUE(base.GetName().isEmpty());
    EXPECT_FALSE(base.GetOwner());
    EXPECT_EQ(base.GetStartTime(), 0);
    EXPECT_EQ(base.GetDuration(), 0);
    EXPECT_FALSE(base.GetImage());
    EXPECT_EQ(base.GetAlignId(), -1);
    EXPECT_EQ(base.GetBlendMode(), 0);
    EXPECT_EQ(base.GetOpacityAt(1.0), 100.0f);
    // A bare layer reports a neutral state with an identity matrix, while its separate placement
    // calls return matrices of zeros.
    const LayerTransformState neutral = base.GetTransformState(QSize(100, 100), 0, 1);
    EXPECT_TRUE(IsIdentity(neutral.matrix));
    EXPECT_EQ(neutral.opacity, 100.0f);
    EXPECT_EQ(neutral.destination, gfx::RectF());
    const LayerTransformState snapshot = base.GetSnapshotDrawParams(QSize(100, 100));
    EXPECT_TRUE(IsIdentity(snapshot.matrix));
    EXPECT_EQ(snapshot.opacity, 100.0f);
    EXPECT_FALSE(base.RenderSnapshotImage(LayerDrawContext()));
    // The placements of a layer without a picture are all zero.
    for (const gfx::Matrix4x4F& m : {base.GetFlatTransform(QSize(100, 100), 0), base.GetTransform(QSize(100, 100), 0),
                                     base.GetBackdropMatrix(QSize(100, 100), 0)})
        EXPECT_EQ(m._11 + m._22 + m._33 + m._44 + m._41 + m._42, 0.0f);

    CMoImageLayer still;
    CMoMovingImageLayer moving;
    struct Kinds {
        const CMoLayer* layer;
        int moving, still;
    };
    // The remaining four kind tests are added up, so one sum of 0 shows that none of them claims
    // the layer.
    for (const Kinds& k : {Kinds{&base, 0, 0}, Kinds{&still, 0, 1}, Kinds{&moving, 1, 0}}) {
        EXPECT_EQ(k.layer->IsMovingImageLayer(), k.moving);
        EXPECT_EQ(k.layer->IsStillImageLayer(), k.still);
        EXPECT_EQ(k.layer->IsCaptionLayer() + k.layer->IsTextLayer() + k.layer->IsOverlayLayer()
                      + k.layer->IsAnnotationLayer(),
                  0);
    }
    still.SetName(QStringLiteral("other"));
    EXPECT_EQ(still.GetName(), QStringLiteral("ImageLayer"));
}

TEST(CanvasLayer, CachedBitmapKeepsOneReferenceAndReleasesTheOld)
{
    CMoLayer layer;
    auto a = gfx::Bitmap::Create({4, 4}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied, 0);
    auto b = gfx::Bitmap::Create({4, 4}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied, 0);
    layer.SetImage(a);
    layer.SetImage(a);
    // Setting the same bitmap twice must not add a second reference. A count of 3 here would mean
    // that the first one leaked.
    EXPECT_EQ(a.use_count(), 2); // ours and the layer's
    layer.SetImage(b);
    EXPECT_EQ(a.use_count(), 1);
    layer.ClearImage();
    EXPECT_EQ(b.use_count(), 1);
}

TEST(ImageLayer, PictureReadinessCropAndUploads)
{
    StackDocument d;
    auto clip = d.Clip(1, 0, 5, ElementTypeCode::Image);
    CMoImageLayer layer;
    EXPECT_EQ(layer.GetDIBRect(0), QRect());
    EXPECT_TRUE(IsIdentity(layer.GetTransform(QSize(1920, 1080), 0)));
    EXPECT_EQ(layer.GetOpacityAt(0), 100.0f);

    layer.SetOwner(clip);
    EXPECT_TRUE(IsIdentity(layer.GetTransform(QSize(1920, 1080), 0))) << "an empty picture places nothing";
    // The middle argument marks the picture as still pending: with 1 the layer holds it but is not
    // ready, with 0 it is.
    layer.SetDIB(Picture(1000, 500), 1, 0);
    EXPECT_EQ(layer.IsReady(), 0);
    layer.SetDIB(Picture(1000, 500), 0, 0);
    EXPECT_EQ(layer.IsReady(), 1);
    EXPECT_EQ(layer.GetDIBRect(0), QRect(0, 0, 1000, 500));

    auto p = clip->GetController()->GetImageProperty();
    // Crop values are edge positions between 0 and 1, not widths to cut off. On 1000 pixels, 0.25
    // and 0.75 give a destination from x = 250 to x = 750.
    p->transform.cropLeft = 0.25f;
    p->transform.cropRight = 0.75f;
    p->opacity = 40;
    const LayerTransformState s = layer.GetTransformState(QSize(1920, 1080), 1.0, 1);
    EXPECT_EQ(s.destination, (gfx::RectF{250, 0, 750, 500}));
    EXPECT_EQ(s.opacity, 40.0f);
    // The top crop comes off the picture's top, which is its last row.
    p->transform.cropTop = 0.2f;
    // 0.2 of 500 rows is 100. Rows are stored bottom first, so they come off the high end: the
    // bottom edge moves from 500 to 400 and the top edge stays at 0.
    EXPECT_EQ(layer.GetTransformState(QSize(1920, 1080), 1.0, 1).destination, (gfx::RectF{250, 0, 750, 400}));

    LayerDrawContext context;
    context.wrapper = pimage::CreateDirect2DDeviceContext();
    gfx::BitmapPtr first = layer.Render(context, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(layer.Render(context, 1), first) << "a still picture is uploaded once";
    // The new picture has the same size and colour, yet it has to be uploaded again: the layer
    // drops its bitmap on SetDIB and does not compare pixels.
    layer.SetDIB(Picture(1000, 500), 0, 0);
    gfx::BitmapPtr second = layer.Render(context, 1);
    // The first bitmap is still held here, so the second cannot turn up at the same address and
    // pass for it.
    EXPECT_NE(second, first);
    EXPECT_EQ(layer.Render(context, 1), second);

    CMoMovingImageLayer moving;
    moving.SetDIB(Picture(8, 8), 0, 0);
    int pooled = 0;
    context.pooled = &pooled;
    EXPECT_TRUE(moving.Render(context, 1));
    EXPECT_EQ(pooled, 1) << "a moving picture is uploaded into the pool every frame";
    EXPECT_FALSE(moving.GetImage());
}

// A transition hands a neighbour's boundary frame to its layer on every
// frame: the second time in a row it is kept, never uploaded again, and a
// new picture is uploaded afresh (into the pool, handed back).
TEST(ImageLayer, AMovingLayerHandedTheSamePictureAgainKeepsItsUpload)
{
    CMoMovingImageLayer moving;
    LayerDrawContext context;
    context.wrapper = pimage::CreateDirect2DDeviceContext();
    int pooled = 0;
    context.pooled = &pooled;
    const pimage::CDIBRef boundary = Picture(8, 8);
    moving.SetDIB(boundary, 0, 0);
    ASSERT_TRUE(moving.Render(context, 1));
    EXPECT_EQ(pooled, 1);
    // The count has to be cleared by hand, since a render that keeps its upload is expected to
    // leave it at 0.
    pooled = 0;
    moving.SetDIB(boundary, 0, 0);
    const gfx::BitmapPtr kept = moving.Render(context, 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(pooled, 0) << "a kept upload is not the pool's";
    moving.SetDIB(boundary, 0, 0);
    EXPECT_EQ(moving.Render(context, 1), kept);
    // Compares one full row of 8 pixels at 4 bytes each, to show that the kept bitmap really holds
    // the picture it was made from.
    EXPECT_EQ(std::memcmp(kept->row(3), boundary->GetRow(3), 8 * 4), 0);

    // Equal pixels in another object count as a new picture, so the kept upload is dropped and the
    // pool is used again.
    moving.SetDIB(Picture(8, 8), 0, 0);
    const gfx::BitmapPtr next = moving.Render(context, 1);
    ASSERT_TRUE(next);
    EXPECT_NE(next, kept);
    EXPECT_EQ(pooled, 1);
    // Another context has bitmaps of its own.
    moving.SetDIB(boundary, 0, 0);
    moving.Render(context, 1);
    // The copy shares the picture and the pool counter, and differs just in its device context. A
    // bitmap made for one context must not be handed to another.
    LayerDrawContext other = context;
    other.wrapper = pimage::CreateDirect2DDeviceContext();
    EXPECT_NE(moving.Render(other, 1), kept);
}

TEST(ImageLayer, InternalScaleKeepsTheStoredSizeWhenASideIsZero)
{
    StackDocument d;
    auto clip = d.Clip(1, 0, 5, ElementTypeCode::Image);
    CMoImageLayer layer;
    layer.SetOwner(clip);
    layer.SetScale(0.5f, 0.5f, QSize(1920, 1080));
    // The scale is taken although one side is zero, but the size is not: 1920 x 1080 stays from
    // the call before.
    layer.SetScale(2, 2, QSize(0, 1080));
    auto p = clip->GetController()->GetImageProperty();
    EXPECT_EQ(p->internalScaleX, 2.0f);
    EXPECT_EQ(QSize(p->matrixWidth, p->matrixHeight), QSize(1920, 1080));
}

TEST(LayerStack, InvalidKeysAndTracksGiveTheDefaults)
{
    StackDocument d;
    auto clip = d.Clip(1, 0, 5);
    CMoMultiLayerManager m;
    LayerSource info;
    info.kind = LayerKind::Video;
    info.element = clip;
    info.image = Picture(16, 16);
    ASSERT_EQ(m.AddLayer(info, -1, 0), 0);
    // The stack holds one layer at (0, 0). These keys miss it by a negative layer, a container
    // past the end, a negative container, a layer past the end and the key that stands for no
    // layer.
    for (LayerKey key : {MakeLayerKey(0, -1), MakeLayerKey(1, 0), MakeLayerKey(-1, 0), MakeLayerKey(0, 1), kNoLayerKey}) {
        SCOPED_TRACE(testing::Message() << std::hex << key);
        EXPECT_FALSE(m.GetLayer(key));
        EXPECT_TRUE(m.GetLayerDIB(key).IsEmpty());
        EXPECT_EQ(m.GetLayerImageSize(key), QSize(0, 0));
        EXPECT_EQ(m.GetLayerBlendMode(key), 0);
        EXPECT_EQ(m.IsMovingImageLayer(key), 0);
        EXPECT_EQ(m.IsLayerActiveAt(key, 1.0), 0);
        EXPECT_EQ(m.IsLayerReady(key), 0);
        // A missing layer gives identity here, unlike a bare layer without a picture, whose
        // backdrop matrix is all zeros.
        EXPECT_TRUE(IsIdentity(m.GetLayerBackdropMatrix(key, QSize(100, 100), 0)));
        const LayerTransformState s = m.GetLayerTransformState(key, QSize(100, 100), 0, 1);
        EXPECT_TRUE(IsIdentity(s.matrix));
        EXPECT_EQ(s.opacity, 100.0f);
        EXPECT_FALSE(m.GetActiveFilterProperties(key, 1.0).size());
    }
    for (int track : {-1, 1, 7}) {
        EXPECT_FALSE(m.GetTrackContainer(track));
        EXPECT_EQ(m.IsTrackEnabled(track), 0);
        EXPECT_EQ(m.GetLayerIndexAt(track, 1.0), -1);
    }
    EXPECT_EQ(m.FindLayerIndexByElement(nullptr), kNoLayerKey);
    EXPECT_EQ(LayerKeyTrack(kNoLayerKey), -1);
    EXPECT_EQ(LayerKeyLayer(kNoLayerKey), -1);
    // The one valid key still answers, so the defaults above come from the keys and not from an
    // empty stack.
    EXPECT_EQ(m.GetLayerImageSize(MakeLayerKey(0, 0)), QSize(16, 16));
}

TEST(LayerStack, AddTrackAndAddLayerOnAnEmptyManager)
{
    CMoMultiLayerManager byLayer;
    EXPECT_EQ(byLayer.AddLayer(LayerSource{}, -1, 0), 0) << "an unknown kind still makes its container";
    ASSERT_TRUE(byLayer.GetTrackContainer(0));
    // A container that AddLayer opens for itself belongs to no document track and carries the id
    // -1.
    EXPECT_EQ(byLayer.GetTrackContainer(0)->trackId, -1);
    EXPECT_TRUE(byLayer.GetTrackContainer(0)->layers.empty());

    CMoMultiLayerManager byTrack;
    EXPECT_EQ(byTrack.AddTrack(5), 0);
    EXPECT_EQ(byTrack.GetTrackContainer(0)->trackId, 5);
    // A refused track returns -1 and adds no container, so the count below is still 1.
    EXPECT_EQ(byTrack.AddTrack(0), -1);
    EXPECT_EQ(byTrack.GetTrackCount(), 1);
    byTrack.DisableTrack(0);
    EXPECT_EQ(byTrack.IsTrackEnabled(0), 0);
}

TEST(LayerStack, SpanHoldsItsStartButNotItsEnd)
{
    struct SpanCase {
        double t;
        bool held;
    };
    // Both edges lie slightly early. Half a microsecond before 2.0 the clip is already held, and
    // half a microsecond before 3.0 it is already let go, while 0.1 ms before the end it is still
    // held. Because both edges shift the same way, a time just short of a cut belongs to the clip
    // that follows.
    const SpanCase cases[] = {{1.9999995, true}, {2.0, true}, {2.9999, true}, {2.9999995, false}, {3.0, false},
                              {1.99, false}};
    StackDocument d;
    auto clip = d.Clip(1, 2.0, 3.0);
    CMoMultiLayerManager m;
    LayerSource info;
    info.kind = LayerKind::Video;
    info.element = clip;
    // If AddTrack gives -1, AddLayer opens a container itself, so the layer sits at (0, 0) either
    // way.
    m.AddLayer(info, m.AddTrack(0), 1);
    for (const SpanCase& c : cases) {
        EXPECT_EQ(m.IsLayerActiveAt(MakeLayerKey(0, 0), c.t), c.held ? 1 : 0) << c.t;
        EXPECT_EQ(m.GetLayerIndexAt(0, c.t), c.held ? 0 : -1) << c.t;
    }
}

TEST(LayerStack, LayersAtThePlayheadOverThreeTracks)
{
    StackDocument d(3);
    auto middle = d.Clip(2, 1.0, 3.0);
    auto a = d.Clip(3, 5.0, 8.0);
    auto b = d.Clip(3, 6.0, 9.0);
    double playhead = 2.0;
    LayerManagerServices services;
    // Captured by reference, so assigning playhead further down moves the manager's playhead
    // without another call.
    services.playheadTime = [&] { return playhead; };
    CMoMultiLayerManager m(services);
    BuildStack(m, *d.doc, nullptr);
    ASSERT_EQ(m.GetTrackCount(), 3);

    auto at = m.GetLayersAtPlayhead();
    // A container with nothing at the playhead still takes one empty entry, so the result reads
    // from the last track to the first: empty, the middle clip, empty.
    ASSERT_EQ(at.size(), 3u);
    EXPECT_FALSE(at[0]);
    ASSERT_TRUE(at[1]);
    EXPECT_EQ(at[1]->GetOwner(), middle);
    EXPECT_FALSE(at[2]);

    playhead = 6.5; // both layers of the last track (container 0)
    at = m.GetLayersAtPlayhead();
    // The list is not indexed by container once clips overlap: container 0 gives two entries at
    // 6.5 s and the other two give one empty entry each, four in all.
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[0]->GetOwner(), a);
    EXPECT_EQ(at[1]->GetOwner(), b);
    // Where two layers overlap, the single-layer call returns the one added first.
    EXPECT_EQ(m.GetTrackLayerAtPlayhead(0)->GetOwner(), a);
}

TEST(LayerStack, MovingPicturesAndTheGifRule)
{
    StackDocument d(2);
    // The upper-case ending has to count as a GIF as well.
    auto gif = d.Clip(1, 0, 5, ElementTypeCode::Video, QStringLiteral("/media/spin.GIF"));
    auto mp4 = d.Clip(2, 0, 5, ElementTypeCode::Video, QStringLiteral("/media/walk.mp4"));
    CMoMultiLayerManager m;
    BuildStack(m, *d.doc, [](const CTElement&) { return Picture(8, 8); });
    auto still = d.Clip(1, 6, 9, ElementTypeCode::Image);
    LayerSource info;
    info.kind = LayerKind::Image;
    info.element = still;
    info.image = Picture(4, 4);
    m.AddLayer(info, 1, 0);
    // Container 0 is the last track (the mp4), container 1 the first (gif).
    m.SetMovingLayerImages(pimage::CDIBRef(), pimage::CDIBRef(), 1, 1.0);
    EXPECT_FALSE(m.GetLayerDIB(MakeLayerKey(1, 0)).IsEmpty()) << "a GIF keeps its last picture";
    m.SetMovingLayerImages(pimage::CDIBRef(), pimage::CDIBRef(), 0, 1.0);
    EXPECT_TRUE(m.GetLayerDIB(MakeLayerKey(0, 0)).IsEmpty());
    // At 7.0 s the GIF clip is over and the image clip, from 6 to 9 s, is the active layer of
    // container 1. The 2 x 2 picture is offered to it and refused.
    m.SetMovingLayerImages(Picture(2, 2), pimage::CDIBRef(), 1, 7.0);
    EXPECT_EQ(m.GetLayerImageSize(MakeLayerKey(1, 1)), QSize(4, 4)) << "an image layer is left alone";

    // A pending frame becomes ready when its picture arrives.
    CMoMultiLayerManager pending;
    LayerSource video;
    video.kind = LayerKind::Video;
    video.element = mp4;
    // No picture is given, so the layer starts out as not ready.
    pending.AddLayer(video, pending.AddTrack(0), 1);
    EXPECT_EQ(pending.IsLayerReady(MakeLayerKey(0, 0)), 0);
    pending.SetLayerImages(Picture(2, 2), pimage::CDIBRef(), 0, 1.0);
    EXPECT_EQ(pending.IsLayerReady(MakeLayerKey(0, 0)), 1);
}

TEST(LayerStack, BasePlacementKeepsWhatTheUserPlaced)
{
    // One run of AddLayer on a clip that already has a placement: what the property held before,
    // what the new picture's fit proposes, and what the property has to hold afterwards.
    struct PlacementCase {
        const char* name;
        QSize canvasBefore, canvasNow;
        QSize storedPicture;
        float storedScale;
        QPoint storedOffset;
        QSize newPicture;
        float fitScale;
        QPoint fitOffset;
        float scaleX, scaleY;
        QPoint offset;
        QSize pictureAfter;
    };
    // In the last case the canvas shrinks from 1920 x 1080 to 1280 x 720. The stored scale of 1.0
    // stays, although the fit proposes 0.75, and the offset moves by half the difference: 480 -
    // 320 = 160 and 270 - 180 = 90.
    const PlacementCase cases[] = {
        {"new picture, other display size", {1920, 1080}, {1920, 1080}, {1000, 500}, 0.5f, {710, 415},
         {1000, 600}, 0.4f, {760, 240}, 0.5f, 250.0f * 0.4f / 240.0f, {710, 235}, {1000, 600}},
        {"fitted at the same scale", {1920, 1080}, {1920, 1080}, {1000, 500}, 0.5f, {710, 415},
         {1000, 600}, 0.5f, {760, 240}, 0.5f, 0.5f, {710, 415}, {1000, 500}},
        {"canvas changed", {1920, 1080}, {1280, 720}, {960, 540}, 1.0f, {480, 270},
         {960, 540}, 0.75f, {0, 0}, 1.0f, 1.0f, {160, 90}, {960, 540}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        StackDocument d;
        auto clip = d.Clip(1, 0, 5);
        auto p = clip->GetController()->GetImageProperty();
        p->matrixWidth = c.storedPicture.width();
        p->matrixHeight = c.storedPicture.height();
        p->internalScaleX = p->internalScaleY = c.storedScale;
        p->internalOffsetX = c.storedOffset.x();
        p->internalOffsetY = c.storedOffset.y();
        p->fitCanvasWidth = c.canvasBefore.width();
        p->fitCanvasHeight = c.canvasBefore.height();
        LayerManagerServices services;
        services.canvasSize = [&] { return c.canvasNow; };
        CMoMultiLayerManager m(services);
        LayerSource info;
        info.kind = LayerKind::Video;
        info.element = clip;
        info.image = Picture(c.newPicture.width(), c.newPicture.height());
        info.scaleX = info.scaleY = c.fitScale;
        info.offset = c.fitOffset;
        m.AddLayer(info, -1, 1);
        // The first case keeps the size on screen. The stored 1000 x 500 at 0.5 showed 500 x 250,
        // and the new 1000 x 600 at its fit of 0.4 would show 400 x 240. So x becomes 0.4 * 500 /
        // 400 = 0.5 and y becomes 0.4 * 250 / 240, about 0.417.
        EXPECT_FLOAT_EQ(p->internalScaleX, c.scaleX);
        EXPECT_FLOAT_EQ(p->internalScaleY, c.scaleY);
        // The kept size is centred where the fit would have put the picture. In the first case the
        // fit is centred at 760 + 200 = 960 and 240 + 120 = 360; taking off half of 500 x 250
        // gives 710 and 235.
        EXPECT_EQ(QPoint(p->internalOffsetX, p->internalOffsetY), c.offset);
        // In the second case the fit scale equals the stored one, so nothing is rewritten and the
        // stored picture size stays 1000 x 500 even though the new picture is 1000 x 600.
        EXPECT_EQ(QSize(p->matrixWidth, p->matrixHeight), c.pictureAfter);
        // The canvas is recorded in every case, so that the next change of canvas is measured from
        // this one.
        EXPECT_EQ(QSize(p->fitCanvasWidth, p->fitCanvasHeight), c.canvasNow);
    }
}

TEST(LayerStack, UnplacedPictureTakesTheFit)
{
    StackDocument d;
    auto clip = d.Clip(1, 0, 5);
    CMoMultiLayerManager m;
    LayerSource info;
    info.kind = LayerKind::Video;
    info.element = clip;
    // The property has no stored picture size yet, which marks the clip as unplaced. The proposed
    // scale is then taken as it is, along with the size of this picture.
    info.image = Picture(640, 360);
    info.scaleX = info.scaleY = 3.0f;
    m.AddLayer(info, -1, 1);
    auto p = clip->GetController()->GetImageProperty();
    EXPECT_EQ(p->internalScaleX, 3.0f);
    EXPECT_EQ(QSize(p->matrixWidth, p->matrixHeight), QSize(640, 360));
}

TEST(LayerStack, SelectLayerByElementSelectsOnlyTheFirst)
{
    StackDocument d;
    auto clip = d.Clip(1, 0, 5);
    CMoMultiLayerManager m;
    LayerSource info;
    info.kind = LayerKind::Video;
    info.element = clip;
    m.AddLayer(info, -1, 1);
    // Puts a second layer for the same clip into container 0, so the element alone no longer names
    // one layer.
    m.AddLayer(info, 0, 1);
    m.SelectLayerByElement(clip.get());
    EXPECT_EQ(m.GetSelectedLayerIndex(), MakeLayerKey(0, 0));
    EXPECT_EQ(m.GetLayer(MakeLayerKey(0, 1))->IsSelected(), 0);
    // Selecting no element clears the selection and does not leave the old one standing.
    m.SelectLayerByElement(nullptr);
    EXPECT_EQ(m.GetSelectedLayerIndex(), kNoLayerKey);
}

TEST(LayerStack, LayerNamesCountUpPastTheLargest)
{
    CMoMultiLayerManager m;
    // Image kinds keep their own names, so the count is seen through a
    // kind that stores what it is given.
    LayerManagerServices services;
    // Ignores the kind and returns the base layer, which keeps the name that AddLayer gives it.
    services.makeLayer = [](int) { return std::make_shared<CMoLayer>(); };
    CMoMultiLayerManager named(services);
    LayerSource info;
    info.kind = LayerKind::Text;
    named.AddLayer(info, -1, 1);
    named.AddLayer(info, 0, 1);
    EXPECT_EQ(named.GetLayer(MakeLayerKey(0, 0))->GetName(), QStringLiteral("Layer 1"));
    EXPECT_EQ(named.GetLayer(MakeLayerKey(0, 1))->GetName(), QStringLiteral("Layer 2"));
    // With its leading zero this name does not count as number 7, or the next layer would be
    // called Layer 8. The largest number left is 1, so the next one is Layer 2 again.
    named.GetLayer(MakeLayerKey(0, 1))->SetName(QStringLiteral("Layer 07"));
    named.AddLayer(info, 0, 1);
    EXPECT_EQ(named.GetLayer(MakeLayerKey(0, 2))->GetName(), QStringLiteral("Layer 2"));
}

namespace {
struct History {
    std::vector<std::shared_ptr<CCommand>> undo;
};
} // namespace

TEST(LayerStack, ThreePreviewsThenACommitAreOneUndoableEdit)
{
    StackDocument d;
    auto clip = d.Clip(1, 0, 5);
    History history;
    LayerManagerServices services;
    // The callback has to run the command as well as keep it, since the edit is then expected in
    // the property straight after the commit.
    services.recordEdit = [&](std::shared_ptr<CCommand> c) {
        c->Execute();
        history.undo.push_back(std::move(c));
    };
    CMoMultiLayerManager m(services);
    LayerSource info;
    info.kind = LayerKind::Video;
    info.element = clip;
    info.applyPlacement = 0;
    m.AddLayer(info, -1, 0);
    const LayerKey key = MakeLayerKey(0, 0);
    const int tool = 0;
    LayerTransformValues v;
    for (int step = 1; step <= 3; ++step) {
        v.xOffset = float(10 * step);
        // A preview shows in the clip's property at once, so the value can be read back after each
        // step although nothing has been recorded.
        m.PreviewLayerTransform(key, v, 1.0, &tool);
        EXPECT_EQ(clip->GetController()->GetImagePropertyAt(1.0)->transform.xOffset, float(10 * step));
    }
    EXPECT_TRUE(history.undo.empty()) << "previews record nothing";
    v.xOffset = 40;
    v.zRotate = 15;
    m.CommitLayerTransform(key, v, 1.0);
    ASSERT_EQ(history.undo.size(), 1u);
    // The commit has to clear the preview, or the previewed values would go on covering the
    // recorded ones.
    EXPECT_FALSE(clip->GetController()->GetPreviewImageProperty());
    EXPECT_EQ(clip->GetController()->GetImagePropertyAt(1.0)->transform.zRotate, 15.0f);
    history.undo[0]->Undo();
    const auto back = clip->GetController()->GetImagePropertyAt(1.0);
    // Undo goes back to the state before the first preview, 0, and not to the last previewed value
    // of 30.
    EXPECT_EQ(back->transform.xOffset, 0.0f);
    EXPECT_EQ(back->transform.zRotate, 0.0f);
    history.undo[0]->Redo();
    EXPECT_EQ(clip->GetController()->GetImagePropertyAt(1.0)->transform.xOffset, 40.0f);

    // A crop wider than the frame is not taken.
    m.CommitLayerCrop(key, gfx::RectF{0, 0, 3000, 100}, QSize(1920, 1080), 1.0);
    EXPECT_EQ(clip->GetController()->GetImagePropertyAt(1.0)->transform.cropRight, 1.0f);
    // Pixel edges are divided by the frame size: 480 / 1920 gives 0.25 on the left.
    m.CommitLayerCrop(key, gfx::RectF{480, 0, 1440, 1080}, QSize(1920, 1080), 1.0);
    EXPECT_EQ(clip->GetController()->GetImagePropertyAt(1.0)->transform.cropLeft, 0.25f);
    // One transform and two crops make three, so the crop that was not taken still leaves an entry
    // in the history.
    EXPECT_EQ(history.undo.size(), 3u);
}

TEST(LoadImageAsDib, SamplesBecomeImagesInBottomRowFirstOrder)
{
    pimage::CreateDIBFactory();
    struct SampleCase {
        const char* name;
        int bits;
        bool bottomUp;
        int shortBy; // bytes missing at the end of the buffer
        bool ok;
    };
    const SampleCase cases[] = {
        {"bottom-up 32", 32, true, 0, true}, {"top-down 32", 32, false, 0, true}, {"24 bits", 24, true, 0, true},
        {"grey", 8, false, 0, true},         {"short buffer", 32, true, 1, false},
    };
    const int w = 5, h = 3;
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
            KerboVE::KerboVEMediaSample::makePicture(w, h, c.bits, c.bottomUp));
        ASSERT_TRUE(sample);
        // The bytes of pixels in a row, 15 for five pixels of 24 bits. The stride is asked of the
        // sample separately because a row in memory may be longer than its pixels.
        const int rowBytes = w * c.bits / 8;
        const int stride = sample->GetStride();
        std::vector<std::uint8_t> bytes(std::size_t(stride) * h, 0);
        // Memory row m holds the value of its picture row (0 the top).
        for (int m = 0; m < h; ++m) {
            // For three rows stored bottom-up, memory row 0 is picture row 2 and is filled with
            // 42; stored top-down it is picture row 0 and gets 40. After loading, image row 0 has
            // to read 42 in both layouts.
            const int pictureRow = c.bottomUp ? h - 1 - m : m;
            std::memset(bytes.data() + std::size_t(m) * stride, 40 + pictureRow, std::size_t(rowBytes));
        }
        // A buffer that is one byte short has to be refused as a whole, leaving the output empty
        // and not partly filled.
        sample->SetData(bytes.data(), std::int64_t(bytes.size()) - c.shortBy);
        pimage::CDIBRef dib;
        EXPECT_EQ(LoadImageAsDib(sample.get(), &dib), c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_TRUE(dib.IsEmpty());
            continue;
        }
        ASSERT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib->GetSize(), QSize(w, h));
        EXPECT_EQ(dib->GetBitCount(), c.bits);
        EXPECT_EQ(dib->GetRow(0)[0], 40 + h - 1) << "the first image row is the picture's bottom";
        EXPECT_EQ(dib->GetRow(h - 1)[0], 40);
    }
    auto sound = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        KerboVE::KerboVEMediaSample::makeSound(44100, 2, 16, 4096));
    // Starts with a picture in it, to show that a failed load empties the output and does not
    // leave the old picture behind.
    pimage::CDIBRef dib = Picture(2, 2);
    EXPECT_EQ(LoadImageAsDib(sound.get(), &dib), 0);
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(LoadImageAsDib(nullptr, &dib), 0);
}
