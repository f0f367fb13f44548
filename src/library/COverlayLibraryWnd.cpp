/*
 * Fills a grid with overlays, filtered by the category chosen in the row above it. The filter
 * itself lives in the COverlayItemManager singleton: a choice is first set there, then showItems
 * rebuilds the grid items from the manager's shown list. The pane owns these items and the preview
 * worker, while the grid holds only raw pointers to them, which dictates the order in showItems
 * and in the destructor. A drag hands over the position in the shown list, not an id.
 */
#include "library/COverlayLibraryWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/CBehaviorLibraryWnd.h"
#include "library/CContentPackManager.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/LibraryColors.h"
#include "library/LibraryDragOrigin.h"
#include "model/COverlayItemManager.h"
#include "timeline/LibraryDragData.h"

#include <QFileInfo>
#include <set>

namespace {

constexpr int kFirstPackCategory = 14;

// The index of a row is the category id, so rows must not be reordered; id 3 is "Game".
const char* const kOverlayLibraryCategories[][2] = {
    {"IDS_LIBRARY_OVERLAY_CATEGORY_ALL", "All"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_LIGHT_LEAKS", "Light Leaks"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_FILM", "Film"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_GAME", "Game"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_PARTICLES", "Particles"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_SCRATCH", "Scratch"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_SNOW_LOOP", "Snow Loop"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_SPRING", "Spring"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_WASH_PAINTING", "Wash Painting"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_Festival", "Festival"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_FRAME", "Frame"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_TROPICAL", "Tropical"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_ACTION", "Action"},
    {"IDS_LIBRARY_OVERLAY_CATEGORY_COUNT_DOWN", "Count Down"},
};
// Pack categories start right after the table, so a new row here must move kFirstPackCategory too.
static_assert(std::size(kOverlayLibraryCategories) == kFirstPackCategory);

} // namespace

COverlayGridItem::COverlayGridItem(int index, OverlayItemPtr item)
    : CMoMiniVideoPreviewCtrl(index, LibraryColors::PreviewAccent::Overlay), overlay(std::move(item))
{
    // The parameter was moved into the member, so the body has to read overlay.
    displayName = overlay->caption.isEmpty() ? overlay->defaultCaption : overlay->caption;
    previewPath = overlay->previewVideo;
    previewDuration = overlay->previewDuration;
    thumbnail = LoadLibraryThumbnail(overlay->thumbnail);
}

QString COverlayLibraryWnd::CategoryName(int category)
{
    // This test and the next leave 0 to 13 for the table: 14 asks the pack manager for a title,
    // and -1 gives an empty name.
    if (category >= kFirstPackCategory)
        return CContentPackManager::Instance().Title(category);
    if (category < 0)
        return {};
    return LoadLangString(QStringLiteral("LibraryOverlay"), QString::fromLatin1(kOverlayLibraryCategories[category][0]),
                          QString::fromLatin1(kOverlayLibraryCategories[category][1]));
}

COverlayLibraryWnd::COverlayLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services), worker_(std::make_unique<CHoverPreviewWorker>())
{
    grid_ = new CLibraryItemGrid(worker_.get(), services_.tip, this);
    grid_->setObjectName(QStringLiteral("COverlayLibrarySubWnd"));
    grid_->SetDragHandler([this](int position) { startDrag(position); });
    selector_ = new CMoCategorySelectWnd(this);
    connect(selector_, &CMoCategorySelectWnd::categoryChanged, this, &COverlayLibraryWnd::OnCategoryChanged);
    fillCategories();
    // The manager outlives the pane and may still hold another category, so the filter is reset
    // before the first fill.
    COverlayItemManager::Instance().SetCategory(0);
    showItems();
}

COverlayLibraryWnd::~COverlayLibraryWnd()
{
    // The base class would delete the grid only after the members are gone, so it goes first,
    // while its items and worker still exist.
    delete grid_;
    grid_ = nullptr;
}

void COverlayLibraryWnd::fillCategories()
{
    const std::vector<OverlayItemPtr> all = COverlayItemManager::Instance().AllItems();
    // The seed 0 keeps the "All" entry even when there are no overlays, and the set yields the ids
    // in ascending order.
    std::set<int> categories{0};
    for (const OverlayItemPtr& item : all)
        categories.insert(item->category);
    selector_->Clear();
    for (int c : categories) {
        int count = 0;
        // Category 0 counts everything: overlays of categories 1, 1, 2 and 15 give 4 for "All", 2
        // for 1, and 1 each for 2 and 15.
        for (const OverlayItemPtr& item : all)
            count += c == 0 || item->category == c ? 1 : 0;
        selector_->AddCategory({c, CategoryName(c), count, c >= kFirstPackCategory ? 1 : 2});
    }
}

void COverlayLibraryWnd::showItems()
{
    // The grid must let go of the old items before clear destroys them.
    grid_->SetItems({});
    shown_.clear();
    COverlayItemManager& m = COverlayItemManager::Instance();
    for (int i = 0; i < m.GetShownCount(); ++i)
        if (OverlayItemPtr item = m.ItemAt(i))
            shown_.push_back(std::make_unique<COverlayGridItem>(i, item));
    std::vector<CMoMiniVideoPreviewCtrl*> items;
    for (const auto& item : shown_)
        items.push_back(item.get());
    grid_->SetItems(items);
}

void COverlayLibraryWnd::OnCategoryChanged(int category)
{
    COverlayItemManager::Instance().SetCategory(category);
    showItems();
}

void COverlayLibraryWnd::Refresh()
{
    fillCategories();
    // Selected without notice, because the next line rebuilds the grid itself; a signal would make
    // it happen twice.
    selector_->SelectCategory(0, false);
    OnCategoryChanged(0);
}

void COverlayLibraryWnd::Layout(const QRect& rect)
{
    const int h = HeaderHeight(), row = CDpiHelper::ScaleYStep(40);
    selector_->setGeometry(rect.left(), h, rect.width(), row);
    grid_->setGeometry(rect.left(), h + row, rect.width(), std::max(0, rect.height() - h - row));
}

void COverlayLibraryWnd::startDrag(int position)
{
    if (position < 0 || position >= int(shown_.size()))
        return;
    const COverlayGridItem& item = *shown_[size_t(position)];
    // An overlay whose video is gone would land as an empty element.
    if (!QFileInfo::exists(item.overlay->elementVideo))
        return;
    const QRect rect(grid_->mapToGlobal(item.itemRect.topLeft()), item.itemRect.size());
    // The scope has to be a named local, so that it lasts until RunLibraryDrag returns.
    const LibraryDragOrigin::Scope origin(LibraryDrag::Overlay, position);
    RunLibraryDrag(services_, grid_, LibraryDrag::Overlay, {position}, rect, &item);
}
