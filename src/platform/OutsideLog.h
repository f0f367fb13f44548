#pragma once

#include <cstdint>

namespace platform {

// The log hook handed to the libraries and plug-ins that link nothing of
// ours (outside/PlainTrace.h): their level 2 is a failure, any other a
// warning.  Any thread; never throws.
void logFromOutside(std::int32_t level, const char* text);

} // namespace platform
