/*
 * Keeps typed settings as tagged text in INI files. settingsFileFor() turns a key path into a file
 * and a group, and a SettingsKey loads that whole file into values_ when it is built. Setters and
 * deleters change values_ at once and note the same change in pending_, which flush() replays over
 * a fresh read of the file while it holds the lock file. Value names and list entries are
 * percent-escaped, so a slash or semicolon inside them is not taken for a separator.
 */
#include "platform/SettingsStore.h"
#include "platform/SettingsWriteCheck.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedRead.h"
#include "platform/Folders.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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
// A settings file is small; anything bigger is not read (nor overwritten).
constexpr qint64 kSettingsStoreMaxFileBytes = 32 * 1024 * 1024;
// How long a flush waits for another program's write to the same file.
constexpr int kLockWaitMs = 10000;

// The file's text; a missing file is empty.  False when it exists but
// cannot be read whole.
bool readSettingsFile(const QString& path, QByteArray* bytes, QString* error)
{
    bytes->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > kSettingsStoreMaxFileBytes) {
        *error = QStringLiteral("Cannot read %1: it is larger than a settings file can be").arg(path);
        return false;
    }
    *bytes = readAtMost(file, kSettingsStoreMaxFileBytes);
    // The file can grow after size() was asked, so the bytes really read are measured as well.
    if (file.error() != QFileDevice::NoError || bytes->size() > kSettingsStoreMaxFileBytes) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// An unreadable file yields an empty map and a warning, so a key on it still opens. flush() reads
// the file again and gives up if that fails, so the empty map never replaces the contents.
IniSettingsMap loadSettingsFile(const QString& path)
{
    QByteArray bytes;
    QString error;
    if (!readSettingsFile(path, &bytes, &error)) {
        traceWarning(QStringLiteral("settings: %1").arg(error));
        return {};
    }
    return parseIniSettings(bytes);
}

// A slash in a value name would otherwise read as a group level: "a/b%" is stored as "a%2Fb%25".
// The empty name becomes a lone "%", which no other name can produce because a real percent sign
// turns into "%25".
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
    // The percent sign must come back last. The name "%2F" is stored as "%252F"; undoing "%25"
    // first would give "%2F" and then, wrongly, "/".
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

QString escapeListEntry(const QString& entry)
{
    QString out = entry;
    // Percent signs go first, or the one in a fresh "%3B" would be escaped again. "a;b%" becomes
    // "a%3Bb%25".
    out.replace(u'%', QStringLiteral("%25"));
    out.replace(u';', QStringLiteral("%3B"));
    return out;
}

QString unescapeListEntry(QStringView entry)
{
    QString out = entry.toString();
    // The reverse order of escapeListEntry(): "%253B" has to end as the text "%3B", not as a
    // semicolon.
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
        // The tag is added even to text that looks tagged itself, so the string "dword:5" is
        // stored as "sz:dword:5" and comes back as a string.
        return kStringTag + v.text;
    case SettingsType::Binary:
        return kBinaryTag + QString::fromLatin1(v.bytes.toHex());
    case SettingsType::StringList: {
        QStringList parts;
        // Empty entries are left out because decoding skips empty parts and could not bring them
        // back.
        for (const QString& e : v.list)
            if (!e.isEmpty())
                parts << escapeListEntry(e);
        return kListTag + parts.join(u';');
    }
    }
    return QString();
}

