#pragma once

#include <vector>

// The blend modes in list order (the list position is the mode), with
// their language keys (section "PropertyImage"): one table for every list
// that offers them.
struct BlendModeEntry {
    const char* key;
    const char* englishName;
};
const std::vector<BlendModeEntry>& BlendModeEntries();
