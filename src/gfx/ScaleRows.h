#pragma once

#include "gfx/Bitmap.h"

#include <cstdint>
#include <vector>

namespace gfx {

// A row of source samples for one output position.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // count per output, packed with a fixed width
    int width = 0;
};

// The scale effect's resampling of a w x h surface to ow x oh in its two
// steps, so that a caller can run them inside row loops of its own: the
// row step of each source row into a plane (any rows in any order, each
// once), then the column step of each output row, which reads the plane's
// rows from firstRow(y) for rowCount(y) rows.  The plane is the calling
// thread's scratch plane `slot`.
class ScaleRows {
public:
    ScaleRows(int w, int h, int ow, int oh, float sx, float sy, std::uint32_t mode, int slot);
    int firstRow(int y) const { return ty_.first[std::size_t(y)]; }
    int rowCount(int y) const { return ty_.count[std::size_t(y)]; }
    // Source row y (w pixels, loaded) into the plane.
    void rowStep(int y, const F4* row) const;
    // Output row y (ow pixels), held to the premultiplied range.
    void columnRow(int y, F4* out) const;

private:
    int ow_;
    Taps tx_, ty_;
    std::vector<F4>* plane_;
};

} // namespace gfx
