/*
 * Turns a colour temperature and a tint into per-channel white balance gains.
 * ComputeWhiteBalanceGains maps the temperature offset to kelvin, has CColorTemperature integrate
 * a black body spectrum into a packed RGB colour, gets a second packed colour for the tint, and
 * multiplies the two after dividing each by its own luma. The converter's one piece of state is
 * the chosen colour system, so SelectColorSystem has to run before TemperatureToRGB whenever the
 * constructor's choice is not wanted.
 */
#include "gfx/ColorTemperature.h"

#include <algorithm>
#include <cmath>

namespace gfx {

// Row i belongs to 380 + 5 i nm, and TemperatureToRGB relies on that: row 35 is 555 nm, where the
// middle column peaks at 1.
const double CColorTemperature::ColorMatching[81][3] = {
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0105}, {0.0042, 0.0001, 0.0201}, {0.0076, 0.0002, 0.0362},
    {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102}, {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713},
    {0.1344, 0.0040, 0.6456}, {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721}, {0.3187, 0.0480, 1.7441},
    {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281}, {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419},
    {0.0956, 0.1390, 0.8130}, {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582}, {0.0291, 0.6082, 0.1117},
    {0.0633, 0.7100, 0.0782}, {0.1096, 0.7932, 0.0573}, {0.1655, 0.8620, 0.0422}, {0.2257, 0.9149, 0.0298},
    {0.2904, 0.9540, 0.0203}, {0.3597, 0.9803, 0.0134}, {0.4334, 0.9950, 0.0087}, {0.5121, 1.0000, 0.0057},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0027}, {0.7621, 0.9520, 0.0021}, {0.8425, 0.9154, 0.0018},
    {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014}, {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010},
    {1.0622, 0.6310, 0.0008}, {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8544, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0000}, {0.5419, 0.2170, 0.0000},
    {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000}, {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000}, {0.0158, 0.0057, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000},
    {0.0029, 0.0010, 0.0000}, {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000},
    {0.0000, 0.0000, 0.0000},
};

namespace {

// These double as tags: ApplyTransfer compares the stored transfer with them exactly, which works
// because the very same constants are copied into the systems.
constexpr double kRec709 = 1.0;
constexpr double kSRGB = 0.00304;

// The position is the index callers pass to SelectColorSystem, so reordering changes their
// colours. Entry 4 is also the constructor's base and entry 5 the fallback.
const CColorTemperature::ColorSystem kSystems[9] = {
    {u"NTSC", 0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162, kRec709},
    {u"EBU (PAL/SECAM)", 0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.312713, 0.329016, kRec709},
    {u"SMPTE", 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.312713, 0.329016, kRec709},
    {u"HDTV", 0.67, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016, kRec709},
    {u"CIE", 0.7355, 0.2645, 0.2658, 0.7243, 0.1669, 0.0085, 0.33333333, 0.33333333, kRec709},
    {u"CIE REC 709", 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.312713, 0.329016, kSRGB},
    {u"ADOBE RGB", 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.312713, 0.329016, kRec709},
    {u"CIE RGB", 0.735, 0.265, 0.274, 0.717, 0.167, 0.009, 0.33333333, 0.33333333, kRec709},
    {u"WIDE GAMUT RGB", 0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.3457, 0.3585, kRec709},
};

const double kWhitePoints[7][2] = {{0.348, 0.3516},         {0.3101, 0.3162}, {0.3457, 0.3585}, {0.312713, 0.329016},
                                   {0.33333333, 0.33333333}, {0.4476, 0.4074}, {0.3324, 0.3474}};

} // namespace

// Gives the same primaries, white point and transfer as SelectColorSystem(4, 2, 2).
CColorTemperature::CColorTemperature()
    : system_(kSystems[4])
{
    system_.xWhite = 0.3457;
    system_.yWhite = 0.3585;
    system_.transfer = kSRGB;
}

void CColorTemperature::SelectColorSystem(int system, int whitePoint, int transfer)
{
    // The whole system is replaced first, so a white point or transfer from an earlier call does
    // not survive; the overrides below must come after it.
    system_ = kSystems[system >= 0 && system <= 8 ? system : 5];
    if (whitePoint >= 0 && whitePoint <= 6) {
        system_.xWhite = kWhitePoints[whitePoint][0];
        system_.yWhite = kWhitePoints[whitePoint][1];
    }
    if (transfer == 1)
        system_.transfer = kRec709;
    else if (transfer == 2)
        system_.transfer = kSRGB;
}

double CColorTemperature::ApplyTransfer(double v) const
{
    const double c = system_.transfer;
    // The two pieces meet at the threshold: both give about 0.081 at 0.018.
    if (c == kRec709)
        return v >= 0.018 ? 1.099 * std::pow(v, 0.45) - 0.099 : 4.513774668618915 * v;
    if (c == kSRGB)
        return v > 0.00304 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
    if (c == -kSRGB)
        return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
    // Any other value is a gamma: with 2, 0.25 becomes 0.5. Zero has no meaning here, and
    // TemperatureToRGB skips the call for it.
    return std::pow(v, 1 / c);
}

