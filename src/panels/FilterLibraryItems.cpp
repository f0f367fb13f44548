/*
 * Picks the kinds that belong in the filter library out of the table of all filter kinds, and
 * registers their translated names by filter index.
 */
#include "panels/FilterLibraryItems.h"

#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"
#include "model/properties/CFilterProperty.h"

const std::vector<FilterLibraryItem>& FilterLibraryItems()
{
    // Built on the first call and then shared, in the order of kAll. The items borrow their text
    // pointers from the kinds and copy no strings.
    static const std::vector<FilterLibraryItem> items = [] {
        std::vector<FilterLibraryItem> v;
        for (const filterkinds::Kind* k : filterkinds::kAll)
            if (k->InFilterLibrary())
                v.push_back(
                    {.filterIndex = k->FilterIndex(), .languageKey = k->nameKey, .englishName = k->englishName});
        return v;
    }();
    return items;
}

void RegisterFilterLibraryItemNames()
{
    for (const FilterLibraryItem& item : FilterLibraryItems())
        SetFilterLibraryItemName(item.filterIndex, LoadLangString(QString::fromLatin1(filterkinds::kFilterSection),
                                                                  QString::fromLatin1(item.languageKey),
                                                                  QString::fromUtf8(item.englishName)));
}
