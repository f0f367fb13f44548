/*
 * Checks how layer, clip-speed and image properties are created, kept in rows, saved, dragged,
 * previewed and drawn. Most tests build a document fixture, add a clip and work through that
 * clip's controller: CreateProperty makes a property bound to it, SetTimes places it, and
 * AddLayerProperty files it in a row. The file tests pass one Json::Value from a writer to a
 * reader, or hand-build the older layouts and give them to the reader for that generation. The
 * image tests mostly use properties with no controller, since their values and matrices need no
 * document.
 */
#include "ModelFixtures.h"

#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/TimelineSkin.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <json/value.h>

// Type 3 asks for a filter and the third argument says which one. The filter then reports its
// index plus 3 as its type, so index 1 gives 4 and index 29 gives 32.
TEST(PropertyFactory, TypeIdsAndFilterIndexes)
{
    // Type 4 is what the filter of index 1 reports, yet asking for it directly gives null: filters
    // are reached through type 3 and an index.
    EXPECT_EQ(CPropertyController::CreateProperty(nullptr, 4, -1), nullptr);
    EXPECT_EQ(CPropertyController::CreateProperty(nullptr, 99, -1), nullptr);
    struct Case {
        int index, type;
    } made[] = {{1, 4}, {29, 32}, {23, 26}, {24, 27}};
    for (const Case& c : made) {
        PropertyPtr p = CPropertyController::CreateProperty(nullptr, 3, c.index);
        ASSERT_TRUE(p) << c.index;
        EXPECT_EQ(p->GetPropertyType(), c.type);
    }
    // 0 and 30 lie just outside the indexes made above, while 5 and 7 are gaps between them, so a
    // plain range check would not be enough.
    for (int index : {0, 5, 7, 30})
        EXPECT_EQ(CPropertyController::CreateProperty(nullptr, 3, index), nullptr) << index;
    EXPECT_EQ(CPropertyController::CreateProperty(nullptr, 33)->GetPropertyType(), 33);
    EXPECT_EQ(CPropertyController::CreateProperty(nullptr, 1)->GetPropertyType(), 1);
    CClipSpeedProperty speed(nullptr);
    // The qualified call skips virtual dispatch, so the 0 is the base class's own answer and not
    // the 33 that a clip speed reports.
    EXPECT_EQ(static_cast<CLayerProperty&>(speed).CLayerProperty::GetPropertyType(), 0);
}

// Rows are ordered and merged as properties arrive. The clip speed goes in first and must still
// end up last, and a second filter of a type joins the row of that type, whatever position is
// asked for.
TEST(PropertyController, RowsKeepClipSpeedLastAndOneRowPerType)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    // The cast result is used at once, so this takes only types that make a layer property. For
    // type 3 the argument is the filter index; the clip speed passes -1.
    auto make = [&](int type, int arg, double b, double e) {
        auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, type, arg));
        p->SetTimes(b, e);
        return p;
    };
    c->AddLayerProperty(make(33, -1, 0, 10));
    c->AddLayerProperty(make(3, 1, 0, 4));
    EXPECT_EQ(c->GetLayers().back()->GetLayerType(), 33);
    // Position 0 puts the new row in front, which gives the order 5, 4, 33.
    c->AddLayerProperty(make(3, 2, 0, 4), 0);
    EXPECT_EQ(c->GetLayers().front()->GetLayerType(), 5);
    auto second = make(3, 1, 6, 8);
    c->AddLayerProperty(second, 0);
    // Still three rows: position 0 was asked for, but a row of type 4 already existed and took the
    // property in.
    ASSERT_EQ(c->GetLayers().size(), 3u);
    EXPECT_EQ(c->FindLayer(4)->GetProperties().size(), 2u);
    EXPECT_EQ(c->FindLayer(4)->GetFreeRanges().size(), 2u); // 4..6 and 8..10
    EXPECT_TRUE(c->HasRoomForFilter(1));
    // This was the only property of type 5, and its row goes with it, so no empty row stays
    // behind.
    c->RemoveLayerProperty(c->FindLayer(5)->GetProperties().front());
    EXPECT_EQ(c->FindLayer(5), nullptr);
}

