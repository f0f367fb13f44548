#pragma once

#include "platform/DriveList.h"

#include <functional>
#include <vector>

namespace recorder {

// The drives the recorder warns about: removable and USB devices, network
// file systems, and any path on no known mount.  Keyed by mount point.
class CDriveList {
public:
    using VolumeLister = std::function<std::vector<platform::MountedVolume>()>;

    // Without a lister the system's mounted volumes are read.
    explicit CDriveList(VolumeLister lister = {}, QString sysfsRoot = QStringLiteral("/sys"));

    void Refresh();
    void Clear();
    // True when the path's volume is removable, on USB or on the network,
    // or when no volume holds it even after one refresh.
    bool IsWarnDrive(const QString& path);

private:
    const platform::CDriveData* volumeOf(const QString& path) const;

    VolumeLister lister_;
    platform::DriveList drives_;
};

} // namespace recorder
