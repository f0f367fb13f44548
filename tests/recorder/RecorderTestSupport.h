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

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

// Saves what a test painted where a person can look at it.
inline void SaveArtifact(const QImage& image, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/recorder");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

inline void ClickWidget(QWidget* w)
{
    const QPoint c = w->rect().center();
    SendMouse(w, QEvent::MouseButtonPress, c);
    SendMouse(w, QEvent::MouseButtonRelease, c);
    QCoreApplication::processEvents();
}

inline QColor ColourOf(unsigned colorref)
{
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}
