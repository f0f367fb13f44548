/*
 * Makes the recorder's option groups on demand, hands them out in shared holders, saves them and
 * fills in the hardware list from a background thread. Three kinds of lock divide the work: mutex_
 * covers the slots, detectionMutex_ the thread object, and each holder's own mutex the values of
 * its group. The code here lets go of mutex_ before it takes a group's lock or starts the
 * detection. Callers reach a group through get, whose first request for the general group also
 * starts the detection.
 */
#include "recorder/COptions.h"

#include "platform/SettingsWriteCheck.h"
#include "platform/Trace.h"

namespace recorder {

COptions::COptions(QString subkey, RecorderServices services)
    : subkey_(std::move(subkey)), services_(CompleteServices(std::move(services)))
{
}

COptions::~COptions()
{
    // Joined before the slots are cleared, so the detection can still find the general group and
    // publish into it.
    WaitForGpuDetection();
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = kRecorderGroupCount - 1; i >= 0; --i)
        slots_[size_t(i)].reset();
}

std::unique_ptr<COptionsTemplate> COptions::make(RecorderGroup group) const
{
    switch (group) {
    case RecorderGroup::General: return std::make_unique<CGeneralOptions>(subkey_, services_);
    case RecorderGroup::Annotation: return std::make_unique<CAnnotationOptions>(subkey_, services_);
    case RecorderGroup::Input: return std::make_unique<CInputOptions>(subkey_);
    case RecorderGroup::Hotkey: return std::make_unique<CHotkeyOptions>(subkey_);
    case RecorderGroup::WebCam: return std::make_unique<CWebCamOptions>(subkey_);
    case RecorderGroup::Record: return std::make_unique<CRecordOptions>(subkey_);
    }
    return nullptr;
}

OptionsHolderRef COptions::get(RecorderGroup group)
{
    OptionsHolderRef made;
    {
        // Test and creation share one lock, so two threads asking at once get the same holder.
        std::lock_guard<std::mutex> lock(mutex_);
        OptionsHolderRef& slot = slots_[size_t(group)];
        if (slot)
            return slot;
        slot = std::make_shared<COptionsGroupHolder>(make(group));
        made = slot;
    }
    // Reached just by the call that made the group, as later ones return above, and with mutex_
    // already released.
    if (group == RecorderGroup::General)
        startGpuDetection(made);
    return made;
}

void COptions::startGpuDetection(const OptionsHolderRef& general)
{
    std::lock_guard<std::mutex> lock(detectionMutex_);
    if (detection_.joinable())
        return;
    auto query = services_->queryHardware;
    // The thread gets copies and a weak reference, not this: the running query does not keep the
    // general group alive, and a group that is gone by then ends the thread quietly.
    std::weak_ptr<COptionsGroupHolder> target = general;
    detection_ = std::jthread([query, target](std::stop_token stop) {
        // An exception that left the thread function would end the whole program, so it becomes a
        // trace line here.
        try {
            // The slow query runs into a list of its own; readers see the
            // old values or the new ones, never a half-filled list.
            std::vector<KerboVE::HardwareDeviceInfo> devices;
            const bool found = query && query(&devices);
            std::vector<GpuDeviceItem> list = OrderGpuDevices(devices);
            if (stop.stop_requested())
                return;
            OptionsHolderRef holder = target.lock();
            if (!holder)
                return;
            std::lock_guard<std::recursive_mutex> groupLock(holder->mutex());
            if (auto* g = dynamic_cast<CGeneralOptions*>(holder->group()))
                g->PublishGpuDetection(found, std::move(list));
        } catch (const std::exception& e) {
            platform::traceFailure(
                QStringLiteral("recorder: hardware detection failed: %1").arg(QString::fromUtf8(e.what())));
        }
    });
}

// Returns at once when no detection was started. The caller must not hold the general group's
// lock: the thread needs it to publish, and the two would wait for each other.
void COptions::WaitForGpuDetection()
{
    std::lock_guard<std::mutex> lock(detectionMutex_);
    if (detection_.joinable())
        detection_.join();
}

bool COptions::IsCreated(RecorderGroup group) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_[size_t(group)] != nullptr;
}

// Goes on after a failure, so one group that cannot be written does not stop the rest. Groups
// nobody asked for are skipped.
bool COptions::SaveAll()
{
    bool ok = true;
    for (int i = 0; i < kRecorderGroupCount; ++i) {
        OptionsHolderRef holder;
        {
            // The holder is copied out so that mutex_ is free during the write and other threads
            // can still fetch groups.
            std::lock_guard<std::mutex> lock(mutex_);
            holder = slots_[size_t(i)];
        }
        if (!holder)
            continue;
        std::lock_guard<std::recursive_mutex> groupLock(holder->mutex());
        if (!holder->group()->Save()) {
            const auto* g = holder->group();
            const QString why = platform::whyCannotWriteSettings(g->GetRootKey(), g->GetSubKey());
            platform::traceFailure(QStringLiteral("recorder: option group %1 could not be saved%2")
                                       .arg(i)
                                       .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            ok = false;
        }
    }
    return ok;
}

CRecorderSnapshot COptions::Snapshot()
{
    // The groups are locked one after another, not together, so a change made meanwhile to a later
    // group is still caught. Asking for all of them makes the missing ones, which may start the
    // hardware detection.
    CRecorderSnapshot snapshot;
    for (int i = 0; i < kRecorderGroupCount; ++i) {
        OptionsHolderRef holder = get(RecorderGroup(i));
        std::lock_guard<std::recursive_mutex> groupLock(holder->mutex());
        snapshot.groups_.emplace_back(RecorderGroup(i), holder->group()->Clone());
    }
    return snapshot;
}

void COptions::Restore(const CRecorderSnapshot& snapshot)
{
    // Changes the groups in place without calling Save. An empty snapshot changes nothing.
    for (const auto& [group, values] : snapshot.groups_) {
        OptionsHolderRef holder = get(group);
        std::lock_guard<std::recursive_mutex> groupLock(holder->mutex());
        holder->group()->Assign(*values);
    }
}

} // namespace recorder
