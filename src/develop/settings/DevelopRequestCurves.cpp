/*
 * Turns the curve document of a raw picture into four node lists on the unit square and compares
 * such blocks. Reading first checks the control size and all four node counts and only then writes
 * nodes, so a rejected document leaves the old curves in place with CurvesActive at 0.
 */
#include "develop/settings/DevelopRequestCurves.h"

#include "pimage/CEITCCXMLParser.h"

#include <algorithm>
#include <cstring>

namespace develop {

bool DevelopRequestCurves::operator==(const DevelopRequestCurves& o) const
{
    // The flag is compared first; the curves are compared even when both blocks are inactive.
    if (CurvesActive != o.CurvesActive)
        return false;
    // The whole arrays take part, including the slots past Count. Comparing bytes also means that
    // 0.0 and -0.0 differ.
    for (int c = 0; c < 4; ++c)
        if (Curves[c].Count != o.Curves[c].Count
            || std::memcmp(Curves[c].X, o.Curves[c].X, sizeof Curves[c].X) != 0
            || std::memcmp(Curves[c].Y, o.Curves[c].Y, sizeof Curves[c].Y) != 0)
            return false;
    return true;
}

bool ReadCameraCurveBlock(const QString& document, DevelopRequestCurves* block)
{
    if (!block)
        return false;
    // Cleared before anything can fail, so each later return leaves the block marked as without
    // curves.
    block->CurvesActive = 0;
    pimage::CEITCCXMLParser parser;
    if (!parser.Parse(document))
        return false;
    int width = 0, height = 0;
    parser.GetIntParameter(QStringLiteral("CurveControlWidthEx"), &width);
    parser.GetIntParameter(QStringLiteral("CurveControlHeightEx"), &height);
    // Both sizes are divisors below, so zero must not get past this point.
    if (width <= 0 || height <= 0)
        return false;
    static const char* const counts[4] = {"NumRGBNodesEx", "NumRedNodesEx", "NumGreenNodesEx", "NumBlueNodesEx"};
    static const char* const names[4] = {"RGB", "Red", "Green", "Blue"};
    int nodes[4] = {};
    for (int c = 0; c < 4; ++c) {
        parser.GetIntParameter(QLatin1String(counts[c]), &nodes[c]);
        if (nodes[c] < 2)
            return false;
    }
    for (int c = 0; c < 4; ++c) {
        // The count sizes nothing here, but indexes the fixed arrays.
        const int n = std::min(nodes[c], DevelopRequestCurves::kMaxNodes);
        DevelopRequestCurves::Curve& curve = block->Curves[c];
        curve.Count = n;
        // Declared outside the node loop so that a missing coordinate keeps the previous node's
        // value; for the first node that is 0.
        int x = 0, y = 0;
        for (int i = 0; i < n; ++i) {
            parser.GetIntParameter(QStringLiteral("%1NodesExX%2").arg(QLatin1String(names[c])).arg(i), &x);
            parser.GetIntParameter(QStringLiteral("%1NodesExY%2").arg(QLatin1String(names[c])).arg(i), &y);
            curve.X[i] = double(x) / width;
            // Control coordinates grow downwards, so y is flipped: with a height of 200, y 50
            // gives 1 - 0.25 = 0.75.
            curve.Y[i] = 1.0 - double(y) / height;
        }
    }
    block->CurvesActive = 1;
    return true;
}

} // namespace develop
