/*
 * Declares one free function per kind of timeline edit, so callers pass values and shared pointers
 * and leave the command's construction to the helper. Functions that return bool carry the edit
 * through in one call; those that return a shared pointer hand back a command the caller still has
 * to execute and record. Track, caption and animation edits take the document first, while the
 * image property group takes just an element and its values. Where an edit takes both an earlier
 * and a later state, the caller must capture the earlier one before it changes anything.
 */
#pragma once

#include "commands/AnimationCommands.h"
#include "commands/AudioEnvelopeCommands.h"
#include "commands/AudioSeparationCommands.h"
#include "commands/BehaviorCommands.h"
#include "commands/CaptionCommands.h"
#include "commands/ClipSpeedCommands.h"
#include "commands/DurationCommands.h"
#include "commands/ElementCommands.h"
#include "commands/FilterCommands.h"
#include "commands/FreezeFrameCommands.h"
#include "commands/ImagePropertyCommands.h"
#include "commands/LayerCommands.h"
#include "commands/PastePropertyCommands.h"
#include "commands/TextCommands.h"
#include "commands/TrackCommands.h"

#include <memory>
#include <utility>
#include <vector>

// The ways the rest of the editor starts an edit.  Each run helper builds
// its command, executes it, empties the redo list and records it; false
// when the command refused (nothing changed and nothing was recorded).
// Each maker only builds its command, for a caller that runs it itself.

// Tracks
bool RunTrackAddCommand(const DocumentPtr& doc, const TrackPtr& track, int index = 1);
// Both ints are required here, whereas the add helper falls back to index 1 when the caller gives
// none. They share a type, so the compiler accepts them in either order.
bool RunTrackInsertCommand(const DocumentPtr& doc, const TrackPtr& track, int index, int above);
bool RunTrackRemoveCommand(const DocumentPtr& doc, const TrackPtr& track, int index);
// The lists arrive by value, so a caller can move them in or keep its own. Copying them copies
// pointers, and the tracks stay the same objects.
bool RunTracksRemoveCommand(const DocumentPtr& doc, std::vector<TrackPtr> tracks, std::vector<int> indexes);

// Elements
bool RunAddMediaElementWithAddTrackCommand(const DocumentPtr& doc, const TrackPtr& track, ElementList elements);
// Removed elements come first and pieces second. Both are ElementList, so only the order of the
// arguments tells them apart.
bool RunRemoveMediaElementCommand(const DocumentPtr& doc, ElementList removed, ElementList pieces);
bool RunPasteElementCommand(const DocumentPtr& doc, ElementList elements, std::vector<int> rowOffsets,
                            int baseTrackIndex, int newTrackCount);
// Leaving out the last argument passes an empty list, so a split that involves no transitions
// needs nothing extra.
bool RunSplitElementCommand(const DocumentPtr& doc, ElementList wholes, ElementList parts,
                            std::vector<std::shared_ptr<CCommandSyncTransition>> transitions = {});
// Returns the concrete command class rather than a base pointer, which keeps that class's own
// members within the caller's reach before it runs the command.
std::shared_ptr<CCommandRippleRemoveMediaElementWithSelection>
MakeRippleRemoveWithSelectionCommand(const DocumentPtr& doc, ElementList removed, ElementList pieces,
                                     ElementList shifted);

// Captions
bool RunEditCaptionFontTypeCommand(const DocumentPtr& doc, QString oldFont, QString newFont);
// Old size first, then new; two ints in the wrong order would still compile and would describe the
// opposite change.
bool RunEditCaptionFontSizeCommand(const DocumentPtr& doc, int oldSize, int newSize);
// Takes the same arguments as the run helper that follows. Dropping the returned pointer without
// executing the command leaves the edit unapplied.
std::shared_ptr<CCommandEditCaptionInfo> MakeEditCaptionInfoCommand(const DocumentPtr& doc,
                                                                    std::shared_ptr<CTCaption> caption,
                                                                    const CCaptionInfo& before,
                                                                    const CCaptionInfo& after, int editKind);
bool RunEditCaptionInfoCommand(const DocumentPtr& doc, std::shared_ptr<CTCaption> caption, const CCaptionInfo& before,
                               const CCaptionInfo& after, int editKind);

// Texts
bool RunEditTextContentCommand(const DocumentPtr& doc, TextElementPtr element, const CTextStyleData& before,
                               TextSelection beforeSelection, const CTextStyleData& after,
                               TextSelection afterSelection, int editKind, const void* editor);
// The editor is passed as a const void pointer, so it can be compared for identity, but nothing
// can be called through it without a cast.
std::shared_ptr<CCommandEditTextStyleColor>
MakeEditTextStyleColorCommand(const DocumentPtr& doc, TextElementPtr element, std::vector<FontColorRun> before,
                              std::vector<FontColorRun> after, TextSelection selection, const void* editor);
