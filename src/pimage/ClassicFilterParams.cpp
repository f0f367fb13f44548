/*
 * Implements comparison and copying for the filter parameter classes, so that code holding only a
 * base pointer can tell whether two settings match and can duplicate them. IsEqual first casts the
 * other object to its own class and then compares fields one by one; a null pointer or an
 * unrelated class fails the cast and gives false. Clone passes the object to a shared helper with
 * its concrete type. A field added to one of these classes must also be added to its comparison,
 * or a change in it goes unnoticed.
 */
#include "pimage/ClassicFilterParams.h"

namespace pimage {

// ------------------------------------------------------------ convolution

CConvolveParams::CConvolveParams()
{
    // Filled in the body because defaultKernel is declared after kernel and has no values yet when
    // kernel is initialised. The copy is independent: changing kernel later leaves the nine
    // defaults as they were.
    kernel.assign(defaultKernel.begin(), defaultKernel.end());
}

bool CConvolveParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CConvolveParams*>(other);
    // The vector comparison covers length as well as values, so a kernel of 9 entries never equals
    // one of 25.
    return o && kernel == o->kernel && divisor == o->divisor && bias == o->bias && copyEdges == o->copyEdges
           && defaultKernel == o->defaultKernel;
}

CFilterParams* CConvolveParams::Clone() const
{
    // The helper sees the static type of *this, which is why each concrete class overrides Clone
    // itself; an inherited override would copy only the parent part.
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ crop

bool CCropParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CCropParams*>(other);
    // Rectangles match only when the four edges are identical; two rectangles of equal size at
    // different positions differ.
    return o && cropRect == o->cropRect && secondRect == o->secondRect;
}

CFilterParams* CCropParams::Clone() const
{
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ unsharp mask

bool CUnsharpMaskParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CUnsharpMaskParams*>(other);
    // The radius is compared exactly, without tolerance, and a NaN radius would make the object
    // unequal even to itself. The develop settings are compared by address: two records with the
    // same content differ, and an edit inside one shared record is not seen here.
    return o && amount == o->amount && radius == o->radius && threshold == o->threshold && detail == o->detail
           && reserved1 == o->reserved1 && allowFastPath == o->allowFastPath && showMask == o->showMask
           && maskAmount == o->maskAmount && mask == o->mask && cropMask == o->cropMask && maskSize == o->maskSize
           && imageSize == o->imageSize && regionRect == o->regionRect && developParams == o->developParams
           && showDetailOverlay == o->showDetailOverlay && reserved2 == o->reserved2;
}

CFilterParams* CUnsharpMaskParams::Clone() const
{
    // The copy points at the same develop settings record as the original, so that record must
    // outlive both.
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ gamma

bool CGammaParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CGammaParams*>(other);
    // The sizes are compared before the loop, which then indexes both palettes with one counter.
    // Two empty palettes match when gamma does.
    if (!o || gamma != o->gamma || palette.size() != o->palette.size())
        return false;
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (!Equal4Bytes(&palette[i], &o->palette[i]))
            return false;
    return true;
}

CFilterParams* CGammaParams::Clone() const
{
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ waves

bool CWaveParams::WaveFieldsEqual(const CWaveParams& o) const
{
    // Takes the shared base and so cannot tell a ripple from radial waves; the callers settle the
    // class by their cast before they come here.
    return centerX == o.centerX && centerY == o.centerY && amplitude == o.amplitude && wavelength == o.wavelength
           && shading == o.shading && displaceX == o.displaceX && displaceY == o.displaceY
           && keepEdges == o.keepEdges && backgroundColor == o.backgroundColor;
}

bool CRippleParams::IsEqual(const CFilterParams* other) const
{
    // Ripple and radial waves are siblings, so the cast fails between them even when their nine
    // shared fields hold the same numbers.
    const auto* o = dynamic_cast<const CRippleParams*>(other);
    return o && WaveFieldsEqual(*o);
}

CFilterParams* CRippleParams::Clone() const
{
    return CloneFilterParams(*this);
}

CRadialWavesParams::CRadialWavesParams()
{
    // The base initialisers have already set 8 and 20 when this body runs; only these two defaults
    // are replaced, the other wave fields keep the base's.
    amplitude = 200;
    wavelength = 400;
}

bool CRadialWavesParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CRadialWavesParams*>(other);
    return o && WaveFieldsEqual(*o);
}

