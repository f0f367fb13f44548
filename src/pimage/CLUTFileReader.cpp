#include "pimage/CLUTFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <charconv>
#include <cstring>

namespace pimage {

namespace CLUTFileReader {

namespace {

void clear(std::vector<float>* table, std::uint32_t size[3], QString* title)
{
    table->clear();
    size[0] = size[1] = size[2] = 0;
    title->clear();
}

bool cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool readFile(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() > kMaxFileBytes)
        return false;
    *bytes = f.readAll();
    bytes->replace("\r\n", "\n");
    return true;
}

LutReadResult finish(LutReadResult r, std::vector<float>* table, std::uint32_t size[3], QString* title,
                     LutReadResult* result)
{
    if (r != LutReadResult::Ok)
        clear(table, size, title);
    if (result)
        *result = r;
    return r;
}

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

bool ReadCube(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
              LutReadResult* result, const std::atomic<bool>* cancel)
{
    clear(table, size, title);
    QByteArray bytes;
    if (!readFile(path, &bytes) || bytes.isEmpty())
        return finish(LutReadResult::Unavailable, table, size, title, result) != LutReadResult::Cancelled;
    if (cancelled(cancel))
        return finish(LutReadResult::Cancelled, table, size, title, result) != LutReadResult::Cancelled;
    const QString text = QString::fromLocal8Bit(bytes);
    const QRegularExpression::PatternOptions ml = QRegularExpression::MultilineOption;
    const QRegularExpression titleRe(QStringLiteral("TITLE(?:[^\\n]*)\"([^\\n]*)\""), ml);
    const QRegularExpression sizeRe(QStringLiteral("LUT_3D_SIZE(?:\\s+)(\\d+)"), ml);
    const QString n = QStringLiteral("(\\d+(?:.\\d+)?)");
    const QRegularExpression dataRe(QStringLiteral("^(?:[ \\t]*)") + n + QStringLiteral("(?:[ \\t]+)") + n
                                        + QStringLiteral("(?:[ \\t]+)") + n + QStringLiteral("(?:[ \\t]*)$"),
                                    ml);
    const QRegularExpressionMatch t = titleRe.match(text);
    if (t.hasMatch()) {
        // The text between the last two quotes of the line.
        const QString line = t.captured(0);
        const int last = int(line.lastIndexOf(u'"')), before = int(line.lastIndexOf(u'"', last - 1));
        *title = before >= 0 ? line.mid(before + 1, last - before - 1) : t.captured(1);
    }
    const QRegularExpressionMatch s = sizeRe.match(text);
    if (!s.hasMatch())
        return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
    bool ok = false;
    const qulonglong count = s.captured(1).toULongLong(&ok);
    if (!ok || count < 2 || count > kMaxTableSize)
        return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
    const std::uint32_t nn = std::uint32_t(count);
    const std::size_t entries = std::size_t(nn) * nn * nn;
    const QRegularExpressionMatch d = dataRe.match(text);
    if (!d.hasMatch())
        return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
    // The data start as a byte offset: the text up to the match re-encoded.
    const QByteArray data = text.mid(d.capturedStart()).toLocal8Bit();
    std::vector<float> scratch(entries * 3);
    const char* p = data.constData();
    const char* end = p + data.size();
    for (std::size_t i = 0; i < entries * 3; ++i) {
        if (i % 3 == 0 && cancelled(cancel))
            return finish(LutReadResult::Cancelled, table, size, title, result) != LutReadResult::Cancelled;
        while (p < end && isSpace(*p))
            ++p;
        if (p < end && *p == '+')
            ++p;
        double v = -1;
        const auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc() || v < 0)
            return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
        p = r.ptr;
        scratch[i] = float(v);
    }
    // The file runs red fastest; the table runs blue fastest.
    table->reserve(entries * 3);
    for (std::uint32_t r = 0; r < nn; ++r)
        for (std::uint32_t g = 0; g < nn; ++g)
            for (std::uint32_t b = 0; b < nn; ++b) {
                const std::size_t k = (std::size_t(r) + std::size_t(g) * nn + std::size_t(b) * nn * nn) * 3;
                table->insert(table->end(), {scratch[k], scratch[k + 1], scratch[k + 2]});
            }
    size[0] = size[1] = size[2] = nn;
    return finish(LutReadResult::Ok, table, size, title, result) != LutReadResult::Cancelled;
}

bool Read3dl(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
             LutReadResult* result, const std::atomic<bool>* cancel)
{
    clear(table, size, title);
    QByteArray bytes;
    if (!readFile(path, &bytes))
        return finish(LutReadResult::Unavailable, table, size, title, result) != LutReadResult::Cancelled;
    const QList<QByteArray> lines = bytes.split('\n');
    const QRegularExpression descRe(QStringLiteral("^#(?:\\s*)Description:(.*?)$"));
    const QRegularExpression meshHead(QStringLiteral("^3DMESH$"));
    const QRegularExpression meshRe(QStringLiteral("^Mesh(?:\\s+)(\\d+)(?:\\s+)(\\d+)$"));
    qsizetype i = 0;
    QByteArray shaper;
    bool found = false;
    for (; i < lines.size() && !found; ++i) {
        if (cancelled(cancel))
            return finish(LutReadResult::Cancelled, table, size, title, result) != LutReadResult::Cancelled;
        QByteArray line = lines[i];
        qsizetype lead = 0;
        while (lead < line.size() && isSpace(line[lead]))
            ++lead;
        line = line.mid(lead);
        while (!line.isEmpty() && isSpace(line.back()))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString text = QString::fromLocal8Bit(line);
        if (line.startsWith('#')) {
            const QRegularExpressionMatch m = descRe.match(text);
            if (m.hasMatch())
                *title = m.captured(1).trimmed();
            continue;
        }
        if (meshHead.match(text).hasMatch() || meshRe.match(text).hasMatch())
            continue;
        shaper = line;
        found = true;
    }
    std::uint32_t nn = 0;
    if (found) {
        const char* p = shaper.constData();
        const char* end = p + shaper.size();
        while (true) {
            while (p < end && isSpace(*p))
                ++p;
            unsigned v = 0;
            const auto r = std::from_chars(p, end, v);
            if (r.ec != std::errc())
                break;
            p = r.ptr;
            if (++nn > 512)
                return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
        }
    }
    if (cancelled(cancel))
        return finish(LutReadResult::Cancelled, table, size, title, result) != LutReadResult::Cancelled;
    if (nn > kMaxTableSize)
        return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
    const std::size_t entries = std::size_t(nn) * nn * nn;
    table->reserve(entries * 3);
    std::size_t stored = 0;
    while (stored < entries) {
        if (cancelled(cancel))
            return finish(LutReadResult::Cancelled, table, size, title, result) != LutReadResult::Cancelled;
        if (i >= lines.size())
            return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
        const QByteArray line = lines[i++].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const char* p = line.constData();
        const char* end = p + line.size();
        unsigned v[3];
        for (unsigned& x : v) {
            while (p < end && isSpace(*p))
                ++p;
            const auto r = std::from_chars(p, end, x);
            if (r.ec != std::errc())
                return finish(LutReadResult::BadFormat, table, size, title, result) != LutReadResult::Cancelled;
            p = r.ptr;
        }
        for (unsigned x : v)
            table->push_back(float(double(x) / 4095.0));
        ++stored;
    }
    size[0] = size[1] = size[2] = nn;
    return finish(LutReadResult::Ok, table, size, title, result) != LutReadResult::Cancelled;
}

bool LoadLUTFile(const QString& path, std::vector<float>* table, std::uint32_t size[3], QString* title,
                 LutReadResult* result)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    LutReadResult r = LutReadResult::UnsupportedType;
    if (suffix == u"3DL")
        Read3dl(path, table, size, title, &r);
    else if (suffix == u"CUBE")
        ReadCube(path, table, size, title, &r);
    if (result)
        *result = r;
    return r == LutReadResult::Ok;
}

} // namespace CLUTFileReader

} // namespace pimage
