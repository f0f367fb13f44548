#pragma once

#include "core/CObservable.h"
#include "model/CTDocument.h"
#include "model/TRect.h"

#include <functional>

// The main window's panes as the project flows and the frame's document
// observer reach them.  The main window fills what it has; an empty member
// is a pane that does not exist yet, and its step does nothing.
struct FramePaneHooks {
    // Preview playback: stop it (`shutDown`: its threads and audio device
    // too, and its queues emptied), compose the current frame again, empty
    // its caption container, and whether it is stopped.
    std::function<void(bool shutDown)> stopPreview;
    std::function<bool()> isPreviewStopped;
    std::function<void()> renderPreview;
    std::function<void()> clearPreviewCaptions;
    // The display area fits the project again; repaints (a new colour).
    std::function<void()> resetCanvasView;
    std::function<void()> repaintCanvas;
    // The composition decodes the media of these elements ahead of playback.
    std::function<void(const ElementList& elements)> startDecodeMediaThread;
    // The frame's media frame cache.
    std::function<void()> clearMediaFrameCache;

    // Library panes by tab type (1 Media, 2 Text, 10 Captions).
    std::function<void(int tab)> reloadLibrary;
    std::function<void(int tab)> clearLibrary;

    // The timeline window: vertical scroll steps (CTrackViewer's), the
    // track headers (an empty rectangle: all of them), the timeline
    // toolbar, and the horizontal scroll bar: set to an offset, true when it
    // changed (it then refits the elements itself); its page in pixels.
    enum class VScroll { Keep, By, Clamp, SetOffset, ShowAddedTrack, Adjust };
    std::function<void(VScroll step, int a, int b)> scrollVertically;
    std::function<int()> verticalOffset;
    std::function<void(const TRect& rect)> repaintHeaders;
    std::function<void()> refreshToolbar;
    std::function<bool(int offset, int flags)> updateTimelineScroll;
    std::function<int()> timelinePage;
    // Message 1525 to the edit area: zoom the timeline to fit.
    std::function<void()> zoomTimelineToFit;
    // The caption bar's Save button (shown while modified) and its
    // disabled picture (shown while saved).
    std::function<void(bool saved)> setSaveButtonState;

    // Caption and text editor panes, and the document's caption steps
    // that live with the caption model.
    std::function<void(int flag)> updateCaptionEditor;
    std::function<void()> updateTextEditor;
    // Layout, scroll state and caret of a visible caption editor after the
    // canvas size changed.
    std::function<void()> refreshCaptionEditor;
    std::function<void()> updateCaptionElements;
    // Ends caption editing; the area it returns needs repainting.
    std::function<TRect()> endCaptionEdit;
    std::function<void()> syncAnimationSelection;
};

// What the main window does for each notification of the document, for the
// parts of the window no other observer keeps: the timeline window's layout,
// scroll and repaint, the track headers, the preview's play option, the
// caption and text panes, the library panes and the timeline toolbar.
// Notified on the UI thread inside the document operation.
class FrameObserver : public CObserver {
public:
    using DocumentGetter = std::function<DocumentPtr()>;

    FrameObserver(DocumentGetter document, const FramePaneHooks& hooks);
    // Lets go of the document it is attached to, which may outlive it.
    ~FrameObserver();
    // Observes this document (and no other one).
    void AttachTo(const DocumentPtr& document);
    void DetachFromDocument();
    bool IsAttachedTo(const DocumentPtr& document) const { return document && attached_.lock() == document; }
    // Whether a CompositionHold is alive: whoever holds it builds.
    bool IsCompositionHeld() const { return compositionHeld_; }
    FrameObserver(const FrameObserver&) = delete;
    FrameObserver& operator=(const FrameObserver&) = delete;

    void Notify(CObservable* subject, CObserverNotificationData* data) override;

    // Message 1269: the frame cache has a thumbnail of the element.
    void OnThumbnailReady(std::int32_t elementId);
    // Message 1284: 1 modified, 0 saved.
    void OnProjectModified(bool modified);

    // Keeps the playhead in view, `margin` pixels inside the edge it
    // crossed; `paging` moves on by whole pages past the right edge.
    void FollowPlayhead(int margin, bool paging);

    // While one is alive, the changes it observes do not build the
    // preview's composition: its holder builds it once when done.
    class CompositionHold {
    public:
        explicit CompositionHold(FrameObserver& observer) : observer_(observer) { observer_.compositionHeld_ = true; }
        ~CompositionHold() { observer_.compositionHeld_ = false; }
        CompositionHold(const CompositionHold&) = delete;
        CompositionHold& operator=(const CompositionHold&) = delete;

