#pragma once

#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"

namespace pimage {

// The image core's entry points for scaling, quarter turns and mirrors.
// Each gives a new image, or an empty one on any failure, refused argument or
// stop request of the progress callback (zero stops).

// mode 2 resamples (method as CResampleParams), 3 takes the nearest source
// row and column, 0 and 1 reduce by area (8-bit grey for a grey source,
// 24-bit otherwise; 32- and 64-bit sources are resampled in their own depth,
// which keeps their alpha).  A target larger than the source on either side
// always resamples.
CDIBRef ResizeDIB(const CDIBRef& image, int width, int height, int mode, FilterProgressCallback progress,
                  void* context, int method, int simd);
CDIBRef ResampleDIB(const CDIBRef& image, int width, int height, int method);
// angle in degrees, a multiple of 90 from -360 on.
CDIBRef RotateDIB(const CDIBRef& image, int angle, FilterProgressCallback progress, void* context, double start,
                  double end);
CDIBRef FlipDIB(const CDIBRef& image, bool leftRight, bool topBottom, FilterProgressCallback progress, void* context,
                double start, double end);

} // namespace pimage
