/*
 * Offers a fixed set of transitions as cells under a category selector and starts their drags. One
 * shared manager builds an item for each table row on the first EnsureItems call and keeps a
 * second, filtered list of pointers to them, so that call has to precede any use of either list.
 * Choosing a category changes the manager's filter, and the grid is refilled only when the filter
 * really changed. Grid positions count within the filtered list and are not transition types.
 */
#include "library/CTransitionLibraryWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/CPresetGridPane.h"
#include "library/LibraryColors.h"
#include "library/LibraryDragOrigin.h"
#include "model/properties/CTransitionProperty.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CSkinResources.h"

#include <set>

namespace {

// One transition as the table gives it. The category is an index into
// kTransitionLibraryCategories; 0 means All there, so no row uses it. The file name has no
// extension, as EnsureItems adds one for the clip and another for the thumbnail.
struct TransitionRow {
    int type;
    const char* key;
    const char* name;
    int category;
    const char* file; // the clip's and the thumbnail's name
};

// Rows stand in the order of their types, so row and type agree. Row 28, for example, is Cube
// Rotate in category 3, Objects, with Trans_Cube.mp4 as its clip and Trans_Cube.jpg as its
// thumbnail.
const TransitionRow kTransitions[] = {
    {0, "IDS_LIBRARY_TRANSITION_SLIDE_LEFT", "Slide Left", 2, "Trans_SlideLeft"},
    {1, "IDS_LIBRARY_TRANSITION_SLIDE_RIGHT", "Slide Right", 2, "Trans_SlideRight"},
    {2, "IDS_LIBRARY_TRANSITION_BARN", "Barn", 5, "Trans_Barn"},
    {3, "IDS_LIBRARY_TRANSITION_INSERT", "Insert", 2, "Trans_Insert"},
    {4, "IDS_LIBRARY_TRANSITION_DEPOSIT_UP", "Deposit Up", 5, "Trans_DepositUp"},
    {5, "IDS_LIBRARY_TRANSITION_BLINDS", "Blinds", 5, "Trans_Blinds"},
    {6, "IDS_LIBRARY_TRANSITION_CHECKERBOARD", "Checkerboard", 5, "Trans_Checkerboard"},
    {7, "IDS_LIBRARY_TRANSITION_SKEW", "Skew", 5, "Trans_Skew"},
    {8, "IDS_LIBRARY_TRANSITION_FOLD", "Fold", 2, "Trans_Fold"},
    {9, "IDS_LIBRARY_TRANSITION_ROUND_ZOOM", "Round Zoom", 5, "Trans_RoundZoom"},
    {10, "IDS_LIBRARY_TRANSITION_FADE", "Fade", 1, "Trans_Fade"},
    {11, "IDS_LIBRARY_TRANSITION_ZIG_ZAG", "Zig Zag", 5, "Trans_ZigZag"},
    {12, "IDS_LIBRARY_TRANSITION_PIXELATE", "Pixelate", 4, "Trans_Pixelate"},
    {13, "IDS_LIBRARY_TRANSITION_FADE_THROUGH_BLACK", "Fade to Black", 1, "Trans_FadeThroughBlack"},
    {14, "IDS_LIBRARY_TRANSITION_IRIS", "Iris", 5, "Trans_Iris"},
    {15, "IDS_LIBRARY_TRANSITION_RADIAL_WIPE", "Radial Wipe", 5, "Trans_RadialWipe"},
    {16, "IDS_LIBRARY_TRANSITION_WHEEL", "Wheel", 5, "Trans_Wheel"},
    {17, "IDS_LIBRARY_TRANSITION_STRIPS", "Strips", 5, "Trans_Strips"},
    {18, "IDS_LIBRARY_TRANSITION_SLIDE_TOP", "Slide Top", 2, "Trans_SlideTop"},
    {19, "IDS_LIBRARY_TRANSITION_SLIDE_BOTTOM", "Slide Bottom", 2, "Trans_SlideBottom"},
    {20, "IDS_LIBRARY_TRANSITION_PUZZLE_IN", "Puzzle In", 2, "Trans_PuzzleIn"},
    {21, "IDS_LIBRARY_TRANSITION_PUZZLE_OUT", "Puzzle Out", 2, "Trans_PuzzleOut"},
    {22, "IDS_LIBRARY_TRANSITION_STRETCH", "Stretch", 2, "Trans_Stretch"},
    {23, "IDS_LIBRARY_TRANSITION_SPIRAL", "Spiral", 2, "Trans_Spiral"},
    {24, "IDS_LIBRARY_TRANSITION_FLIP", "Flip", 2, "Trans_Flip"},
    {25, "IDS_LIBRARY_TRANSITION_FADE_THROUGH_WHITE", "Fade to White", 1, "Trans_FadeThroughWhite"},
    {26, "IDS_LIBRARY_TRANSITION_RIPPLE", "Ripple", 2, "Trans_Ripple"},
    {27, "IDS_LIBRARY_TRANSITION_CIRCLE_STRETCH", "Circle Stretch", 2, "Trans_CircleStretch"},
    {28, "IDS_LIBRARY_TRANSITION_CUBE", "Cube Rotate", 3, "Trans_Cube"},
    {29, "IDS_LIBRARY_TRANSITION_GRADIENT_WIPE", "Gradient Wipe", 5, "Trans_GradientWipe"},
    {30, "IDS_LIBRARY_TRANSITION_RANDOM_DISSOLVE", "Dissolve", 4, "Trans_RandomDissolve"},
    {31, "IDS_LIBRARY_TRANSITION_RANDOM_BARS", "Random Bars", 4, "Trans_RandomBars"},
};
// EnsureItems runs up to kCount, so a shorter table would be read past its end; a mismatch stops
// the build instead.
static_assert(std::size(kTransitions) == CTransitionItemManager::kCount);

struct CategoryRow {
    const char* key;
    const char* name;
};
// The position in this table is the category number used by the rows above: 1 is Fades, 2
// Movement, 3 Objects, 4 Stylized and 5 Wipes. Reordering it would rename the categories.
const CategoryRow kTransitionLibraryCategories[] = {
    {"IDS_LIBRARY_TRANSITION_CATEGORY_ALL", "All"},      {"IDS_LIBRARY_TRANSITION_CATEGORY_FADE", "Fades"},
    {"IDS_LIBRARY_TRANSITION_CATEGORY_MOVEMENT", "Movement"}, {"IDS_LIBRARY_TRANSITION_CATEGORY_OBJECT", "Objects"},
    {"IDS_LIBRARY_TRANSITION_CATEGORY_STYLE", "Stylized"}, {"IDS_LIBRARY_TRANSITION_CATEGORY_WIPE", "Wipes"},
};
// CategoryName checks its argument against kCategoryCount alone, so the table must have exactly
// that many rows.
static_assert(std::size(kTransitionLibraryCategories) == CTransitionItemManager::kCategoryCount);

QString text(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("LibraryTransition"), QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

CTransitionItemEx::CTransitionItemEx(int i, int t, int c)
    : CMoMiniVideoPreviewCtrl(i, LibraryColors::PreviewAccent::Transition), type(t), category(c)
{
}

CTransitionItemManager& CTransitionItemManager::Instance()
{
    // Built at the first call and kept until the program ends, so the filter outlives any single
    // pane.
    static CTransitionItemManager manager;
    return manager;
}

QString CTransitionItemManager::PreviewPath(const QString& file)
{
    return CSkinResources::ThemeFolder() + QStringLiteral("/Transition/") + file;
}

QString CTransitionItemManager::CategoryName(int category)
{
    if (category < 0 || category >= kCategoryCount)
        return {};
    return text(kTransitionLibraryCategories[category].key, kTransitionLibraryCategories[category].name);
}

// Builds the items once; later calls find the list filled and return, which lets each new pane
// call it freely.
void CTransitionItemManager::EnsureItems()
{
    if (!all_.empty())
        return;
    for (int i = 0; i < kCount; ++i) {
        const TransitionRow& row = kTransitions[i];
        auto item = std::make_unique<CTransitionItemEx>(i, row.type, row.category);
        const QString file = QString::fromLatin1(row.file);
        item->previewPath = PreviewPath(file + QStringLiteral(".mp4"));
        item->previewDuration = kPreviewSeconds;
        item->displayName = text(row.key, row.name);
        // The translated name is also registered under the type, apart from the item itself.
        SetTransitionKindName(row.type, item->displayName);
        item->thumbnail = LibrarySkinPicture(QStringLiteral("Transitions/") + file + QStringLiteral(".jpg"));
        all_.push_back(std::move(item));
    }
    // Needed for the first shown list: SetFilter does nothing when given the category it already
    // has, so it would not fill the list for the initial one.
    filter();
}

// Rebuilds the shown list in table order, with 0 letting everything through. The pointers stay
// valid because all_ owns each item separately and the filter never removes one. The generation
// counts these rebuilds.
void CTransitionItemManager::filter()
{
    shown_.clear();
    for (const auto& item : all_)
        if (filter_ == 0 || item->category == filter_)
            shown_.push_back(item.get());
    ++generation_;
}

// Returns whether the list was rebuilt, which tells the pane if its grid needs new items. A
// category that no item has gives an empty list.
bool CTransitionItemManager::SetFilter(int category)
{
    if (category == filter_)
        return false;
    filter_ = category;
    filter();
    return true;
}

// With Fades chosen the list holds types 10, 13 and 25, so position 1 gives 13 and position 3
// gives no value.
std::optional<int> CTransitionItemManager::TypeAtShownPosition(int position) const
{
    if (position < 0 || position >= int(shown_.size()))
        return std::nullopt;
    return shown_[size_t(position)]->type;
}

QString CTransitionItemManager::GetName(int type) const
{
    // Searches all items and not just the shown ones, so a name is found whatever the filter. An
    // unknown type, or a call before EnsureItems, gives an empty string.
    for (const auto& item : all_)
        if (item->type == type)
            return item->displayName;
    return {};
}

CTransitionLibraryWnd::CTransitionLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services), worker_(std::make_unique<CHoverPreviewWorker>())
{
    // Has to come first, as both the selector and the grid are filled from the manager's lists
    // below.
    CTransitionItemManager::Instance().EnsureItems();
    grid_ = new CLibraryItemGrid(worker_.get(), services_.tip, this);
    grid_->setObjectName(QStringLiteral("CTransitionLibrarySubWnd"));
    grid_->SetDragHandler([this](int position) { startDrag(position); });
    selector_ = new CMoCategorySelectWnd(this);
    connect(selector_, &CMoCategorySelectWnd::categoryChanged, this, &CTransitionLibraryWnd::OnCategoryChanged);
    fillSelector();
    showItems();
}

CTransitionLibraryWnd::~CTransitionLibraryWnd()
{
    // The grid stops its preview while the worker still exists.
    delete grid_;
    grid_ = nullptr;
}

void CTransitionLibraryWnd::fillSelector()
{
    const CTransitionItemManager& m = CTransitionItemManager::Instance();
    std::set<int> categories{0};
    for (const auto& item : m.AllItems())
        categories.insert(item->category);
    selector_->Clear();
    for (int c : categories) {
        // A category beyond the name table has no title to show and gets no row.
        if (c >= CTransitionItemManager::kCategoryCount)
            continue;
        int count = 0;
        // Category 0 counts every item, 32 in all; category 1 counts the three fades.
        for (const auto& item : m.AllItems())
            count += c == 0 || item->category == c ? 1 : 0;
        selector_->AddCategory({c, CTransitionItemManager::CategoryName(c), count, 2});
    }
    // Selects the filter the manager already has, so that a new pane's selector agrees with the
    // cells its grid shows.
    selector_->SelectCategory(m.CategoryFilter(), false);
}

void CTransitionLibraryWnd::showItems()
{
    const auto& shown = CTransitionItemManager::Instance().ShownItems();
    // Copies the pointers into a vector of the base type, which the grid takes; the items stay
    // owned by the manager.
    grid_->SetItems(std::vector<CMoMiniVideoPreviewCtrl*>(shown.begin(), shown.end()));
}

void CTransitionLibraryWnd::OnCategoryChanged(int category)
{
    // Picking the current category again leaves the same items in the grid, so they are only laid
    // out anew.
    if (CTransitionItemManager::Instance().SetFilter(category))
        showItems();
    else
        grid_->LayoutItems();
}

void CTransitionLibraryWnd::Refresh()
{
    // A repaint is enough, since the set of transitions does not change while the program runs.
    grid_->update();
}

void CTransitionLibraryWnd::Layout(const QRect& rect)
{
    const int header = HeaderHeight(), row = CDpiHelper::ScaleYStep(kSelectorHeight);
    selector_->setGeometry(rect.left(), header, rect.width(), row);
    // The height is held at 0 when the pane is shorter than the header and the selector together.
    grid_->setGeometry(rect.left(), header + row, rect.width(), std::max(0, rect.height() - header - row));
}

void CTransitionLibraryWnd::startDrag(int position)
{
    const auto& shown = CTransitionItemManager::Instance().ShownItems();
    if (position < 0 || position >= int(shown.size()))
        return;
    CTransitionItemEx* item = shown[size_t(position)];
    const QRect rect(grid_->mapToGlobal(item->itemRect.topLeft()), item->itemRect.size());
    // Must live until RunLibraryDrag returns, so it is a named local. Both calls get the position
    // in the filtered list, which TypeAtShownPosition can turn into a type while the filter stays
    // the same.
    const LibraryDragOrigin::Scope origin(LibraryDrag::Transition, position);
    RunLibraryDrag(services_, grid_, LibraryDrag::Transition, {position}, rect, item);
}
