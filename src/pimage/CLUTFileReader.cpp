#include "pimage/CLUTFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace pimage {
namespace CLUTFileReader {

namespace {
// The fewest bytes a table entry takes in either format ("0 0 0\n").
constexpr std::uint64_t kMinEntryBytes = 6;
// Most shaper values a .3dl header may hold.
constexpr int kMaxShaperValues = 512;

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return s.substr(i);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t skipDigits(std::string_view s, size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

size_t skipSpaces(std::string_view s, size_t i)
{
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return i;
}

// The .cube number: digits, optionally a decimal point and more digits.
// Calls next with every end the number can have, longest first, as the
// pattern's backtracking would try them.
template<typename Next>
bool matchNumber(std::string_view s, size_t i, const Next& next)
{
    const size_t whole = skipDigits(s, i);
    if (whole == i)
        return false;
    if (whole + 1 < s.size() && s[whole] == '.' && isDigit(s[whole + 1])) {
        const size_t fraction = skipDigits(s, whole + 1);
        if (next(fraction))
            return true;
    }
    return next(whole);
}

// A line that holds three .cube numbers and nothing else.
bool isCubeDataLine(std::string_view line)
{
    const auto rest = [&](size_t i, int left, const auto& self) -> bool {
        if (left == 0)
            return skipSpaces(line, i) == line.size();
        return matchNumber(line, i, [&](size_t end) {
            if (left == 1)
                return self(end, 0, self);
            const size_t after = skipSpaces(line, end);
            return after > end && self(after, left - 1, self);
        });
    };
    return rest(skipSpaces(line, 0), 3, rest);
}

// "TITLE", anything, then text between double quotes, within the line: the
// text between the line's last two quotes, when both follow a "TITLE".
bool findCubeTitle(std::string_view line, std::string& title)
{
    const size_t at = line.find("TITLE");
    if (at == std::string_view::npos)
        return false;
    const size_t last = line.rfind('"');
    if (last == std::string_view::npos || last < at + 5)
        return false;
    const size_t before = line.rfind('"', last == 0 ? 0 : last - 1);
    if (before == std::string_view::npos || before < at + 5 || before == last)
        return false;
    title = std::string(line.substr(before + 1, last - before - 1));
    return true;
}

// "LUT_3D_SIZE", white space, digits: the digits.  *whole is false when
// the digits go on with something else ("2.5", "3x"): no grid size.
bool findCubeSize(std::string_view line, std::string& digits, bool* whole)
{
    for (size_t at = line.find("LUT_3D_SIZE"); at != std::string_view::npos; at = line.find("LUT_3D_SIZE", at + 1)) {
        const size_t from = at + 11;
        const size_t number = skipSpaces(line, from);
        const size_t end = skipDigits(line, number);
        if (number > from && end > number) {
            digits = std::string(line.substr(number, end - number));
            *whole = end == line.size() || isSpace(line[end]);
            return true;
        }
    }
    return false;
}

// "DOMAIN_MIN" or "DOMAIN_MAX" and three numbers: whether the line is one
// of them, and whether it names the unit domain (0 0 0, or 1 1 1).
bool isCubeDomainLine(std::string_view line, bool* unit)
{
    const bool isMin = line.substr(0, 10) == "DOMAIN_MIN";
    if (!isMin && line.substr(0, 10) != "DOMAIN_MAX")
        return false;
    const double want = isMin ? 0.0 : 1.0;
    *unit = true;
    const char* p = line.data() + 10;
    const char* const end = line.data() + line.size();
    for (int k = 0; k < 3; ++k) {
        while (p < end && isSpace(*p))
            ++p;
        double v = 0;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || v != want)
            *unit = false;
        if (ec != std::errc())
            return true;
        p = next;
    }
    return true;
}

// The output depth a .3dl "Mesh <n> <bits>" line names (10, 12 or 16 bits),
// or 0 for another line.
std::uint64_t meshOutputDepth(std::string_view line)
{
    if (line.substr(0, 4) != "Mesh")
        return 0;
    size_t i = skipDigits(line, skipSpaces(line, 4));
    const size_t bits = skipSpaces(line, i);
    const size_t end = skipDigits(line, bits);
    const std::string_view b = line.substr(bits, end - bits);
    if (b == "10")
        return 1023;
    if (b == "12")
        return 4095;
    if (b == "16")
        return 65535;
    return 0;
}

// The .3dl header lines "3DMESH" and "Mesh <n> <n>", the whole line.
bool isMeshLine(std::string_view line)
{
    if (line == "3DMESH")
        return true;
    if (line.substr(0, 4) != "Mesh")
        return false;
    size_t i = 4;
    for (int k = 0; k < 2; ++k) {
        const size_t number = skipSpaces(line, i);
        const size_t end = skipDigits(line, number);
        if (number == i || end == number)
            return false;
        i = end;
    }
    return i == line.size();
}

// "#", white space, "Description:", the rest of the line.
bool findDescription(std::string_view line, std::string& text)
{
    if (line.empty() || line.front() != '#')
        return false;
    const size_t at = skipSpaces(line, 1);
    if (line.substr(at, 12) != "Description:")
        return false;
    text = std::string(line.substr(at + 12));
    return true;
}

QString tooLarge()
{
    return QStringLiteral("The file is larger than %1 MiB.").arg(kMaxFileBytes >> 20);
}
QString endsEarly(std::uint64_t entries)
{
    return QStringLiteral("The table ends before its %1 entries.").arg(entries);
}
QString badEntry(std::uint64_t index)
{
    return QStringLiteral("Entry %1 is not three numbers from 0 up within range.").arg(index + 1);
}

void clear(LutTable& table)
{
    table.data.clear();
    table.size = {0, 0, 0};
    table.title.clear();
}

LutReadResult fail(LutTable& table, LutReadResult code, QString* reason = nullptr, const QString& why = QString())
{
    clear(table);
    if (reason)
        *reason = why;
    return code;
}

// Parses an unsigned decimal at s[pos], after optional white space; false
// when there is none.
bool readUnsigned(std::string_view s, size_t& pos, std::uint64_t& value)
{
    while (pos < s.size() && isSpace(s[pos]))
        ++pos;
    const auto [end, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), value);
    if (ec != std::errc())
        return false;
    pos = size_t(end - s.data());
    return true;
}

// The reserve and every size bound of a grid of n: false when n³ entries
// cannot fit in a file of fileBytes.
bool gridFits(std::uint64_t n, qint64 fileBytes)
{
    const std::uint64_t entries = n * n * n;
    return entries * kMinEntryBytes <= std::uint64_t(fileBytes);
}
} // namespace

