/*
 * Checks the annotation property on its own: the mosaic it keeps in a private layer, its JSON in
 * three generations and its copies. The fixture puts an annotation element on a track and takes
 * the property from the element's controller. Degree is held twice, in the property and in the
 * mosaic's settings, and UpdateMosaic carries it from one to the other. Reading and copying must
 * leave the two in step, which is why many tests compare both.
 */
#include "ModelFixtures.h"

#include "core/CObservable.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CPortionMosaicProperty.h"

#include <gtest/gtest.h>
#include <json/json.h>

namespace {
// Counts only notifications with code 21 and ignores the others. It expects the data pointer to be
// set.
struct Redraws : CObserver {
    int count = 0;
    void Notify(CObservable*, CObserverNotificationData* d) override { count += d->code == 21; }
};

struct AnnotationFixture {
    AnnotationFixture()
    {
        // The type code decides whether the controller has an annotation property. With a plain
        // clip the pointer taken below would be null.
        element = std::make_shared<TestVideo>(fx.track, fx.doc, nullptr, ElementTypeCode::Annotation);
        element->SetBeginTime(1);
        element->SetEndTime(4);
        fx.track->AddChild(element);
        annotation = element->GetController()->GetAnnotationProperty();
    }
    // Returns the live settings by reference. UpdateMosaic swaps that object, so call this again
    // after an update instead of keeping the reference. The mosaic must exist.
    const CFilterSettings& mosaicSettings() const
    {
        return *annotation->GetMosaic()->KindSettings();
    }
    DocumentFixture fx;
    std::shared_ptr<TestVideo> element;
    AnnotationPropertyPtr annotation;
};

// The text must be valid JSON, since the result of the parse is not passed on.
Json::Value parseAnnotation(const char* text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}
} // namespace

TEST(AnnotationProperty, ANewOneMosaicsTheWholeFrame)
{
    AnnotationFixture a;
    ASSERT_TRUE(a.annotation);
    EXPECT_EQ(a.annotation->GetPropertyType(), 39);
    ASSERT_TRUE(a.annotation->GetMosaic());
    const CFilterSettings& s = a.mosaicSettings();
    // Position and size are fractions of the frame, so 0, 0, 1, 1 covers it fully at any
    // resolution.
    EXPECT_EQ(s.GetReal("left"), 0.0f);
    EXPECT_EQ(s.GetReal("top"), 0.0f);
    EXPECT_EQ(s.GetReal("width"), 1.0f);
    EXPECT_EQ(s.GetReal("height"), 1.0f);
    EXPECT_EQ(s.GetInt("degree"), 15);
    // The private row is none of the element's rows, and stays one filter.
    EXPECT_TRUE(a.element->GetController()->GetLayers().empty());
    a.annotation->EnsureMosaicLayer();
    a.annotation->EnsureMosaicLayer();
    EXPECT_EQ(a.annotation->GetMosaicLayer()->GetProperties().size(), 1u);

    Json::Value out;
    a.annotation->WriteJson(out);
    EXPECT_EQ(out["attributesAnnotation"]["degree"].asInt(), 15);
    EXPECT_EQ(out["attributesAnnotation"]["invert"].asInt(), 0);
    EXPECT_TRUE(out.isMember("blendmode"));
    EXPECT_TRUE(out["attributesImage"].isObject());
    // Other kinds have none.
    auto video = AddClip(a.fx.doc, a.fx.track, 5, 6);
    EXPECT_FALSE(video->GetController()->GetAnnotationProperty());
}

TEST(AnnotationProperty, FiltersOfAnAnnotationAreItsMosaicOverItsTimes)
{
    AnnotationFixture a;
    std::vector<LayerPtr> layers;
    // Asking for filters does find the private layer, although the element's own layer list stays
    // empty.
    a.element->GetController()->CollectLayers(layers, PropertyTypeId::FilterSelector);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0], a.annotation->GetMosaicLayer());
    const auto& mosaic = layers[0]->GetProperties().front();
    EXPECT_DOUBLE_EQ(mosaic->GetBeginTime(), 1);
    EXPECT_DOUBLE_EQ(mosaic->GetEndTime(), 4);
}

TEST(AnnotationProperty, UpdateMosaicReplacesOnlyTheLiveSettings)
{
    AnnotationFixture a;
    Redraws r;
    // The document keeps a plain pointer to an object on the stack, so it has to be detached
    // before the test ends.
    a.fx.doc->Attach(&r);
    auto mosaic = a.annotation->GetMosaic();
    // Both copies keep the old settings alive. A new object can't get the same address then, so
    // comparing the pointers is a sound test for a replacement.
    const auto committed = mosaic->committedSettings;
    const auto before = mosaic->settings;
    a.annotation->degree = 40;
    a.annotation->UpdateMosaic();
    EXPECT_NE(mosaic->settings, before);
    EXPECT_EQ(a.mosaicSettings().GetInt("degree"), 40);
    EXPECT_EQ(mosaic->committedSettings, committed);
    // One update asks for one redraw, not one for each setting it writes.
    EXPECT_EQ(r.count, 1);
    a.fx.doc->Detach(&r);
}

