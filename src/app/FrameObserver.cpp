/*
 * Turns document notifications into ordered refresh steps for the main window. Notify asks the
 * getter for the current document, finds the handler for the code in a table and runs it; the
 * handler reads its payload and calls small step methods that forward to the document, its viewer
 * or a pane hook. A missing document, viewer or hook makes a step do nothing. Order matters inside
 * the handlers: those that stop the preview do so before they build a composition, and scrolling
 * and repainting follow the layout. The steps share the hooks, held by reference, and the flag
 * that suspends composition builds.
 */
#include "app/FrameObserver.h"

#include "core/CDpiHelper.h"
#include "document/DocumentQueries.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "model/elements/CTVideo.h"

#include <algorithm>
#include <array>

namespace P = Notification::Payload;
using Notification::read;

namespace {
// How far inside the edge the playhead is kept.
constexpr int kFollowMargin = 60;
// Also the distance from the left edge at which a paged playhead lands; like kFollowMargin it is
// scaled for DPI before use.
constexpr int kPageMargin = 160;

// A pane's step, when the pane exists.
template <class Hook, class... Args>
void call(const Hook& hook, Args&&... args)
{
    // Calling an empty std::function throws std::bad_function_call, so this test is what allows a
    // pane to be absent. The hook's result is dropped; steps that need one test their hook
    // themselves.
    if (hook)
        hook(std::forward<Args>(args)...);
}
} // namespace

// The hooks are kept by reference: the struct must outlive this object, and a hook filled in later
// takes effect at the next step. Nothing is observed until AttachTo.
FrameObserver::FrameObserver(DocumentGetter document, const FramePaneHooks& hooks)
    : document_(std::move(document)), hooks_(hooks)
{
}

FrameObserver::~FrameObserver()
{
    DetachFromDocument();
}

void FrameObserver::AttachTo(const DocumentPtr& document)
{
    // Detaching first keeps one registration at a time, even when the same document is passed
    // again. A null document therefore just detaches.
    DetachFromDocument();
    if (!document)
        return;
    // The document receives a bare pointer to this object, which is why the destructor has to
    // detach. The reference kept here is weak, so observing does not keep the document alive.
    document->Attach(this);
    attached_ = document;
}

void FrameObserver::DetachFromDocument()
{
    // A document that is already destroyed locks to null and needs no Detach. The reset makes a
    // second call do nothing.
    if (const DocumentPtr doc = attached_.lock())
        doc->Detach(this);
    attached_.reset();
}

void FrameObserver::stop()
{
    // False stops playback without shutting down its threads and audio device.
    call(hooks_.stopPreview, false);
}

void FrameObserver::relayout()
{
    const DocumentPtr doc = document_();
    // The layout needs the viewer's client area, so a document without a viewer is left as it is.
    if (IViewer* viewer = doc ? doc->GetViewer() : nullptr)
        doc->Layout(viewer->GetClientArea());
}

// An empty rectangle, the default argument, stands for the whole window.
void FrameObserver::repaint(const TRect& rect)
{
    const DocumentPtr doc = document_();
    if (IViewer* viewer = doc ? doc->GetViewer() : nullptr)
        viewer->Invalidate(rect, true);
}

void FrameObserver::header(const TRect& rect)
{
    call(hooks_.repaintHeaders, rect);
}

void FrameObserver::toolbar()
{
    call(hooks_.refreshToolbar);
}

void FrameObserver::playOption()
{
    // The holder of a CompositionHold builds once at the end, so builds in between are skipped.
    // The flag is a plain bool, not a count: holds must not overlap, as the first one to end
    // clears it.
    if (compositionHeld_)
        return;
    if (const DocumentPtr doc = document_())
        doc->BuildEngineComposition(0);
}

// Gives the scroll bar the document's own offset. True means the bar changed and has refitted the
// elements itself; false, also returned without a document or hook, tells callers such as
// onClipSpeedsRemoved to refit them.
bool FrameObserver::hscroll()
{
    const DocumentPtr doc = document_();
    return doc && hooks_.updateTimelineScroll && hooks_.updateTimelineScroll(doc->GetScrollX(), 0);
}

