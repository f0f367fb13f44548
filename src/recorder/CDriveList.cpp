/*
 * Matches a path to the mounted volume that holds it and judges from that volume's type whether a
 * recording there needs a warning. Lookups use the list from the last refresh; a path with no
 * match causes one new read before it counts as a drive to warn about.
 */
#include "recorder/CDriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace recorder {

CDriveList::CDriveList(VolumeLister lister, QString sysfsRoot) : lister_(std::move(lister)), drives_(std::move(sysfsRoot)) {}

void CDriveList::Refresh()
{
    if (lister_)
        drives_.Refresh(lister_());
    else
        drives_.Refresh();
}

void CDriveList::Clear()
{
    drives_.Refresh(std::vector<platform::MountedVolume>{});
}

const platform::CDriveData* CDriveList::volumeOf(const QString& path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const platform::CDriveData* best = nullptr;
    for (const auto& d : drives_.drives()) {
        const QString root = QDir::cleanPath(d->root);
        // The added slash keeps "/mnt/ab" out of "/mnt/a". For the root itself it would give "//",
        // hence the separate test.
        const bool inside = root == QLatin1String("/") ? clean.startsWith(QLatin1Char('/'))
                                                       : clean == root || clean.startsWith(root + QLatin1Char('/'));
        // Nested mounts can both match: "/home/u" lies under "/" and under "/home", and the longer
        // root wins.
        if (inside && (!best || d->root.size() > best->root.size()))
            best = d.get();
    }
    return best;
}

bool CDriveList::IsWarnDrive(const QString& path)
{
    const platform::CDriveData* drive = volumeOf(path);
    if (!drive) {
        Refresh();
        drive = volumeOf(path);
    }
    if (!drive)
        return true;
    return drive->type == platform::DriveRemovable || drive->type == platform::DriveRemote;
}

} // namespace recorder
