#include "platform/SettingsStore.h"

#include "platform/Folders.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QtEndian>

namespace platform {

namespace {

// Values are stored as tagged text so that each keeps its type in a file a
// person can still read.
const QString kDwordTag = QStringLiteral("dword:");
const QString kStringTag = QStringLiteral("sz:");
const QString kBinaryTag = QStringLiteral("hex:");
const QString kListTag = QStringLiteral("list:");

// Bounds for values read back from a file that may have been edited by hand.
constexpr qsizetype kMaxValueChars = 4 * 1024 * 1024;
constexpr int kMaxListEntries = 100000;

QString escapeName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("%");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString& stored)
{
    if (stored == QStringLiteral("%"))
        return QString();
    QString out = stored;
    out.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    out.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

QString escapeListEntry(const QString& entry)
{
    QString out = entry;
    out.replace(u'%', QStringLiteral("%25"));
    out.replace(u';', QStringLiteral("%3B"));
    return out;
}

QString unescapeListEntry(QStringView entry)
{
    QString out = entry.toString();
    out.replace(QStringLiteral("%3B"), QStringLiteral(";"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

QString encode(const SettingsValue& v)
{
    switch (v.type) {
    case SettingsType::Dword:
        return kDwordTag + QString::number(v.dword);
    case SettingsType::String:
        return kStringTag + v.text;
    case SettingsType::Binary:
        return kBinaryTag + QString::fromLatin1(v.bytes.toHex());
    case SettingsType::StringList: {
        QStringList parts;
        for (const QString& e : v.list)
            if (!e.isEmpty())
                parts << escapeListEntry(e);
        return kListTag + parts.join(u';');
    }
    }
    return QString();
}

std::optional<SettingsValue> decode(const QVariant& stored)
{
    // A hand-edited file may hold a bare list (text with commas).
    QString text = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(QStringLiteral(", "))
                                                              : stored.toString();
    if (text.size() > kMaxValueChars)
        return std::nullopt;
    if (text.startsWith(kDwordTag)) {
        bool ok = false;
        const qulonglong n = QStringView(text).mid(kDwordTag.size()).trimmed().toULongLong(&ok);
        if (!ok || n > 0xFFFFFFFFull)
            return std::nullopt;
        return SettingsValue::fromDword(std::uint32_t(n));
    }
    if (text.startsWith(kStringTag))
        return SettingsValue::fromString(text.mid(kStringTag.size()));
    if (text.startsWith(kBinaryTag)) {
        const QByteArray hex = QStringView(text).mid(kBinaryTag.size()).toLatin1();
        return SettingsValue::fromBinary(QByteArray::fromHex(hex));
    }
    if (text.startsWith(kListTag)) {
        QStringList list;
        for (QStringView part : QStringView(text).mid(kListTag.size()).split(u';', Qt::SkipEmptyParts)) {
            if (list.size() >= kMaxListEntries)
                break;
            list << unescapeListEntry(part);
        }
        return SettingsValue::fromList(list);
    }
    // Untagged text written by hand: a string.
    return SettingsValue::fromString(text);
}

QStringList splitKeyPath(const QString& subkey)
{
    QString path = subkey;
    path.replace(u'\\', u'/');
    return path.split(u'/', Qt::SkipEmptyParts);
}

bool isSafeComponent(const QString& c)
{
    return !c.isEmpty() && c != QStringLiteral(".") && c != QStringLiteral("..") && !c.contains(u'/')
        && !c.contains(QChar(0));
}

} // namespace

SettingsValue SettingsValue::fromDword(std::uint32_t v)
{
    SettingsValue s;
    s.type = SettingsType::Dword;
    s.dword = v;
    return s;
}

SettingsValue SettingsValue::fromString(const QString& str)
{
    SettingsValue s;
    s.type = SettingsType::String;
    s.text = str;
    return s;
}

SettingsValue SettingsValue::fromBinary(const QByteArray& b)
{
    SettingsValue s;
    s.type = SettingsType::Binary;
    s.bytes = b;
    return s;
}

SettingsValue SettingsValue::fromList(const QStringList& l)
{
    SettingsValue s;
    s.type = SettingsType::StringList;
    for (const QString& e : l)
        if (!e.isEmpty())
            s.list << e;
    return s;
}

QByteArray SettingsValue::rawBytes() const
{
    switch (type) {
    case SettingsType::Dword: {
        QByteArray out(4, '\0');
        qToLittleEndian<quint32>(dword, out.data());
        return out;
    }
    case SettingsType::String: {
        QByteArray out;
        out.reserve((text.size() + 1) * 2);
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        out.append(2, '\0');
        return out;
    }
    case SettingsType::Binary:
        return bytes;
    case SettingsType::StringList: {
        QByteArray out;
        for (const QString& e : list) {
            out += e.toUtf8();
            out.append('\0');
        }
        out.append('\0');
        return out;
    }
    }
    return QByteArray();
}

bool SettingsValue::operator==(const SettingsValue& o) const
{
    if (type != o.type)
        return false;
    switch (type) {
    case SettingsType::Dword: return dword == o.dword;
    case SettingsType::String: return text == o.text;
    case SettingsType::Binary: return bytes == o.bytes;
    case SettingsType::StringList: return list == o.list;
    }
    return false;
}

QString settingsFileFor(SettingsRoot root, const QString& subkey, QString* group)
{
    QStringList parts = splitKeyPath(subkey);
    for (const QString& p : parts)
        if (!isSafeComponent(p))
            return QString();
    if (!parts.isEmpty() && parts.front().compare(QStringLiteral("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        return QString();
    // Maker and product name the file; the rest are groups inside it.
    const int fileParts = int(std::min<qsizetype>(2, parts.size()));
    const QString base = root == SettingsRoot::CurrentUser ? configFolder() : systemConfigFolder();
    QString file = base;
    for (int i = 0; i < fileParts; ++i)
        file += u'/' + parts[i];
    file += QStringLiteral(".ini");
    if (group)
        *group = parts.mid(fileParts).join(u'/');
    return file;
}

SettingsKey::SettingsKey(SettingsRoot root, QString file, QString group, bool writable)
    : root_(root), group_(std::move(group)), writable_(writable),
      settings_(std::make_unique<QSettings>(file, QSettings::IniFormat))
{
    settings_->setAtomicSyncRequired(true);
    if (!group_.isEmpty())
        settings_->beginGroup(group_);
}

SettingsKey::~SettingsKey()
{
    if (writable_)
        flush();
}

std::unique_ptr<SettingsKey> SettingsKey::open(SettingsRoot root, const QString& subkey, bool forWrite)
{
    QString group;
    const QString file = settingsFileFor(root, subkey, &group);
    if (file.isEmpty())
        return nullptr;
    if (forWrite) {
        if (root != SettingsRoot::CurrentUser)
            return nullptr;
        const QFileInfo info(file);
        if (!QDir().mkpath(info.absolutePath()))
            return nullptr;
        const QFileInfo folder(info.absolutePath());
        if (!folder.isWritable() || (info.exists() && !info.isWritable()))
            return nullptr;
    }
    return std::unique_ptr<SettingsKey>(new SettingsKey(root, file, group, forWrite));
}

std::unique_ptr<SettingsKey> SettingsKey::openChild(const QString& subkey, bool forWrite) const
{
    const QStringList parts = splitKeyPath(subkey);
    if (parts.isEmpty())
        return nullptr;
    for (const QString& p : parts)
        if (!isSafeComponent(p))
            return nullptr;
    if (forWrite && !writable_)
        return nullptr;
    QString group = group_;
    for (const QString& p : parts)
        group += (group.isEmpty() ? QString() : QStringLiteral("/")) + p;
    return std::unique_ptr<SettingsKey>(new SettingsKey(root_, filePath(), group, forWrite));
}

QString SettingsKey::filePath() const
{
    return settings_->fileName();
}

std::optional<SettingsValue> SettingsKey::value(const QString& name) const
{
    const QString key = escapeName(name);
    if (!settings_->contains(key))
        return std::nullopt;
    return decode(settings_->value(key));
}

long SettingsKey::setValue(const QString& name, const SettingsValue& value)
{
    if (!writable_)
        return SettingsError::kCantWrite;
    settings_->setValue(escapeName(name), encode(value));
    return SettingsError::kOk;
}

long SettingsKey::deleteValue(const QString& name)
{
    if (!writable_)
        return SettingsError::kCantWrite;
    const QString key = escapeName(name);
    if (!settings_->contains(key))
        return SettingsError::kNotFound;
    settings_->remove(key);
    return SettingsError::kOk;
}

QStringList SettingsKey::subKeys() const
{
    return settings_->childGroups();
}

QStringList SettingsKey::valueNames() const
{
    QStringList names;
    for (const QString& k : settings_->childKeys())
        names << unescapeName(k);
    return names;
}

long SettingsKey::flush()
{
    if (!writable_)
        return SettingsError::kCantWrite;
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        trace(QStringLiteral("settings: cannot write %1 (status %2)")
                  .arg(settings_->fileName())
                  .arg(int(settings_->status())));
        return SettingsError::kCantWrite;
    }
    return SettingsError::kOk;
}

} // namespace platform
