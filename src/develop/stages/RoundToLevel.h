#pragma once
// A float rounded to the nearest integer (halves to even, as std::rint in
// the default rounding mode) and held to 0..65535, NaN giving 0: the tone
// passes do this three times a pixel, and the library's rint is a branchy
// sequence on the base instruction set.
#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#else
#include <cmath>
#endif

namespace develop {

inline int RoundToLevel(float v)
{
#if defined(__SSE__)
    // Above 70000 the conversion could overflow; NaN passes std::min and
    // converts to INT_MIN, as does anything below -2^31.
    const int i = _mm_cvtss_si32(_mm_set_ss(std::min(v, 70000.0f)));
    return std::clamp(i, 0, 65535);
#else
    const float r = std::rint(v);
    if (!(r > 0))
        return 0;
    return r >= 65535 ? 65535 : int(r);
#endif
}

} // namespace develop
