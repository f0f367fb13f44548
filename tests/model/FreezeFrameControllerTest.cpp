// A video's freeze frames: the refusal of a second one at one place,
// finding one at a time on the project's frames, snapping, the following
// ones moving, the pieces of a split and the project keys.
#include "ModelFixtures.h"

#include "model/controllers/ElementRangeEdits.h"
#include "model/TimelineSkin.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <json/value.h>

namespace {

// A 10 s clip with shortcuts to its controllers. The members are initialised in the order they are
// declared, and each of the later ones is made from the one before it, so they must not be
// reordered. The two raw pointers own nothing and rely on the clip staying alive.
struct Frozen {
    DocumentFixture f;
    std::shared_ptr<TestVideo> clip = AddClip(f.doc, f.track, 0, 10);
    CPropertyController* c = clip->GetController();
    CFreezeFramePropertyController* frames = c->GetFreezeFrameController();

    // Builds a freeze frame without handing it to the controller, so that a test can see
    // AddFreezeFrame refuse it; add() is for those that must be accepted.
    FreezeFramePtr make(double b, double e)
    {
        auto fr = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::FreezeFrame));
        fr->SetTimes(b, e);
        return fr;
    }
    FreezeFramePtr add(double b, double e)
    {
        FreezeFramePtr fr = make(b, e);
        EXPECT_TRUE(frames->AddFreezeFrame(fr));
        return fr;
    }
};

} // namespace

TEST(FreezeFrameController, AddRefusesASecondAtTheSameBeginAndRemoveSaysWhetherItWasThere)
{
    Frozen m;
    // Moves the clip off 0 so that the offset, 3 - 1 = 2, differs from the begin 3.
    m.clip->MoveTo(1);
    FreezeFramePtr first = m.add(3, 4);
    EXPECT_NEAR(first->offset, 2, 1e-9) << "the offset is taken from the element";
    // Begins are compared with a tolerance: 2e-7 s apart still counts as the same place, even
    // though the ends differ.
    EXPECT_FALSE(m.frames->AddFreezeFrame(m.make(3 + 2e-7, 5)));
    EXPECT_FALSE(m.frames->AddFreezeFrame(first)) << "the same one twice";
    EXPECT_EQ(m.frames->GetFreezeFrames().size(), 1u);
    // The begin stays and the new end is returned: 3 + 2.5 = 5.5.
    EXPECT_NEAR(CFreezeFramePropertyController::SetFreezeFrameDuration(first, 2.5), 5.5, 1e-9);
    EXPECT_TRUE(m.frames->RemoveFreezeFrame(first));
    EXPECT_FALSE(m.frames->RemoveFreezeFrame(first));
}

TEST(FreezeFrameController, FindingOnTheProjectsFrames)
{
    Frozen m;
    m.add(1, 2);
    FreezeFramePtr tiny = m.add(5, 5);
    struct Case {
        double t;
        bool found;
    } cases[] = {
        {0.99, false}, {1, true}, {1.5, true}, {2 - 1e-3, true}, {2, false}, // open at its snapped end
        {5, true},     {5 + 1e-3, false},                                    // zero length: its begin only
        {4.999, false},
    };
    // The time asked for is not rounded to a frame first: 4.999 lies nearest to frame 150, which
    // is at 5, and still finds nothing.
    for (const Case& k : cases)
        EXPECT_EQ(m.frames->FindFreezeFrameAt(k.t) != nullptr, k.found) << k.t;
    EXPECT_EQ(m.frames->FindFreezeFrameAt(5), tiny);
    // On the element: the menu's test.
    EXPECT_FALSE(m.clip->CanAddFreezeFrameAt(1.5));
}

TEST(FreezeFrameController, SnappingKeepsTheLengthsAndAddingMovesTheFollowingOnes)
{
    Frozen m;
    FreezeFramePtr a = m.add(1.02, 1.52), b = m.add(3.01, 3.51);
    // 1.02 * 30 = 30.6 goes to frame 31 and 3.01 * 30 = 90.3 to frame 90; the 0.5 s lengths stay.
    m.frames->SnapToFrames(30, false);
    EXPECT_NEAR(a->GetBeginTime(), 31 / 30.0, 1e-9);
    EXPECT_NEAR(a->GetEndTime() - a->GetBeginTime(), 0.5, 1e-9);
    EXPECT_NEAR(b->GetBeginTime(), 3.0, 1e-9);
    EXPECT_NEAR(b->GetEndTime() - b->GetBeginTime(), 0.5, 1e-9);

    // A fresh clip, since the snapped freeze frames above would move along with these.
    Frozen n;
    FreezeFramePtr early = n.add(1, 2), late = n.add(5, 6);
    FreezeFramePtr inserted = n.add(3, 4);
    std::vector<LayerPropertyPtr> rowsOut, rowsIn;
    std::vector<PropertyPtr> out, in;
    TransitionDurations durations{};
    // The inserted one lasts 1 s, so what follows it moves by 1: the late one from 5 to 6 and the
    // clip's end from 10 to 11. It is already in the controller at this point. The lists are
    // filled for the caller and not checked here.
    n.c->InsertFreezeFrame(*inserted, rowsOut, rowsIn, out, in, durations);
    EXPECT_NEAR(early->GetBeginTime(), 1, 1e-9);
    EXPECT_NEAR(late->GetBeginTime(), 6, 1e-9);
    EXPECT_NEAR(n.clip->GetEndTime(), 11, 1e-9);
}

