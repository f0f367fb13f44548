#pragma once

#include "pimage/CDIB.h"

namespace KerboVE {
class KerboVEMediaSample;
}

// An engine picture (8-bit grey, 24 or 32 bits) as an image of the same
// size and depth, rows in the image's bottom-first order whatever order
// the sample keeps.  0, with the out image emptied, for a null sample, a
// sound block, a size that is not positive, or rows the buffer does not
// hold.
int LoadImageAsDib(const KerboVE::KerboVEMediaSample* sample, pimage::CDIBRef* out);
