/*
 * Tests colour adjustment on three levels: the tables of weights by hue, the transform of one
 * colour, and the lookup tables that Prepare builds and then applies to colours and pictures. The
 * direct transform is the reference for the lookup tables, so both are given the same viewing
 * conditions and band values. The mode in the parameters decides what Prepare makes: 1 gives
 * colour tables, 2 gives grey ones, and 0 gives curves and vibrance weights without a colour
 * table. Colours are mostly compared with a small tolerance, because rounding and interpolation
 * shift them by a step or so.
 */
#include "DevelopImageTest.h"

#include "develop/filters/CAdvancedColorProcessor.h"
#include "develop/tables/VibranceHueWeights.h"
#include "pimage/DevelopFilterParams.h"

#include <cmath>

using namespace develop;
using pimage::CDIBRef;

namespace {

using Samples = std::vector<std::uint16_t>;

// Reads one grid point from the flat sample array. Blue's index k runs fastest, then green j, red
// i and the saturation level, with three values per point. For example (7, 0, 0) on level 0 starts
// at 448 * 3 = 1344, and level 1 starts at 512 * 3 = 1536. There is no range check, so a level
// above 0 may only be used with the saturation samples.
std::array<std::uint16_t, 3> sampleAt(const Samples& s, int i, int j, int k, int level = 0)
{
    const std::size_t at = ((std::size_t(level) * 512) + std::size_t(i) * 64 + std::size_t(j) * 8 + std::size_t(k)) * 3;
    return {s[at], s[at + 1], s[at + 2]};
}

// The 16-bit value of grid index i, 0 to 7, spread evenly so that both ends are exact: 0 gives 0,
// 3 gives 28086 and 7 gives 65535.
std::uint16_t gridValue(int i)
{
    return std::uint16_t(std::lround(i / 7.0 * 65535.0));
}

// The CAM saturation of an sRGB-encoded colour (16-bit), through the
// processor's own viewing conditions.
double camSaturation(const ColorAppearanceModel& m, const std::array<std::uint16_t, 3>& c)
{
    // Undoes the sRGB encoding first, because the matrix below holds for linear light only. The
    // XYZ it makes is scaled so that white has Y = 1 (0.2126 + 0.7152 + 0.0722).
    auto lin = [](double v) {
        v /= 65535.0;
        return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
    };
    const double r = lin(c[0]), g = lin(c[1]), b = lin(c[2]);
    return m.Forward(0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
                     0.0193 * r + 0.1192 * g + 0.9505 * b)
        .s;
}

// The largest difference in a single channel, not a sum, so a tolerance of 1 lets all three
// channels be off by 1. {10, 20, 30} against {12, 20, 25} gives 5.
int maxStep(const std::array<std::uint16_t, 3>& a, const std::array<std::uint16_t, 3>& b)
{
    int m = 0;
    for (int c = 0; c < 3; ++c)
        m = std::max(m, std::abs(int(a[std::size_t(c)]) - int(b[std::size_t(c)])));
    return m;
}

TEST(HueBandTable, PlateausShouldersAndTheBoundaryClamp)
{
    // Eight equal values give that value everywhere.
    for (float p : {0.0f, 0.4f, -0.7f}) {
        // With equal bands the shoulders of two neighbours must not add up where they meet, nor
        // leave a dip between them.
        const auto t = BuildHueBandTable(std::vector<float>(8, p));
        for (float v : t)
            ASSERT_FLOAT_EQ(v, p);
    }
    // One band: its plateau holds the value, far hues none, and nothing
    // exceeds the two values that meet at the nearest boundary.
    std::vector<float> one(8, 0.0f);
    one[3] = 1.0f; // plateau from 90 to 133 degrees
    const auto t = BuildHueBandTable(one);
    for (int j = 0; j < 256; ++j) {
        // The table has 256 entries for 360 degrees, so one entry covers 1.40625 degrees. Index 64
        // is exactly 90 degrees and the first on the plateau; index 94, at 132.1875, is the last.
        const float e = j * 1.40625f;
        if (e >= 90 && e <= 133) {
            EXPECT_FLOAT_EQ(t[std::size_t(j)], 1.0f) << e;
        }
        if (e > 200 || e < 40) {
            EXPECT_FLOAT_EQ(t[std::size_t(j)], 0.0f) << e;
        }
        // The shoulders between 40 and 90 and between 133 and 200 degrees are held to these bounds
        // only, as their exact shape is checked at one point below.
        EXPECT_GE(t[std::size_t(j)], 0.0f);
        EXPECT_LE(t[std::size_t(j)], 1.0f);
    }
    // A shoulder: 10 degrees past the plateau's end the value is exp(-0.5).
    const int j = int(std::lround(143.0f / 1.40625f)); // 143.4375 degrees, boundary 143 nearest: clamp 0..1
    // 143 / 1.40625 = 101.7 rounds to index 102, which is 143.4375 degrees. The distance to the
    // plateau is then 10.4375, not 10, so the expected value is about 0.58 instead of exp(-0.5) =
    // 0.61.
    EXPECT_NEAR(t[std::size_t(j)], std::exp(-0.005f * (143.4375f - 133.0f) * (143.4375f - 133.0f)), 1e-6);
    // Short vectors count the missing bands as 0.
    const auto s = BuildHueBandTable({0.5f});
    EXPECT_FLOAT_EQ(s[0], 0.5f * std::exp(-0.5f)); // 10 degrees past band 0's plateau
    EXPECT_FLOAT_EQ(s[250], 0.5f);
    // Index 128 is 180 degrees, too far from the only band given for its shoulder to reach.
    EXPECT_FLOAT_EQ(s[128], 0.0f);
}

// The first two numbers passed to the builder are the weights at the skin centre in percent, for
// positive and for negative vibrance. The next two set the weights further out, and the last is
// the number of table entries.
TEST(VibranceHueWeights, SkinHuesAreProtectedAndTablesRebuildOnlyOnChange)
{
    CVibranceHueWeightBuilder b;
    EXPECT_EQ(b.PositiveWeights(), nullptr);
    ASSERT_TRUE(BuildVibranceHueWeights(b, 50, 50, 85, 85, 256));
    ASSERT_EQ(b.Count(), 256);
    const float* pos = b.PositiveWeights();
    // Turns a hue into the nearest index. The remainder wraps the top end: 359.9 degrees rounds to
    // 256, one past the table, and becomes 0. The skin centre at 25 degrees gives 17.8 and so
    // index 18, which is used directly below.
    auto at = [&](double hue) { return pos[int(std::lround(hue / 360.0 * 256)) % 256]; };
    EXPECT_FLOAT_EQ(at(25), 0.5f);  // the skin centre
    EXPECT_FLOAT_EQ(at(225), 1.0f); // sky blue is not protected
    EXPECT_NEAR(at(50), 0.85f, 0.02f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(pos[i], 0.5f);
        EXPECT_LE(pos[i], 1.0f);
        // Continuous, also across 360 degrees.
        EXPECT_LE(std::fabs(pos[i] - pos[(i + 1) % 256]), 0.06f) << i;
    }
    EXPECT_EQ(b.Builds(), 1);
    ASSERT_TRUE(BuildVibranceHueWeights(b, 50, 50, 85, 85, 256));
    EXPECT_EQ(b.Builds(), 1); // unchanged controls: nothing rebuilt
    ASSERT_TRUE(BuildVibranceHueWeights(b, 20, 70, 90, 95, 256));
    EXPECT_EQ(b.Builds(), 2);
    // The pointers are fetched again after the rebuild instead of using pos, which was taken from
    // the earlier table.
    EXPECT_FLOAT_EQ(b.PositiveWeights()[18], 0.2f);
    EXPECT_FLOAT_EQ(b.NegativeWeights()[18], 0.7f);
    // Out-of-range controls are held to 0..100; impossible counts fail.
    ASSERT_TRUE(BuildVibranceHueWeights(b, -40, 250, 85, 85, 64));
    // With 64 entries the skin centre moves to index 4 (25 / 360 * 64 = 4.4). There -40 has become
    // 0 percent and 250 has become 100.
    EXPECT_EQ(b.Count(), 64);
    EXPECT_FLOAT_EQ(b.PositiveWeights()[4], 0.0f);
    EXPECT_FLOAT_EQ(b.NegativeWeights()[4], 1.0f);
    EXPECT_FALSE(BuildVibranceHueWeights(b, 50, 50, 85, 85, 0));
    EXPECT_FALSE(BuildVibranceHueWeights(b, 50, 50, 85, 85, 1 << 20));
    // A refused build also drops the earlier table, so a caller that ignores the result gets a
    // null pointer and not old weights.
    EXPECT_EQ(b.PositiveWeights(), nullptr);
}

class AdvancedColorProcessorTest : public DevelopImageTest {
protected:
    // Default parameters with only the mode set. The tests rely on these defaults changing no
    // colour in mode 1, and then switch on just the setting they examine.
    static CAdvancedColorProcessorParams neutral(int mode = 1)
    {
        CAdvancedColorProcessorParams p;
        p.m_nMode = mode;
        return p;
    }
};

TEST_F(AdvancedColorProcessorTest, NeutralSettingsKeepEveryGridPoint)
{
    CAdvancedColorProcessor proc;
    // The second argument chooses between 16-bit and 8-bit curves (GetMaxValue 65535 or 255), and
    // the third asks for the table with the extra saturation axis.
    ASSERT_TRUE(proc.Prepare(neutral(), true, true));
    const Samples& s = proc.GetColorSamples();
    ASSERT_EQ(s.size(), 3u * 512);
    // The saturation axis has three levels, each a full 8 x 8 x 8 grid.
    ASSERT_EQ(proc.GetSaturationSamples().size(), 3u * 512 * 3);
    int worst = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) {
                const std::array<std::uint16_t, 3> want{gridValue(i), gridValue(j), gridValue(k)};
                worst = std::max(worst, maxStep(sampleAt(s, i, j, k), want));
                // Names each grid point that is off without stopping the loop, so one run shows
                // the whole pattern of errors.
                if (maxStep(sampleAt(s, i, j, k), want) > 1)
                    ADD_FAILURE() << i << j << k << " " << sampleAt(s, i, j, k)[0] << " " << sampleAt(s, i, j, k)[1] << " " << sampleAt(s, i, j, k)[2];
                // The middle level of the saturation axis is the colour table.
                EXPECT_EQ(sampleAt(proc.GetSaturationSamples(), i, j, k, 1), sampleAt(s, i, j, k));
            }
    EXPECT_LE(worst, 1);
    // Between grid points the library's interpolation keeps the identity.
    for (const std::array<std::uint16_t, 3> c : {std::array<std::uint16_t, 3>{1234, 40000, 65535},
                                                 std::array<std::uint16_t, 3>{30000, 30000, 30000},
                                                 std::array<std::uint16_t, 3>{65535, 100, 9000}}) {
        // Grid points lie about 9362 apart, so 1234, 40000 and 30000 all fall between two of them
        // and the result has to be interpolated.
        std::uint16_t out[3];
        ASSERT_TRUE(proc.EvaluateColor(c.data(), out));
        EXPECT_LE(maxStep({out[0], out[1], out[2]}, c), 2);
        // 32768 is the middle of the saturation input and lands on the neutral level. It is half a
        // step above the exact centre, 32767.5, and there is one more axis to interpolate, hence
        // the wider tolerance.
        ASSERT_TRUE(proc.EvaluateSaturation(32768, c.data(), out));
        EXPECT_LE(maxStep({out[0], out[1], out[2]}, c), 3);
    }
}

