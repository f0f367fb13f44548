#pragma once

#include "develop/dng/RawRecords.h"

namespace develop {

// The rectilinear lens warp evaluated as the DNG opcode defines it: for an
// output pixel (x, y) of a picture spanning (x0, y0)..(x1, y1), the source
// position to sample in a plane.  A warp with fewer planes than asked uses
// its first plane for the others.
struct WarpRectilinearMap {
    WarpRectilinearMap(const DngWarpRectilinear& warp, double x0, double y0, double x1, double y1);
    void Map(int plane, double x, double y, double* sourceX, double* sourceY) const;

    DngWarpRectilinear warp;
    double centreX, centreY; // in pixels
    double maxDistance;      // from the centre to the farthest corner
};

} // namespace develop
