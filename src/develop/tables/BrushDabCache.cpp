/*
 * Draws a soft round grey dab and hands out the same one while diameter, feather and depth stay
 * unchanged. After checking its arguments, Get compares them with the held values under the lock
 * it shares with Clear, and on a mismatch draws a new dab, taking each pixel from BrushDabWeight.
 */
#include "develop/tables/BrushDabCache.h"

#include "pimage/CDIBFactory.h"

#include <cmath>
#include <cstdint>

namespace develop {

double BrushDabWeight(double distance, double radius, double feather)
{
    if (distance <= radius)
        return 1.0;
    if (feather <= 0.0 || distance >= radius + feather)
        return 0.0;
    // Halfway across the feather u is 0.5 and the weight 0.25 x 2 = 0.5.
    const double u = 1.0 - (distance - radius) / feather;
    return u * u * (3.0 - 2.0 * u);
}

pimage::CDIBRef BrushDabCache::Get(int diameter, int feather, int bitsPerPixel)
{
    if (diameter < 1 || feather < 0 || (bitsPerPixel != 8 && bitsPerPixel != 16))
        return {};
    // Worked out in 64 bits, so a huge feather meets the limit check without overflowing.
    const std::int64_t side = 2 * std::int64_t(feather) + diameter;
    if (side > pimage::kMaxDIBSide)
        return {};

    std::lock_guard<std::mutex> guard(lock_);
    if (dab_ && diameter_ == diameter && feather_ == feather && bits_ == bitsPerPixel)
        return dab_;

    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    if (!factory)
        return {};
    const int n = int(side);
    pimage::CDIBRef dab = bitsPerPixel == 16 ? factory->GetDIB(n, n, 16, 0, nullptr, nullptr, true)
                                             : factory->GetGreyDIB(n, n);
    // Failing here leaves the earlier dab and its three values in place, still matching each
    // other.
    if (!dab)
        return {};
    // Pixel centres measured from the square's centre, so the dab is
    // symmetric on both axes whatever the parity of its side.
    const double centre = n / 2.0;
    const double radius = diameter / 2.0;
    for (int y = 0; y < n; ++y) {
        std::uint8_t* row = dab->GetRow(y);
        const double dy = y + 0.5 - centre;
        for (int x = 0; x < n; ++x) {
            const double dx = x + 0.5 - centre;
            const double w = BrushDabWeight(std::sqrt(dx * dx + dy * dy), radius, feather);
            if (bitsPerPixel == 16)
                reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(std::lround(w * 65535.0));
            else
                row[x] = std::uint8_t(std::lround(w * 255.0));
        }
    }
    // Stored only when fully drawn, under the same lock as the comparison above.
    dab_ = dab;
    diameter_ = diameter;
    feather_ = feather;
    bits_ = bitsPerPixel;
    return dab_;
}

void BrushDabCache::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    dab_.Reset();
    diameter_ = feather_ = bits_ = 0;
}

} // namespace develop
