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

// A bottom-up engine picture (8-bit grey or 32 bits) whose rows lie as an
// image's, as an image that shows them in place: it holds a reference of
// its own to the sample, so the rows live as long as it does (and may be
// let go of on any thread, after the engine has moved on).  Empty where
// they do not lie so (top-down, 24 bits, a stride of its own, a short
// buffer): copy those with LoadImageAsDib.  With tellOpaque the image says
// it is opaque when the sample does; else, as a copy, nothing of its alpha.
pimage::CDIBRef BorrowSampleRows(KerboVE::KerboVEMediaSample* sample, bool tellOpaque = false);
// The sample whose rows an image of BorrowSampleRows shows (held as long as
// the image is), or null for any other image.
const KerboVE::KerboVEMediaSample* SampleOfBorrowedRows(const pimage::CDIBRef& picture);

// Copies `bytes` of every row of an engine picture into the image's row of
// the same number (as CDIB::GetRow counts them), unchanged; a negative
// `pitch` walks the picture upwards from `first`.  A row the image lacks is
// skipped, a missing picture clears the bytes to 0, and 0 bytes leave the
// image alone.  The rows run in parallel on the render layer's pool.
void CopyFrameRowsToImage(int bytes, const pimage::CDIBRef& image, const std::uint8_t* first, int pitch);
