/*
 * Sorts mounted volumes into drive kinds and answers which kind of drive a path lies on. Refresh
 * rebuilds the list, with TypeOf judging each volume by its file system first and then by what
 * sysfs says of its disk. The queries read that list and do not look at the system's mounts again,
 * so they are as fresh as the last Refresh.
 */
#include "platform/DriveList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace platform {

namespace {

QString readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Sysfs values end in a newline, which trimming removes: "1\n" compares as "1". An unreadable
    // file gives an empty string.
    return QString::fromLatin1(f.read(64)).trimmed();
}

bool isNetworkFs(const QString& fs)
{
    static const char* const kinds[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p",
                                        "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.rclone"};
    for (const char* k : kinds)
        if (fs == QLatin1String(k))
            return true;
    // User-space file systems are mostly remote ones (sshfs, rclone, gvfs).
    return fs.startsWith(QLatin1String("fuse."));
}

// Whether `root` is `path` or a folder above it.
bool contains(const QString& root, const QString& path)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

DriveList::DriveList(QString sysfsRoot) : sysfs_(std::move(sysfsRoot)) {}

// The shared list starts empty; until Refresh is called, TypeOfPath answers DriveNoRoot.
DriveList& DriveList::Instance()
{
    static DriveList list;
    return list;
}

int DriveList::TypeOf(const MountedVolume& v) const
{
    // The file system is checked before the device, because network and memory mounts have no disk
    // under /dev to look up.
    const QString fs = v.fsType.toLower();
    if (isNetworkFs(fs))
        return DriveRemote;
    if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
        return DriveOptical;
    if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs"))
        return DriveRamDisk;
    if (!v.device.startsWith(QLatin1String("/dev/")))
        return DriveUnknown;
    // The block device's disk: a partition's folder lies inside its disk's.
    const QString name = QFileInfo(v.device).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return DriveFixed;
    QString disk = name;
    const QString classEntry = sysfs_ + QStringLiteral("/class/block/") + name;
    // For /dev/sdb1 the entry sdb1 holds a "partition" file and resolves to a folder inside sdb,
    // so the disk is sdb. A whole disk has no such file and keeps its own name.
    if (QFileInfo::exists(classEntry + QStringLiteral("/partition"))) {
        const QString canonical = QFileInfo(classEntry).canonicalFilePath();
        if (!canonical.isEmpty())
            disk = QFileInfo(QFileInfo(canonical).path()).fileName();
    }
    if (disk.startsWith(QLatin1String("sr")))
        return DriveOptical;
    const QString diskPath = sysfs_ + QStringLiteral("/block/") + disk;
    if (readSmallFile(diskPath + QStringLiteral("/removable")) == QLatin1String("1"))
        return DriveRemovable;
    // A fixed disk on the USB bus (an external hard disk) counts as removable.
    const QString canonicalDisk = QFileInfo(diskPath).canonicalFilePath();
    if (canonicalDisk.contains(QLatin1String("/usb")))
        return DriveRemovable;
    // Also the answer when sysfs knows nothing of the disk, since missing files read as empty.
    return DriveFixed;
}

void DriveList::Refresh(const std::vector<MountedVolume>& volumes)
{
    drives_.clear();
    for (const MountedVolume& v : volumes) {
        if (v.rootPath.isEmpty())
            continue;
        // New objects are made each time, so a pointer a caller kept still shows the old drive.
        auto d = std::make_shared<CDriveData>();
        d->type = TypeOf(v);
        d->root = v.rootPath;
        drives_.push_back(std::move(d));
    }
}

void DriveList::Refresh()
{
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        volumes.push_back({s.rootPath(), QString::fromLocal8Bit(s.device()), QString::fromLatin1(s.fileSystemType())});
    Refresh(volumes);
}

bool DriveList::IsRemovableDrive(const QString& root) const
{
    for (const auto& d : drives_)
        if (d->type == DriveRemovable && d->root == root)
            return true;
    return false;
}

bool DriveList::IsOnRemovableDrive(const QString& path) const
{
    return TypeOfPath(path) == DriveRemovable;
}

int DriveList::TypeOfPath(const QString& path) const
{
    // Makes the path absolute and folds ".." without resolving links; the path need not exist.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const CDriveData* best = nullptr;
    // With "/" and "/media/stick" mounted, "/media/stick/a" matches both and the longer wins,
    // while "/media/stick2" matches "/" alone. Of two equal mount points the earlier one stays.
    for (const auto& d : drives_)
        if (contains(d->root, clean) && (best == nullptr || d->root.size() > best->root.size()))
            best = d.get();
    return best != nullptr ? best->type : DriveNoRoot;
}

} // namespace platform
