#include "develop/filters/LocalMinMax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

using develop::LevelPlane;
using develop::LocalLevelsTuning;
using develop::WeightedAveragePass;

namespace {

// The running box average written plainly: windows cut at the edges by
// plain division, full ones rounded and held at 255.
LevelPlane plainBox(const LevelPlane& in, int half)
{
    const int w = in.width, h = in.height, n = 2 * half + 1;
    auto average = [&](int sum, int count) {
        return count == n ? std::min((sum + half + 1) / n, 255) : sum / count;
    };
    LevelPlane across{w, h, develop::LevelPixels(in.pixels.size())}, box = across;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, count = 0;
            for (int k = std::max(0, x - half); k <= std::min(w - 1, x + half); ++k, ++count)
                sum += in.at(k, y);
            across.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(average(sum, count));
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0, count = 0;
            for (int k = std::max(0, y - half); k <= std::min(h - 1, y + half); ++k, ++count)
                sum += across.at(x, k);
            box.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::uint8_t(average(sum, count));
        }
    return box;
}

// The weight of a box sample that differs from the pixel by k, for the
// sigma (1), inverse power (2) and exponential (3) kinds, truncated to
// whole numbers of at most 4096.
std::uint64_t plainWeight(int kind, int k, const LocalLevelsTuning& t)
{
    double w = 0;
    if (kind == 1)
        w = std::abs(k) <= t.Sigma ? 4096 : 0;
    else if (kind == 2)
        w = k == 0 ? 4096
                   : 4096.0 * std::pow(std::pow(std::abs(k), t.GiwoPow100000 / 100000.0) / t.GiwoDivFac + 1.0,
                                       -t.GiwoExp100000 / 100000.0);
    else
        w = 4096.0 * std::pow(t.SmcmE100000 / 100000.0, -double(k) * k / (double(t.SmcmT) * t.SmcmT));
    return std::uint64_t(std::clamp(std::trunc(w), 0.0, 4096.0));
}

// The weighted pass pixel by pixel: a grid of box samples, each weighted
// by its difference to the pixel, the pixel itself by its centre weight,
// coordinates held inside the picture, sums in 64 bits.
LevelPlane plainWeightedPass(const LevelPlane& in, int radius, int kind, const LocalLevelsTuning& t)
{
    const int d = radius / t.MFac, e = radius - d, step = std::max((2 * e + 1) / t.DFac, 1);
    const int centre10 = kind == 1 ? t.SigmaCenterWeight10 : kind == 2 ? t.GiwoCenterWeight10 : t.SmcmCenterWeight10;
    const std::uint64_t centre = std::uint64_t(std::max(1, centre10)) * 4096 / 10;
    const LevelPlane box = plainBox(in, d);
    LevelPlane out{in.width, in.height, develop::LevelPixels(in.pixels.size())};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int u = in.at(x, y);
            std::uint64_t total = centre, sum = centre * std::uint64_t(u);
            for (int j = 0; j < 2 * e + 1; j += step)
                for (int i = 0; i < 2 * e + 1; i += step) {
                    const int b = box.at(std::clamp(x + i - e, 0, in.width - 1), std::clamp(y + j - e, 0, in.height - 1));
                    const std::uint64_t wt = plainWeight(kind, b - u, t);
                    total += wt;
                    sum += wt * std::uint64_t(b);
                }
            out.pixels[std::size_t(y) * std::size_t(in.width) + std::size_t(x)] = std::uint8_t((sum + total / 2) / total);
        }
    return out;
}

} // namespace

// The pass, and the box image under it (full windows from prefix sums and
// running column sums, the edges by plain division), on its quick road over
// the inner columns (blocks of pixels, narrow sums) and on its wide road for
// many samples, gives the plain sums' pixels, for radii from one pixel to
// more than the picture, on textured planes with steps whose widths do not
// fall on the block size.
TEST(WeightedAveragePass, GivesThePlainSumsPixelsOnEveryRoad)
{
    struct Case {
        int width, height, radius, sigma, dFac, kind;
        int giwoDivFac = 120;
    };
    const Case cases[] = {
        {301, 157, 2, 20, 2, 1},   // a few samples, many inner blocks
        {50, 30, 1, 20, 2, 1},     // a box of one pixel
        {530, 211, 9, 40, 2, 1},   // rows in parallel
        {64, 40, 30, 255, 2, 1},   // window wider than the picture: no inner columns
        {1000, 5, 4, 10, 2, 1},    // short picture, rows held at the edges
        {140, 90, 80, 60, 999, 1}, // every offset sampled: past the narrow sums' reach
        {530, 211, 9, 0, 2, 2},    // inverse power weights
        {301, 157, 40, 0, 2, 3},   // exponential weights
        {90, 50, 30, 0, 999, 2},   // inverse power, every offset sampled
        // Inverse power weights with other divisors: computed where that
        // gives the table, looked up where it does not.
        {307, 203, 21, 0, 2, 2, 1},
        {307, 203, 21, 0, 2, 2, 7},
        {307, 203, 21, 0, 2, 2, 61},
        {307, 203, 21, 0, 2, 2, 1000},
        {307, 203, 21, 0, 2, 2, 100000},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        LevelPlane in{c.width, c.height, develop::LevelPixels(std::size_t(c.width) * std::size_t(c.height))};
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                in.pixels[std::size_t(y) * std::size_t(c.width) + std::size_t(x)] =
                    std::uint8_t((x / 37 + y / 23) % 2 ? 200 + random() % 56 : random() % 80);
        LocalLevelsTuning t;
        t.Sigma = c.sigma;
        t.DFac = c.dFac;
        t.SigmaCenterWeight10 = 15;
        t.GiwoDivFac = c.giwoDivFac;
        LevelPlane out{c.width, c.height, develop::LevelPixels(in.pixels.size())};
        ASSERT_TRUE(WeightedAveragePass(in, out, c.radius, c.kind, t, nullptr, nullptr)) << c.width;
        const LevelPlane want = plainWeightedPass(in, c.radius, c.kind, t);
        int wrong = 0;
        for (std::size_t k = 0; k < out.pixels.size(); ++k)
            wrong += out.pixels[k] != want.pixels[k];
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << " radius " << c.radius << " kind " << c.kind
                            << " divisor " << c.giwoDivFac;
    }
}
