/*
 * Turns a caller's arguments into one editing command per call. The Run functions pass the command
 * on at once and return the bool they get back, so a refusal reaches the caller; the Make
 * functions return a command that has not been run, for the caller to keep or run later. Lists and
 * pointers taken by value are moved into the command, so a caller passing a named list keeps its
 * own list but shares the objects in it. Arguments are not checked here, and old state comes
 * before new state throughout. Whether the change must already be applied depends on the command:
 * the caption commands expect it, while the clip-speed commands make it themselves.
 */
#include "commands/CommandRunHelpers.h"

#include "commands/CCommandHistory.h"

// Tracks

bool RunTrackAddCommand(const DocumentPtr& doc, const TrackPtr& track, int index)
{
    // The track and index are forwarded as they come, with no null or range check at this level.
    return RunNewCommand<CCommandTrackAdd>(doc, track, index);
}

// index and above are both plain ints, so exchanging them would compile; index comes first, as in
// the other track helpers.
bool RunTrackInsertCommand(const DocumentPtr& doc, const TrackPtr& track, int index, int above)
{
    return RunNewCommand<CCommandTrackInsert>(doc, track, index, above);
}

bool RunTrackRemoveCommand(const DocumentPtr& doc, const TrackPtr& track, int index)
{
    return RunNewCommand<CCommandTrackRemove>(doc, track, index);
}

// The tracks and their indexes travel as two separate lists, and their sizes are not compared
// here.
bool RunTracksRemoveCommand(const DocumentPtr& doc, std::vector<TrackPtr> tracks, std::vector<int> indexes)
{
    return RunNewCommand<CCommandTracksRemove>(doc, std::move(tracks), std::move(indexes));
}

// Elements

bool RunAddMediaElementWithAddTrackCommand(const DocumentPtr& doc, const TrackPtr& track, ElementList elements)
{
    // Takes one track for the whole list, and no index for it, unlike the track helpers above.
    return RunNewCommand<CCommandAddMediaElementWithAddTrack>(doc, track, std::move(elements));
}

// Both lists have the same type, so only their order tells the removed elements from the pieces.
bool RunRemoveMediaElementCommand(const DocumentPtr& doc, ElementList removed, ElementList pieces)
{
    return RunNewCommand<CCommandRemoveMediaElement>(doc, std::move(removed), std::move(pieces));
}

// rowOffsets is a list beside the elements, while baseTrackIndex and newTrackCount are single
// values for the whole paste.
bool RunPasteElementCommand(const DocumentPtr& doc, ElementList elements, std::vector<int> rowOffsets,
                            int baseTrackIndex, int newTrackCount)
{
    return RunNewCommand<CCommandPasteElement>(doc, std::move(elements), std::move(rowOffsets), baseTrackIndex,
                                               newTrackCount);
}

// The transitions are command objects the caller has already built. They are handed over as part
// of the split and are not run from here.
bool RunSplitElementCommand(const DocumentPtr& doc, ElementList wholes, ElementList parts,
                            std::vector<std::shared_ptr<CCommandSyncTransition>> transitions)
{
    return RunNewCommand<CCommandSplitElement>(doc, std::move(wholes), std::move(parts), std::move(transitions));
}

// Only builds the command; nothing is removed until the caller runs it. The three lists share one
// type and must come as removed, pieces, shifted.
std::shared_ptr<CCommandRippleRemoveMediaElementWithSelection>
MakeRippleRemoveWithSelectionCommand(const DocumentPtr& doc, ElementList removed, ElementList pieces,
                                     ElementList shifted)
{
    return std::make_shared<CCommandRippleRemoveMediaElementWithSelection>(doc, std::move(removed), std::move(pieces),
                                                                           std::move(shifted));
}

// Captions

bool RunEditCaptionFontTypeCommand(const DocumentPtr& doc, QString oldFont, QString newFont)
{
    // The new font must already be set in the caption options, because running this command writes
    // no font. The names are used only by Undo and Redo.
    return RunNewCommand<CCommandEditCaptionFontType>(doc, std::move(oldFont), std::move(newFont));
}

