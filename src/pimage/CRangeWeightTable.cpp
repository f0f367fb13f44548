#include "pimage/CRangeWeightTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pimage {

CRangeWeightTable::CRangeWeightTable(int n)
    : n_(std::max(n, 0)), weights_(std::size_t(2 * std::max(n, 0) + 1), 0), middle_(weights_.data() + n_)
{
}

void CRangeWeightTable::BuildCauchy(int bits, double s)
{
    const double top = std::ldexp(1.0, std::clamp(bits, 0, 30));
    for (int d = -n_; d <= n_; ++d) {
        const double c = n_ ? double(d) / n_ : 0.0;
        const double v = (top / (c * c * std::numbers::pi + s * (std::numbers::pi / 4) * s)) * (s * 0.5);
        // A zero scale gives 0 / 0 at the centre; such a table weighs nothing.
        middle_[d] = std::isfinite(v) ? std::int32_t(std::clamp(v, -2147483647.0, 2147483647.0)) : 0;
    }
}

bool CRangeWeightTable::SetJoint(int bits, double base, double sigmaRange, double sigmaSpatial, int steps)
{
    if (n_ < 1 || n_ > 255 || steps < 0 || steps > 64 || !(base > 0))
        return false;
    sigmaRange = std::max(sigmaRange, 1e-6);
    sigmaSpatial = std::max(sigmaSpatial, 1e-6);
    steps_ = steps;
    joint_.assign(std::size_t(steps + 1) * std::size_t(steps + 1) * kJointEntries, 0);
    const double top = std::ldexp(1.0, std::clamp(bits, 0, 30));
    const double spatial = steps > 0 ? double(steps) * steps * sigmaSpatial * sigmaSpatial : sigmaSpatial * sigmaSpatial;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            for (int l = -n_; l <= n_; ++l) {
                const double c = double(l) / n_;
                const double v = top * std::pow(base, -0.5 * (i * i + j * j) / spatial - c * c / (sigmaRange * sigmaRange));
                joint_[(std::size_t(i) * std::size_t(steps + 1) + std::size_t(j)) * kJointEntries + std::size_t(l + n_)] =
                    std::isfinite(v) ? std::int32_t(std::clamp(std::trunc(v), 0.0, 2147483647.0)) : 0;
            }
    return true;
}

namespace {

template <typename T>
T weightedMean(const CRangeWeightTable& table, const T* const* rows, int x, int y, int width, int height, int r,
               const int* mask)
{
    const int C = rows[r][x];
    std::uint64_t sw = 0, swv = 0;
    const int side = 2 * r + 1;
    for (int i = std::max(y - r, 0); i <= std::min(y + r, height - 1); ++i) {
        const T* row = rows[i - (y - r)];
        const int* m = mask + std::size_t(i - (y - r)) * side;
        for (int j = std::max(x - r, 0); j <= std::min(x + r, width - 1); ++j) {
            if (!m[j - (x - r)])
                continue;
            const int v = row[j];
            const int weight = table.IsJoint() ? table.JointWeight(i - y, j - x, C - v) : table.Weight(C - v);
            const std::uint64_t w = std::uint64_t(std::uint32_t(std::max(weight, 0)));
            sw += w;
            swv += w * std::uint64_t(v);
        }
    }
    return sw ? T((swv + sw / 2) / sw) : T(C);
}

} // namespace

std::uint8_t CRangeWeightTable::WeightedMean(const std::uint8_t* const* rows, int x, int y, int width, int height,
                                             int r, const int* mask) const
{
    return weightedMean(*this, rows, x, y, width, height, r, mask);
}

std::uint16_t CRangeWeightTable::WeightedMean16(const std::uint16_t* const* rows, int x, int y, int width,
                                                int height, int r, const int* mask) const
{
    return weightedMean(*this, rows, x, y, width, height, r, mask);
}

void FillGaussianCurve(double centre, double offset, double scale, double sigma, bool flatBelow, bool flatAbove,
                       double* out, int count)
{
    if (!out)
        return;
    for (int i = 0; i < count; ++i) {
        const double x = count > 1 ? double(i) / (count - 1) : 0.0;
        if ((flatBelow && x < centre) || (flatAbove && x > centre))
            out[i] = offset + scale;
        else
            out[i] = offset + scale * std::exp(-(x - centre) * (x - centre) / (2 * sigma * sigma));
    }
}

} // namespace pimage