TEST_F(AdvancedColorProcessorTest, TheLibrarysTablesAgreeWithTheDirectTransform)
{
    CAdvancedColorProcessorParams p = neutral();
    // Each kind of band gets positive and negative values, and saturation and vibrance are on as
    // well, so that a step left out or done in another order on one side shows up as a difference.
    p.m_vHueBands = {0.3f, -0.2f, 0, 0.5f, 0, 0, -0.4f, 0.1f};
    p.m_vSaturationBands = {0.5f, 0, -0.5f, 0, 0.2f, 0, 0, -0.3f};
    p.m_vBrightnessBands = {0, 0.4f, 0, 0, -0.3f, 0, 0.2f, 0};
    p.m_fSaturation = 0.2f;
    p.m_fVibrance = 0.4f;
    CAdvancedColorProcessor proc;
    ASSERT_TRUE(proc.Prepare(p, true, true));
    const auto model = ColorAppearanceModel::Create(CAdvancedColorProcessor::Conditions());
    const auto hue = BuildHueBandTable(p.m_vHueBands), sat = BuildHueBandTable(p.m_vSaturationBands),
               bri = BuildHueBandTable(p.m_vBrightnessBands);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) {
                const auto direct =
                    CAdvancedColorProcessor::TransformColor(p, *model, hue, sat, bri, i / 7.0f, j / 7.0f, k / 7.0f, 0);
                // These inputs lie exactly on grid points. The comparison therefore covers the
                // stored samples and how they are indexed, not the error of interpolating between
                // them.
                const std::uint16_t in[3] = {gridValue(i), gridValue(j), gridValue(k)};
                std::uint16_t out[3];
                ASSERT_TRUE(proc.EvaluateColor(in, out));
                EXPECT_LE(maxStep({out[0], out[1], out[2]}, direct), 2) << i << j << k;
                const auto more = CAdvancedColorProcessor::TransformColor(p, *model, hue, sat, bri, i / 7.0f,
                                                                          j / 7.0f, k / 7.0f, 100.0f);
                // The top of the saturation input, 65535, must match the direct transform with an
                // extra saturation of 100, its last argument; the first comparison used 0.
                ASSERT_TRUE(proc.EvaluateSaturation(65535, in, out));
                EXPECT_LE(maxStep({out[0], out[1], out[2]}, more), 2) << i << j << k;
            }
}

