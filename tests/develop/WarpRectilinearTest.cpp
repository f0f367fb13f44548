/*
 * Compares WarpRectilinearMap with a direct evaluation of the DNG warp formula. For four
 * coefficient sets, each with one and with three planes, the test fills a DngWarpRectilinear,
 * builds the map over a 600 x 400 pixel area and maps a grid of points both ways. The two results
 * must agree within 1e-9.
 */
#include "develop/dng/WarpRectilinear.h"

#include <gtest/gtest.h>

#include <cmath>

using develop::DngWarpRectilinear;
using develop::WarpRectilinearMap;

namespace {

// The formula as the DNG format defines it, term by term.
void dngFormula(const double kr[4], double kt0, double kt1, double cx, double cy, double m, double x, double y,
                double* ox, double* oy)
{
    // Offsets are divided by m, so r is 1 at the corner farthest from the centre. At the centre
    // itself r is 0 and the point maps to itself whatever the coefficients.
    const double dx = (x - cx) / m, dy = (y - cy) / m;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double f = kr[0] + kr[1] * std::pow(r, 2) + kr[2] * std::pow(r, 4) + kr[3] * std::pow(r, 6);
    const double dxr = f * dx, dyr = f * dy;
    const double dxt = kt0 * (2 * dx * dy) + kt1 * (std::pow(r, 2) + 2 * dx * dx);
    const double dyt = kt1 * (2 * dx * dy) + kt0 * (std::pow(r, 2) + 2 * dy * dy);
    *ox = cx + m * (dxr + dxt);
    *oy = cy + m * (dyr + dyt);
}

} // namespace

TEST(WarpRectilinear, MapsAsTheDngFormulaForSeveralTermSetsAndPlaneLayouts)
{
    struct Terms {
        double kr[4], kt0, kt1, cx, cy;
    };
    const Terms sets[] = {{{1, 0, 0, 0}, 0, 0, 0.5, 0.5},
                          {{1.0, -0.05, 0.01, -0.002}, 0, 0, 0.5, 0.5},
                          {{0.98, 0.03, 0, 0}, 0.001, -0.002, 0.45, 0.55},
                          {{1.01, -0.1, 0.05, 0.01}, -0.003, 0.004, 0.3, 0.7}};
    const double x0 = 0, y0 = 0, x1 = 599, y1 = 399;
    for (int planes : {1, 3}) {
        for (const Terms& t : sets) {
            DngWarpRectilinear w;
            w.Planes = planes;
            // Planes get different terms, the radial ones scaled by 1, 1.01 and 1.02 and the
            // second tangential one by 1, 2 and 3, so a map that takes another plane's terms is
            // noticed.
            for (int k = 0; k < planes; ++k) {
                for (int j = 0; j < 4; ++j)
                    w.Radial[k][j] = t.kr[j] * (1 + 0.01 * k);
                w.Tangential[k][0] = t.kt0;
                w.Tangential[k][1] = t.kt1 * (k + 1);
            }
            w.CenterX = t.cx;
            w.CenterY = t.cy;
            const WarpRectilinearMap map(w, x0, y0, x1, y1);
            const double cx = x0 + t.cx * (x1 - x0), cy = y0 + t.cy * (y1 - y0);
            // For the centre (0.3, 0.7) this is hypot(419.3, 279.3), about 503.8.
            const double m = std::hypot(std::max(cx - x0, x1 - cx), std::max(cy - y0, y1 - cy));
            for (int plane = 0; plane < 3; ++plane) {
                // With a single set of terms, planes 1 and 2 use those of plane 0.
                const int k = plane < planes ? plane : 0;
                double kr[4];
                for (int j = 0; j < 4; ++j)
                    kr[j] = t.kr[j] * (1 + 0.01 * k);
                for (double x : {0.0, 17.5, 300.0, 599.0})
                    for (double y : {0.0, 123.0, 399.0}) {
                        double ex, ey, ox, oy;
                        dngFormula(kr, t.kt0, t.kt1 * (k + 1), cx, cy, m, x, y, &ex, &ey);
                        map.Map(plane, x, y, &ox, &oy);
                        EXPECT_NEAR(ox, ex, 1e-9) << planes << " " << plane << " " << x << "," << y;
                        EXPECT_NEAR(oy, ey, 1e-9) << planes << " " << plane << " " << x << "," << y;
                    }
            }
        }
    }
}
