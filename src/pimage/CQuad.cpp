#include "pimage/CQuad.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pimage {

void CQuad::Clear()
{
    for (CQuadPoint& c : corner)
        c = CQuadPoint{};
}

CQuad& CQuad::Assign(const CQuad& other)
{
    std::copy(std::begin(other.corner), std::end(other.corner), std::begin(corner));
    return *this;
}

RECT CQuad::GetBoundingRect(RECT* out) const
{
    RECT r{int(corner[0].x), int(corner[0].y), int(corner[0].x), int(corner[0].y)};
    for (const CQuadPoint& c : corner) {
        const int x = int(c.x), y = int(c.y);
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
    }
    if (out)
        *out = r;
    return r;
}

float CQuad::Width() const
{
    const float dx = corner[1].x - corner[0].x, dy = corner[1].y - corner[0].y;
    return std::sqrt(dx * dx + dy * dy);
}

float CQuad::Height() const
{
    const float dx = corner[3].x - corner[0].x, dy = corner[3].y - corner[0].y;
    return std::sqrt(dx * dx + dy * dy);
}

void CQuad::Transform(const float m[6])
{
    for (CQuadPoint& c : corner) {
        const float x = (c.y * m[2] + c.x * m[0]) + m[4];
        const float y = (c.y * m[3] + c.x * m[1]) + m[5];
        c = {x, y};
    }
}

void CQuad::TransformCorners(const float m[4][6])
{
    for (int i = 0; i < 4; ++i) {
        CQuadPoint& c = corner[i];
        const float x = (c.y * m[i][2] + c.x * m[i][0]) + m[i][4];
        const float y = (c.y * m[i][3] + c.x * m[i][1]) + m[i][5];
        c = {x, y};
    }
}

bool CQuad::ContainsPoint(float x, float y) const
{
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const CQuadPoint& a = corner[i];
        const CQuadPoint& b = corner[(i + 1) % 4];
        const double cross = double(b.x - a.x) * double(y - a.y) - double(b.y - a.y) * double(x - a.x);
        positive += cross > 0;
        negative += cross < 0;
    }
    return positive == 4 || negative == 4;
}

} // namespace pimage
