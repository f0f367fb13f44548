// The timeline window as the target of library drags and dropped files.
#include "timeline/CTrackViewer.h"

#include "core/CDpiHelper.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/CTDocument.h"
#include "core/CMultiLanguage.h"
#include "timeline/LibraryDragState.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTooltipManager.h"

#include <QFontMetrics>

#include <QCursor>
#include <QDragEnterEvent>
#include <QMimeData>

namespace {

// Splits the drag kinds in two: these bring elements of their own, previewed and committed as a
// whole, while the others are applied to the element under the pointer. Enter, over and drop all
// branch on it.
bool IsNewElementKind(int kind)
{
    return kind == LibraryDrag::MediaTiles || kind == LibraryDrag::MediaList || kind == LibraryDrag::Overlay ||
           kind == LibraryDrag::Annotation || kind == LibraryDrag::TextStyle;
}

bool HasOwnFormat(const QMimeData* data)
{
    return data && data->hasFormat(QString::fromLatin1(LibraryDrag::kMimeType));
}

// The library's own format wins: a library drag that also carries URLs is not imported as files.
bool IsFileDrop(const QMimeData* data)
{
    return data && data->hasUrls() && !HasOwnFormat(data);
}

} // namespace

// Adds the scroll position and takes off the ruler, as document y starts below it. At 100%
// scaling, client (100, 80) with scroll (300, 20) gives (400, 54). With no vertical scroll, a
// point on the ruler gets a negative y.
QPoint CTrackViewer::DocumentPoint(QPoint client) const
{
    const int sx = document_ ? document_->GetScrollX() : 0;
    const int sy = document_ ? document_->GetScrollY() : 0;
    return QPoint(client.x() + sx, client.y() + sy - CDpiHelper::ScaleYStep(kRulerHeight));
}

// The element at a document point that could take an item; a hit on a container counts as empty
// space and gives null.
std::shared_ptr<CTElement> CTrackViewer::ElementAt(QPoint documentPoint) const
{
    if (!document_)
        return nullptr;
    CTElement* hit = document_->HitTest(documentPoint);
    if (!hit || dynamic_cast<CTContainer*>(hit))
        return nullptr;
    // Looked up again by id: the hit test hands out a plain pointer.
    return document_->FindById(hit->GetId());
}

// All or nothing: one id that fails the check refuses the whole payload. Enter, over and drop each
// call it, so the ids are checked again at the drop and not carried over from the drag.
std::optional<LibraryDrag::Payload> CTrackViewer::CheckedPayload(const QDropEvent* event) const
{
    auto payload = LibraryDrag::FromDropEvent(event);
    if (!payload)
        return std::nullopt;
    for (int id : payload->ids) {
        const bool valid = services_.drops.idIsValid ? services_.drops.idIsValid(payload->kind, id) : id >= 0;
        if (!valid)
            return std::nullopt;
    }
    return payload;
}

// Runs at every drag step of a file drag as well as at the drop, so collectMediaFiles is called
// repeatedly. Without that service the local paths pass through unfiltered.
QStringList CTrackViewer::DroppedFiles(const QMimeData* data) const
{
    QStringList files = LibraryDrag::LocalFiles(data);
    if (services_.drops.collectMediaFiles)
        files = services_.drops.collectMediaFiles(files);
    return files;
}

Qt::DropAction CTrackViewer::OnDropEnter(QDragEnterEvent* event)
{
    if (document_)
        document_->dragPreviewFlag = 1;
    HideDragImage();
    const QMimeData* data = event->mimeData();
    if (IsFileDrop(data))
        return DroppedFiles(data).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    if (!HasOwnFormat(data))
        return OnDropOver(event);
    const auto payload = CheckedPayload(event);
    if (!payload)
        return Qt::IgnoreAction;
    // The preview has to exist before the OnDropOver call at the end, which gives it its first
    // position.
    if (IsNewElementKind(payload->kind) && services_.drops.createDropPreview)
        services_.drops.createDropPreview(*payload);
    // Forgets the element of an earlier drag, so the first step of this one does not clear a
    // preview on its account.
    lastDragElementSet_ = false;
    return OnDropOver(event);
}

