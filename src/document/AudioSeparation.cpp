#include "document/AudioSeparation.h"

#include "document/CElementFactory.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTTrack.h"
#include "model/IViewer.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/TimeCompare.h"

#include <cmath>

namespace AudioSeparation {

namespace {

CAudioProperty* soundOf(const CTElement& element)
{
    CPropertyController* c = element.GetController();
    return c ? c->GetEnabledAudioProperty() : nullptr;
}

struct Segment {
    double begin, end, sourceBegin, sourceEnd;
};

std::vector<Segment> segmentsOf(const CTMedia& v)
{
    const double B = v.GetBeginTime(), E = v.GetEndTime();
    CFreezeFramePropertyController* freezes = v.GetController()->GetFreezeFrameController();
    std::vector<Segment> out;
    if (!freezes || freezes->GetFreezeFrames().empty()) {
        out.push_back({B, E, v.GetSourceBegin(), v.GetSourceEnd()});
        return out;
    }
    double t = 0;
    for (const FreezeFramePtr& f : freezes->GetFreezeFrames()) {
        const double fb = f->GetBeginTime(), fe = f->GetEndTime();
        if (!TimesEqual(fb, t) && IsStrictlyAfter(fb, B) && IsStrictlyBefore(t, E))
            out.push_back({t, fb, 0, 0});
        t = fe;
    }
    if (IsStrictlyAfter(E, t))
        out.push_back({t, E, 0, 0});
    for (Segment& s : out) {
        s.begin = std::max(s.begin, B);
        s.end = std::min(s.end, E);
        const double g = freezes->GetFrozenTimeBefore(s.begin - B);
        s.sourceBegin = v.GetSourceBegin() + v.ConvertTimeBySpeed(s.begin - B - g, 1);
        s.sourceEnd = v.GetSourceBegin() + v.ConvertTimeBySpeed(s.end - B - g, 1);
    }
    return out;
}

bool meetsTrack(const CTTrack& track, const ElementList& elements)
{
    for (const ElementPtr& e : elements)
        for (const ElementPtr& other : track.Children())
            if (other->IntersectsTimeRange(e->GetBeginTime(), e->GetEndTime(), false))
                return true;
    return false;
}

} // namespace

double SnapToNearestFrame(double x, double fps)
{
    if (!(fps > 0))
        return x;
    const double below = std::floor(x * fps + 0.01) / fps;
    const double above = below + 1 / fps;
    return above - x <= x - below ? above : below;
}

Plan PlanSeparateAudioFromVideo(CTDocument& doc)
{
    Plan plan;
    const DocumentPtr self = std::static_pointer_cast<CTDocument>(doc.shared_from_this());
    IViewer* viewer = doc.GetViewer();
    const double fps = viewer && viewer->GetFrameRate() > 0 ? viewer->GetFrameRate() : 30.0;
    int planned = 0;
    for (int index = 0; index < doc.GetChildCount(); ++index) {
        TrackPtr track = doc.GetTrack(index);
        if (!track)
            continue;
        ElementList videos;
        track->CollectByType(videos, ElementTypeCode::Video, true);
        ElementList made;
        for (const ElementPtr& e : videos) {
            auto v = std::dynamic_pointer_cast<CTMedia>(e);
            CAudioProperty* sound = v ? soundOf(*v) : nullptr;
            if (!sound)
                continue;
            CPropertyController* vc = v->GetController();
            CFreezeFramePropertyController* freezes = vc->GetFreezeFrameController();
            CClipSpeedProperty* speed = vc->GetClipSpeedProperty();
            const double k = speed && speed->GetSpeed() > 0 ? speed->GetSpeed() : 1.0;
            const std::vector<Segment> segments = segmentsOf(*v);
            // The freeze frames' own volume points, and the points inside
            // them, stay with the video only.
            std::vector<ControlPointPtr> keptApart;
            if (freezes) {
                for (const FreezeFramePtr& f : freezes->GetFreezeFrames()) {
                    sound->RemoveControlPoint(f->startPoint);
                    sound->RemoveControlPoint(f->endPoint);
                }
                for (const FreezeFramePtr& f : freezes->GetFreezeFrames()) {
                    sound->RemoveControlPointsInRange(f->GetBeginTime(), f->GetEndTime(), keptApart);
                    for (const ControlPointPtr& p : {f->startPoint, f->endPoint})
                        if (p)
                            keptApart.push_back(p);
                }
            }
            for (const Segment& s : segments) {
                auto piece = std::dynamic_pointer_cast<CTAudio>(
                    CElementFactory::CreateSeparatedAudioElement(self, track, v->GetMediaInfo()));
                if (!piece)
                    continue;
                piece->separatedFrom = v;
                piece->SetBeginTime(s.begin);
                piece->SetEndTime(s.end);
                piece->SetSourceBegin(s.sourceBegin);
                piece->SetSourceEnd(s.sourceEnd);
                if (speed) {
                    auto copy = CPropertyController::CreateProperty(piece->GetController(), PropertyTypeId::ClipSpeed);
                    if (auto clip = std::dynamic_pointer_cast<CClipSpeedProperty>(copy)) {
                        clip->CopyFrom(*speed);
                        clip->SetTimes(s.begin, s.end);
                        piece->GetController()->AddLayerProperty(clip);
                    }
                }
                piece->CopyAudioPropertyFrom(*v);
                if (CAudioProperty* own = piece->GetController()->GetAudioProperty().get()) {
                    std::vector<ControlPointPtr> points;
                    own->CollectControlPoints(points, false, true);
                    for (const ControlPointPtr& p : points) {
                        const double at = SnapToNearestFrame(p->timestamp / k, fps);
                        const double g = freezes ? freezes->GetFrozenTimeBefore(at) : 0.0;
                        p->timestamp = SnapToNearestFrame(k * (at - g), fps);
                    }
                    own->PointsChanged();
                }
                made.push_back(piece);
            }
            if (!keptApart.empty())
                sound->AddControlPoints(keptApart);
        }
        if (made.empty())
            continue;
        auto above = std::dynamic_pointer_cast<CTTrack>(doc.GetPreviousChild(*track));
        TrackPtr target = above;
        if (!above || above->isVirtual) {
            target = CTDocument::CreateTrack(self, false);
            plan.newTracks.push_back({1, target});
            ++planned;
        } else if (meetsTrack(*above, made)) {
            target = CTDocument::CreateTrack(self, false);
            plan.newTracks.push_back({index + planned, target});
            ++planned;
        }
        for (const ElementPtr& e : made) {
            e->SetParent(target);
            plan.elements.push_back(e);
        }
    }
    return plan;
}

ElementList CollectVideosWithSound(const CTDocument& doc)
{
    ElementList videos, out;
    doc.CollectByType(videos, ElementTypeCode::Video, true);
    for (const ElementPtr& v : videos)
        if (soundOf(*v))
            out.push_back(v);
    return out;
}

bool ShowAudioEnvelopes(CTDocument& doc)
{
    ElementList selected;
    doc.CollectSelected(selected);
    TRect changed;
    bool any = false;
    for (const ElementPtr& e : selected) {
        CAudioProperty* sound = soundOf(*e);
        if (!sound || sound->envelopeShown)
            continue;
        sound->envelopeShown = 1;
        any = true;
        changed = changed.United(e->GetViewRect());
    }
    if (IViewer* viewer = doc.GetViewer(); viewer && !changed.IsEmpty())
        viewer->Invalidate(changed, false);
    return any;
}

} // namespace AudioSeparation