TEST_F(AdvancedColorProcessorTest, ABandAtMinus100TurnsItsHuesGreyAndLeavesTheOpposite)
{
    // Band 1 (the plateau 10..37 of the hue position, reds and oranges).
    CAdvancedColorProcessorParams p = neutral();
    p.m_vSaturationBands = {0, -1.0f, 0, 0, 0, 0, 0, 0};
    const auto model = ColorAppearanceModel::Create(CAdvancedColorProcessor::Conditions());
    const auto zero = BuildHueBandTable(std::vector<float>(8, 0.0f));
    const auto sat = BuildHueBandTable(p.m_vSaturationBands);
    int greyed = 0, kept = 0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j)
            for (int k = 0; k <= 20; ++k) {
                const float r = i / 20.0f, g = j / 20.0f, b = k / 20.0f;
                auto lin = [](float v) { return v > 0.04045f ? std::pow((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f; };
                const double R = lin(r), G = lin(g), B = lin(b);
                const AppearanceCorrelates c =
                    model->Forward(0.4124 * R + 0.3576 * G + 0.1805 * B, 0.2126 * R + 0.7152 * G + 0.0722 * B,
                                   0.0193 * R + 0.1192 * G + 0.9505 * B);
                // Near-greys are left out because their hue is unstable: a tiny change of a
                // channel can move it to another band.
                if (c.s < 10)
                    continue;
                // Turns the model's hue into the position that the band table is indexed by.
                // Adding 0.9111111 of a turn is 328 degrees, or 32 degrees back: hue 50 becomes
                // 18, and hue 20 wraps round to 348.
                const double pos = std::fmod(c.h / 360.0 + 0.9111111, 1.0) * 360.0;
                const auto out = CAdvancedColorProcessor::TransformColor(p, *model, zero, sat, zero, r, g, b, 0);
                // The unchanged colour goes through the transform too, so rounding on the way
                // there and back is the same on both sides and only the band's effect is left to
                // compare.
                const auto same = CAdvancedColorProcessor::TransformColor(p, *model, zero, zero, zero, r, g, b, 0);
                // Stays 3 degrees inside the plateau, so that the table entries on both sides of
                // the position, 1.4 degrees apart, hold the full -1. At 13 degrees the lower one
                // is entry 9, at 12.66. Hues on the shoulders are counted in neither group.
                if (pos >= 13 && pos <= 34) {
                    EXPECT_EQ(out[0], out[1]);
                    EXPECT_EQ(out[2], out[1]);
                    ++greyed;
                } else if (pos >= 150 && pos <= 260) {
                    EXPECT_LE(maxStep(out, same), 1) << pos;
                    ++kept;
                }
            }
    // Without these counts the test would also pass if no colour had reached either branch.
    EXPECT_GT(greyed, 20);
    EXPECT_GT(kept, 20);
}

TEST_F(AdvancedColorProcessorTest, BlackAndWhiteGivesGreysThatFollowTheBands)
{
    CAdvancedColorProcessorParams p = neutral(2);
    CAdvancedColorProcessor proc;
    ASSERT_TRUE(proc.Prepare(p, false, false));
    // A copy, because the same processor is prepared again below while these samples remain the
    // baseline.
    const Samples plain = proc.GetColorSamples();
    for (std::size_t at = 0; at < plain.size(); at += 3) {
        ASSERT_EQ(plain[at], plain[at + 1]);
        ASSERT_EQ(plain[at + 2], plain[at + 1]);
    }
    // Brightening the reds' band lightens red's grey; green's stays.
    p.m_vBrightnessBands = {0.6f, 0.6f, 0, 0, 0, 0, 0, 0}; // red sits where bands 0 and 1 meet
    ASSERT_TRUE(proc.Prepare(p, false, false));
    const Samples bright = proc.GetColorSamples();
    // The margin of 1000, about 1.5 percent of the full range, keeps a mere rounding difference
    // from counting as a brightening.
    EXPECT_GT(sampleAt(bright, 7, 0, 0)[1], sampleAt(plain, 7, 0, 0)[1] + 1000);
    EXPECT_LE(maxStep(sampleAt(bright, 0, 7, 0), sampleAt(plain, 0, 7, 0)), 1);
    EXPECT_LE(maxStep(sampleAt(bright, 3, 3, 3), sampleAt(plain, 3, 3, 3)), 1); // greys have no hue weight
    // Darkening it darkens red's grey.
    p.m_vBrightnessBands = {-0.6f, -0.6f, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(proc.Prepare(p, false, false));
    EXPECT_LT(sampleAt(proc.GetColorSamples(), 7, 0, 0)[1] + 1000, sampleAt(plain, 7, 0, 0)[1]);
    // A tint gives colour back, of the tint's hue.
    p.m_vBrightnessBands = std::vector<float>(8, 0.0f);
    // The bands were set back to zero first, so the tint is the only thing that can bring colour
    // into the grey.
    p.m_fTintAmount = 0.3f;
    p.m_fTintHue = 200.0f;
    ASSERT_TRUE(proc.Prepare(p, false, false));
    const auto tinted = sampleAt(proc.GetColorSamples(), 5, 2, 2);
    // Compares the colour with a grey made from its own green value. A true grey gives 0, so the
    // result shows how far red or blue has moved away from green.
    EXPECT_GT(maxStep({tinted[1], tinted[1], tinted[1]}, tinted), 500);
}

TEST_F(AdvancedColorProcessorTest, VibranceLiftsDullColoursMoreThanVividOnes)
{
    const auto model = ColorAppearanceModel::Create(CAdvancedColorProcessor::Conditions());
    const auto zero = BuildHueBandTable(std::vector<float>(8, 0.0f));
    CAdvancedColorProcessorParams p = neutral();
    p.m_fVibrance = 0.8f;
    // A dull and a vivid colour of one hue (purple-blue, where the rule
    // protects saturated colours).
    struct C {
        float r, g, b;
    };
    const C dull{0.55f, 0.45f, 0.7f}, vivid{0.4f, 0.0f, 1.0f};
    // Divides the saturation after by the saturation before, so that a dull and a vivid colour can
    // be compared although they start from different levels. It captures p by reference, which is
    // why the negative vibrance set further down takes effect in the last call.
    auto relativeGain = [&](C c) {
        const auto before = CAdvancedColorProcessor::TransformColor(neutral(), *model, zero, zero, zero, c.r, c.g,
                                                                    c.b, 0);
        const auto after = CAdvancedColorProcessor::TransformColor(p, *model, zero, zero, zero, c.r, c.g, c.b, 0);
        return camSaturation(*model, after) / camSaturation(*model, before);
    };
    const double dullGain = relativeGain(dull), vividGain = relativeGain(vivid);
    EXPECT_GT(dullGain, 1.05);
    EXPECT_GT(dullGain, vividGain + 0.05) << dullGain << " vs " << vividGain;
    // Negative vibrance takes saturation away.
    p.m_fVibrance = -0.8f;
    EXPECT_LT(relativeGain(dull), 0.9);
}

TEST_F(AdvancedColorProcessorTest, HueCurvesModeCopiesTheCurvesAndPicksTheVibranceTable)
{
    CAdvancedColorProcessorParams p = neutral(0);
    p.m_fSaturation = 0.257f;
    p.m_fVibrance = -0.3f;
    p.m_vBrightnessCurve[17] = 5;
    CAdvancedColorProcessor proc;
    ASSERT_TRUE(proc.Prepare(p, true, false));
    // 0.257 is 25.7 percent and is rounded to 26, not cut to 25.
    EXPECT_EQ(proc.GetSaturationPercent(), 26);
    EXPECT_EQ(proc.GetMaxValue(), 65535);
    // A single entry other than zero in one of the curves is enough to make them active.
    EXPECT_TRUE(proc.CurvesActive());
    EXPECT_EQ(proc.GetBrightnessCurve()[17], 5);
    ASSERT_NE(proc.GetVibranceWeights(), nullptr);
    EXPECT_FALSE(proc.HasColorTable()); // mode 0 makes no tables
    p.m_fVibrance = 0.3f;
    p.m_vBrightnessCurve[17] = 0;
    p.m_vHueCurve.clear(); // a short curve counts as zeros
    ASSERT_TRUE(proc.Prepare(p, false, false));
    EXPECT_FALSE(proc.CurvesActive());
    EXPECT_EQ(proc.GetMaxValue(), 255);
    // Weights must be there for either sign of vibrance; the first preparation used -0.3 and this
    // one 0.3.
    EXPECT_NE(proc.GetVibranceWeights(), nullptr);
}

TEST_F(AdvancedColorProcessorTest, AFailedTableFailsThePreparationAndTheStage)
{
    struct Case {
        int allocations; // that succeed before the failure
        bool withSaturation;
    };
    // The colour table is allocated first and the saturation table second. A limit of 0 fails on
    // the first, with or without the second being asked for, and a limit of 1 fails on the second.
    for (const Case c : {Case{0, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << c.allocations << " " << c.withSaturation);
        CAdvancedColorProcessor proc;
        proc.SetAllocationLimitForTests(c.allocations);
        EXPECT_FALSE(proc.Prepare(neutral(), false, c.withSaturation));
        const std::uint16_t in[3] = {1, 2, 3};
        std::uint16_t out[3] = {7, 7, 7};
        // With one allocation allowed the colour table did get its memory, so the test makes no
        // claim about evaluating it after the failed preparation.
        if (c.allocations == 0) {
            EXPECT_FALSE(proc.EvaluateColor(in, out));
        }
        EXPECT_FALSE(proc.EvaluateSaturation(0, in, out));
        CDIBRef src = make(4, 3, 24);
        if (c.allocations == 0) {
            EXPECT_TRUE(proc.ApplyColorTable(src).IsEmpty());
        }
        // Once memory is back the same processor prepares.
        proc.SetAllocationLimitForTests(-1);
        // The limit of -1 means no limit. A failed preparation must leave nothing behind that
        // stops the next one on the same object.
        EXPECT_TRUE(proc.Prepare(neutral(), false, c.withSaturation));
    }
}

TEST_F(AdvancedColorProcessorTest, TheStageMapsPicturesOfEachDepthAndKeepsAlpha)
{
    CAdvancedColorProcessorParams p = neutral(2); // black and white: every pixel grey
    CAdvancedColorProcessor proc;
    // One preparation serves all three depths below, although it asked for 8-bit curves.
    ASSERT_TRUE(proc.Prepare(p, false, false));
    for (int bits : {24, 32, 64}) {
        SCOPED_TRACE(bits);
        CDIBRef src = make(5, 4, bits);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                if (bits == 64) {
                    auto* q = reinterpret_cast<std::uint16_t*>(src->GetRow(y)) + 4 * x;
                    // The factors keep each value in range: 4 * 13000 = 52000 and 3 * 20000 =
                    // 60000 fit 16 bits, as 200 and 240 fit a byte in the other branch. The fourth
                    // value is alpha, which must come through unchanged.
                    q[0] = std::uint16_t(x * 13000), q[1] = std::uint16_t(y * 20000), q[2] = 5000, q[3] = 1234;
                } else {
                    std::uint8_t* q = src->GetRow(y) + (bits / 8) * x;
                    q[0] = std::uint8_t(x * 50), q[1] = std::uint8_t(y * 80), q[2] = 200;
                    if (bits == 32)
                        q[3] = 77;
                }
            }
        CDIBRef out = proc.ApplyColorTable(src);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetBitCount(), bits);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                if (bits == 64) {
                    const auto* q = reinterpret_cast<const std::uint16_t*>(out->GetRow(y)) + 4 * x;
                    // The channels are interpolated and rounded separately, so a grey may differ
                    // by a step or two between them.
                    EXPECT_NEAR(q[0], q[1], 2);
                    EXPECT_NEAR(q[2], q[1], 2);
                    EXPECT_EQ(q[3], 1234);
                } else {
                    const std::uint8_t* q = out->GetRow(y) + (bits / 8) * x;
                    EXPECT_NEAR(q[0], q[1], 1);
                    EXPECT_NEAR(q[2], q[1], 1);
                    if (bits == 32) {
                        EXPECT_EQ(q[3], 77);
                    }
                }
            }
    }
    EXPECT_TRUE(proc.ApplyColorTable(make(3, 3, 8)).IsEmpty()); // no table for palette pictures
}

