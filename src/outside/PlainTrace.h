#pragma once

// The trace of the parts that run without Qt and without the program's
// log (the .kpl plug-ins, the isolated decoder's helper process, the lens
// library): the same switch and the same stream as platform::trace, so a
// run with VELMORA_TRACE set shows why a call of theirs gave up.

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace outside {

inline bool plainTraceEnabled()
{
    static const bool enabled = std::getenv("VELMORA_TRACE") != nullptr;
    return enabled;
}

// Inside a catch block: "<where>: <what the exception says>" on stderr.
inline void traceCurrentException(const char* where)
{
    if (!plainTraceEnabled())
        return;
    const char* what = "unknown exception";
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
        what = "no exception";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", where, e.what());
        return;
    } catch (...) {
    }
    std::fprintf(stderr, "%s: %s\n", where, what);
}

} // namespace outside
