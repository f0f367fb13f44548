/*
 * Turns a lens warp into a function from output pixel to source position: the constructor fixes
 * the centre and the normalising radius from the picture's bounds, and Map evaluates the radial
 * polynomial and the tangential terms in those units.
 */
#include "develop/dng/WarpRectilinear.h"

#include <algorithm>
#include <cmath>

namespace develop {

WarpRectilinearMap::WarpRectilinearMap(const DngWarpRectilinear& w, double x0, double y0, double x1, double y1)
    : warp(w)
{
    centreX = x0 + w.CenterX * (x1 - x0);
    centreY = y0 + w.CenterY * (y1 - y0);
    const double dx = std::max(std::abs(x0 - centreX), std::abs(x1 - centreX));
    const double dy = std::max(std::abs(y0 - centreY), std::abs(y1 - centreY));
    // Map divides by this, so the farthest corner lies at radius 1, where the radial factor is
    // simply kr0 + kr1 + kr2 + kr3.
    maxDistance = std::sqrt(dx * dx + dy * dy);
}

void WarpRectilinearMap::Map(int plane, double x, double y, double* sourceX, double* sourceY) const
{
    // A picture of zero size would otherwise divide by zero.
    if (warp.Planes <= 0 || maxDistance <= 0) {
        *sourceX = x;
        *sourceY = y;
        return;
    }
    const int k = plane >= 0 && plane < warp.Planes ? plane : 0;
    const double* kr = warp.Radial[k];
    const double kt0 = warp.Tangential[k][0], kt1 = warp.Tangential[k][1];
    const double dx = (x - centreX) / maxDistance, dy = (y - centreY) / maxDistance;
    const double r2 = dx * dx + dy * dy;
    const double f = kr[0] + r2 * (kr[1] + r2 * (kr[2] + r2 * kr[3]));
    const double tx = kt0 * 2 * dx * dy + kt1 * (r2 + 2 * dx * dx);
    const double ty = kt1 * 2 * dx * dy + kt0 * (r2 + 2 * dy * dy);
    *sourceX = centreX + maxDistance * (f * dx + tx);
    *sourceY = centreY + maxDistance * (f * dy + ty);
}

} // namespace develop
