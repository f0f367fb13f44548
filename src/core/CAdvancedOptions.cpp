/*
 * Moves the folder, auto-save, playback and graphics settings between memory and the settings
 * store. Load fills the members, limits the auto-save interval and then matches the graphics
 * choice with the devices that the installed query reports. The auto-save file name and the exit
 * flag have setters of their own that write at once, and Save leaves both out. The query is shared
 * by all instances and has to be installed before Load or SetDefaults for hardware to be found.
 */
#include "core/CAdvancedOptions.h"

#include "core/CGenericOptions.h"
#include "core/FileHelpers.h"
#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <mutex>

namespace {

std::mutex g_queryMutex; // guards g_query
CAdvancedOptions::HardwareQuery g_query;

QString productFolder()
{
    // The local application-data folder's place on Linux.
    return platform::dataFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora");
}

// The folders the file dialogs start in hold the user's own projects and
// zips, so they start in the program's documents folder: the temp folder is
// for the program's throw-away files, and work saved there is lost to its
// owner. A stored temp folder is what older versions wrote without asking,
// not a choice, so it is taken as no choice at all.
QString userFolder(const QString& stored)
{
    const QString documents = GetDefaultDocumentsFolder();
    // Both paths are cleaned first, so a trailing slash or a ".." part does not hide a match with
    // the temp folder.
    const bool chosen = !stored.isEmpty()
                     && QDir::cleanPath(stored) != QDir::cleanPath(CAdvancedOptions::GetDefaultTempFolder());
    return FolderOrFallback(chosen ? stored : documents, documents);
}

} // namespace

void CAdvancedOptions::SetHardwareQuery(HardwareQuery query)
{
    std::lock_guard<std::mutex> lock(g_queryMutex);
    g_query = std::move(query);
}

bool CAdvancedOptions::QueryHardware(QList<HardwareDeviceInfo>* devices)
{
    // The query is copied under the lock and run after its release, so a slow query blocks nobody
    // and one that calls SetHardwareQuery does not deadlock.
    HardwareQuery query;
    {
        std::lock_guard<std::mutex> lock(g_queryMutex);
        query = g_query;
    }
    return query && query(devices);
}

QString CAdvancedOptions::GetDefaultTempFolder()
{
    return productFolder() + QStringLiteral("/Temp");
}

QString CAdvancedOptions::GetDefaultAutoSaveFolder()
{
    return productFolder() + QStringLiteral("/Auto-Save");
}

QString CAdvancedOptions::GetDefaultImportMediaFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? platform::homeFolder() : desktop;
}

void CAdvancedOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    // With the limits below, a stored 0 becomes 1 and 500 becomes 60; a value too large for int
    // turns negative here and ends as 1.
    autoSaveInterval = int(key.QueryDword(QStringLiteral("AutoSaveInterval"), 2));
    // The auto-save timer multiplies this by a minute; keep it to the page's range.
    autoSaveInterval = std::clamp(autoSaveInterval, 1, 60);
    autoSaveEnable = int(key.QueryDword(QStringLiteral("AutoSaveEnable"), 1));
    exitUnexpected = int(key.QueryDword(QStringLiteral("ExitUnexpected"), 0));
    openWithZoomToFit = int(key.QueryDword(QStringLiteral("OpenWithZoomToFit"), 1));
    playbackQuality = int(key.QueryDword(QStringLiteral("PlaybackQuality"), 1));

    const auto text = [&](const char* name, const QString& fallback) {
        return key.QueryString(QString::fromLatin1(name)).value_or(fallback);
    };
    autoSaveFolder = FolderOrFallback(text("AutoSaveFolder", GetDefaultAutoSaveFolder()), GetDefaultAutoSaveFolder());
    autoSaveFile = text("AutoSaveFile", autoSaveFile);
    const QString temp = GetDefaultTempFolder();
    tempFolder = FolderOrFallback(text("TempFolder", temp), temp);
    oldProjectCodePage = text("OldProjectCodePage", QStringLiteral("WINDOWS-1252"));
    // The empty fallback lets userFolder see that nothing is stored and use the documents folder.
    openFolder = userFolder(text("OpenFolder", QString()));
    saveFolder = userFolder(text("SaveFolder", QString()));
    exportFolder = userFolder(text("ExportFolder", QString()));
    const QString import = GetDefaultImportMediaFolder();
    importMediaFolder = FolderOrFallback(text("ImportMediaFolder", import), import);

    useGpu = int(key.QueryDword(QStringLiteral("UseGPU"), 1));
    gpuType = int(key.QueryDword(QStringLiteral("GPUType"), 0));
    key.Close();

    QList<HardwareDeviceInfo> devices;
    hardwareAvailable = QueryHardware(&devices) ? 1 : 0;
    if (hardwareAvailable) {
        // The order 2, 3, 1 decides both the order of the list and the fallback below: devices of
        // kinds 1 and 3 are listed as 3, 1. Other kinds are left out.
        for (int kind : {2, 3, 1}) {
            for (const HardwareDeviceInfo& d : devices) {
                if (d.kind != kind)
                    continue;
                // A name is listed once, compared without case, under the first kind that brings
                // it. gpuDevices is not emptied beforehand, so this check also keeps a second Load
                // from listing a device twice.
                const bool listed = std::any_of(gpuDevices.begin(), gpuDevices.end(), [&](const GpuDeviceItem& g) {
                    return g.name.compare(d.name, Qt::CaseInsensitive) == 0;
                });
                if (!listed)
                    gpuDevices.append({d.kind, d.name});
            }
        }
        // The stored choice is a kind, not a single device. A kind that no listed device has, such
        // as the default 0, gives way to that of the first entry: with kinds 1 and 3 present, 0
        // becomes 3.
        const bool known = std::any_of(gpuDevices.begin(), gpuDevices.end(),
                                       [&](const GpuDeviceItem& g) { return g.kind == gpuType; });
        if (!gpuDevices.isEmpty() && !known)
            gpuType = gpuDevices.front().kind;
    } else {
        useGpu = 0;
    }
}

