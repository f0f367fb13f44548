/*
 * Computes where the frame's panes go and moves the widgets there. CWndLayoutManager does the
 * arithmetic on the rectangles kept in panes_->rects, and placePanes alone applies them to the
 * widgets. LayoutPanes makes a full layout and sets laidOut; until then the splitter handlers and
 * toggles have no rectangles to adjust. The choices of what is shown are read afresh from the
 * options and widgets each time, so a changed option must be written before anything is laid out.
 */
#include "app/CMontaroFrame.h"
#include "app/CMontaroFrameLayout.h"
#include "app/CMontaroFramePanes.h"
#include "app/CPaneSplitterBand.h"

#include "app/CCaptionBarManager.h"
#include "canvas/CCanvasWnd.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "library/CTabPage.h"
#include "timeline/CEditWnd.h"

#include <QScreen>

namespace {

bool readShowPropertyWnd()
{
    COptions* options = COptions::Instance();
    if (!options)
        return false;
    // The lock lives to the end of the function, so the flag is read while it is held. With no
    // options at all the pane counts as hidden.
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    const CGenericOptions* g = generic.Get();
    return g && g->showPropertyWnd != 0;
}

void writeShowPropertyWnd(bool shown)
{
    COptions* options = COptions::Instance();
    if (!options)
        return;
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    if (CGenericOptions* g = generic.Get())
        g->showPropertyWnd = shown ? 1 : 0;
}

// PaneLayout returns a reference, so the answer for a frame without panes needs an object that
// outlives the call.
const PaneRects kNoRects;

} // namespace

const PaneRects& CMontaroFrame::PaneLayout() const
{
    return panes_ ? panes_->rects : kNoRects;
}

PaneChoices CMontaroFrame::paneChoices() const
{
    PaneChoices c;
    c.contentShown = ReadShowTabpageContainer();
    c.propertiesShown = readShowPropertyWnd();
    // isHidden tells the pane's own state, whereas isVisible would also be false whenever a parent
    // is not on screen.
    c.captionShown = panes_ && panes_->caption && !panes_->caption->isHidden();
    c.textShown = panes_ && panes_->text && !panes_->text->isHidden();
    return c;
}

bool CMontaroFrame::layoutWindowSettled() const
{
    // A maximised window first comes with its old size until the window
    // manager answers; a size clamped then must not be remembered.
    if (!isMaximized())
        return true;
    const QScreen* s = screen();
    if (!s)
        return true;
    const QRect avail = s->availableGeometry();
    // The margin leaves room for frames and rounding. If the scaled margin is 64 pixels and the
    // available area 1920 by 1040, the window counts as settled from 1856 by 976; both sides must
    // reach it.
    return width() >= avail.width() - CDpiHelper::ScaleX(64) && height() >= avail.height() - CDpiHelper::ScaleY(64);
}

// Does nothing until the panes it tests exist and the window is visible and not minimised, as the
// client size is no use before that.
void CMontaroFrame::LayoutPanes()
{
    if (!panes_ || !panes_->client || !panes_->canvasWnd || !panes_->caption || !panes_->text ||
        !panes_->properties || !isVisible() || isMinimized())
        return;
    CWndLayoutManager& layout = CWndLayoutManager::Instance();
    const PaneChoices choices = paneChoices();
    const QRect client = panes_->client->rect();
    if (layoutWindowSettled()) {
        panes_->rects = layout.Layout(isMaximized(), client, choices);
    } else {
        // The same rectangles, with the remembered sizes left as they were.
        CWndLayoutManager scratch = layout;
        panes_->rects = scratch.Layout(isMaximized(), client, choices);
    }
    panes_->contentShown = choices.contentShown;
    // From here on the rectangles are valid, and placePanes and the splitter handlers may use
    // them. It has to be set before placePanes, which otherwise skips the geometry.
    panes_->laidOut = true;
    placePanes();
    if (document_)
        UpdateTimelineScroll(document_->GetScrollX(), false);
}

// Safe to call before the first layout: it then changes only visibility and leaves positions
// alone. The caption and text panes get their geometry here but are not shown or hidden; their own
// state is an input to the layout.
void CMontaroFrame::placePanes()
{
    if (!panes_)
        return;
    FramePanes& p = *panes_;
    const PaneChoices choices = paneChoices();
    // The display area's place holds the canvas, or while it is away in
    // its own window the placeholder (none in full screen, which covers
    // the frame).
    QWidget* display = detached_ ? p.placeholder : (fullScreen_ ? nullptr : p.canvasWnd);
    if (p.laidOut) {
        const PaneRects& r = p.rects;
        p.library->setGeometry(r.library);
        if (display)
            display->setGeometry(r.display);
        if (p.edit)
            p.edit->setGeometry(r.editArea);
        p.caption->setGeometry(r.caption);
        p.text->setGeometry(r.text);
        p.properties->setGeometry(r.properties);
        if (p.scrollBar)
            p.scrollBar->setGeometry(r.scrollBar);
        if (p.libraryBand) {
            const int band = CDpiHelper::ScaleXStep(4);
            // Centres the band on the library's right edge. For a library at x 0 that is 300 wide
            // and a band of 4, it covers x 298 to 301, half over each neighbour.
            p.libraryBand->setGeometry(r.library.x() + r.library.width() - band / 2, r.library.y(), band,
                                       r.library.height());
        }
    }
    p.library->show();
    if (display)
        display->show();
    if (p.edit)
        p.edit->show();
    p.properties->setVisible(choices.propertiesShown);
    // Brings the caption bar's button in line with the stored choice, whichever path changed it.
    if (captionBar_)
        if (auto* toggle = dynamic_cast<CCaptionTextImageButton*>(captionBar_->Button(CCaptionBarManager::Properties)))
            toggle->SetToggleState(choices.propertiesShown);
    if (p.scrollBar)
        p.scrollBar->show();
    if (p.libraryBand) {
        p.libraryBand->setVisible(choices.contentShown);
        // The band overlaps the panes on both sides, so it must lie above them to receive the
        // mouse.
        p.libraryBand->raise();
    }
}

