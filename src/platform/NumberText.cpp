/*
 * Converts numbers with to_chars and from_chars, which ignore the locale. Both parseNumber
 * overloads go through parseWith, and the output stays untouched on failure.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {
template <typename T>
bool parseWith(QStringView text, T* value)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return false;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars takes a minus sign but no plus, so "+5" is parsed as "5".
    if (*begin == '+')
        ++begin;
    T parsed{};
    const auto result = std::from_chars(begin, end, parsed);
    // A leftover fails the parse, as in "12px" or "1.5" for an integer; so does overflow.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *value = parsed;
    return true;
}
} // namespace

QString formatNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString formatNumber(std::int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

bool parseNumber(QStringView text, double* value)
{
    double parsed = 0;
    // from_chars accepts "inf" and "nan" as doubles; they are refused here.
    if (!parseWith(text, &parsed) || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool parseNumber(QStringView text, std::int64_t* value)
{
    return parseWith(text, value);
}

} // namespace platform
