#include "app/FrameObserver.h"

#include "core/CDpiHelper.h"
#include "document/DocumentQueries.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "model/elements/CTVideo.h"

#include <algorithm>

namespace {
// How far inside the edge the playhead is kept.
constexpr int kFollowMargin = 60;
constexpr int kPageMargin = 160;

// A pane's step, when the pane exists.
template <class Hook, class... Args>
void call(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}
} // namespace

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
    DetachFromDocument();
    if (!document)
        return;
    document->Attach(this);
    attached_ = document;
}

void FrameObserver::DetachFromDocument()
{
    if (const DocumentPtr doc = attached_.lock())
        doc->Detach(this);
    attached_.reset();
}

void FrameObserver::stop()
{
    call(hooks_.stopPreview, false);
}

void FrameObserver::relayout()
{
    const DocumentPtr doc = document_();
    if (IViewer* viewer = doc ? doc->GetViewer() : nullptr)
        doc->Layout(viewer->GetClientArea());
}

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
    if (compositionHeld_)
        return;
    if (const DocumentPtr doc = document_())
        doc->BuildEngineComposition(0);
}

bool FrameObserver::hscroll()
{
    const DocumentPtr doc = document_();
    return doc && hooks_.updateTimelineScroll && hooks_.updateTimelineScroll(doc->GetScrollX(), 0);
}

void FrameObserver::layout()
{
    relayout();
}

void FrameObserver::captions()
{
    call(hooks_.updateCaptionElements);
}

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

TRect FrameObserver::repaintRect(const CObserverNotificationData& d) const
{
    TRect rect = TRect::FromQRect(d.rect);
    if (rect.IsEmpty())
        return TRect();
    rect.top = std::max(rect.top, 0);
    return rect;
}

TRect FrameObserver::repaintArea(const CObserverNotificationData& d, bool* wasEmpty) const
{
    TRect rect = TRect::FromQRect(d.rect);
    *wasEmpty = rect.IsEmpty();
    if (*wasEmpty) {
        const DocumentPtr doc = document_();
        IViewer* viewer = doc ? doc->GetViewer() : nullptr;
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
    offset = std::max(offset, 0);
    if (hooks_.updateTimelineScroll)
        hooks_.updateTimelineScroll(offset, 0);
    else
        doc->SetScroll(offset, doc->GetScrollY());
    doc->UpdateMarkerPositions();
}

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
        scrollHorizontallyTo(scroll + marker.left - area.left - inside);
    } else if (marker.right > area.right) {
        const int overshoot = marker.right - area.right;
        if (paging) {
            const int page = hooks_.timelinePage ? hooks_.timelinePage() : area.Width();
            scrollHorizontallyTo(scroll + page + overshoot - CDpiHelper::ScaleX(kPageMargin));
        } else {
            scrollHorizontallyTo(scroll + overshoot + inside);
        }
    }
}

void FrameObserver::trackChanged(int code, const CObserverNotificationData& d)
{
    using V = FramePaneHooks::VScroll;
    captions();
    layout();
    endCaptionEdit();
    captionPane(0);
    if (code == Notification::TracksRemoved)
        textPane();
    animations();
    relayout();
    switch (code) {
    case Notification::TrackAdded:
        vscroll(V::ShowAddedTrack);
        break;
    case Notification::TracksRemoved: {
        const int offset = hooks_.verticalOffset ? hooks_.verticalOffset() : 0;
        vscroll(V::SetOffset, std::max(0, offset - d.value2));
        break;
    }
    case Notification::TrackInsertedAbove:
        vscroll(V::Keep);
        break;
    default:
        vscroll(V::By, d.value2);
        break;
    }
    repaint();
    header();
    playOption();
    toolbar();
}

