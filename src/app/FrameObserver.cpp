#include "app/FrameObserver.h"

#include "core/CDpiHelper.h"
#include "document/DocumentQueries.h"
#include "model/IViewer.h"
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
    if (code == 39)
        textPane();
    animations();
    relayout();
    switch (code) {
    case 38:
        vscroll(V::ShowAddedTrack);
        break;
    case 39: {
        const int offset = hooks_.verticalOffset ? hooks_.verticalOffset() : 0;
        vscroll(V::SetOffset, std::max(0, offset - d.value2));
        break;
    }
    case 40:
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
    case 1:
    case 6:
        repaint(repaintRect(d));
        break;
    case 3:
        stop();
        repaint(repaintRect(d));
        if (hooks_.renderPreview)
            hooks_.renderPreview();
        break;
    case 13:
        stop();
        toolbar();
        break;
    case 36:
        captionPane(0);
        textPane();
        break;
    case 37:
    case 57:
        relayout();
        vscroll(V::Adjust, d.value1, d.value2);
        repaint();
        headerIfRows();
        // Filter layers added or removed change the toolbar's buttons.
        if (d.code == 57)
            toolbar();
        break;
    case 38:
    case 39:
    case 40:
    case 41:
        trackChanged(d.code, d);
        break;
    case 42:
        relayout();
        vscroll(V::By, d.value2);
        if (element)
            element->AfterResize(0);
        else
            doc->AfterResize(0);
        repaint();
        header();
        break;
    case 43:
        relayout();
        vscroll(V::Clamp);
        doc->AfterResize(0);
        repaint();
        header();
        break;
    case 44: {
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
    case 45:
        repaint(repaintArea(d, &empty));
        if (hooks_.reloadLibrary)
            hooks_.reloadLibrary(10);
        header();
        toolbar();
        break;
    case 46:
        header(TRect::FromQRect(d.rect));
        break;
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
        endCaptionEdit();
        captionPane(0);
        animations();
        FollowPlayhead(kFollowMargin, false);
        toolbar();
        repaint();
        break;
    case 53:
        FollowPlayhead(kPageMargin, true);
        toolbar();
        repaint();
        break;
    case 54:
        endCaptionEdit();
        captionPane(1);
        animations();
        FollowPlayhead(kFollowMargin, false);
        repaint();
        break;
    case 55:
        captionPane(0);
        break;
    case 56:
        relayout();
        hscroll();
        repaint();
        break;
    case 58:
    case 84:
        relayout();
        repaint();
        toolbar();
        break;
    case 59:
        stop();
        if (hooks_.startDecodeMediaThread) {
            const ElementList copy = d.elements;
            hooks_.startDecodeMediaThread(copy);
        }
        relayout();
        repaint();
        break;
    case 60:
    case 61:
    case 78:
        stop();
        relayout();
        repaint();
        break;
    case 62:
        stop();
        break;
    case 63:
        stop();
        playOption();
        relayout();
        vscroll(V::Adjust, d.value1, d.value2);
        repaint();
        headerIfRows();
        toolbar();
        break;
    case 64:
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
    case 65:
        stop();
        layout();
        playOption();
        relayout();
        if (!hscroll() && element)
            element->AfterResize(1);
        repaint();
        toolbar();
        break;
    case 66:
    case 67:
    case 68:
        stop();
        layout();
        transitions(0, 1);
        playOption();
        relayout();
        hscroll();
        repaint();
        toolbar();
        break;
    case 69:
    case 75:
        stop();
        // A ripple removal undone also reconnects the transitions.
        if (d.code == 75)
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
    case 70:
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
    case 71:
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
    case 72:
    case 73:
        stop();
        playOption();
        captions();
        doc->RebuildAlignments();
        endCaptionEdit();
        if (d.code == 73)
            animations();
        relayout();
        if (d.code == 72)
            hscroll();
        repaint();
        captionPane(0);
        toolbar();
        break;
    case 74:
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
    case 76:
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
    case 77:
        animations();
        relayout();
        repaint();
        toolbar();
        break;
    case 79:
        stop();
        animations();
        relayout();
        repaint();
        break;
    case 80:
    case 81:
        stop();
        relayout();
        repaint();
        toolbar();
        break;
    case 82:
        if (hooks_.reloadLibrary)
            hooks_.reloadLibrary(2);
        break;
    case 83:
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
