#pragma once

#include "gfx/Bitmap.h"

#include <cstddef>
#include <vector>

namespace gfx {

// acc[i] += from[t][i] x weight[t] for the taps t in order, for every i.
void accumulateTaps(float* acc, const float* const* from, const float* weight, std::size_t taps, std::size_t n);

// A premultiplied pixel held to its range: alpha to 0..1, each channel to
// 0..alpha.
inline F4 clampPremultiplied(F4 p)
{
    p.a = std::clamp(p.a, 0.0f, 1.0f);
    p.r = std::clamp(p.r, 0.0f, p.a);
    p.g = std::clamp(p.g, 0.0f, p.a);
    p.b = std::clamp(p.b, 0.0f, p.a);
    return p;
}

// clampPremultiplied() of n pixels in place, eight lanes at a time where
// the processor has AVX2: the same comparisons in the same order, so the
// same numbers (NaN included).
void clampPremultipliedRow(F4* p, int n);

// The normalised taps of a Gaussian, radius ceil(3 sigma) (at least 1).
std::vector<float> gaussianKernel(float sigma, int* radius);

// A plane of n pixels for one pass of the calling thread (slots 0..3), kept
// for its next call; its pixels are left over from before.
std::vector<F4>& scratchPlane(int slot, std::size_t n);

// The Gaussian blur of a w x h surface in its two steps, so that a caller
// can run the row step inside a row loop of its own: the row step of each
// row into a plane (any rows in any order, each once), then the column
// step.  Below a deviation of 3 the taps are direct and the column step of
// a row needs only the plane's rows around it; from 3 up three box blurs
// in a row stand for the Gaussian and the column step runs over whole
// columns.  Beyond the edges counts as transparent, or as the edge pixels
// when clampEdges is set.  The plane is the calling thread's scratch plane
// `slot`.  A deviation of 0 (or NaN) leaves every pixel as it is.
class GaussianRows {
public:
    GaussianRows(float sigma, int width, int height, bool clampEdges, int slot);
    bool direct() const { return direct_; }
    // The output format for an input of format f.
    static DxgiFormat OutputFormat(DxgiFormat f);

    // Row y (width pixels, loaded) into the plane; row may be overwritten.
    void rowStep(int y, F4* row) const;
    // Rows y and y + 1 together, the same numbers as one at a time.
    void rowStepPair(int y, F4* a, F4* b) const;
    // Rows of the plane around y that columnRow(y) reads (from y - reach to
    // y + reach, within the picture).
    int columnReach() const { return direct_ && !identity_ ? r_ : 0; }
    // The direct form's finished row y, held to the premultiplied range.
    void columnRow(int y, F4* out) const;
    // Every finished row into out (its own row loops).
    void columns(Bitmap& out) const;

private:
    int w_, h_;
    bool clamp_, direct_, identity_;
    int r_ = 0;
    std::vector<float> kernel_;
    std::vector<int> boxes_;
    std::vector<F4>* plane_;
};

} // namespace gfx
