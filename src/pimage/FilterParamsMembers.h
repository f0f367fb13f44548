#pragma once

#include "pimage/CFilterParams.h"

// Clone and IsEqual for a parameter class C of a filter source file: the
// listed comparison, written with `o` for the other object, decides equality.
#define VELMORA_FILTER_PARAMS(C, ...)                                                                               \
    CFilterParams* C::Clone() const { return CloneFilterParams(*this); }                                          \
    bool C::IsEqual(const CFilterParams* other) const                                                               \
    {                                                                                                               \
        const auto* o = dynamic_cast<const C*>(other);                                                              \
        return o && __VA_ARGS__;                                                                                    \
    }