bool RunEditTextStyleColorCommand(const DocumentPtr& doc, TextElementPtr element, std::vector<FontColorRun> before,
                                  std::vector<FontColorRun> after, TextSelection selection, const void* editor);
// Works on whole CTextProperty states, where the colour edit takes lists of colour runs. One
// selection is passed, not one for each state as in the content edit.
bool RunEditTextPropertyCommand(const DocumentPtr& doc, TextElementPtr element, const CTextProperty& before,
                                const CTextProperty& after, TextSelection selection, const void* editor);
bool RunEditTextStyleFontSizeCommand(const DocumentPtr& doc, TextElementPtr element, double time,
                                     const CTextProperty& before, const CTextProperty& after,
                                     TextSelection selection, const void* editor);
bool RunEditTextStyleAlignmentCommand(const DocumentPtr& doc, TextElementPtr element, int oldValue, int newValue,
                                      const void* editor);
// Has the same parameter list as the alignment helper, so the compiler cannot tell a call to the
// wrong one of the two; check the name when copying a call.
bool RunEditTextStylePositionCommand(const DocumentPtr& doc, TextElementPtr element, int oldValue, int newValue,
                                     const void* editor);
// Passes complete style states and neither a selection nor an editor, unlike the content edit,
// which takes the same style type along with both.
bool RunEditTextStyleDataTextEffectCommand(const DocumentPtr& doc, TextElementPtr element,
                                           const CTextStyleData& before, const CTextStyleData& after);

// Image properties
bool RunUpdateImagePropertyCommand(ElementPtr element, double time, CCommandUpdateImageProperty::RotationFlags flags,
                                   const CImageProperty& before, const CImageProperty& after);
// Each property state is followed by its own blend value: before, blendBefore, after, blendAfter.
// Keep the pairs together when adding a call.
bool RunResetImagePropertyValueCommand(ElementPtr element, double time, const CImageProperty& before,
                                       int blendBefore, const CImageProperty& after, int blendAfter);
bool RunResetTextImagePropertyCommonValueCommand(ElementPtr element, double time, const CImageProperty& before,
                                                 int blendBefore, const CImageProperty& after, int blendAfter);
// Reuses the RotationFlags type nested in the image command although the states are text
// properties, so a change to that type affects this helper as well.
bool RunUpdateTextPropertyCommand(ElementPtr element, double time, CCommandUpdateImageProperty::RotationFlags flags,
                                  const CTextProperty& before, const CTextProperty& after);
bool RunUpdateImageBlendModeCommand(ElementPtr element, int before, int after, const void* panel);
// Both value sets use a type nested in the command class, which is why this header needs the full
// class definition and not just a forward declaration.
bool RunResetAnnotationPropertyValueCommand(ElementPtr element, CCommandResetAnnotationPropertyValue::Values before,
                                            CCommandResetAnnotationPropertyValue::Values after);

// Animations
bool RunAddAnimationPropertyCommand(const DocumentPtr& doc, std::vector<CCommandAddAnimationProperty::Entry> entries,
                                    double time);
// Accepts the same entry type as the add helper, so one way of building entries serves both calls.
bool RunAnimationPasteCommand(const DocumentPtr& doc, std::vector<CCommandAddAnimationProperty::Entry> entries,
                              double time);
// A single easing id goes with the whole list; giving animations different easings takes separate
// calls, each recorded on its own.
bool RunAnimationChangeEasingCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations, int easingId);

bool RunAnimationMoveCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations, double distance);
// The one distance covers the whole list, as in the move helper; the extra int picks the edge.
bool RunAnimationResizeCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations, double distance,
                               int edge);
bool RunAnimationRemoveCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations);
// The text states are shared pointers here, not references as in the text edits above. Changing
// either object after the call would be visible to whoever still holds the pointer.
bool RunAnimationSplitWithTextFontSizeCommand(const DocumentPtr& doc, std::vector<PropertyPtr> removed,
                                              std::vector<PropertyPtr> added, ElementPtr text,
                                              std::shared_ptr<CTextProperty> textBefore,
                                              std::shared_ptr<CTextProperty> textAfter);

// Filters and property rows
bool RunAddFilterLayerPropertyCommand(const DocumentPtr& doc, std::vector<LayerPropertyPtr> filters);
bool RunRemoveFilterPropertyCommand(const DocumentPtr& doc, ElementPtr element, LayerPropertyPtr filter);
bool RunRemovePropertyLayerCommand(const DocumentPtr& doc, ElementPtr element, LayerPtr row);
// One settings object is passed for all the filters, and by shared pointer, so the caller should
// not keep editing it after handing it over.
std::shared_ptr<CCommandUpdateFilterLayerPropertySetting>
MakeUpdateFilterSettingCommand(const DocumentPtr& doc, std::vector<LayerPropertyPtr> filters,
                               pimage::CAdjustmentLayerSettingsPtr settings, const void* sourcePanel);
