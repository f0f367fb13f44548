#include "core/CFrameRateTable.h"

#include <cmath>

const std::vector<FrameRateEntry>& CFrameRateTable::AllRates()
{
    // The decimal rates are used as they stand, not as 24000/1001 and kin.
    static const std::vector<FrameRateEntry> rates = {
        {1, 15.0, 0},   {2, 20.0, 0},    {4, 23.97, 0}, {8, 24.0, 0},  {16, 25.0, 0},  {32, 29.97, 0},
        {64, 30.0, 0},  {128, 50.0, 0},  {256, 59.94, 0}, {512, 60.0, 0}, {1024, 120.0, 0},
    };
    return rates;
}

CFrameRateTable& CFrameRateTable::Instance()
{
    static CFrameRateTable table;
    return table;
}

CFrameRateTable::CFrameRateTable() : entries_(AllRates())
{
    EnableByMask(kStartupMask);
    SetCurrentByFlag(kDefaultFlag);
}

FrameRateEntry CFrameRateTable::GetCurrent() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

bool CFrameRateTable::SetCurrentByFlag(int flag)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FrameRateEntry& e : entries_) {
        if (e.flag == flag && e.enabled) {
            current_ = e;
            return true;
        }
    }
    return false;
}

std::vector<FrameRateEntry> CFrameRateTable::GetEnabled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<FrameRateEntry> out;
    for (const FrameRateEntry& e : entries_)
        if (e.enabled)
            out.push_back(e);
    return out;
}

FrameRateEntry CFrameRateTable::FindNearest(double fps) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    FrameRateEntry best;
    double bestDistance = 0;
    for (const FrameRateEntry& e : entries_) {
        if (!e.enabled)
            continue;
        const double d = std::fabs(e.fps - fps);
        if (best.flag == 0 || d < bestDistance) {
            best = e;
            bestDistance = d;
        }
    }
    return best;
}

void CFrameRateTable::EnableByMask(int mask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (FrameRateEntry& e : entries_)
        e.enabled = (e.flag & mask) ? 1 : 0;
}
