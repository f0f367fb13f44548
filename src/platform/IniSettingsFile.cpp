/*
 * Turns the text of an INI settings file into a map from full key path to typed value, and turns
 * such a map back into text. Reading cuts the bytes into logical lines, decodes key and value
 * text, then gives text that starts with '@' its type. Writing runs the same stages in reverse:
 * value to @-form text, then escapes and quotes, grouped by section. The two halves mirror each
 * other, so a change to an escape, an @-form or a stream version on one side needs its match on
 * the other. The functions share no state beyond constants; the read position and the output
 * buffer are passed by reference.
 */
#include "platform/IniSettingsFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace platform {

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// Takes a uint so that a whole UTF-16 unit can be tested without narrowing; callers with a char go
// through uchar first, so that bytes from 0x80 up do not turn into huge values.
bool isHexDigit(uint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The -1 for a character that is no hex digit is what lets unescapeKey notice a malformed %
// escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- Writing -------------------------------------------------------------

// Key text: letters, digits and "_-." as they are, '/' as '\', other
// characters as %XX or %UXXXX.
void appendEscapedKey(const QString& key, QByteArray& out)
{
    // Works by UTF-16 unit, so a character outside the basic plane becomes two %U escapes, which
    // unescapeKey joins again simply by appending both units.
    for (QChar qc : key) {
        uint c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            // Two digits are enough up to 0xFF: a space (0x20) becomes %20, while U+20AC takes the
            // four-digit branch and becomes %U20AC.
            out += '%';
            out += kHexUpper[c / 16];
            out += kHexUpper[c % 16];
        } else {
            out += "%U";
            out += kHexUpper[(c >> 12) & 0xF];
            out += kHexUpper[(c >> 8) & 0xF];
            out += kHexUpper[(c >> 4) & 0xF];
            out += kHexUpper[c & 0xF];
        }
    }
}

// A value's text: C escapes for controls, quotes and backslashes, UTF-8 for
// the rest (the @-forms that carry bytes keep them as \x escapes), in double
// quotes when it holds a separator or starts or ends with a space.
void appendEscapedString(const QString& text, QByteArray& out)
{
    // In these forms each character stands for one byte. The reader decodes unescaped runs as
    // UTF-8, so a raw byte from 0x80 up would not come back as the same character; as a \x escape
    // it does.
    const bool asUtf8 = !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("))
                          || text.startsWith(QLatin1String("@DateTime(")));
    // The buffer already holds the key and any earlier list items, so the opening quote has to be
    // inserted here and not at the front.
    const qsizetype start = out.size();
    bool needsQuotes = false;
    // After a numeric escape a following hex digit would be read as part of
    // it, so it is escaped as well.
    bool escapeNextIfHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar qc = text.at(i);
        const uint c = qc.unicode();
        // Outside quotes a ';' would end the line in readLine and a ',' would split the value into
        // a list in unescapeValue.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // Unit 1 followed by 'b' is written as \x1\x62, since \x1b would read back as one
        // character. The flag stays set through the continue, so a whole run of hex digits is
        // escaped, up to the first other character.
        if (escapeNextIfHex && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        // The reader takes \0 as the start of an octal number, so a digit after it must be escaped
        // too.
        case 0: out += "\\0"; escapeNextIfHex = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !asUtf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHex = true;
            } else if (asUtf8) {
                // A character outside the basic plane is two units, encoded together.
                const bool pair = qc.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
                out += text.mid(i, pair ? 2 : 1).toUtf8();
                i += pair ? 1 : 0;
            } else {
                out += char(c);
            }
        }
    }
    // The reader trims blanks around unquoted text, so a space at either end survives only inside
    // quotes. The size check comes first because an empty value has added no byte to look at.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Maps each streamed byte to the Latin-1 character of the same value, which textToVariant undoes
// with toLatin1. The version passed here must be the one textToVariant sets for the same tag.
QString streamed(const char* tag, const QVariant& v, QDataStream::Version version)
{
    QByteArray bytes;
    {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(version);
        s << v;
    }
    return QLatin1String(tag) + QString::fromLatin1(bytes) + u')';
}

