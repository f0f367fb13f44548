#pragma once

#include "pimage/CDIB.h"

#include <cstdint>

namespace KerboVE {
class KerboVEMediaSample;
}

// An engine picture (8-bit grey, 24 or 32 bits) as an image of the same
// size and depth, rows in the image's bottom-first order whatever order
// the sample keeps.  0, with the out image emptied, for a null sample, a
// sound block, a size that is not positive, or rows the buffer does not
// hold.
int LoadImageAsDib(const KerboVE::KerboVEMediaSample* sample, pimage::CDIBRef* out);

// Copies `bytes` of every row of an engine picture into the image's row of
// the same number (as CDIB::GetRow counts them), unchanged; a negative
// `pitch` walks the picture upwards from `first`.  A row the image lacks is
// skipped, a missing picture clears the bytes to 0, and 0 bytes leave the
// image alone.  The rows run in parallel on the render layer's pool.
void CopyFrameRowsToImage(int bytes, const pimage::CDIBRef& image, const std::uint8_t* first, int pitch);
