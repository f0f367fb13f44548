#pragma once

namespace pimage {

// One channel of the develop curve groups: the nodes of a curve through the
// unit square and its levels.  The identity curve after construction.
struct DevelopCurveChannel {
    static constexpr int kMaxNodes = 256;

    DevelopCurveChannel();
    void Reset();

    // Same node count, the first count nodes, the black and white points and
    // the gamma alike within the develop tolerance; nodes past the count take
    // no part.
    bool IsEqual(const DevelopCurveChannel& other) const;
    bool operator==(const DevelopCurveChannel& other) const { return IsEqual(other); }

    // The node count as an index bound: 0 .. kMaxNodes whatever a document
    // or a caller left in nodeCount.
    int UsableNodeCount() const;

    int nodeCount = 2;
    double x[kMaxNodes];
    double y[kMaxNodes];
    int blackPoint = 0;
    double gamma = 1.0;
    int whitePoint = 255;
};

} // namespace pimage
