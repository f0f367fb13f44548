/*
 * Defines the plain values the render layer passes around: signed result codes, pixel and drawing
 * enums, sizes, rectangles, colours and matrices. Points are row vectors, so a matrix product
 * applies its left factor first and translation sits in the last row. A 2D matrix widens to 4x4
 * through Matrix4x4FromMatrix3x2 before TransformPoint4x4 can apply it.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace gfx {

// Result codes of the render layer, with the values callers compare against.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = std::int32_t(0x80004001u);
constexpr HRESULT E_NOINTERFACE = std::int32_t(0x80004002u);
constexpr HRESULT E_FAIL = std::int32_t(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = std::int32_t(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = std::int32_t(0x80070057u);
constexpr HRESULT E_INSUFFICIENT_BUFFER = std::int32_t(0x8007007Au);
constexpr HRESULT D2DERR_RECREATE_TARGET = std::int32_t(0x8899000Cu);
constexpr HRESULT D2DERR_WRONG_STATE = std::int32_t(0x88990001u);
// Failure codes have the top bit set and so are negative as signed values; S_FALSE is 1 and
// therefore counts as success.
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// Pixel formats, with the DXGI numbers the effect code was written against.
enum class DxgiFormat : int {
    Unknown = 0,
    R32G32B32A32_Float = 2,
    R16G16B16A16_UNorm = 11,
    R8G8B8A8_UNorm = 28,
    A8_UNorm = 65,
    B8G8R8A8_UNorm = 87,
};
int BytesPerPixel(DxgiFormat format);

enum class AlphaMode : int { Unknown = 0, Premultiplied = 1, Straight = 2, Ignore = 3 };

// Bitmap options: on the CPU they only label a buffer, but they take part in
// the pool's matching.
enum BitmapOptions : std::uint32_t {
    // Separate bits, so they combine: TARGET | CANNOT_DRAW is 3.
    BITMAP_OPTIONS_NONE = 0,
    BITMAP_OPTIONS_TARGET = 1,
    BITMAP_OPTIONS_CANNOT_DRAW = 2,
    BITMAP_OPTIONS_CPU_READ = 4,
};

enum class Interpolation : int { NearestNeighbor = 0, Linear = 1, Cubic = 2, HighQualityCubic = 5 };
enum class CompositeMode : int { SourceOver = 0 };
enum class AntialiasMode : int { PerPrimitive = 0, Aliased = 1 };
enum class ExtendMode : int { Clamp = 0, Wrap = 1, Mirror = 2 };
enum class BufferPrecision : int { Unknown = 0, UNorm8 = 1, UNorm8Srgb = 2, UNorm16 = 3, Float16 = 4, Float32 = 5 };

struct SizeU {
    std::uint32_t width = 0, height = 0;
    bool operator==(const SizeU&) const = default;
};
struct SizeF {
    float width = 0, height = 0;
};
struct PointF {
    float x = 0, y = 0;
};
struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    // Not clamped: left 5 and right 3 give -2.
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const RectF&) const = default;
};
struct RectU {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Premultiplied colour in 0..1, the working form of every kernel.
struct F4 {
    // No default values, unlike ColorF: a plain local F4 holds indeterminate floats until set.
    float r, g, b, a;
};

struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Matrix3x2F {
    float _11 = 1, _12 = 0, _21 = 0, _22 = 1, _31 = 0, _32 = 0;
    static Matrix3x2F Identity() { return {}; }
    static Matrix3x2F Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix3x2F Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Exact comparison without tolerance, so a rounding error such as _11 = 0.9999999 makes it
    // false.
    bool IsIdentity() const { return *this == Matrix3x2F{}; }
    bool operator==(const Matrix3x2F&) const = default;
    // this, then other
    Matrix3x2F operator*(const Matrix3x2F& o) const
    {
        // Order matters: Scale(2, 2) * Translation(10, 0) takes x = 3 to 16, the reverse product
        // takes it to 26.
        return {_11 * o._11 + _12 * o._21, _11 * o._12 + _12 * o._22, _21 * o._11 + _22 * o._21,
                _21 * o._12 + _22 * o._22, _31 * o._11 + _32 * o._21 + o._31, _31 * o._12 + _32 * o._22 + o._32};
    }
};

// _14 and _24 carry the perspective; while they are 0 and _44 is 1, the divide by w in
// TransformPoint4x4 changes nothing.
struct Matrix4x4F {
    float _11 = 1, _12 = 0, _13 = 0, _14 = 0;
    float _21 = 0, _22 = 1, _23 = 0, _24 = 0;
    float _31 = 0, _32 = 0, _33 = 1, _34 = 0;
    float _41 = 0, _42 = 0, _43 = 0, _44 = 1;
    static Matrix4x4F Identity() { return {}; }
    bool operator==(const Matrix4x4F&) const = default;
};

Matrix4x4F Matrix4x4FromMatrix3x2(const Matrix3x2F& m);
PointF TransformPoint4x4(const Matrix4x4F& m, PointF p);

} // namespace gfx
