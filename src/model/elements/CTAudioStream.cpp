/*
 * Carries out what clips with sound share: mouse work on the volume envelope, waveform jobs,
 * source times in project files and the gain for the engine. Nearly all of it goes through the
 * audio property, which is fetched from the controller on each call and may be null. A drag starts
 * in BeginEnvelopeDrag on a point or in HitEnvelopeLine on the line, continues in DragEnvelope and
 * finishes in EndEnvelopeDrag, with its state kept in the audio property between calls.
 */
#include "model/elements/CTAudioStream.h"
#include "model/ProjectFileKeys.h"

#include "engine/KerboVECell.h"
#include "model/CDocumentWaveService.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

#include <json/value.h>

namespace K = ProjectFileKeys;

// The pointer is borrowed from the controller, so fetch it anew rather than storing it.
CAudioProperty* CTAudioStream::GetAudioProperty() const
{
    return controller_ ? controller_->GetAudioProperty().get() : nullptr;
}

// Needs a clip of at least 3 seconds: one of 2.5 s is refused, one of exactly 3 s is accepted.
bool CTAudioStream::CanAcceptAudioEffect() const
{
    CAudioProperty* a = GetAudioProperty();
    return IsEditable() && a && a->enabled && !IsStrictlyBefore(end_ - begin_, 3.0);
}

// A clip takes one speed property, so a second is refused while the first is there.
bool CTAudioStream::CanAcceptClipSpeed() const
{
    return IsEditable() && controller_ && !controller_->GetClipSpeedProperty();
}

bool CTAudioStream::HasVolumeEnvelope() const
{
    CAudioProperty* a = GetAudioProperty();
    return IsSelected() && a && a->enabled && a->envelopeShown && a->GetControlPoints().size() >= 2;
}

bool CTAudioStream::BeginEnvelopeDrag(int keys, QPoint point)
{
    CAudioProperty* a = GetAudioProperty();
    if (!IsSelected() || !a || !a->enabled || !a->envelopeShown)
        return false;
    // Clears what an earlier drag left behind, so that DragEnvelope cannot go on with an old point
    // or line.
    a->ResetDragState();
    ControlPointPtr p = a->ControlPointAtPoint(point);
    if (!p)
        return false;
    a->BeginPointDrag(p);
    // 0xC covers Shift (4) and Control (8). With either held the other points stay selected; the
    // pressed point is marked afterwards because deselecting would clear it too.
    if (!(keys & 0xC))
        a->DeselectControlPoints();
    p->selected = 1;
    return true;
}

bool CTAudioStream::HitEnvelopeLine(QPoint point)
{
    CAudioProperty* a = GetAudioProperty();
    if (!IsSelected() || !a || !a->enabled || !a->envelopeShown)
        return false;
    if (!a->HitTestEnvelopeLine(point, true))
        return false;
    // Points lose their selection only once the line is hit, so a miss leaves them as they were.
    a->DeselectControlPoints();
    return true;
}

bool CTAudioStream::EndEnvelopeDrag(int keys)
{
    CAudioProperty* a = GetAudioProperty();
    return a && a->enabled && a->envelopeShown && a->EndEnvelopeDrag(keys);
}

bool CTAudioStream::DragEnvelope(int keys, QPoint point)
{
    CAudioProperty* a = GetAudioProperty();
    if (!a || !a->enabled || !a->envelopeShown)
        return false;
    // A pressed point goes before a grabbed line. With neither, false tells the caller that the
    // move belongs to no envelope drag.
    if (a->pressed)
        return a->DragControlPoint(keys, point);
    if (a->HasLineGrab())
        return a->DragControlLine(keys, point);
    return false;
}

// Changes state even on a miss: the drag state is cleared either way, and a click beside the
// points deselects them.
bool CTAudioStream::HitControlPoint(QPoint point)
{
    CAudioProperty* a = GetAudioProperty();
    if (!a)
        return false;
    a->ResetDragState();
    if (a->ControlPointAtPoint(point))
        return true;
    a->DeselectControlPoints();
    return false;
}

bool CTAudioStream::HasSelectedControlPointAt(QPoint point)
{
    CAudioProperty* a = GetAudioProperty();
    ControlPointPtr p = a ? a->ControlPointAtPoint(point) : nullptr;
    return p && p->selected;
}

// Reads clickX, so the click position must be stored there before the call.
ControlPointPtr CTAudioStream::MakeControlPointAtClick()
{
    CAudioProperty* a = GetAudioProperty();
    IViewer* viewer = GetViewer();
    if (!a || !viewer)
        return nullptr;
    return a->MakeControlPoint(viewer->PixelsToTime(clickX, true), 100, 0, true);
}

void CTAudioStream::CopyAudioPropertyFrom(const CTElement& other)
{
    CAudioProperty* mine = GetAudioProperty();
    CPropertyController* c = other.GetController();
    CAudioProperty* theirs = c ? c->GetEnabledAudioProperty() : nullptr;
    if (mine && mine->enabled && theirs)
        mine->CopyFrom(*theirs);
}

