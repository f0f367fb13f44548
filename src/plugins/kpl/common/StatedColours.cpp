/*
 * Turns stated primaries, white and curve into the bytes of an ICC profile through lcms2. Unusable
 * numbers and plain sRGB are turned away before lcms is touched; the rest is built in a context of
 * its own and saved to memory in two passes. Each refusal or failure gives the same empty result,
 * so a caller cannot tell sRGB from bad numbers.
 */
#include "plugins/kpl/common/StatedColours.h"

#include <lcms2.h>

#include <cmath>

namespace kpl {
namespace {

bool onTheDiagram(double x, double y)
{
    // A y of 0 has to fail, as turning xyY into XYZ divides by it.
    return std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0 && x + y <= 1;
}

bool near(double a, double b)
{
    // Against 0.3127, a stated 0.3140 is near (0.0013 off) and 0.3143 is not.
    return std::fabs(a - b) < 0.0015;
}

bool srgbPrimaries(const StatedColours& c)
{
    return near(c.redX, 0.64) && near(c.redY, 0.33) && near(c.greenX, 0.30) && near(c.greenY, 0.60) &&
           near(c.blueX, 0.15) && near(c.blueY, 0.06) && near(c.whiteX, 0.3127) && near(c.whiteY, 0.3290);
}

} // namespace

ColourProfileBytes ProfileOfStatedColours(const StatedColours& c)
{
    ColourProfileBytes out;
    if (!onTheDiagram(c.redX, c.redY) || !onTheDiagram(c.greenX, c.greenY) || !onTheDiagram(c.blueX, c.blueY) ||
        !onTheDiagram(c.whiteX, c.whiteY))
        return out;
    // Written as a negated range so that a NaN gamma is refused too.
    if (c.curve == StatedColours::Curve::Gamma && !(c.gamma >= 0.2 && c.gamma <= 5))
        return out;
    if (srgbPrimaries(c) && c.curve == StatedColours::Curve::Srgb)
        return out;
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    if (!context)
        return out;
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = c.curve == StatedColours::Curve::Srgb ? cmsBuildParametricToneCurve(context, 4, srgbCurve)
                                                                : cmsBuildGamma(context, c.gamma);
    const cmsCIExyY white{c.whiteX, c.whiteY, 1};
    const cmsCIExyYTRIPLE primaries{{c.redX, c.redY, 1}, {c.greenX, c.greenY, 1}, {c.blueX, c.blueY, 1}};
    // One curve serves all three channels, so it is freed once.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    // lcms refuses primaries whose matrix does not invert (all on a line).
    cmsHPROFILE profile = curve ? cmsCreateRGBProfileTHR(context, &white, &primaries, curves) : nullptr;
    if (curve)
        cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    // The first save only measures. More than 128 bytes means a whole ICC header, which keeps the
    // clearing of bytes 24 to 35 within the buffer.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 128 && size <= kMaxColourProfileBytes) {
        out.bytes.resize(size);
        if (cmsSaveProfileToMem(profile, out.bytes.data(), &size) && size == out.bytes.size()) {
            // Its creation time cleared: the same statement gives the same
            // bytes, so the host builds one transform for a folder of them.
            std::memset(out.bytes.data() + 24, 0, 12);
            out.statedSize = out.bytes.size();
        } else {
            out.bytes.clear();
        }
    }
    if (profile)
        cmsCloseProfile(profile);
    cmsDeleteContext(context);
    return out;
}

} // namespace kpl
