#pragma once

#include "outside/VorcapInterface.h"

namespace vorcap {

// A diagnostic line on standard error, written only when VORCAP_TRACE is set
// in the environment.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A warning or a failure: traced as Trace is, and handed to the log hook
// the recorder gave (SetLogHook), since the library has no log of its own.
void TraceWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The hook the levelled lines go to; nullptr leaves them on the trace only.
void SetLogHook(VorcapLogHook hook);

} // namespace vorcap