std::string ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    if (file.size() > kMaxFileBytes)
        return {};
    // readAll grows with what is there; read(n) would reserve n up front.
    const QByteArray bytes = file.readAll();
    if (bytes.size() > kMaxFileBytes)
        return {};
    return bytes.toStdString();
}

bool Read3dl(const QString& path, LutTable& table, LutReadResult& result, const bool* cancel, QString* reason)
{
    clear(table);
    if (reason)
        reason->clear();
    const auto cancelled = [cancel] { return cancel && *cancel; };
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        result = LutReadResult::Unavailable;
        return true;
    }
    if (info.size() > kMaxFileBytes) {
        result = fail(table, LutReadResult::BadFormat, reason, tooLarge());
        return true;
    }
    // The whole file at once (it is bounded above): a line at a time
    // through the file object cost more than the parse.
    const std::string text = ReadWholeFile(path);
    if (text.empty() && info.size() > 0) {
        result = LutReadResult::Unavailable;
        return true;
    }
    const std::string_view all(text);
    size_t cursor = 0;
    const auto readLine = [&all, &cursor](std::string_view& line) {
        if (cursor >= all.size())
            return false;
        size_t end = all.find('\n', cursor);
        if (end == std::string_view::npos)
            end = all.size();
        line = all.substr(cursor, end - cursor);
        cursor = end + 1;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        return true;
    };
    const qint64 fileSize = info.size();

    // Header: comments, the mesh lines, then the shaper line.
    std::string_view line;
    std::string shaper;
    bool haveShaper = false;
    // The largest output value: from the Mesh line, else from the data.
    std::uint64_t depth = 0;
    std::uint64_t largest = 0;
    while (!cancelled() && readLine(line)) {
        const std::string_view s = trimLeft(line);
        if (s.empty())
            continue;
        if (s.front() == '#') {
            std::string description;
            if (findDescription(s, description))
                table.title = QString::fromUtf8(description).trimmed();
            continue;
        }
        if (isMeshLine(s)) {
            if (const std::uint64_t d = meshOutputDepth(s))
                depth = d;
            continue;
        }
        shaper = std::string(s);
        haveShaper = true;
        break;
    }

    if (cancelled()) {
        result = fail(table, LutReadResult::Cancelled);
        return false;
    }
    // The shaper line is numbers and nothing else, one per grid point: a
    // line of text, or no line at all (an empty file), is no table.
    std::uint64_t n = 0;
    if (haveShaper) {
        size_t pos = 0;
        std::uint64_t value = 0;
        while (readUnsigned(shaper, pos, value)) {
            if (++n > std::uint64_t(kMaxShaperValues)) {
                result = fail(table, LutReadResult::BadFormat, reason,
                              QStringLiteral("The header states more than %1 grid points.").arg(kMaxShaperValues));
                return true;
            }
        }
        if (skipSpaces(shaper, pos) != shaper.size())
            n = 0;
    }
    if (n < 2) {
        result = fail(table, LutReadResult::BadFormat, reason,
                      QStringLiteral("The file holds no 3DL table: no line of grid points after the header."));
        return true;
    }
    // A file too short for n³ lines would end early anyway; refusing it
    // here keeps a lying header from reserving gigabytes.
    if (!gridFits(n, fileSize)) {
        result = fail(table, LutReadResult::BadFormat, reason, endsEarly(n * n * n));
        return true;
    }
    const std::uint64_t entries = n * n * n;
    const QString title = table.title;
    table.size = {std::uint32_t(n), std::uint32_t(n), std::uint32_t(n)};
    table.data.reserve(size_t(entries * 3));

    std::uint64_t stored = 0;
    while (stored < entries) {
        if (cancelled()) {
            result = fail(table, LutReadResult::Cancelled);
            return false;
        }
        if (!readLine(line)) {
            result = fail(table, LutReadResult::BadFormat, reason, endsEarly(entries));
            return true;
        }
        const std::string_view s = trimLeft(line);
        if (s.empty() || s.front() == '#')
            continue;
        size_t pos = 0;
        std::uint64_t v[3] = {0, 0, 0};
        for (std::uint64_t& x : v) {
            if (!readUnsigned(s, pos, x) || x > 65535) {
                result = fail(table, LutReadResult::BadFormat, reason, badEntry(stored));
                return true;
            }
            largest = std::max(largest, x);
        }
        for (std::uint64_t x : v)
            table.data.push_back(float(x));
        ++stored;
    }
    // Files write 10-, 12- or 16-bit outputs; without a Mesh line saying
    // which, the largest value tells.
    if (!depth)
        depth = largest <= 1023 ? 1023 : largest <= 4095 ? 4095 : 65535;
    if (largest > depth) {
        result = fail(table, LutReadResult::BadFormat, reason,
                      QStringLiteral("A value is above the largest output value %1 the header states.").arg(depth));
        return true;
    }
    for (float& x : table.data)
        x = float(double(x) / double(depth));
    table.title = title;
    result = LutReadResult::Ok;
    return true;
}

