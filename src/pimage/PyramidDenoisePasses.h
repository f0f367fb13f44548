#pragma once

#include "pimage/CFilterParams.h"

#include <cstdint>

namespace pimage {

// The single-channel passes of the pyramid noise removal on 8- or 16-bit
// images of one size (source and destination different images).  Weights
// are held to 0 .. 1.  False when the callback asks to stop.
bool HybridMedianBlend5x5(const CDIB& source, CDIB& destination, double weight, FilterProgressCallback callback,
                          void* context, double start, double end);
// Quadratic coring of a detail level in place (threshold in 8-bit units).
void CoreDetailLevel(CDIB& level, double threshold, double weight);
// Range-weighted (Cauchy) mean over a disc, blended with the source by amount.
bool SmoothRangeWeighted(const CDIB& source, CDIB& destination, double amount, double rangeScale, int radius,
                         int centreMask, FilterProgressCallback callback, void* context, double start, double end);

} // namespace pimage
