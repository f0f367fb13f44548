#pragma once

#include <cstdint>

namespace pimage {

// Per-pixel blend modes of the CPU filters.  Their names match the render
// layer's blend modes, their formulas do not.
enum BlendMode : int {
    BlendNormal = 0,
    BlendScreen = 1,
    BlendMultiply = 2,
    BlendDodge = 3,
    BlendBurn = 4,
    BlendOverlay = 5,
    BlendDifference = 6,
    BlendDarken = 7,
    BlendLighten = 8,
    BlendHardLight = 9,
    BlendSoftLight = 10,
    BlendHue = 11,
    BlendSaturation = 12,
    BlendColor = 13,
    BlendLuminosity = 14,
    BlendDissolve = 15,
    BlendExclusion = 16,
    BlendVividLight = 17,
    BlendPinLight = 18,
    BlendLinearLight = 19,
    BlendHardMix = 20,
    BlendSubtract = 21,
    BlendDivide = 22,
    BlendDarkerColor = 23,
    BlendLighterColor = 24,
    LinearBurn = 25,
    LinearDodge = 26,
    BlendScreenOverlay = 27,
    BlendDiffNoMask = 28, // a name only: these routines leave the destination as it is
};

// How the fourth channel is treated.
enum AlphaMode : int {
    AlphaColourOnly = 0,
    AlphaComposite = 1,
    AlphaAllChannels = 2,
    AlphaFourthOnly = 3,
};

// The name of a mode 0 .. 28 ("Normal", "Screen", ...); null for others.
const char* BlendModeName(int mode);

// Each routine changes the destination pixel only.  alpha is the mix weight,
// 0 .. 255 (0 .. 65535 for 16-bit channels), full at or above the maximum;
// 8-bit channels are B, G, R, A, 16-bit channels R, G, B, A.  Modes the
// routines do not define (above 27, and 27 on 16-bit channels without a
// weight scale) leave the destination alone, except that 27 on 16 bits is
// "Normal".
void BlendPixel8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode, int channels,
                 const int* screenOverlayWeight);
void BlendPixel16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, int channels,
                  const int* screenOverlayWeight);
void BlendGreyPixel8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode, const int* screenOverlayWeight);
void BlendGreyPixel16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode,
                      const int* screenOverlayWeight);
void BlendNormalPixel8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int channels, int alphaMode);
void BlendNormalPixel16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int channels, int alphaMode);
void BlendPixelWithAlpha8(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode, int channels, int alphaMode,
                          const int* screenOverlayWeight);
void BlendPixelWithAlpha16(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, int channels,
                           int alphaMode, const int* screenOverlayWeight);
void BlendPixel24(std::uint8_t* dst, const std::uint8_t* src, int alpha, int mode);
void BlendPixel64(std::uint16_t* dst, const std::uint16_t* src, int alpha, int mode, int alphaMode);

// Hue 0 .. 1 (-1 for a grey), saturation and lightness 0 .. 1.
void RgbToHsl8(int red, int green, int blue, float* hue, float* saturation, float* lightness);
void RgbToHsl16(int red, int green, int blue, float* hue, float* saturation, float* lightness);
void HslToRgb8(float hue, float saturation, float lightness, std::uint8_t* red, std::uint8_t* green,
               std::uint8_t* blue);
void HslToRgb16(float hue, float saturation, float lightness, std::uint16_t* red, std::uint16_t* green,
                std::uint16_t* blue);

class CrtRandom;
// Dissolve draws from the generator set for the calling thread (a row loop
// sets one per row, so the pattern does not depend on the thread count);
// without one, from a thread-local generator started at seed 1.
void SetDissolveRandom(CrtRandom* generator);

} // namespace pimage
