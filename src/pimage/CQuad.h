#pragma once

#include "pimage/ClassicFilterParams.h"

namespace pimage {

// The corners of a layer or crop frame on the canvas: top-left, top-right,
// bottom-right, bottom-left.
struct CQuadPoint {
    float x = 0.0f;
    float y = 0.0f;
};
class CQuad {
public:
    void Clear();
    CQuad& Assign(const CQuad& other);
    // The smallest integer rectangle around the truncated corners (the
    // largest values as they are).
    RECT GetBoundingRect(RECT* out = nullptr) const;
    float Width() const;
    float Height() const;
    // matrix: m11, m12, m21, m22, dx, dy.
    void Transform(const float matrix[6]);
    void TransformCorners(const float matrices[4][6]);
    // Inside when the point lies on the same side of all four edges; a
    // point on an edge is outside.
    bool ContainsPoint(float x, float y) const;

    CQuadPoint corner[4];
};

} // namespace pimage
