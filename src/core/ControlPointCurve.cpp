/*
 * Holds the control points, solves the natural cubic spline through them, and evaluates the curve
 * singly or into a table. In cubic mode ComputeCoefficients must run after SetPoints and before
 * Evaluate or Sample, and again when the points change; the other modes need only the points.
 */
#include "core/ControlPointCurve.h"

#include <algorithm>
#include <cmath>

bool ControlPointCurve::SetPoints(const std::vector<std::pair<int, int>>& points)
{
    // Cleared first, so that a refused list leaves the identity and not the earlier curve.
    n_ = 0;
    const int n = int(points.size());
    if (n < 2 || n > kMaxPoints)
        return false;
    // Equal or falling positions would give zero-width intervals and a
    // division by zero in the spline.
    for (int i = 1; i < n; ++i)
        if (points[size_t(i)].first <= points[size_t(i - 1)].first)
            return false;
    for (int i = 0; i < n; ++i) {
        x_[size_t(i)] = points[size_t(i)].first;
        y_[size_t(i)] = points[size_t(i)].second;
    }
    n_ = n;
    return true;
}

void ControlPointCurve::ComputeCoefficients()
{
    if (mode_ == Cosine || n_ < 2)
        return;
    // Forward sweep of the tridiagonal system for c_, which is zero at both ends. With two points
    // the sweep has no inner step and the result is a straight line.
    const int m = n_ - 1;
    for (int i = 0; i < m; ++i)
        h_[size_t(i)] = x_[size_t(i + 1)] - x_[size_t(i)];
    l_[0] = 1;
    mu_[0] = 0;
    z_[0] = 0;
    l_[size_t(m)] = 1;
    z_[size_t(m)] = 0;
    c_[size_t(m)] = 0;
    for (int i = 1; i < m; ++i) {
        const size_t k = size_t(i);
        alpha_[k] = 3 * (y_[k + 1] - y_[k]) / h_[k] - 3 * (y_[k] - y_[k - 1]) / h_[k - 1];
        l_[k] = 2 * (x_[k + 1] - x_[k - 1]) - h_[k - 1] * mu_[k - 1];
        mu_[k] = h_[k] / l_[k];
        z_[k] = (alpha_[k] - h_[k - 1] * z_[k - 1]) / l_[k];
    }
    // Runs backwards because each c_ needs the one after it.
    for (int j = m - 1; j >= 0; --j) {
        const size_t k = size_t(j);
        c_[k] = z_[k] - mu_[k] * c_[k + 1];
        b_[k] = (y_[k + 1] - y_[k]) / h_[k] - h_[k] * (c_[k + 1] + 2 * c_[k]) / 3;
        d_[k] = (c_[k + 1] - c_[k]) / (3 * h_[k]);
    }
}

double ControlPointCurve::Evaluate(double x) const
{
    if (n_ < 2)
        return 0.0;
    // An inner point matches two intervals and the later one wins: with points at 0, 10 and 20, x
    // = 10 takes interval 1. The last point belongs to the last interval, and x outside the points
    // gives 0.
    int seg = -1;
    for (int i = 0; i <= n_ - 2; ++i)
        if ((x_[size_t(i)] <= x && x < x_[size_t(i + 1)]) || x == x_[size_t(i + 1)])
            seg = i;
    if (x == x_[0])
        seg = 0;
    if (seg < 0)
        return 0.0;
    const size_t i = size_t(seg);
    const double t = x - x_[i], w = x_[i + 1] - x_[i];
    if (mode_ == Cosine) {
        const double u = (1 - std::cos(t / w * 3.1415927410125732)) * 0.5;
        return (1 - u) * y_[i] + u * y_[i + 1];
    }
    if (mode_ == Linear) {
        const double s = t / w;
        return (1 - s) * y_[i] + s * y_[i + 1];
    }
    return y_[i] + b_[i] * t + c_[i] * t * t + d_[i] * t * t * t;
}

void ControlPointCurve::Sample(int* table, double R, double X0, double X1, double V, int N) const
{
    if (table == nullptr || N <= 0)
        return;
    if (n_ < 2 || R == 0.0) {
        for (int i = 0; i < N; ++i)
            table[i] = i;
        return;
    }
    // Divides by N, so X1 itself is not sampled: 0 to 256 in 256 entries ends at 255.
    const double step = (X1 - X0) / N;
    for (int i = 0; i < N; ++i) {
        double xi = X0 + i * step;
        if (xi < x_[0])
            xi = x_[0];
        if (xi > x_[size_t(n_ - 1)])
            xi = x_[size_t(n_ - 1)];
        // The table falls as the curve rises: with N and R 256 and V 0, a value of 64 gives 256 -
        // 64 + 0.5, cut to 192.
        const double v = N - (Evaluate(xi) - V) / R * N + 0.5;
        // Out-of-range doubles would make the conversion undefined.
        table[i] = std::isfinite(v) ? int(std::trunc(std::clamp(v, -1e9, 1e9))) : i;
    }
}
