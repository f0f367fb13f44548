/*
 * Checks the layers for overlays, moving pictures and annotations by feeding them solid pictures
 * and drawing them into a Direct2D context. The count behind context.pooled tells who owns a
 * returned bitmap: 1 after a fresh upload that goes back to the pool, 0 when the layer or the
 * compositor keeps it. Tests that look at one call in a longer sequence reset that count first.
 * The last test adds both clip kinds to a layer manager and asks it which layers it made.
 */
#include "CompositionFixtures.h"

#include "composition/CMoAnnotationLayer.h"
#include "composition/CMoMovingImageLayer.h"
#include "composition/CMoOverlayLayer.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTOverlay.h"
#include "model/properties/CImageProperty.h"

#include <gtest/gtest.h>

TEST(OverlayLayer, FitFollowsThePictureItWasMadeFor)
{
    struct Case {
        const char* name;
        QSize fit;
        QSize picture;
        float scaleX, scaleY;
    };
    // The scale is multiplied by fit size over picture size. A fit made for 1920 x 1080 on a 960 x
    // 540 picture doubles it: 0.5 becomes 1.0 and 0.25 becomes 0.5. With no fit size the scale is
    // used as it was set.
    const Case cases[] = {
        {"fit for this picture", {960, 540}, {960, 540}, 0.5f, 0.25f},
        {"no fit size", {0, 0}, {960, 540}, 0.5f, 0.25f},
        {"fit for twice the picture", {1920, 1080}, {960, 540}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMoOverlayLayer layer;
        layer.SetDIB(SolidPicture(c.picture.width(), c.picture.height(), Qt::red), 0, 0);
        layer.SetScale(0.5f, 0.25f, c.fit);
        layer.SetOffset(QPoint(30, 40), QSize(1, 1));
        const gfx::Matrix4x4F m = layer.GetTransform(QSize(1920, 1080), 0);
        EXPECT_FLOAT_EQ(m._11, c.scaleX);
        EXPECT_FLOAT_EQ(m._22, c.scaleY);
        // The offset reaches the matrix unscaled, even in the case where the scale is doubled.
        EXPECT_FLOAT_EQ(m._41, 30);
        EXPECT_FLOAT_EQ(m._42, 40);
        const LayerTransformState s = layer.GetTransformState(QSize(1920, 1080), 0, 1);
        EXPECT_EQ(s.opacity, 100.0f);
        EXPECT_EQ(s.destination, (gfx::RectF{0, 0, float(c.picture.width()), float(c.picture.height())}));
    }
    CMoOverlayLayer layer;
    layer.SetScale(2, 3, QSize(0, 1080));
    EXPECT_EQ(layer.FitSize(), QSize(0, 0)) << "a size with a zero side is not stored";
    EXPECT_EQ(layer.GetName(), QStringLiteral("OverlayLayer"));
    EXPECT_TRUE(layer.IsOverlayLayer() && layer.IsMovingImageLayer());
}

TEST(OverlayLayer, BlendModeAndMaskComeFromTheOverlay)
{
    StackDocument d;
    auto item = std::make_shared<COverlayItem>();
    item->blendMode = 3;
    auto overlay = CTOverlay::Create(d.Track(1), d.doc, item);
    ASSERT_TRUE(overlay);
    CMoOverlayLayer layer;
    // Without an owner there is no overlay to ask, so the blend mode is 0.
    EXPECT_EQ(layer.GetBlendMode(), 0);
    layer.SetOwner(overlay);
    EXPECT_EQ(layer.GetBlendMode(), 3);

    LayerDrawContext context;
    context.wrapper = pimage::CreateDirect2DDeviceContext();
    int pooled = 0;
    context.pooled = &pooled;
    // Without a mask picture nothing is drawn and the pool count stays untouched.
    EXPECT_FALSE(layer.RenderMask(context));
    EXPECT_EQ(pooled, 0);
    layer.SetMaskDIB(SolidPicture(8, 8, Qt::white), 0);
    EXPECT_TRUE(layer.RenderMask(context));
    EXPECT_EQ(pooled, 1);
    EXPECT_FALSE(layer.GetMaskImage()) << "every mask frame is uploaded anew";
}

TEST(MovingImageLayer, EveryFrameIsUploadedIntoThePoolAndAStoredPictureStands)
{
    CMoMovingImageLayer layer;
    LayerDrawContext context;
    context.wrapper = pimage::CreateDirect2DDeviceContext();
    int pooled = 0;
    context.pooled = &pooled;
    EXPECT_FALSE(layer.Render(context, 1.0f)) << "no frame yet";
    EXPECT_EQ(pooled, 0);
    layer.SetDIB(SolidPicture(8, 4, Qt::red), 0, 0);
    gfx::BitmapPtr frame = layer.Render(context, 1.0f);
    ASSERT_TRUE(frame);
    EXPECT_EQ(pooled, 1);
    EXPECT_FALSE(layer.GetImage()) << "a frame is not kept";
    // The count of 1 made this bitmap the caller's to hand back, a job the test does itself here.
    context.wrapper->ReturnReusableBitmap(frame);

    auto stored = gfx::Bitmap::Create({2, 2}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                      gfx::BITMAP_OPTIONS_TARGET);
    layer.SetImage(stored);
    pooled = 0;
    EXPECT_EQ(layer.Render(context, 1.0f), stored);
    EXPECT_EQ(pooled, 0) << "a stored picture is not the pool's";
    layer.SetDIB(SolidPicture(8, 4, Qt::blue), 0, 0);
    EXPECT_NE(layer.Render(context, 1.0f), stored) << "a new frame drops it";
}

TEST(AnnotationLayer, MaskIsRebuiltOnlyWhenItsPlaceChanges)
{
    StackDocument d;
    auto mark = d.Clip(1, 0, 5, ElementTypeCode::Annotation);
    CMoAnnotationLayer layer;
    layer.SetOwner(mark);
    EXPECT_FALSE(layer.IsReady());
    layer.SetDIB(SolidPicture(400, 200, Qt::red), 0, 0);
    EXPECT_TRUE(layer.IsReady());
    auto p = layer.GetImagePropertyAt(0);
    ASSERT_TRUE(p);
    // At half scale the 400 x 200 picture covers x 100 to 300 and y 50 to 150 of the frame. The
    // mask pixels read further down rest on this: (200, 100) lies inside and (20, 20) outside.
    p->transform.xScale = p->transform.yScale = 0.5f;

    LayerDrawContext context;
    context.wrapper = pimage::CreateDirect2DDeviceContext();
    context.projectSize = QSize(400, 200);
    int pooled = 0;
    context.pooled = &pooled;
    // The first layer of a frame has nothing below: its own picture shows.
    gfx::BitmapPtr own = context.wrapper ? layer.Render(context, 1) : nullptr;
    ASSERT_TRUE(own);
    EXPECT_EQ(pooled, 1);

    pooled = 0;
    // With a target set, the annotation works on the frame below and returns that same bitmap. It
    // has to stay out of the pool, since the compositor goes on using it.
    context.target = context.wrapper->GetD2DBitmapFromDIB(SolidPicture(400, 200, Qt::blue), 0, 0, 0);
    ASSERT_TRUE(context.target);
    EXPECT_EQ(layer.Render(context, 1), context.target);
    EXPECT_EQ(pooled, 0) << "the frame below stays the compositor's";
    ASSERT_TRUE(layer.GetMaskImage());
    EXPECT_EQ(layer.MaskBuilds(), 1);
    // The quadrilateral covers the middle half of the frame.
    const QImage mask = layer.GetMaskImage()->image();
    EXPECT_GT(qAlpha(mask.pixel(200, 100)), 200);
    EXPECT_EQ(qAlpha(mask.pixel(20, 20)), 0);

    struct Step {
        const char* name;
        std::function<void(ImageTransform&)> change;
        int builds;
    };
    // The build counts are running totals, and each change stays in the property for the steps
    // after it. A crop of 0.00025 on 400 pixels is 0.1 pixel, too little for a new mask. Moving
    // back builds again because the layer compares with its last place and keeps no older masks.
    const Step steps[] = {
        {"unchanged", [](ImageTransform&) {}, 1},
        {"a tenth of a pixel of crop", [](ImageTransform& t) { t.cropLeft = 0.00025f; }, 1},
        {"moved by a pixel", [](ImageTransform& t) { t.xOffset = 1; }, 2},
        {"moved back", [](ImageTransform& t) { t.xOffset = 0; }, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change(p->transform);
        layer.Render(context, 1);
        EXPECT_EQ(layer.MaskBuilds(), s.builds);
    }
    // The property is as the last step left it, so the smaller frame alone causes this build.
    context.target = context.wrapper->GetD2DBitmapFromDIB(SolidPicture(200, 100, Qt::blue), 0, 0, 0);
    layer.Render(context, 1);
    EXPECT_EQ(layer.MaskBuilds(), 4) << "a new frame size";
}

TEST(LayerStack, OverlaysAndAnnotationsGetTheirLayers)
{
    CMoMultiLayerManager m;
    StackDocument d;
    // Track -1 makes AddLayer open a new container for each source, so the overlay is found at (0,
    // 0) and the annotation at (1, 0).
    for (int kind : {LayerKind::Overlay, LayerKind::Annotation}) {
        LayerSource info;
        info.kind = kind;
        info.element = d.Clip(1, 0, 5, kind == LayerKind::Overlay ? ElementTypeCode::Overlay : ElementTypeCode::Annotation);
        info.applyPlacement = 0;
        m.AddLayer(info, -1, 0);
    }
    EXPECT_TRUE(m.IsOverlayLayer(MakeLayerKey(0, 0)));
    EXPECT_TRUE(m.IsAnnotationLayer(MakeLayerKey(1, 0)));
}
