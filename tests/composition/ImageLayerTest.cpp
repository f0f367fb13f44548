/*
 * Drives a still-picture layer through the image property of the clip that owns it and checks what
 * ends up where. Placement is written through SetScale and SetOffset or straight into the
 * property, then read back as a matrix or as single fields. With an annotation clip as owner the
 * same calls land in the annotation's own image property, so that test compares two properties.
 */
#include "CompositionFixtures.h"

#include "composition/CMoImageLayer.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CImageProperty.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

bool IsFinite(const gfx::Matrix4x4F& m)
{
    // Reads the matrix as one run of sixteen floats, so _11 has to stay its first member with the
    // others packed behind it.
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
    // With 1000 x 500 stored, the scale is the diagonal over the shorter side, 2202.9 / 500 or
    // about 4.41. With one side zero the other side serves, 2202.9 / 1000 or about 2.20. With no
    // side stored, or an internal scale of zero, there is nothing to divide by and the scale is 1.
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
        // The copy takes over the stored size and internal scale, so just the transform scale is
        // set apart from what the layer read.
        scaled.CopyFrom(*p);
        scaled.transform.xScale = scaled.transform.yScale = c.scale;
        const gfx::Matrix4x4F expected = ToMatrix4x4F(scaled.ComputeTransformMatrix(1000, 500, 1920, 1080));
        EXPECT_NEAR(m._11, expected._11, 1e-3f);
        EXPECT_NEAR(m._41, expected._41, 1e-1f);
    }
}

TEST(ImageLayer, AnnotationsKeepTheirFitInTheirOwnProperty)
{
    StackDocument d;
    auto mark = d.Clip(1, 0, 5, ElementTypeCode::Annotation);
    const auto& annotation = mark->GetController()->GetAnnotationProperty();
    ASSERT_TRUE(annotation && annotation->GetImageProperty());
    CMoImageLayer layer;
    layer.SetOwner(mark);
    layer.SetScale(2, 3, QSize(640, 360));
    layer.SetOffset(QPoint(5, 6), QSize(1280, 720));
    const auto& own = annotation->GetImageProperty();
    EXPECT_EQ(own->internalScaleX, 2.0f);
    EXPECT_EQ(own->internalScaleY, 3.0f);
    EXPECT_EQ(QSize(own->matrixWidth, own->matrixHeight), QSize(640, 360));
    EXPECT_EQ(own->internalOffsetX, 5);
    float x = 0, y = 0;
    layer.GetScale(&x, &y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 3.0f);
    EXPECT_NE(mark->GetController()->GetImageProperty(), own) << "the element's own placement is left alone";
}