TEST(PropertyController, AttributesLayersRoundTripAndOlderTypes)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    Json::Value none;
    // A controller without rows still writes its key. Indexing a missing key would yield null,
    // which is no array, so the next check proves that an empty array was written.
    c->WriteJson(none);
    EXPECT_TRUE(none["attributesLayers"].isArray());
    EXPECT_EQ(none["attributesLayers"].size(), 0u);

    auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 9));
    filter->SetTimes(0, 3);
    c->AddLayerProperty(filter);
    auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(c, 33));
    speed->SetTimes(0, 10);
    speed->SetSpeed(1.5);
    c->AddLayerProperty(speed);
    Json::Value out;
    c->WriteJson(out);
    const Json::Value& layers = out["attributesLayers"];
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]["index"].asInt(), 0);
    EXPECT_EQ(layers[0]["layertype"].asInt(), 12);
    // The filter runs 0 to 3 in a clip of 0 to 10: it touches the clip's start, hence leftdock 1,
    // but not its end, hence rightdock 0.
    EXPECT_EQ(layers[0]["layerproperties"][0]["leftdock"].asInt(), 1);
    EXPECT_EQ(layers[0]["layerproperties"][0]["rightdock"].asInt(), 0);

    auto other = AddClip(f.doc, f.track, 0, 10);
    other->GetController()->ReadJson(out);
    ASSERT_EQ(other->GetController()->GetLayers().size(), 2u);
    EXPECT_EQ(other->GetController()->GetLayers()[0]->GetProperties()[0]->GetPropertyType(), 12);
    EXPECT_DOUBLE_EQ(other->GetController()->GetClipSpeed(), 1.5);

    Json::Value legacy;
    Json::Value entry;
    // In the legacy numbering 32 is the clip speed and is read as 33. In the current one 32
    // belongs to the filter of index 29, so taking the number unchanged would make the wrong kind.
    entry["layertype"] = 32;
    Json::Value prop;
    // Older times are frame counts at 30 per second: 45 / 30 = 1.5 and 90 / 30 = 3.0. The end key
    // is spelled "entimestamp" here, and the reader has to look for that spelling.
    prop["begintimestamp"] = 45;
    prop["entimestamp"] = 90;
    prop["leftdock"] = true;
    entry["layerproperties"].append(prop);
    legacy["attributesLayers"].append(entry);
    auto old = AddClip(f.doc, f.track, 0, 10);
    old->GetController()->ReadJsonLegacy(legacy);
    ASSERT_EQ(old->GetController()->GetLayers().size(), 1u);
    EXPECT_EQ(old->GetController()->GetLayers()[0]->GetLayerType(), 33);
    auto read = old->GetController()->GetLayers()[0]->GetProperties().at(0);
    EXPECT_DOUBLE_EQ(read->GetBeginTime(), 1.5);
    EXPECT_DOUBLE_EQ(read->GetEndTime(), 3.0);

    // The same entry serves the version 3 reader, with only its type changed: 105 there maps to 4,
    // the filter of index 1.
    legacy["attributesLayers"][0]["layertype"] = 105;
    auto v3 = AddClip(f.doc, f.track, 0, 10);
    v3->GetController()->ReadJsonV3(legacy);
    EXPECT_EQ(v3->GetController()->GetLayers()[0]->GetLayerType(), 4);
    EXPECT_EQ(v3->GetController()->GetLayers()[0]->GetProperties().size(), 1u);
}

