#include "platform/ProgramLog.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Lines waiting for the writer beyond this are dropped (and counted): a
// failure repeated every frame must not grow the memory without end.
constexpr size_t kMaxPendingLines = 4000;
// A single line is cut to this many characters.
constexpr int kMaxLineChars = 4000;
// How long the writer gathers lines after a write before the next one.
constexpr std::chrono::milliseconds kGatherTime(500);
// How long a write waits for another process of ours to finish its own.
constexpr int kFolderLockMs = 2000;

// Every process of the suite that logs (an editor, a second start handing
// its files over, the recorder) writes its lines into the file as it is
// on the disk, under a lock on the logs' folder: a process writing what it
// read when it started would undo the lines written since.  Polled, for at
// most boundMs, with system calls only, so that a thread about to end the
// process at once takes it too.
bool lockFolder(int folder, int boundMs)
{
    for (int waited = 0;; waited += 5) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= boundMs)
            return false;
        const timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

int openFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// One log: the writer thread and what it writes.  The thread holds a
// reference of its own, so one that outlives a bounded stop never finds
// the writer gone.
class LogWriter {
public:
    explicit LogWriter(const ProgramLogSetup& setup) : setup_(setup), folder_(openFolder(setup.folder))
    {
        path_ = QDir(setup_.folder).filePath(setup_.program + QStringLiteral(".log"));
    }
    ~LogWriter()
    {
        if (folder_ >= 0)
            ::close(folder_);
    }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    static void startThread(const std::shared_ptr<LogWriter>& self)
    {
        self->thread_ = std::thread([self] { self->run(); });
    }

    const QString& path() const { return path_; }

    void append(const QByteArray& line)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.size() >= kMaxPendingLines) {
                ++dropped_;
                return;
            }
            pending_.push_back(line);
            ++handedIn_;
        }
        wake_.notify_all();
    }

    bool flush(int boundMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const quint64 target = handedIn_;
        flushTarget_ = std::max(flushTarget_, target);
        wake_.notify_all();
        return written_.wait_for(lock, std::chrono::milliseconds(std::max(boundMs, 0)),
                                 [&] { return writtenCount_ >= target || finished_; });
    }

    // True when the thread was joined; else it is left to end on its own.
    bool stop(int boundMs)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        std::unique_lock<std::mutex> lock(mutex_);
        const bool ended = written_.wait_for(lock, std::chrono::milliseconds(std::max(boundMs, 0)),
                                             [&] { return finished_; });
        lock.unlock();
        if (ended)
            thread_.join();
        else
            thread_.detach();
        return ended;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            std::deque<QByteArray> lines;
            lines.swap(pending_);
            const quint64 upTo = handedIn_;
            const quint64 dropped = dropped_;
            dropped_ = 0;
            const bool last = stopping_;
            lock.unlock();
            if (dropped > 0)
                lines.push_back(QByteArray("  (") + QByteArray::number(dropped)
                                + QByteArray(" more lines were dropped: too many at once)\n"));
            write(lines, last);
            lock.lock();
            writtenCount_ = upTo;
            written_.notify_all();
            if (last && pending_.empty())
                break;
            // Each write rewrites the file: a failure repeated every frame
            // is gathered for a while rather than written line by line.
            wake_.wait_for(lock, kGatherTime, [&] { return stopping_ || writtenCount_ < flushTarget_; });
        }
        finished_ = true;
        written_.notify_all();
    }

    // The lines go after what the file holds now, whoever wrote it.  While
    // another process keeps the folder locked they wait for the next round
    // (the oldest dropped past the pending bound); the last round gives up.
    void write(std::deque<QByteArray>& lines, bool last)
    {
        for (QByteArray& line : lines)
            held_.push_back(std::move(line));
        while (held_.size() > kMaxPendingLines)
            held_.pop_front();
        if (held_.empty())
            return;
        const bool locked = folder_ >= 0 && lockFolder(folder_, kFolderLockMs);
        if (folder_ >= 0 && !locked) {
            if (last)
                std::fprintf(stderr, "cannot write the log: another process held it; %zu lines are not in it\n",
                             held_.size());
            return;
        }
        QByteArray content;
        QFile current(path_);
        // An old file is continued while it is small enough, else rotated.
        if (current.exists()) {
            if (current.size() < setup_.maxBytes && current.open(QIODevice::ReadOnly))
                content = current.read(setup_.maxBytes);
            else
                rotate();
            current.close();
        }
        for (const QByteArray& line : held_) {
            if (!content.isEmpty() && content.size() + line.size() > setup_.maxBytes) {
                // What is in memory goes out first, so rotation loses nothing.
                save(content);
                rotate();
                content.clear();
            }
            content += line;
        }
        save(content);
        held_.clear();
        if (locked)
            ::flock(folder_, LOCK_UN);
    }

    void save(const QByteArray& content)
    {
        QString error;
        // Only its owner reads it: it names the user's files.  A full disk
        // loses these lines from the file; the trace still has them.
        if (!writePrivateFileAtomically(path_, content, &error) && !reportedFailure_) {
            reportedFailure_ = true;
            std::fprintf(stderr, "cannot write the log: %s\n", qPrintable(error));
        }
    }

    void rotate()
    {
        const int older = std::max(setup_.olderFiles, 0);
        auto name = [this](int n) { return n == 0 ? path_ : path_ + u'.' + QString::number(n); };
        QFile::remove(name(older));
        for (int n = older - 1; n >= 0; --n)
            if (QFile::exists(name(n)))
                QFile::rename(name(n), name(n + 1));
        QFile::remove(path_);
    }

    const ProgramLogSetup setup_;
    const int folder_; // the logs' folder, locked while the file changes
    QString path_;
    std::deque<QByteArray> held_;  // writer thread only: lines not yet in the file
    bool reportedFailure_ = false; // writer thread only
    std::thread thread_; // started once, then only joined or detached by stop
    std::mutex mutex_; // guards every member below
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<QByteArray> pending_;
    quint64 handedIn_ = 0;
    quint64 writtenCount_ = 0;
    quint64 flushTarget_ = 0; // the count a flush waits for
    quint64 dropped_ = 0;
    bool stopping_ = false;
    bool finished_ = false;
};