// With old size 24 and new size 32, the caller sets 32 first; the run only announces it, Undo
// writes 24 and Redo writes 32.
bool RunEditCaptionFontSizeCommand(const DocumentPtr& doc, int oldSize, int newSize)
{
    return RunNewCommand<CCommandEditCaptionFontSize>(doc, oldSize, newSize);
}

// Both snapshots are copied while the command is built, so the caller may change or destroy its
// own as soon as this returns. editKind is stored as given and reported by the command's EditKind.
std::shared_ptr<CCommandEditCaptionInfo> MakeEditCaptionInfoCommand(const DocumentPtr& doc,
                                                                    std::shared_ptr<CTCaption> caption,
                                                                    const CCaptionInfo& before,
                                                                    const CCaptionInfo& after, int editKind)
{
    return std::make_shared<CCommandEditCaptionInfo>(doc, std::move(caption), before, after, editKind);
}

// Builds through the Make function, so commands from both ways are the same. The caption must
// already show the after content, since the run does not write it.
bool RunEditCaptionInfoCommand(const DocumentPtr& doc, std::shared_ptr<CTCaption> caption, const CCaptionInfo& before,
                               const CCaptionInfo& after, int editKind)
{
    return RunCommand(MakeEditCaptionInfoCommand(doc, std::move(caption), before, after, editKind));
}

// Texts

bool RunEditTextContentCommand(const DocumentPtr& doc, TextElementPtr element, const CTextStyleData& before,
                               TextSelection beforeSelection, const CTextStyleData& after,
                               TextSelection afterSelection, int editKind, const void* editor)
{
    // Each state is followed by its own selection, so the cursor or range before the edit can
    // differ from the one after. editor is an untyped pointer that is passed along without taking
    // ownership.
    return RunNewCommand<CCommandEditTextContent>(doc, std::move(element), before, beforeSelection, after,
                                                  afterSelection, editKind, editor);
}

// One selection serves both states here, whereas the text content helper takes one for each.
std::shared_ptr<CCommandEditTextStyleColor>
MakeEditTextStyleColorCommand(const DocumentPtr& doc, TextElementPtr element, std::vector<FontColorRun> before,
                              std::vector<FontColorRun> after, TextSelection selection, const void* editor)
{
    return std::make_shared<CCommandEditTextStyleColor>(doc, std::move(element), std::move(before), std::move(after),
                                                        selection, editor);
}

// The colour runs are moved twice, first into the Make function and from there into the command,
// so the lists are not copied on the way.
bool RunEditTextStyleColorCommand(const DocumentPtr& doc, TextElementPtr element, std::vector<FontColorRun> before,
                                  std::vector<FontColorRun> after, TextSelection selection, const void* editor)
{
    return RunCommand(
        MakeEditTextStyleColorCommand(doc, std::move(element), std::move(before), std::move(after), selection, editor));
}

// The two text properties are passed by reference, and no copy of them is made at this level.
bool RunEditTextPropertyCommand(const DocumentPtr& doc, TextElementPtr element, const CTextProperty& before,
                                const CTextProperty& after, TextSelection selection, const void* editor)
{
    return RunNewCommand<CCommandEditTextProperty>(doc, std::move(element), before, after, selection, editor);
}

// Differs from the text property helper by the time, which goes in front of the two states and is
// forwarded unrounded.
bool RunEditTextStyleFontSizeCommand(const DocumentPtr& doc, TextElementPtr element, double time,
                                     const CTextProperty& before, const CTextProperty& after,
                                     TextSelection selection, const void* editor)
{
    return RunNewCommand<CCommandEditTextStyleFontSize>(doc, std::move(element), time, before, after, selection,
                                                        editor);
}

// Takes just the two numbers and no selection. The position helper below has the same signature,
// so calling the wrong one of the two still compiles.
bool RunEditTextStyleAlignmentCommand(const DocumentPtr& doc, TextElementPtr element, int oldValue, int newValue,
                                      const void* editor)
{
    return RunNewCommand<CCommandEditTextStyleAlignment>(doc, std::move(element), oldValue, newValue, editor);
}

