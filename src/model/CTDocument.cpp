#include "model/CTDocument.h"
#include "model/ProjectFileKeys.h"
#include "model/TimelineRepairs.h"

#include "model/CDocumentWaveService.h"

#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "model/CMediaInfo.h"
#include "model/controllers/CPropertyController.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "model/SelectedProperties.h"
#include "model/TimeCompare.h"

#include <QElapsedTimer>
#include <json/value.h>
#include <mutex>

namespace K = ProjectFileKeys;

namespace {
std::weak_ptr<CTDocument>& appDocumentSlot()
{
    static std::weak_ptr<CTDocument> document;
    return document;
}

std::mutex& canvasValuesMutex()
{
    static std::mutex m; // guards canvasValuesSlot(): the project settings may change while produce reads
    return m;
}

ProjectCanvasValues& canvasValuesSlot()
{
    static ProjectCanvasValues values;
    return values;
}
} // namespace

std::shared_ptr<CTDocument> CTDocument::Create(COptions* options, DocumentServices services)
{
    return std::make_shared<CTDocument>(Private{}, options, true, std::move(services));
}

std::shared_ptr<CTDocument> CTDocument::CreateLight()
{
    return std::make_shared<CTDocument>(Private{}, nullptr, false, DocumentServices{});
}

CTDocument::CTDocument(Private, COptions* options, bool full, DocumentServices services)
    : CTContainer(nullptr, nullptr), options_(options), services_(std::move(services))
{
    SetTypeCode(ElementTypeCode::Document);
    if (!full)
        return;
    id_ = GetIdCounters().NextElementId();
    // Unique per document: messages that outlive a document carry it, and
    // two documents made within one clock tick must still differ.
    static std::atomic<std::uint32_t> documentsMade{0};
    creationStamp_ = ++documentsMade;
    waveService_ = std::make_unique<CDocumentWaveService>();
    trackHeightFactor_ = 30;
    if (options_) {
        COptionsGroupLock<CTrackOptions> track(options_->Get<CTrackOptions>());
        if (CTrackOptions* o = track.Get())
            trackHeightFactor_ = o->trackHeightFactor;
    }
    left_ = std::make_unique<CTimelineSelectionLeftItem>();
    right_ = std::make_unique<CTimelineSelectionRightItem>();
    playhead_ = std::make_unique<CTimelinePlayheadItem>();
}

CTDocument::~CTDocument()
{
    StopWaveformService();
}

void CTDocument::StopWaveformService()
{
    if (!waveService_)
        return;
    waveService_->Stop();
    waveService_.reset();
}

std::shared_ptr<CTDocument> CTDocument::GetAppDocument()
{
    return appDocumentSlot().lock();
}

void CTDocument::SetAppDocument(const std::shared_ptr<CTDocument>& document)
{
    appDocumentSlot() = document;
}

ProjectCanvasValues CTDocument::GetProjectCanvasValues()
{
    std::lock_guard<std::mutex> lock(canvasValuesMutex());
    return canvasValuesSlot();
}

void CTDocument::SetProjectCanvasValues(const ProjectCanvasValues& values)
{
    std::lock_guard<std::mutex> lock(canvasValuesMutex());
    canvasValuesSlot() = values;
}

std::shared_ptr<CMediaInfoManager> CTDocument::CreateMediaManager() const
{
    std::shared_ptr<CMediaInfoManager> manager =
        services_.mediaManagerFactory ? services_.mediaManagerFactory() : nullptr;
    return manager ? manager : std::make_shared<CMediaInfoManager>();
}

void CTDocument::InitNew()
{
    name_ = LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_DOCUMENT_DEFAULT_NAME"),
                           QStringLiteral("Untitled"))
        + QStringLiteral(".mtrpx");
    AssignNewId();
    mediaManager_ = CreateMediaManager();
    auto self = std::static_pointer_cast<CTDocument>(selfAsContainer());
    AddChild(CreateTrack(self, true));
    AddChild(CreateTrack(self, false));
    markerMode_ = 7;
    ApplyDefaultDuration();
}

