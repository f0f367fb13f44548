/*
 * Holds one slot and one factory for each option group. The first GetGroup for a group builds it
 * with the store's subkey, loads it and keeps it in a shared holder, which later calls hand out
 * again. The store's mutex covers only slots and factories; the values inside a group are covered
 * by the holder's own mutex. Saving and resetting walk the groups in enum order and take a
 * holder's lock only after their own hold on the store's lock has ended.
 */
#include "core/COptions.h"

#include "core/CAdvancedOptions.h"
#include "core/CAudioRecorderOptions.h"
#include "core/CCanvasOptions.h"
#include "core/CGenericOptions.h"
#include "core/CTimingOptions.h"
#include "core/CWatermarkOptions.h"
#include "platform/SettingsWriteCheck.h"
#include "platform/Trace.h"

#include <atomic>

namespace {
std::atomic<COptions*> g_optionsInstance{nullptr};
}

// Caption and Produce get no factory here, so GetGroup returns null for them until RegisterGroup
// or the templated Get supplies one.
COptions::COptions(QString subkey) : subkey_(std::move(subkey))
{
    factories_[size_t(OptionGroup::Generic)] = [](const QString& s) { return std::make_unique<CGenericOptions>(s); };
    factories_[size_t(OptionGroup::Track)] = [](const QString& s) { return std::make_unique<CTrackOptions>(s); };
    factories_[size_t(OptionGroup::AudioRecorder)] = [](const QString& s) {
        return std::make_unique<CAudioRecorderOptions>(s);
    };
    factories_[size_t(OptionGroup::Canvas)] = [](const QString& s) { return std::make_unique<CCanvasOptions>(s); };
    factories_[size_t(OptionGroup::Advanced)] = [](const QString& s) { return std::make_unique<CAdvancedOptions>(s); };
    factories_[size_t(OptionGroup::Timing)] = [](const QString& s) { return std::make_unique<CTimingOptions>(s); };
    factories_[size_t(OptionGroup::Watermark)] = [](const QString& s) { return std::make_unique<CWatermarkOptions>(s); };
    factories_[size_t(OptionGroup::Snapshot)] = [](const QString& s) { return std::make_unique<CSnapshotOptions>(s); };
}

COptions::~COptions()
{
    // Clears the global pointer only if it still names this store, so destroying a second store
    // leaves the registered one in place. The local copy is needed because a failed exchange
    // overwrites its first argument.
    COptions* self = this;
    g_optionsInstance.compare_exchange_strong(self, nullptr);
}

void COptions::RegisterGroup(OptionGroup group, Factory factory)
{
    // A new factory matters only for a group not yet created; a filled slot keeps its holder.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    factories_[size_t(group)] = std::move(factory);
}

OptionsHolderRef COptions::existing(OptionGroup group) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return slots_[size_t(group)];
}

OptionsHolderRef COptions::GetGroup(OptionGroup group)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    OptionsHolderRef& slot = slots_[size_t(group)];
    if (slot)
        return slot;
    const Factory& factory = factories_[size_t(group)];
    if (!factory)
        return nullptr;
    // Creation and loading run under the store's lock, so another thread asking for the group
    // waits and then receives the loaded one.
    std::unique_ptr<COptionsTemplate> made = factory(subkey_);
    if (!made)
        return nullptr;
    if (!made->LoadsItself())
        made->Load();
    slot = std::make_shared<COptionsGroupHolder>(std::move(made));
    return slot;
}

bool COptions::IsCreated(OptionGroup group) const
{
    return existing(group) != nullptr;
}

bool COptions::SaveAll()
{
    bool ok = true;
    for (int i = 0; i < kOptionGroupCount; ++i) {
        OptionsHolderRef holder = existing(OptionGroup(i));
        if (!holder)
            continue;
        std::lock_guard<std::recursive_mutex> lock(holder->mutex());
        if (!holder->group()->Save()) {
            const COptionsTemplate* g = holder->group();
            const QString why = platform::whyCannotWriteSettings(g->GetRootKey(), g->GetSubKey());
            platform::traceFailure(QStringLiteral("options: group %1 could not be saved%2")
                                       .arg(i)
                                       .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why));
            ok = false;
        }
    }
    return ok;
}

void COptions::ResetAllToDefaults()
{
    for (int i = 0; i < kOptionGroupCount; ++i) {
        // Unlike SaveAll, this creates groups that nobody has requested yet, so a later SaveAll
        // writes their defaults too.
        OptionsHolderRef holder = GetGroup(OptionGroup(i));
        if (!holder)
            continue;
        std::lock_guard<std::recursive_mutex> lock(holder->mutex());
        holder->group()->SetDefaults();
    }
}

COptions* COptions::Instance()
{
    return g_optionsInstance.load();
}

void COptions::SetInstance(COptions* options)
{
    g_optionsInstance.store(options);
}
