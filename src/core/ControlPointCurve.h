#pragma once

#include <array>
#include <utility>
#include <vector>

// A curve through 2 to 256 control points with strictly increasing x,
// evaluated linearly, by cosine or by natural cubic spline, and sampled
// into an integer table (the develop engine's tone curve).  A point list
// it cannot take leaves it as the identity: Sample then gives 0, 1, 2, ...
class ControlPointCurve {
public:
    static constexpr int kMaxPoints = 256;
    enum Mode { Linear = 0, Cosine = 1, Cubic = 2 };

    ControlPointCurve() = default;

    // False (and the identity) for fewer than 2 or more than 256 points or
    // x positions that do not strictly increase.
    bool SetPoints(const std::vector<std::pair<int, int>>& points);
    void SetMode(int mode) { mode_ = mode; }
    int count() const { return n_; }
    bool isIdentity() const { return n_ == 0; }

    void ComputeCoefficients();
    double Evaluate(double x) const;
    void Sample(int* table, double valueRange, double firstX, double lastX, double valueOffset, int entries) const;

private:
    std::array<double, kMaxPoints> x_{}, y_{}, d_{}, l_{}, mu_{}, z_{}, alpha_{}, b_{}, h_{}, c_{};
    int n_ = 0;
    int mode_ = Cubic;
};