std::optional<SettingsValue> settingsStoreDecode(const QVariant& stored)
{
    // A hand-edited file may hold a bare list (text with commas).
    QString text = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(QStringLiteral(", "))
                                                              : stored.toString();
    // Nothing is returned for oversized text or a bad number, which value() passes on just as it
    // does for a missing name.
    if (text.size() > kMaxValueChars)
        return std::nullopt;
    if (text.startsWith(kDwordTag)) {
        bool ok = false;
        // Parsed with 64 bits so that a number too large is noticed: "dword:4294967296" is refused
        // instead of wrapping to 0.
        const qulonglong n = QStringView(text).mid(kDwordTag.size()).trimmed().toULongLong(&ok);
        if (!ok || n > 0xFFFFFFFFull)
            return std::nullopt;
        return SettingsValue::fromDword(std::uint32_t(n));
    }
    if (text.startsWith(kStringTag))
        return SettingsValue::fromString(text.mid(kStringTag.size()));
    if (text.startsWith(kBinaryTag)) {
        const QByteArray hex = QStringView(text).mid(kBinaryTag.size()).toLatin1();
        // fromHex() skips characters that are not hex digits, so "hex:01 ff" with a space typed by
        // hand still gives two bytes.
        return SettingsValue::fromBinary(QByteArray::fromHex(hex));
    }
    if (text.startsWith(kListTag)) {
        QStringList list;
        for (QStringView part : QStringView(text).mid(kListTag.size()).split(u';', Qt::SkipEmptyParts)) {
            // Entries past the limit are dropped and the ones before it are kept; the value as a
            // whole still decodes.
            if (list.size() >= kMaxListEntries)
                break;
            list << unescapeListEntry(part);
        }
        return SettingsValue::fromList(list);
    }
    // Untagged text written by hand: a string.
    return SettingsValue::fromString(text);
}

// Both separators count, and leading, trailing or doubled ones vanish: "\Maker//Product\" gives
// "Maker" and "Product".
QStringList splitKeyPath(const QString& subkey)
{
    QString path = subkey;
    path.replace(u'\\', u'/');
    return path.split(u'/', Qt::SkipEmptyParts);
}

// Components become folder and file names, so "." and ".." must not pass: they would move the path
// away from the intended folder. A slash would add a level of its own.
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

// Drops empty entries, which keeps the rule rawBytes() depends on: there an empty entry would look
// like the end of the list.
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
        // Each UTF-16 unit is written low byte first by hand, so the result does not depend on the
        // machine's byte order. "A" gives 41 00, followed by the two terminating zero bytes.
        for (QChar c : text) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        out.append(2, '\0');
        return out;
    }
    case SettingsType::Binary:
        return bytes;
    // Every entry is UTF-8 closed by a NUL, and one more NUL closes the list: "a" and "b" give 61
    // 00 62 00 00. An empty list is a single NUL.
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
    // Only the field that the type selects is compared; the others play no part in equality.
    switch (type) {
    case SettingsType::Dword: return dword == o.dword;
    case SettingsType::String: return text == o.text;
    case SettingsType::Binary: return bytes == o.bytes;
    case SettingsType::StringList: return list == o.list;
    }
    return false;
}

// "Software\Maker\Product\View\Grid" gives Maker/Product.ini under the root's folder and the group
// "View/Grid". With a single component, "Maker", the file is Maker.ini and the group is empty.
// When the path is unusable, *group is left as it was.
QString settingsFileFor(SettingsRoot root, const QString& subkey, QString* group)
{
    QStringList parts = splitKeyPath(subkey);
    for (const QString& p : parts)
        if (!isSafeComponent(p))
            return QString();
    // Only a leading "Software" is dropped, in any letter case. A path of nothing else names no
    // file.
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

// The arguments are moved from, so the load has to use the member file_. That works because file_
// is declared before values_ and is therefore initialised first.
SettingsKey::SettingsKey(SettingsRoot root, QString file, QString group, bool writable)
    : root_(root), file_(std::move(file)), group_(std::move(group)), writable_(writable),
      values_(loadSettingsFile(file_))
{
}

// Pending changes are still written here, but the result is lost to the caller. Call flush() first
// where a failure has to be reported.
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
    // This check creates the product's folder when it is absent, so it is skipped for a key that
    // is only read.
    if (forWrite && !whyCannotWriteSettings(root, subkey).isEmpty())
        return nullptr;
    return std::unique_ptr<SettingsKey>(new SettingsKey(root, file, group, forWrite));
}

