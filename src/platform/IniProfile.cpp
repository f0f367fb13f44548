/*
 * Reads texts from INI files, with section and key names compared in lower case. getString obtains
 * a parsed profile from loadProfile, which reuses the cached one while the file's size and
 * modification time are unchanged, and then cuts the stored or default text to the caller's buffer
 * size. The cache is shared by all threads under g_cacheMutex.
 */
#include "platform/IniProfile.h"

#include "platform/BoundedRead.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Language files are small; a bigger file is not one of ours.
constexpr qint64 kIniProfileMaxFileBytes = 16 * 1024 * 1024;

// A byte order mark selects the encoding; without one the bytes are taken as UTF-8.
QString iniProfileDecode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromUtf8(bytes);
}

// Removes one matching pair only: 'it' becomes it, while "it' and a lone quote stay as they are.
QString stripQuotes(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

struct CachedFile {
    qint64 size = -1;
    QDateTime modified;
    std::shared_ptr<const IniProfile> profile;
};

std::mutex g_cacheMutex; // guards g_cache
QHash<QString, CachedFile> g_cache;

// The lock is not held while reading and parsing, so two threads may parse the same file, and the
// later insert stays. Failures give null and are not cached. The shared pointer keeps a profile
// alive for its user after the entry is replaced or cleared.
std::shared_ptr<const IniProfile> loadProfile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = g_cache.constFind(path);
        if (it != g_cache.constEnd() && it->size == info.size() && it->modified == info.lastModified())
            return it->profile;
    }
    if (info.size() > kIniProfileMaxFileBytes)
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto profile = std::make_shared<const IniProfile>(IniProfile::parse(readAtMost(file, kIniProfileMaxFileBytes).left(kIniProfileMaxFileBytes)));
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.insert(path, CachedFile{info.size(), info.lastModified(), profile});
    return profile;
}

} // namespace

QString truncateText(const QString& text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    int cut = maxChars;
    // Cutting between the halves of a surrogate pair would leave an invalid character: two letters
    // and an emoji (4 units) cut to 3 give just the two letters.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

// Lines before the first section, and lines without "=" or with nothing before it, are dropped.
IniProfile IniProfile::parse(const QByteArray& bytes)
{
    IniProfile profile;
    const QString text = iniProfileDecode(bytes);
    Keys* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            // Without a closing bracket the rest of the line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString().toLower();
            // A repeated section stays hidden behind the first of its name.
            if (profile.sections_.contains(name)) {
                // Null makes the keys of the repeated section be skipped.
                current = nullptr;
            } else {
                current = &profile.sections_[name];
            }
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString().toLower();
        // The first of two equal keys wins.
        if (key.isEmpty() || current->contains(key))
            continue;
        // Blanks are trimmed before the quotes go, so quoted text keeps its inner blanks.
        current->insert(key, stripQuotes(line.mid(eq + 1).trimmed().toString()));
    }
    return profile;
}

std::optional<QString> IniProfile::value(const QString& section, const QString& key) const
{
    auto s = sections_.constFind(section.toLower());
    if (s == sections_.constEnd())
        return std::nullopt;
    auto k = s->constFind(key.toLower());
    if (k == s->constEnd())
        return std::nullopt;
    return *k;
}

QString IniProfile::getString(const QString& path, const QString& section, const QString& key,
                              const QString& defaultText, int bufferChars)
{
    // One character is set aside for a terminator: a buffer of 10 yields at most 9, and one of 1
    // or less an empty text.
    const int maxChars = bufferChars - 1;
    if (auto profile = loadProfile(path)) {
        // A key stored with an empty value counts as found and does not bring in the default.
        if (auto stored = profile->value(section, key))
            return truncateText(*stored, maxChars);
    }
    QString fallback = defaultText;
    // Only the default loses its trailing blanks here; a stored value keeps those its quotes
    // protected.
    while (!fallback.isEmpty() && (fallback.back() == u' ' || fallback.back() == u'\t'))
        fallback.chop(1);
    return truncateText(fallback, maxChars);
}

void IniProfile::clearCache()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
}

} // namespace platform