// Differs from the alignment helper only in the command type it creates.
bool RunEditTextStylePositionCommand(const DocumentPtr& doc, TextElementPtr element, int oldValue, int newValue,
                                     const void* editor)
{
    return RunNewCommand<CCommandEditTextStylePosition>(doc, std::move(element), oldValue, newValue, editor);
}

// Neither selection nor editor is passed, so the command learns nothing from here about where the
// change was made.
bool RunEditTextStyleDataTextEffectCommand(const DocumentPtr& doc, TextElementPtr element,
                                           const CTextStyleData& before, const CTextStyleData& after)
{
    return RunNewCommand<CCommandEditTextStyleDataTextEffect>(doc, std::move(element), before, after);
}

// Image properties

bool RunUpdateImagePropertyCommand(ElementPtr element, double time, CCommandUpdateImageProperty::RotationFlags flags,
                                   const CImageProperty& before, const CImageProperty& after)
{
    // The helpers of this section take no document; the element is the object they give the
    // command to work from.
    return RunNewCommand<CCommandUpdateImageProperty>(std::move(element), time, flags, before, after);
}

// Uses the flag type declared by the image property command, so callers fill in the same flags for
// images and texts. The two states are text properties here.
bool RunUpdateTextPropertyCommand(ElementPtr element, double time, CCommandUpdateImageProperty::RotationFlags flags,
                                  const CTextProperty& before, const CTextProperty& after)
{
    return RunNewCommand<CCommandUpdateTextProperty>(std::move(element), time, flags, before, after);
}

// The blend modes are plain ints, old before new. panel is an untyped pointer and stays the
// caller's.
bool RunUpdateImageBlendModeCommand(ElementPtr element, int before, int after, const void* panel)
{
    return RunNewCommand<CCommandUpdateImageBlendMode>(std::move(element), before, after, panel);
}

// Both value sets are taken by value and moved, so a caller that has finished with them can move
// them in and save the copies.
bool RunResetAnnotationPropertyValueCommand(ElementPtr element, CCommandResetAnnotationPropertyValue::Values before,
                                            CCommandResetAnnotationPropertyValue::Values after)
{
    return RunNewCommand<CCommandResetAnnotationPropertyValue>(std::move(element), std::move(before),
                                                               std::move(after));
}

// Property and blend mode form a pair, and the whole old pair comes before the new one.
bool RunResetImagePropertyValueCommand(ElementPtr element, double time, const CImageProperty& before,
                                       int blendBefore, const CImageProperty& after, int blendAfter)
{
    return RunNewCommand<CCommandResetImagePropertyValue>(std::move(element), time, before, blendBefore, after,
                                                          blendAfter);
}

// Takes image properties although it serves texts. Its arguments equal those of the image reset
// above, so only the function chosen decides which command is created.
bool RunResetTextImagePropertyCommonValueCommand(ElementPtr element, double time, const CImageProperty& before,
                                                 int blendBefore, const CImageProperty& after, int blendAfter)
{
    return RunNewCommand<CCommandResetTextImagePropertyCommonValue>(std::move(element), time, before, blendBefore,
                                                                    after, blendAfter);
}

// Animations

bool RunAddAnimationPropertyCommand(const DocumentPtr& doc, std::vector<CCommandAddAnimationProperty::Entry> entries,
                                    double time)
{
    // One time applies to the whole list of entries.
    return RunNewCommand<CCommandAddAnimationProperty>(doc, std::move(entries), time);
}

// Uses the entry type of the add command, so a list prepared for adding can be passed here
// unchanged; the command created is a different one.
bool RunAnimationPasteCommand(const DocumentPtr& doc, std::vector<CCommandAddAnimationProperty::Entry> entries,
                              double time)
{
    return RunNewCommand<CCommandAnimationPaste>(doc, std::move(entries), time);
}

// One easing goes to the whole list. The former easings are not passed, unlike the behaviour data
// helper, which takes old and new.
bool RunAnimationChangeEasingCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations, int easingId)
{
    return RunNewCommand<CCommandAnimationChangeEasingFunc>(doc, std::move(animations), easingId);
}