// Same work as relayout. A handler that calls both lays out twice, for instance before the
// composition is built and again after it.
void FrameObserver::layout()
{
    relayout();
}

void FrameObserver::captions()
{
    call(hooks_.updateCaptionElements);
}

// Without the hook the area is empty. Callers that drop the result repaint the whole window
// afterwards, which covers the closed editor too.
TRect FrameObserver::endCaptionEdit()
{
    return hooks_.endCaptionEdit ? hooks_.endCaptionEdit() : TRect();
}

void FrameObserver::captionPane(int flag)
{
    call(hooks_.updateCaptionEditor, flag);
}

void FrameObserver::textPane()
{
    call(hooks_.updateTextEditor);
}

void FrameObserver::animations()
{
    call(hooks_.syncAnimationSelection);
}

void FrameObserver::vscroll(FramePaneHooks::VScroll step, int a, int b)
{
    call(hooks_.scrollVertically, step, a, b);
}

TRect FrameObserver::repaintRect(const QRect& changed) const
{
    TRect rect = TRect::FromQRect(changed);
    // A default rectangle goes back for any empty input, whatever its coordinates, and repaint
    // takes it as the whole window.
    if (rect.IsEmpty())
        return TRect();
    // A top of -12 becomes 0; the other edges stay.
    rect.top = std::max(rect.top, 0);
    return rect;
}

// `wasEmpty` must not be null, as it is written on every call. onTrackEnableChanged uses it to
// decide whether a new layout is needed.
TRect FrameObserver::repaintArea(const QRect& changed, bool* wasEmpty) const
{
    TRect rect = TRect::FromQRect(changed);
    *wasEmpty = rect.IsEmpty();
    if (*wasEmpty) {
        const DocumentPtr doc = document_();
        IViewer* viewer = doc ? doc->GetViewer() : nullptr;
        // With no viewer there is no area to fall back on, and the empty result makes the later
        // repaint do nothing, since that needs the viewer too.
        return viewer ? viewer->GetClientArea() : TRect();
    }
    rect.top = std::max(rect.top, 0);
    return rect;
}

void FrameObserver::scrollHorizontallyTo(int offset)
{
    const DocumentPtr doc = document_();
    if (!doc)
        return;
    // Following the playhead near the start can ask for a negative offset, for example 20 - 80 =
    // -60, which becomes 0.
    offset = std::max(offset, 0);
    // The scroll bar takes the offset when it exists; otherwise the document is scrolled directly
    // with its vertical offset kept.
    if (hooks_.updateTimelineScroll)
        hooks_.updateTimelineScroll(offset, 0);
    else
        doc->SetScroll(offset, doc->GetScrollY());
    // Comes after the scroll so that the markers are placed for the new offset.
    doc->UpdateMarkerPositions();
}

// Compares the playhead's rectangle with the viewer's client area, both in view coordinates, and
// converts the difference into a new scroll offset. A playhead between the two edges causes no
// scroll.
void FrameObserver::FollowPlayhead(int margin, bool paging)
{
    const DocumentPtr doc = document_();
    IViewer* viewer = doc ? doc->GetViewer() : nullptr;
    const CTimelinePlayheadItem* playhead = doc ? doc->GetPlayheadItem() : nullptr;
    if (!viewer || !playhead)
        return;
    const TRect area = viewer->GetClientArea();
    const TRect marker = playhead->rect;
    const int inside = CDpiHelper::ScaleX(margin);
    const int scroll = doc->GetScrollX();
    if (marker.left < area.left) {
        // With scroll 500, area left 0, marker left -20 and 60 pixels inside, the offset becomes
        // 500 - 20 - 0 - 60 = 420. The view moves by 80 and the marker lands at 60.
        scrollHorizontallyTo(scroll + marker.left - area.left - inside);
    } else if (marker.right > area.right) {
        const int overshoot = marker.right - area.right;
        if (paging) {
            // Without the hook, a page is the width of the visible area.
            const int page = hooks_.timelinePage ? hooks_.timelinePage() : area.Width();
            // With scroll 500, a page and area of 1000, a marker right of 1030 and no DPI scaling,
            // this gives 500 + 1000 + 30 - 160 = 1370, which puts the marker's right edge at 160.
            // The `margin` argument plays no part here.
            scrollHorizontallyTo(scroll + page + overshoot - CDpiHelper::ScaleX(kPageMargin));
        } else {
            // With scroll 500, area right 1000, marker right 1030 and 60 inside, the offset is 590
            // and the marker's right edge lands at 940.
            scrollHorizontallyTo(scroll + overshoot + inside);
        }
    }
}

