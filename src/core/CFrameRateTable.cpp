#include "core/CFrameRateTable.h"

#include "core/CTimelineUnitController.h"

#include <cmath>
#include <limits>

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

void CFrameRateTable::GetEnabled(std::vector<FrameRateEntry>* out) const
{
    if (!out)
        return;
    const std::vector<FrameRateEntry> enabled = GetEnabled();
    out->insert(out->end(), enabled.begin(), enabled.end());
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
    FrameRateEntry best = current_;
    double bestDistance = std::numeric_limits<double>::max();
    for (const FrameRateEntry& e : entries_) {
        if (!e.enabled)
            continue;
        const double d = std::fabs(e.fps - fps);
        if (d < bestDistance) {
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

void CFrameRateTable::Initialize(int mask, int dpiPercent, const QString& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialised_)
        return;
    for (FrameRateEntry& e : entries_)
        if ((e.flag & mask) == e.flag)
            e.enabled = 1;
    name_ = name;
    unitController_ = std::make_shared<KerboTimeline::CTimelineUnitController>(dpiPercent);
    initialised_ = true;
}

bool CFrameRateTable::IsInitialized() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialised_;
}

QString CFrameRateTable::GetName() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
}

std::shared_ptr<KerboTimeline::CTimelineUnitController> CFrameRateTable::GetUnitController() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unitController_;
}

int CFrameRateTable::AddTimeline(const QString& name, std::shared_ptr<KerboTimeline::CTimeline> timeline)
{
    if (name.isEmpty())
        return 1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!timeline || timelines_.count(name))
        return 2;
    timelines_.emplace(name, std::move(timeline));
    return 0;
}

std::shared_ptr<KerboTimeline::CTimeline> CFrameRateTable::FindTimeline(const QString& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = timelines_.find(name);
    return it == timelines_.end() ? nullptr : it->second;
}

void CFrameRateTable::RemoveTimeline(const QString& name, const KerboTimeline::CTimeline* timeline)
{
    std::shared_ptr<KerboTimeline::CTimeline> removed; // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = timelines_.find(name);
    if (it != timelines_.end() && it->second.get() == timeline) {
        removed = std::move(it->second);
        timelines_.erase(it);
    }
}

void CFrameRateTable::Release()
{
    // The timelines are freed outside the lock: their destructors may read the rate.
    std::map<QString, std::shared_ptr<KerboTimeline::CTimeline>> timelines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timelines.swap(timelines_);
        unitController_.reset();
        name_.clear();
        initialised_ = false;
        entries_ = AllRates();
    }
    EnableByMask(kStartupMask);
    SetCurrentByFlag(kDefaultFlag);
}
