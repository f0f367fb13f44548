#pragma once

#include "commands/EditOperations.h"
#include "commands/SelectionRangeOperations.h"
#include "model/CTDocument.h"

#include <QString>
#include <functional>
#include <vector>

class QMenu;

// The enable rules of the timeline's menu entries.  They read the
// selection, the markers and the elements' properties and change nothing;
// every rule that looks at selected elements is false with none selected
// (OnUpdateEditText excepted).
namespace TimelineMenuRules {

bool OnUpdateRemoveAllTransitions(const CTDocument& doc);
// A property in a row other than the clip-speed row.
bool OnUpdateRemoveAllFilters(const CTDocument& doc);
bool OnUpdateRemoveAllLayers(const CTDocument& doc);
bool OnUpdateRemoveAllBehaviors(const CTDocument& doc);
bool OnUpdateRemoveAllAnimations(const CTDocument& doc);
bool OnUpdateRemoveAllFreezeFrames(const CTDocument& doc);
// Exactly one element is selected and it has an image property at the playhead.
bool OnUpdateCopyProperties(const CTDocument& doc);
// More than two tracks (the virtual one counted) and an empty real one.
bool OnUpdateRemoveEmptyTracks(const CTDocument& doc);
bool OnUpdateFreezeFrame(const CTDocument& doc);
// Why Freeze Frame... is greyed, as the user can put it right; empty when it is not.
QString FreezeFrameUnavailableReason(const CTDocument& doc);
bool OnUpdateSelectAdjacentMedia(const CTDocument& doc, bool preceding);
// A selected, editable video whose sound is switched on.
bool OnUpdateEditAudio(const CTDocument& doc);
bool OnUpdateEditText(const CTDocument& doc);
// Two or more selected elements, all of them texts.
bool OnUpdateBatchEditText(const CTDocument& doc);
// An enabled track has an element meeting the selection range.
bool OnUpdateProduceSelection(const CTDocument& doc);
bool OnUpdateAddClipSpeed(const CTDocument& doc);
// A selected element has an image property (video, image, text).
bool OnUpdateRotate(const CTDocument& doc);

} // namespace TimelineMenuRules

// The command ids of the timeline's menu entries.
namespace TimelineMenuId {
enum : int {
    Copy = 164, Cut = 165, Paste = 166, Split = 167, Delete = 168, RippleDelete = 169, RemoveAllCaptions = 170,
    DeselectAll = 174, RemoveAllTimeline = 176, RotateLeft = 195, RotateRight = 196, ProduceSelectionFile = 141,
    ElementCut = 2092, ElementCopy = 2093, ElementDelete = 2094, ElementRippleDelete = 2143, TrackPaste = 2023,
    RemoveAllEmptyTracks = 2025, RangePaste = 2144, CopySelectedFilter = 2142,
    BatchEditText = 3001, EditAudio = 3002, EditText = 3003, SeparateAudioVideo = 3004,
    RemoveAllTransitions = 3012, RemoveAllFilters = 3013, CopyProperties = 3014, PasteProperties = 3015,
    CopyFilters = 3016, PasteFilters = 3017, InsertTime = 3023, DeselectRange = 3024, ProduceSelection = 3025,
    RemoveAllLayers = 3030, AddClipSpeed = 3031, FreezeFrame = 3033, RemoveAllFreezeFrames = 3035,
    FreezeFrameDuration = 3036, RemoveAllBehaviors = 3040, RemoveAllAnimations = 3041, ElementRotateLeft = 3053,
    ElementRotateRight = 3054, SelectAll = 34131, SelectPreceding = 34132, SelectSucceeding = 34133,
    // The track menu.
    RemoveTrack = 2024, InsertTrackAbove = 2026, InsertTrackBelow = 2027, RenameTrack = 2028,
    SelectAllOnTrack = 2029, DisableTrack = 2030, EnableTrack = 2031, LockTrack = 2032, UnlockTrack = 2033,
    MinimizeTrack = 2034, MaximizeTrack = 2035,
    // The element menu's own entries.
    ToggleProperties = 3000, RemoveAudioFromVideo = 3005, AddAudioPoint = 3006, ToggleFilterRows = 3018,
    ElementDuration = 3019, EditCaptionText = 3020, ClearCaptionText = 3021, RemoveClipSpeed = 3032,
    RemoveFreezeFrame = 3034,
    // The bar, control point and animation menus.
    TransitionDelete = 2132, FilterDelete = 2141, AudioPointDelete = 3009, RemoveAllControlPoints = 3010,
    AnimationCut = 2902, AnimationCopy = 2903, AnimationDelete = 2904, EasingAuto = 2906,
    EasingExponential = 2907, EasingLinear = 2908, EasingSpring = 2909, EasingBounce = 2910,
};
}

