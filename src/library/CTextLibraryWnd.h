#pragma once

#include "library/CLibraryItemGrid.h"
#include "library/CMoMiniVideoPreviewCtrl.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"
#include "model/properties/CTextStylePresetManager.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CMoCategorySelectWnd;
class QAction;
class QMenu;

// A text style preset as a cell of the grid: its picture centred on black
// over the cell's ground, the accent band and the display name.
class CTextGridItem final : public CMoMiniVideoPreviewCtrl {
public:
    // The picture is made by makePicture when the cell first needs it, or
    // ahead by the pane (CTextLibraryWnd::makeNextPicture), whichever comes
    // first.
    CTextGridItem(int index, TextItemPtr preset, std::function<QImage(const TextItemPtr&)> makePicture);

    void Draw(QPainter& painter) const override;
    void DrawDragImage(QPainter& painter, bool tileLayout, int count) const override;
    const QImage& Picture() const;

    const TextItemPtr preset;
    bool selected = false;

private:
    std::function<QImage(const TextItemPtr&)> makePicture_;
    mutable QImage picture_;
    mutable bool made_ = false;
};

// The preview picture of a preset: its own picture file, or, when it has
// none, the style drawn as the canvas draws it, fitted into 120 x 70.
QImage TextPresetPicture(const CTextStyleData& style);

// The grid of the text pane: one selected cell, tips without previews, a
// drag at the first move, the context menu and the Alt+A and Delete keys.
class CTextLibrarySubWnd final : public CLibraryItemGrid {
    Q_OBJECT
public:
    CTextLibrarySubWnd(CTipWindow* tip, QWidget* parent);

    // The selected shown position, -1 none.
    int SelectedIndex() const { return selected_; }
    void ClearSelection();
    // The menu of the selected preset: Apply, and Delete for a Custom one.
    std::unique_ptr<QMenu> BuildContextMenu();
    QAction* ApplyAction() const { return apply_; }
    QAction* DeleteAction() const { return delete_; }
    // Runs the menu at a screen point and gives back the chosen action;
    // the toolkit's popup unless a test puts its own.
    using MenuRunner = std::function<QAction*(QMenu& menu, QPoint at)>;
    void SetMenuRunner(MenuRunner runner) { runMenu_ = std::move(runner); }

    std::function<void()> onApply;
    std::function<void()> onDelete;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void select(int position);

    CTipWindow* tipWindow_;
    int selected_ = -1;
    QAction* apply_ = nullptr;
    QAction* delete_ = nullptr;
    MenuRunner runMenu_;
};

// The Text tab: the presets of the text style manager by kind (All,
// Default, Installed, Custom and one category per content pack); a drag
// carries kind 11 and the preset's position in the shown list.
class CTextLibraryWnd final : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    CTextLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
    ~CTextLibraryWnd() override;

    void Refresh() override;
    // After a preset was saved or deleted: the cells and the counts again,
    // the chosen category kept.
    void Reload() override;
    void Layout(const QRect& rect) override;

    void FillCategories();
    void ShowCategory(int id);
    // Puts the selected preset on the last track at the playhead (or the
    // first free track above it) as one step; false when nothing was added.
    bool ApplySelected();
    // Deletes the selected Custom preset after the user agrees; false when
    // nothing was deleted.
    bool DeleteSelected();

    static QString CategoryName(int kind);

    CMoCategorySelectWnd* Selector() const { return selector_; }
    CTextLibrarySubWnd* Grid() const { return grid_; }
    const std::vector<std::unique_ptr<CTextGridItem>>& Shown() const { return shown_; }

private:
    void rebuildCells();
    void makeNextPicture(unsigned generation);
    void startDrag(int position);
    TextItemPtr selectedPreset() const;
    QImage pictureOf(const TextItemPtr& preset);

    LibraryServices services_;
    std::vector<std::unique_ptr<CTextGridItem>> shown_;
    // The cells' pictures are made ahead while the program is idle, one a
    // turn; a rebuild of the cells starts that anew.
    unsigned cellsGeneration_ = 0;
    std::size_t nextPicture_ = 0;
    // Pictures drawn from the styles, kept while their presets live.
    std::map<const CTextItem*, std::pair<std::weak_ptr<CTextItem>, QImage>> pictures_;
    CMoCategorySelectWnd* selector_ = nullptr;
    CTextLibrarySubWnd* grid_ = nullptr;
};
