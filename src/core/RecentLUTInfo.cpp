#include "core/RecentLUTInfo.h"

RecentLUTValues StoreRecentLUT(const RecentLUTInfo& entry, bool selected)
{
    RecentLUTValues values;
    values.insert(QStringLiteral("label"), entry.label);
    values.insert(QStringLiteral("filename"), entry.filePath);
    // The stored form keeps the low 32 bits, as every list written so far
    // does; the full time lives only in memory for the run.
    values.insert(QStringLiteral("lastusedtime"), QString::number(std::uint32_t(entry.lastUsedTime)));
    values.insert(QStringLiteral("selected"), selected ? QStringLiteral("1") : QStringLiteral("0"));
    return values;
}

std::optional<RecentLUTInfo> LoadRecentLUT(const RecentLUTValues& values)
{
    const auto path = values.constFind(QStringLiteral("filename"));
    if (path == values.constEnd())
        return std::nullopt;
    std::optional<RecentLUTInfo> entry(std::in_place);
    entry->filePath = *path;
    bool ok = false;
    // A text that is no unsigned 32-bit decimal number reads as 0.
    const uint time = values.value(QStringLiteral("lastusedtime")).toUInt(&ok, 10);
    entry->lastUsedTime = ok ? std::uint64_t(time) : 0;
    return entry;
}

std::vector<RecentLUTInfo> LoadRecentLUTList(const std::vector<RecentLUTValues>& stored)
{
    std::vector<RecentLUTInfo> list;
    for (const RecentLUTValues& values : stored) {
        if (int(list.size()) >= kMaxRecentLUTEntries)
            break;
        if (std::optional<RecentLUTInfo> entry = LoadRecentLUT(values))
            list.push_back(*entry);
    }
    return list;
}
