#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// One entry of the recently used colour look-up-table files.  A copy takes
// the label, path and full time and starts again unchecked with a lock of
// its own; the entry is neither assigned nor moved.
struct RecentLUTInfo {
    enum FileState : int { Unchecked = 0, Exists = 1, Missing = 2 };

    RecentLUTInfo() = default;
    RecentLUTInfo(const RecentLUTInfo& other) : label(other.label), filePath(other.filePath), lastUsedTime(other.lastUsedTime) {}
    RecentLUTInfo& operator=(const RecentLUTInfo&) = delete;

    QString label;
    QString filePath;
    std::uint64_t lastUsedTime = 0; // seconds since 1970, UTC
    std::atomic<int> fileState{Unchecked};
    std::mutex lock; // the entry's own; nothing in the list's operations takes it
};

// The values one stored entry keeps, by name: "label", "filename",
// "lastusedtime" (decimal, the low 32 bits) and "selected".
using RecentLUTValues = QMap<QString, QString>;

constexpr int kMaxRecentLUTEntries = 256; // a stored list longer than this is cut

RecentLUTValues StoreRecentLUT(const RecentLUTInfo& entry, bool selected);
// The entry of stored values: no label (the owner builds it from the path),
// the stored path and time.  None without a "filename".
std::optional<RecentLUTInfo> LoadRecentLUT(const RecentLUTValues& values);
// Every stored entry with a path, in order, at most kMaxRecentLUTEntries;
// entries are copied into the list as it grows.
std::vector<RecentLUTInfo> LoadRecentLUTList(const std::vector<RecentLUTValues>& stored);
