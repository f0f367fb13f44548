/*
 * Pins down how CMoImageAligner matches a dragged layer's points against registered targets. Each
 * search takes the layer's own points and its key: FindGuides lists the lines to draw, FindSnap
 * gives the offset that would bring the layer onto a target. The tests build targets with fixed
 * points, so that distances, keys and the order of adding are all known, and a last one searches
 * while another thread refills the list.
 */
#include "AlignTargets.h"

#include "composition/CMoImageAligner.h"
#include "composition/CMoLayer.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// The canvas of an 800 x 400 view: corners and centre.
std::shared_ptr<CMoImageAlignee> Canvas()
{
    return std::make_shared<FixedAlignee>(1024, std::vector<gfx::PointF>{{0, 0}, {800, 0}, {800, 400}, {0, 400}, {400, 200}});
}

} // namespace

TEST(Aligner, GuidesWithinHalfAPixelSnapsWithinTen)
{
    struct Case {
        const char* name;
        float x; // own point's x; its y is far from every target y
        bool guide;
        bool snap;
        float dx;
    };
    // The offset is target minus own point: at x -0.4 the corner at 0 gives 0.4. A distance of
    // exactly 10 still snaps.
    const Case cases[] = {
        {"0.4 left of the corner", -0.4f, true, true, 0.4f},
        {"0.6 left of the corner", -0.6f, false, true, 0.6f},
        {"10 right", 10.0f, false, true, -10.0f},
        {"10.5 right", 10.5f, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMoImageAligner aligner;
        aligner.AddTarget(Canvas());
        const std::vector<gfx::PointF> own{{c.x, 100}};
        std::vector<AlignGuide> guides;
        EXPECT_EQ(aligner.FindGuides(own, guides, 5), c.guide);
        if (c.guide) {
            // Corners (0, 0) and (0, 400) both match on x, yet they share one vertical line and so
            // give one guide.
            ASSERT_EQ(guides.size(), 1u);
            EXPECT_EQ(guides[0].horizontal, 0);
            EXPECT_FLOAT_EQ(guides[0].targetX, 0);
        }
        // Starting from -1 shows that FindSnap writes 0 to both offsets even when it returns
        // false, as in the 10.5 case.
        float dx = -1, dy = -1;
        EXPECT_EQ(aligner.FindSnap(own, &dx, &dy, 5), c.snap);
        EXPECT_NEAR(dx, c.dx, 1e-5f);
        EXPECT_FLOAT_EQ(dy, 0);
    }
}

TEST(Aligner, OwnPointsEmptyListsAndUneditedLayersOfferNothing)
{
    CMoImageAligner aligner;
    std::vector<AlignGuide> guides;
    float dx = 0, dy = 0;
    const std::vector<gfx::PointF> own{{0, 0}};
    EXPECT_FALSE(aligner.FindGuides(own, guides, 5));
    EXPECT_FALSE(aligner.FindSnap(own, &dx, &dy, 5));

    // The dragged layer's own recorded points sit exactly on it.
    aligner.AddTarget(std::make_shared<FixedAlignee>(5, own));
    // A layer never edited has no points.
    aligner.AddTarget(std::make_shared<CMoLayer>());
    // Key 5 is also the first target's key, so its exact match is passed over.
    EXPECT_FALSE(aligner.FindGuides(own, guides, 5));
    EXPECT_FALSE(aligner.FindSnap(own, &dx, &dy, 5));
    EXPECT_TRUE(aligner.FindGuides(own, guides, 6)) << "another layer's key sees them";
}

TEST(Aligner, OneGuidePerLineTheFirstFound)
{
    CMoImageAligner aligner;
    aligner.AddTarget(std::make_shared<FixedAlignee>(1, std::vector<gfx::PointF>{{100, 50}, {300, 50}}));
    // Two own points on y 50: each meets both targets.
    std::vector<AlignGuide> guides;
    ASSERT_TRUE(aligner.FindGuides({{10, 50}, {500, 50}}, guides, 5));
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0].horizontal, 1);
    // Four pairs meet on y 50; the guide kept joins the first own point to the first target point.
    EXPECT_FLOAT_EQ(guides[0].ownX, 10);
    EXPECT_FLOAT_EQ(guides[0].targetX, 100);

    // A point meeting a target on both axes gives both, horizontal first.
    ASSERT_TRUE(aligner.FindGuides({{100, 50}}, guides, 5));
    ASSERT_EQ(guides.size(), 2u);
    EXPECT_EQ(guides[0].horizontal, 1);
    EXPECT_EQ(guides[1].horizontal, 0);
}

TEST(Aligner, EarlierTargetWinsTheSnapOverANearerOne)
{
    CMoImageAligner aligner;
    aligner.AddTarget(std::make_shared<FixedAlignee>(1, std::vector<gfx::PointF>{{108, 1000}}));
    aligner.AddTarget(std::make_shared<FixedAlignee>(2, std::vector<gfx::PointF>{{101, 1000}, {2000, 53}}));
    float dx = 0, dy = 0;
    // The axes are settled separately. On x, 108 was added first and gives 8, though 101 is only 1
    // away; on y, only 53 is in reach and gives 3.
    ASSERT_TRUE(aligner.FindSnap({{100, 50}}, &dx, &dy, 5));
    EXPECT_FLOAT_EQ(dx, 8);
    EXPECT_FLOAT_EQ(dy, 3);
}

TEST(Aligner, RefillingWhileSearchingIsSafe)
{
    CMoImageAligner aligner;
    std::thread filler([&] {
        for (int i = 0; i < 2000; ++i) {
            aligner.ClearTargets();
            aligner.AddTarget(Canvas());
            aligner.AddTarget(std::make_shared<FixedAlignee>(i, std::vector<gfx::PointF>{{float(i), 3}}));
        }
    });
    std::vector<AlignGuide> guides;
    float dx = 0, dy = 0;
    for (int i = 0; i < 2000; ++i) {
        // Results go unchecked, since a search may meet the list empty or half filled.
        aligner.FindGuides({{0, 0}}, guides, 7);
        aligner.FindSnap({{400, 200}}, &dx, &dy, 7);
    }
    filler.join();
    // Each round clears the list and adds two targets, so two remain once the filler has been
    // joined.
    EXPECT_EQ(aligner.Targets().size(), 2u);
}
