/*
 * Turns a fatal signal, an uncaught exception or a fatal Qt message into a report on disk, then
 * lets the process die by its signal. InstallCrashHandler allocates ahead of time: it fills the
 * static Prepared and points g_prepared at it before it sets the signal actions. onTerminate and
 * onMessage store a reason there, and the abort that follows leads to onSignal. onSignal writes
 * the mark, then the report, starts the notice program and ends in endBySignal. Code reached from
 * onSignal must keep to calls that neither allocate nor lock.
 */
#include "platform/CrashHandler.h"

#include "platform/Folders.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// Used twice, for the actions set here and for the defaults given to the notice program. SIGABRT
// must stay in it: uncaught exceptions and fatal messages reach the handler through abort.
constexpr int kCrashHandlerSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr const char kProduct[] = "Pixalto Velmora";
constexpr int kMaxFrames = 128;

// Everything the handler reads, made at installation: nothing is allocated
// once a signal arrived.
struct Prepared {
    std::string folder;
    std::string version;
    std::string notice;
    bool folderUsable = false;
    // Room for the report's path, whatever the folder's length.
    std::vector<char> path;
    // Why the process ends, when it is not the signal alone (an exception
    // nobody caught, a fatal message); cut to the buffer.
    char reason[1024] = {};
    // The local time's offset from UTC, taken at installation: the time
    // zone database cannot be read inside the handler.
    long utcOffset = 0;
    // The kernel keeps this buffer's address, so it must not be resized once registered. Being
    // non-empty also marks the first installation as done.
    std::vector<char> altStack;
    // The notice starts with no signal blocked and the default actions,
    // not with the handler's mask.
    posix_spawnattr_t spawnAttributes;
    bool spawnAttributesReady = false;
};

Prepared* g_prepared = nullptr;

// The crash mark's path, in two buffers: a change writes the one the
// handler is not reading, then points the handler at it.
constexpr size_t kMarkPathBytes = 4096;
char g_markPaths[2][kMarkPathBytes] = {};
// The index of the buffer in use, or -1 for no mark. The handler loads it without a lock, since
// the interrupted thread might hold one.
std::atomic<int> g_markPath{-1};
// Set by the first signal and never cleared, so the reporting path runs once per process.
std::atomic<int> g_entered{0};
QtMessageHandler g_previousMessageHandler = nullptr;

