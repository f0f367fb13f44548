#pragma once

#include "core/COptions.h"

#include <QList>
#include <functional>

struct GpuDeviceItem {
    int kind = 0;
    QString name;
};

// A hardware video device as the video engine reports it.
struct HardwareDeviceInfo {
    int kind = 0;
    QString name;
};

// Folders, auto-save, crash recovery, hardware acceleration and preview
// quality.
class CAdvancedOptions : public COptionsGroup<CAdvancedOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Advanced;

    // The engine's hardware-device query: true and the devices when
    // acceleration is available.  Installed by the application; without it
    // no hardware is reported.
    using HardwareQuery = std::function<bool(QList<HardwareDeviceInfo>* devices)>;
    static void SetHardwareQuery(HardwareQuery query);

    explicit CAdvancedOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    void SetDefaults() override;

    // Written at once, not with the next save.
    bool SetAutoSaveFile(const QString& path);
    bool SetExitUnexpected(int flag);
    // The copy name as stored now: another editor of the user may have
    // named its own since this one read the settings.
    QString StoredAutoSaveFile() const;

    static QString GetDefaultTempFolder();
    static QString GetDefaultAutoSaveFolder();
    static QString GetDefaultImportMediaFolder();

    QString tempFolder;
    // The code page of the 8-bit texts in projects of the oldest generation
    // (an iconv name); read only, never written.
    QString oldProjectCodePage = QStringLiteral("WINDOWS-1252");
    QString saveFolder;
    QString openFolder;
    QString exportFolder;
    QString importMediaFolder;
    int useGpu = 1;
    int hardwareAvailable = 0;     // memory only
    int autoSaveEnable = 1;
    int exitUnexpected = 0;
    int openWithZoomToFit = 1;
    int playbackQuality = 1;       // an id of the preview proxy table
    int autoSaveInterval = 2;      // minutes, 1 to 60
    QString autoSaveFolder;
    QString autoSaveFile;
    QList<GpuDeviceItem> gpuDevices; // memory only
    int gpuType = 0;

    // Runs the installed query; false without one.  The options page runs
    // it again at OK so that a device gone since start-up is not stored.
    static bool QueryHardware(QList<HardwareDeviceInfo>* devices);
};