// Common sequence for the four track list codes; `code` selects the vertical scroll step and
// `height` feeds it. A new code routed here takes the default step unless it gets a case.
void FrameObserver::trackChanged(int code, int height)
{
    using V = FramePaneHooks::VScroll;
    captions();
    layout();
    endCaptionEdit();
    captionPane(0);
    if (code == Notification::TracksRemoved)
        textPane();
    animations();
    // The layout must be current before the scroll step below, which depends on the tracks' new
    // extent.
    relayout();
    switch (code) {
    case Notification::TrackAdded:
        vscroll(V::ShowAddedTrack);
        break;
    case Notification::TracksRemoved: {
        const int offset = hooks_.verticalOffset ? hooks_.verticalOffset() : 0;
        // Moves the view up by the removed height, stopping at the top: offset 300 with height 80
        // gives 220, offset 50 gives 0.
        vscroll(V::SetOffset, std::max(0, offset - height));
        break;
    }
    case Notification::TrackInsertedAbove:
        vscroll(V::Keep);
        break;
    // Reached by TrackInsertedBelow, the one remaining caller: the view moves by the new track's
    // height.
    default:
        vscroll(V::By, height);
        break;
    }
    repaint();
    header();
    playOption();
    toolbar();
}

namespace {
// Needed when hscroll returned false, since a scroll bar that changed has already refitted the
// elements. Null entries are skipped.
void refitEach(const ElementList& elements, int flag)
{
    for (const auto& e : elements)
        if (e)
            e->AfterResize(flag);
}
} // namespace

// A change that adds or removes no rows leaves the track headers as they are, so their repaint is
// saved.
void FrameObserver::headerIfRows(int rows)
{
    if (rows != 0)
        header();
}

void FrameObserver::Notify(CObservable*, CObserverNotificationData* data)
{
    if (!data)
        return;
    // This shared pointer keeps the document alive until the handler returns. The document comes
    // from the getter, not from the subject or the attached one.
    const DocumentPtr doc = document_();
    if (!doc)
        return;
    (this->*handlerFor(data->code))(*doc, *data);
}

