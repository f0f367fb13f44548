// The BGRA 8-bit row conversions against the one-value conversions, over
// every byte, values outside 0..1 and NaN, and row lengths that leave lanes
// over.
#include "gfx/GaussianRows.h"
#include "gfx/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace gfx;

// Each start reads 4n consecutive values, wrapping at the end of the list, while start itself
// moves by only n, so the windows overlap and a value turns up in different pixels and channels.
TEST(PixelRows, Bgra8StoreRoundsAsTheOneValueConversion)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 0.5 / 255 lies halfway between bytes 0 and 1, and the entry after it just below. The loop
    // adds the same kind of near-midpoint for every byte.
    std::vector<float> values = {nan, -inf, -1.0f, -0.0f, 0.0f, 0.5f / 255, 0.5f / 255 - 1e-7f, 1.0f, 1.5f, inf};
    for (int i = 0; i < 256; ++i)
        values.push_back((float(i) + 0.499f) / 255), values.push_back(float(i) / 255);
    for (int n : {1, 7, 8, 9, 23}) {
        // Three spare pixels on the left make the store begin 12 bytes into the row.
        BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(n + 3), 1}, DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied, 0);
        for (std::size_t start = 0; start < values.size(); start += std::size_t(n)) {
            std::vector<F4> row(static_cast<std::size_t>(n));
            for (int x = 0; x < n; ++x) {
                auto v = [&](std::size_t k) { return values[(start + std::size_t(x) * 4 + k) % values.size()]; };
                row[std::size_t(x)] = F4{v(0), v(1), v(2), v(3)};
            }
            storeRow(*b, 0, 3, n, row.data());
            for (int x = 0; x < n; ++x) {
                // Bytes lie as B, G, R, A while F4 runs r, g, b, a, so q[0] pairs with p.b.
                const std::uint8_t* q = b->row(0) + 4 * (x + 3);
                const F4& p = row[std::size_t(x)];
                ASSERT_EQ(q[0], to8(p.b)) << n << " " << start << " " << x;
                ASSERT_EQ(q[1], to8(p.g)) << n << " " << start << " " << x;
                ASSERT_EQ(q[2], to8(p.r)) << n << " " << start << " " << x;
                ASSERT_EQ(q[3], to8(p.a)) << n << " " << start << " " << x;
            }
        }
    }
}

// Bit for bit, NaN and negative zero included.
TEST(PixelRows, PremultipliedClampOfARowIsTheOneValueClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, -inf, -1.0f, -0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, inf};
    constexpr int kCount = int(sizeof(values) / sizeof(values[0]));
    for (int n : {1, 2, 3, 8, 11}) {
        for (int start = 0; start < kCount * kCount; start += n) {
            std::vector<F4> row(static_cast<std::size_t>(n)), one(row.size());
            for (int x = 0; x < n; ++x) {
                // Every alpha meets every channel value.
                const int k = start + x;
                // k counts through the 11 * 11 pairs: k = 25 takes colour entry 3 and alpha entry
                // 2. The last row may run past 120, so the alpha index wraps too.
                const float c = values[k % kCount], a = values[(k / kCount) % kCount];
                row[std::size_t(x)] = F4{c, values[(k + 3) % kCount], values[(k + 7) % kCount], a};
                // Taken before the row call, which overwrites its input in place.
                one[std::size_t(x)] = clampPremultiplied(row[std::size_t(x)]);
            }
            clampPremultipliedRow(row.data(), n);
            for (int x = 0; x < n; ++x) {
                // Compared as integers because a float comparison fails for NaN against NaN and
                // accepts -0 for 0.
                std::uint32_t got[4], want[4];
                std::memcpy(got, &row[std::size_t(x)], 16);
                std::memcpy(want, &one[std::size_t(x)], 16);
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(got[c], want[c]) << n << " " << start << " " << x << " " << c;
            }
        }
    }
}

TEST(PixelRows, Bgra8LoadGivesEveryByteOver255)
{
    for (AlphaMode mode : {AlphaMode::Premultiplied, AlphaMode::Ignore}) {
        BitmapPtr b = Bitmap::Create(SizeU{67, 1}, DxgiFormat::B8G8R8A8_UNorm, mode, 0);
        // 37 is odd, so the first 256 of these 268 bytes are all different and every byte value
        // occurs.
        for (int x = 0; x < 67; ++x)
            for (int c = 0; c < 4; ++c)
                b->row(0)[4 * x + c] = std::uint8_t((x * 4 + c) * 37 % 256);
        for (int x0 : {0, 1, 5}) {
            std::vector<F4> row(static_cast<std::size_t>(67 - x0));
            loadRow(*b, 0, x0, 67 - x0, row.data());
            for (int x = x0; x < 67; ++x) {
                const std::uint8_t* q = b->row(0) + 4 * x;
                const F4& p = row[std::size_t(x - x0)];
                // The comparison is exact, so the expected value must multiply by 1.0f / 255;
                // dividing by 255 can differ in the last bit.
                ASSERT_EQ(p.r, q[2] * (1.0f / 255)) << x;
                ASSERT_EQ(p.g, q[1] * (1.0f / 255)) << x;
                ASSERT_EQ(p.b, q[0] * (1.0f / 255)) << x;
                ASSERT_EQ(p.a, mode == AlphaMode::Ignore ? 1.0f : q[3] * (1.0f / 255)) << x;
            }
        }
    }
}