// Where a process's last words go (LogLastWords): plain data made while a
// log starts, read with system calls only.  Each start fills the slot the
// one before did not use and then names it, so a reader never sees a slot
// being filled.
struct LastWordsPlace {
    char path[PATH_MAX] = {};
    char temp[PATH_MAX] = {};
    int folder = -1;
    long maxBytes = 0;
};
LastWordsPlace g_lastWords[2];
std::atomic<int> g_lastWordsSlot{-1}; // -1: no log runs

bool copyName(char (&to)[PATH_MAX], const QByteArray& from)
{
    if (from.size() >= PATH_MAX)
        return false;
    std::memcpy(to, from.constData(), size_t(from.size()) + 1);
    return true;
}

// Under g_logMutex.
void prepareLastWords(const ProgramLogSetup& setup, const QString& path)
{
    const int slot = g_lastWordsSlot.load() == 0 ? 1 : 0;
    g_lastWordsSlot.store(-1);
    LastWordsPlace& place = g_lastWords[slot];
    if (place.folder >= 0)
        ::close(place.folder);
    place.folder = openFolder(setup.folder);
    place.maxBytes = long(setup.maxBytes);
    // The atomic writer's own naming of a temporary file, so that one a
    // kill left behind is cleared by the next write.
    const QByteArray temp = QFile::encodeName(QDir(setup.folder).filePath(
        QStringLiteral(".") + QFileInfo(path).fileName() + u'.' + QString::number(::getpid()) + QStringLiteral("-ending")));
    if (place.folder >= 0 && copyName(place.path, QFile::encodeName(path)) && copyName(place.temp, temp))
        g_lastWordsSlot.store(slot);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The decimal digits of the value, at least `width` of them, at `out`;
// the end of what was written.
char* putNumber(char* out, long long value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 24);
    while (n < width && n < 24)
        digits[n++] = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// "2027-01-02T15:55:03.929Z [1234] FAILURE ", as formatLine begins a line,
// from the clock alone (the days to a civil date by arithmetic).
char* putLineStart(char* out)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    const long long inDay = seconds % 86400;
    days += 719468;
    const long long era = days / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out = putNumber(out, year, 4);
    *out++ = '-';
    out = putNumber(out, month, 2);
    *out++ = '-';
    out = putNumber(out, day, 2);
    *out++ = 'T';
    out = putNumber(out, inDay / 3600, 2);
    *out++ = ':';
    out = putNumber(out, inDay / 60 % 60, 2);
    *out++ = ':';
    out = putNumber(out, inDay % 60, 2);
    *out++ = '.';
    out = putNumber(out, now.tv_nsec / 1000000, 3);
    static const char pidOpen[] = "Z [";
    std::memcpy(out, pidOpen, sizeof pidOpen - 1);
    out += sizeof pidOpen - 1;
    out = putNumber(out, ::getpid(), 1);
    static const char level[] = "] FAILURE ";
    std::memcpy(out, level, sizeof level - 1);
    return out + sizeof level - 1;
}

