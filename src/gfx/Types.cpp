/*
 * Supplies pixel sizes per format and the step from 2D affine matrices to projected 4x4 points.
 */
#include "gfx/Types.h"

namespace gfx {

int BytesPerPixel(DxgiFormat format)
{
    switch (format) {
    case DxgiFormat::R32G32B32A32_Float: return 16;
    case DxgiFormat::R16G16B16A16_UNorm: return 8;
    case DxgiFormat::R8G8B8A8_UNorm:
    case DxgiFormat::B8G8R8A8_UNorm: return 4;
    case DxgiFormat::A8_UNorm: return 1;
    default: return 0;
    }
}

Matrix4x4F Matrix4x4FromMatrix3x2(const Matrix3x2F& m)
{
    // Starting from identity keeps w at 1; the translation moves from row 3 to row 4.
    Matrix4x4F r;
    r._11 = m._11;
    r._12 = m._12;
    r._21 = m._21;
    r._22 = m._22;
    r._41 = m._31;
    r._42 = m._32;
    return r;
}

PointF TransformPoint4x4(const Matrix4x4F& m, PointF p)
{
    // z is taken as 0, so row 3 plays no part.
    const float w = p.y * m._24 + p.x * m._14 + m._44;
    return {(p.y * m._21 + p.x * m._11 + m._41) / w, (p.y * m._22 + p.x * m._12 + m._42) / w};
}

} // namespace gfx
