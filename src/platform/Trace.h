#pragma once

#include <QString>

namespace platform {

// Diagnostics for developers: written to stderr only when VELMORA_TRACE is
// set in the environment, never shown to the user.
bool traceEnabled();
void trace(const QString& text);

// For tests: receives every traced line (also when tracing is off);
// pass nullptr to remove.
using TraceSink = void (*)(const QString& line);
void setTraceSink(TraceSink sink);

} // namespace platform