bool CAdvancedOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    // The results are or-ed together, so one failed write does not stop the others, yet a single
    // non-zero result makes Save report failure.
    long failed = 0;
    failed |= key.SetString(QStringLiteral("TempFolder"), tempFolder);
    failed |= key.SetString(QStringLiteral("OpenFolder"), openFolder);
    failed |= key.SetString(QStringLiteral("SaveFolder"), saveFolder);
    failed |= key.SetString(QStringLiteral("ExportFolder"), exportFolder);
    failed |= key.SetString(QStringLiteral("ImportMediaFolder"), importMediaFolder);
    failed |= key.SetString(QStringLiteral("AutoSaveFolder"), autoSaveFolder);
    failed |= key.SetDword(QStringLiteral("UseGPU"), std::uint32_t(useGpu));
    failed |= key.SetDword(QStringLiteral("GPUType"), std::uint32_t(gpuType));
    failed |= key.SetDword(QStringLiteral("AutoSaveEnable"), std::uint32_t(autoSaveEnable));
    failed |= key.SetDword(QStringLiteral("AutoSaveInterval"), std::uint32_t(autoSaveInterval));
    failed |= key.SetDword(QStringLiteral("OpenWithZoomToFit"), std::uint32_t(openWithZoomToFit));
    failed |= key.SetDword(QStringLiteral("PlaybackQuality"), std::uint32_t(playbackQuality));
    failed |= key.Close();
    return failed == 0;
}

// Resets members only; nothing reaches the store until Save. autoSaveFile and exitUnexpected
// describe the running session, not a preference, and stay as they are.
void CAdvancedOptions::SetDefaults()
{
    const QString temp = GetDefaultTempFolder();
    tempFolder = temp;
    openFolder = saveFolder = exportFolder = userFolder(QString());
    importMediaFolder = GetDefaultImportMediaFolder();
    useGpu = 1;
    gpuType = 0;
    autoSaveEnable = 1;
    openWithZoomToFit = 1;
    autoSaveInterval = 2;
    playbackQuality = 1;
    QList<HardwareDeviceInfo> devices;
    hardwareAvailable = QueryHardware(&devices) ? 1 : 0;
    if (!hardwareAvailable)
        useGpu = 0;
}

bool CAdvancedOptions::SetAutoSaveFile(const QString& path)
{
    // The member takes the new path even when storing it fails; the result speaks for the store
    // alone.
    autoSaveFile = path;
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = key.SetString(QStringLiteral("AutoSaveFile"), path);
    failed |= key.Close();
    return failed == 0;
}

QString CAdvancedOptions::StoredAutoSaveFile() const
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    // The member is not updated; it only serves as the answer when nothing is stored.
    const QString stored = key.QueryString(QStringLiteral("AutoSaveFile")).value_or(autoSaveFile);
    key.Close();
    return stored;
}

// Works like SetAutoSaveFile, so the flag is in the store even if the program ends without a Save.
bool CAdvancedOptions::SetExitUnexpected(int flag)
{
    exitUnexpected = flag;
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = key.SetDword(QStringLiteral("ExitUnexpected"), std::uint32_t(flag));
    failed |= key.Close();
    return failed == 0;
}
