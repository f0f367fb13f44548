/*
 * Hands each diagnostic line to as many as three receivers: the sink, the program's log and
 * stderr. traceException and logFromOutside only prepare text and end in logAt, which picks the
 * receivers by level and environment.
 */
#include "platform/Trace.h"

#include "outside/PlainTrace.h"
#include "platform/OutsideLog.h"
#include "platform/ProgramLog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace platform {

namespace {
std::atomic<TraceSink> g_sink{nullptr};
std::mutex g_writeMutex; // guards stderr so lines from threads do not interleave
}

bool traceEnabled()
{
    // Read once, at the first call; changing the variable later has no effect.
    static const bool enabled = qEnvironmentVariableIsSet("VELMORA_TRACE");
    return enabled;
}

void logAt(LogLevel level, const QString& text)
{
    // Called without g_writeMutex, so a sink may run on several threads at once.
    if (TraceSink sink = g_sink.load())
        sink(text);
    if (level != LogLevel::Debug)
        AppendToProgramLog(level, text);
    if (!traceEnabled())
        return;
    const QByteArray bytes = text.toUtf8();
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stderr);
}

void setTraceSink(TraceSink sink)
{
    g_sink.store(sink);
}

} // namespace platform

namespace platform {

QString currentExceptionText()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QStringLiteral("no exception");
    try {
        // Rethrowing lets the catch clauses below sort the exception by type.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void traceException(const QString& where)
{
    traceFailure(where + QStringLiteral(": ") + currentExceptionText());
}

void logFromOutside(std::int32_t level, const char* text)
{
    if (!text)
        return;
    // Called by code that cannot take an exception back, often inside its
    // own catch block.
    try {
        // An overlong line is cut, not refused.
        constexpr qsizetype kMaxLine = 4096;
        // strnlen stops at 4096 bytes, so a longer text is not read beyond the cut.
        QString line = QString::fromUtf8(text, qsizetype(strnlen(text, size_t(kMaxLine))));
        // Any level other than PlainLogFailure becomes a warning, so outside lines also reach the
        // program's log.
        logAt(level == outside::PlainLogFailure ? LogLevel::Failure : LogLevel::Warning, line);
    } catch (...) {
    }
}

} // namespace platform
