#pragma once

#include <cstdint>
#include <vector>

namespace pimage {

// One integer weight per sample difference -N .. N.
class CRangeWeightTable {
public:
    explicit CRangeWeightTable(int n);
    // Cauchy weights: trunc(2^bits / (c^2 pi + s^2 pi / 4) * s / 2), c = d / N.
    void BuildCauchy(int bits, double scale);
    int N() const { return n_; }
    // Differences beyond the table take its end weights.
    std::int32_t Weight(int difference) const
    {
        return middle_[difference < -n_ ? -n_ : difference > n_ ? n_ : difference];
    }

    // The weighted mean around sample (x, y) over a (2r + 1)^2 mask; rows[i]
    // is row y - r + i (rows outside the image are not read).  The centre's
    // own value when no weight falls.
    std::uint8_t WeightedMean(const std::uint8_t* const* rows, int x, int y, int width, int height, int r,
                              const int* mask) const;
    std::uint16_t WeightedMean16(const std::uint16_t* const* rows, int x, int y, int width, int height, int r,
                                 const int* mask) const;

private:
    int n_;
    std::vector<std::int32_t> weights_;
    std::int32_t* middle_;
};

// offset + scale x exp(-(x - centre)^2 / (2 sigma^2)) at x = i / (count - 1),
// flat (offset + scale) below or above the centre when asked.
void FillGaussianCurve(double centre, double offset, double scale, double sigma, bool flatBelow, bool flatAbove,
                       double* out, int count);

} // namespace pimage
