#pragma once

#include <cstdint>

namespace pimage {

// Random numbers for filters that scatter noise or tiles: one generator per
// row, started from a fixed formula of the run's seed and the row number,
// so that a row gets the same numbers whichever thread or band computes it.
// Values 0 .. 32767, as the C library's rand gives.
class RowRandom {
public:
    RowRandom(std::uint32_t seed, int row) : state_(RowSeed(seed, row)) {}
    // The generator state a row starts from.
    static std::uint32_t RowSeed(std::uint32_t seed, int row)
    {
        std::uint64_t z = (std::uint64_t(seed) << 32 | std::uint32_t(row)) + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return std::uint32_t(z ^ (z >> 31));
    }
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

// The C library's generator as its documented formula, with its state held
// by the caller: CrtRandom(1) gives what srand(1) followed by rand() gives
// (41, 18467, 6334, ...).
class CrtRandom {
public:
    explicit CrtRandom(std::uint32_t seed) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

} // namespace pimage