Qt::DropAction CTrackViewer::OnDropOver(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data)
        return Qt::CopyAction;
    if (IsFileDrop(data))
        return DroppedFiles(data).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    if (!HasOwnFormat(data) || !document_)
        return Qt::IgnoreAction;
    const auto payload = CheckedPayload(event);
    if (!payload)
        return Qt::IgnoreAction;
    const int kind = payload->kind;
    const QPoint at = DocumentPoint(event->position().toPoint());
    // No element is looked up for these kinds: the service places the preview from the pointer and
    // the modifier keys.
    if (IsNewElementKind(kind)) {
        if (!services_.drops.moveDropPreview)
            return Qt::IgnoreAction;
        services_.drops.moveDropPreview(*payload, event->modifiers(), at);
        document_->NotifyTimelineChanged();
        return Qt::CopyAction;
    }
    const int id = (kind == LibraryDrag::Transition || kind == LibraryDrag::Filter ||
                    kind == LibraryDrag::Animation || kind == LibraryDrag::Behavior)
                       ? payload->ids.front()
                       : -1;
    // Reset before the element is judged, so that the highlight set further down belongs to this
    // step's element.
    document_->SetDropTarget(0);
    const std::shared_ptr<CTElement> element = ElementAt(at);
    const double t = PixelsToTime(at.x(), false);
    // These kinds keep their preview while the pointer stays on one element, and clear it only on
    // a change. Transitions and animations are cleared at every step instead, and previewed again
    // below if the element accepts.
    const bool comparesWithLast =
        kind == LibraryDrag::Filter || kind == LibraryDrag::ClipSpeed || kind == LibraryDrag::Behavior;
    if (comparesWithLast) {
        // The preview on the previous element goes once the pointer reaches another.
        if (lastDragElementSet_ && lastDragElement_.lock() != element)
            document_->ClearDropPreview(kind, t, element.get());
        // A null element is stored too, so moving from a clip to empty space counts as a change.
        // The separate flag is needed because an empty weak pointer alone cannot tell "last over
        // nothing" from "no step yet".
        lastDragElement_ = element;
        lastDragElementSet_ = true;
    } else if (kind == LibraryDrag::Transition || kind == LibraryDrag::Animation) {
        document_->ClearDropPreview(kind, t, element.get());
    }
    bool accepts = false;
    bool highlight = false;
    if (element) {
        // Only transitions and animations also mark the element as a drop target; the other kinds
        // show just their preview.
        switch (kind) {
        case LibraryDrag::Transition: accepts = highlight = element->CanAcceptTransition(); break;
        case LibraryDrag::Filter: accepts = element->CanAcceptFilter(id); break;
        case LibraryDrag::AudioEffect: accepts = element->HasAudio(); break;
        case LibraryDrag::ClipSpeed: accepts = element->CanAcceptClipSpeed(); break;
        case LibraryDrag::Animation: accepts = highlight = element->CanAcceptAnimation(); break;
        case LibraryDrag::Behavior: accepts = element->CanAcceptBehavior(id); break;
        default: break;
        }
    }
    if (accepts) {
        if (highlight)
            element->SetDropTarget(1);
        // Over an accepting element the preview stands in for the drag image; elsewhere the image
        // comes back and follows the cursor.
        HideDragImage();
        dropHover_ = element;
        if (services_.drops.previewOnElement)
            services_.drops.previewOnElement(kind, element, at, id);
    } else {
        dropHover_.reset();
        MoveDragImageTo(QCursor::pos());
    }
    update();
    // Copy is answered even when no element accepts, so the result says nothing about acceptance;
    // OnDropExecute asks the element again before it applies anything.
    return Qt::CopyAction;
}

// Ends a drag that reached the drop: drops the preview state and takes the focus, so that the
// window's own keys work right after a drag from the library. Does nothing without a document.
void CTrackViewer::ClosingSteps()
{
    if (!document_)
        return;
    document_->dragPreviewFlag = 0;
    document_->ClearDropPreview(LibraryDrag::Transition, 0.0, nullptr);
    lastDragElementSet_ = false;
    dropHover_.reset();
    setFocus(Qt::OtherFocusReason);
}

