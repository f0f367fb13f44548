/*
 * Looks a kind number up through filterkinds and translates the section and key found there;
 * without a language service or a key, the English text, empty for an unknown kind, is returned as
 * it is.
 */
#include "pimage/AdjustmentLayerNames.h"

#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"

namespace pimage {

AdjustmentLayerNameText AdjustmentLayerNameTextOf(int kind)
{
    const filterkinds::Kind* k = filterkinds::ByLayerKind(kind);
    if (!k || !k->nameKey)
        return {};
    return {.section = k->nameSection, .key = k->nameKey, .english = k->englishName};
}

QString AdjustmentLayerDisplayName(int kind, const CMultiLanguage* language)
{
    const AdjustmentLayerNameText t = AdjustmentLayerNameTextOf(kind);
    const QString english = QString::fromUtf8(t.english);
    if (!language || !*t.key)
        return english;
    return language->GetString(QString::fromUtf8(t.section), QString::fromUtf8(t.key), english);
}

} // namespace pimage
