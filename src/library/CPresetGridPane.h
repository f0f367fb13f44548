#pragma once

#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"

#include <memory>
#include <vector>

class CHoverPreviewWorker;
class CLibraryItemGrid;

// One item of a fixed library grid: its number, name, clip, thumbnail and
// what its drag carries.
struct LibraryItemDef {
    int type;
    const char* key;
    const char* text;
    const char* section;   // of the language file
    const char* preview;   // clip file name; empty: no preview
    const char* thumbnail; // skin picture file
    int dragKind;
    int dragId;
};

// An item of such a grid.
class CPresetGridItem final : public CMoMiniVideoPreviewCtrl {
public:
    CPresetGridItem(int index, int accentKind, const LibraryItemDef& def) : CMoMiniVideoPreviewCtrl(index, accentKind), def(def) {}
    const LibraryItemDef def;
};

// A pane of a fixed table of items in the common grid: the animations and
// the advanced effects.  The grid starts gridTop (96-DPI pixels) below the
// pane's top.
class CPresetGridPane : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    CPresetGridPane(const LibraryServices& services, const QString& name, const std::vector<LibraryItemDef>& table,
                    const QString& previewFolder, int accentKind, int gridTop, QWidget* parent);
    ~CPresetGridPane() override;

    void Refresh() override;
    void Layout(const QRect& rect) override;
    CLibraryItemGrid* Grid() const { return grid_; }
    const std::vector<std::unique_ptr<CPresetGridItem>>& Items() const { return items_; }

private:
    void startDrag(int position);

    LibraryServices services_;
    std::unique_ptr<CHoverPreviewWorker> worker_;
    std::vector<std::unique_ptr<CPresetGridItem>> items_;
    CLibraryItemGrid* grid_ = nullptr;
    const int gridTop_;
};

// The nine animation presets; a drag carries kind 8 and the preset.
class CAnimationLibraryWnd final : public CPresetGridPane {
public:
    CAnimationLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
};

// Remove Color, Color LUTs, Clip Speed, Mosaic and Color Pass.
class CAdvanceLibraryWnd final : public CPresetGridPane {
public:
    CAdvanceLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
};

// The 23 image filters; a drag carries kind 4 and the filter's id, after
// the pointer moved more than 3 pixels.  No previews, no tips.
class CImageFilterLibraryWnd final : public CPresetGridPane {
public:
    CImageFilterLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
};

// Fade In and Fade Out, dragged onto sound by their index (kind 5); the
// grid does not scroll.
class CAudioEffectLibraryWnd final : public CPresetGridPane {
public:
    CAudioEffectLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
};

// A skin picture by its file name, as loaded for the current DPI; null
// when the skin has none.
QImage LibrarySkinPicture(const QString& relative);