// Refits the display column within the present rectangles instead of computing a full layout.
void CMontaroFrame::relayoutDisplayColumn()
{
    if (!panes_ || !panes_->laidOut)
        return placePanes();
    CWndLayoutManager::Instance().PlaceDisplayColumn(panes_->rects, paneChoices());
    placePanes();
}

// False means there is no edit pane to resize. A drag before the first layout is accepted but
// moves nothing; the other splitter handlers follow the same rule.
bool CMontaroFrame::OnSplitEditArea(int dy)
{
    if (!panes_ || !panes_->edit)
        return false;
    if (!panes_->laidOut)
        return true;
    CWndLayoutManager::Instance().MoveEditAreaTop(panes_->rects, dy, panes_->client->rect(), paneChoices());
    placePanes();
    if (document_)
        UpdateTimelineScroll(document_->GetScrollX(), false);
    return true;
}

bool CMontaroFrame::OnSplitLibrary(int dx)
{
    if (!panes_ || !panes_->library)
        return false;
    if (!panes_->laidOut)
        return true;
    CWndLayoutManager::Instance().MoveLibraryRight(panes_->rects, dx, panes_->client->rect(), paneChoices());
    placePanes();
    return true;
}

bool CMontaroFrame::splitEditorPane(bool caption, int dy)
{
    // A missing panes_ gives a null pane as well, so the one test below covers both cases.
    QWidget* pane = !panes_ ? nullptr : caption ? panes_->caption : panes_->text;
    if (!pane)
        return false;
    if (!panes_->laidOut)
        return true;
    CWndLayoutManager::Instance().MoveEditorPaneTop(panes_->rects, dy, caption, paneChoices());
    placePanes();
    pane->update();
    update();
    return true;
}

bool CMontaroFrame::OnSplitCaptionPane(int dy)
{
    return splitEditorPane(true, dy);
}

bool CMontaroFrame::OnSplitTextPane(int dy)
{
    return splitEditorPane(false, dy);
}

// Returns true only when the shown state really changed. A repeated request still refits the
// display column.
bool CMontaroFrame::ShowContentPane(bool shown)
{
    if (!panes_ || !panes_->library)
        return false;
    // The tab page keeps the choice itself before it tells the frame; the
    // state the layout shows is what a repeated request is measured by.
    if (shown == panes_->contentShown) {
        relayoutDisplayColumn();
        return false;
    }
    // Stored before the layout, because paneChoices reads the option back. contentShown is set
    // here too, since the placePanes branch does not update it.
    WriteShowTabpageContainer(shown);
    panes_->contentShown = shown;
    if (isVisible() && !isMinimized())
        LayoutPanes();
    else
        placePanes();
    return true;
}

void CMontaroFrame::TogglePropertyPane()
{
    if (!panes_ || !panes_->properties)
        return;
    const bool shown = !readShowPropertyWnd();
    // Written first, as the placement below reads the choice from the options again.
    writeShowPropertyWnd(shown);
    if (panes_->laidOut && isVisible() && !isMinimized()) {
        // Only the right-hand edges move: the display area, the editor
        // panes below it and the properties pane.
        PaneRects& r = panes_->rects;
        const int right = panes_->client->rect().width();
        // With a client 1600 wide and a properties width of 300, showing the pane puts the edge at
        // 1300 and the pane at x 1300, 300 wide. Hiding it moves the edge to 1600 and leaves the
        // pane with width 0. The max calls keep widths from going negative in a narrow window.
        const int displayRight = shown ? right - CWndLayoutManager::PropertiesWidth() : right;
        r.display.setWidth(std::max(0, displayRight - r.display.x()));
        r.properties = QRect(displayRight, r.properties.y(), std::max(0, right - displayRight), r.properties.height());
        relayoutDisplayColumn();
    } else {
        // No usable geometry now, so only visibility changes; the next full layout picks up the
        // stored choice.
        placePanes();
    }
    if (captionBar_)
        captionBar_->update();
    update();
}
