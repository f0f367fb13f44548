/*
 * Reads a signed integer, a double or an unsigned integer from the start of a text and ignores
 * whatever follows it. All three skip blanks the same way. The integer readers gather digits by
 * hand and clamp as they go, while the double goes through std::from_chars, which uses no locale.
 */
#include "core/LeadingNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

bool leadingNumberIsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

qsizetype skipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && leadingNumberIsBlank(text[i]))
        ++i;
    return i;
}

} // namespace

int LeadingInt(QStringView text)
{
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping at each digit keeps the sum from overflowing however long the run is. The cap
        // is one above INT_MAX, so "-2147483648" still reaches INT_MIN below without negating a
        // value that int cannot hold.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double LeadingDouble(QStringView text)
{
    const qsizetype start = skipBlanks(text);
    std::string bytes;
    bytes.reserve(size_t(text.size() - start));
    // Stops at the first non-ASCII character, so the narrowing to char loses nothing.
    for (qsizetype i = start; i < text.size() && text[i].unicode() < 0x80; ++i)
        bytes.push_back(char(text[i].unicode()));
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // from_chars accepts a minus of its own, so without this check "+-5" would read as -5.
    if (begin == end || *begin == '+' || *begin == '-')
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched; the C library saturates.
        value = HUGE_VAL;
        for (const char* p = begin; p != result.ptr; ++p) {
            if (*p == 'e' || *p == 'E') {
                if (p + 1 != result.ptr && p[1] == '-')
                    value = 0.0;
                break;
            }
        }
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

unsigned LeadingUnsigned(QStringView text, qsizetype* end)
{
    qsizetype i = skipBlanks(text);
    if (i < text.size() && text[i] == u'+')
        ++i;
    const qsizetype digitsStart = i;
    unsigned long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // The loop goes on after clamping, so the end index still lands past the whole digit run.
        if (value > UINT_MAX)
            value = UINT_MAX;
    }
    // Blanks or a lone "+" are no number: for "  +x" the end is 0, not 3.
    if (i == digitsStart) {
        if (end)
            *end = 0;
        return 0;
    }
    if (end)
        *end = i;
    return unsigned(value);
}