// A single distance covers all the animations, and its sign is passed through unchanged.
bool RunAnimationMoveCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations, double distance)
{
    return RunNewCommand<CCommandAnimationMove>(doc, std::move(animations), distance);
}

// distance and edge convert into each other implicitly, so swapping them would compile while
// cutting the distance to a whole number.
bool RunAnimationResizeCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations, double distance,
                               int edge)
{
    return RunNewCommand<CCommandAnimationResize>(doc, std::move(animations), distance, edge);
}

bool RunAnimationRemoveCommand(const DocumentPtr& doc, std::vector<AnimationPtr> animations)
{
    return RunNewCommand<CCommandAnimationRemove>(doc, std::move(animations));
}

// The text states come as shared pointers, not as references like in the other text helpers, so
// the objects themselves are handed on and not duplicated here. removed and added have the same
// type, and removed goes first.
bool RunAnimationSplitWithTextFontSizeCommand(const DocumentPtr& doc, std::vector<PropertyPtr> removed,
                                              std::vector<PropertyPtr> added, ElementPtr text,
                                              std::shared_ptr<CTextProperty> textBefore,
                                              std::shared_ptr<CTextProperty> textAfter)
{
    return RunNewCommand<CCommandAnimationSplitWithTextFontSize>(doc, std::move(removed), std::move(added),
                                                                 std::move(text), std::move(textBefore),
                                                                 std::move(textAfter));
}

// Filters and property rows

bool RunAddFilterLayerPropertyCommand(const DocumentPtr& doc, std::vector<LayerPropertyPtr> filters)
{
    // No elements are passed beside the filters, whereas the removal helper below names the
    // element explicitly.
    return RunNewCommand<CCommandAddFilterLayerProperty>(doc, std::move(filters));
}

bool RunRemoveFilterPropertyCommand(const DocumentPtr& doc, ElementPtr element, LayerPropertyPtr filter)
{
    return RunNewCommand<CCommandRemoveFilterProperty>(doc, std::move(element), std::move(filter));
}

// Takes a whole row, where the filter removal above takes a single property.
bool RunRemovePropertyLayerCommand(const DocumentPtr& doc, ElementPtr element, LayerPtr row)
{
    return RunNewCommand<CCommandRemovePropertyLayer>(doc, std::move(element), std::move(row));
}

// One settings object is handed over for all the filters in the list. sourcePanel is forwarded as
// an untyped pointer, without ownership.
std::shared_ptr<CCommandUpdateFilterLayerPropertySetting>
MakeUpdateFilterSettingCommand(const DocumentPtr& doc, std::vector<LayerPropertyPtr> filters,
                               pimage::CAdjustmentLayerSettingsPtr settings, const void* sourcePanel)
{
    return std::make_shared<CCommandUpdateFilterLayerPropertySetting>(doc, std::move(filters), std::move(settings),
                                                                      sourcePanel);
}

// Goes through the Make function above, so a setting applied at once and one held back by the
// caller are built alike.
bool RunUpdateFilterSettingCommand(const DocumentPtr& doc, std::vector<LayerPropertyPtr> filters,
                                   pimage::CAdjustmentLayerSettingsPtr settings, const void* sourcePanel)
{
    return RunCommand(MakeUpdateFilterSettingCommand(doc, std::move(filters), std::move(settings), sourcePanel));
}

// Works on one annotation and takes both degrees, so the caller has to read the old degree before
// changing it.
bool RunUpdateAnnotationMosaicDegreeCommand(const DocumentPtr& doc, AnnotationPropertyPtr annotation,
                                            int degreeBefore, int degreeAfter)
{
    return RunNewCommand<CCommandUpdateAnnotationMosaicDegree>(doc, std::move(annotation), degreeBefore, degreeAfter);
}

// Two independent lists: the target elements and the rows to paste. Nothing here requires them to
// have the same length.
bool RunPasteFilterPropertiesCommand(const DocumentPtr& doc, ElementList elements, std::vector<LayerPtr> filters,
                                     double time)
{
    return RunNewCommand<CCommandPasteFilterProperties>(doc, std::move(elements), std::move(filters), time);
}