bool ReadCube(const QString& path, LutTable& table, LutReadResult& result, const bool* cancel, QString* reason)
{
    clear(table);
    if (reason)
        reason->clear();
    const auto cancelled = [cancel] { return cancel && *cancel; };
    const std::string text = ReadWholeFile(path);
    if (text.empty()) {
        result = LutReadResult::Unavailable;
        return true;
    }
    if (cancelled()) {
        result = LutReadResult::Cancelled;
        return false;
    }

    // The patterns are tried line by line; the first line that matches
    // counts, as a search over the whole text would find it.
    bool haveTitle = false, haveSize = false, wholeSize = true;
    std::string sizeText, titleText;
    size_t afterSizeLine = 0;
    size_t dataStart = std::string::npos;
    size_t lineStart = 0;
    const std::string_view all(text);
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string_view line = all.substr(lineStart, lineEnd - lineStart);
        if (!haveTitle && findCubeTitle(line, titleText)) {
            table.title = QString::fromUtf8(titleText);
            haveTitle = true;
        }
        if (!haveSize && (haveSize = findCubeSize(line, sizeText, &wholeSize)))
            afterSizeLine = lineEnd;
        bool unitDomain = true;
        // Tables of another domain would need their inputs rescaled: the
        // effect samples 0 to 1, so they are refused rather than misread.
        if (dataStart == std::string::npos && isCubeDomainLine(trimLeft(line), &unitDomain) && !unitDomain)
            return result = fail(table, LutReadResult::BadFormat, reason,
                                 QStringLiteral("The table's domain is not 0 to 1.")),
                   true;
        if (dataStart == std::string::npos && isCubeDataLine(line))
            dataStart = lineStart;
        if (haveTitle && haveSize && dataStart != std::string::npos)
            break;
        lineStart = lineEnd + 1;
    }

    const auto bad = [&](const QString& why) {
        result = fail(table, LutReadResult::BadFormat, reason, why);
        return true;
    };
    if (!haveSize)
        return bad(QStringLiteral("The file states no grid size (LUT_3D_SIZE)."));
    if (!wholeSize)
        return bad(QStringLiteral("The grid size (LUT_3D_SIZE) is not a whole number."));
    // One grid, one size: a second size line leaves it open which is meant.
    for (size_t again = all.find("LUT_3D_SIZE", afterSizeLine); again != std::string_view::npos;
         again = all.find("LUT_3D_SIZE", again + 1)) {
        const size_t from = all.rfind('\n', again);
        const size_t begin = from == std::string_view::npos ? 0 : from + 1;
        const size_t end = std::min(all.find('\n', again), all.size());
        std::string digits;
        bool whole = true;
        if (findCubeSize(all.substr(begin, end - begin), digits, &whole))
            return bad(QStringLiteral("The grid size (LUT_3D_SIZE) is stated twice."));
    }
    std::uint64_t n = 0;
    size_t at = 0;
    if (!readUnsigned(sizeText, at, n) || n < 2 || n > kMaxCubeSize)
        return bad(QStringLiteral("The grid size %1 is outside 2 to %2.")
                       .arg(QString::fromStdString(sizeText.substr(0, 12)))
                       .arg(kMaxCubeSize));
    if (!gridFits(n, qint64(text.size())))
        return bad(endsEarly(n * n * n));
    const QString title = table.title;
    if (dataStart == std::string::npos)
        return bad(QStringLiteral("The file holds no table values."));

    const std::uint64_t entries = n * n * n;
    std::vector<float> scratch;
    scratch.reserve(size_t(entries * 3));
    const char* p = text.data() + dataStart;
    const char* const end = text.data() + text.size();
    // A value is a number from 0 up that a float holds: "1e39" and "inf"
    // would make colours of no meaning.
    enum class Value { Good, Missing, Bad };
    const auto readValue = [&p, end](float& out) {
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return Value::Missing;
        double v = -1;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc())
            return Value::Bad;
        p = next;
        if (!(v >= 0) || !std::isfinite(float(v)))
            return Value::Bad;
        out = float(v);
        return Value::Good;
    };
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (cancelled())
            return result = fail(table, LutReadResult::Cancelled), false;
        float rgb[3] = {0, 0, 0};
        for (float& v : rgb) {
            const Value read = readValue(v);
            if (read == Value::Missing)
                return bad(endsEarly(entries));
            if (read == Value::Bad)
                return bad(badEntry(i));
        }
        scratch.insert(scratch.end(), rgb, rgb + 3);
    }
    // Exactly the grid's values: a further one means the size line lies.
    while (p < end && isSpace(*p))
        ++p;
    if (p < end && isDigit(*p))
        return bad(QStringLiteral("The table holds more values than its grid of %1 entries.").arg(entries));

    // The file runs red fastest; the table runs blue fastest.
    table.data.reserve(size_t(entries * 3));
    for (std::uint64_t r = 0; r < n; ++r) {
        if (cancelled())
            return result = fail(table, LutReadResult::Cancelled), false;
        for (std::uint64_t g = 0; g < n; ++g)
            for (std::uint64_t b = 0; b < n; ++b) {
                const size_t k = size_t((r + g * n + b * n * n) * 3);
                table.data.insert(table.data.end(), scratch.begin() + std::ptrdiff_t(k),
                                  scratch.begin() + std::ptrdiff_t(k + 3));
            }
    }
    table.size = {std::uint32_t(n), std::uint32_t(n), std::uint32_t(n)};
    table.title = title;
    result = LutReadResult::Ok;
    return true;
}