// Looks the handler up by using the code as an index. To handle a new code, add a row to
// `entries`; several codes may share a handler, but if a code appears twice the later row wins.
FrameObserver::Handler FrameObserver::handlerFor(int code)
{
    namespace N = Notification;
    struct Entry {
        int code;
        Handler handler;
    };
    // The other codes are kept by the windows that observe the document
    // themselves.
    static const Entry entries[] = {
        {N::CaptionTextChanged, &FrameObserver::onCaptionTextChanged},
        {N::TextContentChanged, &FrameObserver::onTextContentChanged},
        {N::AudioChanged, &FrameObserver::onAudioChanged},
        {N::AnimationEasingChanged, &FrameObserver::onAnimationEasingChanged},
        {N::SelectionChangedSecond, &FrameObserver::onSelectionChangedSecond},
        {N::PropertyRowsMoved, &FrameObserver::onPropertyRowsMoved},
        {N::FilterLayersChanged, &FrameObserver::onFilterLayersChanged},
        {N::TrackAdded, &FrameObserver::onTrackAdded},
        {N::TracksRemoved, &FrameObserver::onTracksRemoved},
        {N::TrackInsertedAbove, &FrameObserver::onTrackInsertedAbove},
        {N::TrackInsertedBelow, &FrameObserver::onTrackInsertedBelow},
        {N::TrackHeightChanged, &FrameObserver::onTrackHeightChanged},
        {N::AllTrackHeightsChanged, &FrameObserver::onAllTrackHeightsChanged},
        {N::TrackEnableChanged, &FrameObserver::onTrackEnableChanged},
        {N::TrackLockChanged, &FrameObserver::onTrackLockChanged},
        {N::VirtualTrackNameChanged, &FrameObserver::onVirtualTrackNameChanged},
        {N::FrameForwardSecond, &FrameObserver::onPlayheadStepped},
        {N::FrameBackSecond, &FrameObserver::onPlayheadStepped},
        {N::NextClipEdgeSecond, &FrameObserver::onPlayheadStepped},
        {N::PreviousClipEdgeSecond, &FrameObserver::onPlayheadStepped},
        {N::PlayheadToStartSecond, &FrameObserver::onPlayheadStepped},
        {N::PlayheadToEndSecond, &FrameObserver::onPlayheadStepped},
        {N::PlayheadToPlayStartSecond, &FrameObserver::onPlayheadToPlayStart},
        {N::CaptionEditStartedSecond, &FrameObserver::onCaptionEditStarted},
        {N::PlayheadTime, &FrameObserver::onPlayheadTime},
        {N::LibraryItemHover, &FrameObserver::onLibraryItemHover},
        {N::FilterLayerTimingChanged, &FrameObserver::onLayerTimingChanged},
        {N::BatchImagePropertyChanged, &FrameObserver::onLayerTimingChanged},
        {N::TransitionsAdded, &FrameObserver::onTransitionsAdded},
        {N::TransitionRemoved, &FrameObserver::onTimingChanged},
        {N::TransitionTimingChanged, &FrameObserver::onTimingChanged},
        {N::AnimationTimingChanged, &FrameObserver::onTimingChanged},
        {N::TransitionTypeChanged, &FrameObserver::onTransitionTypeChanged},
        {N::ClipSpeedAdded, &FrameObserver::onClipSpeedAdded},
        {N::ClipSpeedsRemoved, &FrameObserver::onClipSpeedsRemoved},
        {N::ClipSpeedLengthChanged, &FrameObserver::onClipSpeedLengthChanged},
        {N::FreezeFramesAdded, &FrameObserver::onFreezeFramesAdded},
        {N::FreezeFramesRemoved, &FrameObserver::onFreezeFramesRemoved},
        {N::FreezeFrameDurationChanged, &FrameObserver::onFreezeFrameDurationChanged},
        {N::ElementsChanged, &FrameObserver::onElementsChanged},
        {N::RippleRemovalUndone, &FrameObserver::onRippleRemovalUndone},
        {N::ElementResized, &FrameObserver::onElementResized},
        {N::ElementsMoved, &FrameObserver::onElementsMoved},
        {N::ElementsSplit, &FrameObserver::onElementsSplit},
        {N::TimeInserted, &FrameObserver::onTimeInserted},
        {N::ElementsCut, &FrameObserver::onElementsCut},
        {N::AllLayersRemoved, &FrameObserver::onAllLayersRemoved},
        {N::AnimationsChanged, &FrameObserver::onAnimationsChanged},
        {N::ImagePropertyReset, &FrameObserver::onImagePropertyReset},
        {N::BehaviorsChanged, &FrameObserver::onBehaviorsChanged},
        {N::BehaviorUpdated, &FrameObserver::onBehaviorsChanged},
        {N::TextLibraryChanged, &FrameObserver::onTextLibraryChanged},
        {N::TextEditRequested, &FrameObserver::onTextEditRequested},
    };
    // The table holds every code: the last of them is BatchImagePropertyChanged.
    static_assert(Notification::BatchImagePropertyChanged < kHandlerSlots);
    // Built once, on the first call, and shared by all instances, as it holds member pointers and
    // no object state.
    static const std::array<Handler, kHandlerSlots> table = [] {
        std::array<Handler, kHandlerSlots> t;
        // A local std::array of pointers starts uninitialised, so each slot needs `ignore` before
        // the known codes are written over it.
        t.fill(&FrameObserver::ignore);
        for (const Entry& e : entries)
            t[size_t(e.code)] = e.handler;
        return t;
    }();
    // Negative codes and codes from 128 up would index outside the table, so they go to `ignore`.
    return code >= 0 && code < kHandlerSlots ? table[size_t(code)] : &FrameObserver::ignore;
}

