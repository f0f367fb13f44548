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

    // Joint spatial and range weights: for each spatial offset (|dy|, |dx|)
    // up to steps, trunc(2^bits x base^(-(dy^2 + dx^2) / (2 steps^2
    // sigmaS^2) - (d / N)^2 / sigmaR^2)).  Once set, the weighted means use
    // them (the offsets past steps weigh nothing).  N at most 255.
    bool SetJoint(int bits, double base, double sigmaRange, double sigmaSpatial, int steps);
    bool IsJoint() const { return !joint_.empty(); }
    // Differences beyond the table take its end weights.
    std::int32_t JointWeight(int dy, int dx, int difference) const
    {
        dy = dy < 0 ? -dy : dy;
        dx = dx < 0 ? -dx : dx;
        if (dy > steps_ || dx > steps_)
            return 0;
        difference = difference < -n_ ? -n_ : difference > n_ ? n_ : difference;
        return joint_[(std::size_t(dy) * std::size_t(steps_ + 1) + std::size_t(dx)) * kJointEntries +
                      std::size_t(difference + n_)];
    }
    static constexpr std::size_t kJointEntries = 512;

private:
    int n_;
    std::vector<std::int32_t> weights_;
    std::int32_t* middle_;
    int steps_ = 0;
    std::vector<std::int32_t> joint_;
};

// offset + scale x exp(-(x - centre)^2 / (2 sigma^2)) at x = i / (count - 1),
// flat (offset + scale) below or above the centre when asked.
void FillGaussianCurve(double centre, double offset, double scale, double sigma, bool flatBelow, bool flatAbove,
                       double* out, int count);

} // namespace pimage
