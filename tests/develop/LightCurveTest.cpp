/*
 * Tests the light curve, a pair of 256-entry tables of brightening and darkening factors in which
 * 1 changes nothing. The tables are filled from fixed amounts, from weighted bands, or by a search
 * for the strength that clips close to a given fraction of the pixels. That search needs
 * SetHistograms first; the histograms are flat arrays of 256 rows by 256 bins, from which a limit
 * for each row is also derived. The last test covers the tuning values read from a file named in
 * the environment.
 */
#include "common/TempDir.h"
#include "develop/tables/CLCELightCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace develop;

namespace {

// Counts the change notifications, so tests can tell a call that altered the curve's state from
// one that was ignored.
class CountingCurve : public CLCELightCurve {
public:
    void OnCurvesChanged() override { ++changes; }
    int changes = 0;
};

// Row r holds perRow pixels at bin r, or in the given bin.
std::vector<int> histogram(int perRow, int bin = -1)
{
    std::vector<int> h(CLCELightCurve::kHistogramSize, 0);
    // A negative bin selects the diagonal: row 7 then fills index 7 * 256 + 7 = 1799.
    for (int r = 0; r < 256; ++r)
        h[std::size_t(r * 256 + (bin < 0 ? r : bin))] = perRow;
    return h;
}

TEST(LightCurve, SimpleForm)
{
    CLCELightCurve c;
    c.BuildSimple(0, 0, 0);
    double b[256], d[256];
    c.GetBrightenCurve(b);
    c.GetDarkenCurve(d);
    for (int j = 0; j < 256; ++j)
        ASSERT_TRUE(b[j] == 1.0 && d[j] == 1.0) << j;

    c.BuildSimple(0.2, -0.4, 0);
    c.GetBrightenCurve(b);
    c.GetDarkenCurve(d);
    // The second brightening term peaks at 90, and entry 30 lies 60 below it. The first term is
    // still full at 30 and has dropped to exp(-2) at 130, since 100 * 100 / 5000 = 2.
    const double w1At30 = std::exp(-60.0 * 60.0 / 5000.0);
    EXPECT_DOUBLE_EQ(b[0], 1 + 1.0 + 0.1 * std::exp(-90.0 * 90.0 / 5000.0));
    EXPECT_DOUBLE_EQ(b[30], 1 + 1.0 + 0.1 * w1At30);
    EXPECT_DOUBLE_EQ(b[130], 1 + std::exp(-2.0) + 0.1 * std::exp(-40.0 * 40.0 / 5000.0));
    EXPECT_DOUBLE_EQ(d[90], 1 + 0.2);
    EXPECT_DOUBLE_EQ(d[0], 1 + 0.2 * std::exp(-90.0 * 90.0 / 5000.0));

    c.BuildSimple(0, 0, -1);
    c.GetDarkenCurve(d);
    EXPECT_DOUBLE_EQ(d[255], 2.0) << "full highlights darkening above 150";
}

TEST(LightCurve, BandedForm)
{
    CountingCurve c;
    const double one[1] = {1}, none[1] = {0}, minus[1] = {-5};
    c.BuildBanded(1, one, none, 0, 3.5, 1.5);
    double b[256], d[256];
    c.GetBrightenCurve(b);
    c.GetDarkenCurve(d);
    // The band is centred on 127.5, half a step from entry 127, hence 0.25 as the squared
    // distance. Its height is 3.5 - 1 = 2.5, so the entry comes out just under 3.5.
    EXPECT_NEAR(b[127], 1 + 2.5 * std::exp(-0.25 / (2 * 150.0 * 150.0)), 1e-12) << "one band at the middle";
    EXPECT_EQ(d[127], 1.0);
    // Bands add to what is there, and never take a curve below 1.
    const double three[3] = {0, 0, 0};
    c.BuildBanded(3, three, three, 50, 3.5, 1.5);
    double again[256];
    c.GetBrightenCurve(again);
    EXPECT_EQ(std::vector<double>(b, b + 256), std::vector<double>(again, again + 256));
    // A weight of -5 would pull the middle down by 12.5, far below the floor of 1.
    c.BuildBanded(1, minus, minus, 0, 3.5, 1.5);
    c.GetBrightenCurve(b);
    c.GetDarkenCurve(d);
    for (int j = 0; j < 256; ++j)
        ASSERT_TRUE(b[j] >= 1.0 && d[j] >= 1.0);
    // Three builds give three notifications, including the one whose zero weights left the
    // brightening curve as it was.
    EXPECT_EQ(c.changes, 3);
}

TEST(LightCurve, HistogramsAndLimits)
{
    CountingCurve c;
    std::vector<int> a = histogram(1000), b = histogram(3000);
    a[std::size_t(7 * 256 + 7)] = 0;
    a[std::size_t(7 * 256 + 0)] = 1000; // row 7 all in bin 0
    c.SetHistograms(a.data(), b.data());
    EXPECT_EQ(c.changes, 1);
    // That is 768000, where the brightening histogram would give 256000.
    EXPECT_EQ(c.Total(), 256 * 3000) << "the darkening histogram's count";
    c.SetHistograms(a.data(), b.data());
    EXPECT_EQ(c.changes, 1) << "the same histograms again change nothing";
    // All pixels of row 7 sit in bin 0, and the limit reported for such a row is 0.
    EXPECT_EQ(c.BrightenLimits()[7], 0.0);
    // Row 100 has its pixels in bin 100, and 2.555 is the factor that takes 100 to 255.5.
    EXPECT_DOUBLE_EQ(c.BrightenLimits()[100], 255.5 / 100);
    EXPECT_DOUBLE_EQ(c.DarkenLimits()[50], 256 / (256 - 50.5));
    CLCELightCurve perceptual;
    perceptual.SetPerceptualModel(1);
    perceptual.SetHistograms(a.data(), b.data());
    // This comes to about 5.69, against 2.555 for the same row in the plain model.
    EXPECT_DOUBLE_EQ(perceptual.BrightenLimits()[100],
                     std::cbrt(49.13695076095712 / (std::pow(50.0, std::pow(100 / 255.0, 3)) - 1)));
}

TEST(LightCurve, AutomaticFormsClipAtMostTheFraction)
{
    CLCELightCurve c;
    double before[256];
    c.GetBrightenCurve(before);
    EXPECT_FALSE(c.BuildAutoBrighten(1.0, 0.001, 1.0)) << "no histogram";
    EXPECT_FALSE(c.BuildAutoDarken(1.0, 0.01, 1.0));
    double after[256];
    // A build that returns false must leave the curve exactly as it was, so callers may ignore the
    // failure and go on with the old curve.
    c.GetBrightenCurve(after);
    EXPECT_EQ(std::vector<double>(before, before + 256), std::vector<double>(after, after + 256));

    // Pixels about as bright as their neighbourhood, over every level.
    std::vector<int> a(CLCELightCurve::kHistogramSize, 0), b(CLCELightCurve::kHistogramSize, 0);
    // Rows in the middle fill 21 bins, while the range is cut at the ends: row 0 fills only bins 0
    // to 10.
    for (int r = 0; r < 256; ++r)
        for (int bin = std::max(r - 10, 0); bin <= std::min(r + 10, 255); ++bin) {
            a[std::size_t(r * 256 + bin)] = 20;
            b[std::size_t(r * 256 + bin)] = 60;
        }
    c.SetHistograms(a.data(), b.data());
    ASSERT_TRUE(c.BuildAutoBrighten(1.0, 0.001, 1.0));
    ASSERT_TRUE(c.BuildAutoDarken(1.0, 0.01, 1.0));
    double brighten[256], darken[256];
    c.GetBrightenCurve(brighten);
    c.GetDarkenCurve(darken);
    bool raised = false;
    for (int j = 0; j < 256; ++j) {
        ASSERT_GE(brighten[j], 1.0);
        ASSERT_GE(darken[j], 1.0);
        ASSERT_LE(brighten[j], c.Tuning().MaxBrighteningFac);
        ASSERT_LE(darken[j], c.Tuning().MaxDarkeningFac);
        raised = raised || brighten[j] > 1.0;
    }
    EXPECT_TRUE(raised) << "dark levels have room to brighten";
    // The bisection ends a hair above or below the target, within a few
    // pixels' worth of one row.
    const double target = c.Total() * 0.001;
    // The darkening histogram holds 5266 filled bins of 60, or 315960 pixels, so the target is
    // about 316 and the bound about 574.
    EXPECT_LE(c.Overshoot(brighten, 1.0, true), 1.5 * target + 100);
    EXPECT_LE(c.Overshoot(darken, 1.0, false), c.Total() * 0.01 * 1.5 + 300);
    int steps = 0;
    const double s = c.FindStrength(brighten, 0.001, true, &steps);
    EXPECT_LE(steps, CLCELightCurve::kMaxSearchSteps);
    EXPECT_GE(s, 0.0);
}

TEST(LightCurve, TheSearchEndsWithinItsSteps)
{
    CLCELightCurve c;
    // The brightening pixels all lie in the top bin and the darkening pixels all in bin 0, the
    // hardest places for the two searches.
    const std::vector<int> a = histogram(1000, 255), b = histogram(3000, 0);
    c.SetHistograms(a.data(), b.data());
    double curve[256];
    std::fill(curve, curve + 256, 2.0);
    // Pixels in bin 0 clip at any darkening: the target is never met.
    int steps = 0;
    // With a target of 0 that no strength above 0 meets, the search keeps moving down until its
    // steps run out. Twenty halvings take an interval of 1 to about 1e-6, well under the 1e-4
    // allowed.
    double s = c.FindStrength(curve, 0.0, false, &steps);
    EXPECT_EQ(steps, CLCELightCurve::kMaxSearchSteps);
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, 1e-4);
    // A huge entry makes the tolerance too fine for twenty bisections.
    curve[0] = 1e9;
    s = c.FindStrength(curve, 0.0, true, &steps);
    EXPECT_EQ(steps, CLCELightCurve::kMaxSearchSteps);
    EXPECT_GE(s, 0.0);
}

