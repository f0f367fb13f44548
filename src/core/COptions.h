#pragma once

#include "core/DualRegistryKey.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The editor's settings key; every option group keeps its values side by
// side under it.
inline const QString kProductSubKey = QStringLiteral("Software/Kerbo Systems/Pixalto Velmora");

// The ten option groups, in the order the store creates, saves and resets them.
enum class OptionGroup {
    Generic, Track, AudioRecorder, Canvas, Caption, Timing, Advanced, Watermark, Produce, Snapshot
};
constexpr int kOptionGroupCount = 10;

// Base of every option group: loads and saves its own values.
class COptionsTemplate {
public:
    explicit COptionsTemplate(QString subkey) : root_(HKEY_CURRENT_USER), subkey_(std::move(subkey)) {}
    virtual ~COptionsTemplate() = default;

    virtual void Load() = 0;
    // False when the values could not be written.
    virtual bool Save() = 0;
    SettingsRoot GetRootKey() const { return root_; }
    QString GetSubKey() const { return subkey_; }
    // Puts the defaults back in memory; saves nothing.  Groups without a
    // reset keep their values.
    virtual void SetDefaults() = 0;
    // A group that loads in its own constructor is not loaded again.
    virtual bool LoadsItself() const { return false; }

    // A copy of the values, and putting such a copy back: what lets a dialog
    // cancel changes, a reset included.
    virtual std::unique_ptr<COptionsTemplate> Clone() const = 0;
    virtual void Assign(const COptionsTemplate& other) = 0;

protected:
    COptionsTemplate(const COptionsTemplate&) = default;
    COptionsTemplate& operator=(const COptionsTemplate&) = default;

private:
    SettingsRoot root_;
    QString subkey_;
};

// Gives a group Clone and Assign from its copy operations.
template <typename Derived>
class COptionsGroup : public COptionsTemplate {
public:
    using COptionsTemplate::COptionsTemplate;
    std::unique_ptr<COptionsTemplate> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    void Assign(const COptionsTemplate& other) override
    {
        if (auto* same = dynamic_cast<const Derived*>(&other))
            static_cast<Derived&>(*this) = *same;
    }
};

// The shared holder of one group: owns it and its lock, so a holder that a
// caller still has stays valid after the store is gone.
class COptionsGroupHolder {
public:
    explicit COptionsGroupHolder(std::unique_ptr<COptionsTemplate> group) : group_(std::move(group)) {}
    COptionsTemplate* group() const { return group_.get(); }
    std::recursive_mutex& mutex() { return mutex_; }

private:
    std::unique_ptr<COptionsTemplate> group_;
    std::recursive_mutex mutex_; // guards every field of group_; re-entrant like the lock it replaces
};
using OptionsHolderRef = std::shared_ptr<COptionsGroupHolder>;

inline void ReleaseOptionsLock(OptionsHolderRef& ref)
{
    ref.reset();
}

// Scope guard over a holder: the group's fields are touched only through it.
template <typename T = COptionsTemplate>
class COptionsGroupLock {
public:
    explicit COptionsGroupLock(OptionsHolderRef holder, bool lockNow = true) : holder_(std::move(holder))
    {
        if (lockNow)
            Lock();
    }
    ~COptionsGroupLock()
    {
        if (locked_)
            holder_->mutex().unlock();
    }
    COptionsGroupLock(const COptionsGroupLock&) = delete;
    COptionsGroupLock& operator=(const COptionsGroupLock&) = delete;

    T* Get()
    {
        if (!holder_)
            return nullptr;
        Lock();
        return dynamic_cast<T*>(holder_->group());
    }
    T* operator->() { return Get(); }
    explicit operator bool() const { return holder_ != nullptr; }

private:
    void Lock()
    {
        if (holder_ && !locked_) {
            holder_->mutex().lock();
            locked_ = true;
        }
    }

    OptionsHolderRef holder_;
    bool locked_ = false;
};

// The one store of option groups: creates each on its first request (once,
// also when threads ask at the same time), loads it at once, and hands it
// out in its holder.
class COptions {
public:
    using Factory = std::function<std::unique_ptr<COptionsTemplate>(const QString& subkey)>;

    explicit COptions(QString subkey = kProductSubKey);
    virtual ~COptions();
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    // How a group of a higher module is made; before its first request.
    void RegisterGroup(OptionGroup group, Factory factory);

    // The group's holder, created and loaded on first request; null when no
    // module made the group known.
    OptionsHolderRef GetGroup(OptionGroup group);
    template <typename T>
    OptionsHolderRef Get()
    {
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (!factories_[size_t(T::kGroup)])
                factories_[size_t(T::kGroup)] = [](const QString& subkey) { return std::make_unique<T>(subkey); };
        }
        return GetGroup(T::kGroup);
    }

    OptionsHolderRef GetGenericOptions() { return GetGroup(OptionGroup::Generic); }
    OptionsHolderRef GetTrackOptions() { return GetGroup(OptionGroup::Track); }
    OptionsHolderRef GetAudioRecorderOptions() { return GetGroup(OptionGroup::AudioRecorder); }
    OptionsHolderRef GetCanvasOptions() { return GetGroup(OptionGroup::Canvas); }
    OptionsHolderRef GetCaptionOptions() { return GetGroup(OptionGroup::Caption); }
    OptionsHolderRef GetTimingOptions() { return GetGroup(OptionGroup::Timing); }
    OptionsHolderRef GetAdvancedOptions() { return GetGroup(OptionGroup::Advanced); }
    OptionsHolderRef GetWatermarkOptions() { return GetGroup(OptionGroup::Watermark); }
    OptionsHolderRef GetProduceOptions() { return GetGroup(OptionGroup::Produce); }
    OptionsHolderRef GetSnapshotOptions() { return GetGroup(OptionGroup::Snapshot); }

    bool IsCreated(OptionGroup group) const;

    // Saves every group that exists, one lock at a time; false when any
    // could not be written (each failure is traced).
    bool SaveAll();
    // Every known group back to its defaults in memory; nothing is saved.
    void ResetAllToDefaults();

    QString SubKey() const { return subkey_; }

    // The application's store, reachable process-wide.
    static COptions* Instance();
    static void SetInstance(COptions* options);

private:
    OptionsHolderRef existing(OptionGroup group) const;

    QString subkey_;
    mutable std::recursive_mutex mutex_; // guards slots_ and factories_; re-entrant for loads that ask for groups
    std::array<OptionsHolderRef, kOptionGroupCount> slots_;
    std::array<Factory, kOptionGroupCount> factories_;
};

// Short form for the common case: lock the application's group of type T.
template <typename T>
COptionsGroupLock<T> LockOptions()
{
    COptions* options = COptions::Instance();
    return COptionsGroupLock<T>(options ? options->Get<T>() : nullptr);
}