void FrameObserver::ignore(CTDocument&, const CObserverNotificationData&) {}

void FrameObserver::onCaptionTextChanged(CTDocument&, const CObserverNotificationData& d)
{
    repaint(repaintRect(read<P::CaptionTextChanged>(d).rect));
}

void FrameObserver::onTextContentChanged(CTDocument&, const CObserverNotificationData& d)
{
    repaint(repaintRect(read<P::TextContentChanged>(d).rect));
}

void FrameObserver::onAudioChanged(CTDocument&, const CObserverNotificationData& d)
{
    // The preview is stopped before the current frame is composed again with the changed audio
    // state.
    stop();
    repaint(repaintRect(read<P::AudioChanged>(d).rect));
    if (hooks_.renderPreview)
        hooks_.renderPreview();
}

void FrameObserver::onAnimationEasingChanged(CTDocument&, const CObserverNotificationData&)
{
    stop();
    toolbar();
}

void FrameObserver::onSelectionChangedSecond(CTDocument&, const CObserverNotificationData&)
{
    captionPane(0);
    textPane();
}

// Common to moved property rows and changed filter layers. The scroll step gets both numbers and
// runs on the new layout.
void FrameObserver::rowsChanged(int rows, int change)
{
    relayout();
    vscroll(FramePaneHooks::VScroll::Adjust, rows, change);
    repaint();
    headerIfRows(rows);
}

void FrameObserver::onPropertyRowsMoved(CTDocument&, const CObserverNotificationData& d)
{
    const auto rows = read<P::PropertyRowsMoved>(d);
    rowsChanged(rows.rows, rows.change);
}

void FrameObserver::onFilterLayersChanged(CTDocument&, const CObserverNotificationData& d)
{
    const auto layers = read<P::FilterLayersChanged>(d);
    rowsChanged(layers.rows, layers.change);
    // Filter layers added or removed change the toolbar's buttons.
    toolbar();
}

void FrameObserver::onTrackAdded(CTDocument&, const CObserverNotificationData&)
{
    trackChanged(Notification::TrackAdded, 0);
}

void FrameObserver::onTracksRemoved(CTDocument&, const CObserverNotificationData& d)
{
    trackChanged(Notification::TracksRemoved, read<P::TracksRemoved>(d).height);
}

void FrameObserver::onTrackInsertedAbove(CTDocument&, const CObserverNotificationData& d)
{
    trackChanged(Notification::TrackInsertedAbove, read<P::TrackInsertedAbove>(d).height);
}

void FrameObserver::onTrackInsertedBelow(CTDocument&, const CObserverNotificationData& d)
{
    trackChanged(Notification::TrackInsertedBelow, read<P::TrackInsertedBelow>(d).height);
}

void FrameObserver::onTrackHeightChanged(CTDocument& doc, const CObserverNotificationData& d)
{
    const auto changed = read<P::TrackHeightChanged>(d);
    relayout();
    vscroll(FramePaneHooks::VScroll::By, changed.change);
    // The cast also gives null for a null track, so both a missing track and one that is not a
    // CTElement lead to refitting the whole document.
    if (auto* element = dynamic_cast<CTElement*>(changed.track))
        element->AfterResize(0);
    else
        doc.AfterResize(0);
    repaint();
    header();
}

void FrameObserver::onAllTrackHeightsChanged(CTDocument& doc, const CObserverNotificationData&)
{
    relayout();
    // No single height change applies here, so the offset is clamped instead of moved by an
    // amount.
    vscroll(FramePaneHooks::VScroll::Clamp);
    doc.AfterResize(0);
    repaint();
    header();
}

