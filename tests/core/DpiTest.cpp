/*
 * Checks pixel scaling against a table of DPI values, then the choice of per-class values and the
 * reading of the system DPI. The helper keeps its DPI in static state shared by the tests, which
 * set it directly or through a reader callback; the fixture clears both afterwards.
 */
#include "core/CDpiHelper.h"

#include <gtest/gtest.h>

namespace {

struct DpiRow {
    int dpi;
    // Results are cut toward zero: at 120 DPI, 10 gives 12.5 and so 12, and -3 gives -3.75 and so
    // -3.
    int scale[5];        // ScaleX of 1, 10, 16, -3, 17
    // Steps use the DPI class instead of the exact DPI: at 168, 10 becomes 15 as at 144, not 17.
    int step[5];         // ScaleXStep of the same
    // Division is cut as well: 17 / 1.5 = 11.33 gives 11.
    int unscale[3];      // UnscaleXStep of 10, 17, 25
    // 110 stays 110 here although its steps and percentage are those of 96.
    int bucket;
    int percent;
};

const DpiRow kRows[] = {
    {96, {1, 10, 16, -3, 17}, {1, 10, 16, -3, 17}, {10, 17, 25}, 96, 100},
    {110, {1, 11, 18, -3, 19}, {1, 10, 16, -3, 17}, {10, 17, 25}, 110, 100},
    {120, {1, 12, 20, -3, 21}, {1, 12, 20, -3, 21}, {8, 13, 20}, 120, 125},
    {144, {1, 15, 24, -4, 25}, {1, 15, 24, -4, 25}, {6, 11, 16}, 144, 150},
    {168, {1, 17, 28, -5, 29}, {1, 15, 24, -4, 25}, {6, 11, 16}, 144, 150},
    {192, {2, 20, 32, -6, 34}, {2, 20, 32, -6, 34}, {5, 8, 12}, 192, 200},
    {240, {2, 25, 40, -7, 42}, {2, 20, 32, -6, 34}, {5, 8, 12}, 192, 200},
};
// The order must match the columns of kRows.
const int kInputs[5] = {1, 10, 16, -3, 17};
const int kUnscaleInputs[3] = {10, 17, 25};

struct DpiFixture : ::testing::Test {
    void TearDown() override
    {
        CDpiHelper::SetDpiReader(nullptr);
        CDpiHelper::ResetForTesting();
    }
};

} // namespace

TEST_F(DpiFixture, ScalesByTheTable)
{
    for (const DpiRow& row : kRows) {
        CDpiHelper::SetDpiForTesting(row.dpi, row.dpi);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(CDpiHelper::ScaleX(kInputs[i]), row.scale[i]) << row.dpi << " x " << kInputs[i];
            EXPECT_EQ(CDpiHelper::ScaleY(kInputs[i]), row.scale[i]) << row.dpi << " y " << kInputs[i];
            EXPECT_EQ(CDpiHelper::ScaleXStep(kInputs[i]), row.step[i]) << row.dpi << " step " << kInputs[i];
            EXPECT_EQ(CDpiHelper::ScaleYStep(kInputs[i]), row.step[i]) << row.dpi << " step " << kInputs[i];
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CDpiHelper::UnscaleXStep(kUnscaleInputs[i]), row.unscale[i]) << row.dpi;
        EXPECT_EQ(CDpiHelper::GetDpiBucket(), row.bucket) << row.dpi;
        EXPECT_EQ(CDpiHelper::GetDpiClassPercent(), row.percent) << row.dpi;
    }
    CDpiHelper::SetDpiForTesting(130, 130);
    EXPECT_EQ(CDpiHelper::GetDpiBucket(), 120);
    EXPECT_FLOAT_EQ(CDpiHelper::ScaleXF(10.0f), 10.0f * 130.0f / 96.0f);
}

TEST_F(DpiFixture, PicksTheBestValueForTheClass)
{
    // The four values belong to 96, 120, 144 and 192 DPI; a zero means no value, and the next
    // lower class with one is taken.
    struct Case { int dpi; int expected; };
    for (const Case c : {Case{96, 40}, Case{120, 40}, Case{144, 60}, Case{192, 60}}) {
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(CDpiHelper::PickByDpi(40, 0, 60, 0), c.expected) << c.dpi;
    }
    CDpiHelper::SetDpiForTesting(192, 192);
    EXPECT_EQ(CDpiHelper::PickByDpi(1, 2, 3, 4), 4);
    EXPECT_EQ(CDpiHelper::PickByDpi(1, 2, 0, 0), 2);
}

TEST_F(DpiFixture, ReadsOnceAndFallsBackTo96)
{
    int reads = 0;
    // The cached DPI has to be forgotten first, or the new reader might not be asked.
    CDpiHelper::ResetForTesting();
    CDpiHelper::SetDpiReader([&](int* x, int* y) { ++reads; *x = 144; *y = 120; return true; });
    EXPECT_EQ(CDpiHelper::ScaleX(10), 15);
    EXPECT_EQ(CDpiHelper::ScaleY(10), 12);
    // One read fills both axes, so this later question must not raise the count.
    EXPECT_EQ(CDpiHelper::GetDpiY(), 120);
    EXPECT_EQ(reads, 1);

    CDpiHelper::ResetForTesting();
    CDpiHelper::SetDpiReader([](int*, int*) { return false; });
    for (int v : {1, 17, -3})
        EXPECT_EQ(CDpiHelper::ScaleXStep(v), v);
    EXPECT_EQ(CDpiHelper::GetDpiY(), 96);
}