bool Read(const QString& path, LutTable& table, LutReadResult* result, QString* reason)
{
    const QString suffix = QFileInfo(path).fileName().section(u'.', -1, -1, QString::SectionIncludeLeadingSep);
    const QString upper = QFileInfo(path).fileName().contains(u'.') ? suffix.toUpper() : QString();
    LutReadResult r = LutReadResult::UnsupportedType;
    QString why;
    if (upper == QLatin1String(".3DL"))
        Read3dl(path, table, r, nullptr, &why);
    else if (upper == QLatin1String(".CUBE"))
        ReadCube(path, table, r, nullptr, &why);
    else
        why = QStringLiteral("Only .cube and .3dl files hold colour look-up tables.");
    if (r == LutReadResult::Unavailable && why.isEmpty())
        why = QStringLiteral("The file cannot be read.");
    if (result)
        *result = r;
    if (reason)
        *reason = r == LutReadResult::Ok ? QString() : why;
    return r == LutReadResult::Ok;
}

} // namespace CLUTFileReader
} // namespace pimage

namespace pimage::CLUTFileReader {

bool LoadLUTFile(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
                 LutReadResult* result, QString* reason)
{
    LutTable read;
    LutReadResult code = LutReadResult::Unavailable;
    const bool ok = Read(path, read, &code, reason) && code == LutReadResult::Ok;
    if (result)
        *result = code;
    if (table)
        *table = ok ? std::move(read.data) : std::vector<float>();
    for (int i = 0; i < 3; ++i)
        size[i] = ok ? read.size[i] : 0;
    if (title)
        *title = ok ? read.title : QString();
    return ok;
}

} // namespace pimage::CLUTFileReader
