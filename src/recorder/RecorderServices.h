#pragma once

#include "engine/KerboVETypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace recorder {

// One mounted volume as the temporary-folder choice sees it.
struct RecorderVolume {
    QString root;              // mount point
    std::uint64_t freeBytes = 0;
    bool readOnly = false;
    int driveType = 0;         // platform::DriveType
    // What holds the file system ("/dev/sda2", or the file system's own id
    // where it has no device); mount points that share it are one volume.
    // Empty where unknown.
    QString device;
};

// What the recorder's option groups reach outside themselves, handed to the
// store when it is made.  Empty members take the real system's.
struct RecorderServices {
    // The mounted volumes, in the system's order.
    std::function<std::vector<RecorderVolume>()> listVolumes;
    // The engine's hardware encoders; false when there are none.
    std::function<bool(std::vector<KerboVE::HardwareDeviceInfo>*)> queryHardware;
    // The skin folder of the current DPI class, ending in '/'.
    QString skinFolder;
    // Where the folder defaults start: the documents and cache folders.
    QString documentsFolder;
    QString cacheFolder;
};

// The services with every empty member filled from the real system.
std::shared_ptr<const RecorderServices> CompleteServices(RecorderServices services);

// The system's volumes, classified by the drive list.
std::vector<RecorderVolume> ListSystemVolumes();
// The video engine's (model 0) hardware query.
bool QueryEngineHardware(std::vector<KerboVE::HardwareDeviceInfo>* devices);

} // namespace recorder
