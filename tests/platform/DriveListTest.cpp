/*
 * Checks how mounted volumes are sorted into drive types and how paths are matched to them. Most
 * of it runs against a fake sysfs tree in a temporary folder, whose root is handed to the
 * DriveList, so the outcome does not depend on the machine's disks. Types are asked for volume by
 * volume first; the same volumes are then loaded with Refresh, which the path questions build on.
 * A last test reads the real mounts.
 */
#include "platform/DriveList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A fake sysfs: disks under devices/ (USB ones below a usb folder), with
// block/<disk> and class/block/<partition> links as the kernel makes them.
class FakeSysfs {
public:
    FakeSysfs()
    {
        // QFile::link does not create parent folders, so both link folders have to exist before
        // the first disk is added.
        QDir().mkpath(root() + "/block");
        QDir().mkpath(root() + "/class/block");
    }
    QString root() const { return dir_.path(); }

    void addDisk(const QString& disk, const QString& busPath, bool removable, const QStringList& partitions)
    {
        const QString devPath = root() + "/devices/" + busPath + "/block/" + disk;
        QDir().mkpath(devPath);
        write(devPath + "/removable", removable ? "1\n" : "0\n");
        QFile::link(devPath, root() + "/block/" + disk);
        // The disk is linked beside its partitions, so /dev/sda can be looked up by name in the
        // same place as /dev/sda1.
        QFile::link(devPath, root() + "/class/block/" + disk);
        for (const QString& p : partitions) {
            QDir().mkpath(devPath + "/" + p);
            write(devPath + "/" + p + "/partition", "1\n");
            QFile::link(devPath + "/" + p, root() + "/class/block/" + p);
        }
    }

private:
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
    // caller.
    static void write(const QString& path, const char* text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir_;
};

} // namespace

TEST(DriveList, KindsFromAFakeSysfsTree)
{
    FakeSysfs sys;
    sys.addDisk("sda", "pci0000:00/0000:00:17.0/ata1/host0", false, {"sda1", "sda2"});
    // sdb says removable 0 but sits below usb1, so its expected DriveRemovable cannot come from
    // the flag. mmcblk0 is the reverse: flag 1 and no usb in its path.
    sys.addDisk("sdb", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6", false, {"sdb1"});
    sys.addDisk("sdc", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host7", true, {"sdc1"});
    sys.addDisk("mmcblk0", "platform/mmc0/mmc0:0001", true, {"mmcblk0p1"});
    sys.addDisk("nvme0n1", "pci0000:00/0000:00:1d.0/nvme/nvme0", false, {"nvme0n1p1"});
    DriveList list(sys.root());
    struct Case {
        MountedVolume v;
        int type;
    };
    const Case cases[] = {
        {{"/", "/dev/sda1", "ext4"}, DriveFixed},
        {{"/home", "/dev/nvme0n1p1", "ext4"}, DriveFixed},
        {{"/media/disk", "/dev/sdb1", "ntfs"}, DriveRemovable},      // an external USB hard disk
        {{"/media/stick", "/dev/sdc1", "vfat"}, DriveRemovable},     // a USB stick
        {{"/media/card", "/dev/mmcblk0p1", "exfat"}, DriveRemovable},
        {{"/srv/share", "server:/export", "nfs4"}, DriveRemote},
        {{"/mnt/win", "//host/share", "cifs"}, DriveRemote},
        {{"/media/cdrom", "/dev/sr0", "iso9660"}, DriveOptical},
        {{"/run", "tmpfs", "tmpfs"}, DriveRamDisk},
        {{"/mnt/raw", "/dev/sda", "ext4"}, DriveFixed},               // a whole disk without partitions
        {{"/mnt/gone", "/dev/sdz1", "ext4"}, DriveFixed},             // no sysfs entry: fixed
    };
    std::vector<MountedVolume> volumes;
    for (const Case& c : cases) {
        // Asked before any Refresh, so the answer has to come from the volume passed in and the
        // sysfs tree alone.
        EXPECT_EQ(list.TypeOf(c.v), c.type) << c.v.rootPath.toStdString();
        volumes.push_back(c.v);
    }
    list.Refresh(volumes);
    // All 11 volumes must be kept, including network, memory and unknown ones.
    ASSERT_EQ(list.drives().size(), volumes.size());
    EXPECT_TRUE(list.IsRemovableDrive("/media/stick"));
    EXPECT_FALSE(list.IsRemovableDrive("/media/Stick")) << "compared with case";
    EXPECT_FALSE(list.IsRemovableDrive("/srv/share")) << "network drives never count";
    EXPECT_FALSE(list.IsRemovableDrive("/media/cdrom"));
    EXPECT_TRUE(list.IsOnRemovableDrive("/media/disk/clips/a.mp4"));
    // "/media/diskette" starts with the text "/media/disk", a removable mount, yet lies outside
    // it; a plain prefix comparison would wrongly say yes.
    EXPECT_FALSE(list.IsOnRemovableDrive("/media/diskette/a.mp4")) << "a mount point is a whole component";
    EXPECT_FALSE(list.IsOnRemovableDrive("/home/me/a.mp4"));
}

TEST(DriveList, TheMachinesOwnMountsAreListed)
{
    DriveList list;
    list.Refresh();
    bool root = false;
    // Other mounts differ from machine to machine, so only "/" is looked for.
    for (const auto& d : list.drives())
        root = root || d->root == "/";
    EXPECT_TRUE(root) << "the root file system is mounted";
}