TEST(FreezeFrameController, EachPieceOfASplitKeepsOnlyItsOwnFreezeFrames)
{
    Frozen m;
    m.add(1, 2);
    m.add(4, 7);
    m.add(8, 9);
    ElementList pieces;
    // The cut at 5 goes through the range 4 to 7, which is divided into 4 to 5 and 5 to 7. The
    // others go whole to the side they lie on, and the original clip keeps its three.
    ElementRangeEdits::SplitAt(*m.clip, pieces, 5, ElementRangeEdits::Options{true, true, true});
    ASSERT_EQ(pieces.size(), 2u);
    auto rangesOf = [](const ElementPtr& e) {
        std::vector<std::pair<double, double>> out;
        for (const FreezeFramePtr& f : e->GetController()->GetFreezeFrameController()->GetFreezeFrames())
            out.emplace_back(f->GetBeginTime(), f->GetEndTime());
        return out;
    };
    using R = std::vector<std::pair<double, double>>;
    EXPECT_EQ(rangesOf(pieces[0]), (R{{1, 2}, {4, 5}}));
    EXPECT_EQ(rangesOf(pieces[1]), (R{{5, 7}, {8, 9}}));
    // The offset is counted from the new piece, which begins at 5 just like its first freeze
    // frame.
    EXPECT_NEAR(pieces[1]->GetController()->GetFreezeFrameController()->GetFreezeFrames()[0]->offset, 0, 1e-9);
    EXPECT_EQ(m.frames->GetFreezeFrames().size(), 3u);
}

TEST(FreezeFrameController, ProjectKeysInBothGenerations)
{
    Frozen m;
    Json::Value object(Json::objectValue);
    // With no freeze frames the key is still written, as an empty array.
    m.frames->WriteJson(object);
    ASSERT_TRUE(object["attributesFreezeFrames"].isArray());
    EXPECT_EQ(object["attributesFreezeFrames"].size(), 0u);

    m.add(2, 3);
    // Added after the later one on purpose, so that the order can be checked after reading.
    m.add(1, 1.5);
    m.frames->WriteJson(object);
    for (bool older : {false, true}) {
        Frozen back;
        // A copy, because the older form is made by rewriting the times in place.
        Json::Value read = object;
        if (older) {
            // Older projects count thousandths of a frame at 30 per second.
            for (Json::Value& e : read["attributesFreezeFrames"]) {
                // 1 s becomes 30000 and 1.5 s becomes 45000, stored as integers.
                e["begintimestamp"] = Json::Int(std::lround(e["begintimestamp"].asDouble() * 30000));
                e["endtimestamp"] = Json::Int(std::lround(e["endtimestamp"].asDouble() * 30000));
            }
            back.frames->ReadJsonV4(read);
        } else {
            back.frames->ReadJson(read);
        }
        ASSERT_EQ(back.frames->GetFreezeFrames().size(), 2u) << older;
        EXPECT_NEAR(back.frames->GetFreezeFrames()[0]->GetBeginTime(), 1, 1e-3) << older << " sorted by begin";
    }
    // An object, a number or null in place of the array must leave the controller empty in both
    // readers, without an exception.
    for (const Json::Value& wrong : {Json::Value(Json::objectValue), Json::Value(3), Json::Value()}) {
        Frozen back;
        Json::Value read(Json::objectValue);
        read["attributesFreezeFrames"] = wrong;
        back.frames->ReadJson(read);
        back.frames->ReadJsonV4(read);
        EXPECT_TRUE(back.frames->GetFreezeFrames().empty());
    }
}

// A freeze frame's bar: the element colour with two edge columns at each
// end; a range narrower than two pixels still shows its left columns.
TEST(FreezeFrameController, BarShowsTheEdgeColumnsAtBothEnds)
{
    Frozen m;
    const FreezeFramePtr wide = m.add(2, 4);
    const FreezeFramePtr narrow = m.add(6, 6.001);
    // The document is laid out first, because the freeze frames take their place from the clip's
    // body rectangle.
    m.f.doc->Layout(m.f.viewer.client);
    for (const FreezeFramePtr& fr : {wide, narrow})
        fr->Layout(m.clip->GetBodyRect());
    QImage canvas(1000, 446, QImage::Format_ARGB32_Premultiplied);
    const QColor paper(Qt::white);
    canvas.fill(paper);
    QPainter dc(&canvas);
    EXPECT_TRUE(wide->Draw(dc, QPoint()));
    EXPECT_TRUE(narrow->Draw(dc, QPoint()));
    // Ends the painting before the pixels are read.
    dc.end();
    const TimelineSkin& skin = TimelineSkin::Of(m.clip.get());
    const int y = m.clip->ToViewRect(m.clip->GetBodyRect()).top + 5;
    const struct {
        int x;
        QColor colour;
    } cases[] = {
        {200, skin.freezeFrameEdgeOuter}, {201, skin.freezeFrameEdgeInner}, {300, skin.elementBorder},
        {398, skin.freezeFrameEdgeOuter}, {399, skin.freezeFrameEdgeInner}, {400, paper},
        {600, skin.freezeFrameEdgeOuter}, {601, skin.freezeFrameEdgeInner}, {602, paper},
    };
    // At 100 pixels per second the wide bar covers 200 up to but not including 400. The edge
    // columns are not mirrored: outer comes before inner at both ends. The narrow one is a tenth
    // of a pixel wide and still paints 600 and 601.
    for (const auto& c : cases)
        EXPECT_EQ(canvas.pixelColor(c.x, y).rgb(), c.colour.rgb()) << "x " << c.x;
}
