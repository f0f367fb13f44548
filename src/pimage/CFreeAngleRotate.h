#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

namespace pimage {

// Turns an image about its centre by any angle into its bounding box; the
// corners the picture does not cover take the background colour.
class CFreeAngleRotate : public CTableFilter {
public:
    CFreeAngleRotate() : CTableFilter("CFreeAngleRotate") {}
    QSize GetOutputSize(const CDIBRef& source, const CFilterParams* params) const override;
    bool HandlesAlpha(const CFilterParams*) const override { return true; }
    // The body of Run: 1 done, 0 for another depth or a stop.
    static int RotateImage(CDIB& output, const CDIB& source, const CFreeAngleRotateParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// The size of the turned picture (angle in degrees, one turn folded).
SIZE GetRotatedBoundingSize(SIZE size, double angle);
// Moves top-down points where Run puts their pixels.
void MapPointsByRotation(SIZE size, double angle, POINT* points, int count);

// The background pixel of a geometric filter, by depth: 8-bit grey, B G R,
// B G R A, or 16-bit R G B A (colour x 256); alpha 0 when transparent.
struct BackgroundFill {
    std::uint8_t grey = 0;
    std::uint8_t bgra[4] = {};
    std::uint16_t rgba64[4] = {};
    std::uint32_t packed32 = 0;
    std::uint64_t packed64 = 0;
};
BackgroundFill MakeBackgroundFill(COLORREF colour, bool transparent);
void WriteBackground(std::uint8_t* pixel, int bits, const BackgroundFill& fill);
// The same into count pixels in a row.
void FillBackground(std::uint8_t* pixels, int count, int bits, const BackgroundFill& fill);

} // namespace pimage
