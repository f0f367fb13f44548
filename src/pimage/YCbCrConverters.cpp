#include "pimage/YCbCrConverters.h"

#include <algorithm>

namespace pimage {

CRGBToYCbCr::CRGBToYCbCr()
{
    for (int i = 0; i < 256; ++i) {
        const auto k = std::size_t(i);
        ry_[k] = 4899 * i;
        gy_[k] = 9617 * i;
        by_[k] = 1868 * i + 8192;
        rcb_[k] = -2765 * i;
        gcb_[k] = -5427 * i;
        bcb_[k] = 8192 * i + 2105343;
        gcr_[k] = -6860 * i;
        bcr_[k] = -1332 * i;
    }
}

void CRGBToYCbCr::ConvertRow(const std::uint8_t* s, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int count,
                             int step) const
{
    for (int i = 0; i < count; ++i, s += step) {
        const int B = s[0], G = s[1], R = s[2];
        y[i] = std::uint8_t((ry_[R] + gy_[G] + by_[B]) >> 14);
        cb[i] = std::uint8_t((rcb_[R] + gcb_[G] + bcb_[B]) >> 14);
        cr[i] = std::uint8_t((bcb_[R] + gcr_[G] + bcr_[B]) >> 14);
    }
}

CYCbCrToRGB::CYCbCrToRGB()
{
    for (int i = 0; i < 256; ++i) {
        const auto k = std::size_t(i);
        crr_[k] = (22970 * i - 2931968) >> 14;
        cbb_[k] = (29032 * i - 3707904) >> 14;
        crg_[k] = 1497600 - 11700 * i;
        cbg_[k] = 729856 - 5638 * i;
    }
    for (int i = 0; i < 768; ++i)
        limit_[std::size_t(i)] = std::uint8_t(std::clamp(i - 256, 0, 255));
}

void CYCbCrToRGB::ConvertRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                             std::uint8_t* d, int count, int step) const
{
    const std::uint8_t* limit = limit_.data() + 256;
    for (int i = 0; i < count; ++i, d += step) {
        const int Y = y[i], Cb = cb[i], Cr = cr[i];
        d[2] = limit[Y + crr_[std::size_t(Cr)]];
        d[1] = limit[Y + ((crg_[std::size_t(Cr)] + cbg_[std::size_t(Cb)]) >> 14)];
        d[0] = limit[Y + cbb_[std::size_t(Cb)]];
    }
}

void CRGBToYCbCr16::ConvertRow(const std::uint16_t* s, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr,
                               int count, int step) const
{
    for (int i = 0; i < count; ++i, s += step) {
        const std::int32_t R = s[0], G = s[1], B = s[2];
        y[i] = std::uint16_t((4899 * R + 9617 * G + 1868 * B + 8192) >> 14);
        cb[i] = std::uint16_t((8192 * B - 5427 * G - 2765 * R + 32768 * 16384 + 8191) >> 14);
        cr[i] = std::uint16_t((8192 * R - 6860 * G - 1332 * B + 32768 * 16384 + 8191) >> 14);
    }
}

void CYCbCrToRGB16::ConvertRow(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                               std::uint16_t* d, int count, int step) const
{
    for (int i = 0; i < count; ++i, d += step) {
        const std::int32_t Y = y[i], Cb = std::int32_t(cb[i]) - 32768, Cr = std::int32_t(cr[i]) - 32768;
        d[0] = std::uint16_t(std::clamp(Y + ((22970 * Cr + 8192) >> 14), 0, 65535));
        d[1] = std::uint16_t(std::clamp(Y + ((-5638 * Cb - 11700 * Cr + 8192) >> 14), 0, 65535));
        d[2] = std::uint16_t(std::clamp(Y + ((29032 * Cb + 8192) >> 14), 0, 65535));
        if (step >= 4)
            d[3] = 0;
    }
}

std::uint8_t Median5(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e)
{
    return Median5Of<std::uint8_t>(a, b, c, d, e);
}

std::uint16_t Median5U16(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e)
{
    return Median5Of<std::uint16_t>(a, b, c, d, e);
}

} // namespace pimage
