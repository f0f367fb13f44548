/*
 * Holds the static colour table that the accessors read; until FillDarkTheme expands the colour
 * lists into it, its entries are 0.
 */
#include "uicontrols/CColorScheme.h"

#include <cstring>

CColorScheme::COLORREF CColorScheme::table_[kThemeCount][kEntryCount] = {};
int CColorScheme::theme_ = 0;

CColorScheme::COLORREF CColorScheme::Entry(int entry)
{
    // The named accessors index the table directly; a number from a caller needs this range test.
    if (entry < 0 || entry >= kEntryCount)
        return 0;
    return table_[theme_][entry];
}

void CColorScheme::FillDarkTheme()
{
    COLORREF* dark = table_[0];
#define VELMORA_FILL_ROLE(name, entry, value) dark[entry] = value;
#define VELMORA_FILL_SPARE(entry, value) dark[entry] = value;
    VELMORA_THEME_COLORS(VELMORA_FILL_ROLE)
    VELMORA_THEME_SPARE_COLORS(VELMORA_FILL_SPARE)
#undef VELMORA_FILL_ROLE
#undef VELMORA_FILL_SPARE
}

void CColorScheme::SelectTheme()
{
    theme_ = 0;
}

void CColorScheme::ResetForTesting()
{
    std::memset(table_, 0, sizeof(table_));
    theme_ = 0;
}
