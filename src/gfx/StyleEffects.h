#pragma once

#include "gfx/Effect.h"

namespace gfx {

// Built-ins that styled text chains together.  Property indexes are fixed:
// callers set them by number.  Every one keeps its input's rectangle.

// The input's alpha blurred and tinted with a colour (premultiplied output).
EffectPtr CreateShadowEffect();
constexpr std::uint32_t SHADOW_PROP_BLUR_STANDARD_DEVIATION = 0; // float 0..250
constexpr std::uint32_t SHADOW_PROP_COLOR = 1;                   // 4 floats r, g, b, a, each 0..1
constexpr std::uint32_t SHADOW_PROP_OPTIMIZATION = 2;            // uint32 0..2
constexpr std::uint32_t SHADOW_OPTIMIZATION_QUALITY = 2;

// A 3 x 3 convolution of the premultiplied input.
EffectPtr CreateConvolveMatrixEffect();
constexpr std::uint32_t CONVOLVEMATRIX_PROP_KERNEL_UNIT_LENGTH = 0; // float, only 1 is honoured
constexpr std::uint32_t CONVOLVEMATRIX_PROP_SCALE_MODE = 1;         // uint32 0..5
constexpr std::uint32_t CONVOLVEMATRIX_PROP_KERNEL_SIZE_X = 2;      // uint32, 3 only
constexpr std::uint32_t CONVOLVEMATRIX_PROP_KERNEL_SIZE_Y = 3;      // uint32, 3 only
constexpr std::uint32_t CONVOLVEMATRIX_PROP_KERNEL_MATRIX = 4;      // 9 floats, row by row
constexpr std::uint32_t CONVOLVEMATRIX_PROP_DIVISOR = 5;            // float, 0 counts as 1
constexpr std::uint32_t CONVOLVEMATRIX_PROP_BIAS = 6;               // float
constexpr std::uint32_t CONVOLVEMATRIX_PROP_KERNEL_OFFSET = 7;      // vector2, whole pixels
constexpr std::uint32_t CONVOLVEMATRIX_PROP_PRESERVE_ALPHA = 8;     // bool (uint32)
constexpr std::uint32_t CONVOLVEMATRIX_PROP_BORDER_MODE = 9;        // uint32 0..1
constexpr std::uint32_t CONVOLVEMATRIX_PROP_CLAMP_OUTPUT = 10;      // bool (uint32)

// Per-channel transfer tables on straight colour, linearly interpolated;
// each table is 1..256 floats (default 0, 1: identity).
EffectPtr CreateTableTransferEffect();
constexpr std::uint32_t TABLETRANSFER_PROP_RED_TABLE = 0;
constexpr std::uint32_t TABLETRANSFER_PROP_RED_DISABLE = 1;
constexpr std::uint32_t TABLETRANSFER_PROP_GREEN_TABLE = 2;
constexpr std::uint32_t TABLETRANSFER_PROP_GREEN_DISABLE = 3;
constexpr std::uint32_t TABLETRANSFER_PROP_BLUE_TABLE = 4;
constexpr std::uint32_t TABLETRANSFER_PROP_BLUE_DISABLE = 5;
constexpr std::uint32_t TABLETRANSFER_PROP_ALPHA_TABLE = 6;
constexpr std::uint32_t TABLETRANSFER_PROP_ALPHA_DISABLE = 7;
constexpr std::uint32_t TABLETRANSFER_PROP_CLAMP_OUTPUT = 8;
constexpr std::uint32_t TABLETRANSFER_MAX_TABLE = 256;

// The brightness curve on straight colour: black below the black point's x,
// white above the white point's x, a straight line between; alpha kept.
EffectPtr CreateBrightnessEffect();
constexpr std::uint32_t BRIGHTNESS_PROP_WHITE_POINT = 0; // vector2 (x, y), each 0..1, default (1, 1)
constexpr std::uint32_t BRIGHTNESS_PROP_BLACK_POINT = 1; // vector2 (x, y), each 0..1, default (0, 0)

// The 2-D affine transform is CreateAffineTransformEffect (Effect.h).
constexpr std::uint32_t AFFINETRANSFORM_PROP_BORDER_MODE = 1;
constexpr std::uint32_t AFFINETRANSFORM_PROP_SHARPNESS = 3;

} // namespace gfx