QString whyCannotWriteSettings(SettingsRoot root, const QString& subkey)
{
    const QString file = settingsFileFor(root, subkey);
    if (file.isEmpty())
        return QStringLiteral("The settings key %1 names no file").arg(subkey);
    if (root != SettingsRoot::CurrentUser)
        return QStringLiteral("Cannot write %1: the system's settings are read-only").arg(file);
    const QFileInfo info(file);
    if (!makePrivateFolder(info.absolutePath()))
        return QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
    // The folder itself must be writable, not just the file, because flush() creates its lock file
    // beside the settings file.
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("Cannot write %1: Permission denied").arg(info.absolutePath());
    // A file that does not exist yet is no obstacle; the first flush creates it.
    if (info.exists() && !info.isWritable())
        return QStringLiteral("Cannot write %1: Permission denied").arg(file);
    return QString();
}

// Extends this key's group within the same file: "Grid\Columns" under the group "View" opens
// "View/Grid/Columns". The child loads the file anew, so it does not see changes still pending in
// this key.
std::unique_ptr<SettingsKey> SettingsKey::openChild(const QString& subkey, bool forWrite) const
{
    const QStringList parts = splitKeyPath(subkey);
    if (parts.isEmpty())
        return nullptr;
    for (const QString& p : parts)
        if (!isSafeComponent(p))
            return nullptr;
    // A child is writable only under a writable key, which carries over the root and permission
    // checks made in open().
    if (forWrite && !writable_)
        return nullptr;
    QString group = group_;
    for (const QString& p : parts)
        group += (group.isEmpty() ? QString() : QStringLiteral("/")) + p;
    return std::unique_ptr<SettingsKey>(new SettingsKey(root_, filePath(), group, forWrite));
}

QString SettingsKey::filePath() const
{
    return file_;
}

// Expects a name that is already escaped; a raw slash would put the value into another group.
QString SettingsKey::fullKey(const QString& storedName) const
{
    return group_.isEmpty() ? storedName : group_ + u'/' + storedName;
}

std::optional<SettingsValue> SettingsKey::value(const QString& name) const
{
    const auto it = values_.constFind(fullKey(escapeName(name)));
    if (it == values_.cend())
        return std::nullopt;
    return settingsStoreDecode(it.value());
}

long SettingsKey::setValue(const QString& name, const SettingsValue& value)
{
    if (!writable_)
        return SettingsError::kCantWrite;
    const QString key = fullKey(escapeName(name));
    const QString text = encode(value);
    // Both maps change together: values_ lets value() return the new setting before any flush, and
    // pending_ tells flush() what to write.
    values_.insert(key, text);
    pending_.insert(key, text);
    return SettingsError::kOk;
}

long SettingsKey::deleteValue(const QString& name)
{
    if (!writable_)
        return SettingsError::kCantWrite;
    const QString key = fullKey(escapeName(name));
    // Judged by this key's own view, so a value another program added after the file was read
    // counts as not found.
    if (!values_.contains(key))
        return SettingsError::kNotFound;
    values_.remove(key);
    // The empty entry records the deletion. Without it the merge in flush() would bring the value
    // back from the file.
    pending_.insert(key, std::nullopt);
    return SettingsError::kOk;
}

long SettingsKey::setChildValue(const QString& child, const QString& name, const SettingsValue& value)
{
    if (!writable_)
        return SettingsError::kCantWrite;
    // The child name goes into the key unescaped, unlike the value name, so a slash in it is
    // refused here.
    if (!isSafeComponent(child))
        return SettingsError::kAccessDenied;
    const QString key = fullKey(child) + u'/' + escapeName(name);
    const QString text = encode(value);
    values_.insert(key, text);
    pending_.insert(key, text);
    return SettingsError::kOk;
}

long SettingsKey::deleteChild(const QString& child)
{
    if (!writable_)
        return SettingsError::kCantWrite;
    if (!isSafeComponent(child))
        return SettingsError::kAccessDenied;
    // The closing slash keeps a neighbour out: deleting "Grid" must not touch "Grid2/Width".
    const QString prefix = fullKey(child) + u'/';
    // Keys are collected first, since removing them during the walk would invalidate the iterator.
    QStringList doomed;
    for (auto it = values_.lowerBound(prefix); it != values_.cend() && it.key().startsWith(prefix); ++it)
        doomed << it.key();
    if (doomed.isEmpty())
        return SettingsError::kNotFound;
    for (const QString& key : doomed) {
        values_.remove(key);
        pending_.insert(key, std::nullopt);
    }
    return SettingsError::kOk;
}

