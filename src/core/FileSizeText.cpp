/*
 * Turns byte counts into fixed English text: the size picks a unit and two decimals, and the exact
 * count, grouped by GroupThousands, can follow in brackets.
 */
#include "core/FileSizeText.h"

QString GroupThousands(std::uint64_t value)
{
    const QString digits = QString::number(value);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so 1234567 gets commas before its 2nd and 5th digits; i
        // > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return grouped;
}

QString FormatFileSize(std::uint64_t size, bool withBytes)
{
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" bytes");
    double scaled = double(size);
    // GB is preset because the last branch only scales.
    const char16_t* unit = u" GB";
    if (size < 1048576ull) {
        scaled /= 1024.0;
        unit = u" KB";
    } else if (size < 1073741824ull) {
        scaled /= 1048576.0;
        unit = u" MB";
    } else {
        scaled /= 1073741824.0;
    }
    QString text = QString::number(scaled, 'f', 2) + QString::fromUtf16(unit);
    if (withBytes) {
        // Separators stop at twelve digits; a longer count shows plain digits.
        const QString exact = size < 1000000000000ull ? GroupThousands(size) : QString::number(size);
        text += QStringLiteral(" (") + exact + QStringLiteral(" bytes)");
    }
    return text;
}