    private:
        FrameObserver& observer_;
    };

private:
    void stop();
    void relayout();
    void repaint(const TRect& rect = TRect());
    void header(const TRect& rect = TRect());
    void toolbar();
    void playOption();
    bool hscroll();
    void layout();
    void captions();
    TRect endCaptionEdit();
    void captionPane(int flag);
    void textPane();
    void animations();
    void vscroll(FramePaneHooks::VScroll step, int a = 0, int b = 0);
    void trackChanged(int code, int height);
    void headerIfRows(int rows);
    void rowsChanged(int rows, int change);
    void elementsChanged(CTDocument& doc);
    void freezeFramesChanged(const ElementList& elements);
    void elementsSplitOrShifted(CTDocument& doc, bool split);

    // One handler per code the window keeps, found by code; every other
    // code reaches `ignore`.
    using Handler = void (FrameObserver::*)(CTDocument& doc, const CObserverNotificationData& d);
    static constexpr int kHandlerSlots = 128; // above the highest code
    static Handler handlerFor(int code);
    void ignore(CTDocument& doc, const CObserverNotificationData& d);
    void onCaptionTextChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTextContentChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onAudioChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onAnimationEasingChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onSelectionChangedSecond(CTDocument& doc, const CObserverNotificationData& d);
    void onPropertyRowsMoved(CTDocument& doc, const CObserverNotificationData& d);
    void onFilterLayersChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTrackAdded(CTDocument& doc, const CObserverNotificationData& d);
    void onTracksRemoved(CTDocument& doc, const CObserverNotificationData& d);
    void onTrackInsertedAbove(CTDocument& doc, const CObserverNotificationData& d);
    void onTrackInsertedBelow(CTDocument& doc, const CObserverNotificationData& d);
    void onTrackHeightChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onAllTrackHeightsChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTrackEnableChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTrackLockChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onVirtualTrackNameChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onPlayheadStepped(CTDocument& doc, const CObserverNotificationData& d);
    void onPlayheadToPlayStart(CTDocument& doc, const CObserverNotificationData& d);
    void onCaptionEditStarted(CTDocument& doc, const CObserverNotificationData& d);
    void onPlayheadTime(CTDocument& doc, const CObserverNotificationData& d);
    void onLibraryItemHover(CTDocument& doc, const CObserverNotificationData& d);
    void onLayerTimingChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTransitionsAdded(CTDocument& doc, const CObserverNotificationData& d);
    void onTimingChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTransitionTypeChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onClipSpeedAdded(CTDocument& doc, const CObserverNotificationData& d);
    void onClipSpeedsRemoved(CTDocument& doc, const CObserverNotificationData& d);
    void onClipSpeedLengthChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onFreezeFramesAdded(CTDocument& doc, const CObserverNotificationData& d);
    void onFreezeFramesRemoved(CTDocument& doc, const CObserverNotificationData& d);
    void onFreezeFrameDurationChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onElementsChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onRippleRemovalUndone(CTDocument& doc, const CObserverNotificationData& d);
    void onElementResized(CTDocument& doc, const CObserverNotificationData& d);
    void onElementsMoved(CTDocument& doc, const CObserverNotificationData& d);
    void onElementsSplit(CTDocument& doc, const CObserverNotificationData& d);
    void onTimeInserted(CTDocument& doc, const CObserverNotificationData& d);
    void onElementsCut(CTDocument& doc, const CObserverNotificationData& d);
    void onAllLayersRemoved(CTDocument& doc, const CObserverNotificationData& d);
    void onAnimationsChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onImagePropertyReset(CTDocument& doc, const CObserverNotificationData& d);
    void onBehaviorsChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTextLibraryChanged(CTDocument& doc, const CObserverNotificationData& d);
    void onTextEditRequested(CTDocument& doc, const CObserverNotificationData& d);
    void scrollHorizontallyTo(int offset);
    // The changed rectangle, its top raised to 0; empty (the whole
    // window) for an empty one.
    TRect repaintRect(const QRect& changed) const;
    // The same, but the timeline's area below the ruler for an empty one.
    TRect repaintArea(const QRect& changed, bool* wasEmpty) const;

    DocumentGetter document_;
    const FramePaneHooks& hooks_;
    std::weak_ptr<CTDocument> attached_;
    bool compositionHeld_ = false;
};