std::mutex g_logMutex; // guards g_log and g_path
std::shared_ptr<LogWriter> g_log;
QString g_path;

std::shared_ptr<LogWriter> currentLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
}

void stopAtExit()
{
    StopProgramLog(2000);
}

QtMessageHandler g_previousQtHandler = nullptr;

// Qt's warnings (a widget, a plug-in or a file Qt itself could not use) are
// failures of this program too: they go to the log at their level, then
// on to whoever printed them before.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A line the log itself makes Qt say must not come round again.
    static thread_local bool inside = false;
    if (!inside && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)) {
        inside = true;
        AppendToProgramLog(type == QtWarningMsg ? LogLevel::Warning : LogLevel::Failure,
                           QStringLiteral("Qt: ") + message);
        inside = false;
    }
    if (g_previousQtHandler)
        g_previousQtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

QByteArray formatLine(LogLevel level, const QString& text)
{
    QString body = RedactSecrets(text).trimmed();
    if (body.size() > kMaxLineChars)
        body = body.left(kMaxLineChars) + QStringLiteral("...");
    // Continuation lines are indented so every entry starts with its time.
    body.replace(u'\n', QStringLiteral("\n    "));
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const char* kind = level == LogLevel::Failure ? "FAILURE" : "WARNING";
    return (stamp + QStringLiteral(" [") + QString::number(::getpid()) + QStringLiteral("] ")
            + QLatin1String(kind) + u' ' + body + u'\n')
        .toUtf8();
}

} // namespace

QString DefaultLogFolder()
{
    return QDir(stateFolder()).filePath(QStringLiteral("Kerbo Systems/Pixalto Velmora/Logs"));
}

bool StartProgramLog(const ProgramLogSetup& given)
{
    StopProgramLog();
    ProgramLogSetup setup = given;
    if (setup.folder.isEmpty())
        setup.folder = DefaultLogFolder();
    if (setup.program.isEmpty() || setup.maxBytes <= 0 || !QDir().mkpath(setup.folder))
        return false;
    auto log = std::make_shared<LogWriter>(setup);
    LogWriter::startThread(log);
    std::lock_guard<std::mutex> places(g_logMutex);
    prepareLastWords(setup, log->path());
    static const bool registered = std::atexit(stopAtExit) == 0;
    (void)registered;
    static const bool routed = (g_previousQtHandler = qInstallMessageHandler(onQtMessage), true);
    (void)routed;
    g_log = log;
    g_path = log->path();
    return true;
}

void StopProgramLog(int boundMs)
{
    std::shared_ptr<LogWriter> log;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        log.swap(g_log);
        g_path.clear();
        g_lastWordsSlot.store(-1);
    }
    // Outside the lock: lines traced meanwhile find the log off.
    if (log)
        log->stop(boundMs);
}