TEST(AnnotationProperty, ProjectKeysInEachGeneration)
{
    struct Case {
        const char* what;
        int generation;
        const char* json;
        int degree, invert;
        double xOffset, xScale;
    };
    // An absent key is not the same as an unread one. An empty version 5 object sets degree to 0,
    // while version 3 reads nothing and leaves the 15 of a new annotation. Invert may be saved as
    // a number or as a truth value.
    const Case cases[] = {
        {"v5", 5, R"({"attributesAnnotation":{"degree":33,"invert":1},"attributesImage":{"transform":{"xoffset":0.25,"xscale":2}}})", 33, 1, 0.25, 2},
        {"v5 truth value", 5, R"({"attributesAnnotation":{"degree":3,"invert":true}})", 3, 1, 0, 1},
        {"v5 missing", 5, R"({})", 0, 0, 0, 1},
        {"v4 inside", 4, R"({"atrributesAnnotation":{"degree":9,"invert":0,"attributesImage":{"transform":{"xoffset":0.5,"xscale":2}}}})", 9, 0, 0.5, 2},
        // Beside the annotation's object the placement is not the annotation's.
        {"v4 beside", 4, R"({"atrributesAnnotation":{"degree":9},"attributesImage":{"transform":{"xoffset":0.5,"xscale":2}}})", 9, 0, 0, 1},
        {"v4 under the v5 key", 4, R"({"attributesAnnotation":{"degree":9}})", 0, 0, 0, 1},
        {"v3 reads nothing", 3, R"({"atrributesAnnotation":{"degree":9}})", 15, 0, 0, 1},
    };
    for (const Case& c : cases) {
        AnnotationFixture a;
        const Json::Value in = parseAnnotation(c.json);
        if (c.generation == 5)
            a.annotation->ReadJson(in);
        else if (c.generation == 4)
            a.annotation->ReadJsonV4(in);
        else
            a.annotation->ReadJsonV3(in);
        EXPECT_EQ(a.annotation->degree, c.degree) << c.what;
        EXPECT_EQ(a.annotation->invert, c.invert) << c.what;
        // Reading has to refresh the mosaic as well, or the picture would keep the degree from
        // before the load.
        EXPECT_EQ(a.mosaicSettings().GetInt("degree"), c.degree) << c.what;
        EXPECT_NEAR(a.annotation->GetImageProperty()->transform.xOffset, c.xOffset, 1e-6) << c.what;
        EXPECT_NEAR(a.annotation->GetImageProperty()->transform.xScale, c.xScale, 1e-6) << c.what;
    }
}

TEST(AnnotationProperty, CopyTakesPlacementDegreeAndBlendMode)
{
    AnnotationFixture a, b;
    a.annotation->degree = 50;
    a.annotation->invert = 1;
    a.annotation->GetImageProperty()->transform.xOffset = 0.3f;
    a.element->GetController()->blendMode = 4;
    // The blend mode sits on the controller and not on the property, so this copy also writes to
    // the controller of the target.
    b.annotation->CopyFrom(*a.annotation);
    EXPECT_EQ(b.annotation->degree, 50);
    EXPECT_EQ(b.annotation->invert, 1);
    EXPECT_EQ(b.element->GetController()->blendMode, 4);
    EXPECT_NEAR(b.annotation->GetImageProperty()->transform.xOffset, 0.3, 1e-6);
    EXPECT_EQ(b.mosaicSettings().GetInt("degree"), 50);
    // The copy's placement is its own.
    b.annotation->GetImageProperty()->transform.xOffset = 0.9f;
    EXPECT_NEAR(a.annotation->GetImageProperty()->transform.xOffset, 0.3, 1e-6);

    // The controller's copy takes the placement and blend mode only.
    AnnotationFixture c;
    // Degree is left at 15 here, so a caller that wants the whole annotation must copy the
    // property itself as well.
    c.element->GetController()->CopyFrom(*a.element->GetController());
    EXPECT_EQ(c.annotation->degree, 15);
    EXPECT_NEAR(c.annotation->GetImageProperty()->transform.xOffset, 0.3, 1e-6);
    EXPECT_EQ(c.element->GetController()->blendMode, 4);
    EXPECT_NE(c.annotation->GetMosaic(), a.annotation->GetMosaic());

    auto placement = std::make_shared<CImageProperty>(nullptr);
    placement->transform.xOffset = -0.5f;
    c.annotation->SetImageProperty(placement);
    EXPECT_NEAR(c.annotation->GetImageProperty()->transform.xOffset, -0.5, 1e-6);
    // The values are taken over into an object of its own, so the caller may go on changing the
    // one it passed.
    EXPECT_NE(c.annotation->GetImageProperty(), placement);
}