TrackPtr CTDocument::CreateTrack(const std::shared_ptr<CTDocument>& document, bool isVirtual)
{
    auto track = std::make_shared<CTTrack>(document, document);
    track->isVirtual = isVirtual ? 1 : 0;
    if (isVirtual) {
        track->SetHeight(CTTrack::MinimumHeight());
    } else {
        const int factor = document ? document->GetTrackHeightFactor() : 30;
        const int h = CDpiHelper::ScaleYStep(5) * (30 - factor) + CDpiHelper::ScaleXStep(55);
        track->SetHeight(std::clamp(h, CTTrack::MinimumHeight(), CTTrack::MaximumHeight()));
    }
    return track;
}

void CTDocument::RenumberTrackNames()
{
    const QString base = LoadLangString(QStringLiteral("TrackViewer"), QStringLiteral("IDS_TRACK_NAME"),
                                        QStringLiteral("Track"));
    const int count = int(children_.size());
    for (int i = count - 1; i >= 0; --i) {
        auto track = std::dynamic_pointer_cast<CTTrack>(children_[size_t(i)]);
        if (!track)
            continue;
        if (track->isVirtual) {
            track->SetName(QString());
            track->defaultName.clear();
            continue;
        }
        const QString name = base + QStringLiteral(" %1").arg(count - i);
        if (track->GetName() == track->defaultName)
            track->SetName(name);
        track->defaultName = name;
    }
}

void CTDocument::SetWidth(int w)
{
    width_ = w;
    for (const ElementPtr& c : children_)
        c->SetWidth(w);
}

double CTDocument::MoveTo(double t)
{
    begin_ = t;
    end_ = GetContentEnd(false);
    if (dragPreviewFlag && !dragPreviews_.empty()) {
        const double last = dragPreviews_.back()->GetEndTime();
        if (IsStrictlyAfter(last, end_))
            end_ = last;
    }
    return end_;
}

double CTDocument::GetContentEnd(bool enabledOnly) const
{
    double end = 0;
    for (const ElementPtr& c : children_)
        if (c->IsContainer()) {
            const double e = static_cast<const CTContainer&>(*c).GetContentEnd(enabledOnly);
            if (IsStrictlyAfter(e, end))
                end = e;
        }
    return end;
}

double CTDocument::extentEnd(bool* nothingBeyond) const
{
    double e = end_;
    *nothingBeyond = true;
    for (const CTimelineMarkerItem* m : {static_cast<const CTimelineMarkerItem*>(playhead_.get()),
                                         static_cast<const CTimelineMarkerItem*>(right_.get()),
                                         static_cast<const CTimelineMarkerItem*>(left_.get())}) {
        if (m && IsStrictlyAfter(m->time, e)) {
            e = m->time;
            *nothingBeyond = false;
        }
    }
    return e;
}

void CTDocument::Layout(const TRect& client)
{
    x_ = 0;
    y_ = 0;
    bool nothingBeyond = true;
    const double e = extentEnd(&nothingBeyond);
    int w = client.Width();
    const int ex = viewer_ ? viewer_->TimeToPixels(e - begin_, true, 1) : 0;
    if (w - CDpiHelper::ScaleX(90) < ex)
        w = ex + CDpiHelper::ScaleX(90);
    if (w >= width_ || nothingBeyond)
        width_ = w;
    width_ = std::max(width_, minimumWidth_);
    height_ = GetRequiredHeight(client);
    int bottom = y_ + height_;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const int top = bottom - (*it)->GetHeight();
        (*it)->Layout(TRect(x_, top, x_ + width_, bottom));
        bottom = top;
    }
}

int CTDocument::GetRequiredWidth(const TRect& client) const
{
    bool nothingBeyond = true;
    const double e = extentEnd(&nothingBeyond);
    const int x = viewer_ ? viewer_->TimeToPixels(e - begin_, true, 1) : 0;
    return client.Width() - CDpiHelper::ScaleX(90) < x ? x + CDpiHelper::ScaleX(90) : client.Width();
}