void FrameObserver::onTrackEnableChanged(CTDocument&, const CObserverNotificationData& d)
{
    playOption();
    captions();
    bool empty = false;
    const TRect rect = repaintArea(read<P::TrackEnableChanged>(d).rect, &empty);
    // Without a changed rectangle the extent of the change is unknown, so the timeline is laid out
    // again as well.
    if (empty)
        relayout();
    const TRect edited = endCaptionEdit();
    // The union also covers the place where the caption editor was; repainting the track's
    // rectangle alone could leave it on screen.
    repaint(rect.United(edited));
    header();
    toolbar();
}

void FrameObserver::onTrackLockChanged(CTDocument&, const CObserverNotificationData& d)
{
    bool empty = false;
    repaint(repaintArea(read<P::TrackLockChanged>(d).rect, &empty));
    // Tab 10 is the Captions pane. The `empty` result is not needed in this handler.
    if (hooks_.reloadLibrary)
        hooks_.reloadLibrary(10);
    header();
    toolbar();
}

void FrameObserver::onVirtualTrackNameChanged(CTDocument&, const CObserverNotificationData& d)
{
    header(TRect::FromQRect(read<P::VirtualTrackNameChanged>(d).rect));
}

// Shared by the six frame, clip edge and start or end jumps. Caption editing ends first, and the
// repaint comes last so that it shows the scrolled position.
void FrameObserver::onPlayheadStepped(CTDocument&, const CObserverNotificationData&)
{
    endCaptionEdit();
    captionPane(0);
    animations();
    FollowPlayhead(kFollowMargin, false);
    toolbar();
    repaint();
}

void FrameObserver::onPlayheadToPlayStart(CTDocument&, const CObserverNotificationData&)
{
    // Pages past the right edge instead of scrolling just far enough, and keeps the wider margin
    // on the left.
    FollowPlayhead(kPageMargin, true);
    toolbar();
    repaint();
}

void FrameObserver::onCaptionEditStarted(CTDocument&, const CObserverNotificationData&)
{
    // Editing is ended before the caption pane is updated with 1, so this order must stay.
    endCaptionEdit();
    captionPane(1);
    animations();
    FollowPlayhead(kFollowMargin, false);
    repaint();
}

void FrameObserver::onPlayheadTime(CTDocument&, const CObserverNotificationData&)
{
    captionPane(0);
}

void FrameObserver::onLibraryItemHover(CTDocument&, const CObserverNotificationData&)
{
    relayout();
    hscroll();
    repaint();
}

// Neither stops the preview nor builds a composition; the timeline and toolbar are refreshed
// alone.
void FrameObserver::onLayerTimingChanged(CTDocument&, const CObserverNotificationData&)
{
    relayout();
    repaint();
    toolbar();
}

void FrameObserver::onTransitionsAdded(CTDocument&, const CObserverNotificationData& d)
{
    stop();
    // Decoding is requested before the layout, and the list is read from the payload just when
    // there is a hook to take it.
    if (hooks_.startDecodeMediaThread) {
        const ElementList copy = read<P::TransitionsAdded>(d).transitions;
        hooks_.startDecodeMediaThread(copy);
    }
    relayout();
    repaint();
}

void FrameObserver::onTimingChanged(CTDocument&, const CObserverNotificationData&)
{
    stop();
    relayout();
    repaint();
}

void FrameObserver::onTransitionTypeChanged(CTDocument&, const CObserverNotificationData&)
{
    stop();
}

void FrameObserver::onClipSpeedAdded(CTDocument&, const CObserverNotificationData& d)
{
    const auto added = read<P::ClipSpeedAdded>(d);
    stop();
    playOption();
    relayout();
    vscroll(FramePaneHooks::VScroll::Adjust, added.rows, added.change);
    repaint();
    headerIfRows(added.rows);
    toolbar();
}