TEST(LayerProperty, DocksFollowAndDrags)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 2, 10);
    CPropertyController* c = clip->GetController();
    auto first = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 1));
    first->SetTimes(2, 4);
    c->AddLayerProperty(first);
    auto twin = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 1));
    twin->SetTimes(2, 3);
    c->AddLayerProperty(twin);
    // The OR being exactly 1 shows that the start flag is set on at least one of the two and that
    // neither carries another dock flag.
    EXPECT_EQ(twin->GetDockFlags() | first->GetDockFlags(), 1); // only one is first in the row

    first->SetDockFlags(1);
    // The clip's new start, 5, lies past the property's end at 4. A property docked to the start
    // must follow it, so it shrinks to zero length instead of ending before it begins.
    clip->SetBeginTime(5);
    c->OnOwnerTimesChanged();
    EXPECT_DOUBLE_EQ(first->GetBeginTime(), first->GetEndTime());

    // Edge drags keep one frame and the element's range.
    auto bar = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 3));
    bar->SetTimes(5, 8);
    c->AddLayerProperty(bar);
    // The bar's rectangle comes from the layout, so the rows have to be shown and laid out before
    // the bar can be hit.
    clip->ShowPropertyRows(1);
    clip->Layout(TRect(0, 100, 2000, 155));
    // DragEdge is not told which edge to move; the hit test before it decides. Two pixels inside
    // the right side picks the end, and two inside the left side picks the beginning.
    ASSERT_TRUE(bar->HitTestBar(QPoint(bar->GetBarRect().right - 2, bar->GetBarRect().top + 5)));
    // Position 0 would pull the end far before the beginning at 5, so the end stops one frame
    // after it, at 5 + 1/30.
    bar->DragEdge(0);
    EXPECT_NEAR(bar->GetEndTime(), 5 + 1.0 / 30, 1e-9);
    bar->SetTimes(5, 8);
    // The drag and the new times leave the old rectangle out of date, so another layout is needed
    // before the left edge is hit.
    clip->Layout(TRect(0, 100, 2000, 155));
    ASSERT_TRUE(bar->HitTestBar(QPoint(bar->GetBarRect().left + 2, bar->GetBarRect().top + 5)));
    bar->DragEdge(5000);
    EXPECT_NEAR(bar->GetBeginTime(), 8 - 1.0 / 30, 1e-9);

    // Body drags move by whole frames only.
    bar->SetTimes(6, 7);
    bar->SetLastMouse(QPoint(600, 0));
    // Fifty pixels move the bar half a second below, so one pixel is 0.01 s, or 0.3 of a frame,
    // and nothing moves. The stored mouse position stays at 600, which lets small moves add up to
    // a whole frame.
    bar->DragMove(601);
    EXPECT_DOUBLE_EQ(bar->GetBeginTime(), 6);
    EXPECT_EQ(bar->GetLastMouse().x(), 600);
    // Counted from 600, the 50 pixels are 15 whole frames, so the start goes from 6 to 6.5.
    // Counted from 601 they would be only 14.7.
    bar->DragMove(650);
    EXPECT_NEAR(bar->GetBeginTime(), 6.5, 1e-9);
}

// Hovering a drop makes a ghost row once. The update returns 1 when it creates the ghost and 0
// when there is nothing to make or the ghost is already there; clearing takes the row away again.
TEST(PropertyController, FilterDropPreview)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    int created = 0, layer = 0;
    EXPECT_EQ(c->UpdateFilterDropPreview(5, 1.0, &created, &layer), 0); // no such filter
    EXPECT_TRUE(c->GetLayers().empty());
    EXPECT_EQ(c->UpdateFilterDropPreview(1, 1.0, &created, &layer), 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(layer, 1);
    EXPECT_TRUE(clip->IsDropTarget());
    EXPECT_EQ(c->UpdateFilterDropPreview(1, 2.0, &created, &layer), 0);
    EXPECT_EQ(c->GetClipSpeedProperty(), nullptr);
    c->ClearDropPreview(4);
    EXPECT_TRUE(c->GetLayers().empty());

    int speedCreated = 0;
    EXPECT_EQ(c->UpdateClipSpeedDropPreview(&speedCreated), 1);
    EXPECT_EQ(c->GetClipSpeedProperty(), nullptr); // a ghost is no clip speed
    EXPECT_EQ(c->UpdateClipSpeedDropPreview(&speedCreated), 0);
    c->ClearDropPreview(6);
    EXPECT_TRUE(c->GetLayers().empty());
}

TEST(ImageProperty, WritesDefaultsAndReadsThemBack)
{
    CImageProperty p(nullptr);
    Json::Value out;
    p.WriteJson(out);
    const Json::Value& image = out["attributesImage"];
    EXPECT_DOUBLE_EQ(image["opacity"].asDouble(), 100);
    EXPECT_DOUBLE_EQ(image["transform"]["cropright"].asDouble(), 1);
    EXPECT_DOUBLE_EQ(image["internaldefault"]["internalscalex"].asDouble(), 1);
    CImageProperty q(nullptr);
    // These values differ from p's on purpose. The rotation must be replaced by the read, while
    // fitCanvasWidth is not taken from the file and must keep its 77.
    q.transform.zRotate = 12;
    q.fitCanvasWidth = 77;
    p.transform.xOffset = 33;
    p.WriteJson(out);
    q.ReadJson(out);
    EXPECT_EQ(q.transform, p.transform);
    EXPECT_EQ(q.fitCanvasWidth, 77);
}

