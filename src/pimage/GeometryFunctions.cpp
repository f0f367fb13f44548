/*
 * Works out distances, angles, scaled and rotated positions, bounds, a sampled Gaussian and a
 * clipped-pixel correction from the arguments alone. No function here calls another or keeps
 * state, so they may be used in any order. Scaling and rotating compute in double and cut back to
 * int last. ClipRect, DensifyPolyline and SoftClipRGB overwrite what they are given.
 */
#include "pimage/GeometryFunctions.h"

#include <algorithm>
#include <cmath>

namespace pimage {

// The comparison is strict, so a radius of 0 matches nothing, not even a point inside.
bool IsPointNearRect(POINT p, const RECT& r, int radius)
{
    const double dx = p.x < r.left ? r.left - p.x : (p.x > r.right ? p.x - r.right : 0);
    const double dy = p.y < r.top ? r.top - p.y : (p.y > r.bottom ? p.y - r.bottom : 0);
    return dx * dx + dy * dy < double(radius) * radius;
}

// A rectangle wholly outside the limits comes out inverted: 0 .. 10 clipped to 20 .. 30 gives left
// 20 and right 10.
void ClipRect(RECT& r, int left, int right, int top, int bottom)
{
    r.left = std::max(r.left, left);
    r.right = std::min(r.right, right);
    r.top = std::max(r.top, top);
    r.bottom = std::min(r.bottom, bottom);
}

POINT ScalePoint(POINT p, double sx, double sy)
{
    return POINT{int(p.x * sx + 0.5), int(p.y * sy + 0.5)};
}

RECT ScaleRect(const RECT& r, double sx, double sy)
{
    return RECT{int(r.left * sx + 0.5), int(r.top * sy + 0.5), int(r.right * sx + 0.5), int(r.bottom * sy + 0.5)};
}

POINT RotatePointAround(POINT p, double cx, double cy, double radians)
{
    const double dx = p.x - cx, dy = p.y - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx) + radians;
    return POINT{int(r * std::cos(theta) + cx + 0.5), int(r * std::sin(theta) + cy + 0.5)};
}

double AngleBetweenPoints(POINT a, POINT b)
{
    return std::atan2(double(b.y - a.y), double(b.x - a.x));
}

float AngleBetweenPointsF(QPointF a, QPointF b)
{
    return std::atan2(float(b.y() - a.y()), float(b.x() - a.x()));
}

float DistanceF(QPointF a, QPointF b)
{
    const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    return std::sqrt(dx * dx + dy * dy);
}

QPointF MidPoint(QPointF a, QPointF b)
{
    return QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

RECT BoundingRectOfQuad(const POINT q[4])
{
    RECT r{q[0].x, q[0].y, q[0].x, q[0].y};
    for (int i = 1; i < 4; ++i) {
        r.left = std::min(r.left, q[i].x);
        r.top = std::min(r.top, q[i].y);
        r.right = std::max(r.right, q[i].x);
        r.bottom = std::max(r.bottom, q[i].y);
    }
    return r;
}

void DensifyPolyline(std::vector<POINT>& points)
{
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const POINT a = points[i], b = points[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (!(d > std::sqrt(2.0)))
            continue;
        std::vector<POINT> inserted;
        // Steps of length 1 from a: (0,0) to (3,0) has d = 3 and inserts (1,0), (2,0) and (3,0),
        // the last equal to b.
        for (int k = 1; k <= d; ++k)
            inserted.push_back(POINT{a.x + int(k * dx / d), a.y + int(k * dy / d)});
        points.insert(points.begin() + std::ptrdiff_t(i) + 1, inserted.begin(), inserted.end());
        // Passes over the inserted points; the loop's own increment then lands on b.
        i += inserted.size();
    }
}

// Sigma must not be 0: the exponent at i == centre would be 0 / 0, a NaN.
void ComputeGaussianCurve(float centre, float offset, float amplitude, float sigma, float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        const float d = float(i) - centre;
        out[i] = offset + amplitude * std::exp(-(d * d) / (2.0f * sigma * sigma));
    }
}

void SoftClipRGB(int& c0, int& c1, int& c2, int target, int low, int high)
{
    const int kh = (c0 >= high) + (c1 >= high) + (c2 >= high);
    const int kl = (c0 <= low) + (c1 <= low) + (c2 <= low);
    auto nearest = [](float v) { return int(std::nearbyint(v)); };
    // Highlights win when both ends are clipped. With limits 0 and 255 and target 128, (255, 255,
    // 100) has k = 2/3 and becomes (170, 85, 33).
    if (kh > 0) {
        const float k = float(kh) / 3.0f;
        c0 = nearest(float(c0) * (1 - k) + float(target) * k);
        c1 = nearest(float(c1) * (1 - k));
        c2 = nearest(float(c2) * (1 - k));
    } else if (kl > 0) {
        const float k = float(kl) / 3.0f;
        c0 = nearest(float(c0) * (1 - k));
        c1 = nearest(float(c1) * (1 - k) + float(target) * k);
        c2 = nearest(float(c2) * (1 - k));
    }
}

} // namespace pimage
