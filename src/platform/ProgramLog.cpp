#include "platform/ProgramLog.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

// One log: the writer thread and what it writes.  The thread holds a
// reference of its own, so one that outlives a bounded stop never finds
// the writer gone.
class LogWriter {
public:
    explicit LogWriter(const ProgramLogSetup& setup) : setup_(setup)
    {
        path_ = QDir(setup_.folder).filePath(setup_.program + QStringLiteral(".log"));
        QFile existing(path_);
        // An old file is continued while it is small enough, else rotated.
        if (existing.exists()) {
            if (existing.size() < setup_.maxBytes && existing.open(QIODevice::ReadOnly))
                content_ = existing.read(setup_.maxBytes);
            else
                rotate();
        }
    }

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
            write(lines);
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

    void write(const std::deque<QByteArray>& lines)
    {
        for (const QByteArray& line : lines) {
            if (!content_.isEmpty() && content_.size() + line.size() > setup_.maxBytes) {
                // What is in memory goes out first, so rotation loses nothing.
                save();
                rotate();
                content_.clear();
            }
            content_ += line;
        }
        save();
    }

    void save()
    {
        QString error;
        // Only its owner reads it: it names the user's files.  A full disk
        // loses these lines from the file; the trace still has them.
        if (!writePrivateFileAtomically(path_, content_, &error) && !reportedFailure_) {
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
    QString path_;
    QByteArray content_;      // writer thread only, after construction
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
    static const bool registered = std::atexit(stopAtExit) == 0;
    (void)registered;
    static const bool routed = (g_previousQtHandler = qInstallMessageHandler(onQtMessage), true);
    (void)routed;
    std::lock_guard<std::mutex> lock(g_logMutex);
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
