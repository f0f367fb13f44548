/*
 * Builds a fixed list of library items once and answers lookups by type with a linear scan. Names
 * are loaded in the constructor and stay as they were then; annotation items are shared pointers,
 * so a picture set here reaches whoever already holds the item.
 */
#include "model/CAdvanceItemManager.h"

#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"

namespace {
struct Row {
    std::int32_t type;
    const char* section;
    const char* key;
    const char* text;
};
// A colour tool's item, named by its filter kind.
constexpr Row filterRow(const filterkinds::Kind& kind)
{
    return {kind.libraryType, kind.nameSection, kind.nameKey, kind.englishName};
}
// In library order.
const Row kRows[] = {
    filterRow(filterkinds::kRemoveColor),
    filterRow(filterkinds::kColorLUT),
    {2, "LibraryAdvance", "IDS_ADVANCE_CLIP_SPEED", "Clip Speed"},
    {6, "LibraryAnnotation", "IDS_ANNOTATION_BLUR_HIGHLIGHT_MOSAIC", "Mosaic"},
    filterRow(filterkinds::kColorPass),
};
} // namespace

CAdvanceItemManager& CAdvanceItemManager::Instance()
{
    // Allocated and never deleted, so the items stay usable while other statics are destroyed at
    // exit.
    static CAdvanceItemManager* manager = new CAdvanceItemManager;
    return *manager;
}

CAdvanceItemManager::CAdvanceItemManager()
{
    for (const Row& r : kRows) {
        Item item{r.type, LoadLangString(QString::fromLatin1(r.section), QString::fromLatin1(r.key),
                                         QString::fromLatin1(r.text)),
                  nullptr};
        // Of the literal rows, type 6 falls in this range and gets an annotation item; type 2
        // keeps null, so FindAnnotationItem(2) returns null.
        if (r.type >= 5 && r.type <= 8) {
            item.annotation = std::make_shared<CAnnotationItem>(r.type);
            item.annotation->name = item.name;
        }
        // The annotation took its copy of the name above, before this move gives the item's
        // contents away.
        items_.push_back(std::move(item));
    }
}

QString CAdvanceItemManager::GetName(std::int32_t type) const
{
    for (const Item& item : items_)
        if (item.type == type)
            return item.name;
    return QString();
}

AnnotationItemPtr CAdvanceItemManager::FindAnnotationItem(std::int32_t type) const
{
    for (const Item& item : items_)
        if (item.type == type && item.annotation)
            return item.annotation;
    return nullptr;
}

void CAdvanceItemManager::SetAnnotationPicture(std::int32_t type, const QImage& picture)
{
    for (Item& item : items_)
        if (item.type == type && item.annotation)
            item.annotation->picture = picture;
}