int CTDocument::GetTracksHeight() const
{
    int h = 0;
    for (const ElementPtr& c : children_)
        h += c->GetHeight();
    return h;
}

int CTDocument::GetRequiredHeight(const TRect& client) const
{
    int h = std::max(client.Height(), GetTracksHeight());
    ElementPtr rows = GetElementWithPropertyRows();
    if (!rows)
        return h;
    auto track = rows->GetParent();
    const int index = track ? IndexOfChild(track.get()) : -1;
    if (index < 0)
        return h;
    int below = 0;
    for (size_t i = size_t(index) + 1; i < children_.size(); ++i)
        below += children_[i]->GetHeight();
    int r = track->GetHeight() - 2 * CDpiHelper::ScaleYStep(2);
    if (rows->PropertyLayerCount() > 0 && rows->RowsShown())
        r += rows->PropertyLayerCount() * CDpiHelper::ScaleYStep(17);
    r += CDpiHelper::ScaleYStep(2) + below;
    return std::max(h, r);
}

ElementPtr CTDocument::GetElementWithPropertyRows() const
{
    ElementList all;
    CollectElements(all);
    for (const ElementPtr& e : all)
        if (e->GetController() && e->GetController()->rowsShown)
            return e;
    return nullptr;
}

CTElement* CTDocument::HitTest(QPoint point)
{
    if (ElementPtr rows = GetElementWithPropertyRows())
        if (CTElement* hit = rows->HitTest(point))
            return hit;
    for (const ElementPtr& c : children_)
        if (CTElement* hit = c->HitTest(point))
            return hit;
    return GetRect().Contains(point) ? this : nullptr;
}

void CTDocument::Draw(QPainter& dc, QPoint origin)
{
    CTContainer::Draw(dc, origin);
    DrawDropHighlight(dc, origin);
}

bool CTDocument::OnLButtonDown(int, QPoint)
{
    Select(0);
    return true;
}

bool CTDocument::OnLButtonUp(int, QPoint)
{
    ShowPropertyRows(0);
    return true;
}

bool CTDocument::OnRButtonUp(int keys, QPoint point)
{
    // The document has no document of its own, so no menu.
    return CTElement::OnRButtonUp(keys, point);
}

void CTDocument::GetCursorHit(QPoint, CursorHitInfo&)
{
}

void CTDocument::SnapTimesToFrames(double fps, bool fromBackup)
{
    CTContainer::SnapTimesToFrames(fps, fromBackup);
    for (CTimelineMarkerItem* m : {static_cast<CTimelineMarkerItem*>(playhead_.get()),
                                   static_cast<CTimelineMarkerItem*>(left_.get()),
                                   static_cast<CTimelineMarkerItem*>(right_.get())})
        if (m)
            m->SnapToFrame(fps, fromBackup);
}

void CTDocument::BackupTimes()
{
    CTContainer::BackupTimes();
    for (CTimelineMarkerItem* m : {static_cast<CTimelineMarkerItem*>(playhead_.get()),
                                   static_cast<CTimelineMarkerItem*>(left_.get()),
                                   static_cast<CTimelineMarkerItem*>(right_.get())})
        if (m)
            m->BackupTime();
}

void CTDocument::ClearDropPreview(int dragKind, double t, const CTElement* element)
{
    int c = 0, d = 0;
    if (dragKind == 4 || dragKind == 6) {
        ElementPtr rows = GetElementWithPropertyRows();
        CPropertyController* controller = rows ? rows->GetController() : nullptr;
        if (controller && controller->GetDropPreview()) {
            LayerPtr layer = controller->GetDropPreview()->GetLayer();
            if (layer && layer->GetProperties().size() == 1) {
                c = 4;
                d = -CDpiHelper::ScaleYStep(17);
            }
        }
    }
    for (const ElementPtr& track : children_)
        track->ClearDropPreview(dragKind, t, element);
    if (dragKind == 4) {
        ElementList selected;
        CollectSelected(selected);
        NotifyFilterLayersChanged(selected.empty() ? 0 : 1, c, d);
    } else if (dragKind == 9) {
        NotifyBehaviorsChanged();
    }
}