void FrameObserver::onClipSpeedsRemoved(CTDocument&, const CObserverNotificationData& d)
{
    const auto removed = read<P::ClipSpeedsRemoved>(d);
    stop();
    layout();
    playOption();
    relayout();
    vscroll(FramePaneHooks::VScroll::Adjust, removed.rows, removed.change);
    // A true result means that the bar has refitted the elements, so the removed speeds' elements
    // are refitted here in the other case.
    if (!hscroll())
        refitEach(removed.elements, 1);
    repaint();
    headerIfRows(removed.rows);
    toolbar();
}

void FrameObserver::onClipSpeedLengthChanged(CTDocument&, const CObserverNotificationData& d)
{
    stop();
    layout();
    playOption();
    relayout();
    auto* element = dynamic_cast<CTElement*>(read<P::ClipSpeedLengthChanged>(d).element);
    // hscroll stands first because && stops at the first false operand: with the operands swapped,
    // a null element would skip the scroll bar update.
    if (!hscroll() && element)
        element->AfterResize(1);
    repaint();
    toolbar();
}

void FrameObserver::freezeFramesChanged(const ElementList& elements)
{
    stop();
    layout();
    // Transitions are synchronised before the composition is built, so that the build sees their
    // new state.
    DocumentQueries::SyncTransitions(elements, 0, 1);
    playOption();
    relayout();
    hscroll();
    repaint();
    toolbar();
}

void FrameObserver::onFreezeFramesAdded(CTDocument&, const CObserverNotificationData& d)
{
    freezeFramesChanged(read<P::FreezeFramesAdded>(d).elements);
}

void FrameObserver::onFreezeFramesRemoved(CTDocument&, const CObserverNotificationData& d)
{
    freezeFramesChanged(read<P::FreezeFramesRemoved>(d).elements);
}

void FrameObserver::onFreezeFrameDurationChanged(CTDocument&, const CObserverNotificationData& d)
{
    freezeFramesChanged(read<P::FreezeFrameDurationChanged>(d).elements);
}

// Shared by changed elements and an undone ripple removal. Callers stop the preview first, because
// the composition is built at once.
void FrameObserver::elementsChanged(CTDocument& doc)
{
    playOption();
    captions();
    doc.UpdateMarkerPositions();
    doc.RebuildAlignments();
    endCaptionEdit();
    captionPane(1);
    textPane();
    relayout();
    // Passes the document's own vertical offset back to the timeline window after the layout, so
    // that the two agree.
    vscroll(FramePaneHooks::VScroll::SetOffset, doc.GetScrollY());
    hscroll();
    repaint();
    header();
    toolbar();
}

void FrameObserver::onElementsChanged(CTDocument& doc, const CObserverNotificationData&)
{
    stop();
    elementsChanged(doc);
}

void FrameObserver::onRippleRemovalUndone(CTDocument& doc, const CObserverNotificationData& d)
{
    stop();
    // A ripple removal undone also reconnects the transitions.
    DocumentQueries::SyncTransitions(read<P::RippleRemovalUndone>(d).elements, 1, 1);
    elementsChanged(doc);
}

void FrameObserver::onElementResized(CTDocument& doc, const CObserverNotificationData& d)
{
    const auto resized = read<P::ElementResized>(d);
    stop();
    // The last two arguments depend on the resized edge: edge 0 passes 0 and 1, edge 1 passes 1
    // and 0.
    DocumentQueries::SyncTransitions(resized.elements, resized.edge, resized.edge ? 0 : 1);
    playOption();
    captions();
    doc.RebuildAlignments();
    endCaptionEdit();
    relayout();
    hscroll();
    repaint();
    captionPane(0);
    toolbar();
}

void FrameObserver::onElementsMoved(CTDocument& doc, const CObserverNotificationData& d)
{
    const auto moved = read<P::ElementsMoved>(d);
    stop();
    DocumentQueries::SyncTransitions(moved.elements, 1, 1);
    playOption();
    // The payload decides whether alignments are rebuilt, unlike the resize and split handlers,
    // which do it on each call.
    if (moved.rebuildAlignments)
        doc.RebuildAlignments();
    captions();
    endCaptionEdit();
    animations();
    relayout();
    vscroll(FramePaneHooks::VScroll::SetOffset, doc.GetScrollY());
    hscroll();
    repaint();
    captionPane(0);
    header();
    toolbar();
}

