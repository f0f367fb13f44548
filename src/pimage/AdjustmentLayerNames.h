#pragma once

#include <QString>

class CMultiLanguage;

namespace pimage {

// Where the display name of an adjustment-layer kind lives in the language
// files: its section, key and English text. The portion mosaic (39) has no
// name of its own, and a number without a kind has none either: both give
// empty texts.
struct AdjustmentLayerNameText {
    const char* section = "";
    const char* key = "";
    const char* english = "";
};

AdjustmentLayerNameText AdjustmentLayerNameTextOf(int kind);

// The display name of a kind in the current language, or its English text
// when there is no language service or the key is missing there.
QString AdjustmentLayerDisplayName(int kind, const CMultiLanguage* language);

} // namespace pimage
