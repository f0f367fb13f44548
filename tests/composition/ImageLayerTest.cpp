#include "CompositionFixtures.h"

#include "composition/CMoImageLayer.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CImageProperty.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

bool IsFinite(const gfx::Matrix4x4F& m)
{
    const float* v = &m._11;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

TEST(ImageLayer, NameStaysWhateverIsSet)
{
    CMoImageLayer layer;
    layer.SetName(QStringLiteral("Layer 7"));
    EXPECT_EQ(layer.GetName(), QStringLiteral("ImageLayer"));
}

TEST(ImageLayer, CoverPlacementStaysFiniteWithoutAStoredPictureSize)
{
    struct Case {
        const char* name;
        QSize matrix;
        float internal;
        float scale; // expected uniform cover scale
    };
    // Frame 1920 x 1080: its diagonal is about 2202.9.
    const float diagonal = std::sqrt(1920.0f * 1920.0f + 1080.0f * 1080.0f);
    const Case cases[] = {
        {"never stored", {0, 0}, 1, 1},
        {"zero internal scale", {1000, 500}, 0, 1},
        {"one side stored", {1000, 0}, 1, diagonal / 1000.0f},
        {"both stored", {1000, 500}, 1, diagonal / 500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackDocument d;
        auto clip = d.Clip(1, 0, 5, ElementTypeCode::Image);
        CMoImageLayer layer;
        layer.SetOwner(clip);
        layer.SetDIB(SolidPicture(1000, 500, Qt::red), 0, 0);
        auto p = clip->GetController()->GetImageProperty();
        p->matrixWidth = c.matrix.width();
        p->matrixHeight = c.matrix.height();
        p->internalScaleX = p->internalScaleY = c.internal;
        const gfx::Matrix4x4F m = layer.GetCoverTransform(QSize(1920, 1080), 0);
        EXPECT_TRUE(IsFinite(m));
        // The same property with the scale set by hand places the same.
        CImageProperty scaled(nullptr);
        scaled.CopyFrom(*p);
        scaled.transform.xScale = scaled.transform.yScale = c.scale;
        const gfx::Matrix4x4F expected = ToMatrix4x4F(scaled.ComputeTransformMatrix(1000, 500, 1920, 1080));
        EXPECT_NEAR(m._11, expected._11, 1e-3f);
        EXPECT_NEAR(m._41, expected._41, 1e-1f);
    }
}
