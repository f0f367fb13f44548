#include "document/DocumentQueries.h"

#include "core/CFrameRateTable.h"
#include "model/CPropertyController.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "model/TimeCompare.h"

#include <algorithm>

namespace DocumentQueries {

namespace {
template <typename Fn>
void forEachTrack(const CTDocument& document, Fn fn)
{
    for (const ElementPtr& c : document.Children())
        if (auto track = std::dynamic_pointer_cast<CTTrack>(c))
            fn(track);
}

double markerTime(const CTimelineMarkerItem* marker)
{
    return marker ? marker->time : 0.0;
}

MediaInfoPtr findMedia(const CTDocument& document, std::int32_t id)
{
    if (auto own = document.GetMediaManager())
        if (MediaInfoPtr item = own->FindById(id))
            return item;
    if (auto app = CMediaInfoManager::Instance())
        return app->FindById(id);
    return nullptr;
}
} // namespace

void SortTrackElements(CTDocument& document)
{
    forEachTrack(document, [](const TrackPtr& track) { track->SortChildren(); });
}

void ClearTrackMarks(CTDocument& document)
{
    forEachTrack(document, [](const TrackPtr& track) { track->dragMoveMark = 0; });
}

TrackPtr GetMarkedTrack(const CTDocument& document)
{
    TrackPtr found;
    forEachTrack(document, [&](const TrackPtr& track) {
        if (!found && track->dragMoveMark)
            found = track;
    });
    return found;
}

int GetSelectedElementCount(const CTDocument& document)
{
    ElementList list;
    document.CollectSelected(list);
    return int(list.size());
}

int GetElementCount(const CTDocument& document)
{
    int n = 0;
    forEachTrack(document, [&](const TrackPtr& track) { n += track->GetChildCount(); });
    return n;
}

int HasSelectionRange(const CTDocument& document)
{
    const double l = markerTime(document.GetLeftMarker()), r = markerTime(document.GetRightMarker());
    return TimesEqual(l, r) ? 0 : 1;
}

void CollectElementsInRange(const CTDocument& document, ElementList& out)
{
    const double l = markerTime(document.GetLeftMarker()), r = markerTime(document.GetRightMarker());
    forEachTrack(document, [&](const TrackPtr& track) {
        if (!track->IsEnabled() || track->IsLocked())
            return;
        for (const ElementPtr& e : track->Children())
            if (e->IntersectsTimeRange(l, r, false))
                out.push_back(e);
    });
}

bool CanSplitAtPlayhead(const CTDocument& document)
{
    IViewer* viewer = document.GetViewer();
    if (!viewer)
        return false;
    const double t = markerTime(document.GetPlayheadItem());
    const double minimum = viewer->PixelsToTime(2, true);
    ElementList list;
    document.CollectSplittableSelected(list, t, minimum);
    return !list.empty();
}

bool CanDeleteElements(const CTDocument& document)
{
    if (!HasSelectionRange(document))
        return GetSelectedElementCount(document) >= 1;
    ElementList list;
    CollectElementsInRange(document, list);
    return !list.empty();
}

bool CanRippleDeleteElements(const CTDocument& document)
{
    return HasSelectionRange(document) || GetSelectedElementCount(document) >= 1;
}

bool IsTimelineEmpty(const CTDocument& document)
{
    return document.GetEndTime() - document.GetBeginTime() < 1e-6;
}

bool HasSelectedAnimation(const CTDocument& document)
{
    ElementList elements;
    document.CollectElements(elements);
    std::vector<std::shared_ptr<CPropertyBase>> bars;
    for (const ElementPtr& e : elements) {
        e->CollectAnimations(bars, 1);
        if (!bars.empty())
            return true;
    }
    return false;
}

bool SelectOnly(CTDocument& document, const ElementPtr& element)
{
    if (element && element->IsLocked())
        return false;
    document.Select(0);
    if (element)
        element->Select(1);
    for (int code : {Notification::SelectionChanged, Notification::SelectionChangedSecond,
                     Notification::SelectedPropertiesChanged})
        document.SendNotification(code);
    if (IViewer* viewer = document.GetViewer())
        viewer->Invalidate(TRect(), false);
    return true;
}

void DeselectAllProperties(CTDocument& document)
{
    ElementList elements;
    document.CollectElements(elements);
    for (const ElementPtr& e : elements)
        if (CPropertyController* c = e->GetController())
            c->SelectAllProperties(false);
}

void ClearSelectionRange(CTDocument& document)
{
    TRect changed;
    document.CollapseSelectionToPlayhead(&changed, false, 0);
    IViewer* viewer = document.GetViewer();
    if (!viewer || changed.IsEmpty())
        return;
    const TRect client = viewer->GetClientArea();
    viewer->Invalidate(TRect(changed.left, 0, changed.right, client.bottom), false);
}

double GetTimelineScale(const CTDocument& document)
{
    IViewer* viewer = document.GetViewer();
    return viewer ? viewer->GetTimelineScale() : 1.0;
}

double GetFrameRate(const CTDocument& document)
{
    IViewer* viewer = document.GetViewer();
    const double fps = viewer ? viewer->GetFrameRate() : CFrameRateTable::Instance().GetCurrent().fps;
    return fps > 0 ? fps : 30.0;
}

QString GetMediaPathById(const CTDocument& document, std::int32_t id)
{
    MediaInfoPtr item = findMedia(document, id);
    return item ? item->fullPath : QString();
}

int GetMediaTypeById(const CTDocument& document, std::int32_t id)
{
    MediaInfoPtr item = findMedia(document, id);
    return item ? item->kind : 0;
}

int GetMediaRotationById(const CTDocument& document, std::int32_t id)
{
    MediaInfoPtr item = findMedia(document, id);
    return item && item->kind == MediaKind::Video ? item->rotation : 0;
}

} // namespace DocumentQueries
