#pragma once

#include "pimage/CFilterParams.h"

#include <functional>
#include <vector>

namespace pimage {

// The source samples and weights of one output sample along one axis.
struct FilterTap {
    int first = 0;
    std::vector<float> weights; // for source indices first, first + 1, ...
};

// Taps along an axis of inSize samples for outSize outputs.  kernel(o) gives
// the raw (index, weight) pairs of output o; indices outside the axis are
// either dropped with the rest renormalised (renormalise) or clamped to the
// edge sample (the edge repeated).
using RawTaps = std::vector<std::pair<int, float>>;
std::vector<FilterTap> MakeFilterTaps(int outSize, int inSize, bool renormalise,
                                      const std::function<RawTaps(int)>& kernel);

// Runs a separable filter (rows first, then columns) over an image of
// PixelFormat 40, 296, 48, 72 or 80 into a new image of columns.size() x
// rows.size() in the same format.  Progress goes to the parameters' callback
// as a percentage of their range; empty on failure or a stop.
CDIBRef ApplySeparableFilter(const CDIBRef& source, const std::vector<FilterTap>& columns,
                             const std::vector<FilterTap>& rows, const CFilterParams* progress);

} // namespace pimage
