/*
 * Answers questions about a timeline document and does small upkeep on it, keeping no state of its
 * own between calls. Much of the work starts by gathering elements into a list, from the document
 * or track by track, and then testing or changing them. Media lookups by id meet in findMedia and
 * sound-level requests in requestLevels. Caption visibility is worked out from the captions on
 * enabled tracks above and stored on the captions themselves, so it goes stale when times or
 * tracks change. SelectOnly and RestoreSavedSelection notify the observers once their changes are
 * complete.
 */
#include "document/DocumentQueries.h"

#include "core/CFrameRateTable.h"
#include "document/DocumentNotifications.h"
#include "model/CDocumentWaveService.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudioStream.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTText.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CTextProperty.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <algorithm>

namespace DocumentQueries {

namespace {
// Children that are not tracks are skipped by the cast. fn cannot stop the walk, so a caller that
// wants the first match has to guard for it itself.
template <typename Fn>
void forEachTrack(const CTDocument& document, Fn fn)
{
    for (const ElementPtr& c : document.Children())
        if (auto track = std::dynamic_pointer_cast<CTTrack>(c))
            fn(track);
}

// A missing marker reads as time 0, so two missing markers make an empty range rather than an
// error.
double markerTime(const CTimelineMarkerItem* marker)
{
    return marker ? marker->time : 0.0;
}

// A document without a manager, or one that does not hold the id, falls through to the
// application's manager. The result is null when neither knows the id, so callers test it.
MediaInfoPtr findMedia(const CTDocument& document, std::int32_t id)
{
    if (auto own = document.GetMediaManager())
        if (MediaInfoPtr item = own->FindById(id))
            return item;
    if (auto app = CMediaInfoManager::Instance())
        return app->FindById(id);
    return nullptr;
}

// A video's sound is asked for by its stream's item where the video knows
// one, else by the video's own item: the media bin's manager accepts both.
void requestLevels(CMediaInfoManager& manager, const CTElement& element)
{
    // Elements that are not audio streams are ignored without a report, which lets callers pass
    // mixed lists.
    const auto* stream = dynamic_cast<const CTAudioStream*>(&element);
    if (!stream)
        return;
    MediaInfoPtr media = stream->GetAudioMediaInfo();
    if (!media)
        media = stream->GetMediaInfo();
    if (media)
        manager.RequestAudioLevels(media);
}

void refreshThumbnail(const CTVideo& video)
{
    if (!video.UpdateThumbnail())
        video.RequestThumbnail();
}
} // namespace

void SortTrackElements(CTDocument& document)
{
    forEachTrack(document, [](const TrackPtr& track) { track->SortChildren(); });
}

// Resets the marks that GetMarkedTrack reads; a mark left standing would still be reported as the
// drop target.
void ClearTrackMarks(CTDocument& document)
{
    forEachTrack(document, [](const TrackPtr& track) { track->dragMoveMark = 0; });
}

TrackPtr GetMarkedTrack(const CTDocument& document)
{
    TrackPtr found;
    forEachTrack(document, [&](const TrackPtr& track) {
        // With several marked tracks the first in child order wins, since the walk goes on after a
        // match.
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

// Appends to out without clearing it, so a caller that reuses a list gets the old entries too.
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
    // The shortest length passed on is 2 pixels turned into time by the viewer, so the answer can
    // depend on the zoom. That conversion is why a document without a viewer answers false.
    const double minimum = viewer->PixelsToTime(2, true);
    ElementList list;
    document.CollectSplittableSelected(list, t, minimum);
    return !list.empty();
}

bool CanDeleteElements(const CTDocument& document)
{
    // A range takes precedence over the selection: with one set, selected elements outside it do
    // not count, and a range that meets only locked or disabled tracks gives false.
    if (!HasSelectionRange(document))
        return GetSelectedElementCount(document) >= 1;
    ElementList list;
    CollectElementsInRange(document, list);
    return !list.empty();
}

bool CanRippleDeleteElements(const CTDocument& document)
{
    // A range is enough here even when nothing lies in it. A range from 2 s to 5 s over an empty
    // stretch gives true, while CanDeleteElements gives false for it.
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
        // The list is shared by all elements and not cleared between them; that is harmless
        // because the first entry to appear ends the search.
        e->CollectAnimations(bars, 1);
        if (!bars.empty())
            return true;
    }
    return false;
}

bool SelectOnly(CTDocument& document, const ElementPtr& element)
{
    // The lock is tested before anything is cleared, so a refused call leaves the previous
    // selection standing.
    if (element && element->IsLocked())
        return false;
    // Clearing has to come before selecting, or the new element would lose its flag again. The
    // notification follows both, so observers see the finished selection.
    document.Select(0);
    if (element)
        element->Select(1);
    NotifySelectionChanged(document, 0);
    if (IViewer* viewer = document.GetViewer())
        viewer->Invalidate(TRect(), false);
    return true;
}

// Elements without a controller are passed over. No notification or repaint is issued from here,
// so a caller that needs one sends it.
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
    // Filled by the collapse with the area that changed. The markers move even without a viewer;
    // only the repaint depends on one.
    TRect changed;
    document.CollapseSelectionToPlayhead(&changed, false, 0);
    IViewer* viewer = document.GetViewer();
    if (!viewer || changed.IsEmpty())
        return;
    const TRect client = viewer->GetClientArea();
    // Only the horizontal extent of the change is used. A change from x 120 to 300 in a client
    // area with bottom 600 repaints 120 to 300 over the heights 0 to 600.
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
    // A rate of zero or below becomes 30, so callers such as IsCaptionShownAt can divide by the
    // result.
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
    // The facts are read for videos alone; a picture, a sound or an unknown id gives 0.
    return item && item->kind == MediaKind::Video ? item->Facts()->rotation : 0;
}

void RestoreSavedSelection(CTDocument& document, SavedSelection& saved)
{
    ElementList elements;
    document.CollectElements(elements);
    for (const ElementPtr& e : elements) {
        auto it = saved.find(e->GetId());
        // The stored flag is passed on as it is, so an entry of 0 deselects its element. Ids that
        // no longer match an element are dropped when the map is cleared.
        if (it != saved.end())
            e->Select(it->second);
    }
    NotifySelectionChanged(document, 0);
    saved.clear();
}

void SyncTransitions(const ElementList& elements, int start, int end)
{
    // Each controller receives the whole list, so the elements are checked against one another.
    // Elements without a transition controller are skipped, though they remain in the list the
    // others see.
    for (const ElementPtr& e : elements)
        if (CTransitionPropertyController* c = CTransitionPropertyController::Of(e.get()))
            c->UpdateConnections(elements, start, end);
}

bool IsTextStyleInUse(const CTDocument& document, const QString& styleName)
{
    // Preset names compare without regard to case, as the presets do.
    ElementList texts;
    for (int i = 0; i < document.GetChildCount(); ++i)
        if (TrackPtr track = document.GetTrack(i))
            track->CollectByType(texts, ElementTypeCode::Text, false);
    return std::any_of(texts.begin(), texts.end(), [&](const ElementPtr& e) {
        const auto* text = dynamic_cast<const CTText*>(e.get());
        const CTextProperty* p = text ? text->GetTextProperty() : nullptr;
        // A text without a property or without a style counts as not using the name.
        return p && p->GetStyle() && p->GetStyle()->name.compare(styleName, Qt::CaseInsensitive) == 0;
    });
}

void RequestAudioDecode(CTDocument& document, ElementList& elements)
{
    if (std::shared_ptr<CMediaInfoManager> manager = document.GetMediaManager())
        for (const ElementPtr& e : elements)
            if (e && e->HasAudio())
                requestLevels(*manager, *e);
    // The list is emptied even when the document has no manager, so in that case nothing is
    // requested and the entries are gone.
    elements.clear();
}

namespace {
// The elements whose file turned out gone, unreadable or undecodable show
// as missing: a picture's element is made present while its file waits for
// its decode.  True when one changed.
bool MarkFailedMediaMissing(const ElementList& elements)
{
    bool changed = false;
    for (const ElementPtr& e : elements) {
        auto* media = e && e->IsMediaElement() ? dynamic_cast<CTMedia*>(e.get()) : nullptr;
        const MediaInfoPtr info = media ? media->GetMediaInfo() : nullptr;
        // An info implies a media element, so testing it first keeps media from being used while
        // null. Elements already missing are skipped, so the result is true only for new changes
        // and the caller does not rebuild for old ones.
        if (!info || media->IsMediaMissing() || !MediaState::Failed(info->state))
            continue;
        media->SetMediaMissing(1);
        changed = true;
    }
    return changed;
}
} // namespace

bool OnMediaDecoded(CTDocument& document, const QString& path)
{
    if (path.isEmpty())
        return false;
    ElementList found;
    document.CollectByName(path, found);
    // Elements that are neither video nor picture get no thumbnail step, but they still count as
    // found and go through the missing check below.
    for (const ElementPtr& e : found) {
        if (auto video = std::dynamic_pointer_cast<CTVideo>(e))
            refreshThumbnail(*video);
        else if (auto image = std::dynamic_pointer_cast<CTImage>(e))
            image->LayoutThumbnail();
    }
    if (found.empty())
        return false;
    if (MarkFailedMediaMissing(found))
        document.BuildEngineComposition(0);
    // The repaint comes after the marking and any rebuild, so it can show the new missing state.
    if (IViewer* viewer = document.GetViewer())
        viewer->Invalidate(TRect(), true);
    return true;
}

void RequestMediaWorkAfterLoad(CTDocument& document)
{
    ElementList elements;
    document.CollectByType(elements, ElementTypeCode::Video, false);
    document.CollectByType(elements, ElementTypeCode::Audio, false);
    // Videos whose item is not decoded yet are asked for by the decode's end.
    for (const ElementPtr& e : elements)
        if (auto video = std::dynamic_pointer_cast<CTVideo>(e))
            video->RequestThumbnail();
    // The manager and the waveform service are tested separately, so a document that has just one
    // of them still gets that one's work.
    std::shared_ptr<CMediaInfoManager> manager = document.GetMediaManager();
    CDocumentWaveService* waves = document.GetWaveformService();
    for (const ElementPtr& e : elements) {
        CPropertyController* c = e->GetController();
        if (!c || !c->GetEnabledAudioProperty())
            continue;
        if (manager)
            requestLevels(*manager, *e);
        if (auto stream = std::dynamic_pointer_cast<CTAudioStream>(e); waves && stream)
            waves->AddJob(stream, false);
    }
}

namespace {
// Gives -1 for an element without a parent. ComputeCaptionVisibility then finds nothing above it
// and calls it visible, while IsCaptionShownAt returns 0.
int trackIndexOf(const CTDocument& document, const CTElement& element)
{
    std::shared_ptr<CTContainer> track = element.GetParent();
    return track ? document.IndexOfChild(track.get()) : -1;
}

// The captions of the enabled tracks above row k (row 0 never counts)
// that meet [a, b].
ElementList captionsAbove(const CTDocument& document, int k, double a, double b)
{
    ElementList found;
    // A lower index is nearer the top. For k = 3 rows 1 and 2 are searched; for k = 1 or less the
    // result is empty.
    for (int i = 1; i < k; ++i) {
        TrackPtr track = document.GetTrack(i);
        if (!track || !track->IsEnabled())
            continue;
        ElementList captions;
        track->CollectByType(captions, ElementTypeCode::Caption, false);
        for (const ElementPtr& c : captions)
            if (c->IntersectsTimeRange(a, b, false))
                found.push_back(c);
    }
    return found;
}
} // namespace

int IsCaptionShownAt(const CTDocument& document, const CTElement& element, double t)
{
    if (element.GetTypeCode() != ElementTypeCode::Caption || !element.IsEnabled())
        return 0;
    const int k = trackIndexOf(document, element);
    if (k < 1)
        return 0;
    // The test covers one whole frame rather than an instant. At 25 frames per second it spans t
    // to t + 0.04, so a caption above that starts within that frame already hides this one.
    const double frame = 1.0 / GetFrameRate(document);
    return captionsAbove(document, k, t, t + frame).empty() ? 1 : 0;
}

// Sweeps the covering captions in begin order while unionEnd holds how far they reach without a
// gap. For a caption from 0 to 10 covered by 0 to 4, 3 to 6 and 8 to 12, unionEnd goes to 4, then
// 6; the next begin, 8, leaves a gap, so the first visible time is 6.
CaptionVisibility ComputeCaptionVisibility(const CTDocument& document, const CTElement& caption)
{
    const double b = caption.GetBeginTime();
    const double e = caption.GetEndTime();
    CaptionVisibility result;
    result.firstVisibleTime = b;
    ElementList covering = captionsAbove(document, trackIndexOf(document, caption), b, e);
    if (covering.empty())
        return result;
    // The sweep relies on this order: out of order, a later caption could look like the far side
    // of a gap that another one fills.
    std::stable_sort(covering.begin(), covering.end(), [](const ElementPtr& x, const ElementPtr& y) {
        return IsStrictlyBefore(x->GetBeginTime(), y->GetBeginTime());
    });
    constexpr double gap = kModelTimeEpsilon;
    // The earliest uncovered part is all that is asked for: the first gap
    // found in begin order is it.
    if (covering.front()->GetBeginTime() - b >= gap)
        return result;
    double unionEnd = covering.front()->GetEndTime();
    for (size_t i = 1; i < covering.size(); ++i) {
        const double next = covering[i]->GetBeginTime();
        if (next - unionEnd >= gap && unionEnd < e) {
            // The maximum keeps the time from falling before the caption's own begin.
            result.firstVisibleTime = std::max(unionEnd, b);
            return result;
        }
        // A short caption inside a longer one must not pull the end back: after 0 to 9, one from 2
        // to 3 leaves it at 9.
        unionEnd = std::max(unionEnd, covering[i]->GetEndTime());
    }
    // No gap lay between the covering captions, so only the tail is left. Coverage to 7 of a
    // caption ending at 10 shows it from 7; coverage to 12 hides it.
    if (e - unionEnd >= gap) {
        result.firstVisibleTime = std::max(unionEnd, b);
        return result;
    }
    // firstVisibleTime still holds the caption's begin here, so it means something only while
    // visible is 1.
    result.visible = 0;
    return result;
}

void UpdateCaptionVisibility(CTDocument& document)
{
    for (int i = 0; i < document.GetChildCount(); ++i) {
        TrackPtr track = document.GetTrack(i);
        // Captions on virtual tracks are not updated and keep the values they had.
        if (!track || track->isVirtual)
            continue;
        ElementList captions;
        track->CollectByType(captions, ElementTypeCode::Caption, false);
        for (const ElementPtr& c : captions) {
            const CaptionVisibility v = ComputeCaptionVisibility(document, *c);
            c->SetCaptionVisibility(v.visible, v.firstVisibleTime);
        }
    }
}

} // namespace DocumentQueries
