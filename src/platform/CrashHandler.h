#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform {

// What the crash handler needs, all of it prepared before any crash: the
// handler itself may only use what is ready in memory.
struct CrashHandlerSetup {
    // Where reports go; made with mode 0700 when missing.
    QString folder;
    // The program's version, four numbers ("5.0.0.1278").
    QString version;
    // Started as `<program> --crash-notice <report>` after the report is
    // written; none when empty.
    QString noticeProgram;
};

// The reports' folder under the user's state folder.
QString DefaultCrashFolder();

// "Pixalto Velmora_<version>_<yyyy-MM-dd>_<HH-mm-ss>_<pid>_<tid>.crash.txt".
QString CrashReportName(const QString& version, const QDateTime& localTime, long long pid, long long tid);

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on a stack of its
// own, exceptions nobody caught and fatal Qt messages: writes one report
// with calls that are safe inside a signal handler, starts the notice
// program and lets the signal end the process as it would have.  False
// when the folder cannot be made private (the handler still ends the
// process through the notice; no report is written).
bool InstallCrashHandler(const CrashHandlerSetup& setup);

// A file the handler writes before its report, naming the thread that
// faulted ("fault <thread id>"), so that what a run left behind can tell
// its crash from a kill; none while empty.  May be changed at any time.
void SetCrashMarkFile(const QString& path);

// The argument that starts a program in its notice mode.
inline constexpr const char* kCrashNoticeArgument = "--crash-notice";

// Whether this start only shows a crash's notice.
bool IsCrashNoticeStart(const QStringList& arguments);
// The report named after the notice argument when it lies in the reports'
// folder, or empty.
QString CrashReportArgument(const QStringList& arguments);
// The notice: its headline, then where the report is (when known) and that
// details are in the log (when there is one); the sentences carry "%1" for
// the path.
QString ComposeCrashNotice(const QString& headline, const QString& reportSentence, const QString& logSentence,
                           const QString& reportPath, const QString& logPath);

} // namespace platform
