#pragma once

#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"

#include <memory>
#include <optional>
#include <vector>

class CHoverPreviewWorker;
class CLibraryItemGrid;
class CMoCategorySelectWnd;

// One of the 32 transitions in the library.
class CTransitionItemEx final : public CMoMiniVideoPreviewCtrl {
public:
    CTransitionItemEx(int index, int type, int category);
    const int type;
    const int category;
};

// The transitions the library offers, the shown (filtered) list, and the
// names of the transition types for the rest of the editor.  UI thread.
class CTransitionItemManager {
public:
    static constexpr int kCount = 32;
    static constexpr int kCategoryCount = 6;
    static constexpr double kPreviewSeconds = 2.4;

    static CTransitionItemManager& Instance();

    // Makes the items once (names, thumbnails, preview clips).
    void EnsureItems();
    const std::vector<std::unique_ptr<CTransitionItemEx>>& AllItems() const { return all_; }
    const std::vector<CTransitionItemEx*>& ShownItems() const { return shown_; }
    int CategoryFilter() const { return filter_; }
    // Shows the items of that category (0: all); false when it was shown already.
    bool SetFilter(int category);
    // Counts every change of the shown list: a drag's position is only
    // good while this stays as it was at the drag's start.
    unsigned ShownGeneration() const { return generation_; }
    // The type at a shown position; none outside the list.
    std::optional<int> TypeAtShownPosition(int position) const;
    // The display name of a type; empty when no item has it.
    QString GetName(int type) const;

    static QString CategoryName(int category);
    // The clip of a preview file name, under the theme's transition folder.
    static QString PreviewPath(const QString& file);

private:
    CTransitionItemManager() = default;
    void filter();

    std::vector<std::unique_ptr<CTransitionItemEx>> all_;
    std::vector<CTransitionItemEx*> shown_;
    int filter_ = 0;
    unsigned generation_ = 0;
};

// The transitions pane: the category row over the item grid.
class CTransitionLibraryWnd : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    static constexpr int kSelectorHeight = 40; // 96-DPI pixels

    CTransitionLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
    ~CTransitionLibraryWnd() override;

    void Refresh() override;
    void Layout(const QRect& rect) override;
    void OnCategoryChanged(int category);

    CMoCategorySelectWnd* Selector() const { return selector_; }
    CLibraryItemGrid* Grid() const { return grid_; }
    CHoverPreviewWorker* Worker() const { return worker_.get(); }

private:
    void fillSelector();
    void showItems();
    void startDrag(int position);

    LibraryServices services_;
    std::unique_ptr<CHoverPreviewWorker> worker_;
    CMoCategorySelectWnd* selector_ = nullptr;
    CLibraryItemGrid* grid_ = nullptr;
};
