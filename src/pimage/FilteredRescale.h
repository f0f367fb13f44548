#pragma once

#include "pimage/CFilterParams.h"

namespace pimage {

// The resampler's methods.  0 to 6 pick the kernel of the filtered rescale;
// every value it does not know means Lanczos3.
enum ResampleMethod : int {
    Box = 0,
    Triangle = 1,
    Hermite = 2,
    Bell = 3,
    BSpline = 4,
    Lanczos3 = 5,
    Mitchell = 6,
    Area = 7,
    NearestGrey = 8,
    HighQualityCubic = 9,
};

// A resampling kernel, evaluated in double precision, and its half-width.
struct ResampleKernel {
    double (*weight)(double x);
    double support;
};
ResampleKernel ResampleKernelFor(int method);

// Separable rescale of the source into the destination with the method's
// kernel, in 1/65536 fixed-point weights: along the rows first, then down
// the columns, each destination row a weighted sum of whole rows.  With
// params->destination set, only its rows bandFirstRow .. bandEndRow - 1 are
// written.  Progress goes to the callback as percentages of [start, end];
// false on a refused layout, a failed allocation or a cancel.
bool FilteredRescale(int method, const CDIB& source, CDIB& destination, const CFilterParams& params,
                     FilterProgressCallback callback, void* context, double progressStart, double progressEnd,
                     bool floatFor64);

} // namespace pimage
