#pragma once

#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"

#include <QFont>
#include <QWidget>
#include <memory>
#include <vector>

class CMoButton;
class CMoScrollControl;
class CTCaption;
class CTDocument;

// The list of the project's shown captions, earliest first: a time label
// and the text of each.  A click picks a caption: selected, the playhead on
// it and its editing started.
class CCaptionLibrarySubWnd final : public QWidget {
    Q_OBJECT
public:
    CCaptionLibrarySubWnd(const LibraryServices& services, QWidget* parent);

    // Reads the captions of the document again.
    void Reload();
    void Clear();
    const std::vector<std::shared_ptr<CTCaption>>& Captions() const { return captions_; }
    int ScrollPos() const { return scrollPos_; }
    CMoScrollControl* ScrollBar() const { return scrollBar_; }
    // One scroll request (GridScroll).
    void Scroll(int request, int trackPos = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CTDocument* document() const;
    void layoutRows();
    void setScrollRange(int wanted);
    void ensureSelectedVisible();
    int contentHeight() const;

    LibraryServices services_;
    CMoScrollControl* scrollBar_ = nullptr;
    std::vector<std::shared_ptr<CTCaption>> captions_;
    int scrollPos_ = 0;
    QFont font_;
};

// The Captions tab: the caption list over a bar with Add Caption and Remove
// Caption.
class CCaptionLibraryWnd final : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    CCaptionLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);

    void Refresh() override;
    void Reload() override;
    void Clear() override;
    void Layout(const QRect& rect) override;

    // A caption of the default length: after the caption or text being
    // edited (the playhead follows), else at the playhead on the first
    // track when it takes one, else on a new track.  One undoable step.
    bool OnAddCaption();
    // Removes the selected captions as one step; nothing without one.
    bool OnRemoveCaption();

    CCaptionLibrarySubWnd* List() const { return list_; }
    CMoButton* AddButton() const { return add_; }
    CMoButton* RemoveButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A pane brought to the front lists the captions as they are now.
    void showEvent(QShowEvent* event) override;

private:
    LibraryServices services_;
    CMoButton* add_ = nullptr;
    CMoButton* remove_ = nullptr;
    CCaptionLibrarySubWnd* list_ = nullptr;
    QRect bottomBar_;
};
