#pragma once

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

// One input of the settings reader: the bytes as the settings file of a
// product (under $XDG_CONFIG_HOME, which the caller points at a private
// folder), opened and walked as the program reads its keys: every value of
// every subkey, with its raw bytes.  A damaged value reads as missing, so
// what this target finds are crashes, hangs and sanitizer reports; it
// returns false only when a value reads differently the second time.
// valuesRead, when given, counts what was read.
inline bool FuzzSettingsOnce(const std::uint8_t* data, std::size_t size, int* valuesRead = nullptr)
{
    static int serial = 0;
    // A new product each time: the settings layer may keep a file it read.
    const QString subkey = QStringLiteral("Software\\FuzzMaker\\Product%1").arg(++serial);
    const QString path = platform::settingsFileFor(platform::SettingsRoot::CurrentUser, subkey);
    if (path.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    bool consistent = true;
    std::function<void(const platform::SettingsKey&, int)> walk = [&](const platform::SettingsKey& key, int depth) {
        for (const QString& name : key.valueNames()) {
            const std::optional<platform::SettingsValue> v = key.value(name);
            const std::optional<platform::SettingsValue> again = key.value(name);
            if (v.has_value() != again.has_value() || (v && !(*v == *again)))
                consistent = false;
            if (v) {
                (void)v->rawBytes();
                if (valuesRead)
                    ++*valuesRead;
            }
        }
        if (depth >= 8)
            return;
        int children = 0;
        for (const QString& sub : key.subKeys()) {
            if (++children > 64)
                break;
            if (auto child = key.openChild(sub, false))
                walk(*child, depth + 1);
        }
    };
    if (auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, subkey, false))
        walk(*key, 0);
    QFile::remove(path);
    return consistent;
}