TEST(ImageProperty, DamagedFilesGiveUsableValues)
{
    Json::Value v4;
    v4["attributesImage"]["opacity"] = 80;
    v4["attributesImage"]["internaldefault"]["internalzoomnum"] = 3;
    // A zero denominator must not divide: 3 over 0 is read as a scale of 3, as if the denominator
    // were 1.
    v4["attributesImage"]["internaldefault"]["internalzoomden"] = 0;
    CImageProperty p(nullptr);
    p.ReadJsonV4(v4);
    EXPECT_FLOAT_EQ(p.internalScaleX, 3.0f);
    EXPECT_FLOAT_EQ(p.transform.xScale, 1.0f); // no "transform": defaults
    EXPECT_FLOAT_EQ(p.opacity, 80.0f);
}

TEST(ImageProperty, Version3MatrixBecomesTransform)
{
    Json::Value v3;
    Json::Value& image = v3["attributesImage"];
    // The rotation changes sign on its way into zRotate: 30 becomes -30. The matrix has 1 on its
    // diagonal and no other entries, so scale and offset come out neutral.
    image["rotation"] = 30.0;
    image["internaldefault"]["internalzoomnum"] = 1;
    image["internaldefault"]["internalzoomden"] = 1;
    Json::Value& t = image["transform"];
    t["matrix_11"] = 1.0;
    t["matrix_22"] = 1.0;
    t["szmatrixwidth"] = 100;
    t["szmatrixheight"] = 100;
    CImageProperty p(nullptr);
    p.ReadJsonV3(v3);
    EXPECT_FLOAT_EQ(p.transform.xScale, 1);
    EXPECT_FLOAT_EQ(p.transform.yScale, 1);
    EXPECT_FLOAT_EQ(p.transform.xOffset, 0);
    EXPECT_FLOAT_EQ(p.transform.zRotate, -30);
}

TEST(ImageProperty, Matrices)
{
    const Matrix4x4 identity = IdentityMatrix4x4();
    EXPECT_EQ(BuildLayerTransformMatrix(ImageTransform(), 50, 70, 0), identity);
    CImageProperty p(nullptr);
    p.matrixWidth = 1920;
    p.matrixHeight = 1080;
    p.transform.xScale = 0; // depth 0: no perspective
    // The y entry is the matrix height over the height passed in, 1080 / 540 = 2. In the second
    // call the x entry is 1920 / 1920 = 1.
    Matrix4x4 half = p.ComputeTransformMatrix(960, 540, 1920, 1080);
    p.transform.xScale = 1;
    Matrix4x4 same = p.ComputeTransformMatrix(1920, 540, 1920, 1080);
    EXPECT_FLOAT_EQ(same[0], 1.0f);
    EXPECT_FLOAT_EQ(half[5], 2.0f); // internal y scale doubled
    // The left operand acts first: the shift (1, 2) is then scaled by (3, 4) to (3, 8). With the
    // operands swapped, entries 12 and 13 would stay 1 and 2.
    const Matrix4x4 t = MultiplyMatrix4x4(TranslationMatrix(1, 2), ScaleMatrix(3, 4));
    EXPECT_FLOAT_EQ(t[12], 3);
    EXPECT_FLOAT_EQ(t[13], 8);
}

TEST(ImageProperty, PropertyOutlivesItsElementSafely)
{
    PropertyPtr kept;
    {
        DocumentFixture f;
        auto clip = AddClip(f.doc, f.track, 0, 1);
        // The shared pointer keeps the property alive past the block, where clip and document are
        // destroyed. Its owner must then read as null and its display name as empty, with no stale
        // pointer followed.
        kept = clip->GetController()->GetImageProperty();
        EXPECT_EQ(kept->GetOwnerElement(), clip.get());
        f.track->RemoveChild(clip);
    }
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_EQ(kept->GetDisplayName(), "");
}

