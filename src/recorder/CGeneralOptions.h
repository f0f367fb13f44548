#pragma once

#include "recorder/RecorderOptionGroups.h"

#include <vector>

namespace recorder {

// One hardware encoder the general page offers.
struct GpuDeviceItem {
    int kind = 0;
    QString name;
    bool operator==(const GpuDeviceItem& o) const { return kind == o.kind && name == o.name; }
};

// "<volume>/PixaltoVelmoraVideoRecorderTemp" on the writable, local, fixed
// volume with the most free space where a test folder can be made (the
// first of equals); the recorder's folder in the cache folder when none can.
// Whether a volume mounted at root holds the system ("/", "/boot", "/var"
// and the like) rather than space for the user's files.
bool IsSystemVolume(const QString& root);
QString DefaultTempFolder(const RecorderServices& services);
// The documents folder followed by "Kerbo Systems/Pixalto Velmora".
QString DefaultOutputFolder(const RecorderServices& services);

// The hardware list shown on the general page: kind 2, then 3, then 1, each
// in the engine's order, one entry per name whatever its case.
std::vector<GpuDeviceItem> OrderGpuDevices(const std::vector<KerboVE::HardwareDeviceInfo>& devices);

// Folders, screensaver, file-name prompt and the hardware encoder.
class CGeneralOptions : public COptionsGroup<CGeneralOptions> {
public:
    CGeneralOptions(QString subkey, std::shared_ptr<const RecorderServices> services);
    void Load() override;
    bool Save() override;
    void SetDefaults() override {}
    bool LoadsItself() const override { return true; }
    // A restored copy keeps the detected list: it is not a setting.
    void Assign(const COptionsTemplate& other) override;

    // The folder, made when missing; its default (made) when it cannot be.
    QString GetOutputFolder();
    QString GetTempFolder();
    void SetOutputFolder(const QString& folder) { outputFolder_ = folder; }
    void SetTempFolder(const QString& folder) { tempFolder_ = folder; }

    void GetGpuList(std::vector<GpuDeviceItem>* out) const { out->insert(out->end(), gpuList_.begin(), gpuList_.end()); }
    // The detection's result, published in one step under the holder's lock.
    void PublishGpuDetection(bool found, std::vector<GpuDeviceItem> list);

    RECORDER_INT_VALUE(Screensaver, screensaver_) = 1;
    RECORDER_INT_VALUE(Prompt, prompt_) = 1;
    RECORDER_INT_VALUE(UseGPU, useGpu_) = 1;
    RECORDER_INT_VALUE(GPUType, gpuType_) = 0;

private:
    QString checkedFolder(const QString& folder, bool temp) const;

    std::shared_ptr<const RecorderServices> services_;
    QString outputFolder_;
    QString tempFolder_;
    std::vector<GpuDeviceItem> gpuList_;

    void exchange(RecorderValueIo& io);
};

} // namespace recorder
