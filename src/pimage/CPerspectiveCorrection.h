#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

#include <array>

namespace pimage {

// Warps an image so that its four corners (top-left, top-right,
// bottom-right, bottom-left) move to given points: a projective transform.
class CPerspectiveCorrection : public CTableFilter {
public:
    CPerspectiveCorrection() : CTableFilter("CPerspectiveCorrection") {}
    bool HandlesAlpha(const CFilterParams*) const override { return true; }
    // The body of Run over the normalised corners: 1 done, 0 for another
    // depth or a stop.
    int WarpPerspective(CDIB& output, const CDIB& source, const CPerspectiveCorrectionParams& params) const;
    // The angle check of the quadrilateral; false for a shape to refuse.
    static bool AcceptsShape(const std::array<double, 4>& x, const std::array<double, 4>& y);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;

private:
    std::array<double, 4> nx_{};
    std::array<double, 4> ny_{};
};

// The square-to-quadrilateral map of normalised corners (y measured up).
struct PerspectiveMap {
    double a, b, c, d, e, f, g, h;
    std::array<double, 9> adjugate;
    static PerspectiveMap FromCorners(const std::array<double, 4>& x, const std::array<double, 4>& y);
    void Forward(double u, double v, double* X, double* Y) const;
    void Backward(double X, double Y, double* u, double* v) const;
};

void MapPointsByPerspective(SIZE size, const POINT corners[4], POINT* points, int count);
void UnmapPointsByPerspective(SIZE size, const POINT corners[4], POINT* points, int count);
void MapDoublePointsByPerspective(SIZE size, const double cornerX[4], const double cornerY[4], double* x, double* y,
                                  int count);

} // namespace pimage