// A split updates the horizontal scroll bar, while inserted time synchronises the animation
// selection instead; the remaining steps are the same.
void FrameObserver::elementsSplitOrShifted(CTDocument& doc, bool split)
{
    stop();
    playOption();
    captions();
    doc.RebuildAlignments();
    endCaptionEdit();
    if (!split)
        animations();
    relayout();
    if (split)
        hscroll();
    repaint();
    captionPane(0);
    toolbar();
}

void FrameObserver::onElementsSplit(CTDocument& doc, const CObserverNotificationData&)
{
    elementsSplitOrShifted(doc, true);
}

void FrameObserver::onTimeInserted(CTDocument& doc, const CObserverNotificationData&)
{
    elementsSplitOrShifted(doc, false);
}

// Here the layout and scroll bar come before the composition build, and marker positions are
// updated once the scroll is settled.
void FrameObserver::onElementsCut(CTDocument& doc, const CObserverNotificationData&)
{
    stop();
    layout();
    captions();
    relayout();
    hscroll();
    playOption();
    doc.UpdateMarkerPositions();
    doc.RebuildAlignments();
    endCaptionEdit();
    captionPane(0);
    repaint();
    toolbar();
}

void FrameObserver::onAllLayersRemoved(CTDocument&, const CObserverNotificationData& d)
{
    const auto removed = read<P::AllLayersRemoved>(d);
    stop();
    // The composition is rebuilt here if a clip speed was among the removed layers; other removals
    // skip both steps.
    if (removed.clipSpeedAmong) {
        layout();
        playOption();
    }
    relayout();
    vscroll(FramePaneHooks::VScroll::Adjust, removed.rows, removed.change);
    // hscroll is called in either case because it stands first; the refit then needs both an
    // unchanged bar and a removed clip speed.
    if (!hscroll() && removed.clipSpeedAmong)
        refitEach(removed.elements, 1);
    repaint();
    headerIfRows(removed.rows);
    toolbar();
}

void FrameObserver::onAnimationsChanged(CTDocument&, const CObserverNotificationData&)
{
    animations();
    relayout();
    repaint();
    toolbar();
}

void FrameObserver::onImagePropertyReset(CTDocument&, const CObserverNotificationData&)
{
    stop();
    animations();
    relayout();
    repaint();
}

void FrameObserver::onBehaviorsChanged(CTDocument&, const CObserverNotificationData&)
{
    stop();
    relayout();
    repaint();
    toolbar();
}

void FrameObserver::onTextLibraryChanged(CTDocument&, const CObserverNotificationData&)
{
    // Tab 2 is the Text pane.
    if (hooks_.reloadLibrary)
        hooks_.reloadLibrary(2);
}

void FrameObserver::onTextEditRequested(CTDocument&, const CObserverNotificationData&)
{
    textPane();
}

void FrameObserver::OnThumbnailReady(std::int32_t elementId)
{
    const DocumentPtr doc = document_();
    // The element is looked up again by id, so a thumbnail that arrives after its element was
    // removed is ignored.
    const ElementPtr element = doc ? doc->FindById(elementId) : nullptr;
    if (!element)
        return;
    // Other element types have no thumbnail step here but are still repainted.
    if (auto* video = dynamic_cast<CTVideo*>(element.get()))
        video->UpdateThumbnail();
    IViewer* viewer = doc->GetViewer();
    const TRect rect = element->GetRect();
    if (!viewer || rect.IsEmpty())
        return;
    // The rectangle is converted to view coordinates and cut to the visible area, so an element
    // scrolled out of sight causes no repaint.
    const TRect shown = element->ToViewRect(rect).Intersected(viewer->GetClientArea());
    if (!shown.IsEmpty())
        viewer->Invalidate(shown, true);
}

void FrameObserver::OnProjectModified(bool modified)
{
    toolbar();
    // The hook expects whether the project is saved, the opposite of `modified`.
    if (hooks_.setSaveButtonState)
        hooks_.setSaveButtonState(!modified);
}
