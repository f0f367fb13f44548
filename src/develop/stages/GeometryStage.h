#pragma once

// The numbers of the geometry stage: the distortion scale, the keystone
// corners and bounds, and the crop rectangle.

#include "develop/settings/CDevelopParams.h"
#include "pimage/CDIB.h"
#include "pimage/ClassicFilterParams.h"

namespace develop {

// The scale (percent) that keeps the corrected picture filling its frame.
int DistortionScalePercent(const DevelopLensDistortionSettings& lens, int width, int height);
// Keystone: moves the corners (top-left, top-right, bottom-right,
// bottom-left) by the four perspective values.
void OffsetKeystoneCorners(double x[4], double y[4], pimage::SIZE size, int horizontal, int vertical, int trapezoidH,
                           int trapezoidV);
// Turns the corners by degrees about the centre of their bounds.
void RotateCornersAboutCentre(double x[4], double y[4], double degrees);
// The corners the keystone filter takes the picture to, moved to start at
// (0, 0), and the size of their bounds.
pimage::SIZE GetKeystoneBounds(pimage::SIZE size, const CDevelopParams& settings, pimage::POINT corners[4]);
// The crop of the settings on a picture of size (w, h).
pimage::RECT CropRectFor(const DevelopCropSettings& crop, int w, int h);
// The lens profile and colour shifts of the distortion filter (no colour
// work on masks), and the marks of what it shifted.
void SetLensAndColourShift(pimage::CDistortionCorrectionParams* p, const CDevelopParams& settings, bool raw,
                           bool maskMode);
void MarkColourShift(const pimage::CDIBRef& out, const pimage::CDistortionCorrectionParams& p);
// The lens colour fix alone (colour shifts, the lens model's lateral colour
// without its distortion, for ordinary pictures the defringe), marked; the
// picture itself when the settings ask for none, empty on failure.
pimage::CDIBRef ApplyLensColourFix(const pimage::CDIBRef& image, const CDevelopParams& settings, bool raw,
                                   pimage::COLORREF background, float scale);
// The quarter turn of the settings, plus the raw file's own when asked.
int TurnAngle(const CDevelopParams& settings);

} // namespace develop