// Numbers and booleans are written as plain text without a tag, so they read back as QString and
// the caller converts them.
QString variantToText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QLatin1String("@ByteArray(") + QString::fromLatin1(v.toByteArray()) + u')';
    case QMetaType::QString: {
        // Text with NULs is marked, so that nothing cuts it short.
        const QString text = v.toString();
        if (text.contains(QChar::Null))
            return QLatin1String("@String(") + text + u')';
        // A leading '@' is doubled so that the text is not taken for a typed form: "@home" is
        // stored as "@@home", and the reader removes one '@'.
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = v.toString();
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    case QMetaType::QDateTime:
        return streamed("@DateTime(", v, QDataStream::Qt_5_6);
    default:
        return streamed("@Variant(", v, QDataStream::Qt_4_0);
    }
}

void appendValue(const QVariant& v, QByteArray& out)
{
    // A QVariantList of one item has no comma to mark it as a list, so it goes out whole as an
    // @Variant form and keeps its type. A QStringList of one is written as bare text and reads
    // back as a QString.
    const bool isList = v.typeId() == QMetaType::QStringList
        || (v.typeId() == QMetaType::QVariantList && v.toList().size() != 1);
    if (!isList) {
        appendEscapedString(variantToText(v), out);
        return;
    }
    const QVariantList items = v.toList();
    if (items.isEmpty()) {
        // An empty list reads back as one; an empty string would not.
        out += "@Invalid()";
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != 0)
            out += ", ";
        // Each item is escaped and quoted on its own, so a comma inside an item stays apart from
        // the commas between items. The reader skips the space after a separator.
        appendEscapedString(variantToText(items[i]), out);
    }
}

