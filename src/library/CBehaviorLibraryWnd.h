#pragma once

#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"

#include <array>
#include <memory>
#include <vector>

class CHoverPreviewWorker;
class CLibraryItemGrid;
class CModeSwitchBar;
class CMoCategorySelectWnd;

// A behaviour preset in the library grid; its index is the preset's id.
class CBehaviorItem final : public CMoMiniVideoPreviewCtrl {
public:
    CBehaviorItem(int presetId, int category);
    const int presetId;
    const int category;
};

// The behaviour presets by type (In, During, Out), each type filtered by
// the category it last showed; a drag carries kind 9 and the preset's id.
class CBehaviorLibraryWnd : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    CBehaviorLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
    ~CBehaviorLibraryWnd() override;

    // Reads the presets again and shows In, all categories.
    void Refresh() override;
    void Layout(const QRect& rect) override;
    void OnTypeChanged(int type);
    void OnCategoryChanged(int category);

    int CurrentType() const { return type_; }
    CModeSwitchBar* TypeBar() const { return typeBar_; }
    CMoCategorySelectWnd* Selector() const { return selector_; }
    CLibraryItemGrid* Grid() const { return grid_; }
    const std::vector<CBehaviorItem*>& Shown() const { return shown_; }

private:
    void loadItems();
    void fillCategories();
    void startDrag(int position);

    LibraryServices services_;
    std::unique_ptr<CHoverPreviewWorker> worker_;
    std::array<std::vector<std::unique_ptr<CBehaviorItem>>, 3> items_; // by type
    std::vector<CBehaviorItem*> shown_;
    std::array<int, 3> categoryByType_{0, 0, 0};
    int type_ = 0;
    CModeSwitchBar* typeBar_ = nullptr;
    CMoCategorySelectWnd* selector_ = nullptr;
    CLibraryItemGrid* grid_ = nullptr;
};

// A picture file shrunk to fit 240 x 140 with its aspect kept; null for a
// file that is missing, damaged or of an unreasonable size.
QImage LoadLibraryThumbnail(const QString& path);

class CBehaviorData;
// A preset without a picture of its own: its movement drawn as the frame's
// ghosts from the first keyframe to the last over the canvas, 240 x 140.
QImage DrawBehaviorPicture(const CBehaviorData& preset);
