// Crashes on purpose, the way named on its command line, with the crash
// handler installed: <folder> <notice program> <how>.
#include "platform/CrashHandler.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
void giveUp() { qFatal("the child gives up"); }
// Called through pointers the compiler cannot see through, so the calls
// are not the functions' last instructions and their return addresses stay
// inside them.
void (*volatile g_abort)() = std::abort;
void (*volatile g_giveUp)() = giveUp;
} // namespace

extern "C" {
// Named in the reports' backtraces: exported and never inlined.
__attribute__((noinline)) void velmoraCrashByNull(volatile int* where) { *where = 1; }
__attribute__((noinline)) void velmoraCrashByAbort() { g_abort(); }
__attribute__((noinline)) void velmoraCrashByThrow() { throw std::runtime_error("nobody catches this"); }
__attribute__((noinline)) void velmoraCrashByFatal() { g_giveUp(); }
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    // No core files from the tests.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    const QString version = QStringLiteral("5.0.0.1278");
    platform::InstallCrashHandler({QString::fromLocal8Bit(argv[1]), version, QString::fromLocal8Bit(argv[2])});
    const char* how = argv[3];
    if (std::strcmp(how, "link") == 0 && argc > 4) {
        // Links planted at the names the report may take, this second and
        // the next, all pointing at one file that must stay untouched.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 2; ++s) {
            const QString name = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') +
                                 platform::CrashReportName(version, now.addSecs(s), ::getpid(), ::syscall(SYS_gettid));
            QFile::link(QString::fromLocal8Bit(argv[4]), name);
        }
        how = "null";
    }
    volatile int* nowhere = argc > 100 ? reinterpret_cast<int*>(argv) : nullptr;
    if (std::strcmp(how, "null") == 0)
        velmoraCrashByNull(nowhere);
    else if (std::strcmp(how, "abort") == 0)
        velmoraCrashByAbort();
    else if (std::strcmp(how, "throw") == 0)
        velmoraCrashByThrow();
    else if (std::strcmp(how, "fatal") == 0)
        velmoraCrashByFatal();
    return 3;
}
