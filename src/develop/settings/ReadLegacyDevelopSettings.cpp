/*
 * Turns the flat key and value form of older settings into the grouped record. The entry function
 * at the end first checks that the exposure key is there, then runs a short-lived LegacyReader
 * over the parser and the record. That reader resets the record and fills it group by group, so a
 * key the document lacks leaves the reset value or a stated fallback. The crop step calls the
 * corner geometry, which turns four points into an angle and an upright rectangle. Order matters:
 * the reset comes first, and the crop comes before the rotation group's Active is worked out,
 * because the crop supplies the straighten angle.
 */
#include "develop/settings/ReadDevelopSettings.h"

#include "core/Base64.h"
#include "pimage/CEITCCXMLParser.h"

#include <algorithm>
#include <cmath>

namespace develop {

namespace {

using ReadLegacyDevelopSettingsF = DevelopGroupFlags;

class LegacyReader {
public:
    LegacyReader(const pimage::CEITCCXMLParser& p, CDevelopParams& s) : p_(p), s_(s) {}

    // Missing keys read as the default.
    int Int(const QString& key, int fallback = 0) const
    {
        int v = fallback;
        p_.GetIntParameter(key, &v);
        return v;
    }
    // Reads straight into the caller's field, so a missing key keeps what the reset put there; Int
    // and Float replace it with their fallback instead.
    bool Has(const QString& key, int* v) const { return p_.GetIntParameter(key, v); }
    double Float(const QString& key, double fallback = 0) const
    {
        double v = fallback;
        p_.GetFloatParameter(key, &v);
        return v;
    }

    // The nodes of one channel in a drawing area of width x height with Y
    // pointing down.  An area without size gives no curve: the channel
    // keeps its identity nodes.
    void Nodes(const QString& prefix, const QString& countKey, int width, int height, DevelopCurveChannel* c) const
    {
        // The clamp keeps the loop within kMaxNodes whatever count the document states; nodes past
        // it are ignored, and fewer than two make no curve.
        const int count = std::clamp(Int(countKey), 0, DevelopCurveChannel::kMaxNodes);
        if (width <= 0 || height <= 0 || count < 2)
            return;
        // Declared outside the loop, so a node with a missing coordinate repeats the one before
        // it, or 0 at the first node.
        int x = 0, y = 0;
        for (int i = 0; i < count; ++i) {
            Has(prefix + QStringLiteral("X%1").arg(i), &x);
            Has(prefix + QStringLiteral("Y%1").arg(i), &y);
            c->x[i] = double(x) / width;
            // Pixels from the top become a fraction from the bottom: y 50 in a height of 200 gives
            // 0.75.
            c->y[i] = 1.0 - double(y) / height;
        }
        c->nodeCount = count;
    }
    void Levels(const QString& name, DevelopCurveChannel* c) const
    {
        // Left unset on purpose: the checks below look at it only after the read has succeeded. A
        // gamma that is zero, negative or not finite keeps the channel's present value.
        double gamma;
        if (p_.GetFloatParameter(name + QStringLiteral("Gamma"), &gamma) && std::isfinite(gamma) && gamma > 0)
            c->gamma = gamma;
        Has(name + QStringLiteral("Black"), &c->blackPoint);
        Has(name + QStringLiteral("White"), &c->whitePoint);
    }

    void Run(DevelopGroupFlags* flags);

private:
    void curves();
    void crop();
    void lighting();
    void colorProfile(DevelopGroupFlags* flags);

