// The View menu's commands.
#include "app/FrameCommandRows.h"

#include "document/CProject.h"

// Builds the View menu's rows: the content pane, the canvas scale, the timeline, the playback
// quality and the properties pane. Rules shared by several rows say when a command is enabled or
// ticked, and shared handlers carry the commands out, both working from the command id. The canvas
// scale and the quality live in the current project, so a handler changes the project and the
// matching rule reads it back for the tick. For the scale and quality families the position of an
// id within its range is the data, so ids, lookup table and rows must keep the same order.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::viewMenu()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    constexpr int Display = kSubmenuDisplayArea, Timeline = kSubmenuTimeline, Quality = kSubmenuPlaybackQuality;
    // The margin makes a playhead that rounding has left a hair past zero count as being at the
    // start, so the backward steps are off there.
    static constexpr Rule playheadAfterStart = [](const F& f, int) {
        return f.document_ && playheadTime(*f.document_) > kEpsilon;
    };
    // On an empty timeline, with both the end time and the playhead at 0, neither this rule nor
    // the one above holds, so all the stepping rows are disabled.
    static constexpr Rule playheadBeforeEnd = [](const F& f, int) {
        return f.document_ && playheadTime(*f.document_) < f.document_->GetEndTime() - kEpsilon;
    };
    // The fit flag outranks the stored scale: while it is set no percentage is ticked, even though
    // scaleChoice still holds one. The id's distance from ID_DISPLAY_25 is the table index, so the
    // 100% row, ID_DISPLAY_25 + 3, compares with entry 3. An id outside the six scale rows must
    // not use this rule.
    static constexpr Rule scaleShown = [](const F& f, int id) {
        const auto p = f.project();
        return p && !p->fitFlag && p->scaleChoice.id == kDisplayChoiceNumbers[id - ID_DISPLAY_25];
    };
    // Quality numbers start at 1, not 0: the Full row gives 1 and the 1/4 row, ID_QUALITY_FULL +
    // 2, gives 3. The quality handler below uses the same sum, and the two must change together or
    // the tick lands on the wrong row.
    static constexpr Rule qualityChosen = [](const F& f, int id) {
        const auto p = f.project();
        return p && p->proxyChoice.id == id - (ID_QUALITY_FULL - 1);
    };
    // The families whose ids differ only in a direction or a number.
    const Handler canvasZoom = [](F& f, int id) {
        // The project is held in a local for the whole handler, so the choice is read from and
        // written to the same one.
        const auto p = f.project();
        if (!p)
            return;
        // The next choice is worked out from the project while fitFlag still has its old value.
        // The flag is cleared afterwards, so a zoom step also leaves Fit mode.
        p->SetScaleChoice(id == ID_CANVAS_ZOOM_IN ? p->GetZoomInChoice() : p->GetZoomOutChoice());
        p->fitFlag = 0;
        if (f.panes_)
            f.panes_->fitCanvas();
    };
    // This is the write side of scaleShown and uses the same table index: the 75% row,
    // ID_DISPLAY_25 + 2, looks up the choice whose number is entry 2. Clearing fitFlag is what
    // lets the new percentage show its tick.
    const Handler displayScale = [](F& f, int id) {
        if (const auto p = f.project()) {
            p->fitFlag = 0;
            p->SetScaleChoice(FindScaleChoice(kDisplayChoiceNumbers[id - ID_DISPLAY_25]));
        }
        // The canvas is laid out again even when there is no project, unlike in canvasZoom, which
        // returns early.
        if (f.panes_)
            f.panes_->fitCanvas();
    };
    // The argument is true for increase and false for any other id, here decrease.
    const Handler trackHeights = [](F& f, int id) { f.changeTrackHeights(id == ID_INCREASE_TRACK_HEIGHTS); };
    // One frame forward or one back. The rows' rules keep the step from being offered at the end
    // it would run past.
    const Handler frameStep = [](F& f, int id) { f.stepFrames(id == ID_NEXT_FRAME ? 1 : -1); };
    // The first argument is the direction, true for forward. The second separates this from
    // mediaJump, which passes true.
    const Handler editJump = [](F& f, int id) { f.jumpToEdit(id == ID_NEXT_EDIT, false); };
    const Handler mediaJump = [](F& f, int id) { f.jumpToEdit(id == ID_NEXT_MEDIA, true); };
    // The inverse of qualityChosen: ID_QUALITY_FULL + 3, the 1/8 row, applies quality 4.
    const Handler quality = [](F& f, int id) { f.applyPlaybackQuality(id - (ID_QUALITY_FULL - 1)); };

    // The labels Zoom In and Zoom Out appear twice, once for the canvas and once for the timeline,
    // so a row is told apart by its id and submenu and never by its label.
    return {
        {.id = ID_SHOW_CONTENT_PANE,
         .menu = ViewMenu,
         .label = "Show Content Pane",
         .keys = {key(Qt::CTRL | Qt::Key_1)},
         .run =
             [](F& f, int) {
                 // The library may be missing when the command runs, so it is looked up here again
                 // and not taken for granted from the enabled rule.
                 if (auto* library = libraryOf(f))
                     library->ToggleContainer();
                 // The menu texts are refreshed after the toggle, so they are built from the
                 // pane's new state.
                 f.LocalizeMenus();
             },
         .enabled = withLibrary},
        {.id = ID_CANVAS_ZOOM_IN, .menu = ViewMenu, .label = "Zoom In",
         .keys = {key(Qt::Key_Equal), key(Qt::KeypadModifier | Qt::Key_Plus)}, .submenu = Display, .run = canvasZoom,
         .enabled = withPanes},
        {.id = ID_CANVAS_ZOOM_OUT, .menu = ViewMenu, .label = "Zoom Out",
         .keys = {key(Qt::Key_Minus), key(Qt::KeypadModifier | Qt::Key_Minus)}, .submenu = Display,
         .run = canvasZoom, .enabled = withPanes},
        {.id = ID_DISPLAY_FIT,
         .menu = ViewMenu,
         .label = "Fit",
         .submenu = Display,
         .run =
             [](F& f, int) {
                 // The stored percentage is left alone; it merely loses its tick, because
                 // scaleShown checks the flag first.
                 if (const auto p = f.project())
                     p->fitFlag = 1;
                 // The flag has to be set before this call for the new layout to go by it.
                 if (f.panes_)
                     f.panes_->fitCanvas();
             },
         .enabled = always,
         .checked =
             [](const F& f, int) {
                 // Fit and the percentages read the same flag in opposite senses, so at most one
                 // family shows a tick.
                 const auto p = f.project();
                 return p && p->fitFlag;
             },
         .checkable = true},
        {.id = ID_DISPLAY_25, .menu = ViewMenu, .label = "25%", .submenu = Display, .run = displayScale,
         .enabled = always,
         .checked = scaleShown,
         .checkable = true},
        {.id = ID_DISPLAY_25 + 1, .menu = ViewMenu, .label = "50%", .submenu = Display, .run = displayScale,
         .enabled = always,
         .checked = scaleShown,
         .checkable = true},
        {.id = ID_DISPLAY_25 + 2, .menu = ViewMenu, .label = "75%", .submenu = Display, .run = displayScale,
         .enabled = always,
         .checked = scaleShown,
         .checkable = true},
        {.id = ID_DISPLAY_25 + 3, .menu = ViewMenu, .label = "100%", .submenu = Display, .run = displayScale,
         .enabled = always,
         .checked = scaleShown,
         .checkable = true},
        {.id = ID_DISPLAY_25 + 4, .menu = ViewMenu, .label = "200%", .submenu = Display, .run = displayScale,
         .enabled = always,
         .checked = scaleShown,
         .checkable = true},
        {.id = ID_DISPLAY_300, .menu = ViewMenu, .label = "300%", .submenu = Display, .run = displayScale,
         .enabled = always,
         .checked = scaleShown,
         .checkable = true},
        {.id = ID_DETACH_CANVAS, .menu = ViewMenu, .label = "Detach Display Area", .submenu = Display,
         .run = [](F& f, int) { f.detached_ ? f.AttachCanvas() : f.DetachCanvas(); },
         .enabled = [](const F& f, int) { return f.panes_ && !f.fullScreen_; }},
        {.id = ID_FULL_SCREEN, .menu = ViewMenu, .label = "Full Screen/Restore", .keys = {key(Qt::Key_F)},
         .submenu = Display, .run = [](F& f, int) { f.EnterFullScreen(); },
         .enabled = attachedWindowed},
        {.id = ID_TIMELINE_ZOOM_IN,
         .menu = ViewMenu,
         .label = "Zoom In",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)},
         .submenu = Timeline,
         .run =
             [](F& f, int) {
                 // This goes through the timeline's own toolbar and leaves the project's canvas
                 // scale alone. Both the edit window and the document must be there, otherwise the
                 // command does nothing.
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->Toolbar()->ZoomIn();
             },
         .enabled = withEditArea},
        {.id = ID_TIMELINE_ZOOM_OUT,
         .menu = ViewMenu,
         .label = "Zoom Out",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)},
         .submenu = Timeline,
         .run =
             [](F& f, int) {
                 // The same two conditions hold here as for zooming in.
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->Toolbar()->ZoomOut();
             },
         .enabled = withEditArea},
        {.id = ID_TIMELINE_FIT,
         .menu = ViewMenu,
         .label = "Zoom to Fit Timeline",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
         .submenu = Timeline,
         .run =
             [](F& f, int) {
                 // Fitting is asked of the edit window itself, not of its toolbar as the two zoom
                 // steps are.
                 if (CEditWnd* edit = editOf(f); edit && f.document_)
                     edit->OnZoomToFit();
             },
         .enabled = withEditArea},
        {.id = ID_INCREASE_TRACK_HEIGHTS, .menu = ViewMenu, .label = "Increase Track Heights",
         .keys = {key(Qt::ALT | Qt::Key_Equal)}, .submenu = Timeline, .run = trackHeights,
         .enabled = [](const F& f, int) { return f.document_ && f.document_->GetTrackHeightFactor() >= 1; }},
        {.id = ID_DECREASE_TRACK_HEIGHTS, .menu = ViewMenu, .label = "Decrease Track Heights",
         .keys = {key(Qt::ALT | Qt::Key_Minus)}, .submenu = Timeline, .run = trackHeights,
         .enabled = [](const F& f, int) { return f.document_ && f.document_->GetTrackHeightFactor() < 30; }},
        {.id = ID_PREVIOUS_FRAME, .menu = ViewMenu, .label = "Previous Frame", .keys = {key(Qt::Key_Left)},
         .submenu = Timeline, .run = frameStep, .enabled = playheadAfterStart},
        {.id = ID_NEXT_FRAME, .menu = ViewMenu, .label = "Next Frame", .keys = {key(Qt::Key_Right)},
         .submenu = Timeline, .run = frameStep, .enabled = playheadBeforeEnd},
        {.id = ID_PREVIOUS_EDIT, .menu = ViewMenu, .label = "Previous Edit", .keys = {key(Qt::Key_Up)},
         .submenu = Timeline, .run = editJump, .enabled = playheadAfterStart},
        {.id = ID_NEXT_EDIT, .menu = ViewMenu, .label = "Next Edit", .keys = {key(Qt::Key_Down)},
         .submenu = Timeline, .run = editJump, .enabled = playheadBeforeEnd},
        {.id = ID_PREVIOUS_MEDIA, .menu = ViewMenu, .label = "Previous Media",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)}, .submenu = Timeline, .run = mediaJump,
         .enabled = playheadAfterStart},
        {.id = ID_NEXT_MEDIA, .menu = ViewMenu, .label = "Next Media",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)}, .submenu = Timeline, .run = mediaJump,
         .enabled = playheadBeforeEnd},
        {.id = ID_QUALITY_FULL, .menu = ViewMenu, .label = "Full", .submenu = Quality, .run = quality,
         .enabled = always,
         .checked = qualityChosen,
         .checkable = true},
        {.id = ID_QUALITY_FULL + 1, .menu = ViewMenu, .label = "1/2", .submenu = Quality, .run = quality,
         .enabled = always,
         .checked = qualityChosen,
         .checkable = true},
        {.id = ID_QUALITY_FULL + 2, .menu = ViewMenu, .label = "1/4", .submenu = Quality, .run = quality,
         .enabled = always,
         .checked = qualityChosen,
         .checkable = true},
        {.id = ID_QUALITY_FULL + 3, .menu = ViewMenu, .label = "1/8", .submenu = Quality, .run = quality,
         .enabled = always,
         .checked = qualityChosen,
         .checkable = true},
        {.id = ID_QUALITY_SIXTEENTH, .menu = ViewMenu, .label = "1/16", .submenu = Quality, .run = quality,
         .enabled = always,
         .checked = qualityChosen,
         .checkable = true},
        separator(ViewMenu),
        {.id = ID_PROPERTIES_PANE, .menu = ViewMenu, .label = "Show Properties Pane",
         .keys = {key(Qt::CTRL | Qt::Key_2)}, .run = [](F& f, int) { f.TogglePropertyPane(); },
         .enabled = always,
         .checked = [](const F& f, int) {
             // In Qt isHidden() tells whether the pane itself was hidden, not whether it can be
             // seen now. The tick therefore stays when a window around the pane is out of sight.
             return f.panes_ && f.panes_->properties && !f.panes_->properties->isHidden();
         }},
    };
}
