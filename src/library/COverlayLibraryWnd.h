#pragma once

#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"
#include "model/COverlayItem.h"

#include <memory>
#include <vector>

class CHoverPreviewWorker;
class CLibraryItemGrid;
class CMoCategorySelectWnd;

// An overlay of the library grid.
class COverlayGridItem final : public CMoMiniVideoPreviewCtrl {
public:
    COverlayGridItem(int index, OverlayItemPtr overlay);
    const OverlayItemPtr overlay;
};

// The overlays by category; a drag carries kind 7 and the overlay's
// position in the shown list, and is refused while its video is missing.
class COverlayLibraryWnd : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    COverlayLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
    ~COverlayLibraryWnd() override;

    void Refresh() override;
    void Layout(const QRect& rect) override;
    void OnCategoryChanged(int category);

    CMoCategorySelectWnd* Selector() const { return selector_; }
    CLibraryItemGrid* Grid() const { return grid_; }
    const std::vector<std::unique_ptr<COverlayGridItem>>& Shown() const { return shown_; }

    static QString CategoryName(int category);

private:
    void fillCategories();
    void showItems();
    void startDrag(int position);

    LibraryServices services_;
    std::unique_ptr<CHoverPreviewWorker> worker_;
    std::vector<std::unique_ptr<COverlayGridItem>> shown_;
    CMoCategorySelectWnd* selector_ = nullptr;
    CLibraryItemGrid* grid_ = nullptr;
};
