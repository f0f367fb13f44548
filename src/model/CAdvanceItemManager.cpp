#include "model/CAdvanceItemManager.h"

#include "core/CMultiLanguage.h"

namespace {
struct Row {
    std::int32_t type;
    const char* section;
    const char* key;
    const char* text;
};
// In library order.
const Row kRows[] = {
    {1, "LibraryAdvance", "IDS_ADVANCE_REMOVE_COLOR", "Remove Color"},
    {3, "LibraryAdvance", "IDS_ADVANCE_COLOR_LUT", "Color LUTs"},
    {2, "LibraryAdvance", "IDS_ADVANCE_CLIP_SPEED", "Clip Speed"},
    {6, "LibraryAnnotation", "IDS_ANNOTATION_BLUR_HIGHLIGHT_MOSAIC", "Mosaic"},
    {4, "LibraryAdvance", "IDS_ADVANCE_COLOR_PASS", "Color Pass"},
};
} // namespace

CAdvanceItemManager& CAdvanceItemManager::Instance()
{
    static CAdvanceItemManager* manager = new CAdvanceItemManager;
    return *manager;
}

CAdvanceItemManager::CAdvanceItemManager()
{
    for (const Row& r : kRows) {
        Item item{r.type, LoadLangString(QString::fromLatin1(r.section), QString::fromLatin1(r.key),
                                         QString::fromLatin1(r.text)),
                  nullptr};
        if (r.type >= 5 && r.type <= 8) {
            item.annotation = std::make_shared<CAnnotationItem>(r.type);
            item.annotation->name = item.name;
        }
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
