#include "capture/VorcapTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vorcap {

void Trace(const char* format, ...)
{
    static const bool on = std::getenv("VORCAP_TRACE") != nullptr;
    if (!on)
        return;
    va_list args;
    va_start(args, format);
    std::fputs("vorcap: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace vorcap