CFilterParams* CRadialWavesParams::Clone() const
{
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ rotation

bool CFreeAngleRotateParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CFreeAngleRotateParams*>(other);
    // Rectangles and sizes count even while useSourceFrame or useOutputRect is 0, so objects that
    // differ only in a switched-off frame still compare as different.
    return o && angle == o->angle && interpolation == o->interpolation && backgroundColor == o->backgroundColor
           && smoothEdges == o->smoothEdges && transparentBackground == o->transparentBackground
           && useSourceFrame == o->useSourceFrame && sourceRect == o->sourceRect && sourceSize == o->sourceSize
           && useOutputRect == o->useOutputRect && outputRect == o->outputRect
           && skipTransparentTaps == o->skipTransparentTaps;
}

CFilterParams* CFreeAngleRotateParams::Clone() const
{
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ distortion

CDistortionCorrectionParams::CDistortionCorrectionParams(const CDistortionCorrectionParams& o)
    : CFilterParams(o)
    , centerX(o.centerX)
    , centerY(o.centerY)
    , amount(o.amount)
    , distortionType(o.distortionType)
    , keepEdges(o.keepEdges)
    , transparentBackground(o.transparentBackground)
    , smoothEdges(o.smoothEdges)
    , backgroundColor(o.backgroundColor)
    , interpolation(o.interpolation)
    , scalePercent(o.scalePercent)
    , useSourceFrame(o.useSourceFrame)
    , sourceSize(o.sourceSize)
    , sourceRect(o.sourceRect)
    , useLensMap(o.useLensMap)
    , perChannelLensMap(o.perChannelLensMap)
    , redShift(o.redShift)
    , blueShift(o.blueShift)
    , defringeAmount(o.defringeAmount)
    , defringeRadius(o.defringeRadius)
    , defringeHue(o.defringeHue)
    , useChannelMultipliers(o.useChannelMultipliers)
    , channelMultipliers(o.channelMultipliers)
{
}

bool CDistortionCorrectionParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CDistortionCorrectionParams*>(other);
    // The lens object takes no part in the comparison. A clone, whose lensModel is empty,
    // therefore still equals its original, and equality says nothing about which lens model is
    // attached.
    return o && centerX == o->centerX && centerY == o->centerY && amount == o->amount
           && distortionType == o->distortionType && keepEdges == o->keepEdges
           && transparentBackground == o->transparentBackground && smoothEdges == o->smoothEdges
           && backgroundColor == o->backgroundColor && interpolation == o->interpolation
           && scalePercent == o->scalePercent && useSourceFrame == o->useSourceFrame && sourceSize == o->sourceSize
           && sourceRect == o->sourceRect && useLensMap == o->useLensMap
           && perChannelLensMap == o->perChannelLensMap && redShift == o->redShift && blueShift == o->blueShift
           && defringeAmount == o->defringeAmount && defringeRadius == o->defringeRadius
           && defringeHue == o->defringeHue && useChannelMultipliers == o->useChannelMultipliers
           && channelMultipliers == o->channelMultipliers;
}

CFilterParams* CDistortionCorrectionParams::Clone() const
{
    // Goes through the hand-written copy constructor, which must list each new field: one left out
    // would silently take its default in the clone.
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ perspective

bool CPerspectiveCorrectionParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CPerspectiveCorrectionParams*>(other);
    // Corners are compared in sequence: the same four points listed from another starting corner
    // count as different settings.
    return o && corners == o->corners && keepEdges == o->keepEdges
           && transparentBackground == o->transparentBackground && smoothEdges == o->smoothEdges
           && backgroundColor == o->backgroundColor && interpolation == o->interpolation
           && frameRect == o->frameRect && outputSize == o->outputSize && useFrames == o->useFrames
           && sourceRect == o->sourceRect && outputRect == o->outputRect && skipShapeCheck == o->skipShapeCheck
           && skipTransparentTaps == o->skipTransparentTaps;
}

CFilterParams* CPerspectiveCorrectionParams::Clone() const
{
    return CloneFilterParams(*this);
}

// ------------------------------------------------------------ resample and blur

bool CResampleParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CResampleParams*>(other);
    // The method is compared along with the area settings, so a change of areaFactor makes the
    // objects differ even when another method is selected.
    return o && width == o->width && height == o->height && method == o->method && areaFactor == o->areaFactor
           && areaOption == o->areaOption && allowVectorPath == o->allowVectorPath;
}

CFilterParams* CResampleParams::Clone() const
{
    return CloneFilterParams(*this);
}

bool CGaussianBlurParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CGaussianBlurParams*>(other);
    // Compares the radius as an exact float: 30.0 and 30.5 differ, however small the visible
    // effect.
    return o && radius == o->radius && alternateKernel == o->alternateKernel && normalizeEdges == o->normalizeEdges;
}

CFilterParams* CGaussianBlurParams::Clone() const
{
    return CloneFilterParams(*this);
}

} // namespace pimage