bool RunRemoveAllFilterPropertiesCommand(const DocumentPtr& doc, ElementList elements)
{
    return RunNewCommand<CCommandRemoveAllFilterProperties>(doc, std::move(elements));
}

// clipSpeedAmong is an int, not a bool, and is passed on as it is; this function does not look for
// clip speeds among the elements itself.
bool RunRemoveAllLayerPropertiesCommand(const DocumentPtr& doc, ElementList elements, int clipSpeedAmong)
{
    return RunNewCommand<CCommandRemoveAllLayerProperties>(doc, std::move(elements), clipSpeedAmong);
}

// The property comes as a reference to a shared pointer and is not moved, so the caller's pointer
// remains valid after the call.
bool RunPastePropertiesCommand(const DocumentPtr& doc, ElementList elements, const ImagePropertyPtr& property,
                               int blendMode, double time)
{
    return RunNewCommand<CCommandPasteProperties>(doc, std::move(elements), property, blendMode, time);
}

// Sound envelopes

bool RunAudioAddControlPointCommand(const DocumentPtr& doc, ElementPtr element, ControlPointPtr point)
{
    return RunNewCommand<CCommandAudioAddControlPoint>(doc, std::move(element), std::move(point));
}

// One kind holds for the whole list, while the control point helpers around it work on a single
// element.
bool RunAudioEffectAddCommand(const DocumentPtr& doc, ElementList elements, int kind)
{
    return RunNewCommand<CCommandAudioEffectAdd>(doc, std::move(elements), kind);
}

// The points are given as the objects themselves, not as indexes or times.
bool RunAudioRemoveControlPointsCommand(const DocumentPtr& doc, ElementPtr element,
                                        std::vector<ControlPointPtr> points)
{
    return RunNewCommand<CCommandAudioRemoveControlPoints>(doc, std::move(element), std::move(points));
}

// Clip speeds

bool RunRemoveClipSpeedPropertyCommand(const DocumentPtr& doc, ElementPtr element, PropertyPtr property, int conflict,
                                       int pushBack)
{
    // With conflict 0 nothing else moves; with conflict and pushBack both nonzero the followers
    // shift; with conflict nonzero and pushBack 0 the element gets a new track. The element must
    // still play at its clip speed, as the command restores the length itself, and a property that
    // is no clip speed is refused.
    return RunNewCommand<CCommandRemoveClipSpeedProperty>(doc, std::move(element), std::move(property), conflict,
                                                          pushBack);
}

// The property must still hold its old speed: the run reads it as the value for Undo. Going from 1
// to 2, a caller that had already set 2 would get an Undo that returns to 2.
bool RunUpdateClipSpeedPropertyCommand(const DocumentPtr& doc, std::shared_ptr<CClipSpeedProperty> property,
                                       double speed, int conflict, int pushBack)
{
    return RunNewCommand<CCommandUpdateClipSpeedProperty>(doc, std::move(property), speed, conflict, pushBack);
}

// Must be called while the elements still have their clip speeds, because the command collects
// their rows when it is built. If it finds none, running it gives false. There is no conflict
// choice to pass.
bool RunRemoveClipSpeedPropertiesCommand(const DocumentPtr& doc, ElementList elements)
{
    return RunNewCommand<CCommandRemoveClipSpeedProperties>(doc, std::move(elements));
}

// Freeze frames

bool RunAddFreezeFrameCommand(const DocumentPtr& doc, FreezeFrameEntries frames)
{
    // Adding and removing freeze frames take the same entry list, so the same entries fit either
    // call.
    return RunNewCommand<CCommandAddFreezeFrameProperty>(doc, std::move(frames));
}

bool RunRemoveFreezeFrameCommand(const DocumentPtr& doc, FreezeFrameEntries frames)
{
    return RunNewCommand<CCommandRemoveFreezeFrameProperty>(doc, std::move(frames));
}