// ---- Reading -------------------------------------------------------------

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One logical line from pos: leading space and comment lines skipped, a
// quoted newline or an escaped line end kept inside, an unquoted ';' ending
// it.  Sets the line's bounds and the first unquoted '='.
bool readLine(const QByteArray& data, qsizetype& pos, qsizetype& start, qsizetype& length, qsizetype& equals)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && isSpace(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char c = data.at(i++);
        if (c == '=') {
            // The index counts from the start of data, not of the line; parseIniSettings subtracts
            // start before using it.
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // Stepping back leaves the line end out of this line; the next call skips it as
                // leading space.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The character after a backslash is passed over unseen, so \" does not toggle the
            // quotes and an escaped line end does not finish the line. A CR LF pair counts as one
            // line end.
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A ';' as the first character makes the line a comment. Skipping it and the space
            // after it moves start to the next real line within the same call.
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                // The ';' is left for the next call, which finds it at the start and skips the
                // rest as a comment: "a=1;note" gives only "a=1".
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    // Blank and comment lines are passed over above, so a zero length means the data has ended and
    // the caller's loop can stop.
    return length > 0;
}

QString unescapeKey(QByteArrayView key)
{
    QString out;
    qsizetype i = 0;
    const qsizetype to = key.size();
    while (i < to) {
        const char c = key.at(i);
        // A backslash is the group separator here, not an escape, matching what appendEscapedKey
        // writes for '/'.
        if (c == '\\') {
            out += u'/';
            ++i;
            continue;
        }
        // A '%' in the last position has nothing after it to decode and is kept as text; this test
        // also makes the read of the following character below stay in range.
        if (c != '%' || i == to - 1) {
            // Unescaped text is UTF-8, as a person editing the file writes it.
            qsizetype j = i + 1;
            // The run is collected before decoding because a UTF-8 character may take several
            // bytes, which must be converted together.
            while (j < to && key.at(j) != '\\' && (key.at(j) != '%' || j == to - 1))
                ++j;
            out += QString::fromUtf8(key.sliced(i, j - i));
            i = j;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (key.at(first) == 'U') {
            ++first;
            digits = 4;
        }
        uint value = 0;
        // Checks the room for all digits before the loop reads them, so a cut-off escape is
        // rejected without reading past the key.
        bool ok = first + digits <= to;
        for (int d = 0; ok && d < digits; ++d) {
            const int h = hexValue(key.at(first + d));
            ok = h >= 0;
            value = value * 16 + uint(h);
        }
        // A malformed escape keeps its '%' and reading goes on with the next character, so "%zz"
        // stays "%zz".
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(char16_t(value));
        i = first + digits;
    }
    return out;
}

// Characters before limit are kept even when they are blanks; unescapeValue sets it just past the
// last escaped or quoted part.
void chopTrailingSpaces(QString& s, qsizetype limit)
{
    while (s.size() > limit && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
}

// A value's text: C escapes, quoted parts, and unquoted commas that make it
// a list.  Returns true for a list.
bool unescapeValue(QByteArrayView data, QString& text, QStringList& list)
{
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype to = data.size();
    auto skipSpaces = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            if (++i >= to)
                break;
            const char e = data.at(i++);
            // An escaped character is never trimmed as trailing space.
            const char* const named = "a\ab\bf\fn\nr\rt\tv\v\"\"''\\\\?" "?";
            const char* hit = nullptr;
            // The table is read in pairs, the letter after the backslash and then the character it
            // stands for, so the step must stay at two.
            for (const char* n = named; *n && !hit; n += 2)
                if (*n == e)
                    hit = n;
            if (hit) {
                text += QLatin1Char(hit[1]);
                chopLimit = text.size();
                continue;
            }
            if (e == 'x' && i < to && isHexDigit(uchar(data.at(i)))) {
                uint value = 0;
                // Takes as many hex digits as follow, which is why the writer escapes a hex digit
                // after a numeric escape. The mask keeps a long run from overflowing, and only the
                // low 16 bits reach the text.
                while (i < to && isHexDigit(uchar(data.at(i))))
                    value = ((value << 4) + uint(hexValue(data.at(i++)))) & 0xFFFFFFu;
                text += QChar(char16_t(value));
                chopLimit = text.size();
                continue;
            }
            if (e >= '0' && e <= '7') {
                uint value = uint(e - '0');
                while (i < to && data.at(i) >= '0' && data.at(i) <= '7')
                    value = ((value << 3) + uint(data.at(i++) - '0')) & 0xFFFFFFu;
                text += QChar(char16_t(value));
                chopLimit = text.size();
                continue;
            }
            // An escaped line end adds nothing to the text and so joins two lines; the second half
            // of a CR LF pair is swallowed with it.
            if ((e == '\n' || e == '\r') && i < to) {
                const char after = data.at(i);
                if ((after == '\n' || after == '\r') && after != e)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // At a closing quote the blanks that follow are skipped and everything gathered so far
            // is protected from trimming.
            if (!inQuotes) {
                skipSpaces();
                chopLimit = text.size();
            }
            continue;
        }
        // The first unquoted comma turns the value into a list. For "a, b" it stores "a" and skips
        // the blank; "b" is added after the loop.
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list << text;
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
            continue;
        }
        // Starting one past i guarantees progress, also when the character is a comma inside
        // quotes, which is taken here as ordinary text.
        qsizetype j = i + 1;
        while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
            ++j;
        text += QString::fromUtf8(data.sliced(i, j - i));
        i = j;
    }
    if (!quoted)
        chopTrailingSpaces(text, chopLimit);
    // The last item has no comma after it, so it is stored here; "a," therefore gives "a" and an
    // empty text.
    if (isList)
        list << text;
    return isList;
}

// open is the index of the '('. For "@Size(3 4)", 10 characters with open at 5, it takes 3
// characters from index 6, "3 4", and splits them at the space.
QStringList splitArguments(const QString& s, qsizetype open)
{
    return s.mid(open + 1, s.size() - open - 2).split(u' ');
}

QVariant textToVariant(const QString& s)
{
    if (!s.startsWith(u'@'))
        return s;
    if (s.endsWith(u')')) {
        // The tag is 11 characters and the closing parenthesis one more, hence 11 and size less
        // 12.
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return QVariant(QStringView(s).mid(11, s.size() - 12).toLatin1());
        if (s.startsWith(QLatin1String("@String(")))
            return QVariant(s.mid(8, s.size() - 9));
        if (s.startsWith(QLatin1String("@Variant(")) || s.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = s.at(1) == u'D';
            // The closing parenthesis stays in the bytes; the stream reads one value and leaves it
            // unread.
            QByteArray bytes = QStringView(s).mid(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = splitArguments(s, 5);
            // With a wrong number of arguments no value is returned here, and the text falls
            // through to the end and comes back unchanged.
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList a = splitArguments(s, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList a = splitArguments(s, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    return s;
}

// Gives a QStringList while each entry is plain text, and a QVariantList as soon as one entry
// starts with a single '@'.
QVariant listToVariant(const QStringList& list)
{
    QStringList strings = list;
    for (qsizetype i = 0; i < strings.size(); ++i) {
        if (!strings[i].startsWith(u'@'))
            continue;
        if (strings[i].size() >= 2 && strings[i].at(1) == u'@') {
            strings[i].remove(0, 1);
            continue;
        }
        // Any typed entry makes it a list of values.
        QVariantList values;
        // Converts from the untouched list, not from strings, whose earlier entries may already
        // have lost an '@'; textToVariant removes the doubling itself, and it must happen only
        // once.
        for (const QString& s : list)
            values << textToVariant(s);
        return values;
    }
    return strings;
}

} // namespace

IniSettingsMap parseIniSettings(const QByteArray& text)
{
    IniSettingsMap map;
    // Skips the three bytes of a UTF-8 byte-order mark, which would otherwise become part of the
    // first line and hide a section header there.
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString section; // with its trailing '/', empty for [General]
    qsizetype start = 0, length = 0, equals = -1;
    while (readLine(text, pos, start, length, equals)) {
        const QByteArrayView line(text.constData() + start, length);
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            // Without a closing bracket the rest of the line is taken as the name.
            QByteArray name = line.sliced(1, close < 0 ? length - 1 : close - 1).toByteArray().trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                // [%General] names a real group called General, as opposed to the section without
                // a group. It needs its own case because "%Ge" is no valid escape, and unescapeKey
                // would leave the '%' in the name.
                section = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.mid(1))
                                                                                : unescapeKey(name);
                section += u'/';
            }
            continue;
        }
        if (equals < 0)
            continue;
        // Drops the blanks before the '=', so "size = 5" has the key "size"; those after it are
        // skipped by unescapeValue.
        qsizetype keyEnd = equals - start;
        while (keyEnd > 0 && (line.at(keyEnd - 1) == ' ' || line.at(keyEnd - 1) == '\t'))
            --keyEnd;
        const QString key = section + unescapeKey(line.first(keyEnd));
        // A key no group can reach ("A/", "/k", "A//k") is left out.
        if (key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') || key.contains(QStringLiteral("//")))
            continue;
        QString value;
        QStringList list;
        // Inserting replaces, so when a key occurs twice the later line counts.
        if (unescapeValue(line.sliced(equals - start + 1), value, list))
            map.insert(key, listToVariant(list));
        else
            map.insert(key, textToVariant(value));
    }
    return map;
}

QByteArray serialiseIniSettings(const IniSettingsMap& map)
{
    // Sections by name ([General] first), each with its keys by name.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only the first slash separates the section: "A/B/c" goes under [A] as "B/c", which is
        // written as B\c. The empty name used for keys without a slash sorts first and so puts
        // [General] at the top.
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    bool first = true;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!first)
            out += '\n';
        first = false;
        QByteArray name;
        appendEscapedKey(s.key(), name);
        if (name.isEmpty())
            out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + name + ']';
        out += '\n';
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            appendEscapedKey(k.key(), out);
            out += '=';
            appendValue(k.value(), out);
            out += '\n';
        }
    }
    return out;
}

} // namespace platform
