#pragma once

#include <mutex>
#include <vector>

// The project frame rates, one flag bit each, and the current one.
struct FrameRateEntry {
    int flag = 0;
    double fps = 0.0;
    int enabled = 0;
};

class CFrameRateTable {
public:
    static constexpr int kStartupMask = 892;     // 23.97, 24, 25, 29.97, 30, 59.94, 60
    static constexpr int kDefaultFlag = 64;      // 30 fps

    static CFrameRateTable& Instance();

    FrameRateEntry GetCurrent() const;
    void GetCurrent(FrameRateEntry* entry) const { *entry = GetCurrent(); }
    // Makes the enabled entry with that flag current; false when there is none.
    bool SetCurrentByFlag(int flag);
    std::vector<FrameRateEntry> GetEnabled() const;
    // The enabled entry nearest to a rate, the first of equals.
    FrameRateEntry FindNearest(double fps) const;
    void EnableByMask(int mask);

    // The entries in table order, all eleven.
    static const std::vector<FrameRateEntry>& AllRates();

private:
    CFrameRateTable();

    mutable std::mutex mutex_; // guards entries_ and current_
    std::vector<FrameRateEntry> entries_;
    FrameRateEntry current_;
};
