#pragma once

#include "develop/dng/RawRecords.h"
#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

namespace develop {

using pimage::CDNGLensCorrectionParams;
using pimage::RectilinearWarpParams;

// The evaluation of a rectilinear lens warp as the DNG format's
// WarpRectilinear opcode defines it, on the parameters' representation:
// planes, optical centre (center[0] the vertical, center[1] the horizontal
// fraction of the picture), kr0..kr3 and kt0, kt1 per plane.
bool IsWarpIdentity(const RectilinearWarpParams& warp);
bool IsRadialIdentity(const RectilinearWarpParams& warp);
bool IsTangentialZero(const RectilinearWarpParams& warp);
// kr0 + s (kr1 + s (kr2 + s kr3)) at squared radius s.
double WarpRadialRatio(const RectilinearWarpParams& warp, int plane, double s);
// (kt1 (s + 2 dx²) + 2 kt0 dx dy, kt0 (s + 2 dy²) + 2 kt1 dx dy).
void WarpTangentialOffset(const RectilinearWarpParams& warp, int plane, double s, double dx, double dy, double* tx,
                          double* ty);
// The warp a raw file's opcode list gives, in the filter's representation;
// planes held to 0..4.
RectilinearWarpParams ToRectilinearWarpParams(const DngWarpRectilinear& warp);

// Corrects lens distortion and colour fringes: every pixel is fetched from
// where the warp puts it, red, green and blue each from its own plane's
// position, by bicubic sampling.  regionRect places the source in the full
// picture (top-down), wholeSize is the full picture's size (0: the source's).
class CDNGLensCorrection : public pimage::CImageFilter {
public:
    CDNGLensCorrection();
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return false; }

    // False for an empty image, an unsupported depth, a stop, or a
    // destination that is not the source's size and depth.
    bool ApplyRectilinearWarp(const pimage::CDIBRef& destination, const pimage::CDIBRef& source,
                              const CDNGLensCorrectionParams& params);
    // The part of the full picture (top-down) that a destination rectangle
    // reads, with a margin of 5 pixels, held to the picture.
    pimage::RECT CalcSourceRect(const pimage::RECT& destination, const CDNGLensCorrectionParams& params) const;

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

} // namespace develop