// The message that makes the main window refresh its edit toolbar.
constexpr unsigned kRefreshEditToolbarMessage = 1256;

// What the windows contribute: the entries whose work is theirs (dialogs,
// edit modes, produce) or lives in modules above this one.  An entry whose
// work nobody takes is shown disabled.
struct TimelineMenuHandlers {
    // The window carries out the entry's command; handles() says which ids.
    std::function<bool(int id)> handles;
    std::function<void(int id)> run;
    // The duration dialog for freeze frames just added, or the one under
    // the menu position.
    std::function<void(const std::vector<FreezeFramePtr>& frames)> editFreezeFrameDuration;
    // New clip speeds were added to these elements (their balloons show).
    std::function<void(const ElementList& elements)> effectsAdded;
    // The duration dialog for the selected elements, opened on one of them.
    std::function<void(const ElementPtr& clicked)> editElementDuration;
    // A clip speed taken away when the clip no longer fits before its
    // neighbour: the choice of the conflict dialog, false on Cancel.
    std::function<bool(int& choice)> chooseClipSpeedConflict;
    EditOperations::PlayheadWarning warn;
};

// Where and on what a menu was opened.
struct TimelineMenuContext {
    DocumentPtr document;
    TimelineClipboards* clipboards = nullptr;
    ElementPtr clickedElement; // the element the context menu was opened on
    TrackPtr clickedTrack;     // the track under the mouse
    bool openedOnObject = false;
    int menuX = 0;             // document x of the menu position
    AnimationPtr clickedAnimation; // the animation bar under the right click
    LayerPropertyPtr clickedBar;   // the filter or clip-speed bar of the filter-bar menu
    bool fromTimeline = true;      // the track menu opened on the tracks, not on a header
    bool propertyPaneShown = true; // labels the properties entry Hide or Show
    TimelineMenuHandlers handlers;
};

enum class TimelineMenuKind { Edit, Element, Track, SelectionRange, FilterBar, Transition, AudioPoint, Animation };

// One entry as the menu shows it; id 0 is a separator.
struct TimelineMenuEntry {
    int id = 0;
    QString text;     // with a tab and the shortcut when it has one
    QString submenu;  // the entry sits in this submenu when not empty
    bool enabled = false;
    bool checked = false; // the easing in force
    std::function<void()> run;
    QString whyDisabled; // the hint a greyed entry shows, or empty
};

// The entries of a menu with their enabled state as of now; running a
// disabled entry does nothing.
std::vector<TimelineMenuEntry> BuildTimelineMenuEntries(TimelineMenuKind kind, const TimelineMenuContext& context);
// Fills the menu with one action per entry (its data the command id); a
// triggered action runs its entry.  Separators at an edge or next to
// another are left out.
void FillTimelineMenu(QMenu& menu, TimelineMenuKind kind, const TimelineMenuContext& context);

namespace TimelineMenuCommands {
// Delete of the bar menus and of the Delete key: the selection when it can
// be deleted; else the first selected bar of the element with open rows
// (a clip speed through the conflict choice when the clip would no longer
// fit); else the selected animations, or the selected transitions.
bool DeleteSelectionOrBar(CTDocument& doc, const TimelineMenuHandlers& handlers);
// Opens the property rows of the one selected element that has any, or
// closes them; with several such elements every element's rows close.
bool ToggleFilterRows(CTDocument& doc);
// Selects every element of the track and nothing else.
void SelectAllOnTrack(CTDocument& doc, const TrackPtr& track);
// Every selected element with its sound on shows its volume envelope for
// editing.
bool EditSelectedAudio(CTDocument& doc);
// A new clip speed over the whole of each selected element that takes one,
// as one step; added receives those elements.
bool AddClipSpeeds(CTDocument& doc, ElementList* added);
// Text editing of the element, with the playhead at its begin.
bool EditText(CTDocument& doc, const ElementPtr& element);
// Caption editing at the caption's begin.
bool EditCaptionText(CTDocument& doc, const ElementPtr& caption);
// Every character of the caption taken away as one step of the kind a
// Backspace makes (so it folds into a run of them); an empty caption
// records nothing.
bool ClearCaptionText(const DocumentPtr& doc, const ElementPtr& caption);

// What the element duration dialog opens with: the selected elements drawn
// on the canvas, the clicked element's length, one frame, the largest room
// before a kept element's next neighbour (six hours after the last one),
// and whether the kept lengths differ.  Nothing kept: an empty list.
struct ElementDurationChoice {
    ElementList kept;
    double initial = 0, minimum = 0, maximum = 0;
    bool mixed = false;
};
ElementDurationChoice GetElementDurationChoice(const CTDocument& doc, const ElementPtr& clicked, double fps);
} // namespace TimelineMenuCommands
