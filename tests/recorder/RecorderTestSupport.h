#pragma once

#include "common/TempDir.h"
#include "core/CDpiHelper.h"
#include "core/DualRegistryKey.h"
#include "recorder/COptions.h"

#include <QDir>
#include <functional>

// A private home with the recorder's settings in it, fake volumes (one
// writable folder) and no hardware.
class RecorderFixture {
public:
    RecorderFixture()
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        QDir().mkpath(volumeRoot());
    }
    ~RecorderFixture() { CDpiHelper::SetDpiForTesting(96, 96); }

    QString volumeRoot() const { return home.file(QStringLiteral("volume")); }

    recorder::RecorderServices services() const
    {
        recorder::RecorderServices s;
        const QString root = volumeRoot();
        s.listVolumes = [root] { return std::vector<recorder::RecorderVolume>{{root, 1000, false, 3}}; };
        s.queryHardware = [](std::vector<KerboVE::HardwareDeviceInfo>*) { return false; };
        s.skinFolder = home.file(QStringLiteral("skin/"));
        s.documentsFolder = home.file(QStringLiteral("Documents"));
        s.cacheFolder = home.file(QStringLiteral("cache"));
        return s;
    }

    // Writes values into the recorder's key before a store reads them.
    void store(const std::function<void(DualRegistryKey&)>& write) const
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, recorder::kRecorderSubKey);
        write(key);
        key.Close();
    }
    std::optional<platform::SettingsValue> stored(const char* suffix) const
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, recorder::kRecorderSubKey);
        return key.Query(recorder::RecorderValueName(suffix));
    }

    TempHome home;
};

inline KerboVE::HardwareDeviceInfo HardwareDevice(int kind, const char16_t* name)
{
    KerboVE::HardwareDeviceInfo d;
    d.kind = kind;
    for (int i = 0; name[i] && i < 259; ++i)
        d.name[i] = name[i];
    return d;
}