// Appends to a fixed buffer without the library's formatting, which may
// allocate or lock.
struct Out {
    // The next byte to write; what does not fit before `end` is dropped. No terminator is added,
    // so a caller that needs one keeps a byte free.
    char* at;
    char* end;
    void text(const char* s)
    {
        while (*s && at < end)
            *at++ = *s++;
    }
    // Digits are gathered from the lowest up, padded with zeros to `width`, then copied backwards:
    // 7 with width 2 gives "07". 32 places are enough for 64 bits in base 10 (20 digits) or 16 (16
    // digits).
    void number(unsigned long long v, int width = 0, int base = 10)
    {
        char digits[32];
        int n = 0;
        do {
            const int d = int(v % unsigned(base));
            digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
            v /= unsigned(base);
        } while (v && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        while (n > 0 && at < end)
            *at++ = digits[--n];
    }
    void signedNumber(long long v)
    {
        if (v < 0) {
            text("-");
            // Negating v + 1 instead of v avoids overflow at the smallest value: for -5 it is 4,
            // plus 1 is 5.
            number(static_cast<unsigned long long>(-(v + 1)) + 1);
        } else {
            number(static_cast<unsigned long long>(v));
        }
    }
};

void crashHandlerWriteAll(int fd, const char* data, size_t size)
{
    // write() may take part of the data or be interrupted, so the rest is tried again. Any other
    // failure gives up silently, as a crashing process has nobody to tell.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char* s) { crashHandlerWriteAll(fd, s, std::strlen(s)); }

struct Civil {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970 to a calendar date (the proleptic Gregorian rules).
Civil civilFrom(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 are shifted to a positive rest: -1
    // becomes day -1, second 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Moves the start to 1 March of year 0, so that a leap day is the last day of its year. Day 0
    // becomes 719468, which is era 4 (of 146097 days each), day 135080 of the era, year 369 of the
    // era, day 306 of the year.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 gives mp 10 and day 1, which is 1 January; January and
    // February belong to the next calendar year, hence 369 + 1600 + 1 = 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    Civil c{};
    c.day = doy - (153 * mp + 2) / 5 + 1;
    c.month = mp < 10 ? mp + 3 : mp - 9;
    c.year = (long long)yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = unsigned(rest / 3600);
    c.minute = unsigned(rest / 60 % 60);
    c.second = unsigned(rest % 60);
    return c;
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void endBySignal(int sig)
{
    // The default action is restored first, or raise() would enter onSignal again.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // A signal is blocked while its own handler runs, and raise() would leave it pending.
    // Unblocked, it ends the process so that the parent sees the real signal; the exit code is a
    // fallback, 139 for signal 11.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// yyyy-MM-dd, then the time's fields with their separator.
void writeTime(Out& o, const Civil& c, const char* between, const char* timeSeparator)
{
    o.signedNumber(c.year);
    o.text("-");
    o.number(c.month, 2);
    o.text("-");
    o.number(c.day, 2);
    o.text(between);
    o.number(c.hour, 2);
    o.text(timeSeparator);
    o.number(c.minute, 2);
    o.text(timeSeparator);
    o.number(c.second, 2);
}

// Opens a new report; a name already taken, a planted link included, is
// never opened: the next suffix is tried instead.
int openReport(Prepared& p, const Civil& c, long pid, long tid)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        // One byte is held back for the terminator. The path stays in p.path after the return,
        // where spawnNotice picks it up.
        Out o{p.path.data(), p.path.data() + p.path.size() - 1};
        o.text(p.folder.c_str());
        o.text("/");
        o.text(kProduct);
        o.text("_");
        o.text(p.version.c_str());
        o.text("_");
        writeTime(o, c, "_", "-");
        o.text("_");
        o.signedNumber(pid);
        o.text("_");
        o.signedNumber(tid);
        if (attempt > 0) {
            o.text("-");
            o.number(unsigned(attempt));
        }
        o.text(".crash.txt");
        *o.at = '\0';
        // O_EXCL makes an existing name fail with EEXIST, the one error worth another suffix.
        // Others, such as a full disk, would fail again and are returned at once.
        const int fd = ::open(p.path.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void writeReport(int fd, int sig, const siginfo_t* info, const Prepared& p, const Civil& c, long pid, long tid)
{
    // The head is built on the stack and written in one go. The reason follows separately, as it
    // can be nearly as long as this buffer.
    char line[1536];
    Out o{line, line + sizeof line};
    o.text(kProduct);
    o.text(" crash report\nversion: ");
    o.text(p.version.c_str());
    o.text("\ntime: ");
    writeTime(o, c, " ", ":");
    o.text("\npid: ");
    o.signedNumber(pid);
    o.text("\ntid: ");
    o.signedNumber(tid);
    o.text("\nsignal: ");
    o.number(unsigned(sig));
    o.text(" (");
    o.text(signalName(sig));
    o.text(")\naddress: 0x");
    o.number(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0, 16, 16);
    o.text("\n");
    crashHandlerWriteAll(fd, line, size_t(o.at - line));
    if (p.reason[0]) {
        writeText(fd, "reason: ");
        writeText(fd, p.reason);
        writeText(fd, "\n");
    }
    writeText(fd, "backtrace:\n");
    void* frames[kMaxFrames];
    // backtrace_symbols_fd writes straight to the descriptor; backtrace_symbols would allocate its
    // result.
    const int n = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, n, fd);
}

void spawnNotice(Prepared& p, bool withReport)
{
    if (p.notice.empty())
        return;
    // argv takes pointers to writable characters, so the literals are copied into arrays.
    char argument[] = "--crash-notice";
    char empty[] = "";
    // Without a report the last argument is an empty string, which CrashReportArgument turns into
    // no report.
    char* argv[] = {p.notice.data(), argument, withReport ? p.path.data() : empty, nullptr};
    pid_t child = 0;
    ::posix_spawn(&child, p.notice.c_str(), nullptr, p.spawnAttributesReady ? &p.spawnAttributes : nullptr, argv,
                  environ);
}

void writeMark(long tid)
{
    const int at = g_markPath.load();
    if (at < 0)
        return;
    // O_TRUNC replaces an older mark, so the file holds one line such as "fault 4711".
    const int fd = ::open(g_markPaths[at], O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char line[64];
    Out o{line, line + sizeof line};
    o.text("fault ");
    o.signedNumber(tid);
    o.text("\n");
    crashHandlerWriteAll(fd, line, size_t(o.at - line));
    ::fsync(fd);
    ::close(fd);
}

void onSignal(int sig, siginfo_t* info, void*)
{
    // A fault inside the handler itself ends the process at once.
    if (g_entered.exchange(1) != 0 || !g_prepared)
        endBySignal(sig);
    Prepared& p = *g_prepared;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const Civil c = civilFrom((long long)now.tv_sec + p.utcOffset);
    const long pid = long(::getpid());
    const long tid = long(::syscall(SYS_gettid));
    // The mark comes first because it needs the least: if writing the report faults in turn, the
    // mark is already on disk.
    writeMark(tid);
    bool written = false;
    if (p.folderUsable) {
        const int fd = openReport(p, c, pid, tid);
        if (fd >= 0) {
            writeReport(fd, sig, info, p, c, pid, tid);
            ::fsync(fd);
            ::close(fd);
            written = true;
        }
    }
    spawnNotice(p, written);
    endBySignal(sig);
}

void keepReason(const char* prefix, const char* text)
{
    if (!g_prepared)
        return;
    // Runs in ordinary code before the abort, so formatting is allowed here. Text past 1023 bytes
    // is cut.
    std::snprintf(g_prepared->reason, sizeof g_prepared->reason, "%s%s", prefix, text);
}

void onTerminate()
{
    // Rethrowing is the way to get at the exception's type and text. With no current exception,
    // terminate was called directly.
    try {
        if (std::exception_ptr e = std::current_exception())
            std::rethrow_exception(e);
        keepReason("terminate called", "");
    } catch (const std::exception& e) {
        keepReason("exception not caught: ", e.what());
    } catch (...) {
        keepReason("exception not caught", "");
    }
    // A terminate handler must not return; the SIGABRT raised here writes the report with the
    // reason just kept.
    std::abort();
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The converted bytes live until the end of this statement, which is enough because keepReason
    // copies them.
    if (type == QtFatalMsg)
        keepReason("fatal: ", message.toLocal8Bit().constData());
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    // Qt aborts after a fatal message; SIGABRT then writes the report.
}

// Makes every missing folder of the path with mode 0700 and checks that
// the last one is a real folder of this user, private.
bool makePrivateFolder(const std::string& path)
{
    // A relative path is refused, since it would depend on the working directory.
    if (path.empty() || path[0] != '/')
        return false;
    std::string at;
    size_t start = 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        // Doubled or trailing slashes give an empty part, which is skipped.
        if (slash > start) {
            at += '/';
            at.append(path, start, slash - start);
            struct stat st {};
            if (::lstat(at.c_str(), &st) != 0) {
                // EEXIST is accepted because another process may make the folder between the two
                // calls.
                if (errno != ENOENT || (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST))
                    return false;
            }
        }
        start = slash + 1;
    }
    struct stat st {};
    // lstat does not follow a link, so a link in the last place fails the directory test.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // The mask takes in the set-id and sticky bits too, so any mode but exactly 0700 is put right
    // or refused.
    return (st.st_mode & 07777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

} // namespace

void SetCrashMarkFile(const QString& path)
{
    static std::mutex changing;
    std::lock_guard<std::mutex> lock(changing);
    const QByteArray name = path.toLocal8Bit();
    // The limit leaves room for the terminator. An empty or overlong path switches the mark off
    // rather than cutting the name.
    if (name.isEmpty() || size_t(name.size()) >= kMarkPathBytes) {
        g_markPath.store(-1);
        return;
    }
    // From -1 or 1 the next buffer is 0, from 0 it is 1. The index is stored after the copy, so
    // the handler does not see a half-written path; the mutex keeps two callers from sharing a
    // buffer.
    const int next = g_markPath.load() == 0 ? 1 : 0;
    std::memcpy(g_markPaths[next], name.constData(), size_t(name.size()) + 1);
    g_markPath.store(next);
}

QString DefaultCrashFolder()
{
    return QDir(stateFolder()).filePath(QStringLiteral("Kerbo Systems/Pixalto Velmora/CrashDumps"));
}

bool IsCrashNoticeStart(const QStringList& arguments)
{
    return arguments.contains(QString::fromLatin1(kCrashNoticeArgument));
}

QString CrashReportArgument(const QStringList& arguments)
{
    // The report is the argument right after the flag; a flag in last place names none.
    const qsizetype at = arguments.indexOf(QString::fromLatin1(kCrashNoticeArgument));
    if (at < 0 || at + 1 >= arguments.size())
        return QString();
    // Only a report of our own folder is named.
    const QString report = QDir::cleanPath(arguments.at(at + 1));
    // Cleaning folds ".." parts before the comparison, and the added slash keeps out a sibling
    // folder whose name merely begins the same.
    const QString folder = QDir::cleanPath(DefaultCrashFolder());
    return report.startsWith(folder + u'/') && report.endsWith(QLatin1String(".crash.txt")) ? report : QString();
}

QString ComposeCrashNotice(const QString& headline, const QString& reportSentence, const QString& logSentence,
                           const QString& reportPath, const QString& logPath)
{
    QString text = headline;
    // An empty path drops its whole sentence, so the text never shows a bare "%1".
    if (!reportPath.isEmpty())
        text += QStringLiteral("\n\n") + QString(reportSentence).replace(QLatin1String("%1"), reportPath);
    if (!logPath.isEmpty())
        text += QStringLiteral("\n\n") + QString(logSentence).replace(QLatin1String("%1"), logPath);
    return text;
}

QString CrashReportName(const QString& version, const QDateTime& localTime, long long pid, long long tid)
{
    // Must match the name openReport builds on its first attempt. The arguments are filled in one
    // pass, so a "%" in the version is not taken for a place.
    return QStringLiteral("%1_%2_%3_%4_%5.crash.txt")
        .arg(QString::fromLatin1(kProduct), version,
             localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")), QString::number(pid), QString::number(tid));
}

bool InstallCrashHandler(const CrashHandlerSetup& setup)
{
    // Installed once per process; a second call only refreshes the setup.
    static Prepared prepared;
    prepared.folder = QDir::cleanPath(setup.folder.isEmpty() ? DefaultCrashFolder() : setup.folder).toStdString();
    prepared.version = setup.version.toStdString();
    prepared.notice = setup.noticeProgram.toStdString();
    prepared.folderUsable = makePrivateFolder(prepared.folder);
    // The 256 spare bytes cover the product name, time, two ids, suffix and ending, which need
    // under 100.
    prepared.path.assign(prepared.folder.size() + prepared.version.size() + 256, '\0');
    prepared.reason[0] = '\0';
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        prepared.utcOffset = local.tm_gmtoff;
    }
    // Once only: installing the message handler again would return onMessage as the previous one,
    // and it would then call itself without end.
    if (prepared.altStack.empty()) {
        // The handler must run when the fault is a stack overflow.
        prepared.altStack.resize(std::max<size_t>(SIGSTKSZ, 64 * 1024));
        stack_t stack{};
        stack.ss_sp = prepared.altStack.data();
        stack.ss_size = prepared.altStack.size();
        ::sigaltstack(&stack, nullptr);
        // The unwinder is loaded now, not inside the handler.
        void* frames[4];
        ::backtrace(frames, 4);
        g_previousMessageHandler = qInstallMessageHandler(onMessage);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : kCrashHandlerSignals)
            sigaddset(&defaults, sig);
        prepared.spawnAttributesReady = ::posix_spawnattr_init(&prepared.spawnAttributes) == 0 &&
                                        ::posix_spawnattr_setsigmask(&prepared.spawnAttributes, &none) == 0 &&
                                        ::posix_spawnattr_setsigdefault(&prepared.spawnAttributes, &defaults) == 0 &&
                                        ::posix_spawnattr_setflags(&prepared.spawnAttributes,
                                                                   POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
        std::set_terminate(onTerminate);
    }
    // Set before the actions below, because onSignal without it ends the process with no report.
    g_prepared = &prepared;
    for (int sig : kCrashHandlerSignals) {
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    // False means no report will be written; the mark, the notice and the signal's end still work.
    return prepared.folderUsable;
}

} // namespace platform