    const pimage::CEITCCXMLParser& p_;
    CDevelopParams& s_;
};

// Reads the main curves into the tone group and an optional second set, the Ex keys, into the
// camera group; CurveMode then decides which group the main curves end up in.
void LegacyReader::curves()
{
    static const char* const names[4] = {"RGB", "Red", "Green", "Blue"};
    // Same channel order as names, but the first channel's level keys start with Luminance where
    // its node keys start with RGB.
    static const char* const levels[4] = {"Luminance", "Red", "Green", "Blue"};
    auto& tone = *s_.m_pToneCurves;
    const int width = Int(QStringLiteral("CurveControlWidth")), height = Int(QStringLiteral("CurveControlHeight"));
    for (int c = 0; c < 4; ++c) {
        const QString name = QLatin1String(names[c]);
        Nodes(name + QStringLiteral("Nodes"), QStringLiteral("Num%1Nodes").arg(name), width, height, &tone.Channels[c]);
        Levels(QLatin1String(levels[c]), &tone.Channels[c]);
    }
    auto& camera = *s_.m_pCameraCurves;
    int counts[4];
    bool all = true;
    for (int c = 0; c < 4; ++c) {
        counts[c] = Int(QStringLiteral("Num%1NodesEx").arg(QLatin1String(names[c])));
        all = all && counts[c] > 1;
    }
    // The second set is taken as a whole: one channel with fewer than two nodes and none of the
    // four is read.
    if (all) {
        camera.Active = 1;
        camera.UseLegacyCameraCurve = 1;
        const int w = Int(QStringLiteral("CurveControlWidthEx")), h = Int(QStringLiteral("CurveControlHeightEx"));
        for (int c = 0; c < 4; ++c) {
            const QString name = QLatin1String(names[c]);
            Nodes(name + QStringLiteral("NodesEx"), QStringLiteral("Num%1NodesEx").arg(name), w, h,
                  &camera.Channels[c]);
        }
    }
    // In a non-zero mode the main curves stay in the tone group, active only when they differ from
    // a freshly reset one. Otherwise they replace whatever the Ex keys put in the camera group.
    if (Int(QStringLiteral("CurveMode")) != 0) {
        DevelopCurveSettings fresh;
        fresh.Reset();
        tone.Active = tone.IsEqual(fresh) ? 0 : 1;
    } else {
        // The curve of older documents acted on the camera data.
        camera = tone;
        // Set after the assignment, which would overwrite them; the tone group is likewise reset
        // only once it has been copied.
        camera.Active = 1;
        camera.UseLegacyCameraCurve = 1;
        tone.Reset();
        tone.Active = 0;
    }
}

void LegacyReader::crop()
{
    auto& crop = *s_.m_pCrop;
    Has(QStringLiteral("ConstrainCroppingProportion"), &crop.ProportionConstrained);
    Has(QStringLiteral("UseOriginalCroppingProportion"), &crop.ProportionConstrainedOriginal);
    if (Int(QStringLiteral("IsCropAreaDefined")) == 0)
        return;
    LegacyCorner corners[4];
    for (int i = 0; i < 4; ++i) {
        // The corners are the even-numbered points: 0, 2, 4 and 6.
        corners[i].x = Float(QStringLiteral("Point%1_X").arg(2 * i));
        corners[i].y = Float(QStringLiteral("Point%1_Y").arg(2 * i));
    }
    double angle = 0;
    LegacyCorner topLeft, bottomRight;
    // Corners that are no rectangle leave the crop as it was.
    if (!LegacyCropFromCorners(corners, &angle, &topLeft, &bottomRight))
        return;
    // The angle belongs to the rotation group, whose Active flag Run works out after this method
    // returns.
    s_.m_pRotation->StraightenAngle = angle;
    crop.Left = topLeft.x;
    crop.Top = topLeft.y;
    crop.Right = bottomRight.x;
    crop.Bottom = bottomRight.y;
    crop.Automatic = 0;
    crop.Active = 1;
    double proportion = 0;
    int num = 0, den = 0;
    if (p_.GetFloatParameter(QStringLiteral("CroppingProportion"), &proportion) && std::isfinite(proportion) &&
        proportion > 0 && ApproximateRational(proportion, 200, &num, &den)) {
        crop.ProportionNum = num;
        crop.ProportionDen = den;
    } else {
        // Without a usable proportion there is nothing to hold the crop to, so the constraint read
        // at the top is dropped too.
        crop.ProportionNum = crop.ProportionDen = 0;
        crop.ProportionConstrained = 0;
    }
}

void LegacyReader::lighting()
{
    if (Int(QStringLiteral("LCE-UseResponseCurves")) == 0)
        return;
    auto& l = *s_.m_pLighting;
    l.Active = 1;
    l.UseResponseCurves = 1;
    // 1.0 is the neutral value that differs tests for, so a curve the document lacks counts as
    // unchanged.
    std::fill(l.BrighteningCurve, l.BrighteningCurve + DevelopLightingSettings::kCurveSize, 1.0);
    std::fill(l.DarkeningCurve, l.DarkeningCurve + DevelopLightingSettings::kCurveSize, 1.0);
    int n = DevelopLightingSettings::kCurveSize;
    p_.GetFloatArrayParameter(QStringLiteral("LCE-BrighteningResponseCurve"), l.BrighteningCurve, &n);
    // The call gets n by pointer and may change it, so the capacity is set again for the second
    // curve.
    n = DevelopLightingSettings::kCurveSize;
    p_.GetFloatArrayParameter(QStringLiteral("LCE-DarkeningResponseCurve"), l.DarkeningCurve, &n);
    auto differs = [](const double* c) {
        return std::any_of(c, c + DevelopLightingSettings::kCurveSize, [](double v) { return !(v == 1.0); });
    };
    // Each curve is judged alone: either one switches the mode, but only the curve that differs
    // loses its automatic flag.
    if (differs(l.BrighteningCurve)) {
        l.CurvesValid = 1;
        l.Mode = 2;
        l.AdvancedIsAutoBrightenCurve = 0;
    }
    if (differs(l.DarkeningCurve)) {
        l.CurvesValid = 1;
        l.Mode = 2;
        l.AdvancedIsAutoDarkenCurve = 0;
    }
}

void LegacyReader::colorProfile(DevelopGroupFlags* flags)
{
    auto& profile = *s_.m_pColorProfile;
    Has(QStringLiteral("UseColorSpace"), &profile.Active);
    QString path = p_.GetStringParameter(QStringLiteral("ColorSpace")).value_or(QString());
    path.truncate(DevelopColorProfileSettings::kMaxNameLength);
    // Either kind of separator may occur, and the later one wins; with neither, both searches give
    // -1 and the whole string is the name.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    const QString name = cut >= 0 ? path.mid(cut + 1) : path;
    if (IsKnownColorProfileName(name)) {
        profile.ProfileName = name;
    } else {
        profile.Active = 0;
        profile.ProfileName.clear();
        (*flags)[ReadLegacyDevelopSettingsF::ColorProfile] = 0;
    }
}

void LegacyReader::Run(DevelopGroupFlags* flags)
{
    s_.Reset(true);
    auto& e = *s_.m_pExposure;
    // Whole numbers in hundredths: 150 becomes 1.5. Contrast and saturation below keep their
    // scale.
    e.Exposure = Int(QStringLiteral("ExposureCompensationAmount")) / 100.0;
    e.HighlightRecovery = Int(QStringLiteral("HighlightRecovery")) / 100.0;
    e.FillLight = Int(QStringLiteral("FillLight")) / 100.0;
    e.Contrast = Int(QStringLiteral("ContrastCompensationAmount"));
    e.Saturation = Int(QStringLiteral("Saturation"));
    Has(QStringLiteral("Dehaze"), &e.Dehaze);
    e.Vibrance = 0;
    e.Active = e.Exposure != 0 || e.HighlightRecovery != 0 || e.Saturation != 0 || e.FillLight != 0 ||
                       e.Contrast != 0 || e.Dehaze != 0
                   ? 1
                   : 0;

    auto& wb = *s_.m_pWhiteBalance;
    const int temperature = Int(QStringLiteral("WBTemperature"), 5000), tint = Int(QStringLiteral("WBTint"));
    wb.AsShot = Int(QStringLiteral("UseMultipliersForAsShotWhiteBalance"));
    // As-shot balance leaves the reset temperature and tint alone. A missing key reads as 0, so
    // the custom values apply, 5000 and 0 if they are missing as well.
    if (wb.AsShot == 0) {
        wb.Temperature = temperature;
        wb.Tint = tint;
    }
    wb.Strength = 100;
    wb.Active = wb.AsShot == 0 ? 1 : 0;

    curves();

    auto& sharp = *s_.m_pSharpening;
    Has(QStringLiteral("USMAmount"), &sharp.Amount);
    Has(QStringLiteral("USMRadius"), &sharp.Radius);
    Has(QStringLiteral("USMThreshold"), &sharp.Threshold);
    sharp.MaskAmount = 0;
    sharp.Active = sharp.Amount != 0 ? 1 : 0;

    auto& nr = *s_.m_pNoiseReduction;
    const int noise = Int(QStringLiteral("NRAmount"));
    // Luma and colour have different divisors: 100 gives a luma of 0.5, while 70 gives a colour of
    // 0.4. Active follows the luma amount alone.
    nr.Luma = noise / 200.0;
    nr.Color = Int(QStringLiteral("NRColor")) / 175.0;
    nr.LumaStrength = 0.5;
    nr.PreserveDetail = Int(QStringLiteral("NRPreserveDetail"));
    nr.PreserveDetailThreshold = Int(QStringLiteral("NRPreserveDetailThreshold"));
    nr.Active = noise != 0 ? 1 : 0;

    auto& skin = *s_.m_pSkinTune;
    Has(QStringLiteral("STSmoothing"), &skin.Smoothing);
    Has(QStringLiteral("STGlow"), &skin.Glow);
    Has(QStringLiteral("STRadius"), &skin.Radius);
    skin.Active = skin.Smoothing != 0 || skin.Glow != 0 ? 1 : 0;

    auto& rotation = *s_.m_pRotation;
    // Quarter turns are stored signed, so 270 degrees becomes -1; an angle not listed counts as no
    // turn.
    switch (Int(QStringLiteral("Rotation"))) {
    case 90: rotation.Rotate90 = 1; break;
    case 180: rotation.Rotate90 = 2; break;
    case 270: rotation.Rotate90 = -1; break;
    default: rotation.Rotate90 = 0; break;
    }
    crop();
    rotation.Active = !(rotation.StraightenAngle == 0) || rotation.Rotate90 != 0 ? 1 : 0;

    lighting();
    colorProfile(flags);
}

} // namespace

// Works in a picture of height 1 and width a. It finds a from the corners, takes the tilt from the
// flatter edge at the lowest corner, turns the corners back about the centre and bounds them
// within the box of the turned picture.
bool LegacyCropFromCorners(const LegacyCorner corners[4], double* angle, LegacyCorner* topLeft,
                           LegacyCorner* bottomRight)
{
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = corners[i].x;
        y[i] = corners[i].y;
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return false;
    }
    // Divides by the box size and flips Y, since corners are measured upwards and the result
    // downwards: 0.9 of a height of 1 gives a top of 0.1.
    auto bounds = [&](const double* xs, const double* ys, double w, double h) {
        topLeft->x = 1, bottomRight->x = 0, topLeft->y = 1, bottomRight->y = 0;
        for (int i = 0; i < 4; ++i) {
            topLeft->x = std::min(topLeft->x, xs[i] / w);
            bottomRight->x = std::max(bottomRight->x, xs[i] / w);
            topLeft->y = std::min(topLeft->y, 1 - ys[i] / h);
            bottomRight->y = std::max(bottomRight->y, 1 - ys[i] / h);
        }
    };
    // A neighbour with the first corner's x would make the divisor of the ratio below zero. These
    // corners are bounded as they stand, with no turn.
    if (x[0] == x[1] || x[0] == x[2] || x[0] == x[3]) {
        *angle = 0;
        bounds(x, y, 1, 1);
        return true;
    }
    // The image aspect for which the two sides at the first corner are
    // perpendicular; corners of no rectangle have none.
    const double ratio = -((y[3] - y[0]) * (y[1] - y[0])) / ((x[3] - x[0]) * (x[1] - x[0]));
    // The ratio is the aspect squared. Sides of (0.4, 0.2) and (-0.1, 0.45) give 0.09 / 0.04 =
    // 2.25, so a is 1.5; scaled to (0.6, 0.2) and (-0.15, 0.45) their dot product is 0.
    if (!std::isfinite(ratio) || !(ratio > 0))
        return false;
    const double a = std::sqrt(ratio);
    double X[4], Y[4];
    for (int i = 0; i < 4; ++i)
        X[i] = a * x[i], Y[i] = y[i];
    const double lowest = std::min({Y[0], Y[1], Y[2], Y[3]});
    const int o = Y[1] == lowest ? 1 : Y[2] == lowest ? 2 : Y[3] == lowest ? 3 : 0;
    const int n = (o + 1) % 4, p = (o + 3) % 4;
    // The edge's slope above the horizontal, from 0 to 90 degrees because it starts at the lowest
    // corner. Coinciding corners give 0 rather than a division by zero.
    auto edgeAngle = [&](int q) {
        const double dy = Y[q] - Y[o], dx = X[q] - X[o];
        const double len = std::sqrt(dy * dy + dx * dx);
        return len > 0 ? std::asin(dy / len) : 0.0;
    };
    const double an = edgeAngle(n), ap = edgeAngle(p);
    // The flatter edge gives the smaller turn: the sides above slope 18.4 and 71.6 degrees, so
    // 18.4 is taken.
    const int chosen = std::abs(ap) <= std::abs(an) ? p : n;
    double theta = chosen == p ? ap : an;
    // An edge that rises to the left means a tilt the other way.
    if (X[chosen] < X[o])
        theta = -theta;
    double degrees = theta * 180 / M_PI;
    *angle = degrees;
    for (int i = 0; i < 4; ++i) {
        const double cx = X[i] - a / 2, cy = Y[i] - 0.5;
        X[i] = cx * std::cos(-theta) - cy * std::sin(-theta);
        Y[i] = cy * std::cos(-theta) + cx * std::sin(-theta);
    }
    // Only the size of the turn matters for the box, the sign being already stored in angle: -18.4
    // becomes 341.6 and then 18.4 again.
    if (degrees < 0)
        degrees += 360;
    if (degrees > 90 && degrees < 180)
        degrees = 180 - degrees;
    else if (degrees >= 270)
        degrees = 360 - degrees;
    const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
    // Size of the upright box round the turned picture. With a 1.5 and 18.4 degrees it is about
    // 1.74 by 1.42; with no turn it is a by 1.
    const double W = std::abs(c * a + s), H = std::abs(s * a + c);
    if (!(W > 0) || !(H > 0))
        return false;
    // The corners are still relative to the centre; this moves the origin to the box's corner, so
    // the fractions are of the box and not of the unturned picture.
    for (int i = 0; i < 4; ++i)
        X[i] += W / 2, Y[i] += H / 2;
    bounds(X, Y, W, H);
    return true;
}

bool ReadLegacyDevelopSettings(const pimage::CEITCCXMLParser& parser, CDevelopParams* settings,
                               DevelopGroupFlags* flags)
{
    // Only the key's presence counts here, as Run reads the value again. The test has to come
    // first because Run begins by resetting the record.
    int exposure = 0;
    if (!settings || !flags || !parser.GetIntParameter(QStringLiteral("ExposureCompensationAmount"), &exposure))
        return false;
    LegacyReader(parser, *settings).Run(flags);
    return true;
}

} // namespace develop
