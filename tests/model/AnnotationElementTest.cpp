/*
 * Builds annotation elements from the library's mosaic item and follows them through saving and
 * reading, cutting, trimming, drawing and moving. The item is shared by the whole process, while
 * style, type and settings belong to each element, and several tests check that boundary. An
 * element goes on the fixture's track once its times are set, and a layout has to run before its
 * rectangles are used. The canvas size and the item's picture are process-wide too, so the tests
 * that set them also reset them.
 */
#include "ModelFixtures.h"

#include "core/CTimingOptions.h"
#include "model/CAdvanceItemManager.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CPortionMosaicProperty.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

namespace {

// Each call looks up the one shared item, so anything written into it would show in later tests.
AnnotationItemPtr mosaicItem()
{
    return CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic);
}

// The element is only created for the track by Create. AddChild is what places it there, after its
// times are known.
std::shared_ptr<CTAnnotationBasic> addAnnotation(DocumentFixture& f, double begin, double end)
{
    auto a = CTAnnotationBasic::Create(f.track, f.doc, mosaicItem());
    a->SetBeginTime(begin);
    a->SetEndTime(end);
    f.track->AddChild(a);
    return a;
}

} // namespace

TEST(AdvanceLibrary, ItemsByType)
{
    CAdvanceItemManager& m = CAdvanceItemManager::Instance();
    EXPECT_EQ(m.GetName(CAdvanceItemManager::RemoveColor), "Remove Color");
    EXPECT_EQ(m.GetName(CAdvanceItemManager::ColorLut), "Color LUTs");
    EXPECT_EQ(m.GetName(CAdvanceItemManager::Mosaic), "Mosaic");
    // An id without an item gives an empty name rather than a failure.
    EXPECT_TRUE(m.GetName(7).isEmpty());
    ASSERT_TRUE(mosaicItem());
    EXPECT_EQ(mosaicItem()->annotationType, 6u);
    // Not every library entry is an annotation: this one gives null, and without an item no
    // element is created, as the next line shows.
    EXPECT_FALSE(m.FindAnnotationItem(CAdvanceItemManager::ClipSpeed));
    EXPECT_FALSE(CTAnnotationBasic::Create(nullptr, nullptr, nullptr));
}

TEST(AnnotationElement, TwoAnnotationsOfOneItemKeepTheirOwnStyles)
{
    DocumentFixture f;
    auto first = addAnnotation(f, 0, 2);
    auto second = addAnnotation(f, 3, 5);
    first->annotationStyle = 1;
    second->annotationStyle = 2;
    // Differs from the item's own 6, so a 7 after reading can only have come from the JSON.
    second->annotationType = 7;
    Json::Value a(Json::objectValue), b(Json::objectValue);
    first->WriteJson(a, false);
    second->WriteJson(b, false);
    EXPECT_EQ(a["_type"].asString(), "BLUR");
    EXPECT_EQ(a["annotationtype"].asUInt(), 6u);

    auto readA = CTAnnotationBasic::Create(f.track, f.doc, mosaicItem());
    auto readB = CTAnnotationBasic::Create(f.track, f.doc, mosaicItem());
    readA->ReadJson(a);
    readB->ReadJson(b);
    EXPECT_EQ(readA->annotationStyle, 1u);
    EXPECT_EQ(readB->annotationStyle, 2u);
    EXPECT_EQ(readB->annotationType, 7u);
    // The shared item is not where a read goes.
    EXPECT_EQ(mosaicItem()->annotationStyle, 0u);
    Json::Value again(Json::objectValue);
    readA->WriteJson(again, false);
    // Writing, reading and writing again gives the same JSON, so no key is lost or altered on the
    // way.
    EXPECT_EQ(again, a);
}

