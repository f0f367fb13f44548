#pragma once

#include "pimage/CDIB.h"

namespace pimage {

// Image fit for the image loader: the source brought to width x height in a
// new image; the source is never changed.  8-bit grey that shrinks on both
// axes stays grey (unless forceColour), BGRA 32-bit is resampled, every other
// format becomes 24-bit (box reduction where it shrinks, resampling where it
// grows).  All return 1 on success, 0 on failure.
int ScaleDIB(const CDIBRef& source, CDIBRef& target, int width, int height, int forceColour);
int ScaleDIBToTarget(const CDIBRef& source, CDIBRef& target);
int ResampleDIBToTarget(const CDIBRef& source, CDIBRef& target);

// Box reducers (neither axis may grow): every output pixel is the mean of
// the largest power-of-two square block (8, 4, 2 or 1) that fits its area,
// anchored at the area's first column and row.
int BoxReduceDIBTo24(const CDIBRef& source, const CDIBRef& target);
int BoxReduceDIB64To24(const CDIBRef& source, const CDIBRef& target);
int BoxReduceGreyDIB8(const CDIBRef& source, const CDIBRef& target);

// Deals S source indexes to D outputs (D <= S): entry k is the count of
// output k; the table has D + 1 entries, the last a spill slot.
std::vector<int> DealBoxCounts(int source, int target);

} // namespace pimage