ElementPtr CTDocument::FindById(std::int32_t id) const
{
    for (const ElementPtr& c : children_)
        if (c->IsContainer())
            if (ElementPtr found = static_cast<const CTContainer&>(*c).FindById(id))
                return found;
    return nullptr;
}

bool CTDocument::AddChild(const ElementPtr& child)
{
    if (!CTContainer::AddChild(child))
        return false;
    RenumberTrackNames();
    return true;
}

bool CTDocument::InsertChild(const ElementPtr& child, int index)
{
    if (!CTContainer::InsertChild(child, index))
        return false;
    RenumberTrackNames();
    return true;
}

bool CTDocument::RemoveChildAt(int index)
{
    if (!CTContainer::RemoveChildAt(index))
        return false;
    RenumberTrackNames();
    return true;
}

bool CTDocument::RemoveChild(const ElementPtr& child)
{
    if (!CTContainer::RemoveChild(child))
        return false;
    RenumberTrackNames();
    return true;
}

TrackPtr CTDocument::GetTrack(int index) const
{
    return std::dynamic_pointer_cast<CTTrack>(GetChild(index));
}

TrackPtr CTDocument::TrackAtPoint(QPoint point) const
{
    for (const ElementPtr& c : children_)
        if (c->IsOfType(ElementTypeCode::Track) && c->GetRect().Contains(point))
            return std::static_pointer_cast<CTTrack>(c);
    return nullptr;
}

void CTDocument::SetAllTrackHeights(int height)
{
    for (const ElementPtr& c : children_)
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c); t && !t->isVirtual)
            t->SetHeight(height);
}

int CTDocument::CountDragMarkedTracks() const
{
    int n = 0;
    for (const ElementPtr& c : children_)
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c); t && t->dragMoveMark)
            ++n;
    return n;
}

TrackPtr CTDocument::GetVirtualTrack() const
{
    for (const ElementPtr& c : children_)
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c); t && t->isVirtual)
            return t;
    return nullptr;
}

bool CTDocument::IsOverTrackResizeEdge(QPoint point) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        auto t = std::dynamic_pointer_cast<CTTrack>(children_[i]);
        if (!t)
            continue;
        const CTTrackTitle* title = t->GetTitle();
        if (!t->isVirtual && title->topBand.Offset(0, -scrollY_).Contains(point))
            return true;
        if (i + 1 < children_.size() && title->bottomBand.Offset(0, -scrollY_).Contains(point))
            return true;
    }
    return false;
}

TrackPtr CTDocument::TrackResizeTargetAt(QPoint point) const
{
    for (const ElementPtr& c : children_) {
        auto t = std::dynamic_pointer_cast<CTTrack>(c);
        if (!t)
            continue;
        if (t->GetTitle()->topBand.Offset(0, -scrollY_).Contains(point))
            return t->isVirtual ? nullptr : t;
        if (t->GetTitle()->bottomBand.Offset(0, -scrollY_).Contains(point))
            return std::dynamic_pointer_cast<CTTrack>(GetNextChild(*t));
    }
    return nullptr;
}

bool CTDocument::HitTrackEnableButton(TrackPtr* track, QPoint point) const
{
    for (const ElementPtr& c : children_)
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c);
            t && !t->isVirtual && t->GetTitle()->enableIcon.Offset(0, -scrollY_).Contains(point)) {
            *track = t;
            return true;
        }
    return false;
}

bool CTDocument::HitTrackLockButton(TrackPtr* track, QPoint point) const
{
    for (const ElementPtr& c : children_)
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c);
            t && !t->isVirtual && t->GetTitle()->lockIcon.Offset(0, -scrollY_).Contains(point)) {
            *track = t;
            return true;
        }
    return false;
}

void CTDocument::ClearTrackEnableHover()
{
    for (const ElementPtr& c : children_)
        if (auto t = std::dynamic_pointer_cast<CTTrack>(c))
            t->enableIconHot = 0;
}

// Notifications

void CTDocument::NotifyTimelineChanged()
{
    Notification::send(*this, Notification::Payload::TimelineChanged{});
}

