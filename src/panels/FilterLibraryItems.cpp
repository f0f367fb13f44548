#include "panels/FilterLibraryItems.h"

#include "core/CMultiLanguage.h"
#include "model/properties/CFilterProperty.h"

const std::vector<FilterLibraryItem>& FilterLibraryItems()
{
    static const std::vector<FilterLibraryItem> items = {
        {1, "IDS_FILTER_BLACK_WHITE", "Black & White"},
        {2, "IDS_FILTER_EXPOSURE", "Exposure"},
        {3, "IDS_FILTER_RGB", "RGB"},
        {4, "IDS_FILTER_PHOTO_EFFECT", "Photo Effect"},
        {6, "IDS_FILTER_BLUR", "Blur"},
        {8, "IDS_FILTER_TONVARI", "Tonvari"},
        {9, "IDS_FILTER_SHARPEN", "Sharpen"},
        {10, "IDS_FILTER_VIBRANCE", "Vibrance"},
        {11, "IDS_FILTER_VIGNETTE", "Vignette"},
        {12, "IDS_FILTER_WHITEBALANCE", "White Balance"},
        {13, "IDS_FILTER_REFLECTION", "Reflection"},
        {14, "IDS_FILTER_TV_WALL", "TV Wall"},
        {15, "IDS_FILTER_VERTICAL_DIVIDE", "Vertical Divide"},
        {16, "IDS_FILTER_PARTIAL_MOSAIC", "Partial Mosaic"},
        {17, "IDS_FILTER_EMBOSS", "Emboss"},
        {18, "IDS_FILTER_HUE_SHIFT", "Hue Shift"},
        {19, "IDS_FILTER_MORPHOLOGY", "Morphology"},
        {20, "IDS_FILTER_MIRROR", "Mirror"},
        {21, "IDS_FILTER_COLOR_FENCE", "Color Fence"},
        {22, "IDS_FILTER_SEASON", "Four Seasons"},
        {26, "IDS_FILTER_SHAKE", "Shake"},
        {27, "IDS_FILTER_PANE", "Pane"},
        {28, "IDS_FILTER_BLURR", "Blur Background"},
    };
    return items;
}

void RegisterFilterLibraryItemNames()
{
    for (const FilterLibraryItem& item : FilterLibraryItems())
        SetFilterLibraryItemName(item.filterIndex,
                                 LoadLangString(QStringLiteral("LibraryFilter"), QString::fromLatin1(item.languageKey),
                                                QString::fromUtf8(item.englishName)));
}
