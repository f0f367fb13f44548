/*
 * Text helpers that share one convention for lengths: the conversion functions count the
 * terminator, so 1 means an empty text and 0 a failure. The two UTF-8 to UTF-16 functions go
 * through one decoder, so a measured length is the length the conversion then asks for. The path
 * functions only cut strings and never look at the disk.
 */
#include "core/StringHelpers.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

// Whole division rounds down to a tab stop and the added 8 moves past it, so a value never touches
// its label: length 7 gives 8, length 8 gives 16.
int MaxLabelColumnWidth(std::initializer_list<int> labelLengths)
{
    int column = 0;
    for (int length : labelLengths)
        column = std::max(column, (length / 8) * 8 + 8);
    return column;
}

QString PadLabelToColumn(const QString& label, int column)
{
    const int length = int(label.size());
    int tabs = (column - length) / 8;
    // A label that ends between tab stops needs one more tab to reach the next stop. For length 3
    // and column 16, 13 / 8 gives 1 and this makes it 2 (3 to 8 to 16); length 8 needs just the 1.
    if (column % 8 != length % 8)
        ++tabs;
    if (tabs <= 0)
        return label;
    return label + QString(tabs, u'\t');
}

int WideToUtf8(QStringView text, QByteArray* out)
{
    if (!out)
        return 0;
    // toUtf8 would carry an embedded NUL along, and the returned size would then count bytes that
    // a reader of NUL-terminated text never reaches.
    const qsizetype nul = text.indexOf(u'\0');
    if (nul >= 0)
        text = text.left(nul);
    *out = text.toUtf8();
    return int(out->size()) + 1;
}

namespace {

// utf8 must not be null, as strlen reads it at once; the callers check first.
QString decodeUtf8(const char* utf8)
{
    return QString::fromUtf8(utf8, qsizetype(std::strlen(utf8)));
}

// The printable characters that windows-1252 puts where Latin-1 has its C1
// controls (0x80 to 0x9F); the five unassigned ones map to themselves.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Leaves *result alone and returns false for an unknown code page. text must be non-null and
// NUL-terminated.
bool decode(const char* text, unsigned codePage, QString* result)
{
    switch (codePage) {
    case kCodePageSystem:
    case kCodePageOem: {
        QStringDecoder decoder(QStringDecoder::System);
        *result = decoder(QByteArrayView(text, qsizetype(std::strlen(text))));
        return true;
    }
    case kCodePageUtf8:
        *result = decodeUtf8(text);
        return true;
    case kCodePageLatin1:
        *result = QString::fromLatin1(text);
        return true;
    case kCodePageWindows1252: {
        result->clear();
        // The bytes are read as unsigned so that those from 0x80 up compare and index correctly.
        // 0x93 becomes index 19, the opening double quote 0x201C; bytes outside 0x80 to 0x9F are
        // their own code points.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
            *result += (*p >= 0x80 && *p < 0xA0) ? QChar(kWindows1252High[*p - 0x80]) : QChar(*p);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Counts UTF-16 units, so a character beyond 0xFFFF counts as two. Null gives 0, an empty text 1.
int MeasureUtf8ToWide(const char* utf8)
{
    if (!utf8)
        return 0;
    return int(decodeUtf8(utf8).size()) + 1;
}

int Utf8ToWide(const char* utf8, QString* out, int length)
{
    if (!utf8 || !out)
        return 0;
    // Decoded into a local first, so that a length that is too small leaves *out as it was. "abc"
    // needs a length of 4.
    QString text = decodeUtf8(utf8);
    if (length < int(text.size()) + 1)
        return 0;
    *out = std::move(text);
    return int(out->size()) + 1;
}

char16_t* MultiByteToWideBuffer(char16_t* dest, const char* text, int destLength, unsigned codePage)
{
    if (!dest || !text)
        return nullptr;
    // Done before anything can fail, so the failure return below leaves an empty string and not
    // old contents.
    if (destLength > 0)
        dest[0] = u'\0';
    QString converted;
    if (!decode(text, codePage, &converted) || destLength < int(converted.size()) + 1)
        return nullptr;
    // The check above counted the terminator, so the copy and the NUL after it both fit.
    std::copy(converted.utf16(), converted.utf16() + converted.size(), dest);
    dest[converted.size()] = u'\0';
    return dest;
}

bool IsWindowsPath(const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")))
        return true;
    // The size test comes first because the three indexings rely on it. isLetter also accepts
    // letters of other scripts, hence the limit to ASCII. "C:clip" fails for want of a separator.
    return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == u':'
        && (path[2] == u'\\' || path[2] == u'/');
}

QString FileNamePart(const QString& path)
{
    // With no separator cut stays -1 and mid(0) returns the whole path; a path that ends in a
    // separator gives an empty name.
    qsizetype cut = path.lastIndexOf(u'/');
    if (IsWindowsPath(path))
        cut = std::max(cut, path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Cuts at '/' alone, unlike FileNamePart, so "C:\media\clip.mp4" comes back whole. "/media/" gives
// "/media".
QString GetFolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return path;
    return path.left(slash);
}
