#pragma once

#include "outside/VorcapInterface.h"

namespace vorcap {

// Lists, in order, up to 30 video encoders that take 32-bit BGRA frames and
// that an AVI file can hold (those with an AVI codec tag, "VIFP" left out):
// their descriptions and FOURCCs.
// Entries past the listed ones keep their values. Returns the count.
int FillCompressorList(VorcapCompressorList* list);

} // namespace vorcap
