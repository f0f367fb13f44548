#include "pimage/BlendModes.h"

#include "pimage/HslConversion.h"
#include "pimage/RowRandom.h"

#include <algorithm>
#include <cmath>

namespace pimage {

namespace {

thread_local CrtRandom* tDissolve = nullptr;
thread_local CrtRandom tDefaultDissolve{1};

int dissolveDraw()
{
    return (tDissolve ? tDissolve : &tDefaultDissolve)->Next();
}

// The channel geometry of one width: the maximum and the shift of the mix.
template <typename T>
struct Width;
template <>
struct Width<std::uint8_t> {
    static constexpr int M = 255, Half = 128, Shift = 8, HalfShift = 7;
};
template <>
struct Width<std::uint16_t> {
    static constexpr int M = 65535, Half = 32768, Shift = 16, HalfShift = 15;
};

template <typename T>
int screen(int s, int d)
{
    constexpr int M = Width<T>::M;
    return int(std::int64_t(s) + d - std::int64_t(s) * d / M);
}

template <typename T>
int multiplyShift(int s, int d)
{
    return int((std::uint64_t(std::uint32_t(s)) * std::uint32_t(d)) >> Width<T>::Shift);
}

// Overlay decided by a (the destination for Overlay, the source for HardLight).
template <typename T>
int overlayBy(int decider, int s, int d)
{
    constexpr int M = Width<T>::M;
    return decider < Width<T>::Half ? 2 * multiplyShift<T>(s, d) : 2 * screen<T>(s, d) - M;
}

template <typename T>
void toHsl(int r, int g, int b, float* h, float* s, float* l)
{
    if constexpr (sizeof(T) == 1)
        RgbToHsl8(r, g, b, h, s, l);
    else
        RgbToHsl16(r, g, b, h, s, l);
}

template <typename T>
void fromHsl(float h, float s, float l, T* r, T* g, T* b)
{
    if constexpr (sizeof(T) == 1)
        HslToRgb8(h, s, l, r, g, b);
    else
        HslToRgb16(h, s, l, r, g, b);
}

// Red, green and blue channel indexes of a width's layout.
template <typename T>
constexpr int redIndex()
{
    return sizeof(T) == 1 ? 2 : 0;
}
template <typename T>
constexpr int blueIndex()
{
    return sizeof(T) == 1 ? 0 : 2;
}

template <typename T>
int lumaOf(const T* p)
{
    return (117 * int(p[blueIndex<T>()]) + 601 * int(p[1]) + 306 * int(p[redIndex<T>()]) + 512) >> 10;
}

// The mode's result for one channel; avg and sum belong to the destination
// pixel, taken before any channel changed.
template <typename T>
int modeChannel(int mode, int s, int d, int avg, int sum, const int* weight)
{
    constexpr int M = Width<T>::M;
    constexpr bool eight = sizeof(T) == 1;
    switch (mode) {
    case BlendNormal:
        return s;
    case BlendScreen:
        return screen<T>(s, d);
    case BlendMultiply:
        return multiplyShift<T>(s, d);
    case BlendDodge:
        return int(std::min<std::int64_t>(
            d + std::int64_t((std::uint64_t(std::uint32_t(s)) * std::uint32_t(avg)) >> Width<T>::HalfShift), M));
    case BlendBurn:
        if constexpr (eight) {
            return std::max(d - (((255 - s) * (255 - avg)) >> 8), 0);
        } else {
            const double S = s / 65535.0, D = d / 65535.0, A = sum / (3.0 * 65535.0);
            return std::max(int((D - (1.0 - S) * (1.0 - A)) * 65535.0), 0);
        }
    case BlendOverlay:
        return overlayBy<T>(d, s, d);
    case BlendDifference:
        return std::abs(d - s);
    case BlendDarken:
        return std::min(s, d);
    case BlendLighten:
        return std::max(s, d);
    case BlendHardLight:
        return overlayBy<T>(s, s, d);
    case BlendSoftLight:
        if constexpr (eight) {
            const int dark = std::max(d - (((255 - avg) * (255 - s)) >> 10), 0);
            const int light = std::min((d + ((avg * s) >> 7)) >> 1, 255);
            return int((1.0 - s / 255.0) * dark + (s / 255.0) * light);
        } else {
            const double b = s / 65535.0, c = d / 65535.0, a = sum / (3.0 * 65535.0);
            const double dark = c - (1.0 - a) * (1.0 - b) / 4.0;
            const double light = a * b + c / 2.0;
            return int(double(int(std::max(dark, 0.0) * 65535.0)) * (1.0 - b)
                       + double(int(std::min(light, 1.0) * 65535.0)) * b);
        }
    case BlendExclusion:
        // 255 with 1 gives M + 1 by the formula; the channel holds M.
        return std::min(s + d - 2 * multiplyShift<T>(s, d), M);
    case BlendVividLight:
        if constexpr (eight) {
            if (d >= 128)
                return d == 255 ? 255 : std::min((s * 256) / (511 - 2 * d), 255);
            return d == 0 ? 0 : std::max(255 + ((s - 255) * 256) / (2 * d), 0);
        } else {
            float v;
            if (d >= 32768)
                v = d == 65535 ? 65535.0f : float(s) * 65536.0f / float(131071 - 2 * d);
            else
                v = d == 0 ? 0.0f : 65535.0f - float(65535 - s) * 32768.0f / float(d);
            return int(std::clamp(v, 0.0f, 65535.0f));
        }
    case BlendPinLight:
        if (d < 2 * s - M)
            return 2 * s - M;
        return 2 * s < d ? 2 * s : d;
    case BlendLinearLight:
        if (s <= Width<T>::Half)
            return std::clamp(d + 2 * s - M, 0, M);
        return std::min(d + 2 * s - (M + 1), M);
    case BlendHardMix:
        return s >= M - d ? M : 0;
    case BlendSubtract:
        return std::max(d - s, 0);
    case BlendDivide:
        if (d < s && d != 0) {
            if constexpr (eight)
                return (d * 256) / (s + 1);
            else
                return std::min(int(float(d) * 65791.0f / float(s + 255)), 65535);
        }
        return M;
    case LinearBurn:
        return std::max(s + d - M, 0);
    case LinearDodge:
        return std::min(s + d, M);
    case BlendScreenOverlay:
        if constexpr (eight) {
            if (!weight)
                return s;
            const int S = screen<T>(s, d), O = overlayBy<T>(d, s, d);
            return *weight >= 255 ? S : O + (((S - O) * *weight) >> 8);
        } else {
            return s;
        }
    default:
        return d;
    }
}

template <typename T>
void mixInto(T* dst, const int* r, int channels, int alpha)
{
    constexpr int M = Width<T>::M;
    for (int c = 0; c < channels; ++c) {
        if (alpha >= M)
            dst[c] = T(std::clamp(r[c], 0, M));
        else
            dst[c] = T(std::clamp<std::int64_t>(
                dst[c] + ((std::int64_t(r[c]) - dst[c]) * alpha >> Width<T>::Shift), 0, M));
    }
}

template <typename T>
void blendPixel(T* dst, const T* src, int alpha, int mode, int channels, const int* weight)
{
    constexpr int M = Width<T>::M;
    if (mode < 0 || mode > BlendScreenOverlay || channels < 1)
        return;
    alpha = std::max(alpha, 0);
    channels = std::min(channels, 4);
    if (mode == BlendDissolve) {
        if (dissolveDraw() % 100 <= (std::int64_t(alpha) * 100) / M - 1)
            std::copy(src, src + channels, dst);
        return;
    }
    int r[4] = {};
    if (channels == 1) {
        const int s = src[0], d = dst[0];
        switch (mode) {
        case BlendHue:
        case BlendSaturation:
        case BlendColor:
            r[0] = d;
            break;
        case BlendLuminosity:
            r[0] = s;
            break;
        case BlendDarkerColor:
            r[0] = std::min(s, d);
            break;
        case BlendLighterColor:
            r[0] = std::max(s, d);
            break;
        default:
            r[0] = modeChannel<T>(mode, s, d, d, 3 * d, weight);
        }
        mixInto(dst, r, 1, alpha);
        return;
    }
    const int sum = int(dst[0]) + dst[1] + dst[2];
    const int avg = sum / 3;
    constexpr int R = redIndex<T>(), B = blueIndex<T>();
    switch (mode) {
    case BlendHue:
    case BlendSaturation:
    case BlendColor: {
        float sh, ss, sl, dh, ds, dl;
        toHsl<T>(src[R], src[1], src[B], &sh, &ss, &sl);
        toHsl<T>(dst[R], dst[1], dst[B], &dh, &ds, &dl);
        const float h = mode == BlendSaturation ? dh : sh;
        const float s = mode == BlendHue ? ds : ss;
        T out[3];
        fromHsl<T>(h, s, dl, &out[R], &out[1], &out[B]);
        r[0] = out[0], r[1] = out[1], r[2] = out[2];
        r[3] = channels > 3 ? dst[3] : 0;
        break;
    }
    case BlendLuminosity: {
        const double ys = 0.3 * src[R] + 0.59 * src[1] + 0.11 * src[B];
        const double yd = 0.3 * dst[R] + 0.59 * dst[1] + 0.11 * dst[B];
        const int delta = int(ys - yd);
        for (int c = 0; c < 3; ++c)
            r[c] = std::clamp(dst[c] + delta, 0, M);
        r[3] = channels > 3 ? dst[3] : 0;
        break;
    }
    case BlendDarkerColor:
    case BlendLighterColor: {
        const int ls = lumaOf(src), ld = lumaOf(dst);
        const bool take = mode == BlendDarkerColor ? ls < ld : ls > ld;
        for (int c = 0; c < channels; ++c)
            r[c] = take ? src[c] : dst[c];
        break;
    }
    default:
        for (int c = 0; c < channels; ++c)
            r[c] = modeChannel<T>(mode, src[c], dst[c], avg, sum, weight);
    }
    mixInto(dst, r, channels, alpha);
}

// The normal blend with an alpha mode, 8 bits.
void composite8(std::uint8_t* d, const std::uint8_t* s, int w)
{
    const int As = s[3], Ad = d[3];
    if (As == 255 && Ad == 255) {
        for (int c = 0; c < 3; ++c)
            d[c] = std::uint8_t(std::clamp(d[c] + (((int(s[c]) - d[c]) * w) >> 8), 0, 255));
        return;
    }
    const float as = As / 255.0f, ad = Ad / 255.0f;
    const float aover = ad * (1.0f - as) + as;
    float cc[3];
    for (int c = 0; c < 3; ++c)
        cc[c] = s[c] * float(As) / 65025.0f + d[c] * float(Ad) / 65025.0f * (1.0f - as);
    int A;
    if (w >= 255) {
        A = int(std::min(aover * 255.0f, 255.0f));
        for (int c = 0; c < 3; ++c)
            d[c] = A == 0 ? 0 : std::uint8_t(std::lrintf(std::min(cc[c] * 65025.0f / float(A), 255.0f)));
    } else {
        const float t = w / 255.0f, u = 1.0f - t;
        A = int(std::min((std::min(aover, 1.0f) * t + u * ad) * 255.0f, 255.0f));
        for (int c = 0; c < 3; ++c) {
            const float v = std::min(cc[c], 1.0f) * t + float(d[c]) * float(Ad) * u / 65025.0f;
            d[c] = A == 0 ? 0 : std::uint8_t(std::lrintf(std::min(v * 65025.0f / float(A), 255.0f)));
        }
    }
    d[3] = std::uint8_t(std::max(A, 0));
}

void composite16(std::uint16_t* d, const std::uint16_t* s, int w)
{
    const int As = s[3], Ad = d[3];
    if (As == 65535 && Ad == 65535) {
        for (int c = 0; c < 3; ++c)
            d[c] = std::uint16_t(std::clamp<std::int64_t>(d[c] + (((std::int64_t(s[c]) - d[c]) * w) >> 16), 0, 65535));
        return;
    }
    constexpr float K = 4294836224.0f;
    const float as = As / 65535.0f, ad = Ad / 65535.0f;
    const float aover = std::min(ad * (1.0f - as) + as, 1.0f);
    float cc[3];
    for (int c = 0; c < 3; ++c)
        cc[c] = std::min(s[c] * float(As) / K + d[c] * float(Ad) / K * (1.0f - as), 1.0f);
    int A;
    if (w >= 65535) {
        A = int(std::min(aover * 65535.0f, 65535.0f));
        for (int c = 0; c < 3; ++c)
            d[c] = A == 0 ? 0 : std::uint16_t(std::min(cc[c] * K / float(A) + 0.5f, 65535.0f));
    } else {
        const float t = w / 65535.0f, u = 1.0f - t;
        A = int(std::min((aover * t + u * ad) * 65535.0f, 65535.0f));
        for (int c = 0; c < 3; ++c) {
            const float v = cc[c] * t + float(d[c]) * float(Ad) * u / K;
            d[c] = A == 0 ? 0 : std::uint16_t(std::min(v * K / float(A) + 0.5f, 65535.0f));
        }
    }
    d[3] = std::uint16_t(std::max(A, 0));
}

template <typename T>
void blendNormal(T* dst, const T* src, int w, int channels, int alphaMode)
{
    constexpr int M = Width<T>::M;
    w = std::max(w, 0);
    if (channels == 4 && alphaMode == AlphaComposite) {
        if constexpr (sizeof(T) == 1)
            composite8(dst, src, w);
        else
            composite16(dst, src, w);
        return;
    }
    int first = 0, end = channels == 1 ? 1 : 3;
    if (channels == 4) {
        if (alphaMode == AlphaAllChannels)
            end = 4;
        else if (alphaMode == AlphaFourthOnly)
            first = 3, end = 4;
    }
    for (int c = first; c < end; ++c)
        dst[c] = w >= M ? src[c]
                        : T(std::clamp<std::int64_t>(dst[c] + (((std::int64_t(src[c]) - dst[c]) * w) >> Width<T>::Shift),
                                                     0, M));
}

template <typename T>
void blendWithAlpha(T* dst, const T* src, int alpha, int mode, int channels, int alphaMode, const int* weight)
{
    constexpr int M = Width<T>::M;
    if (channels == 1) {
        blendPixel<T>(dst, src, alpha, mode, 1, weight);
        return;
    }
    if (channels == 4 && alphaMode == AlphaAllChannels) {
        blendPixel<T>(dst, src, alpha, mode, 4, weight);
        return;
    }
    if (channels != 4 || alphaMode != AlphaComposite) {
        blendPixel<T>(dst, src, alpha, mode, 3, weight);
        return;
    }
    const int As = src[3], Ad = dst[3];
    const double as = double(As) / M, ad = double(Ad) / M, t = double(std::max(alpha, 0)) / M;
    T over[4];
    for (int c = 0; c < 3; ++c)
        over[c] = T(std::min(int(src[c]) + int(dst[c] * (1.0 - as)), M));
    const int over3 = std::min(As + int(Ad * (1.0 - as)), M);
    over[3] = T(over3);
    T mixed[4] = {dst[0], dst[1], dst[2], dst[3]};
    blendPixel<T>(mixed, over, alpha, mode, 3, weight);
    for (int c = 0; c < 3; ++c) {
        double v;
        if (As == M && Ad == M)
            v = mixed[c];
        else if (As == M)
            v = mixed[c] * ad * as + over[c] * (1.0 - ad) * as;
        else if (Ad == M)
            v = mixed[c] * ad * as + dst[c] * (1.0 - as) * ad;
        else
            v = over[c] * (1.0 - ad) * as + dst[c] * (1.0 - as) * ad + mixed[c] * ad * as;
        dst[c] = T(std::clamp(int(v), 0, M));
    }
    const double a3 = Ad == M ? over3 * t + (1.0 - t) * M : Ad * (1.0 - t) + over3 * t;
    dst[3] = T(std::clamp(int(a3), 0, M));
}

template <typename T, int M, int Twice>
void toHslT(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    const float l = float(mx + mn) * (1.0f / float(Twice));
    *lightness = l;
    if (mx == mn) {
        *hue = -1.0f;
        *saturation = 0.0f;
        return;
    }
    const float delta = float(mx - mn);
    *saturation = l <= 0.5f ? delta / float(mx + mn) : delta / float(Twice - mx - mn);
    const float g = (1.0f / 6.0f) / delta;
    float h;
    if (red == mx && green == mn)
        h = 5.0f / 6.0f + float(mx - blue) * g;
    else if (red == mx)
        h = 1.0f / 6.0f - float(mx - green) * g;
    else if (green == mx && blue == mn)
        h = 1.0f / 6.0f + float(mx - red) * g;
    else if (green == mx)
        h = 0.5f - float(mx - blue) * g;
    else if (red == mn)
        h = 0.5f + float(mx - green) * g;
    else
        h = 5.0f / 6.0f - float(mx - red) * g;
    *hue = h;
}

template <typename T, int M>
void fromHslT(float hue, float sat, float l, T* red, T* green, T* blue)
{
    int r, g, b;
    HslLevelsOf<M>(hue, sat, l, r, g, b);
    *red = T(r), *green = T(g), *blue = T(b);
}

} // namespace

const char* BlendModeName(int mode)
{
    static const char* const kNames[] = {
        "Normal",     "Screen",     "Multiply",  "Dodge",       "Burn",        "Overlay",      "Difference",
        "Darken",     "Lighten",    "HardLight", "SoftLight",   "Hue",         "Saturation",   "Color",
        "Luminosity", "Dissolve",   "Exclusion", "VividLight",  "PinLight",    "LinearLight",  "HardMix",
        "Subtract",   "Divide",     "DarkerColor", "LighterColor", "LinearBurn", "LinearDodge", "ScreenOverlay",
        "DiffNoMask",
    };
    return mode >= 0 && mode <= BlendDiffNoMask ? kNames[mode] : nullptr;
}

void SetDissolveRandom(CrtRandom* generator)
{
    tDissolve = generator;
}

void BlendPixel8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode, int channels, const int* weight)
{
    blendPixel<std::uint8_t>(dst, src, alpha, mode, channels, weight);
}

