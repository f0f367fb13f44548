/*
 * Sends developer messages, errno reports and timings to the platform trace; a DeltaTimer starts
 * in its constructor and reports in its destructor.
 */
#include "core/DebugTrace.h"

#include "platform/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

void DebugPrint(const QString& text)
{
    platform::trace(text);
}

bool ReportLastError(const QString& text)
{
    // Saved before any other call here can change errno.
    const int error = errno;
    if (error == 0)
        return false;
    platform::traceWarning(text + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(error)));
    return true;
}

DeltaTimer::DeltaTimer(const QString& label) : label_(label), start_(std::chrono::steady_clock::now()) {}

DeltaTimer::~DeltaTimer()
{
    const QString text = Text();
    if (!text.isEmpty())
        platform::trace(text);
}

double DeltaTimer::ElapsedMs() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

QString DeltaTimer::Text() const
{
    if (label_.isEmpty())
        return QString();
    if (precise_)
        return QStringLiteral("%1: %2 ms").arg(label_).arg(ElapsedMs(), 0, 'f', 6);
    // Adding 0.5 rounds to the nearest millisecond, padded to five places: 12.6 prints as "   13".
    return QStringLiteral("%1: %2 ms").arg(label_).arg(int(ElapsedMs() + 0.5), 5);
}
