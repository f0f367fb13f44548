#pragma once

#include <QString>

namespace platform {

// Diagnostics for developers: written to stderr only when VELMORA_TRACE is
// set in the environment, never shown to the user.
bool traceEnabled();
void trace(const QString& text);
// A warning or a failure, with its reason: traced as above and also
// written to the program's log (ProgramLog.h), which is always on.
void traceWarning(const QString& text);
void traceFailure(const QString& text);

// Inside a catch block: what the exception being handled says ("unknown
// exception" for one that is no std::exception).
QString currentExceptionText();

// Traces "<where>: <the exception being handled>" as a failure; for catch
// blocks that end a step and keep going.
void traceException(const QString& where);

// For tests: receives every traced line (also when tracing is off);
// pass nullptr to remove.
using TraceSink = void (*)(const QString& line);
void setTraceSink(TraceSink sink);

} // namespace platform