// The map is sorted, so all keys with the prefix stand together from lowerBound() on. In the group
// "View", "View/Grid/Width" yields the subkey "Grid", while "View/Zoom" yields the value name
// "Zoom".
QStringList SettingsKey::children(bool groups) const
{
    const QString prefix = group_.isEmpty() ? QString() : group_ + u'/';
    QStringList names;
    for (auto it = values_.lowerBound(prefix); it != values_.cend() && it.key().startsWith(prefix); ++it) {
        const QStringView rest = QStringView(it.key()).mid(prefix.size());
        const qsizetype slash = rest.indexOf(u'/');
        if (groups && slash > 0) {
            const QString name = rest.left(slash).toString();
            // Keys of one subkey follow each other, so comparing with the last name avoids listing
            // it once per value.
            if (names.isEmpty() || names.back() != name)
                names << name;
        } else if (!groups && slash < 0 && !rest.isEmpty()) {
            names << rest.toString();
        }
    }
    if (groups)
        names.removeDuplicates();
    return names;
}

QStringList SettingsKey::subKeys() const
{
    return children(true);
}

// Value names are unescaped here; subKeys() returns its names as stored because group names are
// not escaped.
QStringList SettingsKey::valueNames() const
{
    QStringList names;
    for (const QString& k : children(false))
        names << unescapeName(k);
    return names;
}

long SettingsKey::flush()
{
    if (!writable_)
        return SettingsError::kCantWrite;
    lastError_.clear();
    // With nothing pending the file and its lock are not touched, so a writable key that was never
    // changed costs nothing when destroyed.
    if (pending_.isEmpty())
        return SettingsError::kOk;
    auto fail = [&](const QString& why) {
        lastError_ = why;
        traceFailure(QStringLiteral("settings: %1").arg(why));
        return SettingsError::kCantWrite;
    };
    const QString folder = QFileInfo(file_).absolutePath();
    if (!makePrivateFolder(folder))
        return fail(QStringLiteral("Cannot create the folder %1").arg(folder));
    // The lock file QSettings takes for the same file.
    QLockFile lock(file_ + QStringLiteral(".lock"));
    // The lock stays held until flush() returns, covering the read, the merge and the write.
    // Released any earlier, another program's write could fall in between and be lost.
    if (!lock.tryLock(kLockWaitMs)) {
        switch (lock.error()) {
        case QLockFile::LockFailedError:
            return fail(QStringLiteral("Cannot write %1: another program is writing it").arg(file_));
        case QLockFile::PermissionError:
            return fail(QStringLiteral("Cannot write %1: Permission denied (its lock file cannot be made)").arg(file_));
        default:
            return fail(QStringLiteral("Cannot write %1: its lock file cannot be made").arg(file_));
        }
    }

    // What another program wrote since this key read the file stays.
    QByteArray bytes;
    QString error;
    // Going on after a failed read would merge into an empty map and throw away every setting not
    // pending here.
    if (!readSettingsFile(file_, &bytes, &error))
        return fail(error);
    IniSettingsMap merged = parseIniSettings(bytes);
    // Pending changes win over the file, key by key. If the file now holds A=1 and B=2 and this
    // key set A=5, the result is A=5 and B=2.
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        if (it.value())
            merged.insert(it.key(), *it.value());
        else
            merged.remove(it.key());
    }
    // The settings name the user's folders, files and recovery copies.
    if (!writePrivateFileAtomically(file_, serialiseIniSettings(merged), &error))
        return fail(error);
    // Reached only after a successful write. values_ now also shows what other programs had
    // written, and pending_ is emptied so that a later flush does not replay old changes over
    // newer ones.
    values_ = std::move(merged);
    pending_.clear();
    return SettingsError::kOk;
}

} // namespace platform
