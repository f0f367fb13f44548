/*
 * Feeds settings documents with the older flat keys to ReadDevelopSettings and checks the grouped
 * parameters that come out. The helpers build a minimal document and read it, and the tests add
 * the keys under study. A table covers the simple conversions; colour profiles, curves and crop
 * corners have tests of their own because they can be rejected. In those cases the group has to
 * keep or return to usable values, and not hold half-converted numbers.
 */
#include "DevelopTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace develop;
using F = DevelopGroupFlags;

namespace {

// Reads a document into new parameters. The check is an EXPECT, so a failed read is reported and
// the caller still gets an object to look at. The flags are replaced by a local set when the
// caller has no use for them.
std::unique_ptr<CDevelopParams> legacyOf(SettingsDocument d, DevelopGroupFlags* flags = nullptr)
{
    auto p = std::make_unique<CDevelopParams>();
    DevelopGroupFlags own;
    EXPECT_TRUE(ReadDevelopSettings(d.text(), p.get(), flags ? flags : &own));
    return p;
}

SettingsDocument base(int exposure = 0)
{
    SettingsDocument d;
    // The key is written for 0 as well, so the document is never without it; a zero amount then
    // leaves the exposure group inactive.
    d.i("ExposureCompensationAmount", exposure);
    return d;
}

} // namespace