TEST(AdvancedColorProcessorParams, EqualityTreatsUnorderedBandsAsEqualAndClonesEverything)
{
    CAdvancedColorProcessorParams a, b;
    EXPECT_TRUE(a.IsEqual(&b));
    a.m_vHueBands[2] = std::nanf("");
    EXPECT_TRUE(a.IsEqual(&b));
    b.m_vHueBands[2] = 0.5f;
    EXPECT_TRUE(a.IsEqual(&b)); // NaN against anything counts as equal
    b.m_vSaturationBands[0] = 0.1f;
    // The NaN in the hue bands is still there, so this also shows that an unordered value does not
    // end the comparison before the later members. Each difference is undone before the next is
    // set, so that it is tested alone.
    EXPECT_FALSE(a.IsEqual(&b));
    b.m_vSaturationBands[0] = 0;
    b.m_vBrightnessBands.resize(7);
    EXPECT_FALSE(a.IsEqual(&b));
    b.m_vBrightnessBands.resize(8, 0.0f);
    b.m_vHueCurve[5] = 1;
    EXPECT_FALSE(a.IsEqual(&b));
    b.m_vHueCurve[5] = 0;
    b.m_fTintHue = 3;
    EXPECT_FALSE(a.IsEqual(&b));
    // Clone hands over a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<pimage::CFilterParams> copy(b.Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(&b));
    EXPECT_EQ(static_cast<CAdvancedColorProcessorParams*>(copy.get())->m_fTintHue, 3.0f);
    pimage::CDehazeParams other;
    // Parameters of another filter type are unequal, not an error.
    EXPECT_FALSE(a.IsEqual(&other));
}

} // namespace