Qt::DropAction CTrackViewer::OnDropExecute(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !document_) {
        ClosingSteps();
        return Qt::CopyAction;
    }
    const QPoint at = DocumentPoint(event->position().toPoint());
    if (IsFileDrop(data)) {
        const QStringList files = DroppedFiles(data);
        if (files.isEmpty() || !services_.drops.importFiles)
            return Qt::IgnoreAction;
        return services_.drops.importFiles(files, at) ? Qt::CopyAction : Qt::IgnoreAction;
    }
    if (!HasOwnFormat(data)) {
        ClosingSteps();
        return Qt::CopyAction;
    }
    const auto payload = CheckedPayload(event);
    if (!payload)
        return Qt::IgnoreAction;
    const int kind = payload->kind;
    // The elements already stand where the last OnDropOver put them, so the commit gets no drop
    // point.
    if (IsNewElementKind(kind)) {
        if (services_.drops.commitDropPreview)
            services_.drops.commitDropPreview(*payload);
        DocumentQueries::ClearTrackMarks(*document_);
    } else {
        const int id = (kind == LibraryDrag::Transition || kind == LibraryDrag::Filter ||
                        kind == LibraryDrag::AudioEffect)
                           ? payload->ids.front()
                           : -1;
        const std::shared_ptr<CTElement> e = ElementAt(at);
        bool accepts = false;
        if (e) {
            switch (kind) {
            case LibraryDrag::Transition: accepts = e->CanAcceptTransition(); break;
            case LibraryDrag::Filter: accepts = e->CanAcceptFilter(id); break;
            case LibraryDrag::AudioEffect: accepts = e->HasAudio(); break;
            case LibraryDrag::ClipSpeed: accepts = e->CanAcceptClipSpeed(); break;
            case LibraryDrag::Animation: accepts = e->CanAcceptAnimation(); break;
            // Asked with no id: a behavior already on the element is offered again.
            case LibraryDrag::Behavior: accepts = e->CanAcceptBehavior(-1); break;
            default: break;
            }
        }
        // Read before the item is applied, so the choice further down rests on the selection as it
        // was at the drop.
        const bool outsideSelection = e && !e->IsSelected();
        ElementList added;
        const bool applied =
            accepts && services_.drops.applyToElement && services_.drops.applyToElement(kind, e, id, &added);
        // The list can hold more clips than the one under the pointer, and each that qualifies
        // gets its own balloon.
        if (applied && (kind == LibraryDrag::Filter || kind == LibraryDrag::ClipSpeed))
            ShowEffectAddedTips(added);
        document_->SetDropTarget(0);
        // A clip outside the selection that took the item becomes the
        // selection: the property pane then shows it with what it got, not
        // the clip selected before.
        if (applied && outsideSelection) {
            // The notification comes last, so that observers find the new selection complete.
            document_->Select(0);
            e->Select(1);
            NotifySelectionChanged(*document_, 0);
        }
    }
    ClosingSteps();
    return Qt::CopyAction;
}

// Takes back what the drag showed. If the pointer went to the track headers, the new-element
// preview, the track marks and the flag stay for the headers' own target; previews on existing
// elements go in either case.
void CTrackViewer::OnDropLeave()
{
    if (!document_)
        return;
    bool overHeaders = false;
    if (services_.drops.headers) {
        // Compared in global coordinates, because the headers are a separate widget and
        // QCursor::pos() is global.
        const QRect area(services_.drops.headers->mapToGlobal(QPoint(0, 0)), services_.drops.headers->size());
        overHeaders = area.contains(QCursor::pos());
    }
    if (!overHeaders) {
        if (services_.drops.clearDropPreview)
            services_.drops.clearDropPreview();
        DocumentQueries::ClearTrackMarks(*document_);
        document_->dragPreviewFlag = 0;
    }
    document_->SetDropTarget(0);
    for (int kind : {LibraryDrag::Transition, LibraryDrag::Filter, LibraryDrag::Behavior, LibraryDrag::Animation})
        document_->ClearDropPreview(kind, 0.0, nullptr);
    lastDragElementSet_ = false;
    dropHover_.reset();
    document_->ApplyDefaultDuration();
    document_->NotifyTimelineChanged();
    // Laid out and repainted only after the previews are gone, so that they leave no trace in the
    // tracks.
    Layout();
    update();
}

// Builds the balloons without showing them. Null entries, clips with open property rows and clips
// wholly outside the view are skipped, so the result can be shorter than the input or empty.
std::vector<TooltipItem> CTrackViewer::EffectAddedTips(const ElementList& elements) const
{
    std::vector<TooltipItem> items;
    const TRect v = GetViewRect();
    const QString text = LoadLangString(QStringLiteral("TrackViewer"), QStringLiteral("IDS_TRACK_VIEWER_FILTER_ADDED"),
                                        QStringLiteral("Effect Added"));
    // Measured once, since all balloons carry the same text; the scaled extras leave a margin
    // around it.
    const QFontMetrics metrics(CSkinResources::FontTahoma13());
    const QSize size(metrics.horizontalAdvance(text) + CDpiHelper::ScaleX(20),
                     metrics.height() + CDpiHelper::ScaleY(14));
    for (const ElementPtr& e : elements) {
        if (!e || e->RowsShown())
            continue;
        const TRect r = e->GetViewRect();
        const TRect seen = r.Intersected(v);
        if (seen.IsEmpty())
            continue;
        // Above the visible part; a little higher when the clip's bottom is cut off.
        const int y = seen.bottom - (r.bottom > v.bottom ? CDpiHelper::ScaleY(1) : CDpiHelper::ScaleY(7));
        TooltipItem item;
        // Centred on the visible part, not on the whole clip. At 100% scaling with the view ending
        // at 400, a clip ending at 390 is anchored at y = 383, and one reaching 420 at y = 399.
        item.anchor = mapToGlobal(QPoint((seen.left + seen.right) / 2, y));
        item.bodySize = size;
        item.text = text;
        item.direction = 4;
        items.push_back(item);
    }
    return items;
}

void CTrackViewer::ShowEffectAddedTips(const ElementList& elements)
{
    const std::vector<TooltipItem> items = EffectAddedTips(elements);
    if (!items.empty())
        CTooltipManager::GetInstance().ShowAll(items, this);
}
