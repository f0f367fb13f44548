#pragma once

#include "develop/filters/DemosaicSteps.h"
#include "pimage/CDIB.h"
#include "pimage/DevelopFilterParams.h"

#include <cstdint>

namespace develop {

// The demosaic of a mosaic whose sensor rows are each stored binY times
// (and of one with a column step binX above 1).  The duplicated rows are
// dropped; the reduced mosaic is demosaiced in at most two bands at once
// (the calling thread's and one worker's) on the same rows, after a strip
// of rows around the split has been demosaiced on its own copy, whose
// middle then replaces the rows the bands cannot finish at their edges.
// Every demosaiced row goes back into all the rows of its group; rows past
// the last whole group stay as they were.
//
// The bands run their own variant of the demosaic chain: a fourth colour
// counts as green (it is balanced, gives its sample as the pixel's green
// and is filled like a green), the medians are exact and written back in
// place, and the channels are rebuilt from the filtered differences in a
// stage of their own.  Stages are plain row loops that report every row,
// except the two balance stages, which run on the OpenMP team.
class CDemosaikDuplicateRows {
public:
    // Reduced heights below this run as one band.
    static constexpr int kMinimumSplitRows = 161;

    // The demosaiced picture: the source itself, changed in place, when the
    // parameters allow inPlace, else a new image.  Empty on a failure or a
    // stop (which reaches the worker band too); an in-place source whose
    // rows are not dropped may then be changed in the rows already done.
    // `bands` 1 forces one band.
    static pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CDemosaikParams& params, int bands = 2);

    // The median stage on rows first .. end - 1 of a band of a plane of
    // (d0, d2) pairs `width` wide: in row order, each pair of the band's
    // inner rows and columns replaced by the exact medians of its size x
    // size window (3 or 5) as it stands then, the pairs already done
    // included.
    static void MedianInPlace(std::int32_t* pairs, int width, int first, int end, int size);

private:
    CDemosaikDuplicateRows(std::uint16_t* const* rows, int width, int height, std::uint32_t pattern,
                           const pimage::CDemosaikParams& params, std::int32_t* pairs);
    // The chain on rows first .. end - 1; true when it ran to its end.
    bool demosaik(int first, int end);

    bool balance(bool inverse, int offset);
    template <typename RowFn>
    bool eachRow(int first, int end, int offset, int reportShift, RowFn&& fn);
    bool reportRow(int row, int offset) const;
    template <typename Wanted, typename Fn>
    void eachColumn(int row, Wanted&& wanted, Fn&& fn) const;
    void interpolateGreen(int row);
    void interpolateRedAtBlueBlueAtRed(int row);
    void interpolateRedAndBlueAtGreen(int row);
    void enhanceGreen(int row);
    void recombine(int row);
    void interpolateBorder(int row);

    std::uint16_t* pixel(int row, int column) const { return rows_[row] + 4 * column; }
    // The colours of the neighbours beside, above and below the pixels of
    // one column parity of a row: those beside share one, as do those
    // above and those below.
    struct Neighbours {
        int side, above, below;
    };
    Neighbours neighbours(int row, int column) const
    {
        return {fc(row, column + 1), fc(row - 1, column), fc(row + 1, column)};
    }
    demosaic_steps::Cross cross(int r, int c, int f, const Neighbours& n) const
    {
        return {pixel(r, c)[f],         pixel(r, c - 1)[n.side], pixel(r, c + 1)[n.side], pixel(r - 1, c)[n.above],
                pixel(r + 1, c)[n.below], pixel(r, c - 2)[f],    pixel(r, c + 2)[f],      pixel(r - 2, c)[f],
                pixel(r + 2, c)[f]};
    }
    std::int32_t* pair(int row, int column) const
    {
        return pairs_ + 2 * (std::size_t(row) * std::size_t(width_) + std::size_t(column));
    }
    int fc(int row, int column) const;

    std::uint16_t* const* rows_;
    int width_;
    int height_;
    int top_ = 0;
    int bottom_ = 0;
    std::uint32_t pattern_;
    const pimage::CDemosaikParams& params_;
    std::int32_t* pairs_;
    double total_ = 1;
    float scale_[4] = {1, 1, 1, 1};
    float inverse_[4] = {1, 1, 1, 1};
};

} // namespace develop