// Each older key lands in its group with its own scale; a document of the
// exposure key alone is the raw defaults.
TEST(LegacySettingsReader, FlatKeysConvertIntoTheirGroups)
{
    struct Case {
        const char* what;
        // Receives an empty document; the table's entries assign base() to it first, as assigning
        // later would drop the keys already added.
        std::function<void(SettingsDocument&)> keys;
        std::function<void(const CDevelopParams&)> check;
    };
    const Case cases[] = {
        {"exposure alone", [](SettingsDocument& d) { d = base(150); },
         [](const CDevelopParams& p) {
             // The older key counts hundredths: 150 becomes 1.5.
             EXPECT_EQ(p.m_pExposure->Exposure, 1.5);
             EXPECT_EQ(p.m_pExposure->Active, 1);
             EXPECT_EQ(p.m_pSharpening->Active, 1);
             EXPECT_EQ(p.m_pSharpening->Amount, 75);
             EXPECT_EQ(p.m_pWhiteBalance->Active, 1) << "no as-shot key: the document's balance";
             EXPECT_EQ(p.m_pWhiteBalance->Temperature, 5000);
             EXPECT_EQ(p.m_pCrop->Active, 0);
             EXPECT_EQ(p.m_pLighting->Active, 0);
         }},
        {"no exposure", [](SettingsDocument& d) { d = base(0); },
         [](const CDevelopParams& p) { EXPECT_EQ(p.m_pExposure->Active, 0); }},
        {"tone amounts",
         [](SettingsDocument& d) {
             d = base(0);
             d.i("HighlightRecovery", 40).i("FillLight", 25).i("ContrastCompensationAmount", -20).i("Saturation", 30);
         },
         [](const CDevelopParams& p) {
             // Recovery and fill light become fractions, 40 to 0.4 and 25 to 0.25, whereas
             // contrast and saturation keep their numbers. Any of these groups of amounts needs
             // the exposure group active, even though the exposure itself is 0.
             EXPECT_EQ(p.m_pExposure->HighlightRecovery, 0.4);
             EXPECT_EQ(p.m_pExposure->FillLight, 0.25);
             EXPECT_EQ(p.m_pExposure->Contrast, -20);
             EXPECT_EQ(p.m_pExposure->Saturation, 30);
             EXPECT_EQ(p.m_pExposure->Active, 1);
         }},
        {"as shot keeps the reset temperature",
         [](SettingsDocument& d) {
             d = base();
             d.i("UseMultipliersForAsShotWhiteBalance", 1).i("WBTemperature", 6500);
         },
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.m_pWhiteBalance->AsShot, 1);
             EXPECT_EQ(p.m_pWhiteBalance->Active, 0);
             // The 6500 in the document is ignored while as shot is on. The 4990 also differs from
             // the 5000 that a document without the as-shot key gets, so the two paths can be told
             // apart.
             EXPECT_EQ(p.m_pWhiteBalance->Temperature, 4990);
         }},
        {"noise",
         [](SettingsDocument& d) {
             d = base();
             d.i("NRAmount", 100).i("NRColor", 35);
         },
         [](const CDevelopParams& p) {
             // The two keys have different scales: NRAmount 100 becomes 0.5, and by that scale
             // NRColor 35 would be 0.175, not 0.2. The amount sets both Luma and LumaStrength.
             EXPECT_EQ(p.m_pNoiseReduction->Luma, 0.5);
             EXPECT_DOUBLE_EQ(p.m_pNoiseReduction->Color, 0.2);
             EXPECT_EQ(p.m_pNoiseReduction->LumaStrength, 0.5);
             EXPECT_EQ(p.m_pNoiseReduction->Active, 1);
         }},
        {"quarter turns",
         [](SettingsDocument& d) {
             d = base();
             d.i("Rotation", 270);
         },
         [](const CDevelopParams& p) {
             // 270 degrees is stored as one quarter turn the other way, -1, since the turn setting
             // does not take 3.
             EXPECT_EQ(p.m_pRotation->Rotate90, -1);
             EXPECT_EQ(p.m_pRotation->Active, 1);
         }},
        {"no quarter turn", [](SettingsDocument& d) { d = base(); d.i("Rotation", 45); },
         [](const CDevelopParams& p) {
             // 45 is not a multiple of 90; it is dropped, not rounded to the nearest turn or moved
             // to the straighten angle.
             EXPECT_EQ(p.m_pRotation->Rotate90, 0);
             EXPECT_EQ(p.m_pRotation->Active, 0);
         }},
        {"skin and sharpening",
         [](SettingsDocument& d) {
             d = base();
             d.i("STSmoothing", 20).i("USMAmount", 0).i("USMRadius", 3);
         },
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.m_pSkinTune->Smoothing, 20);
             EXPECT_EQ(p.m_pSkinTune->Active, 1);
             // An amount of 0 switches off the sharpening that a bare document has on, yet the
             // radius is still read.
             EXPECT_EQ(p.m_pSharpening->Active, 0);
             EXPECT_EQ(p.m_pSharpening->Radius, 3);
         }},
        {"colour space path",
         [](SettingsDocument& d) {
             d = base();
             d.i("UseColorSpace", 1).s("ColorSpace", QStringLiteral("C:\\Profiles\\AdobeRGB1998.icc"));
         },
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.m_pColorProfile->Active, 1);
             // Only the file name is kept. The path is split at backslashes, whatever separator
             // the platform running the test uses.
             EXPECT_EQ(p.m_pColorProfile->ProfileName, QStringLiteral("AdobeRGB1998.icc"));
         }},
        {"response curves of ones",
         [](SettingsDocument& d) {
             // The text of an array starts with its count, followed by the values.
             QString ones = QStringLiteral("256");
             for (int i = 0; i < 256; ++i)
                 ones += QStringLiteral(" 1");
             d = base();
             d.i("LCE-UseResponseCurves", 1).add("float-array", QStringLiteral("LCE-BrighteningResponseCurve"), ones);
         },
         [](const CDevelopParams& p) {
             // A curve of ones multiplies by 1 and changes nothing, so it is not taken over: the
             // mode and the curve choice must equal those of a newly made group.
             const DevelopLightingSettings reset;
             EXPECT_EQ(p.m_pLighting->Active, 1);
             EXPECT_EQ(p.m_pLighting->UseResponseCurves, 1);
             EXPECT_EQ(p.m_pLighting->Mode, reset.Mode);
             EXPECT_EQ(p.m_pLighting->AdvancedIsAutoBrightenCurve, reset.AdvancedIsAutoBrightenCurve);
         }},
        {"a brightening curve",
         [](SettingsDocument& d) {
             d = base();
             d.i("LCE-UseResponseCurves", 1).add("float-array", QStringLiteral("LCE-BrighteningResponseCurve"),
                                                 QStringLiteral("3 1.5 1.2 1"));
         },
         [](const CDevelopParams& p) {
             // A curve that does something switches the mode and is marked valid. Three values
             // were given, so index 3 is past them and reads as 1.0, which leaves the brightness
             // alone.
             EXPECT_EQ(p.m_pLighting->Mode, 2);
             EXPECT_EQ(p.m_pLighting->CurvesValid, 1);
             EXPECT_EQ(p.m_pLighting->AdvancedIsAutoBrightenCurve, 0);
             EXPECT_EQ(p.m_pLighting->BrighteningCurve[0], 1.5);
             EXPECT_EQ(p.m_pLighting->BrighteningCurve[3], 1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDocument d;
        c.keys(d);
        // The parameters live only until this statement ends, so a check must not keep a reference
        // to them.
        c.check(*legacyOf(d));
    }
}

// An unknown colour space switches the profile off and clears its flag.
TEST(LegacySettingsReader, AnUnknownColourSpaceIsDropped)
{
    SettingsDocument d = base();
    // This path uses forward slashes, and its file name is not one the reader accepts.
    d.i("UseColorSpace", 1).s("ColorSpace", QStringLiteral("/profiles/Monitor.icc"));
    // Passed in so that the test can see the profile's flag withdrawn while the others stay.
    DevelopGroupFlags flags;
    const auto p = legacyOf(d, &flags);
    EXPECT_EQ(p->m_pColorProfile->Active, 0);
    EXPECT_TRUE(p->m_pColorProfile->ProfileName.isEmpty());
    EXPECT_FALSE(flags.Has(F::ColorProfile));
    EXPECT_TRUE(flags.Has(F::Sharpening)) << "other flags are left";
}

// Without a curve mode the curve acts on the camera data; with one it is
// the tone curve.  The drawing area's Y points down.
TEST(LegacySettingsReader, CurvesLandByTheirMode)
{
    // Builds the same three nodes for four curves. A negative mode leaves the CurveMode key out
    // altogether, which is not the same as writing a mode of 0.
    auto curveDoc = [](int mode, int width, int height) {
        SettingsDocument d = base();
        d.i("CurveControlWidth", width).i("CurveControlHeight", height);
        for (const char* name : {"RGB", "Red", "Green", "Blue"})
            d.i(QStringLiteral("Num%1Nodes").arg(QLatin1String(name)), 3)
                .i(QStringLiteral("%1NodesX0").arg(QLatin1String(name)), 0)
                .i(QStringLiteral("%1NodesY0").arg(QLatin1String(name)), 200)
                .i(QStringLiteral("%1NodesX1").arg(QLatin1String(name)), 100)
                .i(QStringLiteral("%1NodesY1").arg(QLatin1String(name)), 50)
                .i(QStringLiteral("%1NodesX2").arg(QLatin1String(name)), 200)
                .i(QStringLiteral("%1NodesY2").arg(QLatin1String(name)), 0);
        d.f("LuminanceGamma", 1.5);
        if (mode >= 0)
            d.i("CurveMode", mode);
        return d;
    };
    const auto toTone = legacyOf(curveDoc(1, 200, 200));
    const auto& tone = toTone->m_pToneCurves->Channels[0];
    EXPECT_EQ(toTone->m_pToneCurves->Active, 1);
    EXPECT_EQ(tone.nodeCount, 3);
    // Nodes are divided by the drawing area and Y is turned over: x is 100 / 200 = 0.5 and y is 1
    // - 50 / 200 = 0.75. The first node, drawn at Y 200, becomes 0.
    EXPECT_EQ(tone.x[1], 0.5);
    EXPECT_EQ(tone.y[1], 0.75);
    EXPECT_EQ(tone.y[0], 0.0);
    EXPECT_EQ(tone.gamma, 1.5);

    const auto toCamera = legacyOf(curveDoc(-1, 200, 200));
    EXPECT_EQ(toCamera->m_pToneCurves->Active, 0);
    // Two nodes mean the tone curve is still the identity; the three nodes went to the camera
    // curves alone.
    EXPECT_EQ(toCamera->m_pToneCurves->Channels[0].nodeCount, 2);
    EXPECT_EQ(toCamera->m_pCameraCurves->Active, 1);
    EXPECT_EQ(toCamera->m_pCameraCurves->UseLegacyCameraCurve, 1);
    EXPECT_EQ(toCamera->m_pCameraCurves->Channels[2].y[1], 0.75);

    // A drawing area without size gives no curve and no number that is not
    // one: the identity stays.
    for (auto [w, h] : {std::pair{0, 200}, {200, 0}, {-5, 200}}) {
        // A width or height of 0 would divide by zero, and a negative one would mirror the nodes,
        // so the reader has to reject the size before scaling.
        const auto p = legacyOf(curveDoc(1, w, h));
        const auto& c = p->m_pToneCurves->Channels[0];
        EXPECT_EQ(c.nodeCount, 2) << w << "x" << h;
        for (int i = 0; i < c.nodeCount; ++i)
            EXPECT_TRUE(std::isfinite(c.x[i]) && std::isfinite(c.y[i]));
    }
}

TEST(LegacySettingsReader, CropFromCorners)
{
    struct Case {
        const char* what;
        LegacyCorner corners[4];
        double angle, left, top, right, bottom;
    };
    // A rectangle of a 2:1 picture turned by 10 degrees about its centre:
    // corners in picture units, then as fractions.
    auto turned = [](double degrees) {
        // The turn is made in units of the picture's height, where both axes have the same scale,
        // and x is divided by the aspect afterwards. Turning the fractions themselves would skew
        // the rectangle. At 10 degrees the first corner (-0.5, 0.25) becomes (0.464, 0.659) in
        // picture units, and (0.232, 0.659) as fractions.
        const double a = 2.0, t = degrees * M_PI / 180, hw = 0.5, hh = 0.25;
        const double px[4] = {-hw, hw, hw, -hw}, py[4] = {hh, hh, -hh, -hh};
        Case c{"turned", {}, degrees, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const double x = px[i] * std::cos(t) - py[i] * std::sin(t) + a / 2;
            const double y = py[i] * std::cos(t) + px[i] * std::sin(t) + 0.5;
            c.corners[i] = {x / a, y};
        }
        return c;
    };
    const Case axis = {"axis-aligned", {{0.1, 0.9}, {0.9, 0.9}, {0.9, 0.1}, {0.1, 0.1}}, 0, 0.1, 0.1, 0.9, 0.9};
    for (const Case& c : {axis, turned(10), turned(-7)}) {
        SCOPED_TRACE(c.what);
        // A value no case expects, so an angle that was never written would fail the check below.
        double angle = 99;
        LegacyCorner tl, br;
        // The function is handed no aspect ratio; only the four corners, in this order, tell it
        // the shape.
        ASSERT_TRUE(LegacyCropFromCorners(c.corners, &angle, &tl, &br));
        // Only the size of the angle is compared, so the test does not fix which direction counts
        // as positive.
        EXPECT_NEAR(std::abs(angle), std::abs(c.angle), 1e-6);
        if (c.angle == 0) {
            EXPECT_DOUBLE_EQ(tl.x, c.left);
            EXPECT_DOUBLE_EQ(tl.y, c.top);
            EXPECT_DOUBLE_EQ(br.x, c.right);
            EXPECT_DOUBLE_EQ(br.y, c.bottom);
        } else {
            // Turned back, the crop is centred and keeps its 1 : 0.5 shape.
            EXPECT_NEAR((tl.x + br.x) / 2, 0.5, 1e-9);
            EXPECT_NEAR((tl.y + br.y) / 2, 0.5, 1e-9);
            EXPECT_LT(tl.x, br.x);
            EXPECT_LT(tl.y, br.y);
        }
    }
    // Corners that go round no rectangle give nothing, never a NaN.
    const LegacyCorner skew[4] = {{0.1, 0.9}, {0.8, 0.95}, {0.9, 0.1}, {0.2, 0.95}};
    double angle = 99;
    LegacyCorner tl{7, 7}, br{7, 7};
    // On failure the outputs keep what the caller put in them, which the 99 and the 7 make
    // visible.
    EXPECT_FALSE(LegacyCropFromCorners(skew, &angle, &tl, &br));
    EXPECT_EQ(angle, 99);
    EXPECT_EQ(tl.x, 7);

    // Through the reader: the crop and the straighten angle, or the
    // defaults when the corners make no rectangle.
    const Case t = turned(10);
    SettingsDocument d = base();
    d.i("IsCropAreaDefined", 1).f("CroppingProportion", 1.5);
    // The keys number the corners 0, 2, 4 and 6, hence 2 * i.
    for (int i = 0; i < 4; ++i)
        d.f(QStringLiteral("Point%1_X").arg(2 * i), t.corners[i].x).f(QStringLiteral("Point%1_Y").arg(2 * i), t.corners[i].y);
    const auto p = legacyOf(d);
    EXPECT_EQ(p->m_pCrop->Active, 1);
    EXPECT_EQ(p->m_pCrop->Automatic, 0);
    EXPECT_NEAR(std::abs(p->m_pRotation->StraightenAngle), 10, 1e-6);
    EXPECT_EQ(p->m_pRotation->Active, 1);
    // The proportion 1.5 is turned into the whole-number ratio 3 : 2.
    EXPECT_EQ(p->m_pCrop->ProportionNum, 3);
    EXPECT_EQ(p->m_pCrop->ProportionDen, 2);
    SettingsDocument bad = base();
    bad.i("IsCropAreaDefined", 1);
    for (int i = 0; i < 4; ++i)
        bad.f(QStringLiteral("Point%1_X").arg(2 * i), skew[i].x).f(QStringLiteral("Point%1_Y").arg(2 * i), skew[i].y);
    // The area is declared as defined, but its corners fail the rectangle test. The reader then
    // leaves crop and straightening at their defaults, so no NaN can reach the geometry.
    const auto q = legacyOf(bad);
    EXPECT_EQ(q->m_pCrop->Active, 0);
    EXPECT_EQ(q->m_pRotation->StraightenAngle, 0);
    EXPECT_TRUE(std::isfinite(q->m_pCrop->Left) && std::isfinite(q->m_pCrop->Right));
}
