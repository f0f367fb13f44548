#pragma once

#include "core/RecentLUTInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The colour table panel's list: entries by a key that lives for the run.
using RecentLUTMap = std::map<std::uint64_t, std::shared_ptr<RecentLUTInfo>>;

// The recently used colour table files in the user's settings, one subkey
// "LUTFile<n>" per entry under "Software\Kerbo Systems\Pixalto Velmora\RecentLUTs".
namespace CRecentLUTList {

inline constexpr std::uint64_t kNoKey = ~std::uint64_t(0);

// The stored entries in their saved order (by number, not by name).
std::vector<RecentLUTInfo> Load();
// Writes the whole list, numbered from 0 in key order, in one commit of the
// settings file: a crash leaves either the old list or the new one.  The
// entry under currentKey is marked "selected".  False when not written.
bool Save(const RecentLUTMap& list, std::uint64_t currentKey);

} // namespace CRecentLUTList