void FrameObserver::Notify(CObservable*, CObserverNotificationData* data)
{
    if (!data)
        return;
    const DocumentPtr doc = document_();
    if (!doc)
        return;
    using V = FramePaneHooks::VScroll;
    const CObserverNotificationData& d = *data;
    auto* element = dynamic_cast<CTElement*>(d.element);
    const auto resizeEach = [&](int flag) {
        for (const auto& e : d.elements)
            if (e)
                e->AfterResize(flag);
    };
    const auto transitions = [&](int start, int end) { DocumentQueries::SyncTransitions(d.elements, start, end); };
    const auto headerIfRows = [&] {
        if (d.value1 != 0)
            header();
    };
    bool empty = false;

    switch (d.code) {
    case Notification::CaptionTextChanged:
    case Notification::TextContentChanged:
        repaint(repaintRect(d));
        break;
    case Notification::AudioChanged:
        stop();
        repaint(repaintRect(d));
        if (hooks_.renderPreview)
            hooks_.renderPreview();
        break;
    case Notification::AnimationEasingChanged:
        stop();
        toolbar();
        break;
    case Notification::SelectionChangedSecond:
        captionPane(0);
        textPane();
        break;
    case Notification::PropertyRowsMoved:
    case Notification::FilterLayersChanged:
        relayout();
        vscroll(V::Adjust, d.value1, d.value2);
        repaint();
        headerIfRows();
        // Filter layers added or removed change the toolbar's buttons.
        if (d.code == Notification::FilterLayersChanged)
            toolbar();
        break;
    case Notification::TrackAdded:
    case Notification::TracksRemoved:
    case Notification::TrackInsertedAbove:
    case Notification::TrackInsertedBelow:
        trackChanged(d.code, d);
        break;
    case Notification::TrackHeightChanged:
        relayout();
        vscroll(V::By, d.value2);
        if (element)
            element->AfterResize(0);
        else
            doc->AfterResize(0);
        repaint();
        header();
        break;
    case Notification::AllTrackHeightsChanged:
        relayout();
        vscroll(V::Clamp);
        doc->AfterResize(0);
        repaint();
        header();
        break;
    case Notification::TrackEnableChanged: {
        playOption();
        captions();
        const TRect rect = repaintArea(d, &empty);
        if (empty)
            relayout();
        const TRect edited = endCaptionEdit();
        repaint(rect.United(edited));
        header();
        toolbar();
        break;
    }
    case Notification::TrackLockChanged:
        repaint(repaintArea(d, &empty));
        if (hooks_.reloadLibrary)
            hooks_.reloadLibrary(10);
        header();
        toolbar();
        break;
    case Notification::VirtualTrackNameChanged:
        header(TRect::FromQRect(d.rect));
        break;
    case Notification::FrameForwardSecond:
    case Notification::FrameBackSecond:
    case Notification::NextClipEdgeSecond:
    case Notification::PreviousClipEdgeSecond:
    case Notification::PlayheadToStartSecond:
    case Notification::PlayheadToEndSecond:
        endCaptionEdit();
        captionPane(0);
        animations();
        FollowPlayhead(kFollowMargin, false);
        toolbar();
        repaint();
        break;
    case Notification::PlayheadToPlayStartSecond:
        FollowPlayhead(kPageMargin, true);
        toolbar();
        repaint();
        break;
    case Notification::CaptionEditStartedSecond:
        endCaptionEdit();
        captionPane(1);
        animations();
        FollowPlayhead(kFollowMargin, false);
        repaint();
        break;
    case Notification::PlayheadTime:
        captionPane(0);
        break;
    case Notification::LibraryItemHover:
        relayout();
        hscroll();
        repaint();
        break;
    case Notification::FilterLayerTimingChanged:
    case Notification::BatchImagePropertyChanged:
        relayout();
        repaint();
        toolbar();
        break;
    case Notification::TransitionsAdded:
        stop();
        if (hooks_.startDecodeMediaThread) {
            const ElementList copy = d.elements;
            hooks_.startDecodeMediaThread(copy);
        }
        relayout();
        repaint();
        break;
    case Notification::TransitionRemoved:
    case Notification::TransitionTimingChanged:
    case Notification::AnimationTimingChanged:
        stop();
        relayout();
        repaint();
        break;
    case Notification::TransitionTypeChanged:
        stop();
        break;
    case Notification::ClipSpeedAdded:
        stop();
        playOption();
        relayout();
        vscroll(V::Adjust, d.value1, d.value2);
        repaint();
        headerIfRows();
        toolbar();
        break;
    case Notification::ClipSpeedsRemoved:
        stop();
        layout();
        playOption();
        relayout();
        vscroll(V::Adjust, d.value1, d.value2);
        if (!hscroll())
            resizeEach(1);
        repaint();
        headerIfRows();
        toolbar();
        break;
    case Notification::ClipSpeedLengthChanged:
        stop();
        layout();
        playOption();
        relayout();
        if (!hscroll() && element)
            element->AfterResize(1);
        repaint();
        toolbar();
        break;
    case Notification::FreezeFramesAdded:
    case Notification::FreezeFramesRemoved:
    case Notification::FreezeFrameDurationChanged:
        stop();
        layout();
        transitions(0, 1);
        playOption();
        relayout();
        hscroll();
        repaint();
        toolbar();
        break;
    case Notification::ElementsChanged:
    case Notification::RippleRemovalUndone:
        stop();
        // A ripple removal undone also reconnects the transitions.
        if (d.code == Notification::RippleRemovalUndone)
            transitions(1, 1);
        playOption();
        captions();
        doc->UpdateMarkerPositions();
        doc->RebuildAlignments();
        endCaptionEdit();
        captionPane(1);
        textPane();
        relayout();
        vscroll(V::SetOffset, doc->GetScrollY());
        hscroll();
        repaint();
        header(TRect::FromQRect(d.rect));
        toolbar();
        break;
    case Notification::ElementResized:
        stop();
        transitions(d.flag, d.flag ? 0 : 1);
        playOption();
        captions();
        doc->RebuildAlignments();
        endCaptionEdit();
        relayout();
        hscroll();
        repaint();
        captionPane(0);
        toolbar();
        break;
    case Notification::ElementsMoved:
        stop();
        transitions(1, 1);
        playOption();
        if (d.flag)
            doc->RebuildAlignments();
        captions();
        endCaptionEdit();
        animations();
        relayout();
        vscroll(V::SetOffset, doc->GetScrollY());
        hscroll();
        repaint();
        captionPane(0);
        header(TRect::FromQRect(d.rect));
        toolbar();
        break;
    case Notification::ElementsSplit:
    case Notification::TimeInserted:
        stop();
        playOption();
        captions();
        doc->RebuildAlignments();
        endCaptionEdit();
        if (d.code == Notification::TimeInserted)
            animations();
        relayout();
        if (d.code == Notification::ElementsSplit)
            hscroll();
        repaint();
        captionPane(0);
        toolbar();
        break;
    case Notification::ElementsCut:
        stop();
        layout();
        captions();
        relayout();
        hscroll();
        playOption();
        doc->UpdateMarkerPositions();
        doc->RebuildAlignments();
        endCaptionEdit();
        captionPane(0);
        repaint();
        toolbar();
        break;
    case Notification::AllLayersRemoved:
        stop();
        if (d.flag) {
            layout();
            playOption();
        }
        relayout();
        vscroll(V::Adjust, d.value1, d.value2);
        if (!hscroll() && d.flag)
            resizeEach(1);
        repaint();
        headerIfRows();
        toolbar();
        break;
    case Notification::AnimationsChanged:
        animations();
        relayout();
        repaint();
        toolbar();
        break;
    case Notification::ImagePropertyReset:
        stop();
        animations();
        relayout();
        repaint();
        break;
    case Notification::BehaviorsChanged:
    case Notification::BehaviorUpdated:
        stop();
        relayout();
        repaint();
        toolbar();
        break;
    case Notification::TextLibraryChanged:
        if (hooks_.reloadLibrary)
            hooks_.reloadLibrary(2);
        break;
    case Notification::TextEditRequested:
        textPane();
        break;
    default:
        // The other codes are kept by the windows that observe the
        // document themselves.
        break;
    }
}

void FrameObserver::OnThumbnailReady(std::int32_t elementId)
{
    const DocumentPtr doc = document_();
    const ElementPtr element = doc ? doc->FindById(elementId) : nullptr;
    if (!element)
        return;
    if (auto* video = dynamic_cast<CTVideo*>(element.get()))
        video->UpdateThumbnail();
    IViewer* viewer = doc->GetViewer();
    const TRect rect = element->GetRect();
    if (!viewer || rect.IsEmpty())
        return;
    const TRect shown = element->ToViewRect(rect).Intersected(viewer->GetClientArea());
    if (!shown.IsEmpty())
        viewer->Invalidate(shown, true);
}

void FrameObserver::OnProjectModified(bool modified)
{
    toolbar();
    if (hooks_.setSaveButtonState)
        hooks_.setSaveButtonState(!modified);
}