bool FlushProgramLog(int boundMs)
{
    const std::shared_ptr<LogWriter> log = currentLog();
    return !log || log->flush(boundMs);
}

QString LogFilePath()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_path;
}

QString LogDetailsSentence()
{
    const QString path = LogFilePath();
    return path.isEmpty() ? QString() : QStringLiteral("Details are in %1.").arg(path);
}

void AppendToProgramLog(LogLevel level, const QString& text)
{
    if (level == LogLevel::Debug)
        return;
    if (const std::shared_ptr<LogWriter> log = currentLog())
        log->append(formatLine(level, text));
}

void LogLastWords(const char* text)
{
    static const char newline = '\n';
    const size_t length = std::strlen(text);
    writeAll(2, text, length);
    writeAll(2, &newline, 1);
    const int slot = g_lastWordsSlot.load();
    if (slot < 0)
        return;
    const LastWordsPlace& place = g_lastWords[slot];
    // The line as formatLine makes it, cut to its bound.
    char line[kMaxLineChars + 64];
    char* end = putLineStart(line);
    const size_t room = size_t(line + sizeof line - end) - 1;
    const size_t kept = std::min(length, room);
    std::memcpy(end, text, kept);
    end += kept;
    *end++ = '\n';
    const size_t lineBytes = size_t(end - line);
    if (!lockFolder(place.folder, 1000))
        return;
    // The file as it is, and the line after it, in pages of their own: the
    // heap's lock may be held by the very thread that keeps the process
    // from ending.
    const size_t capacity = size_t(place.maxBytes) + lineBytes;
    void* pages = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
        char* bytes = static_cast<char*>(pages);
        size_t held = 0;
        if (const int in = ::open(place.path, O_RDONLY | O_CLOEXEC); in >= 0) {
            ssize_t got = 0;
            while (held < size_t(place.maxBytes)
                   && ((got = ::read(in, bytes + held, size_t(place.maxBytes) - held)) > 0 || (got < 0 && errno == EINTR)))
                held += got > 0 ? size_t(got) : 0;
            ::close(in);
        }
        // Within the file's size: the oldest whole lines give way.
        size_t from = 0;
        if (held + lineBytes > size_t(place.maxBytes)) {
            from = std::min(held, held + lineBytes - size_t(place.maxBytes));
            while (from < held && bytes[from - 1] != '\n')
                ++from;
        }
        std::memcpy(bytes + held, line, lineBytes);
        const int out = ::open(place.temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out >= 0) {
            const bool written = writeAll(out, bytes + from, held + lineBytes - from) && ::fsync(out) == 0;
            if (::close(out) == 0 && written && ::rename(place.temp, place.path) == 0)
                ::fsync(place.folder);
            else
                ::unlink(place.temp);
        }
        ::munmap(pages, capacity);
    }
    ::flock(place.folder, LOCK_UN);
}

QString RedactSecrets(const QString& text)
{
    static const QString kHidden = QStringLiteral("<redacted>");
    // name=value in queries and forms, name: value in headers, "name": "value"
    // in JSON, for any name that ends in one of these ("access_token").
    static const QRegularExpression kPair(
        QStringLiteral("(\\w*(?:token|secret|password|passwd|api_?key|session_?id|authorization)\"?\\s*[=:]\\s*\"?)"
                       "([^\\s\"&,;]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // An OAuth code in a redirect's query.
    static const QRegularExpression kCode(QStringLiteral("([?&]code=)[^&\\s\"]+"));
    static const QRegularExpression kBearer(QStringLiteral("\\b(Bearer|Basic)\\s+[A-Za-z0-9._~+/=-]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kUserInfo(QStringLiteral("(\\b[a-z][a-z0-9+.-]*://)[^/\\s@]+@"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(kBearer, QStringLiteral("\\1 ") + kHidden);
    out.replace(kPair, QStringLiteral("\\1") + kHidden);
    out.replace(kCode, QStringLiteral("\\1") + kHidden);
    out.replace(kUserInfo, QStringLiteral("\\1") + kHidden + u'@');
    return out;
}

} // namespace platform
