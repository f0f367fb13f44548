#pragma once

#include "platform/SettingsStore.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

using platform::SettingsRoot;
constexpr SettingsRoot HKEY_CURRENT_USER = SettingsRoot::CurrentUser;
constexpr SettingsRoot HKEY_LOCAL_MACHINE = SettingsRoot::LocalMachine;

// The program's one way into its settings: a read key and a write key on one
// subkey (one handle when the key can be written).  Writes reach the file
// when the pair is closed.  Results are 0 or a platform::SettingsError code.
class DualRegistryKey {
public:
    DualRegistryKey() = default;
    ~DualRegistryKey();
    DualRegistryKey(const DualRegistryKey&) = delete;
    DualRegistryKey& operator=(const DualRegistryKey&) = delete;

    // Creates or opens the subkey for writing; failing that, read-only.
    void Open(SettingsRoot root, const QString& subkey);
    void OpenSubKey(const DualRegistryKey& parent, const QString& subkey);
    // Replaces the read key only; leaves the pair unchanged on failure.
    long OpenReadOnly(SettingsRoot root, const QString& subkey);
    // Writes what was set and closes both keys; the write's result.
    long Close();

    bool HasReadKey() const { return readKey() != nullptr; }
    bool HasWriteKey() const { return writeKey_ != nullptr; }
    QString SubKey() const { return subkey_; }

    // The value's bytes (a DWORD as 4 little-endian bytes, a string as
    // UTF-16 with its terminator).  With no buffer, only the size is told.
    long QueryValue(const QString& name, QByteArray* data, qint64* size = nullptr) const;
    std::optional<platform::SettingsValue> Query(const QString& name) const;
    // The stored text, always whole; a number as its decimal digits; nothing
    // when missing, binary or a list.
    std::optional<QString> QueryString(const QString& name) const;
    // A value of at most 4 bytes as a number; otherwise the default.
    std::uint32_t QueryDword(const QString& name, std::uint32_t defaultValue) const;
    std::optional<std::uint32_t> QueryDword(const QString& name) const;
    long QueryMultiString(const QString& name, QStringList* list) const;
    long EnumSubKeys(QStringList* names) const;

    long SetValue(const QString& name, const platform::SettingsValue& value);
    long SetDword(const QString& name, std::uint32_t value);
    long SetString(const QString& name, const QString& value);
    long SetBinary(const QString& name, const QByteArray& data);
    long SetMultiString(const QString& name, const QStringList& list);
    long DeleteValue(const QString& name);

private:
    const platform::SettingsKey* readKey() const { return readKey_ ? readKey_.get() : writeKey_.get(); }
    void Reset();

    std::unique_ptr<platform::SettingsKey> writeKey_;
    std::unique_ptr<platform::SettingsKey> readKey_;   // only when it differs from the write key
    QString subkey_;
};
