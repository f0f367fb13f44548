/*
 * Computes two kinds of small curve table: the fixed cross-process look, from closed formulas, and
 * a free tone curve through nodes, from a cubic spline. Both write integer levels scaled to count,
 * but only the first holds its results to that range.
 */
#include "develop/tables/SmallCurveTables.h"

#include "core/ControlPointCurve.h"

#include <algorithm>
#include <cmath>

namespace develop {

void BuildCrossProcessTable(std::vector<std::uint16_t>* table16, std::vector<std::uint8_t>* table8, int count,
                            bool is16Bit)
{
    if (count < 1)
        return;
    // Rounds to the nearest level and holds it to 0 .. count. At x = 1 the red formula gives 1.1,
    // which is cut to count.
    auto level = [count](double v) {
        const float scaled = float(std::rint(float(v * count)));
        return int(std::clamp(scaled, 0.0f, float(count)));
    };
    const double pi = 3.14159265358979323846;
    // Only the table that is16Bit selects is resized and written. The loop includes j = count,
    // hence count + 1 entries.
    if (is16Bit && table16)
        table16->assign(std::size_t(count + 1) * 4, 0);
    if (!is16Bit && table8)
        table8->assign(std::size_t(count + 1) * 4, 0);
    for (int j = 0; j <= count; ++j) {
        const double x = double(j) / count;
        const int r = level(1.1 * std::pow(x, 1.3)), g = level((std::sin((x - 0.5) * pi) + 1) / 2),
                  b = level(0.8 * x + 0.1);
        const std::size_t at = std::size_t(j) * 4;
        if (is16Bit && table16) {
            (*table16)[at] = std::uint16_t(r);
            (*table16)[at + 1] = std::uint16_t(g);
            (*table16)[at + 2] = std::uint16_t(b);
        } else if (!is16Bit && table8) {
            (*table8)[at] = std::uint8_t(b);
            (*table8)[at + 1] = std::uint8_t(g);
            (*table8)[at + 2] = std::uint8_t(r);
        }
    }
}

// The curve object works in thousandths with y pointing down, so y is flipped on the way in and
// back on the way out. With count 256, a node at y = 0.75 is stored as 250 and comes out as 256 -
// 64 = 192.
bool BuildCurveFromNodes(int n, const double* x, const double* y, int* table, int count)
{
    if (n > 256 || n < 2 || !x || !y || !table || count < 1)
        return false;
    const bool identity = n == 2 && x[0] == 0 && y[0] == 0 && x[1] == 1 && y[1] == 1;
    ControlPointCurve curve;
    if (!identity) {
        std::vector<std::pair<int, int>> points;
        for (int k = 0; k < n; ++k) {
            // Non-finite coordinates become 0, and the clamp keeps the products small enough for
            // int.
            const double px = std::isfinite(x[k]) ? std::clamp(x[k], -1.0, 2.0) : 0;
            const double py = std::isfinite(y[k]) ? std::clamp(y[k], -1.0, 2.0) : 0;
            points.emplace_back(int(std::trunc(px * 1000 + 0.5)), int(std::trunc((1 - py) * 1000 + 0.5)));
        }
        // Nodes whose x do not increase make no curve: the identity stands.
        if (curve.SetPoints(points)) {
            curve.SetMode(ControlPointCurve::Cubic);
            curve.ComputeCoefficients();
            const double first = points.front().first, last = points.back().first;
            for (int i = 0; i < count; ++i) {
                // Outside the first and last node the curve stays flat at their values. The result
                // is not clamped: y = 1 gives count itself, and a spline may overshoot, so callers
                // must limit it before using it as an index.
                const double u = std::clamp(1000.0 * i / count, first, last);
                table[i] = int(std::trunc(count - curve.Evaluate(u) / 1000 * count + 0.5));
            }
            return true;
        }
    }
    // Reached for the identity pair and for nodes that SetPoints refuses.
    for (int i = 0; i < count; ++i)
        table[i] = i;
    return true;
}

} // namespace develop
