/*
 * Resets, bounds and compares the nodes and levels of one curve channel, with the node count
 * clamped before it serves as an index.
 */
#include "pimage/DevelopCurveChannel.h"

#include "pimage/NearlyEqual.h"

#include <algorithm>
#include <iterator>

namespace pimage {

DevelopCurveChannel::DevelopCurveChannel()
{
    Reset();
}

void DevelopCurveChannel::Reset()
{
    nodeCount = 2;
    std::fill(std::begin(x), std::end(x), 0.0);
    std::fill(std::begin(y), std::end(y), 0.0);
    // Together with node 0, left at (0, 0) by the fill, this makes the straight line from corner
    // to corner.
    x[1] = y[1] = 1.0;
    blackPoint = 0;
    gamma = 1.0;
    whitePoint = 255;
}

int DevelopCurveChannel::UsableNodeCount() const
{
    return std::clamp(nodeCount, 0, kMaxNodes);
}

bool DevelopCurveChannel::IsEqual(const DevelopCurveChannel& other) const
{
    if (nodeCount != other.nodeCount || blackPoint != other.blackPoint || whitePoint != other.whitePoint)
        return false;
    if (!NearlyEqual(gamma, other.gamma))
        return false;
    // The count may come from a document: never past the arrays.
    const int count = UsableNodeCount();
    // The counts were found equal above, so one bound serves both channels.
    for (int i = 0; i < count; ++i)
        if (!NearlyEqual(x[i], other.x[i]) || !NearlyEqual(y[i], other.y[i]))
            return false;
    return true;
}

} // namespace pimage
