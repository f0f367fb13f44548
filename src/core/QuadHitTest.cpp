#include "core/QuadHitTest.h"

#include <cstddef>

bool IsPointInQuad(const Quad& quad, float x, float y)
{
    int positive = 0;
    int negative = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const QuadCorner& a = quad[i];
        const QuadCorner& b = quad[(i + 1) % 4];
        const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        // The sign of the cross product truncated toward zero, without the
        // undefined conversion of huge values to int.
        if (cross >= 1.0f)
            ++positive;
        else if (cross <= -1.0f)
            ++negative;
        else
            return false; // on the edge, or NaN
    }
    return positive == 4 || negative == 4;
}
