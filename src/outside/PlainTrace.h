#pragma once

// The trace of the parts that run without Qt and without the program's
// log (the .kpl plug-ins, the isolated decoder's helper process, the lens
// library).  Their warnings and failures go to the log of the program that
// loaded them through the hook it handed over (each library has an export
// that takes it), and to stderr under the same switch as platform::trace,
// so a run with VELMORA_TRACE set shows why a call of theirs gave up.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace outside {

// The same numbers as the capture library's levels.
enum PlainLogLevel : std::int32_t { PlainLogWarning = 1, PlainLogFailure = 2 };

// Takes one line, the text the caller's only for the call; any thread.
using PlainLogHook = void (*)(std::int32_t level, const char* text);

inline bool plainTraceEnabled()
{
    static const bool enabled = std::getenv("VELMORA_TRACE") != nullptr;
    return enabled;
}

// Each library keeps its own (the header's symbols stay hidden in it).
inline std::atomic<PlainLogHook>& plainLogHook()
{
    static std::atomic<PlainLogHook> hook{nullptr};
    return hook;
}

// nullptr leaves the lines on the trace only.
inline void setPlainLogHook(PlainLogHook hook)
{
    plainLogHook().store(hook);
}

inline void plainLog(std::int32_t level, const char* text)
{
    if (const PlainLogHook hook = plainLogHook().load())
        hook(level, text);
    if (plainTraceEnabled())
        std::fprintf(stderr, "%s\n", text);
}

// Inside a catch block: "<where>: <what the exception says>" as a failure.
inline void traceCaughtFailure(const char* where)
{
    const char* what = "unknown exception";
    char line[512];
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
        what = "no exception";
    } catch (const std::exception& e) {
        std::snprintf(line, sizeof line, "%s: %s", where, e.what());
        plainLog(PlainLogFailure, line);
        return;
    } catch (...) {
    }
    std::snprintf(line, sizeof line, "%s: %s", where, what);
    plainLog(PlainLogFailure, line);
}

} // namespace outside