std::uint32_t CColorTemperature::TemperatureToRGB(int kelvin) const
{
    double X = 0, Y = 0, Z = 0;
    for (int i = 0; i < 81; ++i) {
        const double w = (380 + 5 * i) * 1e-9;
        // Planck's law at wavelength w in metres. The 5 nm step width is left out of the sums
        // because dividing by their total cancels any common factor.
        const double m = 3.74183e-16 / (std::pow(w, 5) * (std::exp(0.014388 / (w * kelvin)) - 1));
        X += m * ColorMatching[i][0];
        Y += m * ColorMatching[i][1];
        Z += m * ColorMatching[i][2];
    }
    const double sum = X + Y + Z;
    // At 0 kelvin the exponential is infinite, every m is 0 and so is the sum; the guards then
    // yield zeros and the result is black instead of NaN.
    const double xc = sum > 0 ? X / sum : 0, yc = sum > 0 ? Y / sum : 0, zc = sum > 0 ? Z / sum : 0;

    // XYZ to RGB: the rows of the inverse of the primaries' matrix, each
    // scaled so that the white point gives equal channels.
    const ColorSystem& s = system_;
    const double xr = s.xRed, yr = s.yRed, zr = 1 - xr - yr;
    const double xg = s.xGreen, yg = s.yGreen, zg = 1 - xg - yg;
    const double xb = s.xBlue, yb = s.yBlue, zb = 1 - xb - yb;
    const double xw = s.xWhite, yw = s.yWhite, zw = 1 - xw - yw;
    double row[3][3] = {{yg * zb - yb * zg, xb * zg - xg * zb, xg * yb - xb * yg},
                        {yb * zr - yr * zb, xr * zb - xb * zr, xb * yr - xr * yb},
                        {yr * zg - yg * zr, xg * zr - xr * zg, xr * yg - xg * yr}};
    double c[3];
    for (int k = 0; k < 3; ++k) {
        // Dividing by yw takes the white at luminance 1. After the scaling, a colour with the
        // white's own chromaticity gets yw in all three channels, hence a neutral grey.
        const double atWhite = (row[k][0] * xw + row[k][1] * yw + row[k][2] * zw) / yw;
        for (double& v : row[k])
            v /= atWhite;
        c[k] = row[k][0] * xc + row[k][1] * yc + row[k][2] * zc;
    }
    // A colour outside the system's gamut has a negative channel. Lifting all three equally brings
    // the lowest to 0: (0.5, 0.2, -0.1) becomes (0.6, 0.3, 0). This precedes the transfer because
    // a fractional power of a negative number is NaN.
    const double lowest = std::min({0.0, c[0], c[1], c[2]});
    if (-lowest > 0)
        for (double& v : c)
            v += -lowest;
    if (s.transfer != 0)
        for (double& v : c)
            v = ApplyTransfer(v);
    // Scaling comes after the curve, so it is the encoded value of the brightest channel that
    // becomes 1 and packs as 255. The others are truncated, not rounded.
    const double highest = std::max({c[0], c[1], c[2]});
    if (highest > 0)
        for (double& v : c)
            v /= highest;
    std::uint32_t packed = 0;
    for (int k = 0; k < 3; ++k)
        packed |= std::uint32_t(std::uint8_t(int(c[k] * 255))) << (8 * k);
    return packed;
}

std::uint32_t TintToColor(int tint)
{
    // Below 0 red falls half as fast as green: -100 gives (205, 155, 255), while 100 gives (155,
    // 255, 155).
    const int m = std::abs(tint);
    int r = 255, g = 255, b = 255;
    if (tint < 0) {
        r = 255 - m / 2;
        g = 255 - m;
    } else if (tint > 0) {
        r = 255 - m;
        b = 255 - m;
    }
    return std::uint32_t(std::uint8_t(r)) | std::uint32_t(std::uint8_t(g)) << 8 | std::uint32_t(std::uint8_t(b)) << 16;
}

int WhiteBalanceTemperature(float t)
{
    // Quadratic above 0 for fine control near neutral, linear below: 0.5 gives 16242 and -0.5
    // gives 3455. The offset is not clamped here.
    if (t > 0)
        return 4990 + int(45010.0f * t * t);
    return 4990 - int(3070.0f * std::fabs(t));
}

void ComputeWhiteBalanceGains(float t, float n, float* red, float* green, float* blue)
{
    // Neutral is answered directly, since truncated bytes and an integer luma would not guarantee
    // gains of exactly 1.
    if (t == 0 && n == 0) {
        *red = *green = *blue = 1.0f;
        return;
    }
    CColorTemperature converter;
    converter.SelectColorSystem(4, 2, 2);
    const std::uint32_t c = converter.TemperatureToRGB(WhiteBalanceTemperature(t));
    // Truncation toward zero means a tint offset smaller than 0.01 in size counts as none.
    const std::uint32_t d = TintToColor(int(n * 100.0f));
    auto channel = [](std::uint32_t v, int k) { return double((v >> (8 * k)) & 0xFF); };
    auto luma = [&](std::uint32_t v) {
        // The weights add up to 1024, so the shift by 10 makes this a weighted mean and white
        // gives 255. A luma of 0 is replaced by 1 because it is used as a divisor.
        const int l = (306 * int(channel(v, 0)) + 601 * int(channel(v, 1)) + 117 * int(channel(v, 2))) >> 10;
        return l == 0 ? 1.0 : double(l);
    };
    // Dividing by luma keeps the colour cast and takes out most of the brightness change. A tint
    // offset of 1 gives (155, 255, 155) with luma 213, so its share is about 0.73 for red and blue
    // and 1.20 for green.
    const double yc = luma(c), yd = luma(d);
    *red = float(channel(c, 0) / yc * (channel(d, 0) / yd));
    *green = float(channel(c, 1) / yc * (channel(d, 1) / yd));
    *blue = float(channel(c, 2) / yc * (channel(d, 2) / yd));
}

} // namespace gfx
