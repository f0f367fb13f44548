#pragma once

#include "platform/IniSettingsFile.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// Result codes of the settings store; the numbers are those the option
// groups and their callers compare with.
namespace SettingsError {
constexpr long kOk = 0;
constexpr long kNotFound = 2;
constexpr long kAccessDenied = 5;
constexpr long kMoreData = 234;
constexpr long kCantWrite = 1013;
} // namespace SettingsError

enum class SettingsType { Dword, String, Binary, StringList };

// One typed value.  Byte views follow the classic layout: a DWORD is four
// little-endian bytes, a string UTF-16LE with its terminating NUL.
struct SettingsValue {
    SettingsType type = SettingsType::String;
    std::uint32_t dword = 0;
    QString text;          // String
    QByteArray bytes;      // Binary
    QStringList list;      // StringList (entries are never empty)

    static SettingsValue fromDword(std::uint32_t v);
    static SettingsValue fromString(const QString& s);
    static SettingsValue fromBinary(const QByteArray& b);
    static SettingsValue fromList(const QStringList& l);

    QByteArray rawBytes() const;
    bool operator==(const SettingsValue& other) const;
};

enum class SettingsRoot { CurrentUser, LocalMachine };

// An open key: a group in one INI file per product.  "Software\Maker\Product"
// (either separator) selects $XDG_CONFIG_HOME/Maker/Product.ini; deeper
// components are groups inside it.  Writes are kept until flush(), which
// re-reads the file under its lock (the lock file QSettings uses, so a
// program writing through QSettings waits too), merges them in and replaces
// the file through the atomic writer: two programs writing the same file
// keep each other's values, and a failed write leaves the old file whole.
// A key sees what other keys flushed before it was opened.
class SettingsKey {
public:
    ~SettingsKey();
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    // Opens the key; with forWrite, null when it cannot be written.  The
    // machine root is never writable.  Null when the path is unusable.
    static std::unique_ptr<SettingsKey> open(SettingsRoot root, const QString& subkey, bool forWrite);
    std::unique_ptr<SettingsKey> openChild(const QString& subkey, bool forWrite) const;

    bool isWritable() const { return writable_; }
    QString filePath() const;
    QString groupPath() const { return group_; }

    std::optional<SettingsValue> value(const QString& name) const;
    long setValue(const QString& name, const SettingsValue& value);
    long deleteValue(const QString& name);
    // A child key's values written or removed with this key's own, so that
    // one flush commits a whole tree of keys.
    long setChildValue(const QString& child, const QString& name, const SettingsValue& value);
    long deleteChild(const QString& child);
    QStringList subKeys() const;
    QStringList valueNames() const;

    // Writes what was set; kOk or kCantWrite (and traces why).  After a
    // failure the changes stay pending, so a later flush may still write them.
    long flush();
    // Why the last flush failed; empty after a success.
    QString lastError() const { return lastError_; }

private:
    SettingsKey(SettingsRoot root, QString file, QString group, bool writable);

    QString fullKey(const QString& storedName) const;
    QStringList children(bool groups) const;

    SettingsRoot root_;
    QString file_;
    QString group_;
    bool writable_;
    IniSettingsMap values_;                           // the file as last read or written, with what is pending
    QMap<QString, std::optional<QString>> pending_;   // by full key: the stored text, or nothing when deleted
    QString lastError_;
};

// The file that holds a subkey, or empty when the path is unusable.
QString settingsFileFor(SettingsRoot root, const QString& subkey, QString* group = nullptr);

} // namespace platform
