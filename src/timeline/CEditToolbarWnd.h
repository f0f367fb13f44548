#pragma once

#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class CMoButton;
class CMoSlider;
class COptions;
class CTDocument;
class CTipWindow;

// The document edits behind the timeline toolbar's buttons, and the main
// window's parts it reaches; an empty member leaves its step out.
struct EditToolbarServices {
    COptions* options = nullptr; // "TimeLineZoomFactor"
    CTipWindow* tip = nullptr;   // the main window's tip window
    std::function<void()> split;
    std::function<void()> cutSelection;   // elements of the range, or the selected ones
    std::function<void()> cutAnimations;  // the selected animation bars
    std::function<void()> copyToClipboard;
    std::function<void()> copyAnimations;
    std::function<void()> pasteAtPlayhead;
    std::function<void()> pasteAnimations;
    // The clipboards: copied animation bars pending, elements on the
    // element clipboard.
    std::function<bool()> hasCopiedAnimations;
    std::function<bool()> clipboardHasElements;
    // The main window scrolls the timeline to a position (it clamps).
    std::function<void(int position)> scrollTo;
    // The toolbar's buttons are re-evaluated later, as after each click.
    std::function<void()> updateLater;
};

// The timeline toolbar: zoom out, the zoom slider, zoom in, zoom to fit,
// undo, redo, split, cut, copy, paste, three seek buttons that scroll the
// view to a ruler item, and playhead home and end.  UI thread only.
class CEditToolbarWnd : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        IdZoomOut = 2005,
        IdZoomIn = 2006,
        IdUndo = 2007,
        IdRedo = 2008,
        IdSplit = 2009,
        IdCut = 2010,
        IdCopy = 2011,
        IdPaste = 2012,
        IdSeekStart = 2013,
        IdSeekEnd = 2014,
        IdSeekPlayhead = 2015,
        IdSlider = 2017,
        IdZoomToFit = 3051,
        IdHome = 3043,
        IdEnd = 3044,
    };
    static constexpr int kControlId = 2016;
    static constexpr int kHeight = 38; // scaled by ScaleYStep
    static constexpr int kButtonCount = 14;

    CEditToolbarWnd(std::shared_ptr<CTDocument> document, EditToolbarServices services, QWidget* parent = nullptr);

    void UpdateButtons();
    void ZoomIn();
    void ZoomOut();
    // The slider's scroll codes: 0 zooms in, 1 out.
    void OnSliderScroll(int code);
    void SeekSelectionStart();
    void SeekSelectionEnd();
    void SeekPlayhead();
    void MovePlayheadHome();
    void MovePlayheadEnd();
    void OnCommand(int id);

    void SetZoomPosition(int level);
    CMoSlider* ZoomSlider() const { return slider_; }
    CMoButton* Button(int id) const;
    const std::array<QRect, 4>& Separators() const { return separators_; }
    void LayoutControls();

signals:
    // To the edit area, at once.
    void zoomLevelRequested(int level);
    void zoomToFitRequested();
    void undoRequested();
    void redoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void seekTo(int itemX, int newScroll);
    void setActive(int id, bool active);

    std::shared_ptr<CTDocument> document_;
    EditToolbarServices services_;
    CMoSlider* slider_ = nullptr;
    std::array<CMoButton*, kButtonCount> buttons_{};
    std::array<QRect, 4> separators_{};
};
