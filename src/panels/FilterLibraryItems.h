#pragma once

#include <QString>
#include <vector>

// One item of the filter library: its filter index (the filter's type id
// minus 3) and its display name's language key and English text.
struct FilterLibraryItem {
    int filterIndex;
    const char* languageKey;
    const char* englishName;
};

const std::vector<FilterLibraryItem>& FilterLibraryItems();
// Gives every library filter its display name (section "LibraryFilter")
// so that the filter properties can show it; run once at start-up.
void RegisterFilterLibraryItemNames();
