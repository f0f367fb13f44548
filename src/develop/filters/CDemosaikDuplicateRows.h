#pragma once

#include "pimage/CDIB.h"
#include "pimage/DevelopFilterParams.h"

namespace develop {

// The demosaic of a mosaic whose sensor rows are each stored binY times
// (and of one with a column step binX above 1): the duplicated rows are
// dropped, the reduced mosaic is demosaiced in at most two bands at once -
// the calling thread's and one worker's, each on its own copy of its rows
// and of 16 more on either side, so that neither reads what the other
// writes and the rows at the split come out as in one band - and every
// demosaiced row is written back into all the rows of its group.  Rows past
// the last whole group stay as they were.
class CDemosaikDuplicateRows {
public:
    // Reduced heights below this run as one band.
    static constexpr int kMinimumSplitRows = 161;

    // The demosaiced picture, the source's size; empty on a failure or a
    // stop (which reaches the worker band too).  `bands` 1 forces one band.
    static pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CDemosaikParams& params, int bands = 2);
};

} // namespace develop
