#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace KerboTimeline {
class CTimeline;
class CTimelineUnitController;
} // namespace KerboTimeline

// The project frame rates, one flag bit each, and the current one; also the
// zoom-level table of the screen's DPI class and the named rulers that share it.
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
    // Appends the enabled entries in table order.
    void GetEnabled(std::vector<FrameRateEntry>* out) const;
    // The enabled entry nearest to a rate, the first of equals; the current
    // entry when nothing is enabled.
    FrameRateEntry FindNearest(double fps) const;
    // Enables exactly the entries of the mask.
    void EnableByMask(int mask);

    // Start-up: only the first call acts.  Enables every entry whose flag is
    // in the mask (the others stay as they are) and makes the zoom-level
    // table of the DPI class (100, 125, 150 or 200).
    void Initialize(int mask, int dpiPercent, const QString& name);
    bool IsInitialized() const;
    QString GetName() const;
    // Empty until Initialize.
    std::shared_ptr<KerboTimeline::CTimelineUnitController> GetUnitController() const;

    // The named rulers; the timeline module makes them (KerboTimeline::CreateTimeline).
    // Status 0 added, 1 empty name, 2 name in use or no timeline.
    int AddTimeline(const QString& name, std::shared_ptr<KerboTimeline::CTimeline> timeline);
    std::shared_ptr<KerboTimeline::CTimeline> FindTimeline(const QString& name) const;
    // Frees the name when the map holds exactly that timeline.
    void RemoveTimeline(const QString& name, const KerboTimeline::CTimeline* timeline);

    // At exit: frees the timelines, the zoom table and the name, and goes back
    // to the state of a first Instance.
    void Release();

    // The entries in table order, all eleven.
    static const std::vector<FrameRateEntry>& AllRates();

private:
    CFrameRateTable();

    mutable std::mutex mutex_; // guards every field below
    std::vector<FrameRateEntry> entries_;
    FrameRateEntry current_;
    bool initialised_ = false;
    QString name_;
    std::shared_ptr<KerboTimeline::CTimelineUnitController> unitController_;
    std::map<QString, std::shared_ptr<KerboTimeline::CTimeline>> timelines_;
};
