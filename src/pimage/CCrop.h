#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/ClassicFilterParams.h"

namespace pimage {

// Cuts cropRect (rows counted from the top of the picture) out of an image
// into a new image of the rectangle's size, keeping format and palette.
class CCrop : public CImageFilter {
public:
    CCrop();
    int GetFilterType() const override { return 55; }
    int GetNameStringID() const override { return 8206; }
    bool HandlesAlpha(const CFilterParams*) const override { return true; }

    // The copy of the rectangle into an output of its size; false for a
    // rectangle outside the source or an empty one, and on a stop.
    static bool CopyRect(const CDIB& source, CDIB& output, const RECT& rect, const CFilterParams* params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Clamps a selection to the full-size image, carries a visible rectangle
// over into offsets within a smaller image and gives the start column and
// start row (stored order) of the region to work on, with the ratio of the
// full-size image to the reference width.  Outputs a step does not reach keep
// what the caller put there.
struct FilterRegionOfInterest {
    RECT visibleRect;
    RECT regionRect;
    SIZE sizeA;
    SIZE sizeB;
    int referenceWidth = 0;
    SIZE fullSize;
    bool useSelection = false;
    int originX = 0;
    int originY = 0;
};
struct FilterRegionResult {
    RECT outRect;
    int endX = 0;
    int endY = 0;
    int offsetX = 0;
    int offsetY = 0;
    int startRow = 0;
    int startColumn = 0;
    double ratio = 1.0;
};
void CalcFilterRegionOfInterest(const RECT& selection, const FilterRegionOfInterest& in, FilterRegionResult* out);

} // namespace pimage