void BlendPixel16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, int channels, const int*)
{
    blendPixel<std::uint16_t>(dst, src, alpha, mode, channels, nullptr);
}

void BlendGreyPixel8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode, const int* weight)
{
    blendPixel<std::uint8_t>(dst, src, alpha, mode, 1, weight);
}

void BlendGreyPixel16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, const int*)
{
    blendPixel<std::uint16_t>(dst, src, alpha, mode, 1, nullptr);
}

void BlendNormalPixel8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int channels, int alphaMode)
{
    blendNormal<std::uint8_t>(dst, src, alpha, channels, alphaMode);
}

void BlendNormalPixel16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int channels, int alphaMode)
{
    blendNormal<std::uint16_t>(dst, src, alpha, channels, alphaMode);
}

void BlendPixelWithAlpha8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode, int channels,
                          int alphaMode, const int* weight)
{
    blendWithAlpha<std::uint8_t>(dst, src, alpha, mode, channels, alphaMode, weight);
}

void BlendPixelWithAlpha16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, int channels,
                           int alphaMode, const int*)
{
    blendWithAlpha<std::uint16_t>(dst, src, alpha, mode, channels, alphaMode, nullptr);
}

void BlendPixel24(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode)
{
    blendPixel<std::uint8_t>(dst, src, alpha, mode, 3, nullptr);
}

void BlendPixel64(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, int alphaMode)
{
    if (mode == BlendNormal)
        blendNormal<std::uint16_t>(dst, src, alpha, 4, alphaMode);
    else
        blendWithAlpha<std::uint16_t>(dst, src, alpha, mode, 4, alphaMode, nullptr);
}

void RgbToHsl8(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    toHslT<std::uint8_t, 255, 510>(red, green, blue, hue, saturation, lightness);
}

void RgbToHsl16(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    toHslT<std::uint16_t, 65535, 131070>(red, green, blue, hue, saturation, lightness);
}

void HslToRgb8(float hue, float saturation, float lightness, std::uint8_t* red, std::uint8_t* green,
               std::uint8_t* blue)
{
    fromHslT<std::uint8_t, 255>(hue, saturation, lightness, red, green, blue);
}

void HslToRgb16(float hue, float saturation, float lightness, std::uint16_t* red, std::uint16_t* green,
                std::uint16_t* blue)
{
    fromHslT<std::uint16_t, 65535>(hue, saturation, lightness, red, green, blue);
}

} // namespace pimage
