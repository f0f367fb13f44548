/*
 * Routes volume and mute changes through the generic options and signals them to listeners. Muting
 * is simply volume 0, with the earlier level remembered for unmuting.
 */
#include "core/CVolumeManager.h"

#include "core/CGenericOptions.h"

CVolumeManager& CVolumeManager::GetInstance()
{
    static CVolumeManager instance;
    return instance;
}

int CVolumeManager::GetStoredVolume() const
{
    auto generic = LockOptions<CGenericOptions>();
    return generic ? generic->applicationVolume : 100;
}

void CVolumeManager::StoreVolume(int volume)
{
    auto generic = LockOptions<CGenericOptions>();
    if (generic)
        generic->applicationVolume = volume;
}

void CVolumeManager::SetVolume(int volume)
{
    // Must run before StoreVolume, since leaving mute is recognised by the old stored value.
    if (volume <= 0)
        muteChanged.fire(true);
    else if (GetStoredVolume() <= 0)
        muteChanged.fire(false);
    StoreVolume(volume);
    volumeChanged.fire(volume);
}

void CVolumeManager::SetMute(bool mute)
{
    if (mute) {
        const int stored = GetStoredVolume();
        // Saved before SetVolume(0) overwrites it; muting at 0 remembers 100.
        remembered_.store(stored == 0 ? 100 : stored);
        SetVolume(0);
    } else {
        SetVolume(remembered_.load());
    }
    muteChanged.fire(mute);
}

void CVolumeManager::ToggleMute()
{
    SetMute(GetStoredVolume() != 0);
}
