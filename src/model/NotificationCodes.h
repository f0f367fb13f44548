/*
 * Numbers the document's notifications and gives each code a typed payload that packs itself into
 * the shared record and unpacks itself again. A sender fills a payload and passes it to send,
 * which builds a record with the payload's code, lets write fill in the fields and hands the
 * record to the subject's Notify. A receiver looks at the record's code and calls read with the
 * matching payload type, which checks the code before it unpacks. The record's few general fields
 * mean different things from code to code, so a payload's write and read must be changed together.
 */
#pragma once

#include "core/CObservable.h"
#include "platform/Trace.h"

#include <cassert>

// The one numbering of the document's notifications.  What a record of
// each code carries besides the code is its payload below: senders build
// the record with `make` and receivers read it with `read`, never its
// fields, so the two cannot disagree on which field holds what.
namespace Notification {
// The values are not contiguous: 20 and 35 are unused, so a code cannot serve directly as an index
// into a packed table. Names ending in Second are codes of their own, and a receiver that handles
// FrameForward (22) does not thereby handle FrameForwardSecond (47).
enum Code : int {
    CaptionTextChanged = 1,
    CaptionAttributesChanged = 2,
    AudioChanged = 3,
    ImagePropertyChanged = 4,
    BlendModeChanged = 5,
    TextContentChanged = 6,
    TextStyleChanged = 7,
    TextEffectChanged = 8,
    DocumentReset = 9,
    SelectedPropertiesChanged = 10,
    PlayheadMoved = 11,
    ClipSpeedChanged = 12,
    AnimationEasingChanged = 13,
    BehaviorPropertiesChanged = 14,
    TransitionTypeChangedSecond = 15,
    FilterSettingChanged = 16,
    CanvasToolChanged = 17,
    ProjectSettingsApplied = 18,
    SelectionChanged = 19,
    Redraw = 21,
    FrameForward = 22,
    FrameBack = 23,
    NextClipEdge = 24,
    PreviousClipEdge = 25,
    CaptionEditStarted = 26,
    CurrentTimeSet = 27,
    TimelineChanged = 28,
    PlayheadToStart = 29,
    PlayheadToEnd = 30,
    PlayheadToPlayStart = 31,
    PlaybackQualityChanged = 32,
    PreviewRefresh = 33,
    TimelineRelayout = 34,
    SelectionChangedSecond = 36,
    PropertyRowsMoved = 37,
    TrackAdded = 38,
    TracksRemoved = 39,
    TrackInsertedAbove = 40,
    TrackInsertedBelow = 41,
    TrackHeightChanged = 42,
    AllTrackHeightsChanged = 43,
    TrackEnableChanged = 44,
    TrackLockChanged = 45,
    VirtualTrackNameChanged = 46,
    FrameForwardSecond = 47,
    FrameBackSecond = 48,
    NextClipEdgeSecond = 49,
    PreviousClipEdgeSecond = 50,
    PlayheadToStartSecond = 51,
    PlayheadToEndSecond = 52,
    PlayheadToPlayStartSecond = 53,
    CaptionEditStartedSecond = 54,
    PlayheadTime = 55,
    LibraryItemHover = 56,
    FilterLayersChanged = 57,
    FilterLayerTimingChanged = 58,
    TransitionsAdded = 59,
    TransitionRemoved = 60,
    TransitionTimingChanged = 61,
    TransitionTypeChanged = 62,
    ClipSpeedAdded = 63,
    ClipSpeedsRemoved = 64,
    ClipSpeedLengthChanged = 65,
    FreezeFramesAdded = 66,
    FreezeFramesRemoved = 67,
    FreezeFrameDurationChanged = 68,
    ElementsChanged = 69,
    ElementResized = 70,
    ElementsMoved = 71,
    ElementsSplit = 72,
    TimeInserted = 73,
    ElementsCut = 74,
    RippleRemovalUndone = 75,
    AllLayersRemoved = 76,
    AnimationsChanged = 77,
    AnimationTimingChanged = 78,
    ImagePropertyReset = 79,
    BehaviorsChanged = 80,
    BehaviorUpdated = 81,
    TextLibraryChanged = 82,
    TextEditRequested = 83,
    BatchImagePropertyChanged = 84,
};

// The payloads, one per code, in the order of the codes.  Each names its
// code, writes its fields into a record and reads them back from one.
namespace Payload {

using Elements = std::vector<std::shared_ptr<CTElement>>;

// A code that carries nothing but itself.
template <Code C>
struct Bare {
    // The code is a template argument, so each bare notification is a distinct type and read can
    // check it like any other payload, although there are no fields to tell two of them apart.
    static constexpr Code code = C;
    bool operator==(const Bare&) const = default;
    void write(CObserverNotificationData&) const {}
    static Bare read(const CObserverNotificationData&) { return {}; }
};

struct CaptionTextChanged {
    // The qualification is needed: inside this struct the plain name means the struct itself, not
    // the enumerator of the same name. The other payloads follow the same pattern.
    static constexpr Code code = Notification::CaptionTextChanged;
    // The defaulted comparison goes member by member. Elements compare as shared pointers, so two
    // payloads are equal when they hold the same objects in the same order, not when the objects
    // merely have equal content.
    bool operator==(const CaptionTextChanged&) const = default;
    Elements caption;   // the caption found again in the document, or none
    QRect rect;         // its hit rectangle
    void write(CObserverNotificationData& d) const { d.elements = caption; d.rect = rect; }
    // The braces fill the members in the order they are declared. Moving a member means changing
    // this list too, and where neighbouring members have the same type the compiler would not
    // notice a mix-up.
    static CaptionTextChanged read(const CObserverNotificationData& d) { return {d.elements, d.rect}; }
};

// Several captions travel at once and no rectangle goes with them, so a receiver that repaints has
// to find each caption's place itself.
struct CaptionAttributesChanged {
    static constexpr Code code = Notification::CaptionAttributesChanged;
    bool operator==(const CaptionAttributesChanged&) const = default;
    Elements captions;  // every caption
    void write(CObserverNotificationData& d) const { d.elements = captions; }
    static CaptionAttributesChanged read(const CObserverNotificationData& d) { return {d.elements}; }
};

// Only the place is sent, not the element: a receiver can repaint it but cannot tell from the
// payload whose audio changed.
struct AudioChanged {
    static constexpr Code code = Notification::AudioChanged;
    bool operator==(const AudioChanged&) const = default;
    QRect rect;         // the element's hit rectangle, or empty
    void write(CObserverNotificationData& d) const { d.rect = rect; }
    static AudioChanged read(const CObserverNotificationData& d) { return {d.rect}; }
};

// The element is a bare pointer, so the payload does not keep it alive. A receiver that wants it
// after the notification has to secure its lifetime by other means.
struct ImagePropertyChanged {
    static constexpr Code code = Notification::ImagePropertyChanged;
    bool operator==(const ImagePropertyChanged&) const = default;
    CTObject* element = nullptr; // null: every element may have changed
    const void* origin = nullptr; // the window or tool that made the change
    void write(CObserverNotificationData& d) const { d.element = element; d.extra = origin; }
    static ImagePropertyChanged read(const CObserverNotificationData& d) { return {d.element, d.extra}; }
};

// The origin is meant for comparing addresses. Where a class has several bases, converting
// different base pointers of one object to void can give different addresses, so sender and
// receiver must convert from the same pointer type for the comparison to hold.
struct BlendModeChanged {
    static constexpr Code code = Notification::BlendModeChanged;
    bool operator==(const BlendModeChanged&) const = default;
    const void* origin = nullptr;
    void write(CObserverNotificationData& d) const { d.extra = origin; }
    static BlendModeChanged read(const CObserverNotificationData& d) { return {d.extra}; }
};

struct TextContentChanged {
    static constexpr Code code = Notification::TextContentChanged;
    bool operator==(const TextContentChanged&) const = default;
    Elements text;      // the text found again, or none
    QRect rect;         // its hit rectangle
    int anchor = 0;     // the selection's anchor and active end
    int active = 0;
    const void* origin = nullptr; // the editor that typed, or null for undo and redo
    // Anchor goes to value2 and active to value1, the reverse of what the numbers suggest. For a
    // selection made backwards from 8 to 3, value2 is 8 and value1 is 3; read takes them in that
    // same crossed order.
    void write(CObserverNotificationData& d) const
    {
        d.elements = text;
        d.rect = rect;
        d.value2 = anchor;
        d.value1 = active;
        d.extra = origin;
    }
    static TextContentChanged read(const CObserverNotificationData& d)
    {
        return {d.elements, d.rect, d.value2, d.value1, d.extra};
    }
};

struct TextStyleChanged {
    static constexpr Code code = Notification::TextStyleChanged;
    bool operator==(const TextStyleChanged&) const = default;
    Elements text;      // the text found again, or none
    int layout = 0;     // 1: alignment and position; 0: the characters' format
    int start = 0;      // the selection restyled
    int end = 0;
    const void* origin = nullptr; // the editor, or null for undo and redo
    // The selection is crossed as in TextContentChanged, with start in value2 and end in value1.
    // The layout kind takes the flag field, so restyling characters 2 to 6 gives flag 0, value2 2
    // and value1 6.
    void write(CObserverNotificationData& d) const
    {
        d.elements = text;
        d.flag = layout;
        d.value2 = start;
        d.value1 = end;
        d.extra = origin;
    }
    static TextStyleChanged read(const CObserverNotificationData& d)
    {
        return {d.elements, d.flag, d.value2, d.value1, d.extra};
    }
};

// Several texts can be named here, and unlike the two text payloads above this one has no origin,
// so an editor cannot recognise its own change by it.
struct TextEffectChanged {
    static constexpr Code code = Notification::TextEffectChanged;
    bool operator==(const TextEffectChanged&) const = default;
    Elements texts;
    void write(CObserverNotificationData& d) const { d.elements = texts; }
    static TextEffectChanged read(const CObserverNotificationData& d) { return {d.elements}; }
};

using DocumentReset = Bare<Notification::DocumentReset>;

struct SelectedPropertiesChanged {
    static constexpr Code code = Notification::SelectedPropertiesChanged;
    bool operator==(const SelectedPropertiesChanged&) const = default;
    int flag = 0;                // the pane assigns its panels anew
    CTObject* element = nullptr; // the one selected element, or null
    // The properties the pane shows for the selection.
    std::optional<std::vector<std::shared_ptr<CPropertyBase>>> properties;
    // The optional is copied as it is, so "no list was given" stays distinct from "the list is
    // empty". The two also compare as unequal, and a default payload has no list.
    void write(CObserverNotificationData& d) const
    {
        d.flag = flag;
        d.element = element;
        d.properties = properties;
    }
    static SelectedPropertiesChanged read(const CObserverNotificationData& d)
    {
        return {d.flag, d.element, d.properties};
    }
};

using PlayheadMoved = Bare<Notification::PlayheadMoved>;

// The record's element field holds a property here, not a timeline element. A receiver must go by
// the code before it casts the pointer to anything more specific.
struct ClipSpeedChanged {
    static constexpr Code code = Notification::ClipSpeedChanged;
    bool operator==(const ClipSpeedChanged&) const = default;
    CTObject* property = nullptr; // the clip speed property
    void write(CObserverNotificationData& d) const { d.element = property; }
    static ClipSpeedChanged read(const CObserverNotificationData& d) { return {d.element}; }
};

struct AnimationEasingChanged {
    static constexpr Code code = Notification::AnimationEasingChanged;
    bool operator==(const AnimationEasingChanged&) const = default;
    Elements elements;  // those whose selected animations took a new easing
    void write(CObserverNotificationData& d) const { d.elements = elements; }
    static AnimationEasingChanged read(const CObserverNotificationData& d) { return {d.elements}; }
};

// As with the clip speed, a property travels in the field named element.
struct BehaviorPropertiesChanged {
    static constexpr Code code = Notification::BehaviorPropertiesChanged;
    bool operator==(const BehaviorPropertiesChanged&) const = default;
    CTObject* behavior = nullptr; // the behavior property
    void write(CObserverNotificationData& d) const { d.element = behavior; }
    static BehaviorPropertiesChanged read(const CObserverNotificationData& d) { return {d.element}; }
};

// Code 15 names the transition that changed, while TransitionTypeChanged (62) is bare. A receiver
// of both can get the transition only from this one.
struct TransitionTypeChangedSecond {
    static constexpr Code code = Notification::TransitionTypeChangedSecond;
    bool operator==(const TransitionTypeChangedSecond&) const = default;
    CTObject* transition = nullptr;
    void write(CObserverNotificationData& d) const { d.element = transition; }
    static TransitionTypeChangedSecond read(const CObserverNotificationData& d) { return {d.element}; }
};

struct FilterSettingChanged {
    static constexpr Code code = Notification::FilterSettingChanged;
    bool operator==(const FilterSettingChanged&) const = default;
    int panelType = 0;  // the type of the settings' panel
    const void* origin = nullptr; // the panel that made the change, or null
    // The panel type is kept in value2, and value1 stays as the record was constructed. Read goes
    // to the same field, so the choice matters only if one side is changed alone.
    void write(CObserverNotificationData& d) const { d.value2 = panelType; d.extra = origin; }
    static FilterSettingChanged read(const CObserverNotificationData& d) { return {d.value2, d.extra}; }
};

// The fields match those of BlendModeChanged; only the code separates the two, which is why each
// has its own type instead of a shared one.
struct CanvasToolChanged {
    static constexpr Code code = Notification::CanvasToolChanged;
    bool operator==(const CanvasToolChanged&) const = default;
    const void* origin = nullptr; // the canvas whose tool changed
    void write(CObserverNotificationData& d) const { d.extra = origin; }
    static CanvasToolChanged read(const CObserverNotificationData& d) { return {d.extra}; }
};

using ProjectSettingsApplied = Bare<Notification::ProjectSettingsApplied>;

struct SelectionChanged {
    static constexpr Code code = Notification::SelectionChanged;
    bool operator==(const SelectionChanged&) const = default;
    Elements elements;  // the one selected element, or none
    const CTElement* caption = nullptr; // the caption whose editing started, if any
    // The extra field carries a caption here, not an origin. Code that treated any non-null extra
    // as the source of a change would mistake this caption for a window.
    void write(CObserverNotificationData& d) const { d.elements = elements; d.extra = caption; }
    static SelectionChanged read(const CObserverNotificationData& d)
    {
        // The cast back from a void pointer must name exactly the type that was stored. Write
        // stores a pointer to CTElement, so a cast straight to a derived class could give a wrong
        // address.
        return {d.elements, static_cast<const CTElement*>(d.extra)};
    }
};

using Redraw = Bare<Notification::Redraw>;
using FrameForward = Bare<Notification::FrameForward>;
using FrameBack = Bare<Notification::FrameBack>;
using NextClipEdge = Bare<Notification::NextClipEdge>;
using PreviousClipEdge = Bare<Notification::PreviousClipEdge>;
using CaptionEditStarted = Bare<Notification::CaptionEditStarted>;

// The time travels in the record's time field, as it does for PlayheadTime (55). The layouts are
// equal but the codes are not, so reading one as the other yields time 0.
struct CurrentTimeSet {
    static constexpr Code code = Notification::CurrentTimeSet;
    bool operator==(const CurrentTimeSet&) const = default;
    double time = 0.0;  // the playhead's, in seconds
    void write(CObserverNotificationData& d) const { d.time = time; }
    static CurrentTimeSet read(const CObserverNotificationData& d) { return {d.time}; }
};

using TimelineChanged = Bare<Notification::TimelineChanged>;
using PlayheadToStart = Bare<Notification::PlayheadToStart>;
using PlayheadToEnd = Bare<Notification::PlayheadToEnd>;
using PlayheadToPlayStart = Bare<Notification::PlayheadToPlayStart>;

struct PlaybackQualityChanged {
    static constexpr Code code = Notification::PlaybackQualityChanged;
    bool operator==(const PlaybackQualityChanged&) const = default;
    int quality = 0;    // the quality's id; 0 leaves the choice shown
    // The id goes in value1, the field TimelineRelayout uses for its scroll distance, so the
    // number means nothing without the code.
    void write(CObserverNotificationData& d) const { d.value1 = quality; }
    static PlaybackQualityChanged read(const CObserverNotificationData& d) { return {d.value1}; }
};

using PreviewRefresh = Bare<Notification::PreviewRefresh>;

struct TimelineRelayout {
    static constexpr Code code = Notification::TimelineRelayout;
    bool operator==(const TimelineRelayout&) const = default;
    int scrollBy = 0;   // how far the timeline scrolls on, in pixels
    // Pixels, relative to where the timeline stands: 0, the default, asks for a new layout with no
    // further scroll.
    void write(CObserverNotificationData& d) const { d.value1 = scrollBy; }
    static TimelineRelayout read(const CObserverNotificationData& d) { return {d.value1}; }
};

using SelectionChangedSecond = Bare<Notification::SelectionChangedSecond>;

// The property rows under the tracks changed: `rows` is 4 (or another
// non-zero kind) when their height changed, by `change` pixels.
struct PropertyRowsMoved {
    static constexpr Code code = Notification::PropertyRowsMoved;
    bool operator==(const PropertyRowsMoved&) const = default;
    int rows = 0;       // 1 closed, 2 opened, 3 moved
    int change = 0;
    // The kind goes in value1 and the pixels in value2. FilterLayersChanged, ClipSpeedAdded,
    // ClipSpeedsRemoved and AllLayersRemoved keep to the same two fields, so a row height change
    // of 24 pixels arrives as 4 and 24 in each of them.
    void write(CObserverNotificationData& d) const { d.value1 = rows; d.value2 = change; }
    static PropertyRowsMoved read(const CObserverNotificationData& d) { return {d.value1, d.value2}; }
};

using TrackAdded = Bare<Notification::TrackAdded>;

struct TracksRemoved {
    static constexpr Code code = Notification::TracksRemoved;
    bool operator==(const TracksRemoved&) const = default;
    int height = 0;     // their total height in pixels
    // A single number, yet it goes in value2 and not value1, in line with the other payloads that
    // carry a height in pixels. Removing two tracks of 60 pixels gives value2 120.
    void write(CObserverNotificationData& d) const { d.value2 = height; }
    static TracksRemoved read(const CObserverNotificationData& d) { return {d.value2}; }
};

// Where the track went is told by the code alone: above and below carry the same field, so a
// receiver that handles both in one place must still look at the code to know which side grew.
struct TrackInsertedAbove {
    static constexpr Code code = Notification::TrackInsertedAbove;
    bool operator==(const TrackInsertedAbove&) const = default;
    int height = 0;     // the new track's
    void write(CObserverNotificationData& d) const { d.value2 = height; }
    static TrackInsertedAbove read(const CObserverNotificationData& d) { return {d.value2}; }
};

struct TrackInsertedBelow {
    static constexpr Code code = Notification::TrackInsertedBelow;
    bool operator==(const TrackInsertedBelow&) const = default;
    int height = 0;     // the new track's
    void write(CObserverNotificationData& d) const { d.value2 = height; }
    static TrackInsertedBelow read(const CObserverNotificationData& d) { return {d.value2}; }
};

// The default payload has a null track, which already has a meaning of its own. Since read returns
// a default payload for a record of another code, the code has to be checked before null is taken
// as a refit of all tracks.
struct TrackHeightChanged {
    static constexpr Code code = Notification::TrackHeightChanged;
    bool operator==(const TrackHeightChanged&) const = default;
    CTObject* track = nullptr; // null: the document refits every track
    int change = 0;            // in pixels
    void write(CObserverNotificationData& d) const { d.element = track; d.value2 = change; }
    static TrackHeightChanged read(const CObserverNotificationData& d) { return {d.element, d.value2}; }
};

using AllTrackHeightsChanged = Bare<Notification::AllTrackHeightsChanged>;

// An empty rectangle stands for all headers, so a receiver has to test for it before using it as
// the area to repaint; taken literally it would cover nothing.
struct TrackEnableChanged {
    static constexpr Code code = Notification::TrackEnableChanged;
    bool operator==(const TrackEnableChanged&) const = default;
    QRect rect;         // the track's header, or empty for all
    void write(CObserverNotificationData& d) const { d.rect = rect; }
    static TrackEnableChanged read(const CObserverNotificationData& d) { return {d.rect}; }
};

struct TrackLockChanged {
    static constexpr Code code = Notification::TrackLockChanged;
    bool operator==(const TrackLockChanged&) const = default;
    QRect rect;         // the track's header, or empty for all
    void write(CObserverNotificationData& d) const { d.rect = rect; }
    static TrackLockChanged read(const CObserverNotificationData& d) { return {d.rect}; }
};

// Same layout as the two payloads above, but here the rectangle is simply the area to repaint,
// with no special meaning given to an empty one.
struct VirtualTrackNameChanged {
    static constexpr Code code = Notification::VirtualTrackNameChanged;
    bool operator==(const VirtualTrackNameChanged&) const = default;
    QRect rect;         // the header to repaint
    void write(CObserverNotificationData& d) const { d.rect = rect; }
    static VirtualTrackNameChanged read(const CObserverNotificationData& d) { return {d.rect}; }
};

using FrameForwardSecond = Bare<Notification::FrameForwardSecond>;
using FrameBackSecond = Bare<Notification::FrameBackSecond>;
using NextClipEdgeSecond = Bare<Notification::NextClipEdgeSecond>;
using PreviousClipEdgeSecond = Bare<Notification::PreviousClipEdgeSecond>;
using PlayheadToStartSecond = Bare<Notification::PlayheadToStartSecond>;
using PlayheadToEndSecond = Bare<Notification::PlayheadToEndSecond>;
using PlayheadToPlayStartSecond = Bare<Notification::PlayheadToPlayStartSecond>;

// Carries the caption that CaptionEditStarted (26) leaves out. It is held as a bare pointer in the
// extra field, so it does not keep the caption alive, and the cast back must name the type that
// was stored.
struct CaptionEditStartedSecond {
    static constexpr Code code = Notification::CaptionEditStartedSecond;
    bool operator==(const CaptionEditStartedSecond&) const = default;
    const CTElement* caption = nullptr;
    void write(CObserverNotificationData& d) const { d.extra = caption; }
    static CaptionEditStartedSecond read(const CObserverNotificationData& d)
    {
        return {static_cast<const CTElement*>(d.extra)};
    }
};

// Equal in layout to CurrentTimeSet (27), but a separate type, so a handler has to state which of
// the two codes it expects.
struct PlayheadTime {
    static constexpr Code code = Notification::PlayheadTime;
    bool operator==(const PlayheadTime&) const = default;
    double time = 0.0;  // in seconds
    void write(CObserverNotificationData& d) const { d.time = time; }
    static PlayheadTime read(const CObserverNotificationData& d) { return {d.time}; }
};

using LibraryItemHover = Bare<Notification::LibraryItemHover>;

struct FilterLayersChanged {
    static constexpr Code code = Notification::FilterLayersChanged;
    bool operator==(const FilterLayersChanged&) const = default;
    // The default 0 says the rows kept their height, whereas ClipSpeedAdded starts from 4. A
    // sender whose filter change alters the height must set both fields.
    int rows = 0;       // 4 when the property rows' height changed
    int change = 0;     // by this many pixels
    void write(CObserverNotificationData& d) const { d.value1 = rows; d.value2 = change; }
    static FilterLayersChanged read(const CObserverNotificationData& d) { return {d.value1, d.value2}; }
};

using FilterLayerTimingChanged = Bare<Notification::FilterLayerTimingChanged>;

// The transitions travel as shared pointers to CTElement and so stay alive as long as the payload
// does, unlike the bare pointer in TransitionTypeChangedSecond. A receiver that needs the
// transition's own type has to cast down.
struct TransitionsAdded {
    static constexpr Code code = Notification::TransitionsAdded;
    bool operator==(const TransitionsAdded&) const = default;
    Elements transitions;
    void write(CObserverNotificationData& d) const { d.elements = transitions; }
    static TransitionsAdded read(const CObserverNotificationData& d) { return {d.elements}; }
};

using TransitionRemoved = Bare<Notification::TransitionRemoved>;

struct TransitionTimingChanged {
    static constexpr Code code = Notification::TransitionTimingChanged;
    bool operator==(const TransitionTimingChanged&) const = default;
    Elements transitions;
    void write(CObserverNotificationData& d) const { d.elements = transitions; }
    static TransitionTimingChanged read(const CObserverNotificationData& d) { return {d.elements}; }
};

using TransitionTypeChanged = Bare<Notification::TransitionTypeChanged>;

struct ClipSpeedAdded {
    static constexpr Code code = Notification::ClipSpeedAdded;
    bool operator==(const ClipSpeedAdded&) const = default;
    // Preset to 4, so a sender need only give the pixels. With change left at 0 the payload still
    // announces a height change, one of zero pixels.
    int rows = 4;       // the property rows' height changed
    int change = 0;     // by this many pixels
    void write(CObserverNotificationData& d) const { d.value1 = rows; d.value2 = change; }
    static ClipSpeedAdded read(const CObserverNotificationData& d) { return {d.value1, d.value2}; }
};

struct ClipSpeedsRemoved {
    static constexpr Code code = Notification::ClipSpeedsRemoved;
    bool operator==(const ClipSpeedsRemoved&) const = default;
    Elements elements;  // the clips that lost their speed
    int rows = 4;       // the property rows' height changed
    int change = 0;     // by this many pixels
    // All three fields are independent in the record: two clips whose rows shrink the view by 48
    // pixels could arrive as two elements, value1 4 and value2 -48.
    void write(CObserverNotificationData& d) const
    {
        d.elements = elements;
        d.value1 = rows;
        d.value2 = change;
    }
    static ClipSpeedsRemoved read(const CObserverNotificationData& d) { return {d.elements, d.value1, d.value2}; }
};

// Here the element field is the clip itself, while ClipSpeedChanged puts the speed property in
// that same field. The two must not share a handler that casts the pointer in one way.
struct ClipSpeedLengthChanged {
    static constexpr Code code = Notification::ClipSpeedLengthChanged;
    bool operator==(const ClipSpeedLengthChanged&) const = default;
    CTObject* element = nullptr; // the clip
    void write(CObserverNotificationData& d) const { d.element = element; }
    static ClipSpeedLengthChanged read(const CObserverNotificationData& d) { return {d.element}; }
};

// The next two payloads have this same single field; what happened to the elements is told only by
// the code.
struct FreezeFramesAdded {
    static constexpr Code code = Notification::FreezeFramesAdded;
    bool operator==(const FreezeFramesAdded&) const = default;
    Elements elements;
    void write(CObserverNotificationData& d) const { d.elements = elements; }
    static FreezeFramesAdded read(const CObserverNotificationData& d) { return {d.elements}; }
};

// The shared pointers hold the listed elements for the duration of the payload, so a receiver can
// still use them even if nothing else refers to them any more.
struct FreezeFramesRemoved {
    static constexpr Code code = Notification::FreezeFramesRemoved;
    bool operator==(const FreezeFramesRemoved&) const = default;
    Elements elements;
    void write(CObserverNotificationData& d) const { d.elements = elements; }
    static FreezeFramesRemoved read(const CObserverNotificationData& d) { return {d.elements}; }
};

struct FreezeFrameDurationChanged {
    static constexpr Code code = Notification::FreezeFrameDurationChanged;
    bool operator==(const FreezeFrameDurationChanged&) const = default;
    Elements elements;
    void write(CObserverNotificationData& d) const { d.elements = elements; }
    static FreezeFrameDurationChanged read(const CObserverNotificationData& d) { return {d.elements}; }
};

using ElementsChanged = Bare<Notification::ElementsChanged>;

struct ElementResized {
    static constexpr Code code = Notification::ElementResized;
    bool operator==(const ElementResized&) const = default;
    Elements elements;
    // Stored in the record's flag field. The default 0 is a real value, the start edge, so a
    // sender that resized the end must set it explicitly.
    int edge = 0;       // 0 the start, 1 the end
    void write(CObserverNotificationData& d) const { d.elements = elements; d.flag = edge; }
    static ElementResized read(const CObserverNotificationData& d) { return {d.elements, d.flag}; }
};

struct ElementsMoved {
    static constexpr Code code = Notification::ElementsMoved;
    bool operator==(const ElementsMoved&) const = default;
    Elements elements;
    // Also stored in flag, where ElementResized keeps its edge: a 1 means the end edge under code
    // 70 and a rebuild under code 71.
    int rebuildAlignments = 0;
    void write(CObserverNotificationData& d) const { d.elements = elements; d.flag = rebuildAlignments; }
    static ElementsMoved read(const CObserverNotificationData& d) { return {d.elements, d.flag}; }
};

using ElementsSplit = Bare<Notification::ElementsSplit>;
using TimeInserted = Bare<Notification::TimeInserted>;
using ElementsCut = Bare<Notification::ElementsCut>;

// Names the elements, unlike the bare ElementsCut and TimeInserted, so a receiver can limit its
// work to them.
struct RippleRemovalUndone {
    static constexpr Code code = Notification::RippleRemovalUndone;
    bool operator==(const RippleRemovalUndone&) const = default;
    Elements elements;
    void write(CObserverNotificationData& d) const { d.elements = elements; }
    static RippleRemovalUndone read(const CObserverNotificationData& d) { return {d.elements}; }
};

struct AllLayersRemoved {
    static constexpr Code code = Notification::AllLayersRemoved;
    bool operator==(const AllLayersRemoved&) const = default;
    Elements elements;
    int clipSpeedAmong = 0; // a clip speed was among the layers
    int rows = 0;       // 4 when the property rows' height changed
    int change = 0;     // by this many pixels
    // Fills flag, value1 and value2 together. Elements that lost a clip speed along with 30 pixels
    // of rows give flag 1, value1 4 and value2 of 30 pixels with the sender's sign. The flag is
    // separate from the rows because the height can change without a clip speed among the layers.
    void write(CObserverNotificationData& d) const
    {
        d.elements = elements;
        d.flag = clipSpeedAmong;
        d.value1 = rows;
        d.value2 = change;
    }
    static AllLayersRemoved read(const CObserverNotificationData& d)
    {
        return {d.elements, d.flag, d.value1, d.value2};
    }
};

using AnimationsChanged = Bare<Notification::AnimationsChanged>;
using AnimationTimingChanged = Bare<Notification::AnimationTimingChanged>;
using ImagePropertyReset = Bare<Notification::ImagePropertyReset>;
using BehaviorsChanged = Bare<Notification::BehaviorsChanged>;

struct BehaviorUpdated {
    static constexpr Code code = Notification::BehaviorUpdated;
    bool operator==(const BehaviorUpdated&) const = default;
    Elements elements;  // the elements of the behaviors, each once
    // Tells the receiver that a second notification is on its way, so work that the later one
    // would repeat can be left to it. The sender has to keep that order.
    int flag = 0;       // a BehaviorPropertiesChanged follows
    void write(CObserverNotificationData& d) const { d.elements = elements; d.flag = flag; }
    static BehaviorUpdated read(const CObserverNotificationData& d) { return {d.elements, d.flag}; }
};

using TextLibraryChanged = Bare<Notification::TextLibraryChanged>;
using TextEditRequested = Bare<Notification::TextEditRequested>;
using BatchImagePropertyChanged = Bare<Notification::BatchImagePropertyChanged>;

} // namespace Payload

// The record of a payload, with its code.
template <class P>
CObserverNotificationData make(const P& payload)
{
    // The code comes from the payload's type, so a sender cannot pair a payload with the wrong
    // number. None of the write methods touches the code afterwards.
    CObserverNotificationData data(P::code);
    payload.write(data);
    return data;
}

// Tells the subject's observers of a payload.
template <class P>
void send(CObservable& subject, const P& payload)
{
    // The record lives on this stack frame and observers get its address, so it is gone once send
    // returns. An observer that needs the content later must keep the payload that read gives it,
    // not the pointer.
    CObserverNotificationData data = make(payload);
    subject.Notify(&data);
}

// The payload a record of P's code carries.  A record of another code
// holds other fields under the same names: read as P it would hand out
// another payload's pointers, so it gives P's empty payload instead, and
// says so.
template <class P>
P read(const CObserverNotificationData& data)
{
    // Without this test, a TimelineRelayout record with a scroll of 200 read as
    // PlaybackQualityChanged would give quality id 200. With it the result is the default, quality
    // 0.
    if (data.code != P::code) {
        platform::traceFailure(QStringLiteral("A notification of code %1 was read as one of code %2")
                                   .arg(data.code)
                                   .arg(int(P::code)));
        // The negated string literal is always false, so the assertion fires whenever it is
        // compiled in. With NDEBUG defined it vanishes, and the trace above is what remains to
        // show the mistake.
        assert(!"a notification read as another code's payload");
        return P{};
    }
    return P::read(data);
}

// The window or tool a change came from, for the codes that name one
// (4, 5, 6, 7, 16, 17), so that it can skip its own change; null for the
// others.
inline const void* originOf(const CObserverNotificationData& data)
{
    // The plain names in the cases are the enumerators, since this function stands outside the
    // Payload namespace. Going through read keeps the choice of field inside each payload.
    switch (data.code) {
    case ImagePropertyChanged: return read<Payload::ImagePropertyChanged>(data).origin;
    case BlendModeChanged: return read<Payload::BlendModeChanged>(data).origin;
    case TextContentChanged: return read<Payload::TextContentChanged>(data).origin;
    case TextStyleChanged: return read<Payload::TextStyleChanged>(data).origin;
    case FilterSettingChanged: return read<Payload::FilterSettingChanged>(data).origin;
    case CanvasToolChanged: return read<Payload::CanvasToolChanged>(data).origin;
    // Returning the extra field for every code would be wrong: codes 19 and 54 keep a caption
    // there. A new payload with an origin needs its own case above, or its sender will be told
    // null and not recognise its own change.
    default: return nullptr;
    }
}

} // namespace Notification
