/*
 * Builds a fixed table from easing ids to curves and interpolates values through it. EaseLerp
 * settles the ends of the range itself and asks the table only for progress strictly between 0 and
 * 1, so a curve need not hit 0 and 1 exactly. GetEasingCurve signals an unknown id by an empty
 * function, which must be tested before it is called.
 */
#include "model/EasingCurves.h"

#include <cmath>
#include <map>

namespace {
constexpr double P = 3.1415926545;

std::map<int, EasingCurve> buildTable()
{
    std::map<int, EasingCurve> t;
    auto expInOut = [](double x) {
        // The halves meet at x = 0.5: 2^8 - 1 = 255 over 510 gives 0.5, and the second half starts
        // at 1 - 0.5.
        return x < 0.5 ? (std::pow(2.0, 16 * x) - 1) / 510 : 1 - 0.5 * std::pow(2.0, -16 * (x - 0.5));
    };
    auto oscOut = [](double x) { return 1 - std::cos(4.5 * P * x) * std::pow(x - 1, 4); };
    t[0] = expInOut;
    t[1] = [](double x) { return x; };
    t[2] = [](double x) { return std::sin(1.5707963 * x); };
    t[3] = [](double x) { return std::sin(1.5707963 * (x - 1)) + 1; };
    t[4] = [](double x) { return (std::sin(3.1415926 * (x - 0.5)) + 1) * 0.5; };
    t[5] = [](double x) { return x * x; };
    t[6] = [](double x) { return (2 - x) * x; };
    t[7] = [](double x) { return x < 0.5 ? 2 * x * x : (4 - 2 * x) * x - 1; };
    t[8] = [](double x) { return x * x * x; };
    t[9] = [](double x) { return std::pow(x - 1, 3) + 1; };
    t[10] = [](double x) { return x < 0.5 ? 4 * x * x * x : 4 * std::pow(x - 1, 3) + 1; };
    t[11] = [](double x) { return std::pow(x, 4); };
    t[12] = [](double x) { return 1 - std::pow(x - 1, 4); };
    t[13] = [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - 8 * std::pow(x - 1, 4); };
    t[14] = [](double x) { return std::pow(x, 5); };
    t[15] = [](double x) { return std::pow(x - 1, 5) + 1; };
    t[16] = [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 16 * std::pow(x - 1, 5) + 1; };
    // Dividing by 255, which is 2^8 - 1, makes this curve reach exactly 1 at x = 1.
    t[17] = [](double x) { return (std::pow(2.0, 8 * x) - 1) / 255; };
    // Reaches only 1 - 1/256, about 0.996, at x = 1; EaseLerp still lands on the target because it
    // returns b there without calling the curve.
    t[18] = [](double x) { return 1 - std::pow(2.0, -8 * x); };
    t[19] = expInOut;
    // Dips below 0 first: x = 0.5 gives about -0.088. Results outside 0 to 1 are part of such
    // curves, so eased values may leave the range between a and b.
    t[20] = [](double x) { return 1 - std::sqrt(1 - x); };
    t[21] = [](double x) { return std::sqrt(x); };
    t[22] = [](double x) { return x < 0.5 ? (1 - std::sqrt(1 - 2 * x)) * 0.5 : (std::sqrt(2 * x - 1) + 1) * 0.5; };
    t[23] = [](double x) { return (2.70158 * x - 1.70158) * x * x; };
    t[24] = [](double x) {
        const double y = x - 1;
        return (2.70158 * y + 1.70158) * y * y + 1;
    };
    t[25] = [](double x) {
        if (x < 0.5)
            return 2 * x * x * (7 * x - 2.5);
        const double y = x - 1;
        return 2 * y * y * (7 * y + 2.5) + 1;
    };
    t[26] = [](double x) { return std::sin(4.5 * P * x) * std::pow(x, 4); };
    t[27] = oscOut;
    t[28] = [](double x) {
        if (x < 0.45)
            return 8 * std::pow(x, 4) * std::sin(9 * P * x);
        if (x < 0.55)
            return 0.5 + 0.75 * std::sin(4 * P * x);
        return 1 - 8 * std::pow(x - 1, 4) * std::sin(9 * P * x);
    };
    t[29] = [](double x) { return std::fabs(std::sin(3.5 * P * x)) * std::pow(2.0, 6 * (x - 1)); };
    t[30] = [](double x) { return 1 - std::fabs(std::cos(3.5 * P * x)) * std::pow(2.0, -6 * x); };
    t[31] = [](double x) {
        if (x < 0.5)
            return 8 * std::pow(2.0, 8 * (x - 1)) * std::fabs(std::sin(7 * P * x));
        return 1 - 8 * std::pow(2.0, -8 * x) * std::fabs(std::sin(7 * P * x));
    };
    t[32] = oscOut;
    return t;
}
} // namespace

const EasingCurve& GetEasingCurve(int id)
{
    static const std::map<int, EasingCurve> table = buildTable();
    // Stands in for every unknown id, so a reference can be returned without adding an entry to
    // the table.
    static const EasingCurve none;
    const auto it = table.find(id);
    return it == table.end() ? none : it->second;
}

float EaseLerp(float a, float b, float p, int easingId)
{
    if (a == b || p <= 0)
        return a;
    if (p >= 1)
        return b;
    const EasingCurve& curve = GetEasingCurve(easingId);
    // Only the difference below is single precision; the product and sum are computed in double
    // and narrowed once at the end.
    const double e = curve ? curve(p) : p;
    const float difference = b - a;
    return float(e * difference + a);
}

// Changes the caller's variable as well as returning it: 2.0 at 25 fps becomes 1.96. The rate must
// not be zero, and the result is not held at 0.
double StepBackOneFrame(double& time, double fps)
{
    time -= 1.0 / fps;
    return time;
}
