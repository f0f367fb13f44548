#pragma once

#include "commands/SelectionRangeOperations.h"
#include "model/CTDocument.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTransitionProperty.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

class CTText;

// The edits of element contents the timeline's menus, keys and panels
// start: freeze frames, transitions, animation bars and the selection of
// neighbouring clips.  Each runs at most one command.
namespace EditOperations {

// The warning tooltip above the playhead: text and its box size (DPI
// scaled).  The timeline window shows it; without one nothing is shown.
using PlayheadWarning = std::function<void(const QString& text, int width, int height)>;

// A freeze frame of the FreezeFrameDuration option (at most the gap before
// the next clip) at the playhead on every selected clip that takes one.
// The new frames are appended to added; false, with no step, when none did.
bool AddFreezeFrame(CTDocument& doc, std::vector<FreezeFramePtr>* added);
// Always one step, also when no selected clip holds a freeze frame.
bool RemoveAllFreezeFrames(CTDocument& doc);
bool RemoveTransition(CTDocument& doc, const std::vector<TransitionPtr>& transitions);

// The selected animation bars into the animation clipboard; bars of two
// clips are refused with the warning and both clipboards stay as they were.
bool CopySelectedAnimations(CTDocument& doc, TimelineClipboards& clipboards, const PlayheadWarning& warn);
// The animation clipboard onto the selected visual clips under the
// playhead, ending there; one step for every clip it fits.
bool PasteAnimation(CTDocument& doc, TimelineClipboards& clipboards, const PlayheadWarning& warn);

// The Delete key on animation bars: one step taking them away.
bool RemoveSelectedAnimations(CTDocument& doc, std::vector<AnimationPtr> bars);
// Copies the selected bars, then takes them away.  A copy refused (bars of
// two clips) or nothing selected removes nothing and makes no step.
bool CutSelectedAnimations(CTDocument& doc, TimelineClipboards& clipboards, const PlayheadWarning& warn);
// Every animation of the selected elements, selected or not.
bool RemoveAllAnimations(CTDocument& doc);
// The drag's end records what the live edits did to the selected bars;
// the argument is the dragged bar's begin (or dragged edge) at drag start.
// A drag that moved nothing records nothing.
bool CommitAnimationMove(CTDocument& doc, const AnimationPtr& dragged, double beginAtDragStart);
bool CommitAnimationResize(CTDocument& doc, const AnimationPtr& dragged, bool beginEdge, double edgeAtDragStart);

// The filters (every row but the clip speed's) or every row of the
// selected elements; no step with none selected.
bool RemoveAllFilters(CTDocument& doc);
bool RemoveAllLayers(CTDocument& doc);
// The envelope menu's Delete (selected points) and Remove All Control
// Points.  The default point always stays; nothing happens unless the
// element's sound is on and its envelope shown.
bool RemoveAudioControlPoint(CTDocument& doc, const ElementPtr& element);
bool RemoveAllAudioControlPoints(CTDocument& doc, const ElementPtr& element);
// One clip speed range taken away with the conflict choice the window
// made (conflict 0, choice 1 when nothing stands in the way).
bool RemoveClipSpeed(CTDocument& doc, const ElementPtr& element, const PropertyPtr& range, int conflict, int choice);
// The clip speeds of every selected element that has one.
bool RemoveClipSpeeds(CTDocument& doc);

// A panel's or canvas tool's committed edit: text elements record their
// text property, the others their image property (give the pair that
// fits).  No step when the edit already went on the history as the split
// of an animation; the element's split mark is cleared then.
bool UpdateElementProperty(CTDocument& doc, const ElementPtr& element, double time, const CImageProperty* imageBefore,
                           const CImageProperty* imageAfter, const CTextProperty* textBefore,
                           const CTextProperty* textAfter, std::array<int, 3> rotationFlags);

// The text edit window commits a size change of the selection: one step,
// unless the change went on the history as the split of a text animation
// (the split mark is cleared then).
bool SetTextFontSize(CTDocument& doc, const std::shared_ptr<CTText>& text, double time, const CTextProperty& before,
                     const CTextProperty& after, int selectionStart, int selectionEnd, const void* editor);
// The caption alignment the caption window or the editor's keys chose;
// choosing the one in force is no edit.
bool SetCaptionAlignment(CTDocument& doc, int previous, int alignment);

// Turns every selected element that has an image property by 90 degrees
// about z at the playhead (left: +90, right: -90), as one step.  An
// animation that holds the playhead is split there.
bool RotateSelection(CTDocument& doc, bool right);

// Live edits of the selected animation bars while one bar is dragged; no
// step (the drag's end records one).  An edge drag moves the same edge of
// every selected bar by the same delta, as far as every bar allows, and
// puts the playhead on the dragged edge.
void DragAnimationEdge(CTDocument& doc, const AnimationPtr& dragged, bool beginEdge, int x);
// A move of the selected bars by delta (moving right: direction 1),
// reduced to what every clip's bars can take; delta receives the applied
// delta (0 when they cannot move).
void MoveSelectedAnimations(CTDocument& doc, double& delta, int direction);

// What the freeze-frame duration dialog opens with.
struct FreezeFrameDurationLimits {
    int differ = 0;        // the frames' lengths are not all the same
    double duration = 0;   // the shortest length
    double frameLength = 0;
    double maximum = 0;    // the longest every frame can take
};
FreezeFrameDurationLimits GetFreezeFrameDurationLimits(const CTDocument& doc, const std::vector<FreezeFramePtr>& frames);

// Extends the selection on every track to the clips before the earliest
// (preceding) or after the latest selected one.  False when nothing new
// was selected.
bool SelectAdjacentMedia(CTDocument& doc, bool preceding);
// The selected elements of each track in begin order; tracks without a
// selected element are left out.
std::vector<ElementList> SelectedPerTrack(const CTDocument& doc);

} // namespace EditOperations
