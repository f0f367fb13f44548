#pragma once

#include "develop/filters/DemosaicSteps.h"
#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"
#include "platform/UninitialisedAllocator.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace develop {

// Set on a source that the demosaic changed in place (inPlace parameters)
// and then left unfinished after a stop: its rows are no longer a mosaic,
// so a caller must not run the filter on it again.
constexpr int kDemosaicIncompleteFlag = 0x40000000;

// Set by the develop engine on an image its demosaic stage produced; the
// 6 x 6 road returns such an image unchanged.
constexpr int kDemosaicedFlag = 0x20;

// Comparators (the first place gets the smaller value) that bring the 12th
// and 13th smallest of 25 values to places 11 and 12.
const std::vector<std::pair<int, int>>& MedianNetwork25();

// Where the 5 x 5 median's running histogram comes to rest for a window
// whose 12th and 13th smallest values are v12 and v13, having rested at
// previous for the window before (or below every value at a row's start).
inline int SettledMedian(int v12, int v13, int previous)
{
    return v12 == v13 ? v13 : std::clamp(previous, v12 + 1, v13);
}

// Turns a colour-filter mosaic held in a 64-bit image (each pixel's one
// sample in the channel of its colour) into a full-colour image.  The
// parameters' method holds the 2 x 2 pattern word, variant the quality.
// Without inPlace the filter works on a copy, so a stop never leaves the
// caller's mosaic half demosaiced.
class CDemosaik : public pimage::CImageFilter {
public:
    CDemosaik();
    ~CDemosaik() override;

    int GetFilterType() const override { return 25; }
    int GetNameStringID() const override { return 8148; }
    bool CanUseOpenCL(const pimage::CFilterParams* params) const override;

    // Colour of pixel (row, column), rows in stored order.
    static int ColorAt(std::uint32_t pattern, int row, int column)
    {
        return int((pattern >> ((((row << 1) & 14) + (column & 1)) << 1)) & 3);
    }
    // The pattern code of the 6 x 6 mosaic.
    static constexpr std::uint32_t kPattern6x6 = 9;

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
    pimage::CDIBRef RunOpenCL(const pimage::CDIBRef& source, const pimage::CFilterParams* params,
                              bool* fallBack) override;

private:
    bool runChain(bool quick, int medianSize);
    bool demosaicPattern6x6(bool alreadyDemosaiced);
    template <typename RowFn>
    bool runStage(int first, int end, double from, double to, RowFn&& fn);

    void setUpGains();
    bool colorBalance();
    bool inverseColorBalance();
    std::uint16_t* pixel(int row, int column) const { return rows_[std::size_t(row)] + 4 * column; }

    // The difference planes hold a ring of rows, as many as one band's
    // stages have in use at once; rows[r] is row r's place.  The green
    // stage writes every entry of a row before any stage reads one.
    struct Plane {
        std::vector<std::int32_t, platform::UninitialisedAllocator<std::int32_t>> ring;
        std::vector<std::int32_t*> rows;
    };
    // What one band of the chain works on: the picture's rows it owns, its
    // own copies of the rows beyond its edges that its stages reach, and its
    // own difference planes.  rows_[r] is null for rows it never reaches.
    struct Band {
        int width_ = 0;
        int height_ = 0;
        int top_ = 0;
        int bottom_ = 0;
        std::uint32_t pattern_ = 0;
        // A Bayer layout on a processor with the wide row steps.
        bool wide_ = false;
        std::vector<std::uint16_t*> rows_;
        Plane d0_;
        Plane d2_;

        void interpolateGreen(int row);
        void interpolateRedAtBlueBlueAtRed(int row);
        void interpolateRedAndBlueAtGreen(int row);
        void enhanceGreen(int row);
        void median3(int row);
        void median5(int row);
        void interpolateBorder(int row);
        // Where the per-sample code takes over from a wide step that writes
        // green at colour f in the row.
        using GreenStep = int (*)(std::uint16_t* const*, int, int, int, std::int32_t*);
        int wideGreens(GreenStep step, int row, int c, int f);

        std::uint16_t* pixel(int row, int column) const { return rows_[std::size_t(row)] + 4 * column; }
        using Cross = demosaic_steps::Cross;
        Cross cross(int row, int column, int f) const
        {
            const int r = row, c = column;
            return {pixel(r, c)[f],         pixel(r, c - 1)[fc(r, c - 1)], pixel(r, c + 1)[fc(r, c + 1)],
                    pixel(r - 1, c)[fc(r - 1, c)], pixel(r + 1, c)[fc(r + 1, c)], pixel(r, c - 2)[f],
                    pixel(r, c + 2)[f],     pixel(r - 2, c)[f],            pixel(r + 2, c)[f]};
        }
        int fc(int row, int column) const { return ColorAt(pattern_, row, column); }
        static std::int32_t& plane(const Plane& d, int row, int column)
        {
            return d.rows[std::size_t(row)][column];
        }
    };

    int width_ = 0;
    int height_ = 0;
    int top_ = 0;
    int bottom_ = 0;
    pimage::CDIBRef working_;
    std::vector<std::uint16_t*> rows_;
    // Threads the chain's bands may run on: one unless the stages' rows
    // read nothing their own stage writes.
    int bandWorkers_ = 1;
    std::uint32_t pattern_ = 0;
    const pimage::CDemosaikParams* params_ = nullptr;
    float scale_[4] = {1, 1, 1, 1};
    float inverse_[4] = {1, 1, 1, 1};
};

} // namespace develop
