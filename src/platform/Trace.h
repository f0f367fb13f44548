#pragma once

#include <QString>

namespace platform {

// How much a diagnostic matters.  Debug lines are for developers: written
// to stderr only when VELMORA_TRACE is set in the environment, never shown
// to the user.  Warnings and failures, with their reasons, are traced as
// debug lines are and also written to the program's log (ProgramLog.h),
// which is always on: whatever went wrong is one of these two.  Qt's own
// messages arrive by the same levels once the log has started.
enum class LogLevel { Debug, Warning, Failure };

// The one road of every diagnostic.  Any thread.
void logAt(LogLevel level, const QString& text);

bool traceEnabled();
inline void trace(const QString& text) { logAt(LogLevel::Debug, text); }
inline void traceWarning(const QString& text) { logAt(LogLevel::Warning, text); }
inline void traceFailure(const QString& text) { logAt(LogLevel::Failure, text); }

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
