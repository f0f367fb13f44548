#include "gfx/CachedBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t, gfx::CachedBlockAllocator<std::uint8_t>>;

} // namespace

// A buffer's block goes back to the cache under the size it was taken
// with: the next buffer of that length writes into it, one whose rounded
// size differs never gets it (it would be too short), and small buffers
// are plain memory.
TEST(CachedBlockAllocator, BlocksComeBackOnlyForTheirOwnSize)
{
    const std::size_t length = (std::size_t(3) << 20) + 5;
    const std::uint8_t* first = nullptr;
    {
        Bytes a(length);
        first = a.data();
        a.back() = 7;
    }
    {
        Bytes longer(length + 64);
        EXPECT_NE(longer.data(), first);
        longer.back() = 1;
    }
    Bytes again(length);
    EXPECT_EQ(again.data(), first) << "the same length reuses the freed block";
    again.back() = 9;
    Bytes copy = again;
    EXPECT_EQ(copy.back(), 9);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.data()) % 64, 0u);
    Bytes small(100);
    small[99] = 3;
    EXPECT_EQ(small[99], 3);
}