TEST(PropertyValues, WithoutAnimationsTheBaseTakesEveryEdit)
{
    DocumentFixture f;
    auto clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    // With no animation there is one property for the whole clip, and the same object comes back
    // whatever the time.
    EXPECT_EQ(c->GetImagePropertyAt(3), c->GetImageProperty());
    CImageProperty edit(nullptr);
    edit.transform.xOffset = 40;
    edit.internalScaleX = 5;
    c->PasteImagePropertyAt(&edit, 2);
    EXPECT_FLOAT_EQ(c->GetImageProperty()->transform.xOffset, 40);
    EXPECT_FLOAT_EQ(c->GetImageProperty()->internalScaleX, 1); // paste keeps the fit
    // Unlike the paste above, this takes the whole property, the internal scale of 5 included.
    c->SetImagePropertyAt(6, &edit, {});
    EXPECT_FLOAT_EQ(c->GetImageProperty()->internalScaleX, 5);
    c->SetPreviewImageProperty(&edit);
    ASSERT_TRUE(c->GetPreviewImageProperty());
    c->SetPreviewImageProperty(nullptr);
    EXPECT_FALSE(c->GetPreviewImageProperty());

    CImagePropertyActionData record(clip);
    record.oldValue = std::make_shared<CImageProperty>(nullptr);
    record.newValue = std::make_shared<CImageProperty>(nullptr);
    record.newValue->opacity = 50;
    // The first argument chooses the direction: false applies the new value, opacity 50, and true
    // puts back the old one, the default 100.
    record.Apply(false, 1);
    EXPECT_FLOAT_EQ(c->GetImageProperty()->opacity, 50);
    record.Apply(true, 1);
    EXPECT_FLOAT_EQ(c->GetImageProperty()->opacity, 100);
}

// The clip speed's row: a rounded bar with a handle at each end, each
// showing the resize arrows, and the caption with the speed.
TEST(ClipSpeedProperty, RowShowsHandlesArrowsAndItsCaption)
{
    // Arrows of a colour nothing else has.
    const QRgb arrows = qRgb(255, 0, 255);
    DocumentServices services;
    auto skin = std::make_shared<TimelineSkin>();
    skin->clipSpeedResize = QImage(4, 6, QImage::Format_ARGB32_Premultiplied);
    skin->clipSpeedResize.fill(arrows);
    services.skin = skin;
    // The skin has to be in the services before the fixture takes them over, because the move
    // leaves nothing to change afterwards.
    DocumentFixture f(std::move(services));
    auto clip = AddClip(f.doc, f.track, 0, 5);
    auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(CPropertyController::CreateProperty(clip->GetController(), 33));
    speed->SetTimes(0, 5);
    speed->SetSpeed(2.0);
    const auto drawn = DrawnPropertyRow(f, *clip, speed);
    ASSERT_TRUE(drawn);
    const QImage& canvas = *drawn;
    const TRect bar = speed->GetViewRect();
    ASSERT_GT(bar.Width(), 100);
    const int mid = bar.top + bar.Height() / 2;
    const QRgb handle = skin->propertyBarHandle.rgb(), body = skin->clipSpeedBar.rgb();
    // Handles of 14 pixels at both ends, the arrows in their middles.
    for (int x : {bar.left + 2, bar.left + 12, bar.right - 3, bar.right - 13})
        EXPECT_EQ(canvas.pixel(x, bar.top + 2), handle) << "handle at " << x;
    EXPECT_EQ(canvas.pixel(bar.left + 7, mid), arrows);
    EXPECT_EQ(canvas.pixel(bar.right - 7, mid), arrows);
    // Twenty pixels from the right is beyond the 14-pixel handle, so the plain bar colour shows.
    EXPECT_EQ(canvas.pixel(bar.right - 20, bar.top + 2), body);
    EXPECT_NE(canvas.pixel(bar.left, bar.top), handle) << "a rounded end";
    // "Clip Speed 2.00x" in light ink from 24 pixels in, inside the caption.
    int ink = 0, outside = 0;
    for (int y = bar.top; y < bar.bottom; ++y)
        for (int x = bar.left + 14; x < bar.right - 14; ++x) {
            const QColor c(canvas.pixel(x, y));
            // All three channels must be bright. The arrows have no green, so they could never be
            // counted as caption ink.
            if (c.red() > 150 && c.green() > 150 && c.blue() > 150)
                ++(x >= bar.left + 24 ? ink : outside);
        }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(outside, 0);
}
