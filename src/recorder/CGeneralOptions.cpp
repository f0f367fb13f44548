#include "recorder/CGeneralOptions.h"

#include "core/FileHelpers.h"
#include "platform/DriveList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace recorder {

bool IsSystemVolume(const QString& root)
{
    // Only root can make a folder there, and a recording's temporary files
    // have no place in them: the user's cache folder is used instead.
    const QString clean = QDir::cleanPath(root);
    if (clean == QLatin1String("/"))
        return true;
    for (const char* system : {"/boot", "/usr", "/var", "/opt", "/etc", "/srv", "/sys", "/proc", "/dev", "/run",
                               "/snap"}) {
        const QString s = QString::fromLatin1(system);
        if (clean == s || clean.startsWith(s + u'/'))
            return !clean.startsWith(QLatin1String("/run/media/"));
    }
    return false;
}

namespace {

// One volume that may hold the temporary folder: all mount points of one
// file system count once, in the place of the first of them (or of the
// user's cache folder, where one of them holds it).
struct TempCandidate {
    QString device;
    QString folder;
    std::uint64_t freeBytes = 0;
    bool holdsCache = false;
};

bool folderCanBeMade(const QString& root)
{
    QDir dir(root);
    const QString test = QStringLiteral("Test_%1").arg(QDateTime::currentMSecsSinceEpoch());
    if (!dir.mkdir(test))
        return false;
    dir.rmdir(test);
    return true;
}

} // namespace

QString DefaultTempFolder(const RecorderServices& services)
{
    const QString cacheTemp = QDir(services.cacheFolder).filePath(QStringLiteral("Kerbo Systems/Pixalto Velmora Video Recorder"));
    const std::vector<RecorderVolume> volumes = services.listVolumes ? services.listVolumes() : std::vector<RecorderVolume>{};
    const QString cache = QDir::cleanPath(services.cacheFolder);
    std::vector<TempCandidate> candidates;
    for (const RecorderVolume& v : volumes) {
        if (v.readOnly || v.driveType != platform::DriveFixed || v.root.isEmpty() || IsSystemVolume(v.root))
            continue;
        // The volume of the user's cache folder ("/home") gets the folder
        // there, in its place, not at the volume's root.
        const QString clean = QDir::cleanPath(v.root);
        const bool holdsCache = !cache.isEmpty() && cache.startsWith(clean.endsWith(u'/') ? clean : clean + u'/');
        auto same = std::find_if(candidates.begin(), candidates.end(), [&v](const TempCandidate& c) {
            return !v.device.isEmpty() && c.device == v.device;
        });
        if (same != candidates.end()) {
            same->freeBytes = std::max(same->freeBytes, v.freeBytes);
            if (holdsCache && !same->holdsCache) {
                same->folder = cacheTemp;
                same->holdsCache = true;
            }
            continue;
        }
        // The volume counts only where a folder can really be made.
        if (!holdsCache && !folderCanBeMade(v.root))
            continue;
        candidates.push_back({v.device, holdsCache ? cacheTemp : QDir(v.root).filePath(QStringLiteral("PixaltoVelmoraVideoRecorderTemp")),
                              v.freeBytes, holdsCache});
    }
    // Equal free space keeps the cache folder, then the first volume, so
    // the choice does not change from one start to the next.
    const TempCandidate* best = nullptr;
    for (const TempCandidate& c : candidates)
        if (!best || c.freeBytes > best->freeBytes || (c.freeBytes == best->freeBytes && c.holdsCache && !best->holdsCache))
            best = &c;
    return best ? best->folder : cacheTemp;
}

QString DefaultOutputFolder(const RecorderServices& services)
{
    return services.documentsFolder + QStringLiteral("/Kerbo Systems/Pixalto Velmora");
}

std::vector<GpuDeviceItem> OrderGpuDevices(const std::vector<KerboVE::HardwareDeviceInfo>& devices)
{
    std::vector<GpuDeviceItem> list;
    for (int kind : {2, 3, 1}) {
        for (const KerboVE::HardwareDeviceInfo& d : devices) {
            if (d.kind != kind)
                continue;
            int n = 0;
            while (n < int(std::size(d.name)) && d.name[n] != u'\0')
                ++n;
            const QString name(reinterpret_cast<const QChar*>(d.name), n);
            bool known = false;
            for (const GpuDeviceItem& e : list)
                known = known || e.name.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                list.push_back({kind, name});
        }
    }
    return list;
}

CGeneralOptions::CGeneralOptions(QString subkey, std::shared_ptr<const RecorderServices> services)
    : COptionsGroup(std::move(subkey)), services_(std::move(services))
{
    Load();
}

void CGeneralOptions::Assign(const COptionsTemplate& other)
{
    const auto* same = dynamic_cast<const CGeneralOptions*>(&other);
    if (!same)
        return;
    std::vector<GpuDeviceItem> detected = std::move(gpuList_);
    *this = *same;
    gpuList_ = std::move(detected);
}

QString CGeneralOptions::checkedFolder(const QString& folder, bool temp) const
{
    if (!folder.isEmpty() && CreateDirectoryRecursive(folder))
        return folder;
    const QString fallback = temp ? DefaultTempFolder(*services_) : DefaultOutputFolder(*services_);
    CreateDirectoryRecursive(fallback);
    return fallback;
}

QString CGeneralOptions::GetOutputFolder()
{
    outputFolder_ = checkedFolder(outputFolder_, false);
    return outputFolder_;
}

QString CGeneralOptions::GetTempFolder()
{
    tempFolder_ = checkedFolder(tempFolder_, true);
    return tempFolder_;
}

void CGeneralOptions::exchange(RecorderValueIo& io)
{
    io.value("TempFolder", tempFolder_);
    io.value("OutputFolder", outputFolder_);
    io.value("Screensaver", screensaver_, 1);
    io.value("Prompt", prompt_, 1);
    io.value("UseGPU", useGpu_, 1);
    io.value("GPUType", gpuType_, 0);
}

void CGeneralOptions::Load()
{
    RecorderValueIo io(*this);
    exchange(io);
    io.key.Close();
    // An empty stored folder is its default, checked like any other.
    tempFolder_ = checkedFolder(tempFolder_, true);
    outputFolder_ = checkedFolder(outputFolder_, false);
}

bool CGeneralOptions::Save()
{
    RecorderValueIo io(*this, true);
    exchange(io);
    return io.close();
}

void CGeneralOptions::PublishGpuDetection(bool found, std::vector<GpuDeviceItem> list)
{
    if (!found) {
        useGpu_ = 0;
        return;
    }
    gpuList_ = std::move(list);
    if (gpuList_.empty())
        return;
    for (const GpuDeviceItem& e : gpuList_)
        if (e.kind == gpuType_)
            return;
    gpuType_ = gpuList_.front().kind;
}

} // namespace recorder
