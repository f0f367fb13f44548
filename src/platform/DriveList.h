#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace platform {

// The kinds a drive can have; the numbers are the ones stored and compared by callers.
enum DriveType { DriveUnknown = 0, DriveNoRoot = 1, DriveRemovable = 2, DriveFixed = 3, DriveRemote = 4,
                 DriveOptical = 5, DriveRamDisk = 6 };

// One mounted volume as the system lists it.
struct MountedVolume {
    QString rootPath;   // the mount point
    QString device;     // such as /dev/sdb1
    QString fsType;     // such as ext4, vfat, nfs4
};

// One drive: its kind (a fixed disk on the USB bus counts as removable)
// and its mount point.
struct CDriveData {
    int type = DriveUnknown;
    QString root;
};

// The mounted drives and their kinds, keyed by mount point.  Whether a
// block device is removable or hangs on USB comes from sysfs.
class DriveList {
public:
    // `sysfsRoot` is where sysfs is read ("/sys"; tests give a fake tree).
    explicit DriveList(QString sysfsRoot = QStringLiteral("/sys"));

    void Refresh();
    void Refresh(const std::vector<MountedVolume>& volumes);

    // True when a drive of the list with exactly this mount point is removable.
    bool IsRemovableDrive(const QString& root) const;
    // True when the path lies on a removable drive (its longest mount point).
    bool IsOnRemovableDrive(const QString& path) const;
    // The kind of the drive whose mount point holds the path (the longest
    // one); DriveNoRoot when none does.
    int TypeOfPath(const QString& path) const;

    const std::vector<std::shared_ptr<CDriveData>>& drives() const { return drives_; }
    // The kind of one volume.
    int TypeOf(const MountedVolume& volume) const;

    static DriveList& Instance();

private:
    QString sysfs_;
    std::vector<std::shared_ptr<CDriveData>> drives_;
};

} // namespace platform
