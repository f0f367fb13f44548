// The commands no menu lists: keys, the caption bar's and the display
// area's buttons and popups reach them.
#include "app/FrameCommandRows.h"

#include "app/CCaptionBarManager.h"
#include "core/CVolumeManager.h"
#include "document/DocumentNotifications.h"
#include "model/NotificationCodes.h"

// Builds the command rows that carry no menu, so a key press or another part of the window has to
// start them. The handlers shared by several rows come first and tell their commands apart by the
// id they are given. The rows then pair each id with a handler and a rule for when it is enabled.
// A new id given to a shared handler needs a look at that handler's fallback case, because an id
// it does not test for is treated as its last choice.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::unlisted()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    const Handler projectSettings = [](F& f, int) { f.ShowProjectSettings(); };
    // One handler serves both ends: ID_PLAYHEAD_TO_START goes to 0.0 and any other id goes to the
    // document's end time. Without a document it does nothing, which matters because both rows are
    // always enabled.
    const Handler playheadToEdge = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        if (!doc)
            return;
        f.movePlayhead(id == ID_PLAYHEAD_TO_START ? 0.0 : doc->GetEndTime());
        // The playhead has its new time before the alignments are rebuilt, and both are done
        // before the first notification goes out, so listeners never see the old position.
        doc->RebuildAlignments();
        namespace P = Notification::Payload;
        // Two notifications go out for the edge that was reached, and the general one below
        // follows for either edge.
        if (id == ID_PLAYHEAD_TO_START) {
            Notification::send(*doc, P::PlayheadToStart{});
            Notification::send(*doc, P::PlayheadToStartSecond{});
        } else {
            Notification::send(*doc, P::PlayheadToEnd{});
            Notification::send(*doc, P::PlayheadToEndSecond{});
        }
        NotifyPlayheadMoved(*doc);
    };
    // Without a caption bar the key does nothing. An id that is neither pan nor edit ends up as
    // the crop tool.
    const Handler tool = [](F& f, int id) {
        // The tool group's button, pressed as a click would.
        if (f.captionBar_)
            f.captionBar_->Click(id == ID_PAN_TOOL    ? CCaptionBarManager::PanTool
                                 : id == ID_EDIT_TOOL ? CCaptionBarManager::EditTool
                                                      : CCaptionBarManager::CropTool);
    };
    // The tab number comes from the id alone, so the ids must stay consecutive and in tab order.
    // Key T has ID_LIBRARY_TAB_FIRST + 1, which gives SelectTab(2).
    const Handler libraryTab = [](F& f, int id) {
        // The letters are the tabs in their order: M is 1, E is 11.
        if (auto* library = libraryOf(f))
            library->SelectTab(id - ID_LIBRARY_TAB_FIRST + 1);
        // This runs even when there was no library to switch.
        f.LocalizeMenus();
    };

    // The library rows use bare letters and the tool rows use Ctrl+Shift with a letter, so C opens
    // a library tab while Ctrl+Shift+C picks the crop tool.
    return {
        // The caption bar's display-scale popup opens the project settings too.
        {.id = ID_DISPLAY_PROJECT_SETTINGS, .menu = NoMenu, .label = "Project Settings...", .run = projectSettings,
         .enabled = always},
        {.id = ID_DETACH_DISPLAY, .menu = NoMenu, .label = "Detach Display Area",
         .run = [](F& f, int) { f.DetachCanvas(); },
         .enabled = attachedWindowed},
        {.id = ID_REATTACH_DISPLAY, .menu = NoMenu, .label = "Reattach Display Area",
         .run = [](F& f, int) { f.AttachCanvas(); },
         .enabled = [](const F& f, int) { return f.detached_; }},
        {.id = ID_PLAYHEAD_TO_START, .menu = NoMenu, .keys = {key(Qt::Key_PageUp)}, .run = playheadToEdge,
         .enabled = always},
        {.id = ID_PLAYHEAD_TO_END, .menu = NoMenu, .keys = {key(Qt::Key_PageDown)}, .run = playheadToEdge,
         .enabled = always},
        {.id = ID_PAN_TOOL, .menu = NoMenu, .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, .run = tool,
         .enabled = always},
        {.id = ID_EDIT_TOOL, .menu = NoMenu, .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, .run = tool,
         .enabled = always},
        {.id = ID_CROP_TOOL, .menu = NoMenu, .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, .run = tool,
         .enabled = always},
        {.id = ID_MUTE, .menu = NoMenu, .keys = {key(Qt::ALT | Qt::Key_M)},
         .run = [](F&, int) { CVolumeManager::GetInstance().ToggleMute(); },
         .enabled = always},
        {.id = ID_LIBRARY_TAB_FIRST + 0, .menu = NoMenu, .keys = {key(Qt::Key_M)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 1, .menu = NoMenu, .keys = {key(Qt::Key_T)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 2, .menu = NoMenu, .keys = {key(Qt::Key_R)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 3, .menu = NoMenu, .keys = {key(Qt::Key_S)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 4, .menu = NoMenu, .keys = {key(Qt::Key_D)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 5, .menu = NoMenu, .keys = {key(Qt::Key_A)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 6, .menu = NoMenu, .keys = {key(Qt::Key_B)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 7, .menu = NoMenu, .keys = {key(Qt::Key_L)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 8, .menu = NoMenu, .keys = {key(Qt::Key_O)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_FIRST + 9, .menu = NoMenu, .keys = {key(Qt::Key_C)}, .run = libraryTab,
         .enabled = withLibrary},
        {.id = ID_LIBRARY_TAB_LAST, .menu = NoMenu, .keys = {key(Qt::Key_E)}, .run = libraryTab,
         .enabled = withLibrary},
    };
}