TEST(AnnotationElement, GenerationsReadTheirOwnKeys)
{
    DocumentFixture f;
    // The newest generation stores seconds and an end time. The older two store frames and a
    // duration: 30 and 60 at 30 fps make 1 s plus 2 s, so all three end at 3.
    struct Case {
        const char* name;
        int version;
        const char* json;
        int degree, invert, blend;
        float xOffset;
        double end;
        unsigned style;
    };
    // The spelling of the older settings key is part of the saved format and must stay as it is.
    // Version 4 keeps the placement inside that object and its style is not read. Version 3 takes
    // only the times, so degree stays at the default 15 although the text says 9.
    const Case cases[] = {
        {"v5", 5,
         R"({"_type":"BLUR","begintimestamp":1.0,"endtimestamp":3.0,"annotationtype":6,"annotationstyle":3,
             "blendmode":2,"attributesAnnotation":{"degree":40,"invert":1},
             "attributesImage":{"transform":{"xoffset":12.5}}})",
         40, 1, 2, 12.5f, 3.0, 3},
        {"v4", 4,
         R"({"_type":"BLUR","begintimestamp":30,"duration":60,"annotationstyle":3,"blendmode":5,
             "atrributesAnnotation":{"degree":9,"invert":0,"attributesImage":{"transform":{"xoffset":0.5}}}})",
         9, 0, 5, 0.5f, 3.0, 0},
        {"v3", 3, R"({"_type":"BLUR","begintimestamp":30,"duration":60,"blendmode":5,
             "atrributesAnnotation":{"degree":9}})",
         15, 0, 0, 0.0f, 3.0, 0},
    };
    for (const Case& c : cases) {
        Json::Value in;
        // A typing error in the table stops the test here instead of showing up later as wrong
        // defaults.
        ASSERT_TRUE(Json::Reader().parse(c.json, in)) << c.name;
        auto a = CTAnnotationBasic::Create(f.track, f.doc, mosaicItem());
        if (c.version == 5)
            a->ReadJson(in);
        else if (c.version == 4)
            a->ReadJsonV4(in);
        else
            a->ReadJsonV3(in);
        const AnnotationPropertyPtr& p = a->GetController()->GetAnnotationProperty();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->degree, c.degree) << c.name;
        EXPECT_EQ(p->invert, c.invert) << c.name;
        EXPECT_EQ(a->GetController()->blendMode, c.blend) << c.name;
        EXPECT_FLOAT_EQ(p->GetImageProperty()->transform.xOffset, c.xOffset) << c.name;
        EXPECT_DOUBLE_EQ(a->GetEndTime(), c.end) << c.name;
        EXPECT_EQ(a->annotationStyle, c.style) << c.name;
        // The mosaic the compositor draws spans the element.
        if (auto mosaic = p->GetMosaic()) {
            EXPECT_DOUBLE_EQ(mosaic->GetBeginTime(), a->GetBeginTime()) << c.name;
            EXPECT_DOUBLE_EQ(mosaic->GetEndTime(), a->GetEndTime()) << c.name;
        }
    }
}

TEST(AnnotationElement, PiecesKeepTheSettingsAndBlendMode)
{
    DocumentFixture f;
    auto a = addAnnotation(f, 1, 5);
    a->annotationStyle = 4;
    a->GetController()->blendMode = 3;
    a->GetController()->GetAnnotationProperty()->degree = 33;
    a->GetController()->GetAnnotationProperty()->GetImageProperty()->transform.xScale = 0.5f;
    ElementList pieces;
    // Taking [2, 3] out of [1, 5] leaves [1, 2] and [3, 5]. The second then moves back by the
    // missing second to [2, 4].
    a->CutRange({2, 3, 0, 1}, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    for (const ElementPtr& e : pieces) {
        auto piece = std::dynamic_pointer_cast<CTAnnotationBasic>(e);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->annotationStyle, 4u);
        EXPECT_EQ(piece->GetController()->blendMode, 3);
        EXPECT_EQ(piece->GetController()->GetAnnotationProperty()->degree, 33);
        EXPECT_FLOAT_EQ(piece->GetController()->GetAnnotationProperty()->GetImageProperty()->transform.xScale, 0.5f);
        // Each piece owns its settings, so editing one later does not change the element it was
        // cut from.
        EXPECT_NE(piece->GetController()->GetAnnotationProperty(), a->GetController()->GetAnnotationProperty());
    }
    EXPECT_DOUBLE_EQ(pieces[0]->GetBeginTime(), 1);
    EXPECT_DOUBLE_EQ(pieces[0]->GetEndTime(), 2);
    EXPECT_DOUBLE_EQ(pieces[1]->GetBeginTime(), 2); // the later piece closes the gap
    EXPECT_DOUBLE_EQ(pieces[1]->GetEndTime(), 4);
}

TEST(AnnotationElement, LayerSizeIsAQuarterOfTheCanvas)
{
    struct Case {
        int w, h, layerW, layerH;
    };
    // The division drops the remainder: 1366 / 4 is 341.5 and gives 341, and a canvas of 2 gives
    // 0, so a caller can meet an empty layer.
    const Case cases[] = {{1920, 1080, 480, 270}, {1366, 768, 341, 192}, {2, 2, 0, 0}};
    DocumentFixture f;
    auto a = addAnnotation(f, 0, 1);
    for (const Case& c : cases) {
        CTDocument::SetProjectCanvasValues({c.w, c.h, 1.0f});
        // Starts at -1, a size no case expects, so an output left unwritten fails.
        int w = -1, h = -1;
        a->GetLayerSize(w, h);
        EXPECT_EQ(w, c.layerW) << c.w;
        EXPECT_EQ(h, c.layerH) << c.w;
    }
    // The canvas values are static and would otherwise carry the last size into the tests that
    // follow.
    CTDocument::SetProjectCanvasValues({});
}

