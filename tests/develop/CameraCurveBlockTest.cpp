/*
 * Tests reading tone curves from a settings document into a block of four channels: RGB, red,
 * green and blue. Node positions are stored in pixels of a curve control and come out as fractions
 * of its width and height, with y turned upside down. A helper writes the documents, including
 * ones whose node count does not match the nodes present.
 */
#include "DevelopTestSupport.h"
#include "develop/settings/DevelopRequestCurves.h"

#include <gtest/gtest.h>

using namespace develop;

namespace {

SettingsDocument curveDocument(int width, int height, const int nodes[4])
{
    SettingsDocument d;
    d.i("CurveControlWidthEx", width).i("CurveControlHeightEx", height);
    const char* counts[4] = {"NumRGBNodesEx", "NumRedNodesEx", "NumGreenNodesEx", "NumBlueNodesEx"};
    const char* names[4] = {"RGB", "Red", "Green", "Blue"};
    for (int c = 0; c < 4; ++c) {
        d.i(counts[c], nodes[c]);
        // Writes three nodes at most, even if the count claims more. Node i is at (100 * i, 200 -
        // 100 * i), so a 200 x 200 control gives (0, 0), (0.5, 0.5) and (1, 1).
        for (int i = 0; i < std::min(nodes[c], 3); ++i)
            d.i(QStringLiteral("%1NodesExX%2").arg(names[c]).arg(i), 100 * i).i(
                QStringLiteral("%1NodesExY%2").arg(names[c]).arg(i), 200 - 100 * i);
    }
    return d;
}

TEST(CameraCurveBlock, ControlCoordinatesToTheUnitSquare)
{
    const int nodes[4] = {3, 2, 2, 2};
    DevelopRequestCurves block;
    ASSERT_TRUE(ReadCameraCurveBlock(curveDocument(200, 200, nodes).text(), &block));
    EXPECT_EQ(block.CurvesActive, 1);
    EXPECT_EQ(block.Curves[0].Count, 3);
    EXPECT_DOUBLE_EQ(block.Curves[0].X[1], 0.5);
    EXPECT_DOUBLE_EQ(block.Curves[0].Y[0], 0.0) << "control y runs downwards";
    EXPECT_DOUBLE_EQ(block.Curves[0].Y[2], 1.0);
    EXPECT_EQ(block.Curves[3].Count, 2);
}

TEST(CameraCurveBlock, RefusedAndBoundedDocuments)
{
    struct Case {
        const char* name;
        int width, height;
        int nodes[4];
        bool read;
    };
    const Case cases[] = {
        {"no width", 0, 200, {2, 2, 2, 2}, false},
        {"negative height", 200, -1, {2, 2, 2, 2}, false},
        {"one node in a channel", 200, 200, {2, 2, 1, 2}, false},
        {"a huge count", 200, 200, {2, 2, 2, 100000}, true},
    };
    for (const Case& c : cases) {
        DevelopRequestCurves block;
        // Set beforehand so that a refusal is seen to clear the flag, not merely to leave it at 0.
        block.CurvesActive = 1;
        EXPECT_EQ(ReadCameraCurveBlock(curveDocument(c.width, c.height, c.nodes).text(), &block), c.read) << c.name;
        EXPECT_EQ(block.CurvesActive, c.read ? 1 : 0) << c.name;
    }
    const int huge[4] = {2, 2, 2, 100000};
    DevelopRequestCurves block;
    ASSERT_TRUE(ReadCameraCurveBlock(curveDocument(200, 200, huge).text(), &block));
    // The claimed 100000 nodes are cut to what the arrays hold. Only three exist, and the last x,
    // 200 / 200 = 1, fills the rest.
    EXPECT_EQ(block.Curves[3].Count, DevelopRequestCurves::kMaxNodes);
    EXPECT_DOUBLE_EQ(block.Curves[3].X[255], 1.0) << "a missing coordinate repeats the one before";
    EXPECT_FALSE(ReadCameraCurveBlock(QStringLiteral("not xml"), &block));
}

} // namespace
