#pragma once

#include "platform/Trace.h"

#include <QString>

namespace platform {

// A log of the warnings and failures of one program that is always on,
// unlike the trace: a user can send it with a bug report.  Lines come from
// traceWarning and traceFailure (Trace.h), leave the caller at once and are
// written by a thread of the log's own, through the atomic writer; the file
// is rotated when it grows past its size.
struct ProgramLogSetup {
    // "velmora-editor": the file is "<program>.log".
    QString program;
    // Where the files go; DefaultLogFolder() when empty.
    QString folder;
    // A file is rotated when a line would take it past this size.
    qint64 maxBytes = 512 * 1024;
    // The current file and this many older ones (".log.1" is the newest).
    int olderFiles = 2;
};

// The logs' folder under the user's state folder.
QString DefaultLogFolder();

// Starts the log for this process; a second call ends the first log.
// False (the log stays off) when the folder cannot be made.  From then on
// Qt's warnings and worse are written to the log too (and, as before, to
// stderr).
bool StartProgramLog(const ProgramLogSetup& setup);
// Writes what waits and ends the writer, waiting at most boundMs for it.
// Also run at exit.
void StopProgramLog(int boundMs = 2000);
// Waits at most boundMs until every line handed in so far is in the file.
bool FlushProgramLog(int boundMs);

// The running program's log file; empty while the log is off.
QString LogFilePath();
// "Details are in <log>.", for failure messages; empty while the log is off.
QString LogDetailsSentence();

// The last words of a thread that ends the process at once, the program
// found stuck: the text goes to stderr and, as a failure, into the running
// log, with system calls only (no lock of the program's, nothing from its
// heap) and a bound of a second on another process's write.  Nothing
// waiting for the log's writer is written by it.  Any thread.
void LogLastWords(const char* text);

// The text with passwords, tokens and other secrets replaced by
// "<redacted>": query and form values, JSON and header fields, bearer
// credentials and the user part of URLs.
QString RedactSecrets(const QString& text);

// Hands a warning or a failure to the running log (nothing while it is
// off, nor for a debug line); does not wait for the disk.  Any thread.
void AppendToProgramLog(LogLevel level, const QString& text);

} // namespace platform