// More than a question: for a clip of the application's document with enabled audio it also
// requests sound levels and queues a waveform job. It uses shared_from_this, so a shared pointer
// must already own the element, which rules out calls from a constructor.
bool CTAudioStream::IsInAppDocument() const
{
    auto document = GetDocument();
    if (!document || document != CTDocument::GetAppDocument())
        return false;
    CAudioProperty* a = GetAudioProperty();
    if (a && a->enabled) {
        // The waveform waits for the item's sound levels: make sure they are
        // on their way (the media bin's manager queues them once).
        if (auto manager = document->GetMediaManager())
            manager->RequestAudioLevels(GetMediaInfo());
        if (CDocumentWaveService* service = document->GetWaveformService())
            service->AddJob(std::const_pointer_cast<CTAudioStream>(
                                std::static_pointer_cast<const CTAudioStream>(shared_from_this())),
                            true);
    }
    return true;
}

// A nonzero flag has the wave service rebuild the outline; zero only fits the present waveform to
// the envelope again.
void CTAudioStream::AfterResize(int flag)
{
    CAudioProperty* a = GetAudioProperty();
    if (!a || !a->enabled || !GetAudioMediaInfo())
        return;
    if (flag) {
        if (auto document = GetDocument())
            if (CDocumentWaveService* service = document->GetWaveformService())
                service->RebuildOutline(std::const_pointer_cast<CTAudioStream>(
                    std::static_pointer_cast<const CTAudioStream>(shared_from_this())));
    } else {
        a->ApplyEnvelopeToWaveform(a->GetEnvelopeScale());
    }
}

// The time is stored before the controller is told, so that it reads the new value. A difference
// within the tolerance is stored without a refit.
void CTAudioStream::SetBeginTime(double t)
{
    const bool changed = !TimesEqual(t, begin_);
    begin_ = t;
    if (changed && controller_)
        controller_->OnOwnerTimesChanged();
}

void CTAudioStream::SetEndTime(double t)
{
    const bool changed = !TimesEqual(t, end_);
    end_ = t;
    if (changed && controller_)
        controller_->OnOwnerTimesChanged();
}

double CTAudioStream::MoveTo(double newBegin)
{
    CTElement::MoveTo(newBegin);
    if (controller_)
        controller_->OnOwnerMoved();
    return end_;
}

// With 4000 pixels kept for the item and 1000 at the normal scale the result is 4. Without a
// viewer or a positive duration it is 1.
double CTAudioStream::GetWaveformScale() const
{
    IViewer* viewer = GetViewer();
    const double duration = media_ ? media_->Facts()->duration : 0;
    if (!viewer || !(duration > 0))
        return 1.0;
    const int w1 = viewer->TimeToPixels(duration, true, 1);
    // The samples are the levels the item holds, as many as its kept width
    // says; the width at the second scale is kept for items that have none
    // yet, so their levels are computed at it.  Levels counted another way
    // (a bin item's, computed before any timeline asked) would otherwise
    // fill only part of the clip.
    int w2 = 0;
    if (const AudioInfoPtr audio = GetAudioMediaInfo()) {
        std::int32_t kept = audio->referenceWidth.load();
        // Several callers may find no width yet, and only one may set it. A failed exchange loads
        // the stored width into kept; a successful one leaves the old value there, hence the
        // second load.
        if (kept <= 0 && audio->referenceWidth.compare_exchange_strong(kept, viewer->TimeToPixels(duration, true, 2)))
            kept = audio->referenceWidth.load();
        w2 = kept;
    }
    if (w2 <= 0)
        w2 = viewer->TimeToPixels(duration, true, 2);
    return w1 > 0 ? double(w2) / w1 : 1.0;
}

float CTAudioStream::VolumeAtTime(double time, void* data)
{
    return EnvelopeGainSlot::GainAt(time, data);
}

void CTAudioStream::FillGainCallback(KerboVE::KerboVECell* cell) const
{
    CAudioProperty* a = GetAudioProperty();
    if (!cell || !a)
        return;
    const std::shared_ptr<EnvelopeGainSlot>& slot = a->GetGainSlot();
    // The envelope is published before the callback is set, so the first call already finds it.
    // The callback receives the slot and not the element, and the shared pointer passed along lets
    // the cell hold on to the slot.
    slot->Publish(a->GetEnvelopeSnapshot());
    cell->SetAudioGainCallback(&CTAudioStream::VolumeAtTime, slot.get(), slot);
}

bool CTAudioStream::IsWaveformComplete() const
{
    CAudioProperty* a = GetAudioProperty();
    return a && a->IsWaveformComplete();
}

void CTAudioStream::WriteSourceTimes(Json::Value& object) const
{
    object[K::kInternalBeginTimestamp] = sourceBegin_;
    object[K::kInternalEndTimestamp] = sourceEnd_;
}

void CTAudioStream::ReadSourceTimes(const Json::Value& object, int version)
{
    if (version == 5) {
        sourceBegin_ = object.get(K::kInternalBeginTimestamp, 0.0).asDouble();
        sourceEnd_ = object.get(K::kInternalEndTimestamp, 0.0).asDouble();
    } else {
        // Older generations store a length instead of an end: begin 45 and duration 90 become 1.5
        // s and 4.5 s. Missing keys count as 0.
        sourceBegin_ = object.get(K::kInternalBeginTimestamp, 0).asInt() / 30.0;
        sourceEnd_ = sourceBegin_ + object.get(K::kInternalDuration, 0).asInt() / 30.0;
    }
}
