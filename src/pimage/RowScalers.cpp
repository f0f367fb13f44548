#include "pimage/RowScalers.h"

#include <cstring>

namespace pimage {

namespace {

// Calls take(target, source) for every target pixel, in order, by the
// accumulator form (no multiplication or division per pixel).
template <typename Take>
void mapNearest(int sourceLength, int targetLength, Take&& take)
{
    int acc = 0, target = 0;
    for (int s = 0; s < sourceLength && target < targetLength; ++s) {
        acc += targetLength;
        while (acc >= sourceLength && target < targetLength) {
            take(target++, s);
            acc -= sourceLength;
        }
    }
}

template <int Bytes>
void scaleBytes(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    mapNearest(sourceLength, targetLength, [&](int t, int s) {
        std::memcpy(dst + std::size_t(t) * Bytes, src + std::size_t(s) * Bytes, Bytes);
    });
}

} // namespace

void ScaleRowNearest1Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    std::memset(dst, 0, std::size_t((targetLength + 7) / 8));
    mapNearest(sourceLength, targetLength, [&](int t, int s) {
        if (src[s / 8] & (0x80 >> (s % 8)))
            dst[t / 8] |= std::uint8_t(0x80 >> (t % 8));
    });
}

void ScaleRowNearest4Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    mapNearest(sourceLength, targetLength, [&](int t, int s) {
        const std::uint8_t v = s % 2 ? src[s / 2] & 0x0F : src[s / 2] >> 4;
        std::uint8_t& out = dst[t / 2];
        out = t % 2 ? std::uint8_t((out & 0xF0) | v) : std::uint8_t((out & 0x0F) | (v << 4));
    });
}

void ScaleRowNearest8Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    scaleBytes<1>(src, sourceLength, dst, targetLength);
}

void ScaleRowNearest16Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    scaleBytes<2>(src, sourceLength, dst, targetLength);
}

void ScaleRowNearest24Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    scaleBytes<3>(src, sourceLength, dst, targetLength);
}

void ScaleRowNearest32Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    scaleBytes<4>(src, sourceLength, dst, targetLength);
}

void ScaleRowNearest64Bit(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength)
{
    scaleBytes<8>(src, sourceLength, dst, targetLength);
}

int ScaleRowNearest(const std::uint8_t* src, int sourceLength, std::uint8_t* dst, int targetLength,
                    int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: ScaleRowNearest1Bit(src, sourceLength, dst, targetLength); return 1;
    case 4: ScaleRowNearest4Bit(src, sourceLength, dst, targetLength); return 1;
    case 8: ScaleRowNearest8Bit(src, sourceLength, dst, targetLength); return 1;
    case 16: ScaleRowNearest16Bit(src, sourceLength, dst, targetLength); return 1;
    case 24: ScaleRowNearest24Bit(src, sourceLength, dst, targetLength); return 1;
    case 32: ScaleRowNearest32Bit(src, sourceLength, dst, targetLength); return 1;
    default: return 0;
    }
}

} // namespace pimage