TEST(LightCurve, TuningFileOnlyWhenNamedAndInRange)
{
    TempHome home;
    const LCETuning defaults;
    // Cleared first, so that a value set in the shell running the tests cannot change the defaults
    // checked next.
    qunsetenv(kLCETuningVariable);
    EXPECT_EQ(CLCELightCurve().Tuning().MOGNumCurves, 15);
    const QString path = home.file("lce.ini");
    // Unusable entries stand beside two usable ones: each bad key falls back to its own default,
    // and the rest of the file is still read.
    ASSERT_TRUE(writeTestFile(path, "[LCE]\nMOGNumCurves=1\nMaxBrighteningFac=0\nMaxDarkeningFac=5\n"
                                    "FTGBrightenSigma=abc\nMOGDarkenSigma=5000\nMOGBrightenSigma=0\n"
                                    "100MaxAutoBrightnessAddAmp=250\n"));
    qputenv(kLCETuningVariable, QFile::encodeName(path));
    const LCETuning t = LoadLCETuning();
    // The environment belongs to the whole process, so the name is removed right after loading and
    // curves made later do not pick up this file.
    qunsetenv(kLCETuningVariable);
    EXPECT_EQ(t.MOGNumCurves, defaults.MOGNumCurves);
    EXPECT_EQ(t.MaxBrighteningFac, defaults.MaxBrighteningFac);
    EXPECT_EQ(t.FTGBrightenSigma, defaults.FTGBrightenSigma);
    EXPECT_EQ(t.MOGDarkenSigma, defaults.MOGDarkenSigma);
    EXPECT_EQ(t.MOGBrightenSigma, defaults.MOGBrightenSigma);
    EXPECT_EQ(t.MaxDarkeningFac, 5.0) << "a value in range is taken";
    // The key with 100 in front is in hundredths: 250 / 100 = 2.5.
    EXPECT_DOUBLE_EQ(t.MaxAutoBrightnessAddAmp, 2.5);
    // Naming a file that does not exist gives the default, just as naming none does.
    qputenv(kLCETuningVariable, QFile::encodeName(home.file("missing.ini")));
    EXPECT_EQ(LoadLCETuning().MaxDarkeningFac, defaults.MaxDarkeningFac);
    qunsetenv(kLCETuningVariable);
}

} // namespace
