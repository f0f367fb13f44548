/*
 * Formats a printf-style message into one line and passes it to a process-wide hook, to standard
 * error, or to both.
 */
#include "capture/VorcapTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vorcap {

namespace {

std::atomic<VorcapLogHook> g_hook{nullptr};

void write(std::int32_t level, const char* format, va_list args)
{
    // Read once, at the first message; changing the variable later in the run has no effect.
    static const bool on = std::getenv("VORCAP_TRACE") != nullptr;
    // Debug lines skip the hook. It is loaded once, so the test and the call below see the same
    // pointer.
    const VorcapLogHook hook = level == VorcapLogDebug ? nullptr : g_hook.load();
    if (!on && !hook)
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    if (hook)
        hook(level, line);
    if (on)
        std::fprintf(stderr, "vorcap: %s\n", line);
}

} // namespace

void Trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(VorcapLogDebug, format, args);
    va_end(args);
}

void TraceWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(VorcapLogWarning, format, args);
    va_end(args);
}

void TraceFailure(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(VorcapLogFailure, format, args);
    va_end(args);
}

void SetLogHook(VorcapLogHook hook)
{
    g_hook.store(hook);
}

} // namespace vorcap
