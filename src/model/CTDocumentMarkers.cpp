// The ruler's markers, the marker mode and the preview's play range.
#include "model/CTDocument.h"

#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "model/TimeCompare.h"

void CTDocument::placeMarker(CTimelineMarkerItem* marker) const
{
    if (!marker)
        return;
    // Markers are placed with the application's document's viewer and scroll.
    auto app = GetAppDocument();
    const CTDocument* placing = app ? app.get() : this;
    IViewer* viewer = placing->viewer_ ? placing->viewer_ : viewer_;
    marker->x = viewer ? viewer->TimeToPixels(marker->time, true, 1) : 0;
    marker->viewX = marker->x - placing->scrollX_;
    marker->PlaceAtViewX(marker->viewX);
}

bool CTDocument::HasSelectionRange() const
{
    return left_ && right_ && !TimesEqual(left_->time, right_->time);
}

void CTDocument::UpdateMarkerMode()
{
    if (!playhead_ || !left_ || !right_)
        return;
    const int p = playhead_->x, l = left_->x, r = right_->x;
    if (p == l && p == r)
        markerMode_ = 7;
    else if (p == l)
        markerMode_ = 5;
    else if (p == r)
        markerMode_ = 6;
    else
        markerMode_ = 0;
}

void CTDocument::UpdateMarkerPositions()
{
    placeMarker(playhead_.get());
    placeMarker(left_.get());
    placeMarker(right_.get());
}

bool CTDocument::SetPlayheadTime(double t)
{
    if (!playhead_)
        return false;
    playhead_->time = t;
    placeMarker(playhead_.get());
    if (markerMode_ != 7)
        return false;
    left_->time = t;
    placeMarker(left_.get());
    right_->time = t;
    placeMarker(right_.get());
    return true;
}

void CTDocument::CollapseSelectionToPlayhead(TRect* out, bool setTime, double t)
{
    if (!playhead_)
        return;
    auto area = [&] {
        TRect u = playhead_->rect.United(playhead_->labelRect);
        if (markerMode_ == 7)
            u = u.United(left_->rect).United(right_->rect);
        TRect l = left_->rect, r = right_->rect;
        if (markerMode_ & 4) {
            l = l.United(playhead_->rect).United(playhead_->labelRect);
            r = r.United(playhead_->rect).United(playhead_->labelRect);
        }
        return u.United(l).United(r);
    };
    const TRect before = area();
    if (setTime) {
        playhead_->time = t;
        placeMarker(playhead_.get());
    }
    left_->time = playhead_->time;
    right_->time = playhead_->time;
    placeMarker(left_.get());
    placeMarker(right_.get());
    UpdateMarkerMode();
    RebuildAlignments();
    if (out)
        *out = before.United(area());
}

void CTDocument::MovePlayheadToViewX(bool unionRects, int viewX, TRect* out)
{
    if (!playhead_)
        return;
    const TRect before = playhead_->rect.United(playhead_->labelRect);
    const double t = viewer_ ? viewer_->PixelsToTime(viewX + scrollX_, true) : 0.0;
    SetPlayheadTime(t);
    if (unionRects && out)
        *out = before.United(playhead_->rect).United(playhead_->labelRect).United(left_->rect).United(right_->rect);
}

bool CTDocument::OnMarkerMouse(QPoint point, TRect* out)
{
    if (!playhead_)
        return false;
    if (playhead_->pressed || left_->pressed || right_->pressed) {
        if (out)
            *out = TRect();
        if (playhead_->pressed)
            left_->pressed = right_->pressed = 0;
        else
            UpdateMarkerMode();
        return false;
    }
    playhead_->pressed = 1;
    left_->pressed = right_->pressed = 0;
    int x = scrollX_ + point.x();
    if (viewer_)
        x = viewer_->SnapX(x);
    const int viewX = std::max(x - scrollX_, 0);
    MovePlayheadToViewX(true, viewX, out);
    UpdateMarkerMode();
    return true;
}

void CTDocument::GetPlayRange(double* start, double* end) const
{
    const double p = playhead_ ? playhead_->time : 0.0;
    const double l = left_ ? left_->time : 0.0;
    const double r = right_ ? right_->time : 0.0;
    if (HasSelectionRange() && IsStrictlyBefore(p, r)) {
        *start = p;
        *end = r;
    } else if (HasSelectionRange() && TimesEqual(p, r)) {
        *start = l;
        *end = r;
    } else {
        *start = IsStrictlyBefore(p, end_) ? p : 0.0;
        *end = end_;
    }
}

bool CTDocument::MovePlayheadToPlayStart(double* time)
{
    const double current = playhead_ ? playhead_->time : 0.0;
    if (time)
        *time = current;
    double start = 0, end = 0;
    GetPlayRange(&start, &end);
    if (TimesEqual(start, current))
        return false;
    SetPlayheadTime(start);
    if (time)
        *time = start;
    Notification::send(*this, Notification::Payload::PlayheadToPlayStart{});
    Notification::send(*this, Notification::Payload::PlayheadToPlayStartSecond{});
    return true;
}

void CTDocument::StartPlayback()
{
    auto playback = services_.preview.lock();
    if (!playback || end_ - begin_ < kModelTimeEpsilon)
        return;
    const double r = right_ ? right_->time : 0.0;
    if (HasSelectionRange() && IsStrictlyAfter(r, end_))
        playback->SetPlayLength(r - begin_);
    else
        playback->SetPlayLength(end_ - begin_);
    playback->Play();
}

void CTDocument::StopPlayback()
{
    if (auto playback = services_.preview.lock())
        playback->Stop(false, 0.0);
}

void CTDocument::RebuildAlignments()
{
    alignment_.Clear();
    for (const ElementPtr& track : children_)
        track->AddAlignmentPoints(alignment_.Points());
    // The playhead and the selection markers dock too, as begin points
    // marked as markers.
    for (const CTimelineMarkerItem* m : {static_cast<const CTimelineMarkerItem*>(playhead_.get()),
                                         static_cast<const CTimelineMarkerItem*>(left_.get()),
                                         static_cast<const CTimelineMarkerItem*>(right_.get())}) {
        if (!m)
            continue;
        CAlignment p;
        p.time = m->time;
        p.x = m->x;
        p.isBegin = 1;
        p.value2 = 1;
        alignment_.Points().push_back(p);
    }
}
