/*
 * Checks the colour arithmetic behind DNG profiles with published chromaticities and matrices as
 * fixed points. Temperature and tint are turned to a chromaticity and back. One camera profile is
 * then changed step by step, so that its two matrices are first equal and later differ, to show
 * the blend and the recovery of a white from a neutral. Last, the working-space matrices are
 * compared with sRGB figures and with their own inverses.
 */
#include "develop/dng/DngColorModel.h"

#include <gtest/gtest.h>

using namespace develop;

TEST(DngColorModel, RobertsonTemperaturesOfTheStandardWhitesAndBack)
{
    struct White {
        const char* name;
        ChromaticityXY xy;
        double kelvin;
    };
    const White whites[] = {{"D65", {0.3127, 0.3290}, 6504}, {"A", {0.44757, 0.40745}, 2856}};
    for (const White& w : whites) {
        double t, tint;
        XYToTemperature(w.xy, &t, &tint);
        EXPECT_NEAR(t, w.kelvin, 5) << w.name;
        // D65 lies slightly off the black-body locus, so the tint must go back in with the
        // temperature; the temperature alone would lose that offset.
        const ChromaticityXY back = TemperatureToXY(t, tint);
        EXPECT_NEAR(back.x, w.xy.x, 1e-5) << w.name;
        EXPECT_NEAR(back.y, w.xy.y, 1e-5) << w.name;
    }
    // A tint moves the white off the locus and back.
    const ChromaticityXY green = TemperatureToXY(5000, 25);
    double t, tint;
    XYToTemperature(green, &t, &tint);
    EXPECT_NEAR(t, 5000, 1);
    EXPECT_NEAR(tint, 25, 0.05);
}

TEST(DngColorModel, TwoIlluminantProfilesBlendByInverseTemperature)
{
    DngCameraProfile p;
    p.ColorPlanes = 3;
    const double m1[3][3] = {{0.9, -0.3, -0.1}, {-0.4, 1.2, 0.2}, {-0.1, 0.2, 0.6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            p.ColorMatrix1[r][c] = m1[r][c];
            p.ColorMatrix2[r][c] = m1[r][c];
        }
    p.HasMatrix2 = 1;
    // Equal matrices: no blend, whatever the white.
    const Matrix3 same = InterpolatedColorMatrix(p, ChromaticityXY{0.38, 0.37});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(same[std::size_t(r)][std::size_t(c)], m1[r][c]);
    // The weight: 1 at A and below, 0 at D65 and above, by 1/T between.
    EXPECT_EQ(IlluminantWeight(p, 2000), 1.0);
    EXPECT_EQ(IlluminantWeight(p, 2856), 1.0);
    EXPECT_EQ(IlluminantWeight(p, 9000), 0.0);
    // Here 0.0000962 / 0.0001964 gives about 0.49. A blend linear in kelvin would give 2504 /
    // 3648, about 0.69, so the two rules cannot be confused.
    EXPECT_NEAR(IlluminantWeight(p, 4000), (1 / 4000.0 - 1 / 6504.0) / (1 / 2856.0 - 1 / 6504.0), 1e-12);
    p.ColorMatrix2[0][0] = 0.7;
    const Matrix3 atD65 = InterpolatedColorMatrix(p, ChromaticityXY{0.3127, 0.3290});
    EXPECT_NEAR(atD65[0][0], 0.7, 1e-3);

    // A neutral from the D65 matrix under D65 light gives D65 back.
    const std::array<double, 3> d65 = {0.3127 / 0.3290, 1.0, (1 - 0.3127 - 0.3290) / 0.3290};
    double neutral[3];
    for (int r = 0; r < 3; ++r)
        neutral[r] = p.ColorMatrix2[r][0] * d65[0] + p.ColorMatrix2[r][1] * d65[1] + p.ColorMatrix2[r][2] * d65[2];
    // The matrix depends on the white being looked for, which is why the tolerance is wider than
    // in the direct conversions.
    const ChromaticityXY white = NeutralToXY(p, neutral);
    EXPECT_NEAR(white.x, 0.3127, 2e-3);
    EXPECT_NEAR(white.y, 0.3290, 2e-3);
}

TEST(DngColorModel, WorkingSpaceMatricesAreTheBradfordAdaptedOnes)
{
    const Matrix3 srgb = {{{0.4360747, 0.3850649, 0.1430804},
                           {0.2225045, 0.7168786, 0.0606169},
                           {0.0139322, 0.0971045, 0.7141733}}};
    const Matrix3& m = MatrixToPCS(WorkingSpace::SRGB);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], srgb[r][c], 1e-4) << r << "," << c;
    for (WorkingSpace s : {WorkingSpace::SRGB, WorkingSpace::AdobeRGB, WorkingSpace::ColorMatch, WorkingSpace::ProPhoto}) {
        const Matrix3 id = Multiply(MatrixToPCS(s), MatrixFromPCS(s));
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(id[r][c], r == c ? 1.0 : 0.0, 1e-9);
        // White (1, 1, 1) is D50.
        const double y = MatrixToPCS(s)[1][0] + MatrixToPCS(s)[1][1] + MatrixToPCS(s)[1][2];
        // The middle row sums to the Y of RGB (1, 1, 1): for sRGB 0.2225 + 0.7169 + 0.0606 = 1.
        EXPECT_NEAR(y, 1.0, 1e-4);
    }
}
