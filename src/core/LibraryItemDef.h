#pragma once

#include <QString>

// One row of a built-in library item table.
struct LibraryItemDef {
    int type = 0;           // the item's type id within its library
    QString languageKey;    // language-file key of the display name
    QString defaultText;    // English name when the language file has none
    QString previewFile;    // hover preview file name; empty for none
};
