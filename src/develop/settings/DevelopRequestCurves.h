#pragma once

#include <QString>

namespace develop {

// The curve block of a render request: whether it carries curves, and the
// master, red, green and blue curves as node lists on the unit square.
struct DevelopRequestCurves {
    static constexpr int kMaxNodes = 256;
    struct Curve {
        int Count = 0;
        double X[kMaxNodes] = {};
        double Y[kMaxNodes] = {};
    };
    int CurvesActive = 0;
    Curve Curves[4];
    // Byte for byte, as the block is compared.
    bool operator==(const DevelopRequestCurves& o) const;
};

// Reads the camera curve document of a raw picture into the block: the
// control size, at least two and at most DevelopRequestCurves::kMaxNodes
// nodes per channel in control coordinates (y downwards), a missing
// coordinate repeating the one before.  False, with CurvesActive 0, when the
// document does not parse, has no positive control size or a channel with
// fewer than two nodes.
bool ReadCameraCurveBlock(const QString& document, DevelopRequestCurves* block);

} // namespace develop
