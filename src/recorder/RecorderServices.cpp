/*
 * Supplies the real system's answers for whatever a caller leaves empty in RecorderServices:
 * mounted volumes, encoder query and folders. CompleteServices fills the gaps and freezes the
 * result behind a shared pointer to const, so its holders share one unchanging set.
 */
#include "recorder/RecorderServices.h"

#include "core/AppPaths.h"
#include "core/CDpiHelper.h"
#include "engine/IKerboVideoEngine.h"
#include "platform/DriveList.h"
#include "platform/Folders.h"

#include <QFile>
#include <QStorageInfo>

#include <sys/stat.h>

namespace recorder {

namespace {

// What one file system's mount points share: the block device they come
// from, or for a file system of no device (tmpfs, overlay, whose "device"
// names only the kind) the id the kernel gives the mounted file system.
QString volumeIdentity(const QStorageInfo& s)
{
    const QString device = QString::fromLocal8Bit(s.device());
    // Two mount points of /dev/sda2 both yield that name and so compare as one volume.
    if (device.startsWith(QLatin1String("/dev/")))
        return device;
    struct stat st {};
    // When the mount point cannot be examined the identity stays empty, meaning unknown; two empty
    // identities say nothing about being the same volume.
    if (::stat(QFile::encodeName(s.rootPath()).constData(), &st) != 0)
        return {};
    return QStringLiteral("st_dev:%1").arg(quint64(st.st_dev));
}

} // namespace

std::vector<RecorderVolume> ListSystemVolumes()
{
    platform::DriveList classifier;
    std::vector<RecorderVolume> volumes;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        RecorderVolume v;
        v.root = s.rootPath();
        // Qt reports -1 when the free space is unknown; without the clamp the unsigned cast would
        // turn that into an enormous amount.
        v.freeBytes = std::uint64_t(std::max<qint64>(0, s.bytesAvailable()));
        v.readOnly = s.isReadOnly();
        v.device = volumeIdentity(s);
        v.driveType = classifier.TypeOf(
            {s.rootPath(), QString::fromLocal8Bit(s.device()), QString::fromLatin1(s.fileSystemType())});
        volumes.push_back(v);
    }
    return volumes;
}

bool QueryEngineHardware(std::vector<KerboVE::HardwareDeviceInfo>* devices)
{
    KerboVE::IKerboVideoEngine* engine = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder);
    // Having no engine counts as having no hardware, and the list is then left untouched.
    return engine != nullptr && engine->GetHardwareDevices(devices);
}

std::shared_ptr<const RecorderServices> CompleteServices(RecorderServices s)
{
    if (!s.listVolumes)
        s.listVolumes = ListSystemVolumes;
    if (!s.queryHardware)
        s.queryHardware = QueryEngineHardware;
    // The percentage is put into the literal before the folder is joined on, so a % sign in the
    // theme folder is left alone. A class of 150 gives a path ending in /Dark/150/.
    if (s.skinFolder.isEmpty())
        s.skinFolder = AppPaths::ThemeFolder() + QStringLiteral("/Dark/%1/").arg(CDpiHelper::GetDpiClassPercent());
    if (s.documentsFolder.isEmpty()) {
        s.documentsFolder = platform::documentsFolder();
        // The home folder stands in only when the system names no documents folder.
        if (s.documentsFolder.isEmpty())
            s.documentsFolder = platform::homeFolder();
    }
    if (s.cacheFolder.isEmpty())
        s.cacheFolder = platform::cacheFolder();
    return std::make_shared<const RecorderServices>(std::move(s));
}

} // namespace recorder
