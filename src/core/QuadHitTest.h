#pragma once

#include <array>

// A corner of a quadrilateral in canvas pixels.
struct QuadCorner {
    float x;
    float y;
};
using Quad = std::array<QuadCorner, 4>;

// True when (x, y) lies strictly inside the convex quadrilateral whose
// corners run in order (either direction).  Each edge's cross product is
// taken in single precision and counts as zero (outside) when it is below 1
// in size, so points on an edge or a hair off it are outside.
bool IsPointInQuad(const Quad& quad, float x, float y);
