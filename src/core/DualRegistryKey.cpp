/*
 * Reads and writes one settings subkey through up to two handles. Open and OpenSubKey try for a
 * writable handle and fall back to a read-only one. Queries go through readKey(), which prefers
 * the separate read handle, while changes need the write handle and fail with kCantWrite without
 * it. Close flushes the write handle and empties the object, and the destructor does the same.
 */
#include "core/DualRegistryKey.h"

#include <QtEndian>

using platform::SettingsError::kCantWrite;
using platform::SettingsError::kNotFound;
using platform::SettingsError::kOk;
using platform::SettingsType;
using platform::SettingsValue;

DualRegistryKey::~DualRegistryKey()
{
    Close();
}

void DualRegistryKey::Reset()
{
    writeKey_.reset();
    readKey_.reset();
    subkey_.clear();
}

void DualRegistryKey::Open(SettingsRoot root, const QString& subkey)
{
    // Flushes what was set on the key held before; the result of that flush is dropped here.
    Close();
    subkey_ = subkey;
    writeKey_ = platform::SettingsKey::open(root, subkey, true);
    // Opened only when writing is refused; otherwise readKey() falls back to the write handle.
    if (!writeKey_)
        readKey_ = platform::SettingsKey::open(root, subkey, false);
}

void DualRegistryKey::OpenSubKey(const DualRegistryKey& parent, const QString& subkey)
{
    // The parent must be another object, because this one is emptied before the parent is used.
    Close();
    subkey_ = subkey;
    if (parent.writeKey_)
        writeKey_ = parent.writeKey_->openChild(subkey, true);
    if (!writeKey_ && parent.readKey())
        readKey_ = parent.readKey()->openChild(subkey, false);
}

long DualRegistryKey::OpenReadOnly(SettingsRoot root, const QString& subkey)
{
    // Opened into a local first, so a failure leaves the present handles alone. Afterwards queries
    // read this key while changes still go to the write handle.
    auto key = platform::SettingsKey::open(root, subkey, false);
    if (!key)
        return kNotFound;
    readKey_ = std::move(key);
    return kOk;
}

long DualRegistryKey::Close()
{
    long result = kOk;
    if (writeKey_)
        result = writeKey_->flush();
    // The handles go even when the flush failed, so the returned code is the only sign of it.
    Reset();
    return result;
}

std::optional<SettingsValue> DualRegistryKey::Query(const QString& name) const
{
    const platform::SettingsKey* key = readKey();
    if (!key)
        return std::nullopt;
    return key->value(name);
}

long DualRegistryKey::QueryValue(const QString& name, QByteArray* data, qint64* size) const
{
    const auto value = Query(name);
    if (!value)
        return kNotFound;
    const QByteArray bytes = value->rawBytes();
    if (size)
        *size = bytes.size();
    if (data)
        *data = bytes;
    return kOk;
}

std::optional<QString> DualRegistryKey::QueryString(const QString& name) const
{
    const auto value = Query(name);
    if (!value)
        return std::nullopt;
    switch (value->type) {
    case SettingsType::String:
        return value->text;
    case SettingsType::Dword:
        // A number written where text is read (an older build, a hand edit)
        // still reads as its decimal digits, whatever the locale.
        return QString::number(value->dword);
    // Nothing, rather than an empty string, lets callers tell a value without text from one stored
    // empty.
    default:
        return std::nullopt;
    }
}

std::uint32_t DualRegistryKey::QueryDword(const QString& name, std::uint32_t defaultValue) const
{
    return QueryDword(name).value_or(defaultValue);
}

std::optional<std::uint32_t> DualRegistryKey::QueryDword(const QString& name) const
{
    const auto value = Query(name);
    if (!value)
        return std::nullopt;
    if (value->type == SettingsType::Dword)
        return value->dword;
    // Another kind of value is read as its bytes when they fit a DWORD.
    const QByteArray bytes = value->rawBytes();
    if (bytes.size() > 4)
        return std::nullopt;
    // Missing high bytes count as zero: the two bytes 34 12 read as 0x1234. A value with no bytes
    // reads as 0.
    unsigned char buffer[4] = {0, 0, 0, 0};
    std::copy(bytes.begin(), bytes.end(), buffer);
    return qFromLittleEndian<quint32>(buffer);
}

long DualRegistryKey::QueryMultiString(const QString& name, QStringList* list) const
{
    // Cleared before the lookup, so a missing value never leaves old entries behind.
    if (list)
        list->clear();
    const auto value = Query(name);
    if (!value)
        return kNotFound;
    if (list) {
        // A plain string reads as a list of one and an empty string as an empty list. Other types
        // also give an empty list, still with kOk.
        if (value->type == SettingsType::StringList)
            *list = value->list;
        else if (value->type == SettingsType::String && !value->text.isEmpty())
            *list = QStringList{value->text};
    }
    return kOk;
}

long DualRegistryKey::EnumSubKeys(QStringList* names) const
{
    // Appends to what the caller's list already holds. Without an open key nothing is added and
    // the result is still kOk.
    if (names && readKey())
        *names += readKey()->subKeys();
    return kOk;
}

long DualRegistryKey::SetValue(const QString& name, const SettingsValue& value)
{
    // The typed setters below all pass through here, so this one check covers them.
    if (!writeKey_)
        return kCantWrite;
    return writeKey_->setValue(name, value);
}

long DualRegistryKey::SetDword(const QString& name, std::uint32_t value)
{
    return SetValue(name, SettingsValue::fromDword(value));
}

long DualRegistryKey::SetString(const QString& name, const QString& value)
{
    return SetValue(name, SettingsValue::fromString(value));
}

long DualRegistryKey::SetBinary(const QString& name, const QByteArray& data)
{
    return SetValue(name, SettingsValue::fromBinary(data));
}

long DualRegistryKey::SetMultiString(const QString& name, const QStringList& list)
{
    return SetValue(name, SettingsValue::fromList(list));
}

long DualRegistryKey::DeleteValue(const QString& name)
{
    if (!writeKey_)
        return kCantWrite;
    return writeKey_->deleteValue(name);
}