bool RunUpdateFilterSettingCommand(const DocumentPtr& doc, std::vector<LayerPropertyPtr> filters,
                                   pimage::CAdjustmentLayerSettingsPtr settings, const void* sourcePanel);
bool RunUpdateAnnotationMosaicDegreeCommand(const DocumentPtr& doc, AnnotationPropertyPtr annotation,
                                            int degreeBefore, int degreeAfter);
// The filters are given as rows (LayerPtr), whereas the add helper takes LayerPropertyPtr, so the
// lists of the two helpers are not interchangeable.
bool RunPasteFilterPropertiesCommand(const DocumentPtr& doc, ElementList elements, std::vector<LayerPtr> filters,
                                     double time);
bool RunRemoveAllFilterPropertiesCommand(const DocumentPtr& doc, ElementList elements);
bool RunRemoveAllLayerPropertiesCommand(const DocumentPtr& doc, ElementList elements, int clipSpeedAmong);

// Image properties pasted from the clipboard
bool RunPastePropertiesCommand(const DocumentPtr& doc, ElementList elements, const ImagePropertyPtr& property,
                               int blendMode, double time);

// Sound envelopes
bool RunAudioAddControlPointCommand(const DocumentPtr& doc, ElementPtr element, ControlPointPtr point);
bool RunAudioEffectAddCommand(const DocumentPtr& doc, ElementList elements, int kind);
// All the points go with the one element given, so clearing points from several elements takes one
// call per element.
bool RunAudioRemoveControlPointsCommand(const DocumentPtr& doc, ElementPtr element,
                                        std::vector<ControlPointPtr> points);

// Clip speeds
bool RunRemoveClipSpeedPropertyCommand(const DocumentPtr& doc, ElementPtr element, PropertyPtr property, int conflict,
                                       int pushBack);
// Needs the clip speed class itself, while the removal helper accepts a general PropertyPtr, so a
// caller holding the general pointer must cast it first. A fractional value passed for either
// trailing int loses its fraction.
bool RunUpdateClipSpeedPropertyCommand(const DocumentPtr& doc, std::shared_ptr<CClipSpeedProperty> property,
                                       double speed, int conflict, int pushBack);
bool RunRemoveClipSpeedPropertiesCommand(const DocumentPtr& doc, ElementList elements);

// Freeze frames
using FreezeFrameEntries = std::vector<CCommandAddFreezeFrameProperty::Entry>;
bool RunAddFreezeFrameCommand(const DocumentPtr& doc, FreezeFrameEntries frames);
// Takes the same entry type as adding, so the list used to add frames can also be passed to remove
// them.
bool RunRemoveFreezeFrameCommand(const DocumentPtr& doc, FreezeFrameEntries frames);
bool RunRemoveAllFreezeFramesCommand(const DocumentPtr& doc, ElementList elements);
// The single duration applies to the whole list of entries; different lengths need separate calls.
bool RunAdjustFreezeFrameDurationCommand(const DocumentPtr& doc, FreezeFrameEntries frames, double duration);

// Behaviours
std::shared_ptr<CCommandAddBehaviorProperty> MakeAddBehaviorCommand(const DocumentPtr& doc, ElementList elements,
                                                                    BehaviorPropertyPtr behavior);
bool RunRemoveBehaviorCommand(const DocumentPtr& doc, ElementList elements);
// Values run in old and new pairs: the preset ids first, then the easings. Together with the group
// these are five integers in a row, so the order needs care.
bool RunUpdateBehaviorDataCommand(const DocumentPtr& doc, std::vector<BehaviorPropertyPtr> properties, int group,
                                  std::int32_t oldPresetId, std::int32_t newPresetId, std::int32_t oldEasing,
                                  std::int32_t newEasing);
// Speeds are float, so a double from the caller is narrowed before it gets here.
bool RunUpdateBehaviorSpeedCommand(const DocumentPtr& doc, std::vector<BehaviorPropertyPtr> properties, int group,
                                   float oldSpeed, float newSpeed);
bool RunUpdateBehaviorParametersCommand(const DocumentPtr& doc, std::vector<BehaviorPropertyPtr> properties,
                                        BehaviorLoopValues before, BehaviorLoopValues after);

// Sound, duration and time
bool RunSeparateAudioFromVideoCommand(const DocumentPtr& doc,
                                      std::vector<CCommandSeparateAudioFromVideo::NewTrack> newTracks,
                                      ElementList audio);
bool RunRemoveAudioFromVideoCommand(const DocumentPtr& doc, ElementList videos);
// Duration comes before ripple, and the two types convert into each other silently: passing true
// and then 5.0 would mean a duration of 1.0 with ripple on.
bool RunAdjustDurationCommand(const DocumentPtr& doc, ElementList elements, double duration, bool ripple);
// Three lists of one type sit side by side, in the order split, pieces, shifted; only their
// position distinguishes them.
bool RunInsertTimeCommand(const DocumentPtr& doc, ElementList split, ElementList pieces, ElementList shifted,
                          double length);