// Takes elements in place of entries, so the caller need not gather the individual freeze frames.
bool RunRemoveAllFreezeFramesCommand(const DocumentPtr& doc, ElementList elements)
{
    return RunNewCommand<CCommandRemoveAllFreezeFrameProperties>(doc, std::move(elements));
}

// All the listed frames are given one common duration, and their former durations are not passed.
bool RunAdjustFreezeFrameDurationCommand(const DocumentPtr& doc, FreezeFrameEntries frames, double duration)
{
    return RunNewCommand<CCommandAdjustFreezeFramePropertiesDuration>(doc, std::move(frames), duration);
}

// Behaviours

std::shared_ptr<CCommandAddBehaviorProperty> MakeAddBehaviorCommand(const DocumentPtr& doc, ElementList elements,
                                                                    BehaviorPropertyPtr behavior)
{
    // One behaviour object is handed over for the whole list. This section has no Run function for
    // adding, so the caller has to run the returned command itself.
    return std::make_shared<CCommandAddBehaviorProperty>(doc, std::move(elements), std::move(behavior));
}

bool RunRemoveBehaviorCommand(const DocumentPtr& doc, ElementList elements)
{
    return RunNewCommand<CCommandRemoveBehaviorProperty>(doc, std::move(elements));
}

// Four integers of one type follow each other as old and new preset, then old and new easing; a
// mixed-up order would go unnoticed by the compiler.
bool RunUpdateBehaviorDataCommand(const DocumentPtr& doc, std::vector<BehaviorPropertyPtr> properties, int group,
                                  std::int32_t oldPresetId, std::int32_t newPresetId, std::int32_t oldEasing,
                                  std::int32_t newEasing)
{
    return RunNewCommand<CCommandUpdateBehaviorData>(doc, std::move(properties), group, oldPresetId, newPresetId,
                                                     oldEasing, newEasing);
}

// One old and one new speed stand for all the listed properties, so individual old speeds cannot
// be passed.
bool RunUpdateBehaviorSpeedCommand(const DocumentPtr& doc, std::vector<BehaviorPropertyPtr> properties, int group,
                                   float oldSpeed, float newSpeed)
{
    return RunNewCommand<CCommandUpdateBehaviorSpeed>(doc, std::move(properties), group, oldSpeed, newSpeed);
}

// The old and new loop values are passed on as two whole sets, not as a list of the values that
// differ.
bool RunUpdateBehaviorParametersCommand(const DocumentPtr& doc, std::vector<BehaviorPropertyPtr> properties,
                                        BehaviorLoopValues before, BehaviorLoopValues after)
{
    return RunNewCommand<CCommandUpdateBehaviorPropertyParameters>(doc, std::move(properties), before, after);
}

// Sound, duration and time

bool RunSeparateAudioFromVideoCommand(const DocumentPtr& doc,
                                      std::vector<CCommandSeparateAudioFromVideo::NewTrack> newTracks,
                                      ElementList audio)
{
    // The new tracks are described by the command's own NewTrack type and kept apart from the
    // audio elements; both lists are moved in.
    return RunNewCommand<CCommandSeparateAudioFromVideo>(doc, std::move(newTracks), std::move(audio));
}

bool RunRemoveAudioFromVideoCommand(const DocumentPtr& doc, ElementList videos)
{
    return RunNewCommand<CCommandRemoveAudioFromVideo>(doc, std::move(videos));
}

// ripple comes last as a bool, and numbers convert to it silently, so any nonzero value there
// counts as true.
bool RunAdjustDurationCommand(const DocumentPtr& doc, ElementList elements, double duration, bool ripple)
{
    return RunNewCommand<CCommandAdjustDuration>(doc, std::move(elements), duration, ripple);
}

// Three lists of the same type lead: elements to split, their pieces, and elements to shift. One
// length then applies to the whole insertion.
bool RunInsertTimeCommand(const DocumentPtr& doc, ElementList split, ElementList pieces, ElementList shifted,
                          double length)
{
    return RunNewCommand<CCommandInsertTime>(doc, std::move(split), std::move(pieces), std::move(shifted), length);
}
