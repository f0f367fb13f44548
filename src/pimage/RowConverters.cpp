#include "pimage/RowConverters.h"

#include <algorithm>
#include <cstring>

namespace pimage {

void ConvertRow555To24(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint16_t w;
        std::memcpy(&w, src + 2 * i, 2);
        dst[3 * i] = std::uint8_t((w & 0x1F) << 3);
        dst[3 * i + 1] = std::uint8_t(((w >> 5) & 0x1F) << 3);
        dst[3 * i + 2] = std::uint8_t(((w >> 10) & 0x1F) << 3);
    }
}

static inline void rowConvertersPutEntry(std::uint8_t* dst, const RGBQUAD* table, int index)
{
    dst[0] = table[index].rgbBlue;
    dst[1] = table[index].rgbGreen;
    dst[2] = table[index].rgbRed;
}

void ConvertRow1BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table)
{
    for (int i = count - 1; i >= 0; --i)
        rowConvertersPutEntry(dst + 3 * i, table, (src[i / 8] >> (7 - i % 8)) & 1);
}

void ConvertRow4BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table)
{
    for (int i = 0; i < count; ++i)
        rowConvertersPutEntry(dst + 3 * i, table, i % 2 ? src[i / 2] & 0x0F : src[i / 2] >> 4);
}

void ConvertRow8BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table)
{
    for (int i = 0; i < count; ++i)
        rowConvertersPutEntry(dst + 3 * i, table, src[i]);
}

void ConvertRow32To24(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        dst[3 * i] = src[4 * i];
        dst[3 * i + 1] = src[4 * i + 1];
        dst[3 * i + 2] = src[4 * i + 2];
    }
}

void ConvertRow1BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count, std::uint8_t zero, std::uint8_t one)
{
    for (int i = count - 1; i >= 0; --i)
        dst[i] = ((src[i / 8] >> (7 - i % 8)) & 1) ? one : zero;
}

void ExpandRow4BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int k = (count - 1) / 2; k >= 0; --k) {
        const std::uint8_t pair = src[k]; // read before the first write can reach it
        if (2 * k + 1 < count)
            dst[2 * k + 1] = pair & 0x0F;
        dst[2 * k] = pair >> 4;
    }
}

void PackRow8To1Bit(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    std::memset(dst, 0, std::size_t((count + 7) / 8));
    for (int i = 0; i < count; ++i)
        if (src[i] & 1)
            dst[i / 8] |= std::uint8_t(0x80 >> (i % 8));
}

void PackRow8To4Bit(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; i += 2) {
        const std::uint8_t hi = std::uint8_t((src[i] & 0x0F) << 4);
        dst[i / 2] = i + 1 < count ? std::uint8_t(hi | (src[i + 1] & 0x0F)) : hi;
    }
}

} // namespace pimage
