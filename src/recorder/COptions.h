#pragma once

#include "core/COptions.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CGeneralOptions.h"
#include "recorder/RecorderOptionGroups.h"

#include <array>
#include <mutex>
#include <thread>

namespace recorder {

// The recorder's key: the group "Video Recorder" of the product's settings.
inline const QString kRecorderSubKey = QStringLiteral("Software/Kerbo Systems/Pixalto Velmora/Video Recorder");

// The six groups in slot order, the order they are saved in.
enum class RecorderGroup { General, Annotation, Input, Hotkey, WebCam, Record };
constexpr int kRecorderGroupCount = 6;

// Values of every recorder group at one moment, to be put back later.
class CRecorderSnapshot {
public:
    bool empty() const { return groups_.empty(); }

private:
    friend class COptions;
    std::vector<std::pair<RecorderGroup, std::unique_ptr<COptionsTemplate>>> groups_;
};

// The recorder's store: makes each group on its first request (it loads
// itself once, then), hands it out in a shared holder and saves the made
// ones at exit.  A holder owns its group, so one kept by a caller (the
// capture thread's webcam reads) outlives the store safely.
class COptions {
public:
    explicit COptions(QString subkey = kRecorderSubKey, RecorderServices services = {});
    // Joins the hardware detection, then drops the store's references.
    // Saves nothing.
    ~COptions();
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    OptionsHolderRef GetGeneralOptions() { return get(RecorderGroup::General); }
    OptionsHolderRef GetAnnotationOptions() { return get(RecorderGroup::Annotation); }
    OptionsHolderRef GetInputOptions() { return get(RecorderGroup::Input); }
    OptionsHolderRef GetHotkeyOptions() { return get(RecorderGroup::Hotkey); }
    OptionsHolderRef GetWebCamOptions() { return get(RecorderGroup::WebCam); }
    OptionsHolderRef GetRecordOptions() { return get(RecorderGroup::Record); }

    bool IsCreated(RecorderGroup group) const;
    // Writes the made groups in slot order, each under its lock; false when
    // any could not be written.
    bool SaveAll();

    // Every group's values (made as needed), and putting them back.
    CRecorderSnapshot Snapshot();
    void Restore(const CRecorderSnapshot& snapshot);

    // Waits for the hardware detection that the general group started.
    void WaitForGpuDetection();

    QString SubKey() const { return subkey_; }
    const RecorderServices& services() const { return *services_; }

private:
    OptionsHolderRef get(RecorderGroup group);
    std::unique_ptr<COptionsTemplate> make(RecorderGroup group) const;
    void startGpuDetection(const OptionsHolderRef& general);

    QString subkey_;
    std::shared_ptr<const RecorderServices> services_;
    mutable std::mutex mutex_; // guards slots_
    std::array<OptionsHolderRef, kRecorderGroupCount> slots_;
    std::mutex detectionMutex_; // guards detection_ (started once, joined by the destructor)
    std::jthread detection_;
};

} // namespace recorder
