#pragma once

#include "gfx/Types.h"

#include <initializer_list>
#include <string>
#include <vector>

// Small pieces that the families of built-in effects share.
namespace gfx::effect_support {

inline const std::vector<std::string> kSource = {"Source"};
inline constexpr float kPi = 3.14159265358979f;

// Position of a pixel centre in fractions of the frame.
inline float nu(int x, int w) { return (float(x) + 0.5f) / float(w); }

// A family registers every member even when one fails, and reports the last failure.
inline HRESULT lastFailure(std::initializer_list<HRESULT> results)
{
    HRESULT hr = S_OK;
    for (HRESULT r : results)
        if (!Succeeded(r))
            hr = r;
    return hr;
}

} // namespace gfx::effect_support