void CTDocument::NotifyRedraw()
{
    Notification::send(*this, Notification::Payload::Redraw{});
}

void CTDocument::NotifyTrackAdded()
{
    Notification::send(*this, Notification::Payload::TrackAdded{});
    NotifyTimelineChanged();
}

void CTDocument::NotifyTrackRemoved(int removedHeight)
{
    Notification::send(*this, Notification::Payload::TracksRemoved{removedHeight});
    NotifyTimelineChanged();
}

void CTDocument::NotifyElementsChanged()
{
    Notification::send(*this, Notification::Payload::ElementsChanged{});
    NotifyTimelineChanged();
}

void CTDocument::NotifyFilterLayersChanged(int refresh, int value1, int value2)
{
    Notification::send(*this, Notification::Payload::FilterLayersChanged{value1, value2});
    // A filter works on the picture's own pixels: the redraw shows them.
    RebuildIfPicturesGrew();
    NotifyRedraw();
    if (refresh)
        NotifySelectedPropertiesChanged(0);
}

void CTDocument::NotifyBehaviorsChanged()
{
    Notification::send(*this, Notification::Payload::BehaviorsChanged{});
    RebuildIfPicturesGrew();
    NotifyRedraw();
    NotifySelectedPropertiesChanged(0);
}

void CTDocument::NotifySelectedPropertiesChanged(int flag)
{
    ElementList selected;
    CollectSelected(selected);
    Notification::Payload::SelectedPropertiesChanged changed;
    changed.flag = flag;
    if (selected.size() == 1)
        changed.element = selected.front().get();
    changed.properties = CollectPaneSelection(*this, changed.element);
    Notification::send(*this, changed);
}

// Project file

void CTDocument::WriteJson(Json::Value& root, bool flag) const
{
    if (mediaManager_)
        mediaManager_->WriteJson(root, flag);
    Json::Value timeline(Json::objectValue);
    timeline[K::kDuration] = end_ - begin_;
    timeline[K::kLeftSelection] = left_ ? left_->time : 0.0;
    timeline[K::kRightSelection] = right_ ? right_->time : 0.0;
    timeline[K::kPlayhead] = playhead_ ? playhead_->time : 0.0;
    timeline[K::kTrackCount] = int(children_.size());
    Json::Value tracks(Json::arrayValue);
    CTContainer::WriteJson(tracks, flag);
    timeline[K::kTracks] = std::move(tracks);
    root[K::kTimeline] = std::move(timeline);
}

void CTDocument::readTimeline(const Json::Value& root, int version)
{
    const Json::Value& timeline = root[K::kTimeline];
    begin_ = 0;
    auto time = [&](const char* key) {
        return version == 5 ? timeline.get(key, 0.0).asDouble() : timeline.get(key, 0).asInt() / 30.0;
    };
    end_ = time(K::kDuration);
    const double l = time(K::kLeftSelection), r = time(K::kRightSelection), p = time(K::kPlayhead);
    if (left_)
        left_->time = l;
    if (right_)
        right_->time = r;
    if (playhead_)
        playhead_->time = p;
    const Json::Value& tracks = timeline[K::kTracks];
    if (!tracks.isArray())
        return;
    auto self = std::static_pointer_cast<CTDocument>(selfAsContainer());
    for (Json::ArrayIndex i = 0; i < tracks.size(); ++i) {
        const Json::Value& entry = tracks[i];
        TrackPtr track = CreateTrack(self, entry.get(K::kIsVirtual, false).asBool());
        if (version == 5)
            track->ReadJson(entry);
        else if (version == 4)
            track->ReadJsonV4(entry);
        else
            track->ReadJsonV3(entry);
        AddChild(track);
    }
    SeparateOverlappingElements(*this);
}

void CTDocument::ReadJson(const Json::Value& root)
{
    readTimeline(root, 5);
}

void CTDocument::ReadJsonV4(const Json::Value& root)
{
    readTimeline(root, 4);
}

void CTDocument::ReadJsonV3(const Json::Value& root)
{
    readTimeline(root, 3);
}
