/*
 * Builds the elements shown while a library item is dragged, picks the track for them and places
 * them there. The state lies in the document: its list of drag previews and the dragPreviewTrack
 * mark on a track. A builder has to run first, since PositionDragElements returns at once without
 * previews. GetDropTrack reads the mark that the previous PositionDragElements call left and falls
 * back on that track when the one under the pointer cannot take the previews.
 */
#include "document/LibraryDragPreviews.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/CDocking.h"
#include "document/CElementFactory.h"
#include "document/DocumentNotifications.h"
#include "model/CAdvanceItemManager.h"
#include "model/COverlayItemManager.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "model/TimeCompare.h"
#include "model/elements/CTTrack.h"
#include "model/properties/CTextStylePresetManager.h"

#include <cmath>

namespace LibraryDragPreviews {

namespace {

DocumentPtr sharedOf(CTDocument& doc)
{
    // shared_from_this needs a document already owned by a shared_ptr; for one on the stack it
    // throws.
    return std::static_pointer_cast<CTDocument>(doc.shared_from_this());
}

void addPreview(CTDocument& doc, const ElementPtr& element)
{
    if (!element)
        return;
    element->Select(1);
    doc.DragPreviewElements().push_back(element);
}

bool occupied(const CTTrack& track, double begin, double end)
{
    for (const ElementPtr& e : track.Children())
        if (e->IntersectsTimeRange(begin, end, false))
            return true;
    return false;
}

} // namespace

TrackPtr GetMarkedTrack(const CTDocument& doc)
{
    for (int i = 0; i < doc.GetChildCount(); ++i)
        if (TrackPtr t = doc.GetTrack(i); t && t->dragPreviewTrack)
            return t;
    return nullptr;
}

void ClearTrackMarks(CTDocument& doc)
{
    for (int i = 0; i < doc.GetChildCount(); ++i)
        if (TrackPtr t = doc.GetTrack(i))
            t->dragPreviewTrack = 0;
}

double PlaceOneAfterAnother(const ElementList& elements, double t)
{
    // The value MoveTo returns becomes the start of the next element, so the list order is the
    // order in time. An empty list gives t back unchanged.
    for (const ElementPtr& e : elements)
        t = e->MoveTo(t);
    return t;
}

void BuildDragMediaElements(CTDocument& doc, const std::vector<std::int32_t>& mediaIds)
{
    if (!doc.DragPreviewElements().empty())
        return;
    const DocumentPtr self = sharedOf(doc);
    for (std::int32_t id : mediaIds) {
        // The document's own media are asked first, and the shared library only for an id they do
        // not know.
        MediaInfoPtr media = doc.GetMediaManager() ? doc.GetMediaManager()->FindById(id) : nullptr;
        if (!media)
            if (auto library = CMediaInfoManager::Instance())
                media = library->FindById(id);
        // A missing item makes no preview.
        if (!media || media->state != MediaState::Decoded)
            continue;
        addPreview(doc, CElementFactory::CreateMediaElement(self, nullptr, media));
    }
}

void BuildDragOverlayElement(CTDocument& doc, int overlayIndex)
{
    if (!doc.DragPreviewElements().empty())
        return;
    if (OverlayItemPtr item = COverlayItemManager::Instance().ItemAt(overlayIndex))
        addPreview(doc, CElementFactory::CreateOverlayElement(sharedOf(doc), nullptr, item));
}

void BuildDragAnnotationElement(CTDocument& doc, std::int32_t itemId)
{
    if (!doc.DragPreviewElements().empty())
        return;
    if (AnnotationItemPtr item = CAdvanceItemManager::Instance().FindAnnotationItem(itemId))
        addPreview(doc, CElementFactory::CreateAnnotationElement(sharedOf(doc), nullptr, item));
}

void BuildDragTextElement(CTDocument& doc, int styleIndex)
{
    if (!doc.DragPreviewElements().empty())
        return;
    if (TextItemPtr item = CTextStylePresetManager::Instance().GetShown(styleIndex); item && item->style)
        addPreview(doc, CElementFactory::CreateTextElement(sharedOf(doc), nullptr, item->style));
}

void SetVirtualTrackName(CTDocument& doc, bool clear)
{
    TrackPtr v = doc.GetTrack(0);
    if (!v || !v->isVirtual)
        return;
    QString name;
    // The child count includes the virtual track at index 0, so it is the number the new track
    // would get: the virtual track and two others give "Track 3".
    if (!clear)
        name = LoadLangString(QStringLiteral("TrackViewer"), QStringLiteral("IDS_TRACK_NAME"), QStringLiteral("Track"))
            + QStringLiteral(" %1").arg(doc.GetChildCount());
    // Only a change between named and unnamed goes further. Repeated calls during a drag therefore
    // send no further notifications.
    if (clear ? v->GetName().isEmpty() : !v->GetName().isEmpty())
        return;
    v->SetName(name);
    Notification::send(doc, Notification::Payload::VirtualTrackNameChanged{
                                v->GetViewRect().Offset(0, -CDpiHelper::ScaleYStep(46)).ToQRect()});
}

TrackPtr GetDropTrack(CTDocument& doc, QPoint point)
{
    const TrackPtr marked = GetMarkedTrack(doc);
    const TrackPtr virtualTrack = doc.GetTrack(0);
    // While no track is marked the point is not looked up, and the virtual track is the answer.
    // Once PositionDragElements has marked a track, later calls go by the pointer.
    TrackPtr t = marked ? doc.TrackAtPoint(point) : nullptr;
    if (!t) {
        SetVirtualTrackName(doc, false);
        return virtualTrack;
    }
    if (t->isVirtual) {
        SetVirtualTrackName(doc, false);
        return t;
    }
    // The marked track needs no test for free space here, because PositionDragElements looks for a
    // free place on it. The virtual track's name stays as it is on this path.
    if (t == marked || t->IsLocked() || !t->IsEnabled())
        return marked;
    const ElementList& previews = doc.DragPreviewElements();
    if (!previews.empty()) {
        // Tested where this point puts the previews, not where the last
        // move left them: that place may lie over a clip the pointer has
        // since passed, and a drop just after its end would go elsewhere.
        const double b = previews.front()->GetBeginTime();
        // The previews lie end to end, so the first begin and the last end give the length of the
        // whole group.
        const double s = previews.back()->GetEndTime() - b;
        const IViewer* viewer = doc.GetViewer();
        const double at = viewer ? viewer->PixelsToTime(point.x(), true) : b;
        if (occupied(*t, at, at + s))
            return marked;
    }
    SetVirtualTrackName(doc, true);
    return t;
}

void PositionDragElements(CTDocument& doc, int flags, const TrackPtr& track, int pointerX)
{
    const ElementList& previews = doc.DragPreviewElements();
    IViewer* viewer = doc.GetViewer();
    if (!track || previews.empty() || !viewer)
        return;
    // This has to precede the measuring below: an element without length would make the group too
    // short for the overlap tests.
    for (const ElementPtr& e : previews)
        if (e->GetEndTime() - e->GetBeginTime() < 1e-6)
            e->ApplyDefaultDuration();
    // The old mark is cleared before the new one is set, since GetMarkedTrack stops at the first
    // marked track it meets.
    if (GetMarkedTrack(doc) != track) {
        ClearTrackMarks(doc);
        track->dragPreviewTrack = 1;
    }
    // The place before this move is kept. It is where the search for free space starts and where
    // the previews return if snapping reports them stuck.
    const double b = previews.front()->GetBeginTime();
    const double d = previews.back()->GetEndTime();
    const double s = d - b;
    double t = viewer->PixelsToTime(pointerX, true);
    // Example: the previews are 1 second long at b = 2, the pointer is at 5 and a clip covers 4 to
    // 6. The loop steps from 2 towards 5 one frame at a time and stops near 3, where the previews
    // end as the clip begins.
    if (occupied(*track, t, t + s)) {
        // The last free frame position on the way from b to the pointer.
        const bool earlier = b - t >= 1e-6;
        const double h = earlier ? b - t : t - b;
        // If the very first step is occupied, o stays 0 and the previews remain at b.
        double o = 0;
        for (;;) {
            // A viewer without a usable frame rate is stepped at 30 frames per second, which also
            // avoids a division by zero.
            const double fps = viewer->GetFrameRate() > 0 ? viewer->GetFrameRate() : 30.0;
            if (!(o < h - 1e-6))
                break;
            const double next = o + 1.0 / fps;
            const double at = earlier ? b - next : b + next;
            if (occupied(*track, at, at + s))
                break;
            o = next;
        }
        t = earlier ? b - o : b + o;
    }
    for (const ElementPtr& e : previews)
        e->SetParent(track);
    PlaceOneAfterAnother(previews, t);
    if (!(flags & NoSnapping)) {
        double l = previews.front()->GetBeginTime();
        double r = previews.back()->GetEndTime();
        // The edges before snapping are kept to tell afterwards which of them the snapper moved.
        const double oldL = l, oldR = r;
        CDockingSnapper snapper(sharedOf(doc));
        snapper.Rebuild();
        snapper.SetRangePoints(b, d);
        int stuck = 0;
        snapper.SnapRange(&l, &r, &stuck);
        // A moved left edge is the new start as it is. A right edge that alone moved is turned
        // into a start by taking off the length: 3 to 5 with r snapped to 5.2 starts at 3.2. If
        // neither moved, the position set above stands.
        if (stuck)
            PlaceOneAfterAnother(previews, b);
        else if (std::fabs(l - oldL) >= 1e-6)
            PlaceOneAfterAnother(previews, l);
        else if (std::fabs(r - oldR) >= 1e-6)
            PlaceOneAfterAnother(previews, r - (oldR - oldL));
    }
    doc.ApplyDefaultDuration();
    NotifyLibraryItemHover(doc);
}

} // namespace LibraryDragPreviews
