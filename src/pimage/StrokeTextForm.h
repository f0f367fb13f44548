#pragma once

// The pieces of the brush strokes' stored text forms: numbers written and
// read with a dot in the C locale's way, whatever the process locale, and
// the comma tokens the forms are split into.

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace pimage {

// "%.<decimals>f" in the C locale.
inline void AppendFixed(QString* text, double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    text->append(QLatin1StringView(buffer, result.ec == std::errc() ? result.ptr - buffer : 0));
}

inline void AppendInt(QString* text, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text->append(QLatin1StringView(buffer, result.ptr - buffer));
}

// A signed integer at the start of a token, saturated at 64 bits.
inline std::int64_t LeadingInt64(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::uint64_t value = 0;
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), limit);
    if (negative)
        return value >= limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(value);
    return value >= limit ? std::numeric_limits<std::int64_t>::max() : std::int64_t(value);
}

// The whole token as a number (blanks around it allowed); false for
// anything else, the value then untouched.
inline bool ParseWholeNumber(QStringView token, double* value)
{
    const QStringView t = token.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return false;
    char buffer[65];
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c > 0x7F)
            return false;
        buffer[i] = char(c);
    }
    const char* first = buffer + (buffer[0] == '+' ? 1 : 0);
    const char* last = buffer + t.size();
    double v = 0;
    const auto result = std::from_chars(first, last, v, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    *value = v;
    return true;
}

// Comma tokens: runs of commas separate, leading commas are skipped, and past
// the end every token is empty.
class StrokeTokens {
public:
    explicit StrokeTokens(QStringView text) : parts_(text.split(u',', Qt::SkipEmptyParts)) {}
    bool AtEnd() const { return next_ >= parts_.size(); }
    qsizetype Left() const { return parts_.size() - next_; }
    QStringView Next() { return AtEnd() ? QStringView() : parts_[next_++]; }

private:
    QList<QStringView> parts_;
    qsizetype next_ = 0;
};

} // namespace pimage
