#pragma once

#include <cfenv>

namespace pimage {

// Round-toward-minus-infinity for the rows of one thread, so that the
// samplers' float to integer conversions floor; the thread's own mode is
// put back when the scope ends.
class RoundDownScope {
public:
    RoundDownScope() : saved_(std::fegetround()) { std::fesetround(FE_DOWNWARD); }
    ~RoundDownScope() { std::fesetround(saved_); }
    RoundDownScope(const RoundDownScope&) = delete;
    RoundDownScope& operator=(const RoundDownScope&) = delete;

private:
    int saved_;
};

} // namespace pimage
