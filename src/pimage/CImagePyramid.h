#pragma once

#include "pimage/CFilterParams.h"

#include <vector>

namespace pimage {

// A Laplacian pyramid of a single-channel 8- or 16-bit image: level 0 is full
// size, each further level half the size (rounded up).  After Build every
// level but the top holds detail centred on z (127 or 32767), the top the
// reduced image.
class CImagePyramid {
public:
    CImagePyramid() = default;
    CImagePyramid(const CImagePyramid&) = delete;
    CImagePyramid& operator=(const CImagePyramid&) = delete;

    // Level 0 shares the image's pixels (they become the finest detail).
    // False for other depths, levels <= 0, an image too small to reduce, or
    // a stop; the pyramid is then empty.
    bool Build(const CDIBRef& image, int levels, FilterProgressCallback progress, void* context, double start,
               double end);
    void Free();
    // Adds the expanded top level into the level below and drops the top;
    // the new top, or empty when there is one level or fewer or on a stop.
    CDIBRef CollapseTop(FilterProgressCallback progress, void* context, double start, double end);
    bool SetLevel(int index, const CDIBRef& image);
    int Count() const { return int(levels_.size()); }
    CDIBRef Level(int index) const;

    // The filters of the pyramid, on 8- or 16-bit single-channel images.
    static CDIBRef Reduce(const CDIBRef& image, FilterProgressCallback progress = nullptr, void* context = nullptr,
                          double start = 0.0, double end = 1.0);
    // The value coarse level `coarse` gives fine sample (y, x): centred on 0.
    static int Expand(const CDIB& coarse, int y, int x);

private:
    std::vector<CDIBRef> levels_;
};

} // namespace pimage