TEST(AnnotationElement, DefaultLengthAndTrimming)
{
    DocumentFixture f;
    auto a = addAnnotation(f, 0, 1);
    a->ApplyDefaultDuration();
    EXPECT_DOUBLE_EQ(a->GetBeginTime(), 0);
    EXPECT_NEAR(a->GetEndTime(), 5.0, 1e-9);

    a->SetBeginTime(1);
    a->SetEndTime(2);
    auto next = addAnnotation(f, 3, 4);
    // Rectangles come from the layout, so it has to run after the times change and before GetRect.
    f.doc->Layout(f.viewer.client);
    // Stretching the end stops at the next element; shortening keeps a frame.
    const TRect r = a->GetRect();
    // The hit test comes first because it picks the edge the drags then move: one pixel inside the
    // right border is the end. The begin stays at 1 through both drags.
    ASSERT_TRUE(a->HitTrimHandle(QPoint(r.right - 1, r.top + 10)));
    EXPECT_TRUE(a->DragTrimHandle(QPoint(r.right + 500, r.top + 10)));
    EXPECT_DOUBLE_EQ(a->GetEndTime(), 3);
    EXPECT_TRUE(a->DragTrimHandle(QPoint(r.left - 500, r.top + 10)));
    EXPECT_NEAR(a->GetEndTime(), 1 + 1.0 / 30, 1e-9);
    // Moves under one frame do nothing.
    f.doc->Layout(f.viewer.client);
    const TRect s = a->GetRect();
    ASSERT_TRUE(a->HitTrimHandle(QPoint(s.right - 1, s.top + 10)));
    // One pixel from the grip is less than a frame on this scale, so the drag reports no change.
    EXPECT_FALSE(a->DragTrimHandle(QPoint(s.right, s.top + 10)));
}

TEST(AnnotationElement, DrawsItsPictureAndName)
{
    // The picture is on the item only while the element is created. It is cleared right after, so
    // the colour found in the drawing must come from what the element took for itself.
    CAdvanceItemManager::Instance().SetAnnotationPicture(CAdvanceItemManager::Mosaic, [] {
        QImage picture(160, 90, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(30, 140, 220));
        return picture;
    }());
    DocumentFixture f;
    auto a = addAnnotation(f, 1, 4);
    CAdvanceItemManager::Instance().SetAnnotationPicture(CAdvanceItemManager::Mosaic, QImage());
    f.doc->Layout(f.viewer.client);
    ASSERT_FALSE(a->GetThumbnailRect().IsEmpty());
    EXPECT_EQ(a->GetLabelRect().left, a->GetThumbnailRect().right + 10);
    QImage canvas(1000, 600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The painter has to be gone before the image is saved and read, which the block ensures.
        QPainter dc(&canvas);
        f.doc->Draw(dc, QPoint(0, 0));
    }
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/model");
    QDir().mkpath(folder);
    // The saved image is for looking at; the test itself rests on the pixel below.
    canvas.save(folder + "/annotation-element.png");
    EXPECT_EQ(canvas.pixelColor(a->ToViewRect(a->GetThumbnailRect()).ToQRect().center()), QColor(30, 140, 220));
    EXPECT_EQ(a->GetTooltipText(), "Name:\t\tMosaic\nStart time:\t0:00:01;00\nDuration:\t0:00:03;00\nMedia type:\tBLUR");
}

// The annotation's mosaic spans its element through trims and moves, before
// anything asks for the filter rows.
TEST(AnnotationElement, MosaicFollowsTheElementsTimes)
{
    DocumentFixture f;
    auto a = addAnnotation(f, 1, 4);
    const LayerPtr& row = a->GetController()->GetAnnotationProperty()->GetMosaicLayer();
    ASSERT_TRUE(row && row->GetProperties().size() == 1);
    // Held by value, so the test watches this one object. If a trim replaced the mosaic instead of
    // updating it, the old one would keep its times and fail.
    const LayerPropertyPtr mosaic = row->GetProperties().front();
    auto expectSpan = [&](double b, double e) {
        EXPECT_DOUBLE_EQ(mosaic->GetBeginTime(), b);
        EXPECT_DOUBLE_EQ(mosaic->GetEndTime(), e);
    };
    expectSpan(1, 4);
    a->SetEndTime(6);
    expectSpan(1, 6);
    // A move keeps the length of 5 s, so [1, 6] becomes [2, 7].
    a->MoveTo(2);
    expectSpan(2, 7);
}
