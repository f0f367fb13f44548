#pragma once

#include "core/Signal.h"

#include <atomic>

// The one place that changes the application volume (0 to 100, 0 muted),
// kept in the generic options, and tells its listeners.
class CVolumeManager {
public:
    static CVolumeManager& GetInstance();
    virtual ~CVolumeManager() = default;

    int GetStoredVolume() const;
    void SetVolume(int volume);
    void SetMute(bool mute);
    void ToggleMute();

    int RememberedVolume() const { return remembered_.load(); }

    Signal<int> volumeChanged;
    Signal<bool> muteChanged;

    // Tests: a fresh instance's memory (the remembered volume).
    void ResetForTesting() { remembered_.store(100); }

private:
    CVolumeManager() = default;
    void StoreVolume(int volume);

    std::atomic<int> remembered_{100};
};
