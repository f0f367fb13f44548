#pragma once

#include "develop/dng/RawRecords.h"
#include "pimage/CDIB.h"

namespace develop {

class CDevelopProcessor;

// A camera mosaic at half its size, as a picture marked demosaiced: each
// 2 x 2 cell of stored rows becomes one pixel of the means of its colours
// when every cell holds them all; another layout (the 6 x 6 one) is
// demosaiced whole by the processor and halved by 2 x 2 means.  An odd last
// row or column is left out.  Empty for a source that is not a 64-bit
// mosaic or too small, or when the demosaic fails.
pimage::CDIBRef HalveMosaic(const pimage::CDIBRef& raw, const RawSensorInfo& info, CDevelopProcessor* processor);

} // namespace develop
