#pragma once

namespace vorcap {

// A diagnostic line on standard error, written only when VORCAP_TRACE is set
// in the environment.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vorcap
