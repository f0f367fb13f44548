/*
 * Builds the default request curves: two nodes each, the first as default-constructed, the second
 * at (1, 1).
 */
#include "develop/RawDevelopInput.h"

namespace develop {

DevelopRequestCurves RawDevelopInput::IdentityCurves()
{
    DevelopRequestCurves c;
    for (auto& curve : c.Curves) {
        curve.Count = 2;
        curve.X[1] = 1.0;
        curve.Y[1] = 1.0;
    }
    return c;
}

} // namespace develop
